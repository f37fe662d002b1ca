// The LDG AT-200PC antenna tuner: four-byte command frames (A5, code, two
// data bytes) after an RTS wake pulse, the reply framing and decoding into
// one status record, and the tuner manager that drives it around calls.
#pragma once

#include <cstdint>

enum At200Command : uint8_t {
  AT200_CODE_00 = 0x00,
  AT200_INDUP = 0x01,
  AT200_INDDN = 0x02,
  AT200_CAPUP = 0x03,
  AT200_CAPDN = 0x04,
  AT200_MEMTUNE = 0x05,
  AT200_FULLTUNE = 0x06,
  AT200_LOZ = 0x08,
  AT200_HIZ = 0x09,
  AT200_ANT1 = 0x0A,
  AT200_ANT2 = 0x0B,
  AT200_ALLUPDATE = 0x28,
  AT200_VER = 0x29,
  AT200_REQ_ARM_CLEAR = 0x2A,
  AT200_REQ_CLEAR_MEM = 0x2B,
  AT200_BYPASS = 0x2C,
  AT200_ACTIVE = 0x2D,
  AT200_STORE = 0x2E,
  AT200_VSWR_THRESHOLD = 0x32,  // plus the threshold index 0..6
  AT200_RESET = 0x39,
  AT200_AUTO = 0x3A,
  AT200_MANUAL = 0x3B,
  AT200_FWDPWR = 0x3C,
  AT200_REFPWR = 0x3D,
  AT200_VSWR = 0x3E,
  AT200_UPDATEON = 0x3F,
  AT200_UPDATEOFF = 0x40,
  AT200_INDSET = 0x41,
  AT200_CAPSET = 0x42,
  AT200_FREQ = 0x43,
  AT200_REQ_MEM_DUMP = 0x44,
};

// The tuning range the tuner accepts a FREQ frame for.
constexpr int AT200_MIN_FREQUENCY = 1800000;
constexpr int AT200_MAX_FREQUENCY = 54000000;

struct At200Status {
  int rawValue[4];
  float forwardPower;
  float reflectedPower;
  float swr;
  float vswrThreshold;
  int frequency;
  char firmware[20];
  int status17;
  int status19;
  int faultReason;
  int faultActive;
  char faultText[160];
  int changed;  // 0x01 fwd, 0x02 ref, 0x04 SWR, 0x08 fault, 0x10 firmware
};

struct At200Snapshot {
  float forwardPower;
  float reflectedPower;
  float swr;
  char faultText[160];
  char firmware[20];
  int noFault;
  int faultReason;
  int changed;
};

// ---- The tuner object ----
// RTS on 5 ms, off 2 ms, then the four bytes in one write; nothing while
// the tuner port is closed.
void At200_SendCommand(const uint8_t frame[4]);
// Fills A5, code, d1, d2.
void At200_BuildFrame(uint8_t code, uint8_t d1, uint8_t d2, uint8_t frame[4]);
// The frame of a command without data.
void At200_Send(At200Command code);
void At200_RequestVersion();
void At200_SetVswrThreshold(int index);  // 0..6; others refused
void At200_SetInductor(int value, int flag);
void At200_SetCapacitor(int value);
// The FREQ frame: count 20480000000 / hz. Frequencies outside the tuner's
// range get no frame (the count would not fit 16 bits); returns 0 then.
int At200_BuildFrequencyFrame(int hz, uint8_t frame[4]);
int At200_SetFrequency(int hz);
void At200_PushByte(uint8_t byte);
void At200_OnReply(const uint8_t frame[4]);
void At200_TakeSnapshot(At200Snapshot* snapshot);
const At200Status& At200_GetStatus();
void At200_ResetForTest();
// Clears the fault flag (the manager does it at each channel tune).
void At200_ClearFault();

// ---- The tuner manager ----
void Atu_Start();
void Atu_Poll();
void Atu_TuneChannel();
void Atu_Bypass();
void Atu_SetManual();
void Atu_GetMeterReadings(float* forward, float* reflected, float* swr, int* valid);
const char* Atu_GetFirmwareText();
void Atu_ResetForTest();
