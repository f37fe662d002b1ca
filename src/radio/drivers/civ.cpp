#include "radio/drivers/civ.h"

#include <initializer_list>

#include "core/db.h"
#include "core/display/display.h"
#include "radio/command_queue.h"
#include "radio/drivers/driver_frame.h"

namespace {

constexpr uint8_t kPreamble = 0xFE;
constexpr uint8_t kController = 0xE0;
constexpr uint8_t kEnd = 0xFD;
constexpr uint8_t kWjAddress = 0x10;
constexpr uint8_t kWjController = 0xF1;

// Per-model rows: bus address, frequency field width and the frame that
// follows a data mode (LSB-D, USB-D).
enum DataFollowUp { FOLLOW_NONE, FOLLOW_DATA_MODE, FOLLOW_FILTER, FOLLOW_MENU };

struct CivModel {
  int type;
  uint8_t address;
  uint8_t freqBytes;
  DataFollowUp followUp;
};

constexpr CivModel kModels[] = {
    {4, 0x62, 5, FOLLOW_NONE},       {5, 0x68, 5, FOLLOW_DATA_MODE}, {6, 0x48, 5, FOLLOW_NONE},
    {7, 0x4E, 5, FOLLOW_NONE},       {8, 0x58, 5, FOLLOW_NONE},      {9, 0x3E, 5, FOLLOW_NONE},
    {10, 0x5E, 5, FOLLOW_NONE},      {11, 0x28, 5, FOLLOW_NONE},     {12, 0x30, 5, FOLLOW_NONE},
    {13, 0x38, 5, FOLLOW_NONE},      {14, 0x3A, 5, FOLLOW_NONE},     {15, 0x04, 4, FOLLOW_NONE},
    {16, 0x40, 5, FOLLOW_NONE},      {17, 0x3C, 5, FOLLOW_NONE},     {18, 0x44, 5, FOLLOW_NONE},
    {19, 0x56, 5, FOLLOW_NONE},      {20, 0x66, 5, FOLLOW_DATA_MODE}, {21, 0x1C, 5, FOLLOW_NONE},
    {22, 0x50, 5, FOLLOW_NONE},      {23, 0x5C, 5, FOLLOW_DATA_MODE}, {24, 0x64, 5, FOLLOW_DATA_MODE},
    {25, 0x6E, 5, FOLLOW_DATA_MODE}, {26, 0x1E, 5, FOLLOW_NONE},     {27, 0x2C, 5, FOLLOW_NONE},
    {28, 0x46, 5, FOLLOW_NONE},      {29, 0x26, 5, FOLLOW_NONE},     {30, 0x70, 5, FOLLOW_NONE},
    {31, 0x76, 5, FOLLOW_FILTER},    {32, 0x74, 5, FOLLOW_FILTER},   {33, 0x6A, 5, FOLLOW_FILTER},
    {34, 0x6C, 5, FOLLOW_NONE},      {35, 0x1A, 5, FOLLOW_NONE},     {36, 0x32, 5, FOLLOW_NONE},
    {37, 0x5A, 5, FOLLOW_NONE},      {38, 0x08, 5, FOLLOW_NONE},     {39, 0x34, 5, FOLLOW_NONE},
    {40, 0x4A, 5, FOLLOW_NONE},      {41, 0x2A, 5, FOLLOW_NONE},     {42, 0x72, 5, FOLLOW_NONE},
    {107, 0x2C, 4, FOLLOW_NONE},     {145, 0x10, 5, FOLLOW_NONE},    {148, 0x52, 5, FOLLOW_NONE},
    {154, 0x7A, 5, FOLLOW_MENU},     {158, 0x1B, 5, FOLLOW_NONE},    {159, 0x2B, 5, FOLLOW_NONE},
    {168, 0xE0, 4, FOLLOW_NONE},     {169, 0x04, 4, FOLLOW_NONE},    {174, 0x7A, 5, FOLLOW_MENU},
    {175, 0x7C, 5, FOLLOW_MENU},
};

constexpr int kIc703 = 5, kIc7200 = 31, kIc7600 = 154, kIc7410 = 174, kIc9100 = 175;

const CivModel* ModelOf(int type) {
  for (const CivModel& m : kModels)
    if (m.type == type) return &m;
  return nullptr;
}

void TraceRefused(const char* what, uint32_t hz) {
  if (Db_IsTraceCommands())
    Display_Print("[%s][%s][%s frequency %u Hz does not fit the radio's field: not sent]\n", Display_TimeStamp(),
                  Display_ChannelLabel(Db_GetCurrentChannel()), what, hz);
}

// FE FE addr ctrl <body> FD, queued with its exact length.
void SendFrame(uint8_t address, uint8_t controller, std::initializer_list<uint8_t> body) {
  uint8_t frame[16];
  int n = 0;
  frame[n++] = kPreamble;
  frame[n++] = kPreamble;
  frame[n++] = address;
  frame[n++] = controller;
  for (uint8_t b : body) frame[n++] = b;
  frame[n++] = kEnd;
  Radio_SendCommand(frame, n);
}

void SendFrequencyFrame(uint8_t address, uint8_t controller, uint8_t command, uint32_t hz, int nbytes,
                        const char* family) {
  uint8_t frame[16] = {kPreamble, kPreamble, address, controller, command};
  if (!Civ_PackFrequency(hz, frame + 5, nbytes)) {
    TraceRefused(family, hz);
    return;
  }
  frame[5 + nbytes] = kEnd;
  Radio_SendCommand(frame, 6 + nbytes);
}

uint8_t Bcd2(int v) { return static_cast<uint8_t>(((v / 10) % 10) << 4 | (v % 10)); }

int AddressedType() { return Radio_GetAddressType(); }

uint8_t DataModeSub() { return AddressedType() == kIc703 ? 0x04 : 0x06; }
uint8_t FilterSub() { return AddressedType() == kIc7200 ? 0x04 : 0x06; }

uint8_t MenuItem(bool on) {
  switch (AddressedType()) {
    case kIc7600: return on ? 0x31 : 0x30;
    case kIc7410: return on ? 0x39 : 0x38;
    case kIc9100: return on ? 0x57 : 0x56;
    default: return on ? 0x31 : 0x30;
  }
}

// A reply is a whole frame: at least FE FE to from cmd FD, ending in FD.
void CheckReply(const uint8_t* bytes, int len) {
  if (!bytes || len < 6 || bytes[0] != kPreamble || bytes[1] != kPreamble || bytes[len - 1] != kEnd) return;
  if (bytes[4] == 0xFB) Radio_CommandAcknowledged();
  else if (bytes[4] == 0xFA) Radio_CommandRejected();
  // Anything else, such as the echo of our own frame on the bus, is left to
  // the queue's timer.
}

// GENERIC ICOM mode table; the data modes take their sideband's entry.
uint8_t GenericModeByte(int mode) {
  switch (mode) {
    case 0: return 0x00;
    case 1: return 0x01;
    case 2: return 0x03;
    case 3: return 0x05;
    case 4: return 0x06;
    case 5: return 0x02;
    case 7: return 0x04;
    case 21: return 0x00;
    case 22: return 0x01;
    default: return 0x00;
  }
}

}  // namespace

uint8_t Civ_GetAddress() {
  const CivModel* m = ModelOf(AddressedType());
  return m ? m->address : 0x48;
}

uint8_t GenericIcom_GetAddress() { return static_cast<uint8_t>(Db_GetConfig()->customRadioAddress); }

int Civ_FrequencyBytes(int radioType) {
  const CivModel* m = ModelOf(radioType);
  return m ? m->freqBytes : 5;
}

bool Civ_PackFrequency(uint32_t hz, uint8_t* out, int nbytes) {
  uint64_t limit = 1;
  for (int i = 0; i < nbytes; ++i) limit *= 100;
  if (hz >= limit) return false;
  DriverFrame_PutBcdLsbFirst(out, hz, nbytes);
  return true;
}

uint8_t Civ_ModeByte(int mode) {
  switch (mode) {
    case 0: return 0x00;
    case 1: return 0x01;
    case 2: return 0x03;
    case 3: return 0x05;
    case 4: return 0x06;
    case 5: return 0x02;
    case 6: return 0x04;
    case 7: return 0x04;
    case 8: return 0x00;
    case 9: return 0x00;
    case 10: return 0x08;
    case 21: return 0x00;
    case 22: return 0x01;
    case 23: return 0x12;
    case 24: return 0x13;
    default: return 0x00;
  }
}

void Civ_SetFrequency(uint32_t hz) {
  SendFrequencyFrame(Civ_GetAddress(), kController, 0x05, hz, Civ_FrequencyBytes(AddressedType()), "CI-V");
}

void Civ_SetMode(int mode) {
  SendFrame(Civ_GetAddress(), kController, {0x06, Civ_ModeByte(mode)});
  if (mode != 21 && mode != 22) return;
  const CivModel* m = ModelOf(AddressedType());
  switch (m ? m->followUp : FOLLOW_NONE) {
    case FOLLOW_DATA_MODE: Civ_DataModeOn(); break;
    case FOLLOW_FILTER: Civ_DataModeFilterOn(); break;
    case FOLLOW_MENU: Civ_DataModeMenuOn(); break;
    case FOLLOW_NONE: break;
  }
}

void Civ_SetVolume(int level) {
  if (level < 0) level = 0;
  SendFrame(Civ_GetAddress(), kController,
            {0x14, 0x01, static_cast<uint8_t>((level / 100) % 100), Bcd2(level % 100)});
}

void Civ_PttOn() { SendFrame(Civ_GetAddress(), kController, {0x1C, 0x00, 0x01}); }
void Civ_PttOff() { SendFrame(Civ_GetAddress(), kController, {0x1C, 0x00, 0x00}); }
void CivTenTec_PttOn() { SendFrame(Civ_GetAddress(), kController, {0x16, 0x00, 0x01}); }
void CivTenTec_PttOff() { SendFrame(Civ_GetAddress(), kController, {0x16, 0x00, 0x02}); }
void Civ_SelectVfo(int vfo) { SendFrame(Civ_GetAddress(), kController, {0x07, vfo ? uint8_t{0x01} : uint8_t{0x00}}); }
void Civ_SelectMainSub(int which) {
  SendFrame(Civ_GetAddress(), kController, {0x07, which ? uint8_t{0xD1} : uint8_t{0xD0}});
}
void Civ_EqualizeVfos() { SendFrame(Civ_GetAddress(), kController, {0x07, 0xA0}); }
void Civ_SplitOn() { SendFrame(Civ_GetAddress(), kController, {0x0F, 0x01}); }
void Civ_SplitOff() { SendFrame(Civ_GetAddress(), kController, {0x0F, 0x00}); }
void Civ_DataModeOn() { SendFrame(Civ_GetAddress(), kController, {0x1A, DataModeSub(), 0x01}); }
void Civ_DataModeOff() { SendFrame(Civ_GetAddress(), kController, {0x1A, DataModeSub(), 0x00}); }
void Civ_DataModeFilterOn() { SendFrame(Civ_GetAddress(), kController, {0x1A, FilterSub(), 0x01, 0x01}); }
void Civ_DataModeFilterOff() { SendFrame(Civ_GetAddress(), kController, {0x1A, FilterSub(), 0x00, 0x00}); }
void Civ_DataModeMenuOn() { SendFrame(Civ_GetAddress(), kController, {0x1A, 0x05, 0x00, MenuItem(true), 0x03}); }
void Civ_DataModeMenuOff() { SendFrame(Civ_GetAddress(), kController, {0x1A, 0x05, 0x00, MenuItem(false), 0x00}); }
void Civ_SelectMemory(int channel) { SendFrame(Civ_GetAddress(), kController, {0x08, Bcd2(channel)}); }

void Civ_StoreChannel(const ChannelRecord* record) {
  if (!record) return;
  Civ_SelectMemory(record->number);
  Civ_SetFrequency(static_cast<uint32_t>(record->rxFrequency));
  SendFrame(Civ_GetAddress(), kController, {0x06, Civ_ModeByte(record->rxMode)});
  SendFrame(Civ_GetAddress(), kController, {0x09});
}

void Civ_Init() {}

void Civ_OnReply(const uint8_t* bytes, int len) { CheckReply(bytes, len); }

namespace {
void EmulationAnswer(std::initializer_list<uint8_t> bytes) {
  uint8_t buf[8];
  int n = 0;
  for (uint8_t b : bytes) buf[n++] = b;
  CatEmu_SendReply(buf, n);
  CatEmu_ReleaseReply();
}
}  // namespace

void Civ_EmulationAckOk() { EmulationAnswer({0xFE, 0xFE, 0xE0, 0x66, 0xFB, 0xFD}); }
void Civ_EmulationAckNg() { EmulationAnswer({0xFE, 0xFE, 0xE0, 0x66, 0xFA, 0xFD}); }
void Civ_EmulationJam() { EmulationAnswer({0xFC, 0xFC, 0xFC, 0xFC, 0xFC}); }

// ---- GENERIC ICOM: one Icom radio at the operator's address ----

void GenericIcom_SetFrequency(uint32_t hz) {
  SendFrequencyFrame(GenericIcom_GetAddress(), kController, 0x05, hz, 5, "CI-V");
}
void GenericIcom_SetMode(int mode) { SendFrame(GenericIcom_GetAddress(), kController, {0x06, GenericModeByte(mode)}); }
void GenericIcom_PttOn() { SendFrame(GenericIcom_GetAddress(), kController, {0x1C, 0x00, 0x01}); }
void GenericIcom_PttOff() { SendFrame(GenericIcom_GetAddress(), kController, {0x1C, 0x00, 0x00}); }
void GenericIcom_SplitOn() { SendFrame(GenericIcom_GetAddress(), kController, {0x0F, 0x01}); }
void GenericIcom_SplitOff() { SendFrame(GenericIcom_GetAddress(), kController, {0x0F, 0x00}); }
void GenericIcom_EqualizeVfos() { SendFrame(GenericIcom_GetAddress(), kController, {0x07, 0xA0}); }
void GenericIcom_SelectVfo(int vfo) {
  SendFrame(GenericIcom_GetAddress(), kController, {0x07, vfo ? uint8_t{0x01} : uint8_t{0x00}});
}
void GenericIcom_SelectMemory(int channel) { SendFrame(GenericIcom_GetAddress(), kController, {0x08, Bcd2(channel)}); }
void GenericIcom_WriteMemory() { SendFrame(GenericIcom_GetAddress(), kController, {0x09}); }

void GenericIcom_StoreChannel(const ChannelRecord* record) {
  if (!record) return;
  GenericIcom_SelectMemory(record->number);
  GenericIcom_SetFrequency(static_cast<uint32_t>(record->rxFrequency));
  GenericIcom_SetMode(record->rxMode);
  GenericIcom_WriteMemory();
}

void GenericIcom_Init() {
  if (Db_GetConfig()->customSplitVfo == 1) GenericIcom_SplitOn();
}

void GenericIcom_OnReply(const uint8_t* bytes, int len) { CheckReply(bytes, len); }

// ---- WJ CSMA: CI-V frames from controller F1 to receiver 10 ----

void WJCSMA_SetFrequency(uint32_t hz) { SendFrequencyFrame(kWjAddress, kWjController, 0x00, hz, 5, "WJ"); }

void WJCSMA_SetMode(int mode) {
  uint8_t m = 0x00, b = 0x03;
  switch (mode) {
    case 0: case 21: m = 0x00; b = 0x03; break;
    case 1: case 22: m = 0x01; b = 0x03; break;  // the data modes take their sideband
    case 2: m = 0x03; b = 0x02; break;
    case 3: m = 0x05; b = 0x04; break;
    case 4: m = 0x05; b = 0x05; break;
    case 5: m = 0x02; b = 0x04; break;
    case 11: m = 0x03; b = 0x01; break;
    case 15: m = 0x06; b = 0x03; break;
    default: break;
  }
  SendFrame(kWjAddress, kWjController, {0x01, m, b});
}

void WJCSMA_RemoteOn() { SendFrame(kWjAddress, kWjController, {0x37, 0x01}); }
void WJCSMA_RemoteOff() { SendFrame(kWjAddress, kWjController, {0x37, 0x00}); }
void WJCSMA_Init() {}
void WJCSMA_OnReply(const uint8_t* bytes, int len) { CheckReply(bytes, len); }
