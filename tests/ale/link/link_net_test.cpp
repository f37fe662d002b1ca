// Net, group, allcall and anycall states, and the monitor, against a
// virtual clock.
#include "link_fixture.h"

#include "ale/word/word_decoder.h"
#include "audio/fsk8.h"

#include <algorithm>
#include <cmath>

using namespace linktest;

namespace {

void DefineNet() {
  const char *names[] = {"NET1", "ME", "BOB", "CAT", "DAN"};
  ASSERT_EQ(Db_DefineNet(names, 5), 1);
}

}  // namespace

TEST_F(LinkTest, NetClassificationLeavesOutThisStation) {
  DefineNet();
  char net[16] = "NET1";
  char *list[21] = {net};
  int count = 1;
  EXPECT_EQ(Calls_ClassifyTarget(&count, list), CALL_NET);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(list[0], "BOB");
  EXPECT_STREQ(list[1], "CAT");
  EXPECT_STREQ(list[2], "DAN");

  char a[16] = "BOB", b[16] = "NOBODY", c[16] = "DAN";
  char *group[21] = {a, b, c};
  count = 3;
  Take();
  EXPECT_EQ(Calls_ClassifyTarget(&count, group), CALL_GROUP);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(group[1], "DAN");
  EXPECT_TRUE(Printed(Take(), "-NOBODY-"));

  struct Case {
    const char *target;
    int type;
  } cases[] = {{"@@@", CALL_SPECIAL_ADDRESS}, {"@@?", CALL_ANYCALL}, {"@@B", CALL_ANYCALL},
               {"@?@", CALL_ALLCALL},         {"@A@", CALL_ALLCALL}, {"?@?", CALL_INLINK},
               {"BOB", CALL_INDIVIDUAL},      {"ZED", CALL_UNKNOWN}};
  for (const Case &k : cases) {
    char t[16];
    std::snprintf(t, sizeof t, "%s", k.target);
    char *one[21] = {t};
    int n = 1;
    EXPECT_EQ(Calls_ClassifyTarget(&n, one), k.type) << k.target;
  }
}

// Three stations answer in their slots; one acknowledgement goes to all.
TEST_F(LinkTest, NetCallWithThreeResponders) {
  DefineNet();
  AleFrame_SetTerminatorThisIs();
  ASSERT_EQ(Ale_CallAddress("NET1", ""), 1);
  Step(100);
  ASSERT_EQ(State(), LS_LISTEN_FOR_ACTIVITY_BEFORE_CALL);
  ASSERT_TRUE(StepUntil(LS_NET_WAIT_RESPONSE, 5000));
  EXPECT_STREQ(AleFrame_GetToAddress(), "NET1");
  EXPECT_TRUE(TimerRunning(EV_TWRN_TIMER));
  Take();
  const char *members[] = {"BOB", "CAT", "DAN"};
  for (const char *m : members) {
    Receive(m, CALL_NET, EV_FRAME_FOR_ME);
    EXPECT_EQ(State(), LS_NET_WAIT_RESPONSE);
  }
  auto lines = Take();
  EXPECT_TRUE(Printed(lines, "[LINKED  ][BOB            ]"));
  EXPECT_TRUE(Printed(lines, "[LINKED  ][CAT            ]"));
  EXPECT_TRUE(Printed(lines, "[LINKED  ][DAN            ]"));
  for (int i = 0; i < kCalledListSize; ++i) EXPECT_STREQ(CalledList_Get(i), "");
  ASSERT_TRUE(StepUntil(LS_NET_WAIT_COMPLETION_OF_ACKNOWLEDGEMENT, 60000));
  ASSERT_EQ(AleFrame_GetToCount(), 3);
  EXPECT_STREQ(AleFrame_GetToAddressAt(0), "BOB");
  EXPECT_STREQ(AleFrame_GetToAddressAt(2), "DAN");
  ASSERT_TRUE(StepUntil(LS_LINKED_IDLE, 3000));
  EXPECT_EQ(LinkedTable_Count(), 3);
}

TEST_F(LinkTest, UnansweredNetCallFailsWithNotice) {
  DefineNet();
  AleFrame_SetTerminatorThisIs();
  ASSERT_EQ(Ale_CallAddress("NET1", ""), 1);
  Step(100);
  ASSERT_TRUE(StepUntil(LS_NET_WAIT_RESPONSE, 5000));
  Take();
  ASSERT_TRUE(StepUntil(LS_SCANNING_STOPPED, 120000));
  EXPECT_TRUE(Printed(Take(), "[FAILED  ][NET1 "));
  Drain();
  EXPECT_EQ(CountApi(API_EV_MSG_CALL_FAILED), 1);
}

TEST_F(LinkTest, AllcallWithThisIsLinksAtOnce) {
  AleFrame_SetTerminatorThisIs();
  ASSERT_EQ(Ale_CallAddress("@?@", ""), 1);
  Step(100);
  ASSERT_EQ(State(), LS_LISTEN_FOR_ACTIVITY_BEFORE_CALL);
  ASSERT_TRUE(StepUntil(LS_LINKED_IDLE, 5000));
  EXPECT_TRUE(Printed(Take(), "[LINKED  ][@?@            ]"));
  EXPECT_STREQ(AleFrame_GetToAddress(), "@?@");
}

TEST_F(LinkTest, AnycallCollectsRespondersOrFails) {
  AleFrame_SetTerminatorThisIs();
  ASSERT_EQ(Ale_CallAddress("@@?", ""), 1);
  Step(100);
  ASSERT_TRUE(StepUntil(LS_NET_WAIT_RESPONSE, 5000));
  Receive("CAT", CALL_ANYCALL, EV_FRAME_FOR_ME);
  ASSERT_TRUE(StepUntil(LS_LINKED_IDLE, 120000));
  EXPECT_STREQ(AleFrame_GetToAddress(), "CAT");
  Ale_Kill();
  Take();
  g_apiTypes.clear();
  ASSERT_EQ(Ale_CallAddress("@@?", ""), 1);
  Step(100);
  ASSERT_TRUE(StepUntil(LS_NET_WAIT_RESPONSE, 5000));
  ASSERT_TRUE(StepUntil(LS_SCANNING_STOPPED, 120000));
  EXPECT_TRUE(Printed(Take(), "[FAILED  ][@@? "));
  Drain();
  EXPECT_EQ(CountApi(API_EV_MSG_CALL_FAILED), 1);
}

// Called in a net from scanning stopped: a TWAN expiry goes back there, and a
// response already keyed is sent to its end first.
TEST_F(LinkTest, NetResponderTwanReturnsWhereItCameFrom) {
  DefineNet();
  LinkSm_PostEvent(EV_RX_FRAME_BEGIN);
  Receive("BOB", CALL_NET, EV_FRAME_FOR_ME);
  ASSERT_EQ(State(), LS_NET_WAIT_COMPLETION_OF_RESPONSE);
  LinkSm_PostEvent(EV_TWAN_TIMER);
  EXPECT_EQ(State(), LS_SCANNING_STOPPED);

  LinkSm_PostEvent(EV_RX_FRAME_BEGIN);
  Receive("BOB", CALL_NET, EV_FRAME_FOR_ME);
  ASSERT_EQ(State(), LS_NET_WAIT_COMPLETION_OF_RESPONSE);
  LinkSm_PostEvent(EV_SWT_TIMER);
  LinkSm_PostEvent(EV_TWAN_TIMER);
  EXPECT_EQ(State(), LS_NET_WAIT_COMPLETION_OF_RESPONSE);
  g_words.clear();
  ASSERT_TRUE(StepUntil(LS_SCANNING_STOPPED, 3000));
  EXPECT_FALSE(g_words.empty());  // the response went out whole
}

TEST_F(LinkTest, NetResponseOnALinkHonoursTwan) {
  AleFrame_SetTerminatorThisIs();
  ASSERT_EQ(Ale_CallAddress("BOB", ""), 1);
  Step(100);
  ASSERT_TRUE(StepUntil(LS_IND_WAIT_RESPONSE, 5000));
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  ASSERT_TRUE(StepUntil(LS_LINKED_IDLE, 2000));
  Take();
  Receive("BOB", CALL_NET, EV_FRAME_FOR_ME);
  ASSERT_EQ(State(), LS_NET_LINKED_WAIT_COMPLETION_OF_RESPONSE);
  LinkSm_PostEvent(EV_TWAN_TIMER);
  EXPECT_EQ(State(), LS_LINKED_IDLE);
  EXPECT_TRUE(Printed(Take(), "* NO HANDSHAKE RECEIVED"));
}

// Frames between other stations: dwells of 10 s and 15 s, then the listen
// time, lengthened by 5 s for voice; one step per frame.
TEST_F(LinkTest, MonitorDwells) {
  Db_EnableListenCalls();
  Db_SetListenTime(30);
  LinkSm_PostEvent(EV_START_SCAN);
  Step(50);  // the radio's scan step is sent
  struct Row {
    int event;
    int monitorState;
    int dwellTicks;
  } rows[] = {
      {EV_FRAME_NOT_FOR_ME, 1, 1000},
      {EV_FRAME_NOT_FOR_ME, 1, 1000},  // the same frame's conclusion: no second step
      {EV_RX_FRAME_BEGIN, 1, 18000},
      {EV_FRAME_NOT_FOR_ME, 2, 1500},
      {EV_RX_FRAME_BEGIN, 2, 18000},
      {EV_FRAME_NOT_FOR_ME, 3, 3000},
      {EV_VOICE_DETECTED, 3, 3500},
  };
  LinkSm_PostEvent(EV_RX_FRAME_BEGIN);
  ASSERT_EQ(State(), LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL_AFTER_WORD_SYNC);
  for (const Row &r : rows) {
    LinkSm_PostEvent(r.event);
    EXPECT_EQ(State(), LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL_AFTER_WORD_SYNC) << r.event;
    EXPECT_EQ(MonitorSm_GetState(), r.monitorState) << r.event;
    EXPECT_EQ(TimerTicks(EV_DWELL_TIMER), r.dwellTicks) << r.event;
  }
  // The received-call interpreter hands a clear between others to the monitor.
  MonitorSm_OnEvent(EV_FRAME_NOT_FOR_ME_CLEAR);
  EXPECT_EQ(MonitorSm_GetState(), 0);
  EXPECT_EQ(State(), LS_SCANNING);
}

TEST_F(LinkTest, MonitorExpiredDwellReturnsToScanning) {
  Db_EnableListenCalls();
  LinkSm_PostEvent(EV_START_SCAN);
  Step(50);  // the radio's scan step is sent
  LinkSm_PostEvent(EV_RX_FRAME_BEGIN);
  LinkSm_PostEvent(EV_FRAME_NOT_FOR_ME);
  ASSERT_EQ(MonitorSm_GetState(), 1);
  Step(9990);
  EXPECT_EQ(State(), LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL_AFTER_WORD_SYNC);
  Step(20);
  EXPECT_EQ(State(), LS_SCANNING);
  EXPECT_EQ(MonitorSm_GetState(), 0);
}

TEST_F(LinkTest, MonitorStateSurvivesALinkReset) {
  Db_EnableListenCalls();
  LinkSm_PostEvent(EV_START_SCAN);
  Step(50);  // the radio's scan step is sent
  for (int i = 0; i < 3; ++i) {
    LinkSm_PostEvent(EV_RX_FRAME_BEGIN);
    LinkSm_PostEvent(EV_FRAME_NOT_FOR_ME);
  }
  ASSERT_EQ(MonitorSm_GetState(), 3);
  // A clear for this station resets the link machine on its own; the monitor
  // keeps its state for the next monitored frame.
  LinkSm_PostEvent(EV_FRAME_FOR_ME_CLEAR);
  EXPECT_EQ(State(), LS_SCANNING);
  EXPECT_EQ(MonitorSm_GetState(), 3);
  LinkSm_PostEvent(EV_RX_FRAME_BEGIN);
  MonitorSm_OnEvent(EV_FRAME_NOT_FOR_ME_CLEAR);
  EXPECT_EQ(MonitorSm_GetState(), 0);
}

// With LQA on, a call ending in THIS IS asks for no LQA (the request bit goes with
// THIS WAS only), so the members answer without LQA words and time their wait for
// the acknowledgement (TWAN) by that. TWRN counts the same lengths: with the LQA
// words counted it outlasted the members' TWAN and they gave up before the
// acknowledgement came (seen between real stations).
TEST_F(LinkTest, NetTwrnCountsNoLqaTheCallDoesNotAskFor) {
  DefineNet();
  Db_EnableLqa();
  AleFrame_SetTerminatorThisIs();
  ASSERT_EQ(Ale_CallAddress("NET1", ""), 1);
  // The caller ME and four member positions, 14 word periods each: 70 x 130.666666 ms.
  EXPECT_EQ(AleTiming_GetTwrnPeriod(), 9146);
}

// A net call on a link goes to the stations of the link (the TO words are left as
// they are), which answer it as a call to those stations and wait for the
// acknowledgement that long: the caller waits for the answers as long as such a
// call lasts, not the net's wait, a call length longer, which outlasted theirs.
TEST_F(LinkTest, NetCallOnALinkWaitsAsLongAsACallToTheLinkedStations) {
  DefineNet();
  const char *linked[] = {"BOB", "CAT", "DAN"};
  AleFrame_SetToAddresses(linked, 3);
  char net[16] = "NET1";
  char *list[21] = {net};
  ASSERT_EQ(Ale_PlaceLinkedCall(list, 1, "NEWS"), 1);
  // The caller ME and the three stations, 14 word periods each: 56 x 130.666666 ms.
  EXPECT_EQ(AleTiming_GetTwrnPeriod(), 7317);
  EXPECT_EQ(AleFrame_GetToCount(), 3);
}

// The last member's response may still be on the air when TWRN runs out (every
// station adds its own key-up delay to its slot): a frame being received is waited
// for, and the acknowledgement goes to it too.
TEST_F(LinkTest, NetCallWaitsForAResponseStillOnTheAir) {
  DefineNet();
  AleFrame_SetTerminatorThisIs();
  ASSERT_EQ(Ale_CallAddress("NET1", ""), 1);
  Step(100);
  ASSERT_TRUE(StepUntil(LS_NET_WAIT_RESPONSE, 5000));
  Receive("BOB", CALL_NET, EV_FRAME_FOR_ME);
  Receive("CAT", CALL_NET, EV_FRAME_FOR_ME);
  FskDemod_SetWordSync();
  for (int t = 0; t < 60000 && TimerRunning(EV_TWRN_TIMER); t += 10) Step(10);
  ASSERT_FALSE(TimerRunning(EV_TWRN_TIMER));
  Step(500);
  EXPECT_EQ(State(), LS_NET_WAIT_RESPONSE);
  FskDemod_ClearWordSync();
  Receive("DAN", CALL_NET, EV_FRAME_FOR_ME);
  EXPECT_EQ(State(), LS_NET_WAIT_COMPLETION_OF_ACKNOWLEDGEMENT);
  EXPECT_EQ(AleFrame_GetToCount(), 3);
  EXPECT_TRUE(Printed(Take(), "[LINKED  ][DAN            ]"));
}

// A member waiting for the acknowledgement: at TWAN a busy channel (the caller's
// acknowledgement begun, no word yet) holds it one TWR longer, at most three times.
TEST_F(LinkTest, NetResponderTwanWaitsOnActivityBoundedly) {
  DefineNet();
  AleTiming_SetNetTwan("NET1", "BOB");  // as the call interpreter does
  LinkSm_PostEvent(EV_RX_FRAME_BEGIN);
  Receive("BOB", CALL_NET, EV_FRAME_FOR_ME);
  LinkSm_PostEvent(EV_SWT_TIMER);
  ASSERT_TRUE(StepUntil(LS_NET_WAIT_ACKNOWLEDGEMENT, 3000));
  Activity();
  LinkSm_PostEvent(EV_TWAN_TIMER);
  ASSERT_EQ(State(), LS_NET_WAIT_ACKNOWLEDGEMENT);
  EXPECT_TRUE(TimerRunning(EV_TWAN_TIMER));
  Take();
  Receive("BOB", CALL_NET, EV_FRAME_FOR_ME);
  EXPECT_EQ(State(), LS_LINKED_IDLE);
  EXPECT_TRUE(Printed(Take(), "[LINKED  ][BOB            ]"));

}

// TWAN runs out while another member's response is being received (its slot
// slipped by an audio block): at the end of that frame the member waits one
// TWR more for the caller's acknowledgement, which follows the last response.
TEST_F(LinkTest, NetResponderTwanOverAnotherResponseWaitsForTheAcknowledgement) {
  DefineNet();
  AleTiming_SetNetTwan("NET1", "BOB");  // as the call interpreter does
  LinkSm_PostEvent(EV_RX_FRAME_BEGIN);
  Receive("BOB", CALL_NET, EV_FRAME_FOR_ME);
  LinkSm_PostEvent(EV_SWT_TIMER);
  ASSERT_TRUE(StepUntil(LS_NET_WAIT_ACKNOWLEDGEMENT, 3000));
  FskDemod_SetWordSync();  // DAN's response on the air
  LinkSm_PostEvent(EV_TWAN_TIMER);
  ASSERT_EQ(State(), LS_NET_WAIT_ACKNOWLEDGEMENT);
  FskDemod_ClearWordSync();
  LinkSm_PostEvent(EV_RX_FRAME_END);
  ASSERT_EQ(State(), LS_NET_WAIT_ACKNOWLEDGEMENT);
  EXPECT_EQ(TimerTicks(EV_TWAN_TIMER), 204);  // one TWR: 2048 ms in whole 10 ms ticks
  Take();
  Receive("BOB", CALL_NET, EV_FRAME_FOR_ME);
  EXPECT_EQ(State(), LS_LINKED_IDLE);
  EXPECT_TRUE(Printed(Take(), "[LINKED  ][BOB            ]"));

  // Without an acknowledgement in that TWR the member gives up.
  LinkSm_Reset();
  LinkSm_PostEvent(EV_RX_FRAME_BEGIN);
  Receive("BOB", CALL_NET, EV_FRAME_FOR_ME);
  LinkSm_PostEvent(EV_SWT_TIMER);
  ASSERT_TRUE(StepUntil(LS_NET_WAIT_ACKNOWLEDGEMENT, 3000));
  FskDemod_SetWordSync();
  LinkSm_PostEvent(EV_TWAN_TIMER);
  FskDemod_ClearWordSync();
  LinkSm_PostEvent(EV_RX_FRAME_END);
  ASSERT_TRUE(StepUntil(LS_SCANNING_STOPPED, 2200));
}

TEST_F(LinkTest, NetResponderTwanExtensionsAreCapped) {
  DefineNet();
  AleTiming_SetNetTwan("NET1", "BOB");  // as the call interpreter does
  LinkSm_PostEvent(EV_RX_FRAME_BEGIN);
  Receive("BOB", CALL_NET, EV_FRAME_FOR_ME);
  LinkSm_PostEvent(EV_SWT_TIMER);
  ASSERT_TRUE(StepUntil(LS_NET_WAIT_ACKNOWLEDGEMENT, 3000));
  for (int i = 0; i < 3; ++i) {
    Activity();
    LinkSm_PostEvent(EV_TWAN_TIMER);
    ASSERT_EQ(State(), LS_NET_WAIT_ACKNOWLEDGEMENT) << i;
  }
  Activity();
  LinkSm_PostEvent(EV_TWAN_TIMER);
  EXPECT_EQ(State(), LS_SCANNING_STOPPED);
  LinkSm_PostEvent(EV_RX_FRAME_BEGIN);
  Receive("BOB", CALL_NET, EV_FRAME_FOR_ME);
  LinkSm_PostEvent(EV_SWT_TIMER);
  ASSERT_TRUE(StepUntil(LS_NET_WAIT_ACKNOWLEDGEMENT, 3000));
  LinkSm_PostEvent(EV_TWAN_TIMER);  // a quiet channel: no wait
  EXPECT_EQ(State(), LS_SCANNING_STOPPED);
}

// Answered an individual call: activity at TWR extends the wait for the
// acknowledgement, but only three times, so noise cannot hold the station.
TEST_F(LinkTest, ResponderTwrExtensionsAreCapped) {
  LinkSm_PostEvent(EV_RX_FRAME_BEGIN);
  Receive("BOB", CALL_INDIVIDUAL, EV_FRAME_FOR_ME);
  ASSERT_TRUE(StepUntil(LS_IND_WAIT_ACKNOWLEDGEMENT, 2000));
  for (int i = 0; i < 3; ++i) {
    Activity();
    LinkSm_PostEvent(EV_TWR_TIMER);
    ASSERT_EQ(State(), LS_IND_WAIT_ACKNOWLEDGEMENT) << i;
    EXPECT_TRUE(TimerRunning(EV_TWR_TIMER));
  }
  Activity();
  LinkSm_PostEvent(EV_TWR_TIMER);
  EXPECT_EQ(State(), LS_SCANNING_STOPPED);
}

// A group call whose FROM takes two words announces its response slots: one
// slot command word (CMD, 't', 'w', code 35 for 6 x 2 + 3 x 1 + 5 = 20 word
// periods) right before the THIS IS words of the call frame.
TEST_F(LinkTest, GroupCallInSlottedModeCarriesTheSlotCommandWord) {
  OwnAddressRecord kilo{};
  std::snprintf(kilo.name, sizeof kilo.name, "KILO");
  const OwnAddressRecord *added = Db_AddOwnAddress(&kilo);
  ASSERT_NE(added, nullptr);
  const int self = static_cast<int>(added - Db_GetOwnAddressTable());
  for (int ch = 1; ch <= 3; ++ch) Db_GetChannel(ch)->selfAddress = static_cast<uint8_t>(self);
  char bob[16] = "BOB", cat[16] = "CAT";
  char *list[21] = {bob, cat};
  AleFrame_SetTerminatorThisIs();
  ASSERT_EQ(Ale_PlaceCall(list, 2, ""), 1);
  ASSERT_STREQ(AleFrame_GetFromAddress(), "KILO");
  ASSERT_EQ(AleTiming_IsSlotMode(), 1);
  g_words.clear();
  ASSERT_TRUE(StepUntil(LS_NET_WAIT_RESPONSE, 5000));
  std::vector<uint32_t> w;
  for (uint32_t v : g_words) w.push_back(v & 0xFFFFFF);
  auto word = [](int preamble, char a, char b, char c) {
    return (uint32_t(preamble) << 21) | (uint32_t(a) << 14) | (uint32_t(b) << 7) | uint32_t(c);
  };
  const uint32_t slotCmd = word(6, 't', 'w', 35);
  ASSERT_EQ(slotCmd, 0xDD3BA3u);
  ASSERT_GE(w.size(), 3u);
  // The frame ends: slot command, TIS "KIL", DATA "O@@".
  const std::vector<uint32_t> tail(w.end() - 3, w.end());
  EXPECT_EQ(tail, (std::vector<uint32_t>{slotCmd, word(5, 'K', 'I', 'L'), word(0, 'O', '@', '@')}));
  EXPECT_EQ(std::count(w.begin(), w.end(), slotCmd), 1);
  // The code on the air is the value the station keeps: 20 rounded up to 27.
  EXPECT_EQ(AleTiming_GetSlotValue(), 27);
}
