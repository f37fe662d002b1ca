/*
 * Translates radio operations into short binary commands for a family of related radios and puts
 * them on the shared command queue. A handler in the operation table finds the radio's model
 * record, then names a command; the command is looked up by name and by the model's copy bit in
 * one library, its arguments are checked and encoded, and a carriage return is added. A command
 * that a radio lacks, or an argument that does not fit, is traced and not sent. Channel memories
 * take a separate path: a fixed record of 23 bytes is built whole and held in flight longer.
 */
#include "radio/drivers/tentec_star.h"

#include <cstdio>
#include <cstring>

#include "core/db/db.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "radio/command_queue.h"
#include "radio/drivers/driver_frame.h"
#include "radio/models.h"
#include "radio/radio_internal.h"

// The volume and keying strings are library names, not raw bytes, so each must match a kLibrary
// row that carries the model's copy bit. A null one makes SetVolume or Key trace the request
// instead of sending it.
const TenTecStarModel kTt516Model = {TENTEC_TT516, "TT516", TenTecChannelForm::Recall, nullptr, "#1", "#0"};
const TenTecStarModel kTt538Model = {TENTEC_TT538, "TT538", TenTecChannelForm::FreqsModes, "*U", nullptr, nullptr};
const TenTecStarModel kTt565Model = {TENTEC_TT565, "TT565", TenTecChannelForm::FreqMainMode, "*UM", "*TK", "*TU"};
const TenTecStarModel kRx350Model = {TENTEC_RX350, "RX350", TenTecChannelForm::FreqMode, "*U", nullptr, nullptr};
const TenTecStarModel kTt588RadModel = {TENTEC_TT588RAD, "TT588RAD", TenTecChannelForm::FreqsModes, "*U", "*T1",
                                        "*T0"};
const TenTecStarModel kTt588RemModel = {TENTEC_TT588REM, "TT588REM", TenTecChannelForm::FreqMode, "*U", "*T1",
                                        "*T0"};

namespace {

using Code = DriverFrame_Code<char>;

// Mode characters per copy; a code not listed takes the last entry's
// default ('1', or '0' on the TT-565).
constexpr Code kModes[] = {{MODE_LSB, '2'}, {MODE_USB, '1'},  {MODE_CW, '3'},   {MODE_FM, '4'},
                           {MODE_FMW, '1'}, {MODE_AM, '0'},   {MODE_FSK, '1'},  {MODE_RTTY, '1'},
                           {MODE_CWR, '3'}, {MODE_LSB_D, '1'}, {MODE_USB_D, '1'}};
// This radio numbers its modes from another base: USB is '0' and LSB '1', where the other tables
// have '1' and '2'. Its fallback is therefore '0', so an unlisted mode ends up as USB on every
// copy.
constexpr Code kTt565Modes[] = {{MODE_LSB, '1'}, {MODE_USB, '0'},  {MODE_CW, '3'},   {MODE_FM, '5'},
                                {MODE_FMW, '0'}, {MODE_AM, '4'},   {MODE_FSK, '6'},  {MODE_RTTY, '0'},
                                {MODE_CWR, '2'}, {MODE_LSB_D, '0'}, {MODE_USB_D, '0'}};
constexpr Code kTt588RadModes[] = {{MODE_LSB, '2'}, {MODE_USB, '1'},  {MODE_CW, '3'},   {MODE_FM, '4'},
                                   {MODE_FMW, '1'}, {MODE_AM, '0'},   {MODE_FSK, '6'},  {MODE_RTTY, '1'},
                                   {MODE_CWR, '5'}, {MODE_LSB_D, '1'}, {MODE_USB_D, '1'}};
// Against the radio-mode table, CW and CWR trade places ('5' and '3') and LSB_D is '2' instead of
// '1', so one table cannot serve both TT-588 copies.
constexpr Code kTt588RemModes[] = {{MODE_LSB, '2'}, {MODE_USB, '1'},  {MODE_CW, '5'},   {MODE_FM, '4'},
                                   {MODE_FMW, '1'}, {MODE_AM, '0'},   {MODE_FSK, '6'},  {MODE_RTTY, '1'},
                                   {MODE_CWR, '3'}, {MODE_LSB_D, '2'}, {MODE_USB_D, '1'}};

// What follows a command's fixed bytes.
enum class Takes : uint8_t {
  // Arguments passed to such a command are ignored, not refused, so a handler can pass the same
  // arguments to every copy, as SendK and SendW do.
  Nothing,
  Byte,        // one byte
  Word,        // 16 bits, high byte first
  ThreeBytes,
  Frequency,   // Hz, 32 bits, most significant byte first
  Mode,        // one mode character
  TwoModes,    // receive and transmit mode characters
  GNumber,     // '1'..'3' for 1..3 ('0' for 0 on the TT-588 copies)
};

struct Command {
  const char* name;
  const char* wire;  // the fixed bytes (binary ones included)
  // The length is written out because several commands contain zero bytes: "*K\0\0\0" is 5 bytes
  // long, while strlen would stop at 2.
  uint8_t wireLength;
  Takes takes;
  // A name may stand in several rows as long as their copy bits do not overlap, as with the three
  // "*K" rows. If they did overlap, the earlier row would hide the later one for the shared
  // copies.
  uint8_t copies;    // TenTecStarCopy bits
};

// 63 is the sum of the six copy bits, 1 to 32. A new copy would need the next bit and a wider
// kAll, or the rows marked kAll and kNot516 would not be found for it.
constexpr uint8_t kAll = 63, kTt588 = TENTEC_TT588RAD | TENTEC_TT588REM;
constexpr uint8_t kNot516 = kAll & ~TENTEC_TT516;
constexpr uint8_t kRem = TENTEC_TT588REM;

// The library, the first matching row of a name for the copy wins.
constexpr Command kLibrary[] = {
    {"*M", "*M", 2, Takes::TwoModes, kAll & ~TENTEC_TT565},
    {"*RMM", "*RMM", 4, Takes::Mode, TENTEC_TT565},
    {"*RSM", "*RSM", 4, Takes::Mode, TENTEC_TT565},
    {"*W", "*W\x20", 3, Takes::Nothing, TENTEC_TT516},  // the TT-516's is fixed
    {"*W", "*W", 2, Takes::Byte, kNot516},
    {"*RMF", "*RMF", 4, Takes::Byte, TENTEC_TT565},
    {"*RSF", "*RSF", 4, Takes::Byte, TENTEC_TT565},
    {"*A", "*A", 2, Takes::Frequency, kAll},
    {"*B", "*B", 2, Takes::Frequency, kAll},
    {"*G", "*G", 2, Takes::GNumber, kNot516},
    {"*I", "*I", 2, Takes::Byte, kNot516},
    {"*H", "*H", 2, Takes::Byte, kNot516},
    {"*U", "*U", 2, Takes::Byte, kNot516 & ~TENTEC_TT565},
    {"*UM", "*UM", 3, Takes::Byte, TENTEC_TT565},
    {"*US", "*US", 3, Takes::Byte, TENTEC_TT565},
    {"*UB", "*UB", 3, Takes::Byte, TENTEC_TT565},
    {"*P", "*P", 2, Takes::Word, kAll},
    {"XX", "XX", 2, Takes::Nothing, TENTEC_RX350 | TENTEC_TT565},
    {"*J1", "*J1", 3, Takes::Nothing, kAll},
    {"*J0", "*J0", 3, Takes::Nothing, kAll},
    {"*J2", "*J2", 3, Takes::Nothing, kTt588},
    {"*J3", "*J3", 3, Takes::Nothing, kTt588},
    {"*S", "*S", 2, Takes::Byte, kAll},
    {"*R", "*R", 2, Takes::Byte, kAll},
    {"*TK", "*TK", 3, Takes::Nothing, TENTEC_TT565},
    {"*TU", "*TU", 3, Takes::Nothing, TENTEC_TT565},
    {"*T1", "*T1", 3, Takes::Nothing, kTt588},
    {"*T0", "*T0", 3, Takes::Nothing, kTt588},
    {"#1", "#1", 2, Takes::Nothing, TENTEC_TT516},
    {"#0", "#0", 2, Takes::Nothing, TENTEC_TT516},
    {"*K", "*K\0", 3, Takes::Nothing, TENTEC_TT516},
    {"*K", "*K", 2, Takes::ThreeBytes, kTt588},
    {"*K", "*K\0\0\0", 5, Takes::Nothing, TENTEC_TT538 | TENTEC_TT565 | TENTEC_RX350},
    {"*O1", "*O\x01", 3, Takes::Nothing, TENTEC_TT516},
    {"*O0", "*O\0", 3, Takes::Nothing, TENTEC_TT516},
    {"*EVA", "*EVA", 4, Takes::Nothing, TENTEC_TT516},
    {"*EMA", "*EMA", 4, Takes::Nothing, TENTEC_TT516},
    {"*EVB", "*EVB", 4, Takes::Nothing, TENTEC_TT516},
    {"*EMB", "*EMB", 4, Takes::Nothing, TENTEC_TT516},
    {"#6", "#6", 2, Takes::Nothing, TENTEC_TT516},
    {"#7", "#7", 2, Takes::Byte, TENTEC_TT516},
    {"#5", "#5", 2, Takes::Nothing, TENTEC_TT516},
    {"#4", "#4", 2, Takes::Nothing, TENTEC_TT516},
    {"*C1O", "*C1O", 4, Takes::Byte, kRem},
    {"*C2B1", "*C2B1", 5, Takes::Nothing, kRem},
    {"*C2B0", "*C2B0", 5, Takes::Nothing, kRem},
    {"*C2H1", "*C2H1", 5, Takes::Nothing, kRem},
    {"*C2H0", "*C2H0", 5, Takes::Nothing, kRem},
    {"*L1", "*L\x01\x01\0", 5, Takes::Nothing, kRem},
    {"*L0", "*L\0\0\0", 5, Takes::Nothing, kRem},
    {"*C2A", "*C2A", 4, Takes::Nothing, kRem},
    {"*C1Z1", "*C1Z1", 5, Takes::Nothing, kRem},
    {"*C1Z0", "*C1Z0", 5, Takes::Nothing, kRem},
    {"*C1V0", "*C1V0", 5, Takes::Nothing, kRem},
    {"*C1V1", "*C1V1", 5, Takes::Nothing, kRem},
    {"*C1V2", "*C1V2", 5, Takes::Nothing, kRem},
    {"*C1V3", "*C1V3", 5, Takes::Nothing, kRem},
    {"*C1A0", "*C1A\0", 5, Takes::Nothing, kRem},
    {"*C1A1", "*C1A\x01", 5, Takes::Nothing, kRem},
    {"*C1A2", "*C1A\x02", 5, Takes::Nothing, kRem},
    {"?A", "?A", 2, Takes::Nothing, kAll},
    {"?B", "?B", 2, Takes::Nothing, kAll},
    {"?E", "?E", 2, Takes::Nothing, kAll},
    {"?F", "?F", 2, Takes::Nothing, kAll},
    {"?H", "?H", 2, Takes::Nothing, kAll},
    {"?J", "?J", 2, Takes::Nothing, kAll},
    {"?K", "?K", 2, Takes::Nothing, kAll},
    {"?M", "?M", 2, Takes::Nothing, kAll},
    {"?O", "?O", 2, Takes::Nothing, kAll},
    {"?P", "?P", 2, Takes::Nothing, kAll},
    {"?R", "?R", 2, Takes::Nothing, kAll},
    {"?S", "?S", 2, Takes::Nothing, kAll},
    {"?V", "?V", 2, Takes::Nothing, kAll},
    {"?W", "?W", 2, Takes::Nothing, kAll},
    {"?X", "?X", 2, Takes::Nothing, kAll},
    {"?Y", "?Y", 2, Takes::Nothing, kAll},
    {"?C", "?C", 2, Takes::Nothing, kAll},
};

// The TT-516 answers a memory record after it has taken all 23 bytes, which
// alone take 192 ms at its 1200 baud: the record stays in flight that long
// and the usual 50 ms for the answer, unless the answer comes first.
constexpr int kRecordHoldMs = 250;
// The TT-516 keep-alive period.
constexpr unsigned kKeepAliveMs = 60000;
// The radio memories hold channels 1..100 of the table (memory = channel + 1).
constexpr int kLastChannel = 100;

// The family pointer is untyped and the cast checks nothing, so a row of the model table that uses
// these operations must point at a TenTecStarModel. Without a model or a family pointer the TT-538
// commands are used.
const TenTecStarModel& ModelOf(const OpCall& c) {
  const void* m = c.model ? c.model->driver.family : nullptr;
  return m ? *static_cast<const TenTecStarModel*>(m) : kTt538Model;
}

bool Byte(int v) { return v >= 0 && v <= 0xFF; }

// Appends what the command takes; false when an argument does not fit.
bool PutArguments(const TenTecStarModel& m, Takes takes, int a, int b, int c, uint8_t*& p) {
  // The write position p belongs to the caller and moves past whatever is appended. Each case
  // checks its arguments before writing, so a refused command adds no bytes. Mode arguments cannot
  // be refused, because an unlisted mode takes the table's fallback character.
  switch (takes) {
    case Takes::Nothing: return true;
    case Takes::Byte:
      if (!Byte(a)) return false;
      *p++ = static_cast<uint8_t>(a);
      return true;
    case Takes::Word:
      if (a < 0 || a > 0xFFFF) return false;
      // The high byte goes first: 700 is sent as 0x02 0xBC.
      p = DriverFrame_PutBigEndian(p, static_cast<uint32_t>(a), 2);
      return true;
    case Takes::ThreeBytes:
      if (!Byte(a) || !Byte(b) || !Byte(c)) return false;
      *p++ = static_cast<uint8_t>(a);
      *p++ = static_cast<uint8_t>(b);
      *p++ = static_cast<uint8_t>(c);
      return true;
    case Takes::Frequency:
      if (a < 0) return false;
      // 14250000 Hz is sent as 0x00 0xD9 0x70 0x10. A leading zero byte is normal here, so these
      // commands must be handled by length and not as C strings.
      p = DriverFrame_PutBigEndian(p, static_cast<uint32_t>(a), 4);
      return true;
    case Takes::Mode: *p++ = static_cast<uint8_t>(TenTecStar_ModeChar(m, a)); return true;
    case Takes::TwoModes:
      *p++ = static_cast<uint8_t>(TenTecStar_ModeChar(m, a));
      *p++ = static_cast<uint8_t>(TenTecStar_ModeChar(m, b));
      return true;
    case Takes::GNumber:
      if (a < 0 || a > 3 || (a == 0 && !(m.copy & kTt588))) return false;
      *p++ = static_cast<uint8_t>('0' + a);
      return true;
  }
  return false;
}

// Every library command passes through here. The fixed bytes are copied into the queue's next
// slot, the arguments are appended behind them, and the length follows from how far the write
// position has moved. A true result means the command was queued, not that the radio took it.
bool SendHeld(const TenTecStarModel& m, const char* name, int a, int b, int c, int holdMs) {
  for (const Command& cmd : kLibrary) {
    if (!(cmd.copies & m.copy) || std::strcmp(cmd.name, name) != 0) continue;
    uint8_t* slot = Radio_NextCommandSlot();
    std::memcpy(slot, cmd.wire, cmd.wireLength);
    uint8_t* p = slot + cmd.wireLength;
    // The slot already holds the fixed bytes at this point, but nothing has been handed to the
    // queue, so returning here sends nothing.
    if (!PutArguments(m, cmd.takes, a, b, c, p)) {
      Driver_TraceNotSent("%s %s argument %d does not fit the command", m.name, name, a);
      return false;
    }
    *p++ = '\r';
    const int n = static_cast<int>(p - slot);
    // A hold of 0 means the ordinary queue timing; Send passes 0 for every command it is given.
    if (holdMs > 0)
      Radio_SendCommandHeld(slot, n, holdMs);
    else
      Radio_SendCommand(slot, n);
    return true;
  }
  Driver_TraceNotSent("%s has no %s command", m.name, name);
  return false;
}

bool Send(const TenTecStarModel& m, const char* name, int a = 0, int b = 0, int c = 0) {
  return SendHeld(m, name, a, b, c, 0);
}

bool IsSideband(int mode) { return mode == MODE_LSB || mode == MODE_USB; }
bool IsData(int mode) { return mode == MODE_LSB_D || mode == MODE_USB_D; }

// The mode command of each copy. The TT-588 in remote mode first switches
// the data input for each of the two modes that is a sideband or data mode.
void ModeCommand(const TenTecStarModel& m, int rx, int tx) {
  // The TT-565 has no "*M" row in the library, so only the receive mode is sent and tx is dropped.
  if (m.copy == TENTEC_TT565) {
    Send(m, "*RMM", rx);
    return;
  }
  if (m.copy == TENTEC_TT588REM) {
    // The data input is chosen before "*M". With USB for both modes this queues "*C1A0" twice and
    // then "*M"; with CW for both, only "*M" goes out and the input stays as it was.
    for (int mode : {rx, tx}) {
      if (IsSideband(mode)) Send(m, "*C1A0");
      if (IsData(mode)) Send(m, "*C1A1");
    }
  }
  Send(m, "*M", rx, tx);
}

// Tunes to a stored channel in the form the model asks for. Except for a recall, the receive
// frequency goes first and the mode last. A null record sends nothing.
void SetChannel(const TenTecStarModel& m, const ChannelRecord* r) {
  if (!r) return;
  switch (m.channel) {
    // Only the memory number is sent, so the radio tunes to whatever was last written there.
    // Channel 5 recalls memory 6, the same shift by one that TenTecStar_MemoryRecord applies when
    // writing; the two must stay in step.
    case TenTecChannelForm::Recall: Send(m, "*R", r->number + 1); return;
    case TenTecChannelForm::FreqsModes:
      Send(m, "*A", r->rxFrequency);
      Send(m, "*B", r->txFrequency);
      Send(m, "*M", r->rxMode, r->txMode);
      return;
    case TenTecChannelForm::FreqMainMode:
      Send(m, "*A", r->rxFrequency);
      Send(m, "*RMM", r->rxMode);
      return;
    case TenTecChannelForm::FreqMode:
      Send(m, "*A", r->rxFrequency);
      // The remote TT-588 gets the channel's own transmit mode, while the other radio of this form
      // gets the receive mode twice. Going through ModeCommand also sets the remote radio's data
      // input. The channel's transmit frequency is not sent in this form.
      ModeCommand(m, r->rxMode, m.copy == TENTEC_TT588REM ? r->txMode : r->rxMode);
      return;
  }
}

void SetVolume(const TenTecStarModel& m, int level) {
  if (!m.volume) {
    Driver_TraceNotSent("%s has no volume command", m.name);
    return;
  }
  // The level goes out unscaled, kept to one byte.
  Send(m, m.volume, level < 0 ? 0 : level > 0xFF ? 0xFF : level);
}

// The command is a model's keyOn or keyOff name, sent with no argument. Null stands for a radio
// without keying by command, which is traced so that the request leaves a mark.
void Key(const TenTecStarModel& m, const char* command) {
  if (!command) {
    Driver_TraceNotSent("%s has no keying command", m.name);
    return;
  }
  Send(m, command);
}

// The record goes around the library because it is binary, has a fixed length and already ends
// with its own carriage return; Send would have no row for it and would add a second one.
void SendRecord(const ChannelRecord& ch) {
  uint8_t record[23];
  if (!TenTecStar_MemoryRecord(ch, record)) {
    Driver_TraceNotSent("TT516 memory record of channel %d", ch.number);
    return;
  }
  uint8_t* slot = Radio_NextCommandSlot();
  std::memcpy(slot, record, sizeof record);
  Radio_SendCommandHeld(slot, sizeof record, kRecordHoldMs);
}

// The channel table into the radio's memories, when the operator has chosen
// so (the radio memory upload setting): asking at every set-up would stop
// the station until someone answers.
void WriteMemories() {
  if (!Db_IsRadioMemoryUpload()) {
    Radio_PrintSetup("TT516 memories left as they are (radio memory upload is off)");
    return;
  }
  int count = 0;
  // The table is walked twice so that the operator sees the number of records before the writing
  // starts. The test here must match the one in the second walk, or the printed count would be
  // wrong. Gaps and channels not in use are passed over, and their memories in the radio keep
  // their old contents.
  for (int n = 1; n <= kLastChannel; ++n) {
    const ChannelRecord* ch = Db_GetChannel(n);
    if (ch && ch->inUse) ++count;
  }
  char line[80];
  std::snprintf(line, sizeof line, "TT516 memories: writing %d channel%s", count, count == 1 ? "" : "s");
  Radio_PrintSetup(line);
  for (int n = 1; n <= kLastChannel; ++n) {
    const ChannelRecord* ch = Db_GetChannel(n);
    if (ch && ch->inUse) SendRecord(*ch);
  }
}

// Sends a harmless query and starts the timer again, so each expiry arranges the next one. Leaving
// out the restart would end the keep-alive after a single query.
void KeepAlive(const TenTecStarModel& m) {
  Send(m, "?C");
  Timer_Start(EV_RADIO_TX_POLL_TIMER, kKeepAliveMs);
}

const char* Tt516Settings() { return "1200,N,8,1"; }
int Tt516Terminator() { return '\r'; }

}  // namespace

char TenTecStar_ModeChar(const TenTecStarModel& model, int mode) {
  // The switch has a default because the TT-516, TT-538 and RX-350 share kModes.
  switch (model.copy) {
    case TENTEC_TT565: return DriverFrame_Lookup(kTt565Modes, mode, '0');
    case TENTEC_TT588RAD: return DriverFrame_Lookup(kTt588RadModes, mode, '1');
    case TENTEC_TT588REM: return DriverFrame_Lookup(kTt588RemModes, mode, '1');
    default: return DriverFrame_Lookup(kModes, mode, '1');
  }
}

bool TenTecStar_MemoryRecord(const ChannelRecord& ch, uint8_t out[23]) {
  // The channel limit also keeps number + 1 within the byte it is cast to: channel 100 becomes
  // 101. The frequency check comes before the casts to unsigned, where a negative value would turn
  // into a huge one.
  if (ch.number > kLastChannel || ch.rxFrequency < 0 || ch.txFrequency < 0) return false;
  // The layout is fixed by position: 2 lead bytes, the memory number, 7 bytes up to the first
  // mode, then mode, 4 frequency bytes and 0x02 for receive, the same 6 for transmit, and the
  // carriage return, 23 in all. The fifth byte is 1 when the two frequencies differ. Adding or
  // dropping one byte here breaks the array size that callers pass.
  uint8_t* p = out;
  *p++ = '*';
  *p++ = '@';
  *p++ = static_cast<uint8_t>(ch.number + 1);
  *p++ = 0x01;
  *p++ = ch.rxFrequency != ch.txFrequency ? 0x01 : 0x00;
  *p++ = 0x01;
  *p++ = '$';
  *p++ = 0x00;
  *p++ = 0x00;
  *p++ = 0x00;
  *p++ = static_cast<uint8_t>(TenTecStar_ModeChar(kTt516Model, ch.rxMode));
  p = DriverFrame_PutBigEndian(p, static_cast<uint32_t>(ch.rxFrequency), 4);
  *p++ = 0x02;
  *p++ = static_cast<uint8_t>(TenTecStar_ModeChar(kTt516Model, ch.txMode));
  p = DriverFrame_PutBigEndian(p, static_cast<uint32_t>(ch.txFrequency), 4);
  *p++ = 0x02;
  *p++ = '\r';
  return true;
}

bool TenTecStar_Send(const TenTecStarModel& model, const char* name, int a, int b, int c) {
  // The name is tested first because the library search hands it to strcmp, which must not be
  // given null.
  return name && Send(model, name, a, b, c);
}

namespace {

int A(const OpCall& c, int i = 0) { return c.arg[i].value; }

}  // namespace

// One table serves all copies, so a handler may name a command that the current radio lacks; the
// scan commands, for example, exist only for the TT-588 in remote mode. The library search then
// traces the request and sends nothing, which is why the handlers make no such test themselves.
constexpr FamilyOps kTenTecStarOps = MakeFamilyOps(
    "Ten-Tec *",
    {
        {RadioOp::SetFrequency, [](const OpCall& c) { Send(ModelOf(c), "*A", A(c)); }},
        {RadioOp::SetTxFrequency, [](const OpCall& c) { Send(ModelOf(c), "*B", A(c)); }},
        {RadioOp::SetMode,
         [](const OpCall& c) {
           // The TT-588 in remote mode is given both modes; the others one,
           // sent for receive and transmit.
           const TenTecStarModel& m = ModelOf(c);
           ModeCommand(m, A(c), m.copy == TENTEC_TT588REM ? A(c, 1) : A(c));
         }},
        {RadioOp::SetDataMode, [](const OpCall& c) { ModeCommand(ModelOf(c), A(c), A(c)); }},
        {RadioOp::SetChannel, [](const OpCall& c) { SetChannel(ModelOf(c), c.arg[0].record); }},
        {RadioOp::SetVolume, [](const OpCall& c) { SetVolume(ModelOf(c), A(c)); }},
        {RadioOp::PttOn, [](const OpCall& c) { Key(ModelOf(c), ModelOf(c).keyOn); }},
        {RadioOp::PttOff, [](const OpCall& c) { Key(ModelOf(c), ModelOf(c).keyOff); }},
        {RadioOp::ScanStart, [](const OpCall& c) { Send(ModelOf(c), "*C2B1"); }},
        {RadioOp::ScanStop, [](const OpCall& c) { Send(ModelOf(c), "*C2B0"); }},
        {RadioOp::SendW, [](const OpCall& c) { Send(ModelOf(c), "*W", A(c)); }},
        {RadioOp::SendC1O, [](const OpCall& c) { Send(ModelOf(c), "*C1O", A(c)); }},
        {RadioOp::SendJ0, [](const OpCall& c) { Send(ModelOf(c), "*J0"); }},
        // The set-up's K clears all three bytes.
        {RadioOp::SendK, [](const OpCall& c) { Send(ModelOf(c), "*K", 0, 0, 0); }},
        {RadioOp::SendH, [](const OpCall& c) { Send(ModelOf(c), "*H", A(c)); }},
        {RadioOp::SendI, [](const OpCall& c) { Send(ModelOf(c), "*I", A(c)); }},
        {RadioOp::SendG, [](const OpCall& c) { Send(ModelOf(c), "*G", A(c)); }},
        {RadioOp::WriteMemories, [](const OpCall&) { WriteMemories(); }},
        {RadioOp::OnChannelStored,
         [](const OpCall& c) {
           // A newly stored channel is written at once, so a later recall finds it in the radio.
           // The upload setting is not consulted here; it governs only the writing of the whole
           // table.
           if (c.arg[0].record) SendRecord(*c.arg[0].record);
         }},
        {RadioOp::OnTxPollTimer, [](const OpCall& c) { KeepAlive(ModelOf(c)); }},
        {RadioOp::OnReply, [](const OpCall&) { Radio_CommandAcknowledged(); }},
    });

// A copy of the shared table with three members replaced, so an operation added to kTenTecStarOps
// reaches the TT-516 as well. It is built at compile time and must stand after the table it
// copies.
constexpr FamilyOps kTenTecTt516Ops = [] {
  FamilyOps f = kTenTecStarOps;
  f.family = "Ten-Tec * (TT516)";
  f.serialSettings = Tt516Settings;
  f.terminator = Tt516Terminator;
  return f;
}();
