// The answering station's wait for the acknowledgement: channel activity
// extends it by TWR, but only a few times, so noise or a busy channel cannot
// hold the station in the handshake for ever.
#include "link_fixture.h"

#include "audio/fsk8.h"

using namespace linktest;

namespace {

// BOB's book entry: TWR 2048 ms, second reply value 1045 ms.
constexpr int kTwrMs = 2048;
constexpr int kTwrtMs = 2048 + 1045;
constexpr int kMaxExtensions = 3;
constexpr int kMargin = 100;  // a few ticks either side of an expiry

const char kLinkedBob[] = "[12:00:00][FRQ 07001000][LINKED  ][BOB            ]\n";

class TwrCapTest : public LinkTest {
 public:
  void TearDown() override {
    FskDemod_ClearWordSync();
    LinkTest::TearDown();
  }
  // BOB calls; this station answers and is left waiting for the
  // acknowledgement, at the moment the response has been sent.
  static void AnswerBob() {
    LinkSm_PostEvent(EV_RX_FRAME_BEGIN);
    Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
    ASSERT_EQ(State(), LS_IND_WAIT_COMPLETION_OF_RESPONSE);
    ASSERT_TRUE(StepUntil(LS_IND_WAIT_ACKNOWLEDGEMENT, 2000));
    ASSERT_TRUE(TimerRunning(EV_TWR_TIMER));
    Take();
  }
  // Word sync held by the demodulator: the strongest channel activity.
  static void Busy(bool on) {
    if (on) FskDemod_SetWordSync();
    else FskDemod_ClearWordSync();
    ASSERT_EQ(FskDemod_GetActivity() != 0, on);
  }
};

}  // namespace

TEST_F(TwrCapTest, QuietChannelEndsTheWaitAfterTwrt) {
  AnswerBob();
  Busy(false);
  Step(kTwrtMs - kMargin);
  EXPECT_EQ(State(), LS_IND_WAIT_ACKNOWLEDGEMENT);
  Step(2 * kMargin);
  EXPECT_EQ(State(), LS_SCANNING_STOPPED);
  EXPECT_FALSE(TimerRunning(EV_TWR_TIMER));
  EXPECT_EQ(LinkedTable_Count(), 0);
}

TEST_F(TwrCapTest, ActivityExtendsTheWaitAtMostThreeTimes) {
  AnswerBob();
  Busy(true);
  // TWRT, then one TWR per extension, while the channel stays busy.
  const int end = kTwrtMs + kMaxExtensions * kTwrMs;  // 9237 ms
  Step(kTwrtMs + kMargin);
  EXPECT_EQ(State(), LS_IND_WAIT_ACKNOWLEDGEMENT) << "first extension";
  Step(end - kTwrtMs - 2 * kMargin);
  EXPECT_EQ(State(), LS_IND_WAIT_ACKNOWLEDGEMENT) << "third extension still running";
  Step(2 * kMargin);
  // Still busy, but the cap is reached: back where the call found the
  // station, without a link, a message or a link-up script.
  EXPECT_EQ(State(), LS_SCANNING_STOPPED);
  EXPECT_FALSE(TimerRunning(EV_TWR_TIMER));
  EXPECT_EQ(LinkedTable_Count(), 0);
  auto lines = Take();
  EXPECT_FALSE(Printed(lines, "[LINKED  ]"));
  EXPECT_TRUE(g_commandFiles.empty());
  // Nothing more happens on the busy channel afterwards.
  Step(3 * kTwrMs);
  EXPECT_EQ(State(), LS_SCANNING_STOPPED);
}

TEST_F(TwrCapTest, AcknowledgementDuringAnExtensionLinks) {
  AnswerBob();
  Busy(true);
  Step(kTwrtMs + 2 * kTwrMs - kMargin);  // inside the second extension
  ASSERT_EQ(State(), LS_IND_WAIT_ACKNOWLEDGEMENT);
  Busy(false);
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  EXPECT_EQ(State(), LS_LINKED_IDLE);
  EXPECT_TRUE(Printed(Take(), kLinkedBob));
  EXPECT_EQ(LinkedTable_Count(), 1);
}

TEST_F(TwrCapTest, ActivityThatStopsEndsTheWaitAtTheNextExpiry) {
  AnswerBob();
  Busy(true);
  Step(kTwrtMs + kMargin);  // one extension taken
  ASSERT_EQ(State(), LS_IND_WAIT_ACKNOWLEDGEMENT);
  Busy(false);
  Step(kTwrMs - 2 * kMargin);
  EXPECT_EQ(State(), LS_IND_WAIT_ACKNOWLEDGEMENT);
  Step(2 * kMargin);
  EXPECT_EQ(State(), LS_SCANNING_STOPPED);
}

TEST_F(TwrCapTest, EveryAnsweredCallGetsItsOwnExtensions) {
  AnswerBob();
  Busy(true);
  Step(kTwrtMs + kMaxExtensions * kTwrMs + kMargin);
  ASSERT_EQ(State(), LS_SCANNING_STOPPED);
  // A new call is answered: the count starts again, so its wait is as long.
  Busy(false);
  AnswerBob();
  Busy(true);
  Step(kTwrtMs + kMaxExtensions * kTwrMs - kMargin);
  EXPECT_EQ(State(), LS_IND_WAIT_ACKNOWLEDGEMENT);
  Step(2 * kMargin);
  EXPECT_EQ(State(), LS_SCANNING_STOPPED);
}
