/*
 * Builds the commands of two closely related radios with one set of functions, while a
 * KenwoodTkModel says where they differ. Operations from the table find that model through the
 * call's context; the KenwoodTk_ functions are handed it. Either way arguments are checked before
 * a slot is taken, and the text then goes to Queue, which adds the model's terminator. The
 * frequency field is built by the Kenwood TS driver's function.
 */
#include "radio/drivers/kenwood_tk.h"

#include <cstring>
#include <iterator>

#include "radio/command_queue.h"
#include "radio/drivers/driver_frame.h"
#include "radio/drivers/kenwood.h"
#include "radio/models.h"

const KenwoodTkModel kTk80Model = {
    .terminator = ';', .modeFallback = '1', .hasVfoSelect = false, .hasTx01 = false, .mw19OneIsZero = true};
const KenwoodTkModel kTk90Model = {
    .terminator = '\r', .modeFallback = '2', .hasVfoSelect = true, .hasTx01 = true, .mw19OneIsZero = false};

namespace {

// "MD" characters shared by both copies; 14 is a code of this family's own.
constexpr DriverFrame_Code<char> kModes[] = {
    {MODE_LSB, '1'}, {MODE_USB, '2'}, {MODE_CW, '3'}, {MODE_AM, '5'}, {MODE_FSK, '4'}, {14, '6'}};
// The "MW" mode digit.
constexpr DriverFrame_Code<char> kMemoryModes[] = {{MODE_LSB, '1'}, {MODE_USB, '2'}, {MODE_CW, '3'},
                                                   {MODE_FM, '4'},  {MODE_AM, '5'},  {MODE_FSK, '6'},
                                                   {MODE_CWR, '7'}, {MODE_FSKR, '9'}};

constexpr const char* kFixed[] = {"AC110", "AC000", "AC100", "AC111", "AG",  "AG000", "AV",   "AV000",
                                  "BY",    "CS",    "DN",    "UP",    "FA",  "IF",    "RA",   "RA01",
                                  "RA00",  "NB",    "NB1",   "NB0",   "PT",  "PA",    "PA1",  "PA0",
                                  "PC",    "PS0",   "RC",    "SC1",   "SC0", "SM"};

// driver.family is an untyped pointer and the cast checks nothing, so a row using this table must
// point it at a KenwoodTkModel. Without a model or a family pointer, the TK-80's rules apply.
const KenwoodTkModel& ModelOf(const OpCall& c) {
  const void* m = c.model ? c.model->driver.family : nullptr;
  return m ? *static_cast<const KenwoodTkModel*>(m) : kTk80Model;
}

const char* Prefix(const OpCall& c) { return c.model && c.model->prefix ? c.model->prefix : "TK"; }

uint8_t* SlotOf(const OpCall& c) { return c.slot ? c.slot : Radio_NextCommandSlot(); }

// text and the model's terminator.
void Queue(uint8_t* slot, const KenwoodTkModel& m, const char* text) {
  int n = static_cast<int>(std::strlen(text));
  std::memcpy(slot, text, static_cast<size_t>(n));
  slot[n++] = static_cast<uint8_t>(m.terminator);
  Radio_SendCommand(slot, n);
}

// The three-digit field takes its hundreds digit without a modulo on the
// radio; a value past 999 would put a non-digit on the line.
bool Fits(const char* prefix, const char* name, int value, int digits) {
  // The sign is tested first, because the cast would turn -1 into 4,294,967,295. With 3 digits,
  // 999 passes and 1000 is traced and refused.
  if (value >= 0 && DriverFrame_FitsDigits(static_cast<uint32_t>(value), digits)) return true;
  Driver_TraceNotSent("%s %s argument %d does not fit %d digits", prefix, name, value, digits);
  return false;
}

// Expects a value that Fits accepted or that was clamped. Name, digits and NUL must fit in 16
// bytes; MC with 7 and 3 digits makes MC007 and uses 6.
void QueueDigits(uint8_t* slot, const KenwoodTkModel& m, const char* name, int value, int digits) {
  char text[16];
  const int n = static_cast<int>(std::strlen(name));
  std::memcpy(text, name, static_cast<size_t>(n));
  DriverFrame_PutDecimal(reinterpret_cast<uint8_t*>(text + n), static_cast<uint32_t>(value), digits);
  text[n + digits] = '\0';
  Queue(slot, m, text);
}

void SetFrequency(const OpCall& c) {
  uint8_t field[11];
  if (c.arg[0].value < 0 || !Kenwood_FrequencyField(static_cast<uint32_t>(c.arg[0].value), field)) {
    Driver_TraceNotSent("%s frequency %d Hz does not fit the radio's field", Prefix(c), c.arg[0].value);
    return;
  }
  // Two letters and eleven digits fill 13 places and the NUL takes the last: 7,100,000 Hz becomes
  // FA00007100000.
  char text[14] = {'F', 'A'};
  std::memcpy(text + 2, field, sizeof field);
  text[13] = '\0';
  Queue(SlotOf(c), ModelOf(c), text);
}

void SetMode(const OpCall& c) {
  const KenwoodTkModel& m = ModelOf(c);
  const char text[] = {'M', 'D', KenwoodTk_ModeChar(m, c.arg[0].value), '\0'};
  Queue(SlotOf(c), m, text);
}

void SelectMemory(const OpCall& c) {
  if (!Fits(Prefix(c), "MC", c.arg[0].value, 3)) return;
  QueueDigits(SlotOf(c), ModelOf(c), "MC", c.arg[0].value, 3);
}

// Levels go out as passed, kept to what three digits carry.
void SetVolume(const OpCall& c) {
  // Clamped, where a memory number is refused: 1200 still sets a level, 999, but an altered memory
  // number would select another channel.
  const int level = c.arg[0].value < 0 ? 0 : c.arg[0].value > 999 ? 999 : c.arg[0].value;
  QueueDigits(SlotOf(c), ModelOf(c), "AG", level, 3);
}

void SelectRxVfo(const OpCall& c) {
  const KenwoodTkModel& m = ModelOf(c);
  const int vfo = c.arg[0].value;
  if (!m.hasVfoSelect || vfo < 0 || vfo > 2) {
    Driver_TraceNotSent("%s has no VFO %d command", Prefix(c), vfo);
    return;
  }
  const char text[] = {'F', 'R', static_cast<char>('0' + vfo), '\0'};
  Queue(SlotOf(c), m, text);
}

// The keying commands each copy has: "TX" on the TK-80, "TX0"/"TX1" on the TK-90.
void Key(const OpCall& c, const char* text, bool tx01) {
  const KenwoodTkModel& m = ModelOf(c);
  // tx01 says which keying set the text belongs to, and it must equal the model's. So TX is
  // refused on a TK-90, just as TX0 is on a TK-80.
  if (m.hasTx01 != tx01) {
    Driver_TraceNotSent("%s has no %s command", Prefix(c), text);
    return;
  }
  Queue(SlotOf(c), m, text);
}

}  // namespace

// Codes missing from kModes, MODE_FM and MODE_CWR among them, get the model's fallback: '1' on the
// TK-80, '2' on the TK-90.
char KenwoodTk_ModeChar(const KenwoodTkModel& model, int mode) {
  return DriverFrame_Lookup(kModes, mode, model.modeFallback);
}

bool KenwoodTk_SendFixed(const KenwoodTkModel& model, const char* name) {
  if (!name) return false;
  for (const char* f : kFixed) {
    if (std::strcmp(f, name) != 0) continue;
    Queue(Radio_NextCommandSlot(), model, f);
    return true;
  }
  return false;
}

int KenwoodTk_FixedCount() { return static_cast<int>(std::size(kFixed)); }

bool KenwoodTk_SendWithArgument(const KenwoodTkModel& model, const char* name, int value) {
  if (!name) return false;
  // A count of 0 marks a name without a decimal field; it falls through to the SC test, and past
  // that to false.
  const int digits = std::strcmp(name, "AV") == 0 || std::strcmp(name, "PC") == 0 ? 3
                     : std::strcmp(name, "PT") == 0                                 ? 2
                                                                                    : 0;
  if (digits > 0) {
    if (!Fits("TK", name, value, digits)) return false;
    QueueDigits(Radio_NextCommandSlot(), model, name, value, digits);
    return true;
  }
  if (std::strcmp(name, "SC") == 0) {
    Queue(Radio_NextCommandSlot(), model, value == 0 ? "SC1" : "SC0");
    return true;
  }
  return false;
}

bool KenwoodTk_MemoryRead(const KenwoodTkModel& model, int flag, int channel) {
  if (!Fits("TK", "MR", channel, 2)) return false;
  // The two zeros hold the place of the channel digits. Flag 1 and channel 5 give MR1 05.
  char text[] = {'M', 'R', flag ? '1' : '0', ' ', '0', '0', '\0'};
  DriverFrame_PutDecimal(reinterpret_cast<uint8_t*>(text + 4), static_cast<uint32_t>(channel), 2);
  Queue(Radio_NextCommandSlot(), model, text);
  return true;
}

bool KenwoodTk_MemoryWrite(const KenwoodTkModel& model, const KenwoodTkMemory& w) {
  uint8_t field[11];
  if (w.hz < 0 || !Kenwood_FrequencyField(static_cast<uint32_t>(w.hz), field)) {
    Driver_TraceNotSent("TK memory frequency %d Hz does not fit the radio's field", w.hz);
    return false;
  }
  // Frequency, channel and code are all checked before a slot is taken, so a refused record queues
  // nothing.
  if (!Fits("TK", "MW", w.channel, 2) || !Fits("TK", "MW", w.code, 2)) return false;
  // Holds 23 characters and the NUL; Queue sends the terminator in the NUL's place. Counted from
  // 0, the channel is at 4, the frequency at 6 to 16 and the code at 20.
  char text[24];
  text[0] = 'M';
  text[1] = 'W';
  text[2] = w.flag ? '1' : '0';
  text[3] = ' ';
  DriverFrame_PutDecimal(reinterpret_cast<uint8_t*>(text + 4), static_cast<uint32_t>(w.channel), 2);
  std::memcpy(text + 6, field, sizeof field);
  // Not interchangeable with KenwoodTk_ModeChar: here '4' is MODE_FM and MODE_FSK is '6', while MD
  // sends '4' for MODE_FSK. Only the fallback is shared.
  text[17] = DriverFrame_Lookup(kMemoryModes, w.mode, model.modeFallback);
  // Option 1 gives '0' on the TK-80 and '1' on the TK-90, and option 0 the reverse. Other values
  // give '1' on both.
  text[18] = model.mw19OneIsZero ? (w.option19 == 1 ? '0' : '1') : (w.option19 != 0 ? '1' : '0');
  text[19] = w.option20 == 1 ? '0' : '1';
  DriverFrame_PutDecimal(reinterpret_cast<uint8_t*>(text + 20), static_cast<uint32_t>(w.code), 2);
  text[22] = ' ';
  text[23] = '\0';
  Queue(Radio_NextCommandSlot(), model, text);
  return true;
}

void KenwoodTk_PowerOn(const KenwoodTkModel& model) {
  Queue(Radio_NextCommandSlot(), model, "");
  Queue(Radio_NextCommandSlot(), model, "PS1");
}

// Both models share this table, so operations that only one of them has, such as PttOnTX0, are
// listed here and refused in the handler.
constexpr FamilyOps kKenwoodTkOps = MakeFamilyOps(
    "Kenwood TK",
    {
        {RadioOp::SetFrequency, SetFrequency},
        {RadioOp::SetMode, SetMode},
        {RadioOp::SelectMemory, SelectMemory},
        {RadioOp::SetVolume, SetVolume},
        // The radio control set-up and the memory-channel switch call it SendR.
        {RadioOp::SendR, SelectRxVfo},
        {RadioOp::SelectRxVfo, SelectRxVfo},
        {RadioOp::PttOn, [](const OpCall& c) { Key(c, "TX", false); }},
        {RadioOp::PttOnTX0, [](const OpCall& c) { Key(c, "TX0", true); }},
        {RadioOp::PttOnTX1, [](const OpCall& c) { Key(c, "TX1", true); }},
        {RadioOp::PttOff, [](const OpCall& c) { Queue(SlotOf(c), ModelOf(c), "RX"); }},
        {RadioOp::OnReply, [](const OpCall&) { Radio_CommandAcknowledged(); }},
    });
