// Ten-Tec asterisk-command radios: what each dispatcher sends per model, the
// mode tables of the library copies, the TT-516 memory record, its upload at
// set-up (only when chosen, paced by the radio's answers) and the library.
// Expected bytes are worked out by hand: 14,070,000 Hz is 00 D6 B0 F0,
// 7,100,000 Hz 00 6C 56 60, 7,150,000 Hz 00 6D 19 B0, 3,500,000 Hz 00 35 67 E0.
#include "radio/drivers/tentec_star.h"

#include "core/display/display.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "driver_capture.h"
#include "radio/drivers/driver_frame.h"

namespace {

// Checks the bytes that one shared Ten-Tec driver sends for six radio types, from dispatcher calls
// down to single library commands. The model decides which commands exist and which mode
// characters are used, so the same call is tried on several models with different expected frames.
// Frames are compared as hex, joined by " | ", and "" means that nothing was sent. The TT-516
// works through stored memories: storing a channel writes a record, tuning recalls it, and set-up
// can upload the table, each record waiting for the radio's answer to the one before.
constexpr int kTt516 = 101, kTt538 = 102, kTt565 = 105, kRx350 = 119, kTt588Rad = 151, kTt588Rem = 152;

// The helpers are public because the functions in the dispatcher table receive a TenTecStarTest&
// while they belong to a class derived from it, and C++ does not let protected members be reached
// that way. SetUp chooses no radio type; Restart does.
class TenTecStarTest : public DriverTest {
 public:
  // A channel in the table that is also the current and the scan channel
  // (channel 0 is where the scan position starts).
  ChannelRecord* Channel(int n, int rxHz, int rxMode, int txHz, int txMode) {
    ChannelRecord* ch = MakeChannel(n, rxHz, rxMode, txHz, txMode);
    Db_SetCurrentChannel(n);
    return ch;
  }
  // A channel stored without becoming current.
  void Store(int n, int rxHz, int rxMode, int txHz, int txMode) { MakeChannel(n, rxHz, rxMode, txHz, txMode); }
  void Drain() { TakeFrames(); }

 protected:
  void SetUp() override {
    DriverTest::SetUp();
    Cfg()->pttUseCat = 1;
    Cfg()->muteUseCat = 1;
    Cfg()->muteByLevel = 1;
    // Both levels show up as bytes in the mute and unmute frames: 3 is 03 and 77 is 4D.
    Cfg()->mutedAudioLevel = 3;
    Cfg()->unmutedAudioLevel = 77;
    Observe();
  }
  // Gives each row a radio with no history. The driver remembers the mode and the transmit
  // frequency it sent, so without the reset a row that expects such a frame could find it left
  // out. The type is chosen last, once the channel table, the radio state and the port are new.
  void Restart(int type) {
    Db_ClearChannels();
    Radio_ResetForTest();
    pty_.Close();
    OpenCatOnPty(pty_);
    UseType(type);
  }
};

// One row of the dispatcher table. The function gets the fixture as an argument and captures
// nothing, which lets a lambda turn into a plain function pointer.
struct DispatchCase {
  int type;
  const char* what;
  void (*op)(TenTecStarTest&);
  const char* frames;
};

// A *M frame holds the receive mode character, then the transmit one; the RX-350 repeats the
// receive mode. TT-588 remote mode sends one *C1A for each sideband half before *M, 01 for a data
// mode and 00 for voice, while CW and AM halves send none: USB / AM gives a single *C1A 00, then
// "10". Its tune and panel rows show no transmit frequency; that goes out as *B from the split
// call or from data keying.
TEST_F(TenTecStarTest, WhatEachDispatcherSends) {
  const DispatchCase cases[] = {
      // RX-350: frequency, then the receive mode twice when it changed.
      {kRx350, "tune",
       [](TenTecStarTest& t) { Radio_TuneChannel(t.Channel(4, 14070000, MODE_USB, 14070000, MODE_USB)); },
       "2A 41 00 D6 B0 F0 0D | 2A 4D 31 31 0D"},
      {kRx350, "tune twice",
       [](TenTecStarTest& t) {
         // The second tune finds the mode already sent, so only the frequency goes again.
         Radio_TuneChannel(t.Channel(4, 14070000, MODE_USB, 14070000, MODE_USB));
         Radio_TuneChannel(Db_GetChannel(4));
       },
       "2A 41 00 D6 B0 F0 0D | 2A 4D 31 31 0D | 2A 41 00 D6 B0 F0 0D"},
      {kRx350, "panel",
       [](TenTecStarTest& t) { Radio_SetFrequencyAndMode(t.Channel(0, 7100000, MODE_LSB, 7100000, MODE_LSB)); },
       "2A 41 00 6C 56 60 0D | 2A 4D 32 32 0D"},
      {kRx350, "relayed frequency and mode",
       [](TenTecStarTest&) {
         Radio_SetFrequency(3500000);
         Radio_SetMode(MODE_AM);
       },
       "2A 41 00 35 67 E0 0D | 2A 4D 30 30 0D"},
      {kRx350, "volume, mute, unmute",
       [](TenTecStarTest&) {
         Radio_SetVolume(100);
         Radio_MuteReceiver();
         Radio_UnmuteReceiver();
       },
       "2A 55 64 0D | 2A 55 03 0D | 2A 55 4D 0D"},
      {kRx350, "PTT", [](TenTecStarTest&) { Radio_PttOn(); }, ""},
      // TT-565: the main receiver's mode; the panel does not tune it.
      {kTt565, "tune",
       [](TenTecStarTest& t) { Radio_TuneChannel(t.Channel(4, 14070000, MODE_CW, 14070000, MODE_CW)); },
       "2A 41 00 D6 B0 F0 0D | 2A 52 4D 4D 33 0D"},
      {kTt565, "panel",
       [](TenTecStarTest& t) { Radio_SetFrequencyAndMode(t.Channel(0, 7100000, MODE_LSB, 7100000, MODE_LSB)); }, ""},
      {kTt565, "volume 255", [](TenTecStarTest&) { Radio_SetVolume(255); }, "2A 55 4D FF 0D"},
      {kTt565, "data and voice PTT",
       [](TenTecStarTest& t) {
         t.Channel(4, 14070000, MODE_USB, 14070000, MODE_USB);
         Radio_PttOn();
         Radio_PttOff();
         Radio_VoicePttOn();
         Radio_VoicePttOff();
       },
       "2A 54 4B 0D | 2A 54 55 0D | 2A 54 4B 0D | 2A 54 55 0D"},
      // TT-538: both frequencies and both modes; no keying command.
      {kTt538, "tune split",
       [](TenTecStarTest& t) { Radio_TuneChannel(t.Channel(4, 14070000, MODE_USB, 7100000, MODE_LSB)); },
       "2A 41 00 D6 B0 F0 0D | 2A 42 00 6C 56 60 0D | 2A 4D 31 32 0D"},
      {kTt538, "PTT",
       [](TenTecStarTest&) {
         Radio_PttOn();
         Radio_PttOff();
       },
       ""},
      {kTt538, "volume 5", [](TenTecStarTest&) { Radio_SetVolume(5); }, "2A 55 05 0D"},
      {kTt538, "relayed mode", [](TenTecStarTest&) { Radio_SetMode(MODE_CWR); }, "2A 4D 33 33 0D"},
      // TT-588 radio mode: FSK has its own transmit character.
      {kTt588Rad, "tune, transmit FSK",
       [](TenTecStarTest& t) { Radio_TuneChannel(t.Channel(4, 14070000, MODE_USB, 14070000, MODE_FSK)); },
       "2A 41 00 D6 B0 F0 0D | 2A 42 00 D6 B0 F0 0D | 2A 4D 31 36 0D"},
      {kTt588Rad, "PTT",
       [](TenTecStarTest&) {
         Radio_PttOn();
         Radio_PttOff();
       },
       "2A 54 31 0D | 2A 54 30 0D"},
      // TT-588 remote mode: the data input is switched before the modes.
      {kTt588Rem, "tune USB-D",
       [](TenTecStarTest& t) { Radio_TuneChannel(t.Channel(4, 14070000, MODE_USB_D, 14070000, MODE_USB_D)); },
       "2A 41 00 D6 B0 F0 0D | 2A 43 31 41 01 0D | 2A 43 31 41 01 0D | 2A 4D 31 31 0D"},
      {kTt588Rem, "tune LSB-D / USB-D",
       [](TenTecStarTest& t) { Radio_TuneChannel(t.Channel(4, 7100000, MODE_LSB_D, 7100000, MODE_USB_D)); },
       "2A 41 00 6C 56 60 0D | 2A 43 31 41 01 0D | 2A 43 31 41 01 0D | 2A 4D 32 31 0D"},
      {kTt588Rem, "tune CW",
       [](TenTecStarTest& t) { Radio_TuneChannel(t.Channel(4, 7100000, MODE_CW, 7100000, MODE_CW)); },
       "2A 41 00 6C 56 60 0D | 2A 4D 35 35 0D"},
      {kTt588Rem, "tune USB / AM",
       [](TenTecStarTest& t) { Radio_TuneChannel(t.Channel(4, 7100000, MODE_USB, 7100000, MODE_AM)); },
       "2A 41 00 6C 56 60 0D | 2A 43 31 41 00 0D | 2A 4D 31 30 0D"},
      {kTt588Rem, "panel",
       [](TenTecStarTest& t) { Radio_SetFrequencyAndMode(t.Channel(0, 7100000, MODE_LSB, 7150000, MODE_USB)); },
       "2A 41 00 6C 56 60 0D | 2A 43 31 41 00 0D | 2A 43 31 41 00 0D | 2A 4D 32 31 0D"},
      {kTt588Rem, "split once per transmit frequency",
       [](TenTecStarTest& t) {
         // The second call repeats 7150000, which has already been sent, so one *B frame comes out
         // instead of two.
         t.Channel(4, 7100000, MODE_USB, 7150000, MODE_USB);
         Radio_SetTxFrequency();
         Radio_SetTxFrequency();
       },
       "2A 42 00 6D 19 B0 0D"},
      {kTt588Rem, "voice PTT on a data channel",
       [](TenTecStarTest& t) {
         // Voice keying on a data channel switches the data input off before *T1 and back on after
         // *T0, so both changes fall outside the transmission. The modes are sent again after each
         // switch.
         t.Channel(0, 14070000, MODE_USB_D, 14070000, MODE_USB_D);
         Radio_VoicePttOn();
         Radio_VoicePttOff();
       },
       "2A 43 31 41 00 0D | 2A 43 31 41 00 0D | 2A 4D 31 31 0D | 2A 54 31 0D | "
       "2A 54 30 0D | 2A 43 31 41 01 0D | 2A 43 31 41 01 0D | 2A 4D 31 31 0D"},
      {kTt588Rem, "voice PTT, LSB-D / USB-D",
       [](TenTecStarTest& t) {
         // Leaving the data modes keeps each half's sideband: LSB-D / USB-D becomes "21", the
         // characters of LSB and USB.
         t.Channel(0, 14070000, MODE_LSB_D, 14070000, MODE_USB_D);
         Radio_VoicePttOn();
       },
       "2A 43 31 41 00 0D | 2A 43 31 41 00 0D | 2A 4D 32 31 0D | 2A 54 31 0D"},
      {kTt588Rem, "voice PTT on a voice channel",
       [](TenTecStarTest& t) {
         t.Channel(0, 14070000, MODE_USB, 14070000, MODE_USB);
         Radio_VoicePttOn();
         Radio_VoicePttOff();
       },
       "2A 54 31 0D | 2A 54 30 0D"},
      // Radio control sends the transmit frequency before data keying.
      {kTt588Rem, "data PTT",
       [](TenTecStarTest& t) {
         t.Channel(0, 14070000, MODE_USB_D, 14070000, MODE_USB_D);
         Radio_PttOn();
         Radio_PttOff();
       },
       "2A 42 00 D6 B0 F0 0D | 2A 54 31 0D | 2A 54 30 0D"},
      {kTt588Rem, "scan",
       [](TenTecStarTest&) {
         Radio_ScanStart();
         Radio_ScanStop();
       },
       "2A 43 32 42 31 0D | 2A 43 32 42 30 0D"},
      {kTt588Rem, "volume 127", [](TenTecStarTest&) { Radio_SetVolume(127); }, "2A 55 7F 0D"},
      // TT-516: tuning recalls the memory that holds the channel.
      {kTt516, "tune",
       [](TenTecStarTest& t) {
         // Storing the channel writes its record at once, so tuning needs only *R with the memory
         // number, which is the channel number plus one: 5 gives 06.
         t.Channel(5, 7100000, MODE_LSB, 7100000, MODE_LSB);
         t.Drain();  // the record written when the channel was stored
         Radio_TuneChannel(Db_GetChannel(5));
       },
       "2A 52 06 0D"},
      {kTt516, "relayed frequency and mode",
       [](TenTecStarTest&) {
         Radio_SetFrequency(7100000);
         Radio_SetMode(MODE_LSB);
       },
       "2A 41 00 6C 56 60 0D | 2A 4D 32 32 0D"},
      {kTt516, "data PTT; voice PTT sends nothing",
       [](TenTecStarTest&) {
         Radio_PttOn();
         Radio_PttOff();
         Radio_VoicePttOn();
         Radio_VoicePttOff();
       },
       "23 31 0D | 23 30 0D"},
      {kTt516, "channel stored",
       [](TenTecStarTest& t) { t.Store(5, 7100000, MODE_LSB, 7100000, MODE_LSB); },
       "2A 40 06 01 00 01 24 00 00 00 32 00 6C 56 60 02 32 00 6C 56 60 02 0D"},
      {kTt516, "keep-alive", [](TenTecStarTest&) { Radio_OnTxPollTimer(); }, "3F 43 0D"},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.what);
    Restart(c.type);
    c.op(*this);
    EXPECT_EQ(TakeFrames(), c.frames);
  }
}

// The timer the keep-alive started again (0 ticks: not running).
int KeepAliveTicks() {
  for (int i = 0; i < SOFT_TIMER_COUNT; ++i) {
    const SoftTimer t = Timer_GetSlot(i);
    // A slot counts only while it is not free, so an id left behind in a freed slot is not taken
    // for a running timer. The result is the reload value, not the time left.
    if (t.id == EV_RADIO_TX_POLL_TIMER && t.mode != TIMER_MODE_FREE) return t.reloadTicks;
  }
  return 0;
}

TEST_F(TenTecStarTest, KeepAliveRestartsItsMinute) {
  Restart(kTt516);
  // Clears the timers first, so the one found below must have been started by the keep-alive
  // itself.
  Timer_ResetForTest();
  Radio_OnTxPollTimer();
  EXPECT_EQ(TakeFrames(), "3F 43 0D");
  EXPECT_EQ(KeepAliveTicks(), 6000);  // 60,000 ms of 10 ms ticks
  Timer_ResetForTest();
}

// A mode with no entry of its own, 13 and -1 included, gets the model's USB character: '1', or '0'
// on the TT-565. The models differ elsewhere too: CW is '5' on TT-588 remote and '3' on the
// others, FSK has its own '6' on the TT-565 and both TT-588 models, and LSB-D gets the LSB
// character only on TT-588 remote.
TEST_F(TenTecStarTest, ModeTables) {
  // ModeCode: TT-516/TT-538/RX-350, TT-565, TT-588 radio, TT-588 remote.
  const struct {
    int mode;
    char common, tt565, rad, rem;
  } cases[] = {
      {MODE_LSB, '2', '1', '2', '2'},   {MODE_USB, '1', '0', '1', '1'},   {MODE_CW, '3', '3', '3', '5'},
      {MODE_FM, '4', '5', '4', '4'},    {MODE_FMW, '1', '0', '1', '1'},   {MODE_AM, '0', '4', '0', '0'},
      {MODE_FSK, '1', '6', '6', '6'},   {MODE_RTTY, '1', '0', '1', '1'},  {MODE_CWR, '3', '2', '5', '3'},
      {MODE_LSB_D, '1', '0', '1', '2'}, {MODE_USB_D, '1', '0', '1', '1'}, {MODE_TUNE, '1', '0', '1', '1'},
      {MODE_FSKR, '1', '0', '1', '1'},  {13, '1', '0', '1', '1'},         {-1, '1', '0', '1', '1'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(TenTecStar_ModeChar(kTt516Model, c.mode), c.common);
    EXPECT_EQ(TenTecStar_ModeChar(kTt538Model, c.mode), c.common);
    EXPECT_EQ(TenTecStar_ModeChar(kRx350Model, c.mode), c.common);
    EXPECT_EQ(TenTecStar_ModeChar(kTt565Model, c.mode), c.tt565);
    EXPECT_EQ(TenTecStar_ModeChar(kTt588RadModel, c.mode), c.rad);
    EXPECT_EQ(TenTecStar_ModeChar(kTt588RemModel, c.mode), c.rem);
  }
}

// The 23 bytes are *@, the channel number plus one, fixed bytes around the split flag in byte 4,
// then a mode character and a four-byte frequency for each half, with CR at the end. Channel 100
// gives 65 in hex; 101 has no record, nor has a channel with a negative frequency on either side.
// The AM / FM row has one frequency and keeps byte 4 at 00, so different modes alone do not make a
// split.
TEST_F(TenTecStarTest, MemoryRecord) {
  const struct {
    int number, rxHz, rxMode, txHz, txMode;
    const char* bytes;  // "" when there is no record
  } cases[] = {
      {5, 7100000, MODE_LSB, 7100000, MODE_LSB,
       "2A 40 06 01 00 01 24 00 00 00 32 00 6C 56 60 02 32 00 6C 56 60 02 0D"},
      // Split: byte 4 set; each half its own mode character.
      {5, 14070000, MODE_USB, 7100000, MODE_CW,
       "2A 40 06 01 01 01 24 00 00 00 31 00 D6 B0 F0 02 33 00 6C 56 60 02 0D"},
      {100, 3500000, MODE_AM, 3500000, MODE_FM,
       "2A 40 65 01 00 01 24 00 00 00 30 00 35 67 E0 02 34 00 35 67 E0 02 0D"},
      {101, 3500000, MODE_AM, 3500000, MODE_AM, ""},
      {7, -1, MODE_USB, 7100000, MODE_USB, ""},
      {7, 7100000, MODE_USB, -5, MODE_USB, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    ChannelRecord ch{};
    ch.number = static_cast<uint8_t>(c.number);
    ch.rxFrequency = c.rxHz;
    ch.rxMode = c.rxMode;
    ch.txFrequency = c.txHz;
    ch.txMode = c.txMode;
    uint8_t out[23] = {};
    const bool made = TenTecStar_MemoryRecord(ch, out);
    // An empty expected string stands for a refusal, so the return value is checked on every row
    // and the bytes only when a record was made.
    EXPECT_EQ(made, *c.bytes != 0);
    if (made) {
      EXPECT_EQ(Hex(std::vector<uint8_t>(out, out + 23)), c.bytes);
    }
  }
}

class TenTecUploadTest : public TenTecStarTest {
 protected:
  // Channels 1, 3 and 5 in use; 2 deleted again; the type chosen after, so
  // that storing them wrote nothing to the radio.
  void StoreChannels() {
    MakeChannel(1, 7100000, MODE_LSB, 7100000, MODE_LSB);
    MakeChannel(2, 7150000, MODE_USB, 7150000, MODE_USB);
    MakeChannel(3, 14070000, MODE_USB, 7100000, MODE_LSB);
    MakeChannel(5, 3500000, MODE_AM, 3500000, MODE_AM);
    // Leaves a hole that the upload has to skip: the expected records carry the memory numbers 02,
    // 04 and 06, and the event counts 3 channels.
    Db_DeleteChannel(2);
    UseType(kTt516);
    CatPort.Close();
    Display_ResetForTest();
  }
};

TEST_F(TenTecUploadTest, NotChosenWritesNoMemory) {
  StoreChannels();
  Cfg()->radioMemoryUpload = 0;
  Radio_Setup();
  // Only radio control's PTT off after set-up reaches the radio.
  EXPECT_EQ(TakeFrames(), "23 30 0D");
  const std::string events = Display_GetEventText();
  EXPECT_NE(events.find("[Radio Setup: TT516 memories left as they are (radio memory upload is off)]"),
            std::string::npos)
      << events;
  EXPECT_NE(events.find("[Radio Setup: TT516 has been initialized]"), std::string::npos) << events;
}

TEST_F(TenTecUploadTest, ChosenWritesEveryChannelInOrderPacedByAnswers) {
  StoreChannels();
  Cfg()->radioMemoryUpload = 1;
  Radio_Setup();
  const std::string events = Display_GetEventText();
  EXPECT_NE(events.find("[Radio Setup: TT516 memories: writing 3 channels]"), std::string::npos) << events;
  const char* records[] = {
      "2A 40 02 01 00 01 24 00 00 00 32 00 6C 56 60 02 32 00 6C 56 60 02 0D",
      "2A 40 04 01 01 01 24 00 00 00 31 00 D6 B0 F0 02 32 00 6C 56 60 02 0D",
      "2A 40 06 01 00 01 24 00 00 00 30 00 35 67 E0 02 30 00 35 67 E0 02 0D",
  };
  const uint8_t answer[] = {'G', '\r'};
  for (const char* record : records) {
    // Each read takes one whole record. The silence after it, and the next record only after the
    // answer, show that one command is in flight at a time; an upload that ignored the answers
    // would fail the empty read.
    EXPECT_EQ(Hex(pty_.ReadFromStation(2000, 23)), record);
    // Nothing follows until the radio has answered.
    EXPECT_TRUE(pty_.ReadFromStation(100).empty());
    Radio_OnReply(answer, 2);
  }
  // The PTT off that radio control sends after set-up waits behind the last record, and needs an
  // answer of its own before the queue is empty.
  EXPECT_EQ(Hex(pty_.ReadFromStation(2000, 3)), "23 30 0D");
  Radio_OnReply(answer, 2);
  EXPECT_EQ(Radio_CatQueue().Waiting(), 0);
}

TEST_F(TenTecStarTest, ReplyReleasesTheCommandInFlight) {
  const struct {
    int type;
    const TenTecStarModel* model;
    const char* reply;
  } cases[] = {{kTt516, &kTt516Model, "G\r"},       {kTt538, &kTt538Model, "A\x00\xD6\xB0\xF0\r"},
               {kTt565, &kTt565Model, "G\r"},       {kRx350, &kRx350Model, "?\r"},
               {kTt588Rad, &kTt588RadModel, "G\r"}, {kTt588Rem, &kTt588RemModel, "Z\r"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Restart(c.type);
    // Both commands are queued at once, but only the first leaves; the second stays until a reply
    // arrives. Waiting() counts the one in flight too: 2 before the reply, 1 after it.
    TenTecStar_Send(*c.model, "*A", 7100000);
    TenTecStar_Send(*c.model, "*A", 3500000);
    EXPECT_EQ(Hex(pty_.ReadFromStation(2000, 7)), "2A 41 00 6C 56 60 0D");
    EXPECT_EQ(Radio_CatQueue().Waiting(), 2);
    // The TT-538 reply has a zero byte inside, so its length cannot be measured from the string:
    // 'A', four bytes and CR make 6. The other replies are one character and CR.
    const int n = c.type == kTt538 ? 6 : 2;
    Radio_OnReply(reinterpret_cast<const uint8_t*>(c.reply), n);
    EXPECT_EQ(Hex(pty_.ReadFromStation(2000, 7)), "2A 41 00 35 67 E0 0D");
    EXPECT_EQ(Radio_CatQueue().Waiting(), 1);
    Radio_OnReply(reinterpret_cast<const uint8_t*>(c.reply), n);
  }
}

TEST_F(TenTecStarTest, CommandLibrary) {
  // The same name can give different bytes on each model, or none. *W with 0 sends 20 on the
  // TT-516, while the RX-350 sends its argument, 12 as 0C, and refuses 256, which one byte cannot
  // hold. *P splits 0x1234 into 12 34. *K carries one byte on the TT-516 and three on the TT-565.
  // A digit in a name is not always sent as text: *C1V2 ends in the character 32, *C1A2 in the
  // byte 02.
  const struct {
    const TenTecStarModel* model;
    const char* name;
    int a, b, c;
    const char* bytes;  // "" when the copy refuses it
  } cases[] = {
      {&kTt516Model, "*W", 0, 0, 0, "2A 57 20 0D"},
      {&kRx350Model, "*W", 12, 0, 0, "2A 57 0C 0D"},
      {&kRx350Model, "*W", 256, 0, 0, ""},
      {&kTt565Model, "*RMF", 9, 0, 0, "2A 52 4D 46 09 0D"},
      {&kTt565Model, "*RSM", MODE_AM, 0, 0, "2A 52 53 4D 34 0D"},
      {&kTt565Model, "*M", MODE_AM, MODE_AM, 0, ""},
      {&kTt538Model, "*M", MODE_AM, MODE_CW, 0, "2A 4D 30 33 0D"},
      {&kTt538Model, "*B", 14070000, 0, 0, "2A 42 00 D6 B0 F0 0D"},
      {&kTt538Model, "*A", -1, 0, 0, ""},
      {&kRx350Model, "*G", 3, 0, 0, "2A 47 33 0D"},
      {&kRx350Model, "*G", 0, 0, 0, ""},
      {&kTt588RadModel, "*G", 0, 0, 0, "2A 47 30 0D"},
      {&kTt588RemModel, "*G", 4, 0, 0, ""},
      {&kTt516Model, "*G", 1, 0, 0, ""},
      {&kTt565Model, "*U", 5, 0, 0, ""},
      {&kTt565Model, "*UB", 7, 0, 0, "2A 55 42 07 0D"},
      {&kTt516Model, "*U", 7, 0, 0, ""},
      {&kTt538Model, "*P", 0x1234, 0, 0, "2A 50 12 34 0D"},
      {&kTt538Model, "*P", 0x10000, 0, 0, ""},
      {&kRx350Model, "XX", 0, 0, 0, "58 58 0D"},
      {&kTt538Model, "XX", 0, 0, 0, ""},
      {&kTt588RemModel, "*J3", 0, 0, 0, "2A 4A 33 0D"},
      {&kRx350Model, "*J3", 0, 0, 0, ""},
      {&kTt516Model, "*J1", 0, 0, 0, "2A 4A 31 0D"},
      {&kTt516Model, "*R", 6, 0, 0, "2A 52 06 0D"},
      {&kTt516Model, "*K", 0, 0, 0, "2A 4B 00 0D"},
      {&kTt588RadModel, "*K", 1, 2, 3, "2A 4B 01 02 03 0D"},
      {&kTt565Model, "*K", 0, 0, 0, "2A 4B 00 00 00 0D"},
      {&kTt516Model, "*O1", 0, 0, 0, "2A 4F 01 0D"},
      {&kTt516Model, "*EVB", 0, 0, 0, "2A 45 56 42 0D"},
      {&kTt516Model, "#7", 9, 0, 0, "23 37 09 0D"},
      {&kTt516Model, "#4", 0, 0, 0, "23 34 0D"},
      {&kTt538Model, "#4", 0, 0, 0, ""},
      {&kTt588RemModel, "*L1", 0, 0, 0, "2A 4C 01 01 00 0D"},
      {&kTt588RadModel, "*L1", 0, 0, 0, ""},
      {&kTt588RemModel, "*C1V2", 0, 0, 0, "2A 43 31 56 32 0D"},
      {&kTt588RemModel, "*C1A2", 0, 0, 0, "2A 43 31 41 02 0D"},
      {&kTt588RemModel, "*C2H1", 0, 0, 0, "2A 43 32 48 31 0D"},
      {&kRx350Model, "?A", 0, 0, 0, "3F 41 0D"},
      {&kTt516Model, "?Y", 0, 0, 0, "3F 59 0D"},
      {&kTt565Model, "*TK", 0, 0, 0, "2A 54 4B 0D"},
      {&kTt538Model, "*T1", 0, 0, 0, ""},
      {&kRx350Model, nullptr, 0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    // The null name has to be replaced here, because appending a null pointer to a std::string is
    // undefined; the last row is there to show that the driver itself refuses it.
    SCOPED_TRACE(std::string(c.model->name) + " " + (c.name ? c.name : "(null)"));
    EXPECT_EQ(TenTecStar_Send(*c.model, c.name, c.a, c.b, c.c), *c.bytes != 0);
    // Read on refused rows too, so a refusal that still sent part of a command would fail.
    EXPECT_EQ(TakeFrames(), c.bytes);
  }
}

TEST_F(TenTecStarTest, RefusedCommandLeavesATraceLine) {
  Cfg()->traceCommands = 1;
  // The two refusals leave different reasons: a command the model does not have, and a known
  // command whose argument, 300, is too large for its single byte.
  EXPECT_FALSE(TenTecStar_Send(kTt538Model, "XX"));
  EXPECT_FALSE(TenTecStar_Send(kRx350Model, "*W", 300));
  const std::string events = Display_GetEventText();
  EXPECT_NE(events.find("TT538 has no XX command: not sent]"), std::string::npos) << events;
  EXPECT_NE(events.find("RX350 *W argument 300 does not fit the command: not sent]"), std::string::npos) << events;
}

}  // namespace
