// Two ALE engines in one process, each in a context of its own: its own
// address, channels, current channel, scanning flag, address book with the
// link quality it measures, soft timers and console lines; the settings of
// the station database (timing, keys) are shared. What one transmits is taken off its transmit queue as symbols, read
// back into words by the word decoder's steps and handed to the other as
// received words; time is stepped by hand. The links below can only be made if
// every layer's state really belongs to its engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../fresh_engine.h"
#include "ale/frame/ale_frame.h"
#include "ale/frame/rx_call.h"
#include "ale/frame/rx_parser.h"
#include "ale/link/calls.h"
#include "ale/link/link_sm.h"
#include "ale/lp/lp.h"
#include "ale/word/ale_word.h"
#include "ale/word/word_decoder.h"
#include "core/api_queue.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/events.h"
#include "core/safe_queue.h"
#include "core/soft_timer.h"
#include "core/tod.h"
#include "station/ale_context.h"
#include "station/api_dispatch.h"
#include "two_engines.h"

namespace {

using namespace twoeng;

class TwoEngines : public ::testing::Test {
 protected:
  void SetUp() override {
    g_nowMs = 0;
    Db_SetScanGroup(0);
    Db_SetPttDelay(50);
    Db_SetListenTime(10);
    Db_SetCallAttemptsAllChannels(1);
    Db_SetCallAttemptsBestChannel(1);
    Db_DisableLqa();
    Db_DisableAqc();
    for (Side *s : {&a_, &b_}) InitSide(*s);
  }
  void TearDown() override {
    while (auto *ev = static_cast<ApiEvent *>(Queue_Pop(Api_GetQueue()))) Api_FinishEvent(ev);
  }

  void Protect() {
    Db_SetLpEnabled(1);
    LpKeySlot *k = Db_GetLpKey(1);
    k->keyHigh = 0x123456;
    k->keyLow = static_cast<int32_t>(0x789ABCDE);
    k->levels = 1 << AL2;
    k->inUse = 1;
    a_.SetLpKey(1);
    b_.SetLpKey(1);
  }

  // The frame `from` has queued goes on the air: its blocks read back into
  // words, its end of transmission, then the words at the other station, each
  // at the time its last symbol arrived, and the noise after the frame.
  void Air(Side &from, Side &to) { OnAir(from, to); }

  void Tick() {
    g_nowMs += kTickMs;
    a_.Tick();
    b_.Tick();
    Air(a_, b_);
    Air(b_, a_);
    while (auto *ev = static_cast<ApiEvent *>(Queue_Pop(Api_GetQueue()))) {
      linkedNotices_ += ev->type == API_EV_MSG_LINKED ? 1 : 0;
      Api_FinishEvent(ev);
    }
  }
  // Steps until both stations are in `state` (at most ms); true when they are.
  bool StepUntilBoth(int state, int ms) {
    for (int t = 0; t < ms; t += kTickMs) {
      if (a_.State() == state && b_.State() == state) return true;
      Tick();
    }
    return a_.State() == state && b_.State() == state;
  }
  bool StepUntilBothScanning(int ms) {
    for (int t = 0; t < ms; t += kTickMs) {
      if (Scanning(a_) && Scanning(b_)) return true;
      Tick();
    }
    return Scanning(a_) && Scanning(b_);
  }
  static bool Scanning(Side &s) {
    AleEngine::Scope scope(s.Engine());
    return LinkSm_IsInScanStates() == 1;
  }
  // A's words as handed to its transmitter, while it does something.
  template <class Do>
  void AtA(Do what) {
    AleEngine::Scope scope(a_.Engine());
    g_tapped = &a_;
    AleTx_SetWordTapForTest(Tap);
    what();
  }

  // Call, link, AMD on the link, clear, scanning again: the same whatever the
  // protection.
  void CallSendClear() {
    AtA([] { Ale_CallAddress("BBB", ""); });
    ASSERT_TRUE(StepUntilBoth(LS_LINKED_IDLE, 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
    EXPECT_TRUE(a_.Printed("LINKED BBB")) << a_.Lines();
    EXPECT_TRUE(b_.Printed("LINKED AAA")) << b_.Lines();
    EXPECT_EQ(a_.LinkedCount(), 1);
    EXPECT_EQ(b_.LinkedCount(), 1);

    AtA([] { Ale_LinkedCallAddress("BBB", "HELLO BBB"); });
    for (int t = 0; t < 20000 && !b_.Printed("AMD AAA HELLO BBB"); t += kTickMs) Tick();
    EXPECT_TRUE(b_.Printed("AMD AAA HELLO BBB")) << b_.Lines();
    ASSERT_TRUE(StepUntilBoth(LS_LINKED_IDLE, 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();

    AtA([] { Ale_ClearAddress("BBB", ""); });
    ASSERT_TRUE(StepUntilBothScanning(20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
    EXPECT_EQ(a_.LinkedCount(), 0);
    EXPECT_EQ(b_.LinkedCount(), 0);
    EXPECT_TRUE(b_.Printed("CLEARED AAA")) << b_.Lines();

    // Each kept its own view: what it measured of the other, in its own book,
    // and its own channel and scanning; the station database saw none of it.
    EXPECT_TRUE(a_.Heard("BBB", 1));
    EXPECT_TRUE(b_.Heard("AAA", 1));
    EXPECT_EQ(a_.FindOtherAddress("AAA"), nullptr);
    EXPECT_EQ(b_.FindOtherAddress("BBB"), nullptr);
    EXPECT_EQ(a_.GetCurrentChannel(), 1);
    EXPECT_EQ(b_.GetCurrentChannel(), 1);
    EXPECT_EQ(Db_FindOtherAddress("AAA"), nullptr);
    EXPECT_EQ(Db_FindOtherAddress("BBB"), nullptr);
    EXPECT_EQ(Db_IsScanningActive(), 0);
    EXPECT_EQ(Db_GetCurrentChannel(), 0);
    EXPECT_EQ(Db_GetChannel(1)->inUse, 0);

    // A's operator stops and starts A's scanning: A's flag alone follows.
    {
      AleEngine::Scope scope(a_.Engine());
      LinkSm_PostEvent(EV_STOP_SCAN);
      EXPECT_EQ(a_.IsScanningActive(), 0);
      LinkSm_PostEvent(EV_START_SCAN);
    }
    EXPECT_TRUE(StepUntilBothScanning(1000)) << "A: " << a_.Lines();
    EXPECT_EQ(a_.IsScanningActive(), 1);
    EXPECT_EQ(b_.IsScanningActive(), 0);
    EXPECT_EQ(Db_IsScanningActive(), 0);
  }

  // A and B link; then A or B or both lose the link without a word (a station
  // started again), and A's operator sends an AMD as the console and the data bar
  // send it: it reaches B once, on the link or with the handshake of a new call.
  // With `lostAfter`, A's link goes after the AMD was asked for on it and before
  // its frame went.
  void AmdWithOrWithoutLink(bool aLost, bool bLost, bool lostAfter = false) {
    AtA([] { Ale_CallAddress("BBB", ""); });
    ASSERT_TRUE(StepUntilBoth(LS_LINKED_IDLE, 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
    auto lose = [&] {
      for (Side *s : {&a_, &b_}) {
        if (s == &a_ ? !aLost : !bLost) continue;
        AleEngine::Scope scope(s->Engine());
        LinkedTable_Clear();
        LinkSm_Reset();
      }
    };
    if (!lostAfter) lose();
    AtA([] {
      AleFrame_SetTerminatorThisIs();
      EXPECT_EQ(Ale_CallOne("BBB", "HELLO BBB"), 1);
    });
    if (lostAfter) lose();
    for (int t = 0; t < 30000 && !b_.Printed("AMD AAA HELLO BBB"); t += kTickMs) Tick();
    ASSERT_TRUE(StepUntilBoth(LS_LINKED_IDLE, 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
    EXPECT_EQ(b_.Count("AMD AAA HELLO BBB"), 1) << b_.Lines();
    EXPECT_FALSE(a_.Printed("FAILED BBB")) << a_.Lines();
    EXPECT_EQ(a_.LinkedCount(), 1);
    EXPECT_EQ(b_.LinkedCount(), 1);
  }

  void AmdWhileKeyed(bool aqc) {
    if (aqc) Db_EnableAqc();
    AtA([] { Ale_CallAddress("BBB", ""); });
    ASSERT_TRUE(StepUntilBoth(LS_LINKED_IDLE, 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
    AtA([] { EXPECT_EQ(Ale_CallOne("BBB", "ONE"), 1); });
    for (int t = 0; t < 1000 && a_.State() != LS_IND_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME; t += kTickMs) Tick();
    ASSERT_EQ(a_.State(), LS_IND_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME);
    AtA([] { EXPECT_EQ(Ale_CallOne("BBB", "TWO"), 1); });
    Tick();
    for (int t = 0; t < 5000 && a_.State() != LS_LINKED_IDLE; t += kTickMs) Tick();
    ASSERT_EQ(a_.State(), LS_LINKED_IDLE) << a_.Lines();
    // The frame and the handshake it asked for are over: nothing more from A.
    const size_t sent = a_.air.size();
    for (int t = 0; t < 15000; t += kTickMs) Tick();
    EXPECT_EQ(a_.air.size(), sent) << "A sent another frame";
    const std::string one = aqc ? "AQC AMD AAA ONE 1" : "AMD AAA ONE", two = aqc ? "AQC AMD AAA TWO 1" : "AMD AAA TWO";
    EXPECT_EQ(b_.Count(one), 1) << b_.Lines();
    EXPECT_EQ(b_.Count(two), 1) << b_.Lines();
    EXPECT_EQ(a_.State(), LS_LINKED_IDLE);
    EXPECT_FALSE(a_.Printed("NO HANDSHAKE")) << a_.Lines();
  }

  int linkedNotices_ = 0;  // API_EV_MSG_LINKED posted by either station
  aletest::FreshStation station_{aletest::kDatabaseDefaults};  // what the two engines share, as new
  Side a_{"AAA", "BBB"};
  Side b_{"BBB", "AAA"};
};

TEST_F(TwoEngines, CallLinkAmdAndClearBetweenTwoEnginesInOneProcess) {
  CallSendClear();
  // Unprotected, the words on the air are the words handed to the transmitter.
  ASSERT_FALSE(a_.air.empty());
  EXPECT_EQ(a_.air, a_.handed);
}

// A leaves the link without a word (the station stopped and started again)
// while B still holds it, with Linked TWX off: A's first call links again,
// B answering it as a new call and saying LINKED once more, and both hold
// the link.
TEST_F(TwoEngines, AStationThatLostTheLinkLinksAgainOnItsFirstCall) {
  a_.linkedTwx = b_.linkedTwx = 0;
  AtA([] { Ale_CallAddress("BBB", ""); });
  ASSERT_TRUE(StepUntilBoth(LS_LINKED_IDLE, 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
  {
    AleEngine::Scope scope(a_.Engine());
    LinkedTable_Clear();
    LinkSm_Reset();
  }
  ASSERT_NE(a_.State(), LS_LINKED_IDLE);
  ASSERT_EQ(b_.State(), LS_LINKED_IDLE);
  AtA([] { Ale_CallAddress("BBB", ""); });
  for (int t = 0; t < 20000 && b_.Count("LINKED AAA") < 2; t += kTickMs) Tick();
  ASSERT_TRUE(StepUntilBoth(LS_LINKED_IDLE, 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
  EXPECT_EQ(a_.Count("LINKED BBB"), 2) << a_.Lines();
  EXPECT_EQ(b_.Count("LINKED AAA"), 2) << b_.Lines();
  EXPECT_FALSE(a_.Printed("FAILED BBB")) << a_.Lines();
  EXPECT_EQ(a_.LinkedCount(), 1);
  EXPECT_EQ(b_.LinkedCount(), 1);
}

// The operator's CALL typed at A while A holds the link with B, as the console posts
// it: it goes on the link, whether B still holds it (the link stays up) or has
// lost it (B links again), and never fails at once with nothing sent. A says when
// it goes and how it ended, as for a call from scanning; an AMD on the link stays
// as it was (its text is its line).
TEST_F(TwoEngines, ACallTypedOnTheLinkGoesOnTheLink) {
  AtA([] { Ale_CallAddress("BBB", ""); });
  ASSERT_TRUE(StepUntilBoth(LS_LINKED_IDLE, 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
  auto type = [this](int kind, const char *text) {
    AtA([kind, text] {
      ApiEvent *ev = Api_AllocEvent(static_cast<int>(std::strlen(text)));
      ASSERT_NE(ev, nullptr);
      std::memset(ev, 0, sizeof *ev);
      ev->type = kind;
      std::strcpy(ev->addresses[0], "BBB");
      ev->addressCount = 1;
      ev->length = static_cast<int>(std::strlen(text));
      std::memcpy(ev->payload, text, std::strlen(text));
      Api_DispatchEvent(ev);  // which frees it
    });
  };
  for (bool bLost : {false, true}) {
    SCOPED_TRACE(bLost ? "B lost the link" : "B holds the link");
    if (bLost) {
      AleEngine::Scope scope(b_.Engine());
      LinkedTable_Clear();
      LinkSm_Reset();
    }
    const size_t sent = a_.air.size();
    const int bLinked = b_.Count("LINKED AAA");
    const int aCalling = a_.Count("CALLING BBB");
    const int aLinked = a_.Count("LINKED BBB");
    type(API_EV_CALL, "");
    for (int t = 0; t < 3000; t += kTickMs) Tick();
    EXPECT_FALSE(a_.Printed("FAILED BBB")) << a_.Lines();
    EXPECT_GT(a_.air.size(), sent) << "nothing went on the air";
    EXPECT_EQ(a_.Count("CALLING BBB"), aCalling + 1) << a_.Lines();
    ASSERT_TRUE(StepUntilBoth(LS_LINKED_IDLE, 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
    EXPECT_EQ(a_.Count("LINKED BBB"), aLinked + 1) << a_.Lines();
    EXPECT_FALSE(a_.Printed("NO HANDSHAKE")) << a_.Lines();
    EXPECT_EQ(b_.Count("LINKED AAA"), bLost ? bLinked + 1 : bLinked) << b_.Lines();
    EXPECT_EQ(a_.LinkedCount(), 1);
    EXPECT_EQ(b_.LinkedCount(), 1);
  }
  {
    SCOPED_TRACE("an AMD on the link");
    const std::string before = a_.Lines();
    const int amds = b_.Count("AMD AAA HELLO BBB");
    type(API_EV_CALL_WITH_MESSAGE, "HELLO BBB");
    for (int t = 0; t < 20000 && b_.Count("AMD AAA HELLO BBB") == amds; t += kTickMs) Tick();
    EXPECT_EQ(b_.Count("AMD AAA HELLO BBB"), amds + 1) << b_.Lines();
    ASSERT_TRUE(StepUntilBoth(LS_LINKED_IDLE, 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
    EXPECT_EQ(a_.Lines(), before) << "an AMD on the link prints nothing at the sender";
  }
  {
    SCOPED_TRACE("without Linked TWX at A");  // its frames on the link wait for no answer
    a_.linkedTwx = 0;
    const int aCalling = a_.Count("CALLING BBB");
    const int aLinked = a_.Count("LINKED BBB");
    type(API_EV_CALL, "");
    for (int t = 0; t < 3000; t += kTickMs) Tick();
    ASSERT_TRUE(StepUntilBoth(LS_LINKED_IDLE, 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
    EXPECT_EQ(a_.Count("CALLING BBB"), aCalling + 1) << a_.Lines();
    EXPECT_EQ(a_.Count("LINKED BBB"), aLinked + 1) << a_.Lines();
    a_.linkedTwx = 1;
  }
  {
    SCOPED_TRACE("B no longer hears");
    b_.deaf = true;
    const int aCalling = a_.Count("CALLING BBB");
    type(API_EV_CALL, "");
    for (int t = 0; t < 10000 && !a_.Printed("FAILED BBB"); t += kTickMs) Tick();
    EXPECT_EQ(a_.Count("CALLING BBB"), aCalling + 1) << a_.Lines();
    EXPECT_EQ(a_.Count("FAILED BBB"), 1) << a_.Lines();
    EXPECT_FALSE(a_.Printed("NO HANDSHAKE")) << a_.Lines();
    EXPECT_EQ(a_.State(), LS_LINKED_IDLE) << "the link stays up until TWA";
    EXPECT_EQ(a_.LinkedCount(), 1);
  }
}

TEST_F(TwoEngines, AnAmdOnTheLinkArrives) { AmdWithOrWithoutLink(false, false); }
TEST_F(TwoEngines, AnAmdFromAStationThatLostTheLinkArrives) { AmdWithOrWithoutLink(true, false); }
TEST_F(TwoEngines, AnAmdToAStationThatLostTheLinkArrives) { AmdWithOrWithoutLink(false, true); }
TEST_F(TwoEngines, AnAmdWhenBothLostTheLinkArrives) { AmdWithOrWithoutLink(true, true); }
// The link goes while the AMD's frame on it waits for its turn (its 100 ms, or a
// busy channel's retry): it goes with a new call instead of being dropped with
// the link's sections while a bare call goes out.
TEST_F(TwoEngines, AnAmdWhoseLinkWentBeforeItsFrameArrives) { AmdWithOrWithoutLink(true, false, true); }
TEST_F(TwoEngines, AnAmdWhoseLinkWentAtBothEndsBeforeItsFrameArrives) { AmdWithOrWithoutLink(true, true, true); }

// An AMD asked for while A is in an exchange on the link (its frame sent, its
// answer awaited) goes in a frame of its own once the link is idle again, not
// with whatever frame A sends next (a clear, or none for a long while).
TEST_F(TwoEngines, AnAmdAskedForDuringAnExchangeGoesWhenTheLinkIsIdle) {
  AtA([] { Ale_CallAddress("BBB", ""); });
  ASSERT_TRUE(StepUntilBoth(LS_LINKED_IDLE, 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
  // A's frame on the link finds B deaf: A waits for its answer for a while.
  b_.deaf = true;
  AtA([] { EXPECT_EQ(Ale_CallOne("BBB", ""), 1); });
  for (int t = 0; t < 1000 && a_.State() != LS_IND_LINKED_WAIT_RESPONSE; t += kTickMs) Tick();
  ASSERT_EQ(a_.State(), LS_IND_LINKED_WAIT_RESPONSE) << a_.Lines();
  AtA([] {
    AleFrame_SetTerminatorThisIs();
    EXPECT_EQ(Ale_CallOne("BBB", "HELLO BBB"), 1);
  });
  for (int t = 0; t < 300; t += kTickMs) Tick();
  ASSERT_NE(a_.State(), LS_LINKED_IDLE) << "the exchange ended before the AMD's turn came";
  b_.deaf = false;
  for (int t = 0; t < 20000 && !b_.Printed("AMD AAA HELLO BBB"); t += kTickMs) Tick();
  EXPECT_EQ(b_.Count("AMD AAA HELLO BBB"), 1) << b_.Lines();
  ASSERT_TRUE(StepUntilBoth(LS_LINKED_IDLE, 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
  for (int t = 0; t < 10000; t += kTickMs) Tick();
  EXPECT_EQ(b_.Count("AMD AAA HELLO BBB"), 1) << b_.Lines();
  EXPECT_FALSE(a_.Printed("FAILED BBB")) << a_.Lines();
  EXPECT_EQ(a_.LinkedCount(), 1);
  EXPECT_EQ(b_.LinkedCount(), 1);
}

// An AMD asked for while A keys a frame on the link (another AMD) goes with that
// frame: B shows each once, and no frame of its own follows. In 2G and AQC-ALE.
TEST_F(TwoEngines, AnAmdAskedForWhileAFrameIsKeyedGoesWithItOnce) { AmdWhileKeyed(false); }
TEST_F(TwoEngines, AnAqcAmdAskedForWhileAFrameIsKeyedGoesWithItOnce) { AmdWhileKeyed(true); }

// With Linked TWX off at both ends a frame on the link waits for no answer, and
// so do a frame to every station (@?@) and a position report on the link. Each
// ends its exchange as any exchange on the link ends: no new link (the link-up
// script and the LINKED notice once, for the call), and a CLEAR typed while the
// frame is on the air goes once it has been sent.
int g_linkUpScripts = 0;
void CountLinkUpScript() { ++g_linkUpScripts; }

TEST_F(TwoEngines, FramesOnTheLinkThatWaitForNoAnswerAreNoNewLink) {
  a_.linkedTwx = b_.linkedTwx = 0;
  AtA([] {
    LinkSmHooks hooks;
    hooks.linkUpScript = CountLinkUpScript;
    LinkSm_SetHooks(&hooks);
  });
  struct Frame {
    const char *what;
    void (*ask)();
  };
  const Frame frames[] = {
      {"an AMD to B", [] { EXPECT_EQ(Ale_CallOne("BBB", "ONE"), 1); }},
      {"an AMD to every station", [] { EXPECT_EQ(Ale_CallOne("@?@", "ALL"), 1); }},
      // as the data bar's Send Report asks for it
      {"a position report", [] { Ale_Timers().Start(EV_INITIATE_LINKED_REPORT, 100); }},
  };
  for (const Frame &f : frames) {
    SCOPED_TRACE(f.what);
    g_linkUpScripts = 0;
    linkedNotices_ = 0;
    const int aCleared = a_.Count("CLEARED BBB"), bCleared = b_.Count("CLEARED AAA");
    AtA([] {
      AleFrame_SetTerminatorThisIs();  // as the console's CALL (a clear leaves THIS WAS)
      Ale_CallAddress("BBB", "");
    });
    ASSERT_TRUE(StepUntilBoth(LS_LINKED_IDLE, 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
    for (int t = 0; t < 1000; t += kTickMs) Tick();
    ASSERT_EQ(g_linkUpScripts, 1);
    ASSERT_EQ(linkedNotices_, 2);  // one at each end
    AtA(f.ask);
    for (int t = 0; t < 1000 && a_.State() != LS_IND_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME; t += kTickMs) Tick();
    ASSERT_EQ(a_.State(), LS_IND_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME) << a_.Lines();
    AtA([] { EXPECT_EQ(Ale_ClearAddress("BBB", ""), 1); });
    for (int t = 0; t < 20000 && a_.Count("CLEARED BBB") == aCleared; t += kTickMs) Tick();
    EXPECT_EQ(a_.Count("CLEARED BBB"), aCleared + 1) << a_.Lines();
    ASSERT_TRUE(StepUntilBothScanning(20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
    EXPECT_EQ(b_.Count("CLEARED AAA"), bCleared + 1) << b_.Lines();
    EXPECT_EQ(g_linkUpScripts, 1) << "the frame was taken for a new link";
    EXPECT_EQ(linkedNotices_, 2) << "the frame was taken for a new link";
  }
  AtA([] { LinkSm_SetHooks(nullptr); });
}

TEST_F(TwoEngines, TheSameUnderAl2Protection) {
  Protect();
  CallSendClear();
  // Protected, hardly a word goes out as it was handed over, yet B read them all.
  ASSERT_EQ(a_.air.size(), a_.handed.size());
  size_t same = 0;
  for (size_t i = 0; i < a_.air.size(); ++i) same += a_.air[i] == a_.handed[i] ? 1 : 0;
  EXPECT_LT(same * 10, a_.air.size()) << same << " of " << a_.air.size() << " words in clear";
}

}  // namespace
