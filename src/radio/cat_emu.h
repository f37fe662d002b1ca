// CAT emulation: a controlling program on the emulation port drives the
// station's radio as if the station were an Icom CI-V radio (address 0x66)
// or a Kenwood radio answering "ID020;". Frequency, mode, data-mode and PTT
// changes are relayed to the real radio; reads are answered from the
// current channel or from the values remembered here.
#pragma once

#include <cstdint>

constexpr uint8_t CIV_EMULATED_ADDRESS = 0x66;
constexpr uint8_t CIV_CONTROLLER_ADDRESS = 0xE0;
constexpr const char* KENWOOD_EMULATED_ID = "ID020;";

struct CatEmuState {
  int frequency = 0;     // Hz
  uint8_t civMode = 0;   // the raw CI-V mode byte
  int kenwoodMode = 0;   // 1 to 9
  bool civEcho = true;
};

// One complete frame, terminator included: CI-V (FE FE ... FD) or Kenwood
// (... ;); anything else is discarded.
void CatEmu_OnCommand(const uint8_t* bytes, int length);

// The two dialects, each handed one frame already sorted.
void CatEmu_OnCivCommand(const uint8_t* bytes, int length);
void CatEmu_OnKenwoodCommand(const uint8_t* bytes, int length);

// Queues one answer on the emulation reply queue and releases it at once,
// so answers go out immediately and in order.
void CatEmu_Answer(const uint8_t* bytes, int length);

// True while scanning with the receiver muted: set frames then change nothing.
bool CatEmu_Gated();

// The CI-V bus echo: the radio's CI-V interface gives back every frame on the
// bus, the client's own included, ahead of the answer, and Hamlib's models of
// radios without USB (the IC-746PRO this emulation answers as) read it. On by
// default; "civ-echo 0" in kCatEmuSettingsFile turns it off, read when the
// emulation port opens (each line it cannot use is printed).
constexpr const char* kCatEmuSettingsFile = "emulation.conf";
void CatEmu_LoadSettings();
bool CatEmu_CivEcho();

CatEmuState& CatEmu_State();
void CatEmu_ResetForTest();
