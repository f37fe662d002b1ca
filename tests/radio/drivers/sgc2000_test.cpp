// SGC-2000 frames byte for byte (checksums added up by hand), its reply
// rules, and the BREAK wake-up before each group of commands on the CAT
// port, stepped with virtual soft-timer ticks.
#include "radio/drivers/sgc2000.h"

#include <chrono>

#include "driver_capture.h"
#include "fake_clock.h"
#include "radio/drivers/driver_frame.h"

namespace {

class Sgc2000Test : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    UseType(RADIO_SGC2000);
  }
  static ChannelRecord Channel(int number, int rx, int tx, int mode) {
    ChannelRecord r{};
    r.number = static_cast<uint8_t>(number);
    r.rxFrequency = rx;
    r.txFrequency = tx;
    r.rxMode = mode;
    r.txMode = mode;
    return r;
  }
  // A reply as the serial poll hands it on: its bytes, the terminator 00
  // (counted) and the zero stored behind it.
  void Reply(std::initializer_list<uint8_t> bytes) {
    std::vector<uint8_t> b(bytes);
    b.push_back(0);
    b.push_back(0);
    SGC2000_OnReply(b.data(), static_cast<int>(bytes.size()) + 1);
  }
};

TEST_F(Sgc2000Test, FrequencyFieldLeastSignificantPairFirst) {
  uint8_t f[3];
  ASSERT_TRUE(SGC2000_FrequencyField(14205000, f));
  EXPECT_EQ(Hex({f, f + 3}), "50 20 14");
  ASSERT_TRUE(SGC2000_FrequencyField(99999900, f));
  EXPECT_EQ(Hex({f, f + 3}), "99 99 99");
  // The 10 MHz digit has no room for a hundreds digit.
  EXPECT_FALSE(SGC2000_FrequencyField(100000000, f));
}

TEST_F(Sgc2000Test, ChannelMemoryAndKeyFrames) {
  ChannelRecord usb = Channel(1, 14205000, 14205000, MODE_USB);
  SGC2000_SetChannel(&usb);
  EXPECT_EQ(TakeFrames(), "08 85 50 20 14 50 20 14 41 CE");
  ChannelRecord lsb = Channel(5, 7100000, 7150000, MODE_LSB);
  SGC2000_SetChannel(&lsb);
  EXPECT_EQ(TakeFrames(), "08 85 00 10 07 00 15 07 61 19");
  SGC2000_SelectMemory(7);
  SGC2000_SelectMemory(42);
  SGC2000_SendOp93();
  EXPECT_EQ(TakeFrames(), "03 81 07 00 88 | 03 81 42 00 C3 | 01 93 93");
}

TEST_F(Sgc2000Test, ModeBytes) {
  const int modes[] = {MODE_LSB, MODE_USB, MODE_CW, MODE_FM, MODE_AM, MODE_FSK, MODE_CWR, MODE_RTTY, MODE_USB_D, 99};
  const uint8_t bytes[] = {0x61, 0x41, 0xE1, 0x81, 0x01, 0x91, 0xC1, 0x41, 0x41, 0x41};
  for (size_t i = 0; i < std::size(modes); ++i) EXPECT_EQ(SGC2000_ModeByte(modes[i]), bytes[i]) << modes[i];
}

TEST_F(Sgc2000Test, WhatTheFieldsCannotHoldIsNotSent) {
  Db_SetTraceCommands(1);
  ChannelRecord high = Channel(1, 144000000, 7000000, MODE_USB);
  ChannelRecord highTx = Channel(1, 7000000, 144000000, MODE_USB);
  SGC2000_SetChannel(&high);
  SGC2000_SetChannel(&highTx);
  SGC2000_SetChannel(nullptr);
  SGC2000_SelectMemory(100);
  SGC2000_SelectMemory(-1);
  EXPECT_EQ(TakeFrames(), "");
  const std::string text = Display_GetEventText();
  EXPECT_NE(text.find("[SGC2000 receive frequency 144000000 Hz does not fit the radio's field: not sent]"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[SGC2000 memory channel 100 outside 0..99: not sent]"), std::string::npos) << text;
}

TEST_F(Sgc2000Test, LibraryFrames) {
  ChannelRecord same = Channel(12, 14205000, 14205000, MODE_USB);
  ChannelRecord split = Channel(12, 14205000, 14206000, MODE_LSB);
  SGC2000_StoreChannel(&same);
  SGC2000_StoreChannel(&split);
  EXPECT_EQ(TakeFrames(), "0A 84 12 00 50 20 14 50 20 14 41 DF | 0A 84 12 00 50 20 14 60 20 14 65 13");
  SGC2000_Send80();
  SGC2000_Send8D(false);
  SGC2000_Send8D(true);
  SGC2000_Send88();
  SGC2000_Send82();
  EXPECT_EQ(TakeFrames(), "01 80 80 | 02 8D 41 CE | 02 8D 49 D6 | 11 88 88 | 00 82 18 41 59");
}

TEST_F(Sgc2000Test, ARepliesFirstByteBelowTenReleasesTheQueue) {
  SGC2000_SendOp93();
  SGC2000_SendOp93();
  ASSERT_EQ(Radio_CatQueue().Waiting(), 2);
  Reply({0x10, 0x93, 0x93});
  EXPECT_EQ(Radio_CatQueue().Waiting(), 2);
  Reply({0x0F});
  EXPECT_EQ(Radio_CatQueue().Waiting(), 1);
  TakeFrames();
}

TEST_F(Sgc2000Test, DateAndTimeRead) {
  SGC2000_ReadDateTime();
  EXPECT_EQ(TakeFrames(), "01 97 97");
  Reply({0x04, 0x81, 0x25, 0x12, 0x24, 0xDD});  // a checksum one off: not read
  EXPECT_EQ(TakeFrames(), "");
  EXPECT_FALSE(SGC2000_LastDateTime().dateRead);
  Reply({0x04, 0x81, 0x25, 0x12, 0x24, 0xDC});
  EXPECT_EQ(TakeFrames(), "01 96 96");
  Reply({0x04, 0x81, 0x13, 0x45, 0x30, 0x09});
  EXPECT_EQ(TakeFrames(), "");
  const Sgc2000DateTime t = SGC2000_LastDateTime();
  EXPECT_TRUE(t.dateRead && t.timeRead);
  EXPECT_EQ(t.day, 25);
  EXPECT_EQ(t.month, 12);
  EXPECT_EQ(t.year, 2024);
  EXPECT_EQ(t.hour, 13);
  EXPECT_EQ(t.minute, 45);
  EXPECT_EQ(t.second, 30);
  // Years 70..99 are of the last century; with no read going on an 81
  // reply changes nothing.
  SGC2000_ReadDateTime();
  Reply({0x04, 0x81, 0x01, 0x02, 0x99, 0x1D});
  EXPECT_EQ(SGC2000_LastDateTime().year, 1999);
  Reply({0x04, 0x81, 0x00, 0x00, 0x00, 0x81});
  Reply({0x04, 0x81, 0x02, 0x03, 0x04, 0x8A});
  EXPECT_EQ(SGC2000_LastDateTime().day, 1);
  TakeFrames();
  // A short reply is read no further than it goes.
  SGC2000_ReadDateTime();
  Reply({0x81});
  Reply({0x04, 0x81, 0x25});
  EXPECT_EQ(SGC2000_LastDateTime().day, 1);
  EXPECT_EQ(TakeFrames(), "");
}

// The wake-up timeline: the tune starts a 10 ms timer, its expiry raises
// BREAK for one tick, then BREAK drops, 100 ms pass and the frame follows.
TEST_F(Sgc2000Test, TuneIsPrecededByBreakAndAPause) {
  FakeClock clock;
  ChannelRecord* ch = MakeChannel(5, 14205000, MODE_USB, 14205000, MODE_USB);
  const long start = Radio_CatQueue().Written();
  Radio_TuneChannel(ch);
  EXPECT_FALSE(CatPort.Break());
  EXPECT_EQ(Radio_CatQueue().Written(), start);
  clock.Tick();  // 10 ms
  EXPECT_TRUE(CatPort.Break());
  EXPECT_EQ(Radio_CatQueue().Written(), start);
  const auto before = std::chrono::steady_clock::now();
  clock.Tick();  // 20 ms: BREAK off, the pause, the frame
  const auto took = std::chrono::steady_clock::now() - before;
  EXPECT_FALSE(CatPort.Break());
  EXPECT_GE(took, std::chrono::milliseconds(100));
  EXPECT_EQ(Radio_CatQueue().Written(), start + 10);
  EXPECT_EQ(Hex(pty_.ReadFromStation(500, 10)), "08 85 50 20 14 50 20 14 41 CE");
  // With memory channels the same wake-up carries the memory number.
  Cfg()->radioMemoryChannels = 1;
  Radio_TuneChannel(ch);
  clock.Tick();
  EXPECT_TRUE(CatPort.Break());
  clock.Tick();
  EXPECT_FALSE(CatPort.Break());
  clock.Advance(50);
  EXPECT_EQ(Hex(pty_.ReadFromStation(500, 5)), "03 81 05 00 86");
}

TEST_F(Sgc2000Test, KeyingWakesTheRadioEachTime) {
  FakeClock clock;
  Cfg()->pttUseCat = 1;
  MakeChannel(5, 14205000, MODE_USB, 14205000, MODE_USB);
  Db_SetCurrentChannel(5);
  Radio_PttOn();
  EXPECT_TRUE(CatPort.Break());  // at once, then 10 ms
  clock.Tick();
  EXPECT_FALSE(CatPort.Break());
  Radio_PttOff();
  EXPECT_TRUE(CatPort.Break());
  clock.Tick();
  EXPECT_FALSE(CatPort.Break());
  clock.Advance(50);  // the silent radio's first frame times out, the second follows
  EXPECT_EQ(Hex(pty_.ReadFromStation(500, 6)), "01 93 93 01 93 93");
}

TEST_F(Sgc2000Test, SetUpWakesTheRadioAndSendsNothing) {
  FakeClock clock;
  Cfg()->pttUseCat = 0;
  Radio_Setup();
  EXPECT_FALSE(CatPort.Break());
  clock.Tick();
  EXPECT_TRUE(CatPort.Break());
  clock.Tick();
  EXPECT_FALSE(CatPort.Break());
  EXPECT_NE(Display_GetEventText().find("[Radio Setup: SGC2000 has been initialized]\n"), std::string::npos);
  EXPECT_TRUE(pty_.ReadFromStation(50).empty());
}

}  // namespace
