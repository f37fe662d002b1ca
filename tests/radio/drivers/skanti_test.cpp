// Skanti TRP8250: the commands byte for byte (characters written out by
// hand) and the pacing, one byte per timer expiry, read off a virtual
// timeline: when each byte left the station, counted on the station side.
#include "radio/drivers/skanti.h"

#include <utility>
#include <vector>

#include "core/events.h"
#include "core/soft_timer.h"
#include "driver_capture.h"
#include "fake_clock.h"
#include "radio/drivers/driver_frame.h"

namespace {

class SkantiTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    UseType(RADIO_TRP8250);
    Skanti_Reset();
  }
  void TearDown() override {
    Skanti_Reset();
    DriverTest::TearDown();
  }
  static ChannelRecord Channel(int rx) {
    ChannelRecord r{};
    r.number = 5;
    r.rxFrequency = rx;
    r.txFrequency = rx;
    return r;
  }
  // Runs the clock for ms and returns when each byte was written (ms since
  // the start of the clock).
  std::vector<int> Timeline(FakeClock& clock, int ms, long* written) {
    std::vector<int> at;
    for (int t = 0; t < ms; t += 10) {
      clock.Tick();
      const long now = Radio_CatQueue().Written();
      for (; *written < now; ++*written) at.push_back(clock.Now());
    }
    return at;
  }
  // Everything the station wrote, once the pacing is done.
  std::string Drained(FakeClock& clock, size_t n) {
    clock.Advance(400 * static_cast<int>(n) + 400);
    EXPECT_FALSE(Skanti_HoldsBytes());
    return Hex(pty_.ReadFromStation(1000, n));
  }
};

TEST_F(SkantiTest, TuneIsPacedSixtyMsPerByteAndThreeHundredAfterTheCommand) {
  FakeClock clock;
  ChannelRecord r = Channel(8291000);
  const long start = Radio_CatQueue().Written();
  Skanti_SetChannel(&r);
  Skanti_Mute();
  long written = start;
  // The colon goes out at once, before the first tick.
  EXPECT_EQ(Radio_CatQueue().Written(), start + 1);
  ++written;
  const std::vector<int> at = Timeline(clock, 1000, &written);
  EXPECT_EQ(at, (std::vector<int>{60, 120, 180, 240, 300, 360, 420, 720}));
  EXPECT_EQ(Hex(pty_.ReadFromStation(1000, 9)), "3A 30 38 32 39 31 30 0D 6C");
  EXPECT_EQ(Skanti_LastFrequency(), 8291000u);
  EXPECT_FALSE(Skanti_HoldsBytes());
}

TEST_F(SkantiTest, NakEmptiesTheQueueAndRestarts) {
  FakeClock clock;
  ChannelRecord r = Channel(8291000);
  const long start = Radio_CatQueue().Written();
  Skanti_SetChannel(&r);
  long written = start + 1;
  EXPECT_EQ(Timeline(clock, 120, &written), (std::vector<int>{60, 120}));
  // An ACK changes nothing, and no reply releases the command in flight.
  const uint8_t ack[] = {0x06, 0x00};
  Radio_OnReply(ack, 1);
  EXPECT_EQ(Skanti_QueuedBytes(), 5);
  const int waiting = Radio_CatQueue().Waiting();
  const uint8_t nak[] = {'?', 0x15, 0x00};
  Radio_OnReply(nak, 2);
  // 01 is handed on at once but waits behind the byte in flight, which its
  // 50 ms timer releases at 170; the CR behind it waits likewise.
  EXPECT_EQ(Radio_CatQueue().Waiting(), waiting + 1);
  EXPECT_EQ(Skanti_QueuedBytes(), 3);
  written = start + 3;
  EXPECT_EQ(Timeline(clock, 1000, &written), (std::vector<int>{170, 220, 480, 540}));
  EXPECT_EQ(Hex(pty_.ReadFromStation(1000, 7)), "3A 30 38 01 0D 02 0D");
  EXPECT_FALSE(Skanti_HoldsBytes());
}

TEST_F(SkantiTest, ACommandThatDoesNotFitIsDropped) {
  std::vector<uint8_t> big(998, 'M');
  Skanti_Send(big.data(), 998);  // the first byte leaves at once
  EXPECT_EQ(Skanti_QueuedBytes(), 997);
  const uint8_t two[] = {'L', 'L'};
  Skanti_Send(two, 2);  // 1000 bytes would be held: dropped
  EXPECT_EQ(Skanti_QueuedBytes(), 997);
  Skanti_Send(two, 1);  // 999 are
  EXPECT_EQ(Skanti_QueuedBytes(), 998);
}

TEST_F(SkantiTest, SetUpMemoryMutingCloseAndAntenna) {
  FakeClock clock;
  Skanti_Init();
  EXPECT_EQ(Drained(clock, 6), "01 02 6C 4B 58 42");
  ChannelRecord r = Channel(14205000);
  Skanti_TuneAntenna();  // nothing tuned yet: nothing to tune for
  Skanti_SetChannel(&r);
  Skanti_TuneAntenna();
  EXPECT_EQ(Drained(clock, 16), "3A 31 34 32 30 35 30 0D 3B 31 34 32 30 35 30 0D");
  Skanti_SelectMemory(12);
  Skanti_SelectMemory(0);
  Skanti_SelectMemory(99);
  Skanti_Mute();
  Skanti_Unmute();
  Skanti_Close();
  EXPECT_EQ(Drained(clock, 12), "3C 01 02 3C 00 00 3C 09 09 6C 6B 10");
}

TEST_F(SkantiTest, WhatTheFieldsCannotHoldIsNotSent) {
  Db_SetTraceCommands(1);
  ChannelRecord zero = Channel(0);
  ChannelRecord big = Channel(100000000);
  ChannelRecord ok = Channel(99999900);
  Skanti_SetChannel(&ok);
  EXPECT_EQ(Skanti_LastFrequency(), 99999900u);
  Skanti_Reset();
  Radio_CatQueue().Reset();
  Skanti_SetChannel(&zero);
  Skanti_SetChannel(&big);
  Skanti_SelectMemory(100);
  Skanti_SelectMemory(-1);
  EXPECT_FALSE(Skanti_HoldsBytes());
  EXPECT_EQ(Skanti_LastFrequency(), 0u);
  const std::string text = Display_GetEventText();
  EXPECT_NE(text.find("[Skanti receive frequency 100000000 Hz does not fit six digits: not sent]"), std::string::npos);
  EXPECT_NE(text.find("[Skanti memory channel 100 does not fit two digits: not sent]"), std::string::npos);
}

TEST_F(SkantiTest, LibraryAndTransmitPoll) {
  FakeClock clock;
  Skanti_SendL();
  Skanti_SendM();
  Skanti_SendY();
  ChannelRecord r = Channel(7100000);
  r.number = 42;
  Skanti_StoreChannel(&r);
  EXPECT_EQ(Drained(clock, 13), "4C 4D 59 3A 30 37 31 30 30 30 0D 64 2A");
  Skanti_StartTxPoll();
  EXPECT_TRUE(Timer_IsRunning(EV_SKANTI_TX_POLL_TIMER));
  EXPECT_EQ(Hex(pty_.ReadFromStation(1000, 1)), "22");
  // Each expiry queues the at sign and starts the 4 s again.
  clock.Advance(3990);
  EXPECT_TRUE(pty_.ReadFromStation(20).empty());
  clock.Advance(10);
  EXPECT_TRUE(Timer_IsRunning(EV_SKANTI_TX_POLL_TIMER));
  EXPECT_EQ(Hex(pty_.ReadFromStation(1000, 1)), "40");
  clock.Advance(4000);
  EXPECT_EQ(Hex(pty_.ReadFromStation(1000, 1)), "40");
  Skanti_StopTxPoll();
  EXPECT_FALSE(Timer_IsRunning(EV_SKANTI_TX_POLL_TIMER));
  EXPECT_EQ(Drained(clock, 1), "23");
  clock.Advance(8000);
  EXPECT_TRUE(pty_.ReadFromStation(30).empty());
}

}  // namespace
