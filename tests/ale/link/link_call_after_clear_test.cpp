// A call typed after this station cleared a link: the clear left THIS WAS
// as the terminator of the last frame; the new call must still end THIS IS
// and wait for the answer.
#include "link_fixture.h"

#include "core/api_queue.h"

using namespace linktest;

namespace {

void CommandLineCall(int type, const char *address, const char *text) {
  const int len = text ? static_cast<int>(std::strlen(text)) : 0;
  ApiEvent *ev = Api_AllocEvent(len);
  ASSERT_NE(ev, nullptr);
  ev->type = type;
  ev->arg = 0;
  ev->subCode = 0;
  ev->addressCount = 1;
  std::snprintf(ev->addresses[0], API_ADDRESS_SIZE, "%s", address);
  if (len > 0) std::memcpy(ev->payload, text, static_cast<size_t>(len));
  Api_PostEvent(ev);
}

void LinkWithBobThenClear() {
  AleFrame_SetTerminatorThisIs();
  ASSERT_EQ(Ale_CallAddress("BOB", ""), 1);
  ASSERT_TRUE(LinkTest::StepUntil(LS_IND_WAIT_RESPONSE, 10000));
  LinkTest::Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  ASSERT_TRUE(LinkTest::StepUntil(LS_LINKED_IDLE, 2000));
  ASSERT_EQ(Ale_ClearAddress("BOB", ""), 1);
  ASSERT_TRUE(LinkTest::StepUntil(LS_SCANNING_STOPPED, 3000));
  ASSERT_EQ(AleFrame_GetTerminator(), 3);  // the clear ended THIS WAS
  LinkTest::Take();
}

}  // namespace

TEST_F(LinkTest, CallTypedAfterAClearWaitsForTheAnswer) {
  LinkWithBobThenClear();
  CommandLineCall(API_EV_CALL, "BOB", nullptr);
  ASSERT_TRUE(StepUntil(LS_IND_WAIT_COMPLETION_OF_CALL, 5000));
  EXPECT_EQ(AleFrame_GetTerminator(), 5);
  ASSERT_TRUE(StepUntil(LS_IND_WAIT_RESPONSE, 5000));
  EXPECT_TRUE(TimerRunning(EV_TWRT_TIMER));
  // Unanswered, it fails as a call does.
  Step(4000);
  EXPECT_TRUE(Printed(Take(), "[FAILED  ][BOB "));
}

TEST_F(LinkTest, MessageCallTypedAfterAClearWaitsForTheAnswer) {
  LinkWithBobThenClear();
  CommandLineCall(API_EV_CALL_WITH_MESSAGE, "BOB", "HELLO");
  ASSERT_TRUE(StepUntil(LS_IND_WAIT_COMPLETION_OF_CALL, 5000));
  EXPECT_EQ(AleFrame_GetTerminator(), 5);
  ASSERT_TRUE(StepUntil(LS_IND_WAIT_RESPONSE, 5000));
}
