// Kachina 505DSP frames byte for byte. The tuning words come from the
// published examples (14 205 000 Hz, 3 500 000 Hz) and from the formula
// worked out apart from the driver.
#include "radio/drivers/kachina.h"

#include "core/events.h"
#include "core/soft_timer.h"
#include "driver_capture.h"
#include "radio/drivers/driver_frame.h"

namespace {

class KachinaTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    Timer_ResetForTest();
    UseType(RADIO_K505DSP);
  }
  void TearDown() override {
    Timer_ResetForTest();
    DriverTest::TearDown();
  }
  // The frames are written at once, outside the queue: what reached the
  // radio, as hexadecimal.
  std::string Sent(size_t n) {
    EXPECT_EQ(Radio_CatQueue().Waiting(), 0);
    return Hex(pty_.ReadFromStation(500, n));
  }
  // Nothing more arrives.
  bool Quiet() { return pty_.ReadFromStation(30).empty(); }
};

TEST_F(KachinaTest, TuningWords) {
  uint32_t w = 0;
  ASSERT_TRUE(K505DSP_TuningWord(14205000, &w));
  EXPECT_EQ(w, 199548207u);
  ASSERT_TRUE(K505DSP_TuningWord(405000000, &w));
  EXPECT_EQ(w, 0x3FFFFFFFu);
  // One hertz more needs bit 30, which the frame does not carry.
  EXPECT_FALSE(K505DSP_TuningWord(405000001, &w));
  EXPECT_FALSE(K505DSP_TuningWord(4294967295u, &w));
}

TEST_F(KachinaTest, FrequencyFrames) {
  K505DSP_SetFrequency(14205000);
  EXPECT_EQ(Sent(7), "02 52 4B E4 DD 2F 03");
  K505DSP_SetFrequency(3500000);
  EXPECT_EQ(Sent(7), "02 52 4A 77 77 77 03");
  K505DSP_SetTxFrequency(7150000);
  EXPECT_EQ(Sent(7), "02 54 4A F4 0D A7 03");
  Db_SetTraceCommands(1);
  K505DSP_SetFrequency(405000001);
  EXPECT_TRUE(Quiet());
  EXPECT_NE(
      Display_GetEventText().find("[K505DSP receive frequency 405000001 Hz does not fit the tuning word: not sent]"),
      std::string::npos);
}

TEST_F(KachinaTest, ModeFrames) {
  const struct {
    int mode;
    const char* frames;
  } cases[] = {
      {MODE_LSB, "02 42 02 03 02 4D 05 03"}, {MODE_USB, "02 42 02 03 02 4D 04 03"},
      {MODE_CW, "02 4D 02 03"},              {MODE_CWR, "02 4D 02 03"},
      {MODE_FM, "02 4D 03 03"},              {MODE_FMW, "02 4D 03 03"},
      {MODE_AM, "02 4D 01 03"},              {MODE_LSB_D, "02 42 01 03 02 4D 04 03"},
      {MODE_USB_D, "02 42 01 03 02 4D 04 03"}, {MODE_RTTY, "02 42 01 03 02 4D 04 03"},
  };
  for (const auto& c : cases) {
    K505DSP_SetMode(c.mode);
    EXPECT_EQ(Sent(std::string(c.frames).size() / 3 + 1), c.frames) << c.mode;
  }
  EXPECT_TRUE(Quiet());
}

TEST_F(KachinaTest, FilterCodes) {
  const int widths[] = {35, 27, 24, 21, 17, 10, 5, 2, 1, 30, 0};
  const uint8_t codes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 1};
  for (size_t i = 0; i < std::size(widths); ++i) EXPECT_EQ(K505DSP_FilterCode(widths[i]), codes[i]) << widths[i];
  K505DSP_SetFilter(10);
  EXPECT_EQ(Sent(4), "02 42 06 03");
}

TEST_F(KachinaTest, VolumeIsScaledInIntegers) {
  K505DSP_SetVolume(100);
  K505DSP_SetVolume(0);
  K505DSP_SetVolume(77);   // 19635 / 100
  K505DSP_SetVolume(200);  // above the radio's scale: its top
  K505DSP_SetVolume(-3);
  EXPECT_EQ(Sent(20), "02 56 FF 03 02 56 00 03 02 56 C4 03 02 56 FF 03 02 56 00 03");
}

TEST_F(KachinaTest, KeyingKeepAliveAndLibrary) {
  K505DSP_PttOn();
  K505DSP_PttOff();
  K505DSP_SendKeepAlive();
  K505DSP_SendG(true);
  K505DSP_SendG(false);
  K505DSP_SendP(true);
  K505DSP_SendW(0x1FE);
  EXPECT_EQ(Sent(28), "02 78 01 03 02 78 00 03 02 64 00 03 02 47 01 03 02 47 00 03 02 70 01 03 02 57 FE 03");
  ChannelRecord r{};
  r.rxFrequency = 3500000;
  r.txFrequency = 14205000;
  r.txMode = MODE_AM;
  K505DSP_SetChannel(&r);
  EXPECT_EQ(Sent(18), "02 52 4A 77 77 77 03 02 54 4B E4 DD 2F 03 02 4D 01 03");
}

// The set-up sends the keep-alive and starts its timer; every expiry sends
// it again and restarts the 15 s.
TEST_F(KachinaTest, KeepAliveEveryFifteenSeconds) {
  K505DSP_KeepAliveStep();
  EXPECT_EQ(Sent(4), "02 64 00 03");
  EXPECT_TRUE(Timer_IsRunning(EV_RADIO_TX_POLL_TIMER));
  for (int i = 0; i < 1499; ++i) Timer_OnTick();
  EXPECT_TRUE(Timer_IsRunning(EV_RADIO_TX_POLL_TIMER));
  Timer_OnTick();
  EXPECT_FALSE(Timer_IsRunning(EV_RADIO_TX_POLL_TIMER));
  Radio_OnTxPollTimer();
  EXPECT_EQ(Sent(4), "02 64 00 03");
  EXPECT_TRUE(Timer_IsRunning(EV_RADIO_TX_POLL_TIMER));
  // The other radio timers and replies send nothing.
  Radio_OnTimer(EV_SKANTI_TIMER);
  const uint8_t reply[] = {0x02, 'x', 0x03, 0x00};
  Radio_OnReply(reply, 3);
  EXPECT_TRUE(Quiet());
}

}  // namespace
