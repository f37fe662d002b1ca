/*
 * Builds text commands in queue slots, and identifies the connected model so that it can be set
 * up. Operations enter through the table at the end and go to a builder, which queues the finished
 * bytes. An ID answer goes to Kenwood_Identify instead: it stores the model number in
 * KenwoodModelId, then plays that model's command list from the constant tables. That global is
 * also what an unrecognised answer falls back on. Ordinary replies just acknowledge the command.
 */
#include "radio/drivers/kenwood.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "core/db/db.h"
#include "core/display/display.h"
#include "radio/command_queue.h"
#include "radio/drivers/driver_frame.h"
#include "radio/radio.h"
#include "radio/radio_calls.h"
#include "radio/radio_internal.h"

namespace {

// Copies text into the slot and queues it.
void SendText(uint8_t* slot, const char* text) {
  // A null slot means nothing is queued; the other builders keep the same rule. The NUL is not
  // copied, since the length is passed along.
  if (!slot) return;
  int n = static_cast<int>(std::strlen(text));
  std::memcpy(slot, text, static_cast<size_t>(n));
  Radio_SendCommand(slot, n);
}

void SendFixed(const char* text) { SendText(Radio_NextCommandSlot(), text); }

void SendFrequency(uint8_t* slot, const char* name, uint32_t hz) {
  if (!slot) return;
  uint8_t field[11];
  if (!Kenwood_FrequencyField(hz, field)) {
    if (Db_IsTraceCommands())
      Display_Print("[%s][%s][Kenwood frequency %u Hz does not fit the radio's field: not sent]\n",
                    Display_TimeStamp(), Display_ChannelLabel(Db_GetCurrentChannel()), hz);
    return;
  }
  // Two letters, eleven digits and the semicolon make 14 bytes: 14,195,000 Hz with FA gives
  // FA00014195000;
  slot[0] = static_cast<uint8_t>(name[0]);
  slot[1] = static_cast<uint8_t>(name[1]);
  std::memcpy(slot + 2, field, 11);
  slot[13] = ';';
  Radio_SendCommand(slot, 14);
}

void SendDigitCommand(uint8_t* slot, const char* name, int value, int digits) {
  if (!slot) return;
  int n = 0;
  for (const char* p = name; *p; ++p) slot[n++] = static_cast<uint8_t>(*p);
  // Clamped before the cast to unsigned, where -1 would turn into 4,294,967,295. Level 50 with AG0
  // and 3 digits goes out as AG0050;
  if (value < 0) value = 0;
  DriverFrame_PutDecimal(slot + n, static_cast<uint32_t>(value), digits);
  n += digits;
  slot[n++] = ';';
  Radio_SendCommand(slot, n);
}

// The filter selections of "FL", first and second field, by argument; an
// argument without a code has no command.
constexpr const char* kFilter1[] = {"001", nullptr, nullptr, "005", "007", "009", "010"};
// Same codes as the first field from argument 3 up. Below that they differ: 0 is valid only for
// the first field, 1 and 2 only for the second.
constexpr const char* kFilter2[] = {nullptr, "002", "003", "005", "007", "009", "010"};

// An argument out of range and a gap in the table both come back as null, which Kenwood_SendFL
// takes as no command.
template <size_t N>
const char* FilterCode(const char* const (&table)[N], int code) {
  return code >= 0 && static_cast<size_t>(code) < N ? table[code] : nullptr;
}

// "MD" mode characters by mode code; codes past the end, and those without
// one (FMW, RTTY, ...), send USB's.
constexpr char kModeChars[] = {'1', '2', '3', '4', '2', '5', '6', '2', '7', '8', '9', '2',
                               '2', '2', '2', '2', '2', '2', '2', '2', '2', '1', '2'};
// The mode code is the index, so the table has to end exactly at MODE_USB_D. Its 23 entries make
// that code 22.
static_assert(std::size(kModeChars) == MODE_USB_D + 1);

}  // namespace

bool Kenwood_FrequencyField(uint32_t hz, uint8_t* out) {
  if (hz >= 1000000000u) return false;
  out[0] = '0';
  out[1] = '0';
  DriverFrame_PutDecimal(out + 2, hz, 9);
  return true;
}

char Kenwood_ModeChar(int mode) {
  return mode >= 0 && static_cast<size_t>(mode) < std::size(kModeChars) ? kModeChars[mode] : '2';
}

void Kenwood_QueryId(uint8_t* slot) { SendText(slot, "ID;"); }
void Kenwood_SetFrequency(uint8_t* slot, uint32_t hz) { SendFrequency(slot, "FA", hz); }
void Kenwood_SetTxFrequency(uint8_t* slot, uint32_t hz) { SendFrequency(slot, "FB", hz); }
void Kenwood_SelectRxVfo(uint8_t* slot, int vfo) { SendDigitCommand(slot, "FR", vfo, 1); }
void Kenwood_SelectTxVfo(uint8_t* slot, int vfo) { SendDigitCommand(slot, "FT", vfo, 1); }

void Kenwood_SetMode(uint8_t* slot, int mode, int modelId) {
  // Checked before anything is queued; otherwise a null slot would still send the data-mode
  // command without its MD command.
  if (!slot) return;
  // The data-mode command goes first, from a slot of its own, only for the
  // sideband modes of the models that have one.
  bool data = mode == 21 || mode == 22;
  // Modes 0 and 1 take part too, so that leaving a data mode switches it off. On model 21, mode 22
  // queues DA1; then MD2; and mode 1 queues DA0; then MD2;
  if (mode == 0 || mode == 1 || data) {
    // These are model numbers as in kModels, the TS-590 and TS-990, not the mode codes of the same
    // values tested above.
    if (modelId == 21) data ? Kenwood_SendDA1() : Kenwood_SendDA0();
    else if (modelId == 22) data ? Kenwood_SendMS10010() : Kenwood_SendMS01000();
  }
  char text[4] = {'M', 'D', Kenwood_ModeChar(mode), ';'};
  std::memcpy(slot, text, 4);
  Radio_SendCommand(slot, 4);
}

void Kenwood_SetVolume(uint8_t* slot, int level) { SendDigitCommand(slot, "AG0", level, 3); }
void Kenwood_PttOn(uint8_t* slot) { SendText(slot, "TX;"); }
void Kenwood_PttOnTX0(uint8_t* slot) { SendText(slot, "TX0;"); }
void Kenwood_PttOnTX1(uint8_t* slot) { SendText(slot, "TX1;"); }
void Kenwood_PttOnTX1Copy(uint8_t* slot) { SendText(slot, "TX1;"); }
void Kenwood_PttOff(uint8_t* slot) { SendText(slot, "RX;"); }
void Kenwood_SendSL(uint8_t* slot, int value) { SendDigitCommand(slot, "SL", value, 2); }
void Kenwood_SendSH(uint8_t* slot, int value) { SendDigitCommand(slot, "SH", value, 2); }

void Kenwood_SendFL(uint8_t* slot, int filter1, int filter2) {
  const char* a = FilterCode(kFilter1, filter1);
  const char* b = FilterCode(kFilter2, filter2);
  if (!slot || !a || !b) return;  // no command is defined for other codes
  char text[10];
  std::memcpy(text, "FL", 2);
  std::memcpy(text + 2, a, 3);
  std::memcpy(text + 5, b, 3);
  text[8] = ';';
  // SendText measures with strlen, so the NUL is needed although it is not sent. Arguments 0 and 4
  // give FL001007;
  text[9] = '\0';
  SendText(slot, text);
}

void Kenwood_OnReply(const uint8_t*, int) { Radio_CommandAcknowledged(); }

// Each of these takes its own slot, so they can be called while the caller holds another one, as
// Kenwood_SetMode does.
void Kenwood_SendAI0() { SendFixed("AI0;"); }
void Kenwood_SendSC0() { SendFixed("SC0;"); }
void Kenwood_SendRT0() { SendFixed("RT0;"); }
void Kenwood_SendXT0() { SendFixed("XT0;"); }
void Kenwood_SendSL00() { SendFixed("SL00;"); }
void Kenwood_SendSH00() { SendFixed("SH00;"); }
void Kenwood_SendSB0() { SendFixed("SB0;"); }
void Kenwood_SendMX0() { SendFixed("MX0;"); }
void Kenwood_SendAN1() { SendFixed("AN1;"); }
void Kenwood_SendBC0() { SendFixed("BC0;"); }
void Kenwood_SendEQ0() { SendFixed("EQ0;"); }
void Kenwood_SendGT062() { SendFixed("GT062;"); }
void Kenwood_SendNR0() { SendFixed("NR0;"); }
void Kenwood_SendNT0() { SendFixed("NT0;"); }
void Kenwood_SendPR0() { SendFixed("PR0;"); }
void Kenwood_SendRA00() { SendFixed("RA00;"); }
void Kenwood_SendAL000() { SendFixed("AL000;"); }
void Kenwood_SendAM0() { SendFixed("AM0;"); }
void Kenwood_SendDL000() { SendFixed("DL000;"); }
void Kenwood_SendGT002() { SendFixed("GT002;"); }
void Kenwood_SendGT001() { SendFixed("GT001;"); }
void Kenwood_SendDA1() { SendFixed("DA1;"); }
void Kenwood_SendDA0() { SendFixed("DA0;"); }
void Kenwood_SendMS10010() { SendFixed("MS10010;"); }
void Kenwood_SendMS01000() { SendFixed("MS01000;"); }

// ---- Identification: the model named in the answer to "ID;" ----

namespace {

// One initialisation command: the fixed "<command>;" builders, or SL/SH
// with one number and FL with two; then the pause.
struct InitCommand {
  const char* command;
  // A negative a marks a fixed command, and a negative b after a valid a marks one two-digit
  // number. So SL00 is fixed text, while SL with 4 becomes SL04;
  int a = -1, b = -1;
  // Handed to Radio_Pause after the command. An entry with another pause must spell out a and b
  // first, as PR0 does with -1, -1, 600.
  int pause = 200;
};

constexpr InitCommand kTs940[] = {{"AI0"}, {"SC0"}, {"RT0"}, {"XT0"}, {"SL00"}, {"SH00"}};
constexpr InitCommand kTs440[] = {{"AI0"}, {"SC0"}, {"RT0"}, {"XT0"}};
constexpr InitCommand kR5000[] = {{"AI0"}, {"SC0"}, {"RT0"}};
constexpr InitCommand kTs950[] = {{"AI0"}, {"SC0"}, {"SB0"}, {"MX0"}, {"RT0"}, {"XT0"}};
constexpr InitCommand kTs450[] = {{"AI0"}, {"SC0"}, {"RT0"}, {"XT0"}, {"MX0"}, {"FL", 0, 4, 0}};
constexpr InitCommand kTs690[] = {{"AI0"}, {"SC0"}, {"RT0"}, {"XT0"}, {"MX0"}};
constexpr InitCommand kTs870[] = {{"AI0", -1, -1, 0}, {"SC0"}, {"RT0"}, {"XT0"}, {"AN1"}, {"BC0"}, {"EQ0"},
                                  {"GT062"}, {"NR0"}, {"NT0"}, {"PR0", -1, -1, 600}, {"RA00"}};
constexpr InitCommand kTs570[] = {{"AI0"}, {"SC0"}, {"RT0"}, {"XT0"}, {"BC0"}, {"NR0"}, {"SL", 4}, {"SH", 5}};
constexpr InitCommand kTs2000[] = {{"AI0"}, {"SC0"}, {"RT0"}, {"XT0"}, {"AL000"}, {"AM0"},
                                   {"BC0"}, {"NR0"}, {"NT0"}, {"PR0"}, {"SL", 4}, {"SH", 8}};
constexpr InitCommand kTs480[] = {{"AI0"}, {"SC0"}, {"RT0"}, {"XT0"}, {"BC0"},   {"DL000"}, {"GT002"},
                                  {"NR0"}, {"NT0"}, {"PR0"}, {"RA00"}, {"SL", 4}, {"SH", 8}};

struct KenwoodModel {
  int id;
  const char* text;
  const InitCommand* init;
  int count;
};

// Takes the list as an array reference, so the count comes from its type and follows when a
// command is added.
template <size_t N>
constexpr KenwoodModel Model(int id, const char* text, const InitCommand (&init)[N]) {
  return {id, text, init, static_cast<int>(N)};
}

// The numbers are those of the ID answer and have gaps: ID007 matches no row. A new row is enough
// for Kenwood_Identify, but data-mode commands are chosen separately in Kenwood_SetMode.
constexpr KenwoodModel kModels[] = {
    Model(3, "Kenwood TS-940S", kTs940),          Model(4, "Kenwood TS-440S", kTs440),
    Model(5, "Kenwood R-5000", kR5000),           Model(6, "Kenwood TS-140/680S", kTs440),
    Model(8, "Kenwood TS-950S", kTs950),          Model(9, "Kenwood TS-850S", kTs440),
    Model(10, "Kenwood TS-450S", kTs450),         Model(11, "Kenwood TS-690S", kTs690),
    Model(12, "Kenwood TS-950SDX", kTs950),       Model(13, "Kenwood TS-50S", kTs440),
    Model(15, "Kenwood TS-870S", kTs870),         Model(17, "Kenwood TS-570DG", kTs570),
    Model(18, "Kenwood TS-570SG", kTs570),        Model(19, "Kenwood TS-2000 series", kTs2000),
    Model(20, "Kenwood TS-480 series", kTs480),   Model(21, "Kenwood TS-590 series", kTs480),
    Model(22, "Kenwood TS-990 series", kTs480),
};

void Note(const std::string& entry) {
  if (RadioCalls_Observed()) RadioCalls_Note(entry);
}

void SendInit(const InitCommand& c) {
  // The text is built here without calling the matching function, yet noted under that function's
  // name: AI0 is noted as Kenwood_SendAI0().
  const std::string name = std::string("Kenwood_Send") + c.command;
  if (c.a < 0) {
    Note(name + "()");
    SendFixed((std::string(c.command) + ";").c_str());
    return;
  }
  uint8_t* slot = Radio_NextCommandSlot();
  if (c.b < 0) {
    Note(name + "(slot," + std::to_string(c.a) + ")");
    SendDigitCommand(slot, c.command, c.a, 2);
  } else {
    Note(name + "(slot," + std::to_string(c.a) + "," + std::to_string(c.b) + ")");
    // An entry with two numbers comes here whatever its command text says, so only FL may have a
    // b.
    Kenwood_SendFL(slot, c.a, c.b);
  }
}

}  // namespace

// Works in two passes: the first picks the model from the answer, the second sets up whatever
// KenwoodModelId then holds. A short or unknown answer therefore still initialises the assumed
// model. If that number has no row either, nothing is sent and no set-up line appears.
void Kenwood_Identify(const uint8_t* bytes, int len) {
  if (len >= 5) {
    for (const KenwoodModel& m : kModels) {
      char id[6];
      std::snprintf(id, sizeof id, "ID%03d", m.id);
      // Five bytes cover the letters and the zero-padded number, such as ID003, so a semicolon
      // after them plays no part. The length test above ensures they are there.
      if (std::memcmp(bytes, id, 5) == 0) {
        KenwoodModelId = m.id;
        break;
      }
    }
  }
  // An identity outside the table keeps the model the set-up assumed.
  for (const KenwoodModel& m : kModels) {
    if (m.id != KenwoodModelId) continue;
    for (int i = 0; i < m.count; ++i) {
      SendInit(m.init[i]);
      Radio_Pause(m.init[i].pause);
    }
    Radio_PrintSetup((std::string(m.text) + " detected and initialized").c_str());
    return;
  }
}

// ---- The family table ----

namespace {

int A(const OpCall& c, int i) { return c.arg[i].value; }
// A negative argument becomes at least 2,147,483,648 here, which Kenwood_FrequencyField refuses.
uint32_t Hz(const OpCall& c) { return static_cast<uint32_t>(c.arg[0].value); }

}  // namespace

// The slot comes from the caller in c.slot. SetMode alone reads a second argument, the model
// number that decides its data-mode command.
constexpr FamilyOps kKenwoodOps = MakeFamilyOps(
    "Kenwood TS",
    {
        {RadioOp::QueryId, [](const OpCall& c) { Kenwood_QueryId(c.slot); }},
        {RadioOp::SetFrequency, [](const OpCall& c) { Kenwood_SetFrequency(c.slot, Hz(c)); }},
        {RadioOp::SetTxFrequency, [](const OpCall& c) { Kenwood_SetTxFrequency(c.slot, Hz(c)); }},
        {RadioOp::SelectRxVfo, [](const OpCall& c) { Kenwood_SelectRxVfo(c.slot, A(c, 0)); }},
        {RadioOp::SelectTxVfo, [](const OpCall& c) { Kenwood_SelectTxVfo(c.slot, A(c, 0)); }},
        {RadioOp::SetMode, [](const OpCall& c) { Kenwood_SetMode(c.slot, A(c, 0), A(c, 1)); }},
        {RadioOp::SetVolume, [](const OpCall& c) { Kenwood_SetVolume(c.slot, A(c, 0)); }},
        {RadioOp::PttOn, [](const OpCall& c) { Kenwood_PttOn(c.slot); }},
        {RadioOp::PttOnTX0, [](const OpCall& c) { Kenwood_PttOnTX0(c.slot); }},
        {RadioOp::PttOnTX1, [](const OpCall& c) { Kenwood_PttOnTX1(c.slot); }},
        {RadioOp::PttOnTX1Copy, [](const OpCall& c) { Kenwood_PttOnTX1Copy(c.slot); }},
        {RadioOp::PttOff, [](const OpCall& c) { Kenwood_PttOff(c.slot); }},
        {RadioOp::Identify, [](const OpCall& c) { Kenwood_Identify(c.reply, c.replyLength); }},
        {RadioOp::OnReply, [](const OpCall& c) { Kenwood_OnReply(c.reply, c.replyLength); }},
    });
