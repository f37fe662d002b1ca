// The radio model table: one constant row per radio type 0..175 with
// everything the dispatchers and the set-up need to know about the type,
// from serial settings to the script of every operation and the family's
// per-model parameters.
#pragma once

#include <cstdint>

#include "radio/radio_ops.h"
#include "radio/radio_steps.h"
#include "radio/radio_types.h"

// Driver families of the radio type index.
enum RadioFamily : int {
  FAMILY_NONE = 0,       // no driver: nothing is sent
  FAMILY_ICOM_CIV,       // with GENERIC ICOM and WJ CSMA
  FAMILY_ICOM_MARINE,
  FAMILY_YAESU_CAT,
  FAMILY_GENERIC_FILE,
  FAMILY_SKANTI,
  FAMILY_KACHINA,
  FAMILY_SGC2000,
  FAMILY_PCR,
  FAMILY_AR,
  FAMILY_SMALL_MARINE,   // Furuno, Codan, HF90M, RF3200, T-BUS
  FAMILY_KENWOOD_TS,
  FAMILY_FLEX_SDR,
  FAMILY_KENWOOD_TK,
  FAMILY_TCI8174,
  FAMILY_MICOM,
  FAMILY_YAESU_ASCII,
  FAMILY_TENTEC_STAR,
  FAMILY_TENTEC_TUNING,  // with the TT-585
  FAMILY_UNIT_ADDRESS,
  FAMILY_DOLLAR_ADDRESS,
  FAMILY_JRC,
  FAMILY_JSB196,
  FAMILY_RF,
  FAMILY_SMALL_TEXT,
  FAMILY_RADIO_CONTROL,  // 134 DLL-RADIO and 136 TXDPULSE, done by radio control
};

// How the set-up opens the CAT port.
enum class SetupForm : uint8_t {
  None,         // no set-up: the port stays closed
  Port,         // the row's (or the custom) settings, then the steps
  CommandFile,  // opened as it is; the command file's loader sets it up
  Dll,          // the Radio DLL gives settings and terminator
};

constexpr int16_t kKeepTerminator = -1;  // the set-up leaves the terminators as they were

struct SerialSetup {
  const char* settings = nullptr;  // default settings text ("9600,N,8,1")
  bool custom = false;             // the custom port settings replace it
  int16_t termA = kKeepTerminator, termB = kKeepTerminator;
};

struct SetupLines {
  const char* before = nullptr;   // printed before the port is opened
  const char* line = nullptr;     // the set-up line after the steps
  const char* lineMem = nullptr;  // the line with the memory-channel option
  bool lineFirst = false;         // the line comes before the steps
  bool setupFlag = false;         // radioSetupFlag := 1 before the port opens
};

struct SetupScripts {
  Script afterOpen = {};  // before the terminators are set (the command-file loader)
  Script steps = {};      // after them
};

struct PassScripts {
  Script frequency = {}, mode = {};  // the CAT emulation's pass-through
};

struct ScanScripts {
  Script start = {}, stop = {};
};

struct PttScripts {
  Script on = {}, voiceOn = {}, off = {}, voiceOff = {};
};

struct MuteScripts {
  Script mute = {}, unmute = {};  // with the muted or the normal level
};

// The frame that follows a CI-V data mode (LSB-D, USB-D).
enum DataFollowUp : uint8_t { FOLLOW_NONE, FOLLOW_DATA_MODE, FOLLOW_FILTER, FOLLOW_MENU };

// Per-model parameters of the family code: what differs between the models
// of one family.
struct DriverParams {
  uint8_t address = 0;     // bus address (CI-V); 0 where the family has none
  uint8_t freqWidth = 0;   // frequency field, bytes or digits as the family counts
  DataFollowUp followUp = FOLLOW_NONE;
  // A family with more to say per model (opcodes, mode tables) points here
  // at its own constant record for the model.
  const void* family = nullptr;
};

struct RadioModel {
  int type = 0;
  const char* keyword = nullptr;
  RadioFamily family = FAMILY_NONE;
  const FamilyOps* ops = &kNotBuiltOps;
  const char* prefix = nullptr;  // driver prefix of the trace names ("Civ", "FT817")
  SetupForm setupForm = SetupForm::None;
  SerialSetup serial = {};
  SetupLines lines = {};
  SetupScripts setup = {};
  Script tune = {}, panel = {};
  PassScripts pass = {};
  Script split = {};
  ScanScripts scan = {};
  PttScripts ptt = {};
  Script volume = {};
  MuteScripts mute = {kLineMuteOnSteps, kLineMuteOffSteps};
  Script close = {};
  Script reply = {}, timer = {}, txPoll = {}, antenna = {}, stored = {};
  Script memorySwitch = {};  // the memory-channel option was switched
  Script emulationData = {};  // the CAT emulation switched data mode on
  DriverParams driver = {};
};

// The row of a radio type; the row of type 0 (nothing) for any number
// outside 0..175.
const RadioModel& Radio_Model(int type);
RadioFamily RadioType_Family(int type);
