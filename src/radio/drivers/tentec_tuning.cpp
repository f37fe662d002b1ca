/*
 * Drives three kinds of radio: the RX-320 and the TT550 are tuned by computed words, the TT-585 by
 * imitating key presses. RX-320 commands go through the command queue, while the other two are
 * sent at once. The first two keep state between calls: the RX-320 remembers its volume and
 * whether it has been tuned, the TT550 how far its start-up has come and what was last relayed.
 * The TT550 start-up is driven by replies and one shared timer: resets repeat until the DSP
 * answers, and status polling begins once the radio part has started.
 */
#include "radio/drivers/tentec_tuning.h"

#include <cmath>
#include <cstring>

#include "core/db/db.h"
#include "core/display/display.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "radio/command_queue.h"
#include "radio/drivers/driver_frame.h"
#include "radio/models.h"
#include "radio/radio_internal.h"

namespace {

// ---- Tuning words ----

// Sideband factor, passband offset and CW offset of a mode, in Hz.
struct ModeValues {
  // r is the sign of the shift applied to the tuned frequency: -1 down, 1 up and 0 none. With r at
  // 0 the other two still count in the third number of the tuning word.
  int r, p, q;
};
using Values = DriverFrame_Code<ModeValues>;

// The data modes are sidebands: they take the values of LSB and USB; a mode
// the radios were never given values for takes those of the plain modes.
constexpr Values kRx320Values[] = {
    {MODE_LSB, {-1, 1550, 0}},  {MODE_USB, {1, 1550, 0}},   {MODE_CW, {-1, 450, 500}},  {MODE_FM, {0, 1550, 0}},
    {MODE_AM, {0, 3200, 0}},    {13, {0, 1700, 0}},         {MODE_LSB_D, {-1, 1550, 0}}, {MODE_USB_D, {1, 1550, 0}},
};
constexpr ModeValues kRx320Default = {0, 1550, 0};
constexpr Values kTt550RxValues[] = {
    {MODE_LSB, {-1, 1700, 0}}, {MODE_USB, {1, 1700, 0}},     {MODE_CW, {-1, 450, 500}},
    {MODE_AM, {0, 3200, 0}},   {MODE_LSB_D, {-1, 1700, 0}}, {MODE_USB_D, {1, 1700, 0}},
};
// CW is the one row that differs from the receive table: its passband offset is 1500 instead of
// 450.
constexpr Values kTt550TxValues[] = {
    {MODE_LSB, {-1, 1700, 0}}, {MODE_USB, {1, 1700, 0}},     {MODE_CW, {-1, 1500, 500}},
    {MODE_AM, {0, 3200, 0}},   {MODE_LSB_D, {-1, 1700, 0}}, {MODE_USB_D, {1, 1700, 0}},
};
constexpr ModeValues kTt550Default = {0, 1700, 0};

ModeValues ValuesOf(TenTecWord word, int mode) {
  switch (word) {
    case TenTecWord::Rx320: return DriverFrame_Lookup(kRx320Values, mode, kRx320Default);
    case TenTecWord::Tt550Receive: return DriverFrame_Lookup(kTt550RxValues, mode, kTt550Default);
    case TenTecWord::Tt550Transmit: return DriverFrame_Lookup(kTt550TxValues, mode, kTt550Default);
  }
  return kRx320Default;
}

// ---- Mode and code tables ----

using Char = DriverFrame_Code<char>;
constexpr Char kRx320Modes[] = {{0, '2'}, {1, '1'}, {2, '3'}, {3, '1'},  {4, '1'},  {5, '0'}, {6, '2'},
                                {7, '2'}, {8, '3'}, {9, '2'}, {10, '2'}, {13, '0'}};
// Modes 3 and 4 have no entry. Rx320_WByte then returns -1, and Rx320SetChannel leaves the W
// command out.
constexpr DriverFrame_Code<int> kRx320W[] = {{0, 16}, {1, 16}, {2, 27},  {5, 33},  {6, 12},
                                             {7, 12}, {8, 27}, {9, 12}, {10, 12}, {13, 27}};
constexpr Char kTt550Modes[] = {{0, '2'}, {1, '1'}, {2, '3'}, {3, '4'},  {4, '4'},  {5, '0'}, {6, '1'},
                                {7, '1'}, {8, '3'}, {9, '1'}, {10, '1'}, {13, '1'}};
constexpr Char kTt550Hash[] = {{0, '0'}, {1, '1'}, {2, '2'}, {3, '3'}, {4, '7'}, {5, '6'}, {6, '8'}, {8, '5'}};
constexpr Char kTt585Keys[] = {{0, 'N'}, {1, 'O'}, {2, 'P'}, {3, 'L'}, {4, 'O'}, {5, 'M'},
                               {7, 'O'}, {8, 'O'}, {9, 'Q'}, {10, 'O'}, {13, 'O'}};

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
bool Byte(int v) { return v >= 0 && v <= 0xFF; }

// ---- RX-320 (queued) ----

struct Rx320State {
  int volume = 0;      // the level last set, 0..100
  bool tuned = false;  // a channel tuned since the start-up sequence
};
Rx320State g_rx320;

void Queue(const uint8_t* bytes, int n) { Radio_SendCommand(bytes, n); }

// The buffer holds the letter, the arguments and the carriage return, so n may be 6 at most; the
// callers pass 1 or 2. The length is explicit because an argument may be a zero byte, as the first
// one of V and A is.
void Rx320Command(char letter, const uint8_t* args, int n) {
  uint8_t b[8];
  b[0] = static_cast<uint8_t>(letter);
  std::memcpy(b + 1, args, static_cast<size_t>(n));
  b[1 + n] = '\r';
  Queue(b, n + 2);
}

// The receiver's volume byte: 0 is loudest, 63 silent.
uint8_t Rx320Level(int level) { return static_cast<uint8_t>((100 - Clamp(level, 0, 100)) * 0.63); }

void Rx320Word(int hz, int mode) {
  uint8_t w[8];
  if (!TenTec_TuningWord(TenTecWord::Rx320, 'N', hz, mode, w)) {
    Driver_TraceNotSent("RX320 frequency %d Hz does not fit the tuning word", hz);
    return;
  }
  Queue(w, 8);
}

void Rx320Mode(int mode) {
  const uint8_t c = static_cast<uint8_t>(Rx320_ModeChar(mode));
  Rx320Command('M', &c, 1);
}

// The limited level is remembered as well as sent, so that Unmute, Close and the first channel
// after a start can send it again.
void Rx320SetVolume(int level) {
  g_rx320.volume = Clamp(level, 0, 100);
  const uint8_t v[2] = {0x00, Rx320Level(g_rx320.volume)};
  Rx320Command('V', v, 2);
}

// Puts the receiver into a known state: AM, filter byte 0x0C, 10 MHz and fixed levels. It runs at
// set-up and again when the receiver reports that it has restarted.
void Rx320Init() {
  Rx320Mode(MODE_AM);
  Rx320_SendW(0x0C);
  Rx320_SendG(2);
  Rx320Word(10000000, MODE_AM);
  Rx320_SendA(50);
  // Sent directly and not through Rx320SetVolume, so this starting level (byte 43) is not taken
  // for the operator's setting.
  const uint8_t v[2] = {0x00, Rx320Level(31)};
  Rx320Command('V', v, 2);
  // Clearing tuned makes the next channel take the long path in Rx320SetChannel. The remembered
  // volume goes back to 0 too.
  g_rx320 = Rx320State{};
}

void Rx320SetChannel(const ChannelRecord* r) {
  if (!r) return;
  // The first channel after a start sets everything that the start-up sequence had filled with its
  // own values, including the volume. Later channels need only the tuning word and the mode.
  if (!g_rx320.tuned) {
    Rx320Mode(r->rxMode);
    const int w = Rx320_WByte(r->rxMode);
    if (w >= 0) Rx320_SendW(w);
    Rx320_SendG(0);
    Rx320Word(r->rxFrequency, r->rxMode);
    Rx320SetVolume(g_rx320.volume);
    g_rx320.tuned = true;
    return;
  }
  Rx320Word(r->rxFrequency, r->rxMode);
  Rx320Mode(r->rxMode);
}

// A reply with its leading blanks skipped starts with text.
bool Begins(const OpCall& c, const char* text) {
  // The length left after the blanks is compared first, so a short reply is never read past its
  // end. Text following the match is ignored.
  int i = 0;
  while (i < c.replyLength && c.reply[i] == ' ') ++i;
  const int n = static_cast<int>(std::strlen(text));
  return c.replyLength - i >= n && std::memcmp(c.reply + i, text, static_cast<size_t>(n)) == 0;
}

// ---- TT550 (unqueued) ----

struct Tt550State {
  int state = 0;    // 0 waiting for the DSP, 1 DSP started, 2 radio started
  int retries = 0;  // reset commands left before the operator is told
  // Frequency and mode are relayed by separate operations, but a tuning word needs both, so the
  // other half is taken from here.
  ChannelRecord relayed{};  // what the CAT emulation last relayed
};
Tt550State g_tt550;

constexpr unsigned kResetRetryMs = 1000;
constexpr unsigned kStatusPollMs = 200;
constexpr int kFirstRetries = 5, kLaterRetries = 10;

void Now(const uint8_t* bytes, int n) { Radio_SendCommandNow(bytes, n); }

// The buffer leaves room for 7 characters and the carriage return. The commands sent this way are
// two characters long.
void Tt550Text(const char* text) {
  uint8_t b[8];
  const int n = static_cast<int>(std::strlen(text));
  std::memcpy(b, text, static_cast<size_t>(n));
  b[n] = '\r';
  Now(b, n + 1);
}

// For arguments that may be zero or unprintable. Up to 6 fit between the letter and the carriage
// return.
void Tt550Bytes(char letter, std::initializer_list<uint8_t> args) {
  uint8_t b[8];
  int n = 0;
  b[n++] = static_cast<uint8_t>(letter);
  for (uint8_t a : args) b[n++] = a;
  b[n++] = '\r';
  Now(b, n);
}

// The word and the letter must agree: Tt550Receive goes with 'N' and Tt550Transmit with 'T', since
// the word selects the formula and the letter goes out as given. If the frequency does not fit,
// only this word is left out; the caller's other commands still go.
void Tt550Word(TenTecWord word, char letter, int hz, int mode) {
  uint8_t w[8];
  if (!TenTec_TuningWord(word, letter, hz, mode, w)) {
    Driver_TraceNotSent("TT550 frequency %d Hz does not fit the tuning word", hz);
    return;
  }
  Now(w, 8);
}

void Tt550Modes(int rx, int tx) {
  Tt550Bytes('M', {static_cast<uint8_t>(Tt550_ModeChar(rx)), static_cast<uint8_t>(Tt550_ModeChar(tx))});
}

// Sends the complete setting for receive and transmit each time, without comparing it with the
// previous channel. The modes are sent before the two tuning words, which are computed from the
// same modes.
void Tt550SetChannel(const ChannelRecord* r) {
  if (!r) return;
  Tt550Modes(r->rxMode, r->txMode);
  Tt550Bytes('W', {0x0A});
  Tt550Word(TenTecWord::Tt550Receive, 'N', r->rxFrequency, r->rxMode);
  Tt550Bytes('B', {static_cast<uint8_t>(r->attenuator == 1 ? '1' : '0')});
  Tt550Bytes('C', {0x0A});
  Tt550Word(TenTecWord::Tt550Transmit, 'T', r->txFrequency, r->txMode);
  Tt550Text(r->usage == 1 || r->usage == 3 ? "#1" : "#0");
  // Percent to a full byte in whole numbers: 50 gives 12750 / 100 = 127, and 100 gives 255.
  Tt550Bytes('P', {static_cast<uint8_t>(Clamp(r->power, 0, 100) * 255 / 100)});
}

// The relayed frequency or mode on the remembered record.
void Tt550Relayed() {
  const ChannelRecord& r = g_tt550.relayed;
  Tt550Word(TenTecWord::Tt550Receive, 'N', r.rxFrequency, r.rxMode);
  Tt550Modes(r.rxMode, r.txMode);
  Tt550Bytes('W', {0x0C});
}

// The timer is started with each reset, so silence from the radio leads back to Tt550OnTimer after
// a second.
void Tt550Reset() {
  Tt550Text("XX");
  Timer_Start(EV_RADIO_CONFIG_TIMER, kResetRetryMs);
}

void Tt550Init() {
  g_tt550.retries = kFirstRetries;
  g_tt550.state = 0;
  Tt550Reset();
}

// The timer has two uses, told apart by the state: in state 0 it repeats the reset, in state 2 it
// polls the status. State 1 does neither, as the radio part is still starting.
void Tt550OnTimer(int id) {
  if (id != EV_RADIO_CONFIG_TIMER) return;
  if (g_tt550.state == 1) return;
  if (g_tt550.state != 0) {
    Tt550Text("?S");
    return;
  }
  // Tt550Init sends one reset and allows 5 more, so with no answer the message appears at the
  // sixth expiry, about 6 seconds in. With 10 set afterwards it returns at every eleventh expiry.
  if (g_tt550.retries > 0) {
    --g_tt550.retries;
  } else {
    // A console line instead of a box that would stop the radio timers
    // until someone closes it; the resets go on.
    Display_Print("Pegasus does not respond.\nCheck connections.\nRestart Program.\n");
    g_tt550.retries = kLaterRetries;
  }
  Tt550Reset();
}

// The replies move the start-up on whatever the current state is. A radio that restarts while in
// use therefore goes back to state 1, its polling stops, and the sequence runs again from there.
void Tt550OnReply(const OpCall& c, bool micAux) {
  if (Begins(c, "DSP START")) {
    Tt550Text("P1");
    // Without this the pending reset timer would expire while the radio part is starting.
    Timer_Stop(EV_RADIO_CONFIG_TIMER);
    g_tt550.state = 1;
  } else if (Begins(c, "RADIO START")) {
    Timer_Stop(EV_RADIO_CONFIG_TIMER);
    g_tt550.state = 2;
    // With micAux the radio starts with the same setting that PttOff restores, and PttOn switches
    // to '1'. Without micAux it is set to '1' here and keying leaves it alone.
    Tt550Bytes('O', {static_cast<uint8_t>(micAux ? '0' : '1'), 0x01});
    Tt550Text("#1");
    Tt550Text("#5");
    Tt550Bytes('H', {0x00});
    Tt550Text("G3");
    // Periodic, unlike the reset timer, because the poll in Tt550OnTimer does not start the timer
    // again.
    Timer_StartPeriodic(EV_RADIO_CONFIG_TIMER, kStatusPollMs);
  }
}

void Tt550SetVolume(int level) {
  // The cast cuts off the fraction: level 50 is sent as 127.
  Tt550Bytes('V', {static_cast<uint8_t>(Clamp(level, 0, 100) * 2.55)});
}

// Both radios' states are cleared together, and the RX-320 and TT550 tables share this function.
void ResetState() {
  g_rx320 = Rx320State{};
  g_tt550 = Tt550State{};
}

// ---- TT-585 (one key at a time) ----

constexpr int kKeyGapMs = 150;
constexpr int kFskGapMs = 200;

// The pause follows every key, so callers can send keys one after another without spacing them.
void Key(char key) {
  const uint8_t b = static_cast<uint8_t>(key);
  Now(&b, 1);
  Radio_Pause(kKeyGapMs);
}

void Tt585SetFrequency(int hz) {
  // Two digits above the MHz: 100 MHz and more would type a key that is no digit.
  if (hz < 0 || hz >= 100000000) {
    Driver_TraceNotSent("TT585 frequency %d Hz does not fit its keypad", hz);
    return;
  }
  // Types two MHz digits, W, five digits down to 10 Hz, and @. 7074125 Hz becomes 0 7 W 0 7 4 1 2
  // @: the leading zero is always typed and the last digit is dropped. The nine keys bring nine
  // pauses, 1350 ms in all.
  Key(static_cast<char>('0' + hz / 10000000));
  Key(static_cast<char>('0' + hz / 1000000 % 10));
  Key('W');
  for (int unit = 100000; unit >= 10; unit /= 10) Key(static_cast<char>('0' + hz / unit % 10));
  Key('@');
}

void Tt585SetMode(int mode) {
  char keys[2];
  const int n = Tt585_ModeKeys(mode, keys);
  Key(keys[0]);
  if (n == 2) {
    // Added to the pause that Key has already made, so the two keys of FSK are 350 ms apart.
    Radio_Pause(kFskGapMs);
    Key(keys[1]);
  }
}

int A(const OpCall& c, int i = 0) { return c.arg[i].value; }

}  // namespace

// Builds letter, three 16-bit numbers with the high byte first, and a carriage return. For the
// RX-320 in USB at 14250010 Hz the shifted frequency is 14250010 - 1250 + 1550 = 14250310 Hz. That
// is 5700 steps of 2500 Hz with 310 Hz left over, so coarse is 5700 + 18000 = 23700, fine is 310 *
// 5.46 cut to 1692, and bfo is (1550 + 8000) * 2.73 cut to 26071.
bool TenTec_TuningWord(TenTecWord word, char letter, int hz, int mode, uint8_t out[8]) {
  if (hz < 0) return false;
  const ModeValues v = ValuesOf(word, mode);
  const bool transmit = word == TenTecWord::Tt550Transmit;
  // On receive the CW offset shifts the tuned frequency together with the passband offset; on
  // transmit only the passband offset does. CW on the TT550 is shifted by -(450 + 500) = -950 Hz
  // for receive and by -1500 Hz for transmit.
  const double k = transmit ? static_cast<double>(v.r) * v.p : static_cast<double>(v.p + v.q) * v.r;
  const double x = static_cast<double>(static_cast<uint32_t>(hz)) / 1000000.0 - 0.00125 + k / 1000000.0;
  // A frequency close to zero can fall below it after the shift, and a negative value must not
  // reach the casts to unsigned.
  if (x < 0) return false;
  const double product = x * 400;
  const double whole = std::trunc(product);
  const double coarse = whole + 18000;
  // The first number has 16 bits and starts at 18000, which leaves 47535 steps, so the shifted
  // frequency has to stay below 118.84 MHz.
  if (coarse > 0xFFFF) return false;
  const double fine = std::trunc((product - whole) * 2500 * 5.46);
  const double bfo = std::trunc((v.p + v.q + (transmit ? 0 : 8000)) * 2.73);
  uint8_t* p = out;
  *p++ = static_cast<uint8_t>(letter);
  p = DriverFrame_PutBigEndian(p, static_cast<uint32_t>(coarse), 2);
  p = DriverFrame_PutBigEndian(p, static_cast<uint32_t>(fine), 2);
  p = DriverFrame_PutBigEndian(p, static_cast<uint32_t>(bfo), 2);
  *p = '\r';
  return true;
}

char Rx320_ModeChar(int mode) { return DriverFrame_Lookup(kRx320Modes, mode, '1'); }
int Rx320_WByte(int mode) { return DriverFrame_Lookup(kRx320W, mode, -1); }
char Rx320_GChar(int argument) { return argument >= 0 && argument <= 2 ? static_cast<char>('1' + argument) : '2'; }
char Tt550_ModeChar(int mode) { return DriverFrame_Lookup(kTt550Modes, mode, '1'); }
char Tt550_HashCode(int code) { return DriverFrame_Lookup(kTt550Hash, code, '9'); }

int Tt585_ModeKeys(int mode, char keys[2]) {
  // FSK is the one mode that takes two keys, so it is handled before the table. For other modes
  // keys[1] is left untouched, and callers must go by the returned count.
  if (mode == MODE_FSK) {
    keys[0] = 'X';
    keys[1] = 'P';
    return 2;
  }
  keys[0] = DriverFrame_Lookup(kTt585Keys, mode, 'O');
  return 1;
}

void Rx320_SendA(int level) {
  const uint8_t v[2] = {0x00, Rx320Level(level)};
  Rx320Command('A', v, 2);
}

void Rx320_SendW(int value) {
  if (!Byte(value)) {
    Driver_TraceNotSent("RX320 W argument %d does not fit a byte", value);
    return;
  }
  const uint8_t b = static_cast<uint8_t>(value);
  Rx320Command('W', &b, 1);
}

void Rx320_SendG(int argument) {
  const uint8_t c = static_cast<uint8_t>(Rx320_GChar(argument));
  Rx320Command('G', &c, 1);
}

// Sends a TT550 command by name, trying the fixed texts first, then O0 and O1, then K with two
// bytes, then single letters with one byte. Arguments that a command does not use are ignored.
// False means that nothing was sent.
bool Tt550_Send(const char* name, int a, int b) {
  if (!name) return false;
  static constexpr const char* kPlain[] = {"P1", "?X", "?Y", "?!", "?F", "?R", "?S", "?V"};
  for (const char* p : kPlain) {
    if (std::strcmp(p, name) == 0) {
      Tt550Text(p);
      return true;
    }
  }
  if (std::strcmp(name, "O0") == 0 || std::strcmp(name, "O1") == 0) {
    Tt550Bytes('O', {static_cast<uint8_t>(name[1]), 0x01});
    return true;
  }
  if (std::strcmp(name, "K") == 0) {
    if (!Byte(a) || !Byte(b)) {
      Driver_TraceNotSent("TT550 K arguments %d, %d do not fit a byte", a, b);
      return false;
    }
    Tt550Bytes('K', {static_cast<uint8_t>(a), static_cast<uint8_t>(b)});
    return true;
  }
  // The length test also keeps out an empty name: strchr finds the terminating zero of its list,
  // so an empty name would otherwise match.
  if (std::strlen(name) == 1 && std::strchr("SDBGHC", name[0])) {
    if (!Byte(a)) {
      Driver_TraceNotSent("TT550 %s argument %d does not fit a byte", name, a);
      return false;
    }
    Tt550Bytes(name[0], {static_cast<uint8_t>(a)});
    return true;
  }
  Driver_TraceNotSent("TT550 has no %s command", name);
  return false;
}

void Tt550_SendQuery(int code) {
  static constexpr const char* kQueries[] = {"?X", "?Y", "?!", "?F", "?R", "?S"};
  Tt550Text(code >= 1 && code <= 6 ? kQueries[code - 1] : "?V");
}

// An unlisted code is sent as '9', so there is no failing case and the result is always true.
bool Tt550_SendHash(int code) {
  Tt550Bytes('#', {static_cast<uint8_t>(Tt550_HashCode(code))});
  return true;
}

bool Tt585_SendKey(char key) {
  // Zero is tested separately because strchr would find it at the end of the list. In the trace it
  // is shown as '?'.
  if (key == 0 || !std::strchr("TSRVU", key)) {
    Driver_TraceNotSent("TT585 has no key %c", key ? key : '?');
    return false;
  }
  Key(key);
  return true;
}

int Tt550_StartState() { return g_tt550.state; }
int Tt550_RetriesLeft() { return g_tt550.retries; }

constexpr FamilyOps kRx320Ops = [] {
  FamilyOps f = MakeFamilyOps(
      "Ten-Tec tuning word (RX-320)",
      {
          {RadioOp::Init, [](const OpCall&) { Rx320Init(); }},
          {RadioOp::SetChannel, [](const OpCall& c) { Rx320SetChannel(c.arg[0].record); }},
          {RadioOp::SetVolume, [](const OpCall& c) { Rx320SetVolume(A(c)); }},
          {RadioOp::Mute,
           [](const OpCall&) {
             // The remembered volume is left alone, which is what lets Unmute bring the old level
             // back.
             const uint8_t v[2] = {0x00, Rx320Level(0)};
             Rx320Command('V', v, 2);
           }},
          {RadioOp::Unmute, [](const OpCall&) { Rx320SetVolume(g_rx320.volume); }},
          {RadioOp::Close, [](const OpCall&) { Rx320SetVolume(g_rx320.volume); }},
          {RadioOp::OnReply,
           [](const OpCall& c) {
             // The receiver restarted: it needs the start-up sequence again.
             if (Begins(c, "DSP START")) Rx320Init();
           }},
          {RadioOp::OnTimer, [](const OpCall&) {}},
      });
  f.resetState = ResetState;
  return f;
}();

constexpr OpEntry kTt550Common[] = {
    {RadioOp::Init, [](const OpCall&) { Tt550Init(); }},
    {RadioOp::SetChannel, [](const OpCall& c) { Tt550SetChannel(c.arg[0].record); }},
    {RadioOp::SetFrequency,
     [](const OpCall& c) {
       // Both frequencies are set, but Tt550Relayed sends only the receive word; the transmit word
       // goes out with a channel.
       g_tt550.relayed.rxFrequency = g_tt550.relayed.txFrequency = A(c);
       Tt550Relayed();
     }},
    {RadioOp::SetMode,
     [](const OpCall& c) {
       g_tt550.relayed.rxMode = g_tt550.relayed.txMode = A(c);
       Tt550Relayed();
     }},
    {RadioOp::SetVolume, [](const OpCall& c) { Tt550SetVolume(A(c)); }},
    {RadioOp::OnTimer, [](const OpCall& c) { Tt550OnTimer(A(c)); }},
};

// Builds both TT550 tables at compile time: the common handlers are placed by operation number,
// then keying and reply handling are added for the variant. A handler meant for both belongs in
// kTt550Common.
constexpr FamilyOps Tt550Table(const char* name, bool micAux) {
  FamilyOps f = MakeFamilyOps(name, {});
  for (const OpEntry& e : kTt550Common) f.op[static_cast<int>(e.op)] = e.fn;
  if (micAux) {
    f = WithFamilyOps(f, name,
                      {
                          {RadioOp::PttOn,
                           [](const OpCall&) {
                             Tt550Text("Q1");
                             Tt550Bytes('O', {'1', 0x01});
                           }},
                          {RadioOp::PttOff,
                           [](const OpCall&) {
                             Tt550Text("Q0");
                             Tt550Bytes('O', {'0', 0x01});
                           }},
                          {RadioOp::OnReply, [](const OpCall& c) { Tt550OnReply(c, true); }},
                      });
  } else {
    f = WithFamilyOps(f, name,
                      {
                          {RadioOp::PttOn, [](const OpCall&) { Tt550Text("Q1"); }},
                          {RadioOp::PttOff, [](const OpCall&) { Tt550Text("Q0"); }},
                          {RadioOp::OnReply, [](const OpCall& c) { Tt550OnReply(c, false); }},
                      });
  }
  f.resetState = ResetState;
  return f;
}

constexpr FamilyOps kTt550Ops = Tt550Table("Ten-Tec tuning word (TT550)", false);
constexpr FamilyOps kTt550MaOps = Tt550Table("Ten-Tec tuning word (TT550MA)", true);

// The TT-585 keeps no state and has no start-up sequence. A channel is typed as frequency and then
// mode, using the receive values only.
constexpr FamilyOps kTt585Ops = MakeFamilyOps(
    "Ten-Tec keypad (TT585)",
    {
        {RadioOp::SetFrequency, [](const OpCall& c) { Tt585SetFrequency(A(c)); }},
        {RadioOp::SetMode, [](const OpCall& c) { Tt585SetMode(A(c)); }},
        {RadioOp::SetChannel,
         [](const OpCall& c) {
           if (!c.arg[0].record) return;
           Tt585SetFrequency(c.arg[0].record->rxFrequency);
           Tt585SetMode(c.arg[0].record->rxMode);
         }},
        // The radio has no keying by command; its answers change nothing.
        {RadioOp::PttOn, [](const OpCall&) {}},
        {RadioOp::PttOff, [](const OpCall&) {}},
        {RadioOp::OnReply, [](const OpCall&) {}},
    });
