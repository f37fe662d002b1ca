// Ten-Tec RX-320, TT550 and TT-585: the tuning words, what each dispatcher
// sends, the RX-320 start-up sequence and its restart on "DSP START", the
// TT550 start-up handshake as a state table on a pseudo-terminal, and the
// TT-585's keys 150 ms apart. Expected bytes are worked out by hand from the
// tuning-word arithmetic (IEEE double, as Python's floats compute it) and the
// command tables.
#include "radio/drivers/tentec_tuning.h"

#include <chrono>
#include <thread>

#include "core/display/display.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "driver_capture.h"
#include "radio/drivers/driver_frame.h"

namespace {

// Radio type numbers as handed to UseType. 103 and 104 share the TT550 command set but differ in
// the O command, so the cases below run both where that shows.
constexpr int kRx320 = 115, kTt550 = 103, kTt550Ma = 104, kTt585 = 106;

// A refused word becomes an empty string, so a table row can expect a refusal with "" and no
// separate flag.
std::string WordHex(TenTecWord w, char letter, int hz, int mode) {
  uint8_t out[8];
  if (!TenTec_TuningWord(w, letter, hz, mode, out)) return "";
  return DriverTest::Hex(std::vector<uint8_t>(out, out + 8));
}

// A word is the letter, then coarse, fine and BFO counts, high byte first, then CR. For 14,070,000
// Hz USB on the RX-320 the tuned point is 14,070,000 + 1,550 - 1,250 = 14,070,300 Hz. That is
// 5,628 steps of 2,500 Hz, plus 18,000 gives coarse 23,628 (5C 4C). The remaining 300 Hz times
// 5.46 falls just under 1,638 in doubles and is cut to 1,637 (06 65). BFO is (8,000 + 1,550) x
// 2.73, cut to 26,071 (65 D7).
TEST(TenTecTuningWord, WordsForFrequencyAndMode) {
  // The TT550 sidebands shift by 1,700 Hz instead of 1,550. Its receive BFO is (8,000 + 1,700) x
  // 2.73 = 26,481 (67 71), while its transmit BFO leaves out the 8,000: 1,700 x 2.73 = 4,641 (12
  // 21).
  const struct {
    TenTecWord word;
    char letter;
    int hz, mode;
    const char* bytes;
  } cases[] = {
      {TenTecWord::Rx320, 'N', 14070000, MODE_USB, "4E 5C 4C 06 65 65 D7 0D"},
      {TenTecWord::Rx320, 'N', 7100000, MODE_LSB, "4E 51 66 2E EC 65 D7 0D"},
      // 9.99875 x 400 lies just below 3999.5: fine is 6824.
      {TenTecWord::Rx320, 'N', 10000000, MODE_AM, "4E 55 EF 1A A8 77 70 0D"},
      {TenTecWord::Rx320, 'N', 7040000, MODE_CW, "4E 51 4F 06 66 5F 71 0D"},
      {TenTecWord::Rx320, 'N', 3500000, MODE_FSK, "4E 4B C7 1A A9 65 D7 0D"},
      // Coarse 20,814, fine 12,285, bfo 5,460.
      {TenTecWord::Tt550Transmit, 'T', 7040000, MODE_CW, "54 51 4E 2F FD 15 54 0D"},
      {TenTecWord::Tt550Receive, 'N', 7100000, MODE_USB, "4E 51 68 09 98 67 71 0D"},
      {TenTecWord::Tt550Transmit, 'T', 7150000, MODE_LSB, "54 51 7A 2B B9 12 21 0D"},
      {TenTecWord::Tt550Transmit, 'T', 14070000, MODE_USB, "54 5C 4C 09 98 12 21 0D"},
      {TenTecWord::Tt550Receive, 'N', 29999000, MODE_FM, "4E 75 2F 05 55 67 71 0D"},
      // The data modes tune as their sidebands.
      {TenTecWord::Tt550Receive, 'N', 14070000, MODE_USB_D, "4E 5C 4C 09 98 67 71 0D"},
      {TenTecWord::Rx320, 'N', 7100000, MODE_LSB_D, "4E 51 66 2E EC 65 D7 0D"},
      // Outside the word: negative, below its offset, coarse past 16 bits.
      {TenTecWord::Rx320, 'N', -1, MODE_USB, ""},
      {TenTecWord::Rx320, 'N', 1000, MODE_LSB, ""},
      {TenTecWord::Tt550Receive, 'N', 200000000, MODE_USB, ""},
  };
  // The refused rows work out as follows: 1,000 Hz LSB gives 1,000 - 1,550 - 1,250 = -1,800, and
  // 200 MHz gives a coarse count of 80,000 + 18,000 = 98,000, above 65,535.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hz) + " mode " + std::to_string(c.mode));
    EXPECT_EQ(WordHex(c.word, c.letter, c.hz, c.mode), c.bytes);
  }
}

TEST(TenTecTuningWord, ModeAndCodeTables) {
  // In the w column -1 means that the mode has no W byte, so nothing may be sent for it. Rows 13
  // and -1 pin the fallback for numbers without a named mode, and the fallbacks differ between the
  // radios.
  const struct {
    int mode;
    char rx320, tt550;
    int w;
    const char* tt585;
  } cases[] = {
      {MODE_LSB, '2', '2', 16, "N"},  {MODE_USB, '1', '1', 16, "O"},  {MODE_CW, '3', '3', 27, "P"},
      {MODE_FM, '1', '4', -1, "L"},   {MODE_FMW, '1', '4', -1, "O"},  {MODE_AM, '0', '0', 33, "M"},
      {MODE_FSK, '2', '1', 12, "XP"}, {MODE_RTTY, '2', '1', 12, "O"}, {MODE_CWR, '3', '3', 27, "O"},
      {MODE_TUNE, '2', '1', 12, "Q"}, {MODE_FSKR, '2', '1', 12, "O"}, {13, '0', '1', 27, "O"},
      {MODE_USB_D, '1', '1', -1, "O"}, {-1, '1', '1', -1, "O"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(Rx320_ModeChar(c.mode), c.rx320);
    EXPECT_EQ(Tt550_ModeChar(c.mode), c.tt550);
    EXPECT_EQ(Rx320_WByte(c.mode), c.w);
    // The array holds the longest answer, two keys for FSK. The keys are not a terminated string,
    // so the returned count sets the length.
    char keys[2] = {};
    const int n = Tt585_ModeKeys(c.mode, keys);
    EXPECT_EQ(std::string(keys, static_cast<size_t>(n)), c.tt585);
  }
  // The index is a setting code, not the digit sent: code 0 sends '1'. Code 3 and the out-of-range
  // -1 both end at '2'.
  const char g[] = {'1', '2', '3', '2', '2'};
  for (int a = 0; a < 4; ++a) EXPECT_EQ(Rx320_GChar(a), g[a]) << a;
  EXPECT_EQ(Rx320_GChar(-1), '2');
  // The codes do not map to their own digits from 4 on: 4 gives '7', 5 gives '6' and 8 gives '5'.
  // Codes 7 and 9 share '9'.
  const char hash[] = {'0', '1', '2', '3', '7', '6', '8', '9', '5', '9'};
  for (int code = 0; code < 10; ++code) EXPECT_EQ(Tt550_HashCode(code), hash[code]) << code;
}

class TenTecTuningTest : public DriverTest {
 public:
  // Stores the channel and makes it current before returning it, so the caller can pass the record
  // straight to Radio_TuneChannel.
  ChannelRecord* Channel(int n, int rxHz, int rxMode, int txHz, int txMode) {
    ChannelRecord* ch = MakeChannel(n, rxHz, rxMode, txHz, txMode);
    Db_SetCurrentChannel(n);
    return ch;
  }

 protected:
  void SetUp() override {
    DriverTest::SetUp();
    Cfg()->pttUseCat = 1;
    Cfg()->muteUseCat = 1;
    // Two unlike levels away from the ends of the range, so a mute by level cannot be confused
    // with the level 0 of a mute by command.
    Cfg()->mutedAudioLevel = 3;
    Cfg()->unmutedAudioLevel = 77;
    // A timer left over from an earlier test would be found by ConfigTimer and read as the
    // handshake's own.
    Timer_ResetForTest();
    Observe();
  }
  void TearDown() override {
    Timer_ResetForTest();
    DriverTest::TearDown();
  }
  // Gives a case a fresh radio, an empty channel store and a new pseudo-terminal. Table tests call
  // it once per row, since a remembered volume, mode or frequency from one row would change the
  // frames of the next.
  void Restart(int type) {
    Db_ClearChannels();
    Radio_ResetForTest();
    pty_.Close();
    OpenCatOnPty(pty_);
    UseType(type);
    Radio_SetReplyTerminators('\r', '\r');
  }
  // The radio's answer through the serial port.
  void Answer(const std::string& text) {
    pty_.SendToStation(text);
    // Waits for the whole answer to arrive before the single poll. Polling sooner could see part
    // of a line and the test would then depend on timing.
    pty_.WaitReadable(text.size());
    Serial_PollPorts();
  }
  // What the unqueued path wrote, read until the line is quiet.
  std::string Written() { return Hex(pty_.ReadFromStation(300)); }
};

// ---- RX-320 ----

constexpr const char* kRx320Start =
    "4D 30 0D | 57 0C 0D | 47 33 0D | 4E 55 EF 1A A8 77 70 0D | 41 00 1F 0D | 56 00 2B 0D";

TEST_F(TenTecTuningTest, Rx320StartUpAndFirstTune) {
  Restart(kRx320);
  // Radio_Setup is entered with the port closed, as at station start. The open port from Restart
  // served to point the configuration at the pseudo-terminal.
  CatPort.Close();
  Radio_Setup();
  // The start-up sequence, then the volume of 70 (byte 30 x 0.63 = 18).
  EXPECT_EQ(TakeFrames(), std::string(kRx320Start) + " | 56 00 12 0D");
  EXPECT_NE(Display_GetEventText().find("[Radio Setup: RX-320 has been initialized]"), std::string::npos);
  // The first tune sets mode, W byte, G1, the word and the remembered volume.
  Radio_TuneChannel(Channel(4, 14070000, MODE_USB, 14070000, MODE_USB));
  EXPECT_EQ(TakeFrames(), "4D 31 0D | 57 10 0D | 47 31 0D | 4E 5C 4C 06 65 65 D7 0D | 56 00 12 0D");
  // Later tunes: the word, then the mode.
  Radio_TuneChannel(Channel(5, 7100000, MODE_LSB, 7100000, MODE_LSB));
  EXPECT_EQ(TakeFrames(), "4E 51 66 2E EC 65 D7 0D | 4D 32 0D");
}

// Radio_Setup adds the volume after the sequence; the restart caused by the answer sends the
// sequence alone. It also brings back the long form of the first tune, because the radio has lost
// its mode, filter and gain settings.
TEST_F(TenTecTuningTest, Rx320DspStartRunsTheStartUpAgain) {
  Restart(kRx320);
  Radio_TuneChannel(Channel(4, 14070000, MODE_USB, 14070000, MODE_USB));
  TakeFrames();
  Answer("  DSP START\r");
  EXPECT_EQ(TakeFrames(), kRx320Start);
  // Tuned again as the first time, with the volume back at 0 (byte 63); FM has no W byte.
  Radio_TuneChannel(Channel(6, 14070000, MODE_FM, 14070000, MODE_FM));
  EXPECT_EQ(TakeFrames(), "4D 31 0D | 47 31 0D | 4E 5C 4B 1A A9 65 D7 0D | 56 00 3F 0D");
  // Any other answer changes nothing.
  Answer("DSP STAR\r");
  // Leading blanks are skipped, but after them the text must match from its first character, so a
  // prefix such as "X " is refused just like a shortened word.
  Answer("X DSP START\r");
  EXPECT_EQ(TakeFrames(), "");
}

// The first volume frame is written at once yet still counts as waiting until it is released.
// Level 10 gives 90 x 0.63 = 56.7, cut to 56 (38), and level 20 gives 50.4, cut to 50 (32).
TEST_F(TenTecTuningTest, Rx320AnswersDoNotReleaseTheQueue) {
  Restart(kRx320);
  Radio_SetVolume(10);
  Radio_SetVolume(20);
  EXPECT_EQ(Hex(pty_.ReadFromStation(2000, 4)), "56 00 38 0D");
  const uint8_t reply[] = {'O', 'K', '\r'};
  Radio_OnReply(reply, 3);
  // Still two: the reply was taken without moving the queue on. The timeout below is what lets the
  // second frame out.
  EXPECT_EQ(Radio_CatQueue().Waiting(), 2);
  Radio_OnTimer(EV_RADIO_TIMEOUT);
  EXPECT_EQ(Hex(pty_.ReadFromStation(2000, 4)), "56 00 32 0D");
}

// The volume byte is an attenuation, (100 - level) x 0.63 with the fraction cut off. Level 0 is
// therefore 63 (3F) and level 100 is 0. The configured levels 3 and 77 give 61.11 and 14.49, so 3D
// and 0E.
TEST_F(TenTecTuningTest, Rx320VolumeAndMuting) {
  const struct {
    bool byLevel;
    void (*op)();
    const char* frames;
  } cases[] = {
      {true, [] { Radio_SetVolume(70); }, "56 00 12 0D"},
      {true, [] { Radio_SetVolume(0); }, "56 00 3F 0D"},
      {true, [] { Radio_SetVolume(100); }, "56 00 00 0D"},
      // Levels outside 0..100 are kept to it.
      {true, [] { Radio_SetVolume(200); }, "56 00 00 0D"},
      // Muting by command: the volume of level 0, the level kept for unmuting.
      {false,
       [] {
         // Four calls, four frames: closing sends the kept level 70 once more, so the radio is
         // left at the operator's volume even if it was muted.
         Radio_SetVolume(70);
         Radio_MuteReceiver();
         Radio_UnmuteReceiver();
         Radio_Close();
       },
       "56 00 12 0D | 56 00 3F 0D | 56 00 12 0D | 56 00 12 0D"},
      // Muting by level: the configured levels (3 and 77).
      {true,
       [] {
         Radio_MuteReceiver();
         Radio_UnmuteReceiver();
       },
       "56 00 3D 0D | 56 00 0E 0D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    Restart(kRx320);
    // Set after Restart and before the operation, because the mute dispatchers choose between the
    // two ways of muting by this flag.
    Cfg()->muteByLevel = c.byLevel ? 1 : 0;
    c.op();
    EXPECT_EQ(TakeFrames(), c.frames);
  }
}

// Rx320_SendA scales like the volume: 50 x 0.63 = 31.5, cut to 31 (1F). Rx320_SendG takes a
// setting code, so 1 sends '2', and the unknown 7 falls back to '2' as well.
TEST_F(TenTecTuningTest, Rx320Library) {
  Restart(kRx320);
  Rx320_SendA(50);
  Rx320_SendW(12);
  Rx320_SendW(256);  // not a byte: not sent
  Rx320_SendG(1);
  Rx320_SendG(7);
  EXPECT_EQ(TakeFrames(), "41 00 1F 0D | 57 0C 0D | 47 32 0D | 47 32 0D");
}

// ---- TT550 ----

TEST_F(TenTecTuningTest, Tt550Channel) {
  const struct {
    int type;
    int attenuator, usage, power;
    const char* bytes;
  } cases[] = {
      {kTt550, 1, 0, 100,
       "4D 31 32 0D 57 0A 0D 4E 51 68 09 98 67 71 0D 42 31 0D 43 0A 0D 54 51 7A 2B B9 12 21 0D 23 30 0D 50 FF 0D"},
      {kTt550Ma, 0, 1, 40,
       "4D 31 32 0D 57 0A 0D 4E 51 68 09 98 67 71 0D 42 30 0D 43 0A 0D 54 51 7A 2B B9 12 21 0D 23 31 0D 50 66 0D"},
      {kTt550, 2, 3, 1,
       "4D 31 32 0D 57 0A 0D 4E 51 68 09 98 67 71 0D 42 30 0D 43 0A 0D 54 51 7A 2B B9 12 21 0D 23 31 0D 50 02 0D"},
  };
  // The receive and transmit modes share one M command (31 for USB, 32 for LSB). Attenuator 1
  // sends B '1', while 0 and 2 both send '0'. Usage 0 sends # '0', while 1 and 3 send '1'. Power
  // is scaled to a byte and cut: 100 gives 255 (FF), 40 gives 102 (66) and 1 gives 2.55, so 02.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    Restart(c.type);
    // Built by hand because the Channel helper has no arguments for attenuator, usage and power.
    // The braces zero the remaining fields.
    ChannelRecord r{};
    r.number = 4;
    r.rxFrequency = 7100000;
    r.rxMode = MODE_USB;
    r.txFrequency = 7150000;
    r.txMode = MODE_LSB;
    r.attenuator = c.attenuator;
    r.usage = c.usage;
    r.power = c.power;
    Db_StoreChannel(&r);
    Radio_TuneChannel(Db_GetChannel(4));
    EXPECT_EQ(Written(), c.bytes);
    EXPECT_EQ(Radio_CatQueue().Waiting(), 0);  // nothing waits for an answer
  }
}

// The radio needs frequency and mode together to form a word, so each call supplies one half and
// the other comes from the shared record. Setting USB sends the word for 7,100,000 Hz again, moved
// from the lower sideband offset to the upper (51 66 becomes 51 68).
TEST_F(TenTecTuningTest, Tt550RelayedFrequencyAndModeShareOneRecord) {
  Restart(kTt550);
  Radio_SetFrequency(7100000);  // mode still LSB (0)
  EXPECT_EQ(Written(), "4E 51 66 2B B9 67 71 0D 4D 32 32 0D 57 0C 0D");
  Radio_SetMode(MODE_USB);
  EXPECT_EQ(Written(), "4E 51 68 09 98 67 71 0D 4D 31 31 0D 57 0C 0D");
}

TEST_F(TenTecTuningTest, Tt550KeyingAndVolume) {
  const struct {
    int type;
    void (*op)();
    const char* bytes;
  } cases[] = {
      {kTt550, [] { Radio_PttOn(); }, "51 31 0D"},
      {kTt550, [] { Radio_PttOff(); }, "51 30 0D"},
      {kTt550, [] { Radio_VoicePttOn(); }, "51 31 0D"},
      {kTt550Ma, [] { Radio_PttOn(); }, "51 31 0D 4F 31 01 0D"},
      {kTt550Ma, [] { Radio_PttOff(); }, "51 30 0D 4F 30 01 0D"},
      {kTt550, [] { Radio_SetVolume(100); }, "56 FE 0D"},
      {kTt550, [] { Radio_SetVolume(77); }, "56 C4 0D"},
      {kTt550Ma, [] { Radio_SetVolume(0); }, "56 00 0D"},
      {kTt550, [] { Radio_SetVolume(250); }, "56 FE 0D"},
  };
  // Volume is level x 2.55 with the fraction cut: 77 gives 196.35, so C4. Level 100 is expected as
  // FE, although power 100 in the channel test gives FF, so the two scalings must not be merged.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    Restart(c.type);
    Channel(4, 7100000, MODE_USB, 7100000, MODE_USB);
    Written();  // (nothing: storing a channel sends nothing)
    c.op();
    EXPECT_EQ(Written(), c.bytes);
  }
}

// The timer the handshake runs on: its ticks and whether it repeats (0: not running).
struct TimerState {
  int ticks;
  int mode;
};
// Looks the timer up by event id across the slots. The mode is tested too, so that a free slot
// still carrying the id does not pass for a running timer.
TimerState ConfigTimer() {
  for (int i = 0; i < SOFT_TIMER_COUNT; ++i) {
    const SoftTimer t = Timer_GetSlot(i);
    if (t.id == EV_RADIO_CONFIG_TIMER && t.mode != TIMER_MODE_FREE) return {t.reloadTicks, t.mode};
  }
  return {0, TIMER_MODE_FREE};
}

enum class Do { Setup, Expire, Answer };

// One row of the state table: an event, then everything it must leave behind. Steps build on one
// another, so removing a row changes what the later rows should expect.
struct HandshakeStep {
  Do what;
  const char* answer;  // for Do::Answer
  const char* bytes;   // what the station writes
  int state, retries;
  int ticks, mode;     // the timer after the step
};

class Tt550Handshake : public TenTecTuningTest {
 public:
  // Expiries are delivered by calling Radio_OnTimer directly, so no step waits for real time to
  // pass. Restart runs once per table, not per step, to let state, retries and timer carry over.
  void Run(int type, std::initializer_list<HandshakeStep> steps) {
    Restart(type);
    int i = 0;
    for (const HandshakeStep& s : steps) {
      SCOPED_TRACE("step " + std::to_string(i++));
      switch (s.what) {
        case Do::Setup:
          // Set-up has to open the port itself; the bytes expected below can reach the
          // pseudo-terminal only if it did.
          CatPort.Close();
          Radio_Setup();
          break;
        case Do::Expire: Radio_OnTimer(EV_RADIO_CONFIG_TIMER); break;
        case Do::Answer: Answer(s.answer); break;
      }
      // Read after each step, even where nothing is expected, so stray output is charged to the
      // step that caused it and not to the next one.
      EXPECT_EQ(Written(), s.bytes);
      EXPECT_EQ(Tt550_StartState(), s.state);
      EXPECT_EQ(Tt550_RetriesLeft(), s.retries);
      const TimerState timer = ConfigTimer();
      EXPECT_EQ(timer.ticks, s.ticks);
      EXPECT_EQ(timer.mode, s.mode);
    }
  }
};

constexpr int kOnce = TIMER_MODE_ONE_SHOT, kRepeat = TIMER_MODE_PERIODIC, kOff = TIMER_MODE_FREE;
// What follows "RADIO START" on the plain model: O1, #1, #5, H with a zero byte and G3.
constexpr const char* kStarted = "4F 31 01 0D 23 31 0D 23 35 0D 48 00 0D 47 33 0D";

// State 0 is resetting, 1 follows "DSP START" and 2 follows "RADIO START". The retries count down
// 5, 4, 3, 2, 1, 0, and the next expiry, the sixth, reports to the operator and reloads 10 while
// still sending a reset. In state 1 the timer is off and a late expiry must do nothing; in state 2
// it repeats and sends ?S each time.
TEST_F(Tt550Handshake, SilentRadioIsResetEverySecondThenTheOperatorIsTold) {
  Run(kTt550, {
                  {Do::Setup, nullptr, "58 58 0D 51 30 0D", 0, 5, 100, kOnce},
                  {Do::Expire, nullptr, "58 58 0D", 0, 4, 100, kOnce},
                  {Do::Expire, nullptr, "58 58 0D", 0, 3, 100, kOnce},
                  {Do::Expire, nullptr, "58 58 0D", 0, 2, 100, kOnce},
                  {Do::Expire, nullptr, "58 58 0D", 0, 1, 100, kOnce},
                  {Do::Expire, nullptr, "58 58 0D", 0, 0, 100, kOnce},
                  // No box: a console line, and ten more resets.
                  {Do::Expire, nullptr, "58 58 0D", 0, 10, 100, kOnce},
                  {Do::Expire, nullptr, "58 58 0D", 0, 9, 100, kOnce},
                  // Answers it does not know change nothing.
                  {Do::Answer, "HELLO\r", "", 0, 9, 100, kOnce},
                  {Do::Answer, " DSP STAR\r", "", 0, 9, 100, kOnce},
                  {Do::Answer, "  DSP START\r", "50 31 0D", 1, 9, 0, kOff},
                  {Do::Expire, nullptr, "", 1, 9, 0, kOff},
                  {Do::Answer, "RADIO START\r", kStarted, 2, 9, 20, kRepeat},
                  {Do::Expire, nullptr, "3F 53 0D", 2, 9, 20, kRepeat},
                  {Do::Expire, nullptr, "3F 53 0D", 2, 9, 20, kRepeat},
                  // A new set-up starts over.
                  {Do::Setup, nullptr, "58 58 0D 51 30 0D", 0, 5, 100, kOnce},
              });
  const std::string events = Display_GetEventText();
  EXPECT_NE(events.find("Pegasus does not respond."), std::string::npos) << events;
  EXPECT_NE(events.find("Check connections."), std::string::npos) << events;
}

// "RADIO START" is accepted without "DSP START" before it, going from state 0 straight to 2. A
// later "DSP START" goes back from 2 to 1 and must stop the poll. The retry count of 4 is left
// alone by both answers.
TEST_F(Tt550Handshake, RadioStartDuringTheResetsStartsTheStatusPoll) {
  Run(kTt550Ma, {
                    {Do::Setup, nullptr, "58 58 0D 51 30 0D 4F 30 01 0D", 0, 5, 100, kOnce},
                    {Do::Expire, nullptr, "58 58 0D", 0, 4, 100, kOnce},
                    // The MIC/AUX model selects its other input.
                    {Do::Answer, "RADIO START\r", "4F 30 01 0D 23 31 0D 23 35 0D 48 00 0D 47 33 0D", 2, 4, 20,
                     kRepeat},
                    {Do::Expire, nullptr, "3F 53 0D", 2, 4, 20, kRepeat},
                    {Do::Answer, "DSP START\r", "50 31 0D", 1, 4, 0, kOff},
                    {Do::Expire, nullptr, "", 1, 4, 0, kOff},
                });
}

// Setup leaves the handshake armed in state 0, where its own expiry would send a reset and use up
// a retry. A foreign event id must do neither.
TEST_F(Tt550Handshake, OtherTimersAreNotTheHandshakes) {
  Run(kTt550, {{Do::Setup, nullptr, "58 58 0D 51 30 0D", 0, 5, 100, kOnce}});
  Radio_OnTimer(EV_SKANTI_TIMER);
  EXPECT_EQ(Written(), "");
  EXPECT_EQ(Tt550_RetriesLeft(), 5);
}

// Letters with arguments send them as raw bytes, so G with 3 ends in 03, not in the digit 33 that
// the start-up sends. Names such as O0, P1 or ?X carry their digit or letter in the name. An
// argument outside a byte, an unknown name, trailing letters and a null name are refused with
// nothing written.
TEST_F(TenTecTuningTest, Tt550Library) {
  Restart(kTt550);
  const struct {
    const char* name;
    int a, b;
    const char* bytes;
  } cases[] = {
      {"S", 7, 0, "53 07 0D"},   {"D", 0, 0, "44 00 0D"},       {"K", 1, 2, "4B 01 02 0D"},
      {"B", 1, 0, "42 01 0D"},   {"G", 3, 0, "47 03 0D"},       {"H", 255, 0, "48 FF 0D"},
      {"C", 10, 0, "43 0A 0D"},  {"O0", 0, 0, "4F 30 01 0D"},   {"O1", 0, 0, "4F 31 01 0D"},
      {"P1", 0, 0, "50 31 0D"},  {"?X", 0, 0, "3F 58 0D"},      {"?!", 0, 0, "3F 21 0D"},
      {"?V", 0, 0, "3F 56 0D"},  {"S", 256, 0, ""},             {"K", 1, -1, ""},
      {"Z", 0, 0, ""},           {"SS", 0, 0, ""},              {nullptr, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    // The expected result comes from the expected bytes: a row with an empty string must also
    // return false.
    EXPECT_EQ(Tt550_Send(c.name, c.a, c.b), *c.bytes != 0);
    EXPECT_EQ(Written(), c.bytes);
  }
  // Takes codes from the table above, not digits: 4 sends '7' (37) and 7 sends '9' (39).
  EXPECT_TRUE(Tt550_SendHash(4));
  EXPECT_TRUE(Tt550_SendHash(7));
  EXPECT_EQ(Written(), "23 37 0D 23 39 0D");
}

// Codes 1 to 6 each have a query of their own; those outside, here 0, 7 and -1, fall back to ?V.
TEST_F(TenTecTuningTest, Tt550QueriesByCode) {
  Restart(kTt550);
  const struct {
    int code;
    const char* bytes;
  } cases[] = {
      {1, "3F 58 0D"}, {2, "3F 59 0D"}, {3, "3F 21 0D"}, {4, "3F 46 0D"}, {5, "3F 52 0D"},
      {6, "3F 53 0D"}, {0, "3F 56 0D"}, {7, "3F 56 0D"}, {-1, "3F 56 0D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Tt550_SendQuery(c.code);
    EXPECT_EQ(Written(), c.bytes);
  }
}

// ---- TT-585 ----

// Runs a dispatcher on its own thread, as the station would; the keys it
// types and how long the call took.
std::pair<std::string, long> Typed(PtyPair& pty, void (*op)(), size_t keys) {
  const auto start = std::chrono::steady_clock::now();
  // The dispatcher sleeps between keys and blocks its caller, so it runs on a second thread while
  // this one reads the keys as they come.
  std::thread caller(op);
  const std::vector<uint8_t> got = pty.ReadFromStation(10000, keys);
  // Joined before the clock is read, so the pause after the last key counts as well. Nine keys
  // therefore take at least nine pauses.
  caller.join();
  const long ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  return {Bytes(got), ms};
}

TEST_F(TenTecTuningTest, Tt585TypesEachKey150MsApart) {
  Restart(kTt585);
  // With the observer from SetUp still in place the pauses would only be recorded, and the
  // measured times would mean nothing.
  Radio_SetCallObserverForTest(nullptr);  // the pauses are slept, not logged
  // 14,070,150 Hz: 10 MHz and MHz digits, W, five digits down to 10 Hz, @.
  auto [keys, ms] = Typed(pty_, [] { Radio_SetFrequency(14070150); }, 9);
  EXPECT_EQ(keys, "14W07015@");
  // Lower bounds only: a busy machine can lengthen a sleep but not shorten it.
  EXPECT_GE(ms, 9 * 150);
  // FSK: X, 200 ms more, P.
  std::tie(keys, ms) = Typed(pty_, [] { Radio_SetMode(MODE_FSK); }, 2);
  EXPECT_EQ(keys, "XP");
  EXPECT_GE(ms, 150 + 200 + 150);
  std::tie(keys, ms) = Typed(pty_, [] { Radio_SetMode(MODE_AM); }, 1);
  EXPECT_EQ(keys, "M");
  EXPECT_GE(ms, 150);
  EXPECT_EQ(Radio_CatQueue().Waiting(), 0);
}

// 3,500,000 Hz is typed as "03", W, "50000", @: the tens of MHz keep their zero so the digits stay
// in place. The mode key N for LSB follows the frequency.
TEST_F(TenTecTuningTest, Tt585ChannelAndWhatItDoesNotType) {
  Restart(kTt585);
  Radio_SetCallObserverForTest(nullptr);
  Channel(4, 3500000, MODE_LSB, 3500000, MODE_LSB);
  auto [keys, ms] = Typed(pty_, [] { Radio_TuneChannel(Db_GetChannel(4)); }, 10);
  EXPECT_EQ(keys, "03W50000@N");
  EXPECT_GE(ms, 10 * 150);
  // No keying by command; 100 MHz and more have no key.
  Cfg()->traceCommands = 1;
  // All five calls up to the read below must stay silent, so a single read at the end covers them.
  Radio_PttOn();
  Radio_PttOff();
  // Only two digits are typed ahead of W, so 100 MHz does not fit. It is refused whole instead of
  // losing a digit.
  Radio_SetFrequency(100000000);
  Radio_SetFrequency(-5);
  // The answer that starts the TT550's status poll must have no effect on this radio.
  const uint8_t reply[] = {'R', 'A', 'D', 'I', 'O', ' ', 'S', 'T', 'A', 'R', 'T', '\r'};
  Radio_OnReply(reply, sizeof reply);
  EXPECT_EQ(Written(), "");
  EXPECT_NE(Display_GetEventText().find("TT585 frequency 100000000 Hz does not fit its keypad: not sent]"),
            std::string::npos)
      << Display_GetEventText();
}

TEST_F(TenTecTuningTest, Tt585SingleKeys) {
  Restart(kTt585);
  for (char k : {'T', 'S', 'R', 'V', 'U'}) EXPECT_TRUE(Tt585_SendKey(k)) << k;
  // W is a key the frequency entry types itself, but the single-key call does not accept it. The
  // zero character is refused too.
  EXPECT_FALSE(Tt585_SendKey('W'));
  EXPECT_FALSE(Tt585_SendKey('\0'));
  EXPECT_EQ(Bytes(pty_.ReadFromStation(2000, 5)), "TSRVU");
}

}  // namespace
