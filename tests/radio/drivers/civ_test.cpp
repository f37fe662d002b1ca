// CI-V family: frames per model and operation, expected bytes worked out by
// hand from the frame layout (FE FE <radio> E0 <command> <data> FD).
#include "radio/drivers/civ.h"

#include "driver_capture.h"
#include "radio/radio_calls.h"

namespace {

using CivTest = DriverTest;

// One row of the frequency table: the radio type to select, the frequency in Hz and the single
// frame expected, as hex bytes in the form TakeFrames returns.
struct FreqCase {
  int type;
  uint32_t hz;
  const char* frame;
};

// The radio type decides both the address and the width of the BCD field. The lowest digit pair
// goes first: 14205000 is 00 14 20 50 00 as five bytes, sent as 00 50 20 14 00. A type the driver
// does not list gets address 48 and five bytes.
TEST_F(CivTest, FrequencyFramesPerModel) {
  const FreqCase cases[] = {
      {7, 14205000, "FE FE 4E E0 05 00 50 20 14 00 FD"},    // IC706MkII
      {15, 14205000, "FE FE 04 E0 05 00 50 20 14 FD"},      // IC735: 4-byte field
      {175, 1296000000, "FE FE 7C E0 05 00 00 00 96 12 FD"}, // IC9100, 1.296 GHz
      {107, 3500000, "FE FE 2C E0 05 00 00 50 03 FD"},      // TT586
      {168, 7102500, "FE FE E0 E0 05 00 25 10 07 FD"},      // TT563 answers at E0
      {158, 10000000, "FE FE 1B E0 05 00 00 00 10 00 FD"},  // ICOM-ICOM receiver
      {53, 1000, "FE FE 48 E0 05 00 10 00 00 00 FD"},       // a type it does not list
  };
  for (const FreqCase& c : cases) {
    UseType(c.type);
    Civ_SetFrequency(c.hz);
    // Taking the frames also empties the capture, so each row is compared with its own output
    // only.
    EXPECT_EQ(TakeFrames(), c.frame) << "type " << c.type;
  }
}

// Four bytes hold eight digits, so 99999999 is the highest value that fits. Cut to size, 144000000
// would lose its leading 1 and tune the radio to 44 MHz, which is why the driver sends nothing.
TEST_F(CivTest, FrequencyTooWideForTheFieldIsNotSent) {
  UseType(15);  // IC735: digits from 100 MHz up have no room
  Civ_SetFrequency(144000000);
  EXPECT_EQ(TakeFrames(), "");
  Civ_SetFrequency(99999999);
  EXPECT_EQ(TakeFrames(), "FE FE 04 E0 05 99 99 99 99 FD");
}

TEST_F(CivTest, SecondRadioIsAddressedAt2B) {
  UseType(158);
  {
    // While this object lives, commands from this thread go to the second radio; the same type is
    // addressed at 1B without it. The braces end its life before the frames are checked.
    SecondRadioScope second;
    Civ_SetFrequency(7000000);
    Civ_PttOn();
  }
  EXPECT_EQ(TakeFrames(), "FE FE 2B E0 05 00 00 00 07 00 FD | FE FE 2B E0 1C 00 01 FD");
}

// Like FreqCase, but the expected text may hold two frames, joined by a bar in the order they were
// sent.
struct ModeCase {
  int type;
  int mode;
  const char* frames;
};

// Command 06 carries the radio's mode byte, which differs from the program's code: 2 is sent as 03
// and 5 as 02. Codes without an entry, such as 99, send 00. Data modes 21 and 22 first send their
// plain sideband, 00 or 01, and then a frame whose command and length depend on the model. Types
// 154 and 174 share address 7A yet need different menu numbers, so the choice must rest on the
// type, not on the address.
TEST_F(CivTest, ModesAndDataModeFollowUps) {
  const ModeCase cases[] = {
      {6, 0, "FE FE 48 E0 06 00 FD"},
      {6, 1, "FE FE 48 E0 06 01 FD"},
      {6, 2, "FE FE 48 E0 06 03 FD"},
      {6, 3, "FE FE 48 E0 06 05 FD"},
      {6, 4, "FE FE 48 E0 06 06 FD"},
      {6, 5, "FE FE 48 E0 06 02 FD"},
      {6, 6, "FE FE 48 E0 06 04 FD"},
      {6, 7, "FE FE 48 E0 06 04 FD"},
      {6, 8, "FE FE 48 E0 06 00 FD"},
      {6, 10, "FE FE 48 E0 06 08 FD"},
      {6, 23, "FE FE 48 E0 06 12 FD"},
      {6, 24, "FE FE 48 E0 06 13 FD"},
      {6, 99, "FE FE 48 E0 06 00 FD"},
      {6, 22, "FE FE 48 E0 06 01 FD"},  // IC706: no data-mode frame
      {154, 22, "FE FE 7A E0 06 01 FD | FE FE 7A E0 1A 05 00 31 03 FD"},  // IC7600
      {174, 21, "FE FE 7A E0 06 00 FD | FE FE 7A E0 1A 05 00 39 03 FD"},  // IC7410
      {175, 22, "FE FE 7C E0 06 01 FD | FE FE 7C E0 1A 05 00 57 03 FD"},  // IC9100
      {5, 21, "FE FE 68 E0 06 00 FD | FE FE 68 E0 1A 04 01 FD"},          // IC703
      {20, 22, "FE FE 66 E0 06 01 FD | FE FE 66 E0 1A 06 01 FD"},         // IC746PRO
      {25, 22, "FE FE 6E E0 06 01 FD | FE FE 6E E0 1A 06 01 FD"},         // IC756PROIII
      {31, 22, "FE FE 76 E0 06 01 FD | FE FE 76 E0 1A 04 01 01 FD"},      // IC7200
      {33, 21, "FE FE 6A E0 06 00 FD | FE FE 6A E0 1A 06 01 01 FD"},      // IC7800
      {154, 1, "FE FE 7A E0 06 01 FD"},  // a plain mode sends no data-mode frame
  };
  for (const ModeCase& c : cases) {
    UseType(c.type);
    Civ_SetMode(c.mode);
    EXPECT_EQ(TakeFrames(), c.frames) << "type " << c.type << " mode " << c.mode;
  }
}

// These calls take no argument, so the selected type alone decides what they send. That lets one
// table of function pointers cover them.
TEST_F(CivTest, FixedCommandFrames) {
  UseType(30);  // IC7000 at 70
  struct {
    void (*fn)();
    const char* frame;
  } cases[] = {
      {Civ_PttOn, "FE FE 70 E0 1C 00 01 FD"},      {Civ_PttOff, "FE FE 70 E0 1C 00 00 FD"},
      {Civ_EqualizeVfos, "FE FE 70 E0 07 A0 FD"},  {Civ_SplitOn, "FE FE 70 E0 0F 01 FD"},
      {Civ_SplitOff, "FE FE 70 E0 0F 00 FD"},      {Civ_DataModeOn, "FE FE 70 E0 1A 06 01 FD"},
      {Civ_DataModeOff, "FE FE 70 E0 1A 06 00 FD"}, {Civ_DataModeFilterOn, "FE FE 70 E0 1A 06 01 01 FD"},
      {Civ_DataModeFilterOff, "FE FE 70 E0 1A 06 00 00 FD"},
  };
  for (auto& c : cases) {
    c.fn();
    EXPECT_EQ(TakeFrames(), c.frame);
  }
  // VFO A/B and main/sub selection share command 07 and differ only in the data byte, 00 and 01
  // against D0 and D1. Comparing all four at once also checks their order.
  Civ_SelectVfo(0);
  Civ_SelectVfo(1);
  Civ_SelectMainSub(0);
  Civ_SelectMainSub(1);
  EXPECT_EQ(TakeFrames(), "FE FE 70 E0 07 00 FD | FE FE 70 E0 07 01 FD | FE FE 70 E0 07 D0 FD | FE FE 70 E0 07 D1 FD");
  // Init has nothing to set up on the radio for this type, so an empty capture is the right
  // result.
  Civ_Init();
  EXPECT_EQ(TakeFrames(), "");
  // The same call sent 1A 06 for the type above, so the subcommand must be looked up again
  // whenever the type changes.
  UseType(5);  // IC703 switches data mode with 1A 04
  Civ_DataModeOff();
  EXPECT_EQ(TakeFrames(), "FE FE 68 E0 1A 04 00 FD");
  UseType(31);  // IC7200's filter form uses 1A 04 as well
  Civ_DataModeFilterOff();
  EXPECT_EQ(TakeFrames(), "FE FE 76 E0 1A 04 00 00 FD");
  UseType(154);
  Civ_DataModeMenuOff();
  EXPECT_EQ(TakeFrames(), "FE FE 7A E0 1A 05 00 30 00 FD");
}

// The level is written in decimal digits, not as a binary byte: 255 becomes 02 55 and not FF, and
// 7 is padded to 00 07.
TEST_F(CivTest, VolumeAsFourBcdDigits) {
  UseType(4);  // IC78 at 62
  Civ_SetVolume(255);
  Civ_SetVolume(7);
  Civ_SetVolume(100);
  EXPECT_EQ(TakeFrames(), "FE FE 62 E0 14 01 02 55 FD | FE FE 62 E0 14 01 00 07 FD | FE FE 62 E0 14 01 01 00 FD");
}

// Keying here uses command 16 and not the 1C of the other models, and release is 02, not 00. Types
// 107 and 169 differ only in their address.
TEST_F(CivTest, TenTecKeying) {
  UseType(107);
  CivTenTec_PttOn();
  CivTenTec_PttOff();
  EXPECT_EQ(TakeFrames(), "FE FE 2C E0 16 00 01 FD | FE FE 2C E0 16 00 02 FD");
  UseType(169);
  CivTenTec_PttOn();
  EXPECT_EQ(TakeFrames(), "FE FE 04 E0 16 00 01 FD");
}

TEST_F(CivTest, MemoryFrames) {
  UseType(30);
  // The channel number is BCD as well, so 42 is sent as byte 42 and not as its hex value 2A.
  Civ_SelectMemory(42);
  EXPECT_EQ(TakeFrames(), "FE FE 70 E0 08 42 FD");
  ChannelRecord r{};
  r.number = 12;
  r.rxFrequency = 7102500;
  r.rxMode = 1;
  // Storing takes four frames and their order matters: the memory is selected first, then
  // frequency and mode are set, and 09 comes last because it writes the current settings into the
  // selected memory.
  Civ_StoreChannel(&r);
  EXPECT_EQ(TakeFrames(), "FE FE 70 E0 08 12 FD | FE FE 70 E0 05 00 25 10 07 00 FD | FE FE 70 E0 06 01 FD | FE FE 70 E0 09 FD");
}

TEST_F(CivTest, GenericIcomUsesTheConfiguredAddress) {
  UseType(1);
  // The address comes from the configuration and not from the type, so it must be set before the
  // first call.
  Cfg()->customRadioAddress = 0x94;
  GenericIcom_SetFrequency(7102500);
  GenericIcom_PttOn();
  GenericIcom_PttOff();
  GenericIcom_EqualizeVfos();
  EXPECT_EQ(TakeFrames(),
            "FE FE 94 E0 05 00 25 10 07 00 FD | FE FE 94 E0 1C 00 01 FD | FE FE 94 E0 1C 00 00 FD | "
            "FE FE 94 E0 07 A0 FD");
  // Its own mode table: codes it does not list send 00; the data modes their sideband.
  const std::pair<int, const char*> modes[] = {{0, "00"}, {1, "01"}, {2, "03"}, {3, "05"}, {4, "06"},
                                               {5, "02"}, {7, "04"}, {6, "00"}, {23, "00"}, {21, "00"},
                                               {22, "01"}};
  // This table is shorter than the one behind Civ_SetMode: codes 6 and 23 fall back to 00 here,
  // where that one sends 04 and 12.
  for (auto& m : modes) {
    GenericIcom_SetMode(m.first);
    EXPECT_EQ(TakeFrames(), std::string("FE FE 94 E0 06 ") + m.second + " FD") << m.first;
  }
  // Init depends on the split setting: with 0 it sends nothing, with 1 it switches split on by 0F
  // 01.
  Cfg()->customSplitVfo = 0;
  GenericIcom_Init();
  EXPECT_EQ(TakeFrames(), "");
  Cfg()->customSplitVfo = 1;
  GenericIcom_Init();
  EXPECT_EQ(TakeFrames(), "FE FE 94 E0 0F 01 FD");
}

// The GENERIC ICOM library's memory and VFO frames, at the configured address:
// VFO select 07 00 / 07 01, memory select 08 with the channel as two BCD digits,
// memory write 09; a channel stored as select, frequency, mode (its own mode
// table: CW is 03) and write.
TEST_F(CivTest, GenericIcomMemoryAndVfoFrames) {
  UseType(1);
  Cfg()->customRadioAddress = 0x5E;
  GenericIcom_SelectVfo(0);
  GenericIcom_SelectVfo(1);
  GenericIcom_SelectMemory(7);
  GenericIcom_SelectMemory(42);
  GenericIcom_WriteMemory();
  EXPECT_EQ(TakeFrames(), "FE FE 5E E0 07 00 FD | FE FE 5E E0 07 01 FD | FE FE 5E E0 08 07 FD | "
                          "FE FE 5E E0 08 42 FD | FE FE 5E E0 09 FD");
  ChannelRecord r{};
  r.number = 12;
  // As ten digits this is 0014070500, which gives the pairs 00 05 07 14 00 in sending order.
  r.rxFrequency = 14070500;
  r.rxMode = 2;
  GenericIcom_StoreChannel(&r);
  EXPECT_EQ(TakeFrames(), "FE FE 5E E0 08 12 FD | FE FE 5E E0 05 00 05 07 14 00 FD | FE FE 5E E0 06 03 FD | "
                          "FE FE 5E E0 09 FD");
  // A null record must send no frame at all, not even the memory select.
  GenericIcom_StoreChannel(nullptr);
  EXPECT_EQ(TakeFrames(), "");
}

// These frames name the controller as F1 instead of E0, and set the frequency with command 00
// instead of 05. The field is still five BCD bytes, lowest pair first.
TEST_F(CivTest, WjCsmaFrames) {
  UseType(145);
  WJCSMA_SetFrequency(5000000);
  WJCSMA_RemoteOn();
  WJCSMA_RemoteOff();
  EXPECT_EQ(TakeFrames(), "FE FE 10 F1 00 00 00 00 05 00 FD | FE FE 10 F1 37 01 FD | FE FE 10 F1 37 00 FD");
  const std::pair<int, const char*> modes[] = {{0, "00 03"}, {1, "01 03"}, {2, "03 02"},  {3, "05 04"},
                                               {4, "05 05"}, {5, "02 04"}, {11, "03 01"}, {15, "06 03"},
                                               {9, "00 03"}, {21, "00 03"}, {22, "01 03"}};
  // The mode command is 01 and takes two data bytes, both chosen by the mode. Codes 9 and 21 give
  // the same pair as 0, and 22 the same as 1.
  for (auto& m : modes) {
    WJCSMA_SetMode(m.first);
    EXPECT_EQ(TakeFrames(), std::string("FE FE 10 F1 01 ") + m.second + " FD") << m.first;
  }
}

// Only a complete frame from the radio with FB or FA may release the next command. A rejection
// counts too, or one refused command would hold up the queue. The echo of our own frame must not
// count, since the radio has not answered yet. Incomplete frames leave both commands waiting.
TEST_F(CivTest, ReplyHandling) {
  UseType(7);
  struct ReplyCase {
    std::vector<uint8_t> reply;
    int waitingAfter;  // of the two commands queued
    const char* what;
  } cases[] = {
      {{0xFE, 0xFE, 0xE0, 0x4E, 0xFB, 0xFD}, 1, "FB acknowledges"},
      {{0xFE, 0xFE, 0xE0, 0x4E, 0xFA, 0xFD}, 1, "FA rejects"},
      {{0xFE, 0xFE, 0x4E, 0xE0, 0x05, 0x00, 0x50, 0x20, 0x14, 0x00, 0xFD}, 2, "own echo"},
      {{0xFE, 0xFE, 0xE0, 0x4E, 0xFB}, 2, "no FD"},
      {{0xFE, 0xFE, 0xE0, 0xFB, 0xFD}, 2, "too short"},
      {{0x00, 0xFE, 0xE0, 0x4E, 0xFB, 0xFD}, 2, "no preamble"},
  };
  for (auto& c : cases) {
    // Starting from an empty queue keeps the count of one row from depending on the row before.
    Radio_CatQueue().Reset();
    Civ_SetFrequency(14205000);
    Civ_PttOn();
    // With any other count the comparison after the reply would mean nothing, so the test stops
    // here.
    ASSERT_EQ(Radio_CatQueue().Waiting(), 2);
    Civ_OnReply(c.reply.data(), static_cast<int>(c.reply.size()));
    EXPECT_EQ(Radio_CatQueue().Waiting(), c.waitingAfter) << c.what;
    // The other two handlers get the same replies, malformed ones included, but their effect on
    // the queue is not checked. They run after the count is compared because they might change it.
    GenericIcom_OnReply(c.reply.data(), static_cast<int>(c.reply.size()));
    WJCSMA_OnReply(c.reply.data(), static_cast<int>(c.reply.size()));
    TakeFrames();
  }
}

}  // namespace
