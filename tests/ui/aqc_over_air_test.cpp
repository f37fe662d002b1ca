// The desktop's AQC-ALE dialogs at one end of a link, the other station
// receiving what they send. Two engines in one process (tests/ale/engine's
// air between them: the words of each transmission read back from its symbols)
// with AQC-ALE enabled; AAA calls BBB and both link; then AAA's operator uses the
// AQC menu's dialogs, and what BBB prints, stores and answers is checked
// against the protocol: the control messages of Meet Me (channel 0) and Slot
// Assignment, the operator acknowledgement request with its NAK when BBB's
// operator does not confirm and its ACK when he does, and the termination of
// the link by Terminate Own Address.
#ifdef KESTREL_HAVE_QT
#include <gtest/gtest.h>

#include <string>

#include "../ale/engine/two_engines.h"
#include "ale/frame/aqc_rx.h"
#include "ale/link/calls.h"
#include "core/api_queue.h"
#include "core/safe_queue.h"
#include "dialog_fixture.h"
#include "ui/dialogs/aqc_dialogs.h"
#include "ui/dialogs/dialog_engine.h"
#include "ui/dialogs/message_dialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>

using fw::Dialog;
using fw::TestDriver;
using twoeng::Side;

namespace {

class AqcOverAir : public DialogDb {
 protected:
  void SetUp() override {
    DialogDb::SetUp();
    twoeng::g_nowMs = 0;
    Db_SetScanGroup(0);
    Db_SetPttDelay(50);
    Db_SetListenTime(10);
    Db_SetCallAttemptsAllChannels(1);
    Db_SetCallAttemptsBestChannel(1);
    Db_DisableLqa();
    Db_EnableAqc();
    // The dialogs' address lists show the station database's other addresses.
    Other("AAA");
    Other("BBB");
    AqcDialogs_Register();
    AqcDialogs_SetEngineForTest(nullptr);  // the engine's own requests
    MessageDialogs_Register();
    DialogEngine_SetForTest(nullptr);
    for (Side *s : {&a_, &b_}) twoeng::InitSide(*s);
  }
  void TearDown() override {
    while (auto *ev = static_cast<ApiEvent *>(Queue_Pop(Api_GetQueue()))) Api_FinishEvent(ev);
    DialogDb::TearDown();
  }
  void Tick() {
    twoeng::g_nowMs += twoeng::kTickMs;
    a_.Tick();
    b_.Tick();
    twoeng::OnAir(a_, b_);
    twoeng::OnAir(b_, a_);
    while (auto *ev = static_cast<ApiEvent *>(Queue_Pop(Api_GetQueue()))) Api_FinishEvent(ev);
  }
  // Steps until `line` is printed by `s` (at most ms); true when it is.
  bool StepUntil(Side &s, const std::string &line, int ms) {
    for (int t = 0; t < ms && !s.Printed(line); t += twoeng::kTickMs) Tick();
    return s.Printed(line);
  }
  void Step(int ms) {
    for (int t = 0; t < ms; t += twoeng::kTickMs) Tick();
  }
  // The link ends at both: each prints CLEARED with the other once and is linked
  // with nobody.
  void ExpectClearedAtBothEnds() {
    ASSERT_TRUE(StepUntil(b_, "CLEARED AAA", 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
    Step(2000);
    EXPECT_EQ(b_.Count("CLEARED AAA"), 1) << b_.Lines();
    EXPECT_EQ(a_.Count("CLEARED BBB"), 1) << a_.Lines();
    EXPECT_EQ(a_.LinkedCount(), 0);
    EXPECT_EQ(b_.LinkedCount(), 0);
    EXPECT_NE(a_.State(), LS_LINKED_IDLE);
    EXPECT_NE(b_.State(), LS_LINKED_IDLE);
  }
  bool BothLinkedIdle() { return a_.State() == LS_LINKED_IDLE && b_.State() == LS_LINKED_IDLE; }
  void Link() {
    {
      AleEngine::Scope scope(a_.Engine());
      Ale_CallAddress("BBB", "");
    }
    ASSERT_TRUE(StepUntil(b_, "AQC LINKED AAA", 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
    EXPECT_TRUE(a_.Printed("AQC LINKED BBB")) << a_.Lines();
    Step(500);
    ASSERT_TRUE(BothLinkedIdle()) << a_.State() << " " << b_.State();
  }
  // Runs a dialog of station s's desktop: its OK reaches s's engine.
  static void Open(Side &s, int dialog, std::function<void(Dialog &)> fill) {
    TestDriver driver;
    driver.OnDialog(dialog, fill);
    AleEngine::Scope scope(s.Engine());
    EXPECT_EQ(driver.Open(dialog), fw::IDOK);
  }
  static void Key(QWidget *w, const char *text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromLatin1(text));
    QApplication::sendEvent(w, &press);
  }
  static void DoubleClick(Dialog &d, int id, int row) {
    auto *list = qobject_cast<QListWidget *>(d.Ctl().Get(id));
    emit list->itemDoubleClicked(list->item(row));
  }
  static void Choose(Dialog &d, int id, const char *name) {
    const int index = d.Ctl().FindExact(id, name);
    ASSERT_GE(index, 0) << name;
    d.Ctl().SetCurSel(id, index);
    d.OnChange(id);
  }
  Side a_{"AAA", "BBB"};
  Side b_{"BBB", "AAA"};
};

}  // namespace

// Meet Me to BBB with "Ack This": AAA stores channel 0 at once; BBB, its control
// message's CRC good, stores channel 0 as sent (7102000 Hz, LSB receive, USB
// transmit) and answers ACK LAST TRANSACTION, which AAA prints as ACK. Then a
// Channel Definition (channel 12) and a Slot Assignment (slot 3, 40 word thirds)
// reach BBB the same way.
TEST_F(AqcOverAir, MeetMeAndSlotAssignmentReachTheLinkedStation) {
  Link();
  Open(a_, IDD_MEET_ME, [](Dialog &d) {
    TestDriver::SetText(d, IDC_AQC_RX_FREQUENCY, "7102000");
    TestDriver::Click(d, IDC_AQC_RX_LSB);
    TestDriver::SetText(d, IDC_AQC_TX_FREQUENCY, "7102000");
    Choose(d, IDC_AQC_ADD_ADDRESS, "BBB");
    TestDriver::Click(d, IDC_AQC_ACK_THIS);
    TestDriver::PressOk(d);
  });
  const ChannelRecord *mine = a_.GetChannel(0);
  EXPECT_EQ(mine->rxFrequency, 7102000);
  EXPECT_EQ(mine->rxMode, 0);
  ASSERT_TRUE(StepUntil(a_, "ACK BBB", 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
  const ChannelRecord *theirs = b_.GetChannel(0);
  EXPECT_EQ(theirs->number, 0);
  EXPECT_EQ(theirs->rxFrequency, 7102000);  // 71020 x 100 Hz
  EXPECT_EQ(theirs->txFrequency, 7102000);
  EXPECT_EQ(theirs->rxMode, 0);  // LSB
  EXPECT_EQ(theirs->txMode, 1);  // USB
  EXPECT_FALSE(a_.Printed("NO HANDSHAKE")) << a_.Lines();
  // BBB waits TWR (2048 ms) for an acknowledgement of its answer, then is idle.
  Step(3000);
  EXPECT_TRUE(BothLinkedIdle()) << a_.State() << " " << b_.State();

  // Channel Definition of channel 12 as this desktop's table holds it (LSB
  // transmit): BBB stores it as its channel 12 and stays where it is.
  ChannelRecord *twelve = Channel(12, 14109000, 14109500);
  twelve->txMode = 0;
  Open(a_, IDD_CHANNEL_DEFINITION, [](Dialog &d) {
    TestDriver::SetText(d, IDC_AQC_CHANNEL, "12  RX  14109000Hz - TX  14109500Hz");
    Choose(d, IDC_AQC_ADD_ADDRESS, "BBB");
    TestDriver::Click(d, IDC_AQC_ACK_THIS);
    TestDriver::PressOk(d);
  });
  for (int t = 0; t < 20000 && a_.Count("ACK BBB") < 2; t += twoeng::kTickMs) Tick();
  ASSERT_EQ(a_.Count("ACK BBB"), 2) << a_.Lines();
  EXPECT_EQ(b_.GetChannel(12)->number, 12);
  EXPECT_EQ(b_.GetChannel(12)->rxFrequency, 14109000);
  EXPECT_EQ(b_.GetChannel(12)->txFrequency, 14109500);
  EXPECT_EQ(b_.GetChannel(12)->rxMode, 1);
  EXPECT_EQ(b_.GetChannel(12)->txMode, 0);
  Step(3000);
  ASSERT_TRUE(BothLinkedIdle()) << a_.State() << " " << b_.State();

  {
    AleEngine::Scope scope(b_.Engine());
    Ale_ResetSlotWidths();
    EXPECT_EQ(Ale_GetSlotWidth(3), 11);
  }
  Open(a_, IDD_SLOT_ASSIGNMENT, [](Dialog &d) {
    TestDriver::SetText(d, IDC_AQC_SLOT_NUMBER, "3");
    TestDriver::SetText(d, IDC_AQC_SLOT_WIDTH, "40");
    Choose(d, IDC_AQC_ADD_ADDRESS, "BBB");
    TestDriver::Click(d, IDC_AQC_ACK_THIS);
    TestDriver::PressOk(d);
  });
  for (int t = 0; t < 20000 && a_.Count("ACK BBB") < 3; t += twoeng::kTickMs) Tick();
  EXPECT_EQ(a_.Count("ACK BBB"), 3) << a_.Lines();
  AleEngine::Scope scope(b_.Engine());
  EXPECT_EQ(Ale_GetSlotWidth(3), 40);
  EXPECT_EQ(Ale_GetSlotWidth(2), 11);
  EXPECT_FALSE(a_.Printed("NO HANDSHAKE")) << a_.Lines();
}

// Operator ACK REQ to BBB: BBB prints SEND OPERATOR ACK NOW; its operator does
// not confirm within 15 s, so BBB sends NAK and AAA prints OPERATOR NAK. A second
// request, confirmed with Operator ACK Confirm at BBB, gives OPERATOR ACK. AAA's
// Terminate Own Address then ends the link at both ends.
TEST_F(AqcOverAir, OperatorAcknowledgementNakAckAndTermination) {
  Link();
  const auto request = [](Dialog &d) {
    TestDriver::SetText(d, IDC_ACK_REQUEST_ADDRESS, "BBB");
    TestDriver::PressOk(d);
  };
  Open(a_, IDD_OPERATOR_ACK_REQUEST, request);
  ASSERT_TRUE(StepUntil(b_, "SEND OPERATOR ACK NOW AAA", 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
  ASSERT_TRUE(StepUntil(a_, "OPERATOR NAK BBB", 25000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
  Step(2000);
  EXPECT_FALSE(a_.Printed("NO HANDSHAKE")) << a_.Lines();

  Open(a_, IDD_OPERATOR_ACK_REQUEST, request);
  for (int t = 0; t < 20000 && b_.Count("SEND OPERATOR ACK NOW AAA") < 2; t += twoeng::kTickMs) Tick();
  ASSERT_EQ(b_.Count("SEND OPERATOR ACK NOW AAA"), 2) << b_.Lines();
  Open(b_, IDD_OPERATOR_ACK_CONFIRM, [](Dialog &d) { TestDriver::PressOk(d); });
  ASSERT_TRUE(StepUntil(a_, "OPERATOR ACK BBB", 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
  Step(16000);  // past BBB's 15 s: the confirmed request sends no NAK
  EXPECT_EQ(a_.Count("OPERATOR NAK BBB"), 1) << a_.Lines();
  EXPECT_FALSE(a_.Printed("NO HANDSHAKE")) << a_.Lines();

  Open(a_, IDD_TERMINATE_OWN_ADDRESS, [](Dialog &d) { TestDriver::PressOk(d); });
  ExpectClearedAtBothEnds();
}

// Terminate Other Address of BBB: AAA sends the directed link termination to BBB
// alone; BBB prints CLEARED and leaves the link (the link-down procedure: no
// station left in its table), and AAA, whose only linked station BBB was, prints
// CLEARED and takes the link down too.
TEST_F(AqcOverAir, TerminateOtherAddressEndsTheLinkWithThatStation) {
  Link();
  Open(a_, IDD_TERMINATE_OTHER_ADDRESS, [](Dialog &d) {
    TestDriver::SetText(d, IDC_TERMINATE_OTHER, "BBB");
    TestDriver::PressOk(d);
  });
  ExpectClearedAtBothEnds();
}

// A Quick AMD message (orderwire codes: the letters H and I typed, the built-in
// word THE chosen) to BBB on the link: BBB prints it decoded, with the good CRC
// of the control message that carries it.
TEST_F(AqcOverAir, QuickAmdOrderwireTextReachesTheLinkedStation) {
  Link();
  Open(a_, IDD_QUICK_AMD, [](Dialog &d) {
    QWidget *edit = d.Ctl().Get(IDC_QUICK_TEXT);
    Key(edit, "h");
    Key(edit, "i");
    DoubleClick(d, IDC_DICTIONARY0, 22);  // THE
    Choose(d, IDC_ADD_ADDRESS, "BBB");
    TestDriver::PressOk(d);
  });
  // The last word is filled with two blank codes; the line shows the CRC state 1 (good).
  ASSERT_TRUE(StepUntil(b_, "AQC AMD AAA HI THE   1", 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
  Step(3000);
  EXPECT_TRUE(BothLinkedIdle()) << a_.State() << " " << b_.State();
  EXPECT_FALSE(a_.Printed("NO HANDSHAKE")) << a_.Lines();
}
#endif

#ifdef KESTREL_HAVE_QT
// Meet Me with no address picked goes to every station of the link; with "Ack
// This" BBB's acknowledgement must come while AAA waits for it: AAA prints ACK
// and neither prints NO HANDSHAKE (AAA, not answered in time, would go back from
// channel 0 and leave BBB there alone).
TEST_F(AqcOverAir, MeetMeToEveryStationOfTheLinkIsAcknowledged) {
  Link();
  Open(a_, IDD_MEET_ME, [](Dialog &d) {
    TestDriver::SetText(d, IDC_AQC_RX_FREQUENCY, "7102000");
    TestDriver::SetText(d, IDC_AQC_TX_FREQUENCY, "7102000");
    TestDriver::Click(d, IDC_AQC_ACK_THIS);
    TestDriver::PressOk(d);
  });
  ASSERT_TRUE(StepUntil(a_, "ACK BBB", 20000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
  Step(15000);
  EXPECT_FALSE(a_.Printed("NO HANDSHAKE")) << a_.Lines();
  EXPECT_FALSE(b_.Printed("NO HANDSHAKE")) << b_.Lines();
  EXPECT_EQ(b_.GetChannel(0)->rxFrequency, 7102000);
  EXPECT_TRUE(BothLinkedIdle()) << a_.State() << " " << b_.State();
}
#endif

#ifdef KESTREL_HAVE_QT
// Slot Assignment with "Ack This" to a list, BBB and CCC (not on the air): BBB
// answers in its slot (slot 2, the count in its TO pair), AAA prints ACK BBB; BBB's answer announces DON'T ACK THIS, so BBB waits
// for no acknowledgement of it and prints no NO HANDSHAKE.
TEST_F(AqcOverAir, SlotAnswerToAListWaitsForNoAcknowledgement) {
  Other("CCC");
  Link();
  Open(a_, IDD_SLOT_ASSIGNMENT, [this](Dialog &d) {
    TestDriver::SetText(d, IDC_AQC_SLOT_NUMBER, "4");
    TestDriver::SetText(d, IDC_AQC_SLOT_WIDTH, "30");
    Choose(d, IDC_AQC_ADD_ADDRESS, "BBB");
    Choose(d, IDC_AQC_ADD_ADDRESS, "CCC");
    TestDriver::Click(d, IDC_AQC_ACK_THIS);
    TestDriver::PressOk(d);
  });
  ASSERT_TRUE(StepUntil(a_, "ACK BBB", 30000)) << "A: " << a_.Lines() << "\nB: " << b_.Lines();
  Step(30000);
  EXPECT_FALSE(b_.Printed("NO HANDSHAKE")) << b_.Lines();
  EXPECT_TRUE(BothLinkedIdle()) << a_.State() << " " << b_.State();
  AleEngine::Scope scope(b_.Engine());
  EXPECT_EQ(Ale_GetSlotWidth(4), 30);
}
#endif
