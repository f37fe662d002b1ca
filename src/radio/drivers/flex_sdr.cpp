/*
 * Turns radio operations into short ASCII commands ending in ";" and hands them to the command
 * queue. The table at the end maps each operation to a small builder, which takes a slot, writes
 * the text into it and passes slot and length to Radio_SendCommand. Where models differ, the
 * builder reads a FlexSdrModel reached through the call's model row. Two further entry points send
 * library commands by text or by name; they have no OpCall, so they take a slot from the queue
 * themselves. Values that do not fit their field are traced and dropped, except volume levels,
 * which are clamped.
 */
#include "radio/drivers/flex_sdr.h"

#include <cstring>

#include "radio/command_queue.h"
#include "radio/drivers/driver_frame.h"
#include "radio/drivers/kenwood.h"
#include "radio/models.h"

// The header's extern declarations give these const objects external linkage, so model rows
// elsewhere can point at them. The 5000 entry doubles as the default when a call carries no family
// data.
const FlexSdrModel kFlex5000Model = {.sdrModes = false, .zzMode = false, .ag0Volume = false};
const FlexSdrModel kFlex3000Model = {.sdrModes = false, .zzMode = false, .ag0Volume = true};
// With zzMode set, SetMode takes the "ZZMD" path and does not look at sdrModes; that flag matters
// only to direct callers of FlexSdr_ModeChar.
const FlexSdrModel kSdr1000Model = {.sdrModes = true, .zzMode = true, .ag0Volume = false};

namespace {

using Code = DriverFrame_Code<char>;

// "MD" characters; a code not listed sends "1".
constexpr Code kFlexModes[] = {{MODE_LSB, '1'}, {MODE_USB, '2'},  {MODE_CW, '7'},    {MODE_FM, '4'},   {MODE_AM, '5'},
                               {MODE_RTTY, '1'}, {MODE_CWR, '3'}, {MODE_LSB_D, '6'}, {MODE_USB_D, '9'}};
// Differs from kFlexModes in three rows: RTTY has its own character '6' here, and both data modes
// fall back to '1'.
constexpr Code kSdrModes[] = {{MODE_LSB, '1'},  {MODE_USB, '2'},  {MODE_CW, '7'},    {MODE_FM, '4'},   {MODE_AM, '5'},
                              {MODE_RTTY, '6'}, {MODE_CWR, '3'}, {MODE_LSB_D, '1'}, {MODE_USB_D, '1'}};
// Each string must hold two characters, because SetMode copies d[0] and d[1] without checking the
// length.
constexpr DriverFrame_Code<const char*> kZzModes[] = {
    {MODE_LSB, "00"},  {MODE_USB, "01"}, {MODE_CW, "03"},     {MODE_FM, "05"},    {MODE_AM, "06"},
    {MODE_RTTY, "00"}, {MODE_CWR, "04"}, {MODE_LSB_D, "09"}, {MODE_USB_D, "07"}};

// The family pointer is untyped, so the cast holds only while every row using kFlexSdrOps points
// it at a FlexSdrModel or leaves it null.
const FlexSdrModel& ModelOf(const OpCall& c) {
  const void* m = c.model ? c.model->driver.family : nullptr;
  return m ? *static_cast<const FlexSdrModel*>(m) : kFlex5000Model;
}

const char* Prefix(const OpCall& c) { return c.model && c.model->prefix ? c.model->prefix : "FLEX"; }

// The dispatcher's slot, or one of our own for a step without one.
uint8_t* SlotOf(const OpCall& c) { return c.slot ? c.slot : Radio_NextCommandSlot(); }

// Copies the text without its terminator, since the length travels separately. No bound is checked
// here: the text must fit a slot.
void Queue(uint8_t* slot, const char* text) {
  const int n = static_cast<int>(std::strlen(text));
  std::memcpy(slot, text, static_cast<size_t>(n));
  Radio_SendCommand(slot, n);
}

// name, the value as `digits` decimal digits, ";". The radio reads the top
// digit without a modulo, so a value with more digits than the field would
// put a non-digit on the line: it is refused instead.
bool QueueDigits(uint8_t* slot, const char* prefix, const char* name, long value, int digits) {
  // The sign is tested before the cast, which would turn -1 into 4294967295. With 3 digits, 999
  // passes and 1000 is refused.
  if (value < 0 || !DriverFrame_FitsDigits(static_cast<uint32_t>(value), digits)) {
    Driver_TraceNotSent("%s %s argument %ld does not fit %d digits", prefix, name, value, digits);
    return false;
  }
  // "AG0" with value 45 and 3 digits becomes "AG0045;", 7 bytes.
  int n = static_cast<int>(std::strlen(name));
  std::memcpy(slot, name, static_cast<size_t>(n));
  DriverFrame_PutDecimal(slot + n, static_cast<uint32_t>(value), digits);
  n += digits;
  slot[n++] = ';';
  Radio_SendCommand(slot, n);
  return true;
}

// Levels go out as the dispatcher passes them, kept to what three digits
// carry.
int Level(int level) { return level < 0 ? 0 : level > 999 ? 999 : level; }

// Shared by "FA" and "FB". The name must have two characters, as the field is placed at the fixed
// offset 2.
void SendFrequency(const OpCall& c, const char* name) {
  const auto hz = static_cast<uint32_t>(c.arg[0].value);
  uint8_t field[11];
  // A negative value has already wrapped in hz, but the test on the original argument comes first
  // and stops it from being used.
  if (c.arg[0].value < 0 || !Kenwood_FrequencyField(hz, field)) {
    Driver_TraceNotSent("%s frequency %d Hz does not fit the radio's field", Prefix(c), c.arg[0].value);
    return;
  }
  // The slot is asked for only once the frequency is known to fit. Two name bytes, eleven field
  // bytes and ";" make the 14 sent below.
  uint8_t* slot = SlotOf(c);
  slot[0] = static_cast<uint8_t>(name[0]);
  slot[1] = static_cast<uint8_t>(name[1]);
  std::memcpy(slot + 2, field, sizeof field);
  slot[13] = ';';
  Radio_SendCommand(slot, 14);
}

// The command letter completes "FR" or "FT", so VFO 1 with 'T' gives "FT1;". Other numbers are
// refused, because '0' + vfo is a digit of the right meaning only for 0 and 1.
void SelectVfo(const OpCall& c, char command) {
  const int vfo = c.arg[0].value;
  if (vfo != 0 && vfo != 1) {
    Driver_TraceNotSent("%s VFO %d has no command", Prefix(c), vfo);
    return;
  }
  const char text[] = {'F', command, static_cast<char>('0' + vfo), ';', '\0'};
  Queue(SlotOf(c), text);
}

void SetMode(const OpCall& c) {
  const FlexSdrModel& m = ModelOf(c);
  const int mode = c.arg[0].value;
  // Sized for the longer form: "ZZMD", two digits, ";" and the terminator fill all 8 bytes.
  char text[8];
  if (m.zzMode) {
    // MODE_CW gives "ZZMD03;" on this path and "MD7;" on the other for a model using kFlexModes.
    const char* d = FlexSdr_ZzModeDigits(mode);
    const char zz[] = {'Z', 'Z', 'M', 'D', d[0], d[1], ';', '\0'};
    std::memcpy(text, zz, sizeof zz);
  } else {
    const char md[] = {'M', 'D', FlexSdr_ModeChar(m, mode), ';', '\0'};
    std::memcpy(text, md, sizeof md);
  }
  Queue(SlotOf(c), text);
}

// Level clamps first, so the three-digit check in QueueDigits cannot refuse here: 1200 goes out as
// "AG0999;" and -5 as "AG0000;".
void SendAg0(const OpCall& c) { QueueDigits(SlotOf(c), Prefix(c), "AG0", Level(c.arg[0].value), 3); }
void SendZzag(const OpCall& c) { QueueDigits(SlotOf(c), Prefix(c), "ZZAG", Level(c.arg[0].value), 3); }

// Both branches carry the same clamped level; only the command name depends on the model.
void SetVolume(const OpCall& c) { ModelOf(c).ag0Volume ? SendAg0(c) : SendZzag(c); }

// ---- The library no dispatcher calls ----

constexpr const char* kFixed[] = {
    "GT;",     "GT000;",  "GT002;",  "GT003;",  "GT004;",  "BD;",     "BU;",     "FA;",     "FB;",     "IF;",
    "NB;",     "NB1;",    "NB0;",    "NT;",     "NT0;",    "NT1;",    "SH;",     "SL;",     "FW;",     "AG0;",
    "AG0000;", "AG1;",    "AG1000;", "MG;",     "MO;",     "MO0;",    "MO1;",    "PS;",     "PS1;",    "PS0;",
    "PC;",     "RT0;",    "RT1;",    "RC;",     "DN;",     "UP;",     "PR;",     "PR0;",    "PR1;",    "QI;",
    "SQ;",     "SM;",     "XT0;",    "XT1;",    "ZZAG0;",  "ZZBG;",   "ZZBG0;",  "ZZBG1;",  "ZZBI;",   "ZZBI0;",
    "ZZBI1;",  "ZZBS;",   "ZZCL;",   "ZZCP;",   "ZZCP1;",  "ZZCP0;",  "ZZCS;",   "ZZCU;",   "ZZDA;",   "ZZDA1;",
    "ZZDA0;",  "ZZDM;",   "ZZFI;",   "ZZGT;",   "ZZID;",   "ZZIF;",   "ZZIS;",   "ZZIT;",   "ZZIU;",   "ZZMA;",
    "ZZMR;",   "ZZMT;",   "ZZNB;",   "ZZNB1;",  "ZZNB0;",  "ZZNL;",   "ZZNM;",   "ZZNR;",   "ZZNR1;",  "ZZNR0;",
    "ZZPA;",   "ZZPL;",   "ZZQM;",   "ZZQR;",   "ZZRF;",   "ZZRM;",   "ZZSM;",   "ZZSO;",   "ZZSO1;",  "ZZSO0;",
    "ZZSP;",   "ZZSP1;",  "ZZSP0;",  "ZZST;",   "ZZTH;",   "ZZTL;",   "ZZTU;",   "ZZTU1;",  "ZZTU0;",  "ZZVL;",
    "ZZVL1;",  "ZZTVL;",  "ZZVN;",   "ZZXC;",   "ZZXF;",   "ZZV2;",
};

// The form decides how the arguments are laid out between the name and the closing ";".
enum class Form : uint8_t {
  Digits,     // the name, the first argument as `digits` digits
  TwoFields,  // the name, both arguments as `digits` digits each
  Flag,       // the name, "0" for 0 and "1" otherwise
  Byte,       // the name, one byte equal to the first argument
};

struct ArgumentCommand {
  const char* name;
  Form form;
  // Read only for Digits and TwoFields; the other forms have a fixed one-byte argument and leave
  // it 0.
  int digits = 0;
};

// A sign is part of the name, not of the argument, which must be non-negative: "ZZIT-" with 250
// sends "ZZIT-0250;".
constexpr ArgumentCommand kWithArguments[] = {
    {"SH", Form::Digits, 2},     {"SL", Form::Digits, 2},     {"ZZCS", Form::Digits, 2},  {"ZZFI", Form::Digits, 2},
    {"ZZPL", Form::Digits, 2},   {"AG1", Form::Digits, 3},    {"MG", Form::Digits, 3},    {"PC", Form::Digits, 3},
    {"SQ", Form::Digits, 3},     {"ZZBS", Form::Digits, 3},   {"ZZNL", Form::Digits, 3},  {"FW", Form::Digits, 4},
    {"ZZCL", Form::Digits, 4},   {"ZZNM", Form::Digits, 4},   {"ZZTL", Form::Digits, 4},  {"ZZIS", Form::Digits, 5},
    {"ZZTH", Form::Digits, 5},   {"ZZIT+", Form::Digits, 4},  {"ZZIT-", Form::Digits, 4}, {"ZZRF+", Form::Digits, 4},
    {"ZZRF-", Form::Digits, 4},  {"ZZXF+", Form::Digits, 4},  {"ZZXF-", Form::Digits, 4}, {"ZZSF-", Form::TwoFields, 4},
    {"RT", Form::Flag},          {"XT", Form::Flag},          {"ZZDM", Form::Byte},       {"ZZGT", Form::Byte},
    {"ZZMR", Form::Byte},        {"ZZMT", Form::Byte},        {"ZZPA", Form::Byte},
};

}  // namespace

char FlexSdr_ModeChar(const FlexSdrModel& model, int mode) {
  return model.sdrModes ? DriverFrame_Lookup(kSdrModes, mode, '1') : DriverFrame_Lookup(kFlexModes, mode, '1');
}

// Returns a string literal in both the found and the default case, so the caller may keep the
// pointer and must not free it.
const char* FlexSdr_ZzModeDigits(int mode) { return DriverFrame_Lookup(kZzModes, mode, "00"); }

// The match is on the whole text, including ";": "ZZNB1;" is sent, "ZZNB1" returns false. Nothing
// outside the table can be sent this way.
bool FlexSdr_SendFixed(const char* command) {
  if (!command) return false;
  for (const char* f : kFixed) {
    if (std::strcmp(f, command) != 0) continue;
    Queue(Radio_NextCommandSlot(), f);
    return true;
  }
  return false;
}

// Names match exactly and without ";". The second argument counts only for TwoFields and is
// ignored by the other forms.
bool FlexSdr_SendWithArguments(const char* name, int a, int b) {
  if (!name) return false;
  for (const ArgumentCommand& cmd : kWithArguments) {
    if (std::strcmp(cmd.name, name) != 0) continue;
    uint8_t* slot = Radio_NextCommandSlot();
    const int n = static_cast<int>(std::strlen(name));
    switch (cmd.form) {
      case Form::Digits: return QueueDigits(slot, "FLEX", name, a, cmd.digits);
      case Form::TwoFields: {
        // Both values are checked before the first byte is written, so a bad second argument
        // cannot leave half a command to send.
        if (a < 0 || b < 0 || !DriverFrame_FitsDigits(static_cast<uint32_t>(a), cmd.digits) ||
            !DriverFrame_FitsDigits(static_cast<uint32_t>(b), cmd.digits)) {
          Driver_TraceNotSent("FLEX %s arguments %d, %d do not fit %d digits", name, a, b, cmd.digits);
          return false;
        }
        std::memcpy(slot, name, static_cast<size_t>(n));
        // PutDecimal returns the position after its digits, which chains the fields: "ZZSF-" with
        // 1 and 2 becomes "ZZSF-00010002;".
        uint8_t* p = DriverFrame_PutDecimal(slot + n, static_cast<uint32_t>(a), cmd.digits);
        p = DriverFrame_PutDecimal(p, static_cast<uint32_t>(b), cmd.digits);
        *p++ = ';';
        Radio_SendCommand(slot, static_cast<int>(p - slot));
        return true;
      }
      case Form::Flag:
      case Form::Byte: {
        // Only Byte has a range to keep; Flag accepts any integer.
        if (cmd.form == Form::Byte && (a < 0 || a > 0xFF)) {
          Driver_TraceNotSent("FLEX %s argument %d is not one byte", name, a);
          return false;
        }
        std::memcpy(slot, name, static_cast<size_t>(n));
        // Flag sends a character, so "RT" with 5 gives "RT1;". Byte sends the raw value, so "ZZDM"
        // with 65 puts the single byte 'A' after the name, not the digits "65".
        slot[n] = static_cast<uint8_t>(cmd.form == Form::Flag ? (a == 0 ? '0' : '1') : a);
        slot[n + 1] = ';';
        Radio_SendCommand(slot, n + 2);
        return true;
      }
    }
  }
  return false;
}

int FlexSdr_FixedCount() { return static_cast<int>(std::size(kFixed)); }
int FlexSdr_ArgumentCommandCount() { return static_cast<int>(std::size(kWithArguments)); }

// Operations missing from this list have no builder here. The lambdas capture nothing and only
// supply the fixed text or letter that tells apart operations sharing a builder.
constexpr FamilyOps kFlexSdrOps = MakeFamilyOps(
    "FLEX and SDR1000",
    {
        {RadioOp::QueryId, [](const OpCall& c) { Queue(SlotOf(c), "ID;"); }},
        {RadioOp::SetFrequency, [](const OpCall& c) { SendFrequency(c, "FA"); }},
        {RadioOp::SetTxFrequency, [](const OpCall& c) { SendFrequency(c, "FB"); }},
        {RadioOp::SelectRxVfo, [](const OpCall& c) { SelectVfo(c, 'R'); }},
        {RadioOp::SelectTxVfo, [](const OpCall& c) { SelectVfo(c, 'T'); }},
        {RadioOp::SetMode, SetMode},
        {RadioOp::SetVolume, SetVolume},
        {RadioOp::SendAG0, SendAg0},
        {RadioOp::Mute, [](const OpCall& c) { Queue(SlotOf(c), "ZZMA1;"); }},
        {RadioOp::Unmute, [](const OpCall& c) { Queue(SlotOf(c), "ZZMA0;"); }},
        {RadioOp::PttOn, [](const OpCall& c) { Queue(SlotOf(c), "TX;"); }},
        {RadioOp::PttOff, [](const OpCall& c) { Queue(SlotOf(c), "RX;"); }},
        {RadioOp::OnReply, [](const OpCall&) { Radio_CommandAcknowledged(); }},
    });
