// Scripted event tables for the link state machine against a virtual clock.
#include "link_fixture.h"

#include "ale/frame/rx_call.h"
#include "ale/frame/rx_parser.h"
#include "ale/link/ambush.h"
#include "audio/fsk8.h"

using namespace linktest;

namespace {

const char kLinkedBob[] = "[12:00:00][FRQ 07001000][LINKED  ][BOB            ]\n";

// Places an individual call to BOB and runs it to the wait for the response.
void CallBobToWaitResponse() {
  AleFrame_SetTerminatorThisIs();
  ASSERT_EQ(Ale_CallAddress("BOB", ""), 1);
  LinkTest::Step(100);
  ASSERT_EQ(LinkSm_GetState(), LS_LISTEN_FOR_ACTIVITY_BEFORE_CALL);
  ASSERT_TRUE(LinkTest::StepUntil(LS_IND_WAIT_COMPLETION_OF_CALL, 5000));
  ASSERT_TRUE(LinkTest::StepUntil(LS_IND_WAIT_RESPONSE, 5000));
}

}  // namespace

TEST_F(LinkTest, InitLeavesScanningStoppedAndStartScanResumes) {
  EXPECT_EQ(State(), LS_SCANNING_STOPPED);
  EXPECT_EQ(LinkSm_GetScanMode(), 1);
  LinkSm_PostEvent(EV_START_SCAN);
  EXPECT_EQ(State(), LS_SCANNING);
  EXPECT_EQ(LinkSm_GetScanMode(), 2);
  EXPECT_EQ(Db_IsScanningActive(), 1);
  LinkSm_PostEvent(EV_TOGGLE_SCANNING);
  EXPECT_EQ(State(), LS_SCANNING_STOPPED);
  EXPECT_EQ(Db_IsScanningActive(), 0);
}

// The main road: call, response, acknowledgement, link up with LINKED.DAT.
TEST_F(LinkTest, OutgoingIndividualCallLinks) {
  CallBobToWaitResponse();
  // The call frame ended with THIS IS from ME and was addressed to BOB.
  ASSERT_FALSE(g_words.empty());
  EXPECT_EQ(AleFrame_GetToCount(), 1);
  EXPECT_STREQ(AleFrame_GetToAddress(), "BOB");
  EXPECT_STREQ(AleFrame_GetFromAddress(), "ME");
  EXPECT_TRUE(TimerRunning(EV_TWRT_TIMER));
  Take();
  g_words.clear();
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  EXPECT_EQ(State(), LS_IND_WAIT_COMPLETION_OF_ACKNOWLEDGEMENT);
  auto lines = Take();
  EXPECT_TRUE(Printed(lines, kLinkedBob));
  EXPECT_EQ(LinkedTable_Count(), 1);
  EXPECT_STREQ(LinkedTable_GetName(0), "BOB");
  ASSERT_TRUE(StepUntil(LS_LINKED_IDLE, 2000));
  EXPECT_FALSE(g_words.empty());  // the acknowledgement went out
  ASSERT_EQ(g_commandFiles.size(), 1u);
  EXPECT_EQ(g_commandFiles[0], "LINKED.DAT");
  Drain();
  EXPECT_EQ(CountApi(API_EV_MSG_LINKED), 1);
  EXPECT_TRUE(TimerRunning(EV_TWA_TIMER));
}

TEST_F(LinkTest, CallEndingThisWasExpectsNoResponse) {
  AleFrame_SetTerminatorThisWas();
  ASSERT_EQ(Ale_CallAddress("BOB", "HELLO"), 1);
  Step(100);
  ASSERT_TRUE(StepUntil(LS_IND_WAIT_COMPLETION_OF_CALL, 5000));
  ASSERT_TRUE(StepUntil(LS_SCANNING_STOPPED, 5000));
  EXPECT_FALSE(TimerRunning(EV_TWRT_TIMER));
}

TEST_F(LinkTest, TwaTimeOutUnlinksOnlyOnALink) {
  // Stale TWA in the scanning states: nothing printed, no scripts.
  LinkSm_PostEvent(EV_TWA_TIMER);
  LinkSm_PostEvent(EV_START_SCAN);
  LinkSm_PostEvent(EV_TWA_TIMER);
  EXPECT_EQ(State(), LS_SCANNING);
  EXPECT_FALSE(Printed(Take(), "TIME OUT"));
  EXPECT_TRUE(g_commandFiles.empty());

  LinkSm_PostEvent(EV_STOP_SCAN);
  CallBobToWaitResponse();
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  ASSERT_TRUE(StepUntil(LS_LINKED_IDLE, 2000));
  Take();
  // A stale expiry while a call is being placed does nothing either.
  const int twa = AleTiming_GetTwaPeriod();
  ASSERT_GT(twa, 0);
  Step(twa + 200);
  auto lines = Take();
  EXPECT_TRUE(Printed(lines, "[12:00:00][FRQ 07001000][TIME OUT][BOB            ]\n"));
  EXPECT_EQ(State(), LS_SCANNING_STOPPED);
  EXPECT_EQ(LinkedTable_Count(), 0);
  ASSERT_EQ(g_commandFiles.size(), 2u);
  EXPECT_EQ(g_commandFiles[1], "UNLINKED.DAT");
  Drain();
  EXPECT_EQ(CountApi(API_EV_MSG_LINK_DOWN), 1);
}

// n channels, L attempts on the best one, P passes: at most P x (L + n - 1)
// calls, then FAILED and the API notice.
TEST_F(LinkTest, CallAttemptsAreBoundedOverRankedChannels) {
  struct Case {
    int best, passes;
  } cases[] = {{1, 1}, {2, 1}, {2, 2}};
  for (const Case &c : cases) {
    LinkSm_PostEvent(EV_STOP_SCAN);
    LinkSm_PostEvent(EV_START_SCAN);
    ASSERT_EQ(State(), LS_SCANNING);
    Db_SetCallAttemptsBestChannel(c.best);
    Db_SetCallAttemptsAllChannels(c.passes);
    g_apiTypes.clear();
    Take();
    AleFrame_SetTerminatorThisIs();
    ASSERT_EQ(Ale_CallAddress("BOB", ""), 1);
    Step(100);
    int calls = 0;
    int last = State();
    for (int t = 0; t < 600000 && State() != LS_SCANNING; t += 10) {
      Step(10);
      if (State() == LS_IND_WAIT_RESPONSE && last != LS_IND_WAIT_RESPONSE) ++calls;
      last = State();
    }
    EXPECT_EQ(calls, c.passes * (c.best + 3 - 1)) << c.best << " " << c.passes;
    auto lines = Take();
    EXPECT_EQ(CountPrinted(lines, "[FAILED  ][BOB "), 1);
    Drain();
    EXPECT_EQ(CountApi(API_EV_MSG_CALL_FAILED), 1);
  }
}

TEST_F(LinkTest, BusyChannelWithScanningStoppedFailsAtOnce) {
  AleFrame_SetTerminatorThisIs();
  ASSERT_EQ(Ale_CallAddress("BOB", ""), 1);
  Step(100);
  ASSERT_EQ(State(), LS_LISTEN_FOR_ACTIVITY_BEFORE_CALL);
  LinkSm_PostEvent(EV_VOICE_DETECTED);
  EXPECT_EQ(State(), LS_SCANNING_STOPPED);
  EXPECT_TRUE(Printed(Take(), "[FAILED  ][BOB "));
  Drain();
  EXPECT_EQ(CountApi(API_EV_MSG_CALL_FAILED), 0);  // a busy channel posts no notice
}

// A LINKED.DAT whose line posts an event: handled inside the transition.
TEST_F(LinkTest, NestedLinkUpScriptEventIsHandledInside) {
  static int stateSeen = -1;
  g_onCommandFile = [](const char *path) {
    if (std::strcmp(path, "LINKED.DAT") != 0) return;
    stateSeen = LinkSm_GetState();
    Ale_Kill();  // the script takes the link down again at once
  };
  CallBobToWaitResponse();
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  Step(500);
  EXPECT_EQ(stateSeen, LS_LINKED_IDLE);
  EXPECT_EQ(State(), LS_SCANNING_STOPPED);
  ASSERT_GE(g_commandFiles.size(), 2u);
  EXPECT_EQ(g_commandFiles[1], "UNLINKED.DAT");
  EXPECT_FALSE(TimerRunning(EV_TWA_TIMER));
}

TEST_F(LinkTest, ResponderLinksOnAcknowledgement) {
  LinkSm_PostEvent(EV_RX_FRAME_BEGIN);
  EXPECT_EQ(State(), LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL_AFTER_WORD_SYNC);
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  EXPECT_EQ(State(), LS_IND_WAIT_COMPLETION_OF_RESPONSE);
  EXPECT_STREQ(AleFrame_GetToAddress(), "BOB");
  EXPECT_STREQ(AleFrame_GetFromAddress(), "ME");
  ASSERT_TRUE(StepUntil(LS_IND_WAIT_ACKNOWLEDGEMENT, 2000));
  Take();
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  EXPECT_EQ(State(), LS_LINKED_IDLE);
  EXPECT_TRUE(Printed(Take(), kLinkedBob));
}

// A station of the link that started again calls as a new station (its call
// has a scanning section): answered as a new link even with Linked TWX off,
// and LINKED said again on its acknowledgement. A frame on the link (no
// scanning section) is left unanswered with Linked TWX off, as before.
TEST_F(LinkTest, ACallFromAStationOfTheLinkIsAnsweredAsANewLink) {
  CallBobToWaitResponse();
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  ASSERT_TRUE(StepUntil(LS_LINKED_IDLE, 2000));
  Db_GetConfig()->linkedTwx = 0;
  Take();
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  EXPECT_EQ(State(), LS_LINKED_IDLE);  // a frame on the link: no answer
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME, 1);
  ASSERT_EQ(State(), LS_IND_LINKED_WAIT_COMPLETION_OF_RESPONSE);
  ASSERT_TRUE(StepUntil(LS_IND_LINKED_WAIT_ACKNOWLEDGEMENT, 2000));
  EXPECT_FALSE(Printed(Take(), kLinkedBob));
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  EXPECT_EQ(State(), LS_LINKED_IDLE);
  EXPECT_TRUE(Printed(Take(), kLinkedBob));
  EXPECT_TRUE(LinkedTable_Contains("BOB"));
  // An exchange on the link after it says nothing of a new link.
  Db_GetConfig()->linkedTwx = 1;
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  ASSERT_TRUE(StepUntil(LS_IND_LINKED_WAIT_ACKNOWLEDGEMENT, 2000));
  Take();
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  EXPECT_EQ(State(), LS_LINKED_IDLE);
  EXPECT_FALSE(Printed(Take(), kLinkedBob));
}

// A data segment that asks for an acknowledgement is answered with an ARQ
// response, and that ends the exchange on both sides: the sender sends no
// acknowledgement after it, so the responder is back on the idle link and
// answers the sender's next segment too (seen between two real stations:
// every second segment of a long DTM was taken for an acknowledgement and
// left unanswered, costing a NO HANDSHAKE retry each).
TEST_F(LinkTest, ResponderToADataSegmentAnswersTheNextOneToo) {
  CallBobToWaitResponse();
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  ASSERT_TRUE(StepUntil(LS_LINKED_IDLE, 2000));
  for (int segment = 0; segment < 2; ++segment) {
    Receive("BOB", CALL_INDIVIDUAL, EV_RX_FRAME_BEGIN);
    auto *s = new FrameSection;
    s->type = SECTION_DTM_ARQ;
    s->value = segment ? 0x400 : 0;
    ASSERT_EQ(AleFrame_QueueResponseSection(s), 1);
    LinkSm_PostEvent(EV_FRAME_FOR_ME);
    ASSERT_EQ(State(), LS_IND_LINKED_WAIT_COMPLETION_OF_RESPONSE) << segment;
    for (int t = 0; t < 3000 && State() != LS_LINKED_IDLE; t += 10) {
      ASSERT_NE(State(), LS_IND_LINKED_WAIT_ACKNOWLEDGEMENT) << segment;
      Step(10);
    }
    EXPECT_EQ(State(), LS_LINKED_IDLE) << segment;
  }
}

// An ALE frame from the idle link does not key over the 110A modem: while
// a 110A signal is received (or the station's own plays) it waits and tries
// again, and goes once the modem is done.
bool g_modemBusy = false;
bool ModemBusy() { return g_modemBusy; }

TEST_F(LinkTest, AFrameOnTheLinkWaitsForTheModem) {
  CallBobToWaitResponse();
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  ASSERT_TRUE(StepUntil(LS_LINKED_IDLE, 2000));
  LinkSmHooks hooks;
  hooks.dataSignal = ModemBusy;
  LinkSm_SetHooks(&hooks);
  g_modemBusy = true;
  AleFrame_SetToAddress("BOB");
  LinkSm_PostEvent(EV_INITIATE_FRAME);
  EXPECT_EQ(State(), LS_LINKED_IDLE);  // nothing keyed
  EXPECT_TRUE(TimerRunning(EV_INITIATE_FRAME));
  Step(8000);
  EXPECT_EQ(State(), LS_LINKED_IDLE);  // still busy: tried again, waits again
  g_modemBusy = false;
  EXPECT_TRUE(StepUntil(LS_IND_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME, 8000));
  LinkSm_SetHooks(nullptr);
}

// Audio queued ahead of the key can give a word sync and the start of a frame while
// the response goes out. Left over, that frame's first noise word after the key-up
// ended it in IND WAIT ACKNOWLEDGEMENT and threw away the wait for the caller's
// acknowledgement (seen between two real stations).
TEST_F(LinkTest, FrameBegunDuringOwnTransmissionIsDropped) {
  LinkSm_PostEvent(EV_RX_FRAME_BEGIN);
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  ASSERT_EQ(State(), LS_IND_WAIT_COMPLETION_OF_RESPONSE);
  FskDemod_SetWordSync();
  AleRx_ParseWord(PREAMBLE_TO);
  ASSERT_NE(AleRx_GetParserState(), 0);
  ASSERT_TRUE(StepUntil(LS_IND_WAIT_ACKNOWLEDGEMENT, 2000));
  EXPECT_EQ(AleRx_GetParserState(), 0);
  EXPECT_EQ(LinkSm_IsWordSync(), 0);
  Take();
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  EXPECT_EQ(State(), LS_LINKED_IDLE);
  EXPECT_TRUE(Printed(Take(), kLinkedBob));
}

TEST_F(LinkTest, ClearFromEitherSide) {
  CallBobToWaitResponse();
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  ASSERT_TRUE(StepUntil(LS_LINKED_IDLE, 2000));
  Take();
  // This side clears: termination frame, CLEARED, unlink.
  ASSERT_EQ(Ale_ClearAddress("BOB", ""), 1);
  g_words.clear();
  ASSERT_TRUE(StepUntil(LS_SCANNING_STOPPED, 3000));
  EXPECT_FALSE(g_words.empty());
  EXPECT_EQ(AleFrame_GetTerminator(), kTerminatorThisWas);
  EXPECT_TRUE(Printed(Take(), "[CLEARED ][BOB "));

  // The other side clears: a THIS WAS frame for this station.
  CallBobToWaitResponse();
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  ASSERT_TRUE(StepUntil(LS_LINKED_IDLE, 2000));
  Take();
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME_CLEAR);
  EXPECT_EQ(State(), LS_SCANNING_STOPPED);
  EXPECT_TRUE(Printed(Take(), "[CLEARED ][BOB "));
}

// A THIS WAS for this station from a station it holds no link with (most often the
// linked station's terminator misread) leaves the link and prints no CLEARED line.
TEST_F(LinkTest, AThisWasFromAStationNotLinkedClearsNothing) {
  CallBobToWaitResponse();
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  ASSERT_TRUE(StepUntil(LS_LINKED_IDLE, 2000));
  Take();
  Receive("8OB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME_CLEAR);
  EXPECT_EQ(State(), LS_LINKED_IDLE);
  EXPECT_FALSE(Printed(Take(), "[CLEARED ]"));
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME_CLEAR);
  EXPECT_EQ(State(), LS_SCANNING_STOPPED);
  EXPECT_TRUE(Printed(Take(), "[CLEARED ][BOB "));
}

TEST_F(LinkTest, ClearOfAStationNotLinkedSendsNothing) {
  ASSERT_EQ(Ale_ClearAddress("BOB", ""), 0);
  EXPECT_FALSE(TimerRunning(EV_INITIATE_CLEAR));
  EXPECT_TRUE(Printed(Take(), "SORRY NOT LINKED"));
  CallBobToWaitResponse();
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  ASSERT_TRUE(StepUntil(LS_LINKED_IDLE, 2000));
  EXPECT_EQ(Ale_ClearAddress("CAT", ""), 0);
  EXPECT_EQ(Ale_ClearAddress("NOBODY", ""), 0);
  EXPECT_FALSE(TimerRunning(EV_INITIATE_CLEAR));
  EXPECT_EQ(State(), LS_LINKED_IDLE);
}

// A clear typed while this station waits for the answer to its own frame on the
// link (an AMD, or a DTM whose acknowledgement is still coming in) waits for that
// exchange to end and then goes: it used to be dropped by the link state machine
// after its station had been taken out of the linked table, leaving a link that
// neither cleared nor took a new call.
TEST_F(LinkTest, AClearTypedDuringAnExchangeGoesWhenItEnds) {
  CallBobToWaitResponse();
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  ASSERT_TRUE(StepUntil(LS_LINKED_IDLE, 2000));
  ASSERT_EQ(Ale_LinkedCallAddress("BOB", "HELLO"), 1);
  ASSERT_TRUE(StepUntil(LS_IND_LINKED_WAIT_RESPONSE, 5000));
  LinkSm_PostEvent(EV_RX_FRAME_BEGIN);
  Take();
  g_words.clear();
  ASSERT_EQ(Ale_ClearAddress("BOB", ""), 1);
  Step(500);
  EXPECT_EQ(State(), LS_IND_LINKED_WAIT_RESPONSE);
  EXPECT_TRUE(g_words.empty());                // nothing keyed over the answer
  EXPECT_TRUE(LinkedTable_Contains("BOB"));    // still linked until the clear goes
  // The answer ends the exchange; the acknowledgement, then the clear.
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  ASSERT_TRUE(StepUntil(LS_SCANNING_STOPPED, 8000));
  EXPECT_FALSE(g_words.empty());
  EXPECT_EQ(AleFrame_GetTerminator(), kTerminatorThisWas);
  EXPECT_STREQ(AleFrame_GetToAddress(), "BOB");
  const auto lines = Take();
  EXPECT_EQ(CountPrinted(lines, "[CLEARED ][BOB "), 1);
  EXPECT_EQ(LinkedTable_Count(), 0);
  // The station calls again as after any clear.
  CallBobToWaitResponse();
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  ASSERT_TRUE(StepUntil(LS_LINKED_IDLE, 2000));
  EXPECT_TRUE(Printed(Take(), kLinkedBob));
}

// A clear typed on the idle link just as a frame of the partner ends: the answer
// to that frame goes first, then the clear, set up afresh for its station.
TEST_F(LinkTest, AClearOvertakenByAnAnswerGoesAfterIt) {
  CallBobToWaitResponse();
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  ASSERT_TRUE(StepUntil(LS_LINKED_IDLE, 2000));
  Take();
  ASSERT_EQ(Ale_ClearAddress("BOB", ""), 1);
  // Within the clear's 100 ms start: a call of BOB's (a scanning section) is answered.
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME, 1);
  ASSERT_EQ(State(), LS_IND_LINKED_WAIT_COMPLETION_OF_RESPONSE);
  Step(200);
  EXPECT_TRUE(LinkedTable_Contains("BOB"));
  ASSERT_TRUE(StepUntil(LS_IND_LINKED_WAIT_ACKNOWLEDGEMENT, 3000));
  EXPECT_EQ(AleFrame_GetTerminator(), kTerminatorThisIs);  // the answer, not a clear
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  g_words.clear();
  ASSERT_TRUE(StepUntil(LS_SCANNING_STOPPED, 8000));
  EXPECT_FALSE(g_words.empty());
  EXPECT_EQ(AleFrame_GetTerminator(), kTerminatorThisWas);
  EXPECT_EQ(CountPrinted(Take(), "[CLEARED ][BOB "), 1);
}

// A clear held back by an exchange is dropped when the link ends first.
TEST_F(LinkTest, AHeldClearEndsWithTheLink) {
  CallBobToWaitResponse();
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  ASSERT_TRUE(StepUntil(LS_LINKED_IDLE, 2000));
  ASSERT_EQ(Ale_LinkedCallAddress("BOB", "HELLO"), 1);
  ASSERT_TRUE(StepUntil(LS_IND_LINKED_WAIT_RESPONSE, 5000));
  ASSERT_EQ(Ale_ClearAddress("BOB", ""), 1);
  Ale_Kill();
  Take();
  g_words.clear();
  Step(8000);
  EXPECT_TRUE(g_words.empty());
  EXPECT_FALSE(Printed(Take(), "CLEARED"));
  EXPECT_EQ(LinkedTable_Count(), 0);
}

// A call typed just after a frame of others was heard (the station still listens
// after it) goes at once; it used to be dropped, and with the listening's timer
// stopped by the call the station stayed listening and took no call until a KILL.
TEST_F(LinkTest, ACallTypedWhileListeningAfterAFrameGoes) {
  LinkSm_PostEvent(EV_RX_FRAME_BEGIN);
  ASSERT_EQ(State(), LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL_AFTER_WORD_SYNC);
  LinkSm_PostEvent(EV_RX_FRAME_END);
  Take();
  ASSERT_EQ(Ale_CallAddress("BOB", ""), 1);
  EXPECT_TRUE(StepUntil(LS_IND_WAIT_RESPONSE, 8000));
  EXPECT_TRUE(Printed(Take(), "[CALLING ][BOB "));
}

// A call typed while a frame of others is still coming waits for its end, then goes.
TEST_F(LinkTest, ACallTypedDuringAFrameHeardGoesAfterIt) {
  LinkSm_PostEvent(EV_RX_FRAME_BEGIN);
  FskDemod_SetWordSync();
  ASSERT_EQ(Ale_CallAddress("BOB", ""), 1);
  Step(3000);
  EXPECT_EQ(State(), LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL_AFTER_WORD_SYNC);
  EXPECT_TRUE(g_words.empty());
  FskDemod_ClearWordSync();
  LinkSm_PostEvent(EV_RX_FRAME_END);
  EXPECT_TRUE(StepUntil(LS_IND_WAIT_RESPONSE, 8000));
  EXPECT_TRUE(Printed(Take(), "[CALLING ][BOB "));
  EXPECT_FALSE(g_words.empty());
}

// The response begins (the wait for it stops), its FROM word is unreadable (a parser
// error, which drops word sync) and the rest of it is never heard: the caller waited
// in IND WAIT RESPONSE for good. The frame's missed word times now end it, and with it
// the call.
TEST_F(LinkTest, ResponseBrokenOffByAParserErrorEndsTheCall) {
  CallBobToWaitResponse();
  Take();
  auto word = [](int preamble, const char *c) {
    AleWordRecord r{};
    r.word = (uint32_t(preamble) << 21) | (uint32_t(c[0] & 0x7F) << 14) | (uint32_t(c[1] & 0x7F) << 7) |
             uint32_t(c[2] & 0x7F);
    r.sinad = 100.0;
    AleRx_OnWord(r);
  };
  AleRx_OnFrameBegin(EV_RX_FRAME_BEGIN);
  word(PREAMBLE_TO, "ME@");
  word(PREAMBLE_TO, "ME@");
  word(PREAMBLE_FROM, "b!o");
  Step(10000);
  EXPECT_EQ(State(), LS_IND_WAIT_RESPONSE) << "a frame under way holds the wait";
  for (int k = 0; k < kAleMissedWords - 1; ++k) {
    AleWordRecord missed{};
    missed.bad = 1;
    missed.missed = 1;
    AleRx_OnWord(missed);
  }
  Step(100);
  EXPECT_NE(State(), LS_IND_WAIT_RESPONSE);
  EXPECT_TRUE(Printed(Take(), "[FAILED  ][BOB "));
}

TEST_F(LinkTest, PollIsAnsweredAndLeavesNoLink) {
  LinkSm_PostEvent(EV_START_SCAN);
  Ale_Poll("BOB", 2);
  Step(100);
  ASSERT_EQ(State(), LS_LISTEN_FOR_ACTIVITY_BEFORE_CALL);
  ASSERT_TRUE(StepUntil(LS_IND_WAIT_RESPONSE, 5000));
  Take();
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  EXPECT_EQ(State(), LS_LINKED_BRINGING_DOWN_LINK);
  EXPECT_EQ(AleFrame_GetTerminator(), kTerminatorThisWas);
  ASSERT_TRUE(StepUntil(LS_SCANNING, 3000));
  auto lines = Take();
  EXPECT_TRUE(Printed(lines, "[POLLED  ][BOB "));
  EXPECT_TRUE(Printed(lines, "[CLEARED ][BOB "));
  EXPECT_EQ(LinkedTable_Count(), 0);
}

TEST_F(LinkTest, LinkedTableKeepsNamesAndHoles) {
  LinkedTable_Add("BOB");
  LinkedTable_Add("CAT");
  LinkedTable_Add("DAN");
  LinkedTable_Add("CAT");
  EXPECT_EQ(LinkedTable_Count(), 3);
  LinkedTable_RemoveAddress("CAT");
  EXPECT_EQ(LinkedTable_Contains("DAN"), 1);
  EXPECT_EQ(LinkedTable_IsAbsent("CAT"), 1);
  // Deleting a station from the book leaves a usable name behind.
  Db_DeleteOtherAddress(0);
  EXPECT_STREQ(LinkedTable_GetName(0), "BOB");
  // A station outside the address book is still counted.
  LinkedTable_Add("STRANGER");
  EXPECT_STREQ(LinkedTable_GetName(1), "STRANGER");
  EXPECT_EQ(LinkedTable_Count(), 3);
  Take();
  LinkedList_Show();
  auto lines = Take();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "* CURRENTLY LINKED WITH\n");
  EXPECT_EQ(lines[1], "[BOB            ]\n");
  EXPECT_EQ(lines[2], "[STRANGER       ]\n");
  LinkedTable_Clear();
  LinkedList_Show();
  EXPECT_EQ(Take()[0], "* SORRY NOT LINKED\n");
}

TEST_F(LinkTest, ManualSoundingOutsideScanningStatesIsRefused) {
  Db_SetResourcesHeld(1);
  Db_SetSoundingMode(1);
  CallBobToWaitResponse();
  Take();
  Ale_ManualSounding();
  EXPECT_EQ(State(), LS_IND_WAIT_RESPONSE);
  EXPECT_TRUE(Printed(Take(), "[MANUAL SOUNDING: NOT ALLOWED NOW]"));
  Ale_Kill();
  EXPECT_EQ(State(), LS_SCANNING_STOPPED);
  Ale_ManualSounding();
  EXPECT_EQ(State(), LS_LISTEN_BEFORE_THIS_WAS_SOUND);
  EXPECT_TRUE(Printed(Take(), "[12:00:00][FRQ 07001000][MANUAL SOUNDING: SENDING TWS SOUNDING] \n"));
  ASSERT_TRUE(StepUntil(LS_THIS_WAS_SOUND_IN_PROGRESS, 5000));
  ASSERT_TRUE(StepUntil(LS_SCANNING_STOPPED, 5000));
}

TEST_F(LinkTest, AmbushCallsASoundingStationOnce) {
  Db_EnableAmbush();
  ASSERT_EQ(Ambush_AddAddress("BOB"), 1);
  EXPECT_EQ(Ambush_AddAddress("BOB"), 0);
  Ambush_SetTerminate("BOB", 1);
  LinkSm_PostEvent(EV_START_SCAN);
  LinkSm_PostEvent(EV_RX_FRAME_BEGIN);
  Receive("BOB", CALL_INDIVIDUAL, EV_RX_THIS_IS_SOUND);
  EXPECT_EQ(State(), LS_SCANNING);
  Step(100);
  EXPECT_EQ(State(), LS_IND_WAIT_COMPLETION_OF_CALL);  // no listening first
  ASSERT_TRUE(StepUntil(LS_IND_WAIT_RESPONSE, 3000));
  Take();
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  ASSERT_TRUE(StepUntil(LS_SCANNING, 3000));
  auto lines = Take();
  EXPECT_TRUE(Printed(lines, "[AMBUSHED][BOB "));
  EXPECT_EQ(Ambush_Contains("BOB"), 0);
  EXPECT_EQ(LinkedTable_Count(), 0);
}
