/*
 * Builds CI-V bus frames for Icom radios and relatives and puts them on the radio's CAT queue.
 * Each setter picks a bus address, from the model table, the operator's configuration or a
 * constant, and hands the command bytes to SendFrame or SendFrequencyFrame, which add the framing.
 * Replies come back through the OnReply functions to CheckReply, which releases the command in
 * flight on an OK or NG answer. A few functions answer in the radio's place on the CAT emulation
 * queue. The tables at the end bind radio operations to each family's functions.
 */
#include "radio/drivers/civ.h"

#include <initializer_list>
#include <iterator>

#include "core/db/db.h"
#include "core/display/display.h"
#include "radio/command_queue.h"
#include "radio/drivers/driver_frame.h"
#include "radio/models.h"

namespace {

constexpr uint8_t kPreamble = 0xFE;
constexpr uint8_t kController = 0xE0;
constexpr uint8_t kEnd = 0xFD;
constexpr uint8_t kWjAddress = 0x10;
constexpr uint8_t kWjController = 0xF1;

constexpr int kIc703 = RADIO_IC703, kIc7200 = RADIO_IC7200, kIc7600 = RADIO_IC7600, kIc7410 = RADIO_IC7410,
              kIc9100 = RADIO_IC9100;

// The per-model parameters (bus address, frequency width, data-mode
// follow-up) are in the radio's row of the model table.
const DriverParams& ParamsOf(int type) { return Radio_Model(type).driver; }

// Prints only while command tracing is on; otherwise a refused frequency leaves no message here.
void TraceRefused(const char* what, uint32_t hz) {
  if (Db_IsTraceCommands())
    Display_Print("[%s][%s][%s frequency %u Hz does not fit the radio's field: not sent]\n", Display_TimeStamp(),
                  Display_ChannelLabel(Db_GetCurrentChannel()), what, hz);
}

// FE FE addr ctrl <body> FD, queued with its exact length.
void SendFrame(uint8_t address, uint8_t controller, std::initializer_list<uint8_t> body) {
  // Framing takes five of the 16 bytes, so a body may have at most 11; the longest one here has
  // five.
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

// The frequency is packed right behind the five header bytes, so the place of FD and the length
// follow from nbytes. 14074000 Hz in 5 bytes to address 0x48 gives FE FE 48 E0 05 00 40 07 14 00
// FD, 11 bytes; with 4 bytes the frame is one shorter. A value that does not fit queues nothing.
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

// Negative values become 0 first; the cast to unsigned would turn them into huge numbers.
uint8_t Bcd2(int v) { return DriverFrame_Bcd2(static_cast<uint32_t>(v < 0 ? 0 : v)); }

int AddressedType() { return Radio_GetAddressType(); }

// The sub-command byte under 0x1A depends on the model. The type is read anew for every frame, so
// a changed radio selection counts from the next command on.
uint8_t DataModeSub() { return AddressedType() == kIc703 ? 0x04 : 0x06; }
uint8_t FilterSub() { return AddressedType() == kIc7200 ? 0x04 : 0x06; }

// The item byte sits at a different place in each model's menu; models not listed use the same
// pair as kIc7600.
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
  // Expects exactly one frame per call, since only the fifth byte is examined: FE FE E0 48 FB FD
  // is the shortest OK. The two address bytes are not compared, which lets the families with
  // different controller addresses share this check.
  if (!bytes || len < 6 || bytes[0] != kPreamble || bytes[1] != kPreamble || bytes[len - 1] != kEnd) return;
  if (bytes[4] == 0xFB) Radio_CommandAcknowledged();
  else if (bytes[4] == 0xFA) Radio_CommandRejected();
  // Anything else, such as the echo of our own frame on the bus, is left to
  // the queue's timer.
}

// Mode code to mode byte, by mode code; codes past the end send the default.
constexpr uint8_t kCivModes[] = {0x00, 0x01, 0x03, 0x05, 0x06, 0x02, 0x04, 0x04, 0x00, 0x00, 0x08, 0x00, 0x00,
                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x12, 0x13};
// GENERIC ICOM's own table; the data modes take their sideband's entry.
constexpr uint8_t kGenericModes[] = {0x00, 0x01, 0x03, 0x05, 0x06, 0x02, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00,
                                     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
// WJ CSMA: mode byte and bandwidth byte; the data modes take their sideband.
constexpr uint8_t kWjModes[][2] = {
    {0x00, 0x03}, {0x01, 0x03}, {0x03, 0x02}, {0x05, 0x04}, {0x05, 0x05}, {0x02, 0x04}, {0x00, 0x03}, {0x00, 0x03},
    {0x00, 0x03}, {0x00, 0x03}, {0x00, 0x03}, {0x03, 0x01}, {0x00, 0x03}, {0x00, 0x03}, {0x00, 0x03}, {0x06, 0x03},
    {0x00, 0x03}, {0x00, 0x03}, {0x00, 0x03}, {0x00, 0x03}, {0x00, 0x03}, {0x00, 0x03}, {0x01, 0x03}};

// The tables are indexed directly by mode code, so each must end at its last code. This catches a
// missing or extra entry at build time, but not two entries in the wrong order.
static_assert(std::size(kCivModes) == MODE_CIV_13 + 1 && std::size(kGenericModes) == MODE_USB_D + 1 &&
              std::size(kWjModes) == MODE_USB_D + 1);

// Taking the array by reference lets N follow the table's real size. The sign is tested before the
// cast, as a negative mode would become a huge index. A code outside the table gives 0x00.
template <size_t N>
uint8_t Lookup(const uint8_t (&table)[N], int mode) {
  return mode >= 0 && static_cast<size_t>(mode) < N ? table[mode] : 0x00;
}

uint8_t GenericModeByte(int mode) { return Lookup(kGenericModes, mode); }

}  // namespace

uint8_t Civ_GetAddress() {
  // Only a CI-V row's address is a bus address; other families keep their
  // own per-model numbers in the same field.
  const RadioModel& m = Radio_Model(AddressedType());
  // kCivOps is compared by address, so a table derived from it, such as kCivTenTecOps, does not
  // match; a row with that table gets its address through the family test. An address of 0 counts
  // as unset and becomes 0x48.
  const uint8_t a = m.family == FAMILY_ICOM_CIV || m.ops == &kCivOps ? m.driver.address : 0;
  return a ? a : 0x48;
}

uint8_t GenericIcom_GetAddress() { return static_cast<uint8_t>(Db_GetConfig()->customRadioAddress); }

// A width of 0 in the model row means the usual 5 bytes.
int Civ_FrequencyBytes(int radioType) {
  const uint8_t w = ParamsOf(radioType).freqWidth;
  return w ? w : 5;
}

// Each byte holds two decimal digits, so the limit is 100 to the power of nbytes: 4 bytes take up
// to 99999999 Hz and refuse 100 MHz. With 5 bytes the limit is 10 to the 10th, beyond any
// uint32_t, which is why it is computed in 64 bits. On false, out is untouched.
bool Civ_PackFrequency(uint32_t hz, uint8_t* out, int nbytes) {
  uint64_t limit = 1;
  for (int i = 0; i < nbytes; ++i) limit *= 100;
  if (hz >= limit) return false;
  DriverFrame_PutBcdLsbFirst(out, hz, nbytes);
  return true;
}

uint8_t Civ_ModeByte(int mode) { return Lookup(kCivModes, mode); }

void Civ_SetFrequency(uint32_t hz) {
  SendFrequencyFrame(Civ_GetAddress(), kController, 0x05, hz, Civ_FrequencyBytes(AddressedType()), "CI-V");
}

// The mode byte carries only the sideband, so a data mode needs a second command, queued behind
// the first. MODE_USB_D sends 06 01 and then, with FOLLOW_DATA_MODE on a model other than kIc703,
// 1A 06 01. Other modes send the mode frame alone.
void Civ_SetMode(int mode) {
  SendFrame(Civ_GetAddress(), kController, {0x06, Civ_ModeByte(mode)});
  if (mode != MODE_LSB_D && mode != MODE_USB_D) return;
  switch (ParamsOf(AddressedType()).followUp) {
    case FOLLOW_DATA_MODE: Civ_DataModeOn(); break;
    case FOLLOW_FILTER: Civ_DataModeFilterOn(); break;
    case FOLLOW_MENU: Civ_DataModeMenuOn(); break;
    case FOLLOW_NONE: break;
  }
}

// The level goes out as decimal digits in two bytes, hundreds first: 128 becomes 01 28 and 255
// becomes 02 55. Negative levels are sent as 0.
void Civ_SetVolume(int level) {
  if (level < 0) level = 0;
  SendFrame(Civ_GetAddress(), kController,
            {0x14, 0x01, static_cast<uint8_t>((level / 100) % 100), Bcd2(level % 100)});
}

void Civ_PttOn() { SendFrame(Civ_GetAddress(), kController, {0x1C, 0x00, 0x01}); }
void Civ_PttOff() { SendFrame(Civ_GetAddress(), kController, {0x1C, 0x00, 0x00}); }
// Keying here uses command 0x16, and off is 0x02, not 0x00 as in Civ_PttOff.
void CivTenTec_PttOn() { SendFrame(Civ_GetAddress(), kController, {0x16, 0x00, 0x01}); }
void CivTenTec_PttOff() { SendFrame(Civ_GetAddress(), kController, {0x16, 0x00, 0x02}); }
// Any nonzero vfo selects 0x01. The braces keep both branches uint8_t; a plain int chosen at run
// time would be a narrowing error inside the initializer list.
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

// The order matters: 0x09 writes to the selected memory, so the channel is chosen first and the
// write comes last. The mode frame is sent directly, not through Civ_SetMode, so no data-mode
// follow-up slips in between. The four commands are queued separately, each with its own wait.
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
// Releasing right after sending spares the answer the 50 ms wait. On an idle queue the send writes
// it and the release pops it, leaving the queue empty. If earlier answers are still queued, the
// release pops the oldest, and this one goes out when its turn comes. buf holds at most 8 bytes.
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
// Five FC bytes with no preamble, address or end byte, so a receiver cannot take them for a frame.
void Civ_EmulationJam() { EmulationAnswer({0xFC, 0xFC, 0xFC, 0xFC, 0xFC}); }

// ---- GENERIC ICOM: one Icom radio at the operator's address ----

void GenericIcom_SetFrequency(uint32_t hz) {
  // Always 5 bytes wide, so no uint32_t frequency is refused here. The address comes from the
  // configuration on each call and has no fallback for 0.
  SendFrequencyFrame(GenericIcom_GetAddress(), kController, 0x05, hz, 5, "CI-V");
}
// Sends no follow-up for the data modes, which go out as their plain sideband.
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

// Same order as Civ_StoreChannel, for the same reason: select, fill, then write.
void GenericIcom_StoreChannel(const ChannelRecord* record) {
  if (!record) return;
  GenericIcom_SelectMemory(record->number);
  GenericIcom_SetFrequency(static_cast<uint32_t>(record->rxFrequency));
  GenericIcom_SetMode(record->rxMode);
  GenericIcom_WriteMemory();
}

// Only the value 1 sends anything; other settings leave the radio's split state alone, with no
// split-off command.
void GenericIcom_Init() {
  if (Db_GetConfig()->customSplitVfo == 1) GenericIcom_SplitOn();
}

void GenericIcom_OnReply(const uint8_t* bytes, int len) { CheckReply(bytes, len); }

// ---- WJ CSMA: CI-V frames from controller F1 to receiver 10 ----

void WJCSMA_SetFrequency(uint32_t hz) { SendFrequencyFrame(kWjAddress, kWjController, 0x00, hz, 5, "WJ"); }

// An unlisted mode uses the whole first row, so mode and bandwidth bytes always belong together.
// Code 2 gives the body 01 03 02, code 99 gives 01 00 03.
void WJCSMA_SetMode(int mode) {
  const bool listed = mode >= 0 && static_cast<size_t>(mode) < std::size(kWjModes);
  const uint8_t* m = kWjModes[listed ? mode : 0];
  SendFrame(kWjAddress, kWjController, {0x01, m[0], m[1]});
}

void WJCSMA_RemoteOn() { SendFrame(kWjAddress, kWjController, {0x37, 0x01}); }
void WJCSMA_RemoteOff() { SendFrame(kWjAddress, kWjController, {0x37, 0x00}); }
void WJCSMA_Init() {}
void WJCSMA_OnReply(const uint8_t* bytes, int len) { CheckReply(bytes, len); }

// ---- The family tables ----

namespace {

// The dispatcher passes its arguments in one OpCall; these unpack the first one for the tables
// below.
int A0(const OpCall& c) { return c.arg[0].value; }
uint32_t Hz(const OpCall& c) { return static_cast<uint32_t>(c.arg[0].value); }

}  // namespace

// Civ_GetAddress compares against this object's address further up, which works because the header
// declares it ahead of this definition. Replies arrive in their own OpCall fields, not in arg.
constexpr FamilyOps kCivOps = MakeFamilyOps(
    "Icom CI-V",
    {
        {RadioOp::SetFrequency, [](const OpCall& c) { Civ_SetFrequency(Hz(c)); }},
        {RadioOp::SetMode, [](const OpCall& c) { Civ_SetMode(A0(c)); }},
        {RadioOp::SetVolume, [](const OpCall& c) { Civ_SetVolume(A0(c)); }},
        {RadioOp::PttOn, [](const OpCall&) { Civ_PttOn(); }},
        {RadioOp::PttOff, [](const OpCall&) { Civ_PttOff(); }},
        {RadioOp::SelectVfo, [](const OpCall& c) { Civ_SelectVfo(A0(c)); }},
        {RadioOp::SelectMainSub, [](const OpCall& c) { Civ_SelectMainSub(A0(c)); }},
        {RadioOp::EqualizeVfos, [](const OpCall&) { Civ_EqualizeVfos(); }},
        {RadioOp::SplitOn, [](const OpCall&) { Civ_SplitOn(); }},
        {RadioOp::SplitOff, [](const OpCall&) { Civ_SplitOff(); }},
        {RadioOp::DataModeOn, [](const OpCall&) { Civ_DataModeOn(); }},
        {RadioOp::Init, [](const OpCall&) { Civ_Init(); }},
        {RadioOp::OnReply, [](const OpCall& c) { Civ_OnReply(c.reply, c.replyLength); }},
    });

// Starts from the CI-V table and replaces only the two keying entries, so a change to another
// entry in kCivOps applies here too.
constexpr FamilyOps kCivTenTecOps =
    WithFamilyOps(kCivOps, "Icom CI-V, Ten-Tec keying",
                  {
                      {RadioOp::PttOn, [](const OpCall&) { CivTenTec_PttOn(); }},
                      {RadioOp::PttOff, [](const OpCall&) { CivTenTec_PttOff(); }},
                  });

// Has its own functions throughout, because kCivOps entries would take the address from the model
// table instead of the operator's configuration.
constexpr FamilyOps kGenericIcomOps = MakeFamilyOps(
    "GENERIC ICOM",
    {
        {RadioOp::SetFrequency, [](const OpCall& c) { GenericIcom_SetFrequency(Hz(c)); }},
        {RadioOp::SetMode, [](const OpCall& c) { GenericIcom_SetMode(A0(c)); }},
        {RadioOp::PttOn, [](const OpCall&) { GenericIcom_PttOn(); }},
        {RadioOp::PttOff, [](const OpCall&) { GenericIcom_PttOff(); }},
        {RadioOp::SplitOn, [](const OpCall&) { GenericIcom_SplitOn(); }},
        {RadioOp::SplitOff, [](const OpCall&) { GenericIcom_SplitOff(); }},
        {RadioOp::EqualizeVfos, [](const OpCall&) { GenericIcom_EqualizeVfos(); }},
        {RadioOp::Init, [](const OpCall&) { GenericIcom_Init(); }},
        {RadioOp::OnReply, [](const OpCall& c) { GenericIcom_OnReply(c.reply, c.replyLength); }},
    });

// Frequency and mode use commands 0x00 and 0x01 here, not 0x05 and 0x06, so the CI-V setters
// cannot stand in for these.
constexpr FamilyOps kWjcsmaOps = MakeFamilyOps(
    "WJ CSMA",
    {
        {RadioOp::SetFrequency, [](const OpCall& c) { WJCSMA_SetFrequency(Hz(c)); }},
        {RadioOp::SetMode, [](const OpCall& c) { WJCSMA_SetMode(A0(c)); }},
        {RadioOp::RemoteOn, [](const OpCall&) { WJCSMA_RemoteOn(); }},
        {RadioOp::Init, [](const OpCall&) { WJCSMA_Init(); }},
        {RadioOp::OnReply, [](const OpCall& c) { WJCSMA_OnReply(c.reply, c.replyLength); }},
    });
