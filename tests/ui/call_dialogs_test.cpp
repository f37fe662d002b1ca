/*
 * Runs the call and clear dialogs under a scripted driver and checks what they ask of the ALE
 * engine, with a recording engine in place of the station's own. A dialog test fills the station
 * database, registers a script for a dialog id and opens that dialog. The script types, chooses
 * and presses OK or Cancel while the dialog is modal, and the spy's log then holds the requests as
 * text, in the order they were made. Database, linked-station table, engine pointer and log are
 * shared by the whole process, so the fixture puts them into a known state before a test body
 * runs.
 */
#ifdef KESTREL_HAVE_QT
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <cstring>
#include <string>
#include <vector>

#include "ale/link/link_sm.h"
#include "core/db/db.h"
#include "radio/radio.h"
#include "ui/dialogs/call_dialogs.h"
#include "ui/fw/test_driver.h"
#include "dialog_spy.h"
#include "ui_test_app.h"

using fw::TestDriver;

namespace {
// Writes straight into the database slot, past the dialogs. With inUse 0 the name is still stored,
// which gives a slot that holds text but must not be listed. strncpy pads a short name with zeros;
// it leaves the last byte of the field as it was.
void PutOther(int slot, const char *name, int inUse = 1) {
  OtherAddressRecord *o = Db_GetOtherAddress(slot);
  o->inUse = inUse;
  std::strncpy(o->name, name, sizeof o->name - 1);
}
void PutNet(int slot, const char *name) {
  NetAddressRecord *n = Db_GetNetAddress(slot);
  n->inUse = 1;
  std::strncpy(n->name, name, sizeof n->name - 1);
}
// groups is a bit mask, bit n standing for scan group n counted from 0: 1 puts the channel in the
// current group 0, 2 puts it in group 1. The call dialogs offer a channel with usage 3 and leave
// out one with usage 1.
void PutChannel(int channel, int usage, int groups, int rxHz, int txHz) {
  ChannelRecord *c = Db_GetChannel(channel);
  c->number = static_cast<uint8_t>(channel);
  c->inUse = 1;
  c->usage = usage;
  c->scanGroups = groups;
  c->rxFrequency = rxHz;
  c->txFrequency = txHz;
}

// The recording engine is installed last, after the log is emptied, so a test starts with no
// requests in it. TearDown gives the engine pointer back first and then empties the tables the
// test filled.
class CallDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    UiTestApp();
    Db_ResetForTest();
    LinkedTable_Clear();
    CallDialogs_Register();
    spy::Log().clear();
    spy::InCall() = 0;
    DialogEngine_SetForTest(&spy::Engine());
  }
  void TearDown() override {
    DialogEngine_SetForTest(nullptr);
    LinkedTable_Clear();
    Db_ResetForTest();
  }
};

// Returns the entries of a combo box in display order. A control that is missing or is no combo
// box gives an empty list, so a wrong id shows up as a mismatch with the expected items and not as
// a crash.
std::vector<std::string> Items(fw::Dialog &d, int id) {
  std::vector<std::string> items;
  auto *combo = qobject_cast<QComboBox *>(d.Ctl().Get(id));
  for (int i = 0; combo != nullptr && i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
  return items;
}

// One step a user takes in a dialog: type a text into a control, click it
// (a radio button), or choose entry n of a list.
struct Step {
  int id;
  const char *text;  // null: click
  // Zero or more selects that entry and the text is ignored, which is why rows that choose carry
  // an empty text: {IDC_CHANNEL, "", 1} picks the second line. At -1 the text field decides
  // between typing and clicking.
  int choose = -1;
};
// Carries out the steps in order. The index is tested before the text, because a choosing step
// also has a non-null text and would otherwise blank the box.
void Apply(fw::Dialog &d, const std::vector<Step> &steps) {
  for (const Step &s : steps) {
    if (s.choose >= 0) d.Ctl().SetCurSel(s.id, s.choose);
    else if (s.text == nullptr) TestDriver::Click(d, s.id);
    else TestDriver::SetText(d, s.id, s.text);
  }
}

// An empty want list means that OK closes the dialog without asking the engine for anything.
struct Case {
  const char *what;
  int dialog;
  std::vector<Step> steps;
  std::vector<std::string> want;  // the engine requests, in order
};
}  // namespace

// What OK hands the engine, written from the dialogs' rules.
TEST_F(CallDialogs, OkMakesTheEngineRequestsOfEachDialog) {
  // Channels 3 and 7 are usable for calls (transmit and receive, in the
  // current scan group 0); 5 only receives, 9 is in another group.
  PutChannel(3, 3, 1, 7000000, 7100000);
  PutChannel(5, 1, 1, 9000000, 9000000);
  PutChannel(7, 3, 1, 14109000, 14109000);
  // Group mask 2 is bit 1, so the channel lies outside current group 0. The channel lists
  // therefore hold channel 3 as entry 0 and channel 7 as entry 1, the indexes the cases below
  // choose by.
  PutChannel(9, 3, 2, 18000000, 18000000);
  // The clear list then reads "@?@" at entry 0 and K1ABC at entry 1, which is how the case with
  // the message BYE comes to clear K1ABC.
  LinkedTable_Add("K1ABC");
  const Case cases[] = {
      {"individual", IDD_INDIVIDUAL_CALL, {{IDC_CALL_ADDRESS, "W2XYZ"}, {IDC_AMD, "QSL 73"}},
       {"TIS", "OperatorCall", "PlaceCall 1 [W2XYZ] amd=QSL 73"}},
      {"individual, TWS, no address", IDD_INDIVIDUAL_CALL, {{IDC_TWS, nullptr}},
       {"TWS", "OperatorCall", "PlaceCall 1 [] amd="}},
      {"individual, address over 15 characters", IDD_INDIVIDUAL_CALL, {{IDC_CALL_ADDRESS, "ABCDEFGHIJKLMNOPQ"}},
       {"TIS", "OperatorCall", "PlaceCall 1 [ABCDEFGHIJKLMNO] amd="}},
      {"net, TWS", IDD_NET_CALL, {{IDC_NET, "NETA"}, {IDC_TWS, nullptr}, {IDC_AMD, "HI"}},
       {"TWS", "PlaceCall 1 [NETA] amd=HI"}},
      {"group: boxes 1107 and 1112", IDD_GROUP_CALL, {{1107, "B2"}, {1112, "C3"}, {IDC_AMD, "X"}},
       {"TIS", "PlaceCall 2 [B2|C3] amd=X"}},
      {"group: first and last box, TWS", IDD_GROUP_CALL, {{1105, "A1"}, {1119, "Z9"}, {IDC_TWS, nullptr}},
       {"TWS", "PlaceCall 2 [A1|Z9] amd="}},
      {"group: all empty", IDD_GROUP_CALL, {{IDC_AMD, "X"}}, {}},
      {"global allcall: the line of channel 7", IDD_GLOBAL_ALLCALL, {{IDC_CHANNEL, "", 1}, {IDC_AMD_TEXT, "ALL"}},
       {"TIS", "GlobalAllcall 7 amd=ALL"}},
      {"global allcall: typed text, TWS", IDD_GLOBAL_ALLCALL, {{IDC_CHANNEL, "ABC"}, {IDC_TWS, nullptr}},
       {"TWS", "GlobalAllcall 0 amd="}},
      {"global allcall: no channel", IDD_GLOBAL_ALLCALL, {{IDC_AMD_TEXT, "ALL"}}, {}},
      {"global anycall", IDD_GLOBAL_ANYCALL, {{IDC_CHANNEL, " 12 X"}, {IDC_AMD, "ANY"}},
       {"GlobalAnycall 12 amd=ANY"}},
      {"global anycall: no channel", IDD_GLOBAL_ANYCALL, {{IDC_AMD, "ANY"}}, {}},
      {"selective allcall, TWS", IDD_SELECTIVE_ALLCALL,
       {{IDC_CHANNEL, "", 0}, {IDC_SELECTIVE_ADDRESS, "Q"}, {IDC_TWS, nullptr}},
       {"TWS", "SelectiveAllcall 3 [Q] amd="}},
      {"selective allcall: no character", IDD_SELECTIVE_ALLCALL, {{IDC_CHANNEL, "3"}}, {}},
      {"selective allcall: no channel", IDD_SELECTIVE_ALLCALL, {{IDC_SELECTIVE_ADDRESS, "Q"}}, {}},
      {"selective anycall, two characters", IDD_SELECTIVE_ANYCALL,
       {{IDC_CHANNEL, "5"}, {IDC_SELECTIVE_ADDRESS, "QR"}, {IDC_AMD, "M"}},
       {"TIS", "SelectiveAnycall 5 [QR] amd=M"}},
      {"selective anycall, one character", IDD_SELECTIVE_ANYCALL, {{IDC_CHANNEL, "-4"}, {IDC_SELECTIVE_ADDRESS, "Q"}},
       {"TIS", "SelectiveAnycall -4 [Q] amd="}},
      {"selective anycall: no channel", IDD_SELECTIVE_ANYCALL, {{IDC_SELECTIVE_ADDRESS, "QR"}}, {}},
      {"individual clear: empty clears every link", IDD_INDIVIDUAL_CLEAR, {},
       {"Inlink 0", "ClearLink 1 [?@?] amd="}},
      {"individual clear: @?@ from the list", IDD_INDIVIDUAL_CLEAR, {{IDC_CLEAR_ADDRESS, "", 0}},
       {"Inlink 0", "ClearLink 1 [@?@] amd="}},
      {"individual clear with a message", IDD_INDIVIDUAL_CLEAR, {{IDC_CLEAR_ADDRESS, "", 1}, {IDC_AMD_TEXT, "BYE"}},
       {"Attach BYE on the call section", "TransactionCode 1", "Inlink 0", "ClearLink 1 [K1ABC] amd="}},
      {"group clear: all empty still clears", IDD_GROUP_CLEAR, {}, {"ClearLink 0 [] amd="}},
      {"group clear: boxes 1106 and 1109", IDD_GROUP_CLEAR, {{1106, "A1"}, {1109, "B2"}, {IDC_AMD, "QRT"}},
       {"ClearLink 2 [A1|B2] amd=QRT"}},
      {"clear net", IDD_CLEAR_NET, {{IDC_NET, "NETA"}, {IDC_AMD, "Z"}}, {"ClearLink 1 [NETA] amd=Z"}},
      {"clear net: no net", IDD_CLEAR_NET, {{IDC_AMD, "Z"}}, {}},
      {"clear global allcall", IDD_CLEAR_GLOBAL_ALLCALL, {{IDC_AMD, "Q"}}, {"ClearLink 1 [@?@] amd=Q"}},
  };
  // The log is emptied per case, so want is compared with the requests of one dialog alone. A
  // typed channel counts by its leading number: " 12 X" gives 12 and "ABC" gives 0, while an empty
  // box makes no request at all.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    spy::Log().clear();
    TestDriver driver;
    bool closed = false;
    // Whether OK closed the dialog has to be read here, while the dialog object exists. If it
    // stayed open, Cancel ends the modal loop, so the case fails on its expectations and does not
    // hang the run.
    driver.OnDialog(c.dialog, [&](fw::Dialog &d) {
      Apply(d, c.steps);
      TestDriver::PressOk(d);
      closed = !d.isVisible();
      if (!closed) TestDriver::PressCancel(d);
    });
    const int rc = driver.Open(c.dialog);
    EXPECT_TRUE(closed);
    // The result is IDOK for the cases without a request too: a missing net, channel or address is
    // passed over silently, and the check on Boxes() confirms that no message box appeared.
    EXPECT_EQ(rc, fw::IDOK);
    EXPECT_EQ(spy::Log(), c.want);
    EXPECT_TRUE(driver.Boxes().empty());
  }
}

// Goes through the same dialogs as the OK test, filled in far enough that most would have
// something to send. Each is left once by Cancel and once by Escape, and both must return
// IDCANCEL.
TEST_F(CallDialogs, CancelMakesNoRequest) {
  PutChannel(3, 3, 1, 7000000, 7100000);
  const struct {
    int dialog;
    std::vector<Step> steps;
  } cases[] = {
      {IDD_INDIVIDUAL_CALL, {{IDC_CALL_ADDRESS, "W2XYZ"}, {IDC_AMD, "X"}}},
      {IDD_NET_CALL, {{IDC_NET, "NETA"}}},
      {IDD_GROUP_CALL, {{1105, "A1"}}},
      {IDD_GLOBAL_ALLCALL, {{IDC_CHANNEL, "", 0}}},
      {IDD_GLOBAL_ANYCALL, {{IDC_CHANNEL, "", 0}}},
      {IDD_SELECTIVE_ALLCALL, {{IDC_CHANNEL, "", 0}, {IDC_SELECTIVE_ADDRESS, "Q"}}},
      {IDD_SELECTIVE_ANYCALL, {{IDC_CHANNEL, "", 0}, {IDC_SELECTIVE_ADDRESS, "QR"}}},
      {IDD_INDIVIDUAL_CLEAR, {{IDC_AMD_TEXT, "BYE"}}},
      {IDD_GROUP_CLEAR, {}},
      {IDD_CLEAR_NET, {{IDC_NET, "NETA"}}},
      {IDD_CLEAR_GLOBAL_ALLCALL, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.dialog);
    TestDriver driver;
    driver.OnDialog(c.dialog, [&](fw::Dialog &d) {
      Apply(d, c.steps);
      TestDriver::PressCancel(d);
    });
    EXPECT_EQ(driver.Open(c.dialog), fw::IDCANCEL);
    // A second driver reopens the dialog with the same input, since the first one's dialog has
    // already ended.
    TestDriver escape;
    escape.OnDialog(c.dialog, [&](fw::Dialog &d) {
      Apply(d, c.steps);
      TestDriver::PressEscape(d);
    });
    EXPECT_EQ(escape.Open(c.dialog), fw::IDCANCEL);
    // The log is not emptied between cases, so it covers both ways out of this dialog and those of
    // the cases before it.
    EXPECT_TRUE(spy::Log().empty());
  }
}

// The slots are filled out of name order and up to slot 999, so the expected lists show that the
// whole table is searched and the names are sorted: ZULU in slot 0 comes after ALPHA in slot 5 and
// MIKE in slot 999.
TEST_F(CallDialogs, OpeningFillsTheListsFromTheDatabase) {
  PutOther(0, "ZULU");
  PutOther(5, "ALPHA");
  PutOther(7, "GHOST", 0);  // not in use
  PutOther(999, "MIKE");
  PutNet(3, "NETB");
  PutNet(0, "NETA");
  PutChannel(3, 3, 1, 7000000, 7100000);
  PutChannel(5, 1, 1, 9000000, 9000000);
  PutChannel(7, 3, 1, 14109000, 14109000);
  PutChannel(9, 3, 2, 18000000, 18000000);
  // Number 100 and eight-digit frequencies test the column widths: the number is padded to two
  // digits but may take three, and a frequency is right-aligned in nine places.
  PutChannel(100, 3, 1, 29999999, 30000000);
  const std::vector<std::string> others = {"ALPHA", "MIKE", "ZULU"};
  const std::vector<std::string> nets = {"NETA", "NETB"};
  const std::vector<std::string> channels = {"03  RX   7000000Hz - TX   7100000Hz",
                                             "07  RX  14109000Hz - TX  14109000Hz",
                                             "100  RX  29999999Hz - TX  30000000Hz"};
  const struct {
    int dialog;
    std::vector<int> boxes;
    std::vector<std::string> items;
  } cases[] = {
      {IDD_INDIVIDUAL_CALL, {IDC_CALL_ADDRESS}, others},
      {IDD_NET_CALL, {IDC_NET}, nets},
      {IDD_CLEAR_NET, {IDC_NET}, nets},
      {IDD_GROUP_CALL, {1105, 1110, 1119}, others},
      {IDD_GROUP_CLEAR, {1105, 1109}, others},
      {IDD_GLOBAL_ALLCALL, {IDC_CHANNEL}, channels},
      {IDD_GLOBAL_ANYCALL, {IDC_CHANNEL}, channels},
      {IDD_SELECTIVE_ALLCALL, {IDC_CHANNEL}, channels},
      {IDD_SELECTIVE_ANYCALL, {IDC_CHANNEL}, channels},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.dialog);
    TestDriver driver;
    driver.OnDialog(c.dialog, [&](fw::Dialog &d) {
      for (int box : c.boxes) {
        EXPECT_EQ(Items(d, box), c.items) << box;
        // The list is filled but nothing is chosen in advance; the box stays empty until the
        // operator picks or types.
        EXPECT_EQ(TestDriver::Text(d, box), "") << box;
      }
      // A new dialog offers THIS IS where it offers the choice.
      if (d.Ctl().Has(IDC_TIS)) {
        EXPECT_EQ(d.Ctl().Check(IDC_TIS), 1);
        EXPECT_EQ(d.Ctl().Check(IDC_TWS), 0);
      }
      TestDriver::PressCancel(d);
    });
    driver.Open(c.dialog);
  }
}

// The fifth entry of the linked-station table holds a station, the first
// four are empty again: the list is "@?@" and that station.
TEST_F(CallDialogs, IndividualClearOffersTheGlobalAllcallAndTheLinkedStations) {
  for (const char *name : {"A1", "B2", "C3", "D4", "K5E"}) LinkedTable_Add(name);
  for (const char *name : {"A1", "B2", "C3", "D4"}) LinkedTable_RemoveAddress(name);
  // Removing a station must leave the others at their positions. If the table closed up, K5E would
  // stand at index 0 and the dialog's skipping of empty entries would go untested.
  ASSERT_STREQ(LinkedTable_GetName(4), "K5E");
  TestDriver driver;
  driver.OnDialog(IDD_INDIVIDUAL_CLEAR, [&](fw::Dialog &d) {
    EXPECT_EQ(Items(d, IDC_CLEAR_ADDRESS), (std::vector<std::string>{"@?@", "K5E"}));
    EXPECT_EQ(TestDriver::Text(d, IDC_CLEAR_ADDRESS), "");
    TestDriver::PressCancel(d);
  });
  driver.Open(IDD_INDIVIDUAL_CLEAR);
}

// Typed letters become capitals; the boxes take no more than their limit.
TEST_F(CallDialogs, TypedLettersBecomeCapitalsAndTextsStopAtTheirLimits) {
  TestDriver driver;
  driver.OnDialog(IDD_SELECTIVE_ANYCALL, [&](fw::Dialog &d) {
    auto *edit = qobject_cast<QLineEdit *>(d.Ctl().Get(IDC_SELECTIVE_ADDRESS));
    ASSERT_NE(edit, nullptr);
    // The keys go in as events, since the change to capitals belongs to typing. The third one
    // finds the box full and is dropped: q, r, s leave "QR".
    for (const char *key : {"q", "r", "s"}) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromLatin1(key));
      QApplication::sendEvent(edit, &press);
    }
    EXPECT_EQ(TestDriver::Text(d, IDC_SELECTIVE_ADDRESS), "QR");  // two characters at most
    auto *channel = qobject_cast<QComboBox *>(d.Ctl().Get(IDC_CHANNEL));
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->lineEdit()->maxLength(), 50);
    TestDriver::SetText(d, IDC_AMD, std::string(95, 'A'));
    EXPECT_EQ(TestDriver::Text(d, IDC_AMD), std::string(90, 'A'));
    TestDriver::PressCancel(d);
  });
  driver.Open(IDD_SELECTIVE_ANYCALL);
  TestDriver second;
  second.OnDialog(IDD_INDIVIDUAL_CALL, [&](fw::Dialog &d) {
    auto *combo = qobject_cast<QComboBox *>(d.Ctl().Get(IDC_CALL_ADDRESS));
    ASSERT_NE(combo, nullptr);
    for (const char *key : {"w", "2", "x"}) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromLatin1(key));
      // An editable combo box takes its typing in the inner line edit, so the events are sent
      // there.
      QApplication::sendEvent(combo->lineEdit(), &press);
    }
    TestDriver::PressOk(d);
  });
  second.Open(IDD_INDIVIDUAL_CALL);
  // The first dialog was cancelled and left nothing in the log, so these are the requests of the
  // second one, with the address already in capitals.
  EXPECT_EQ(spy::Log(), (std::vector<std::string>{"TIS", "OperatorCall", "PlaceCall 1 [W2X] amd="}));
}

// Enter in the address box is OK, as in every dialog; the typed name is not
// added to the list.
TEST_F(CallDialogs, EnterInTheAddressBoxIsOk) {
  TestDriver driver;
  // Starts at a count no list can have, so the final check for 0 also proves that the script ran.
  int items = -1;
  driver.OnDialog(IDD_INDIVIDUAL_CALL, [&](fw::Dialog &d) {
    auto *combo = qobject_cast<QComboBox *>(d.Ctl().Get(IDC_CALL_ADDRESS));
    ASSERT_NE(combo, nullptr);
    TestDriver::SetText(d, IDC_CALL_ADDRESS, "W2XYZ");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString::fromLatin1("\r"));
    QApplication::sendEvent(combo->lineEdit(), &enter);
    // An editable QComboBox adds the entered text to its list on Return by default; with an empty
    // database the count must still be 0 here.
    items = combo->count();
    if (d.isVisible()) TestDriver::PressCancel(d);
  });
  EXPECT_EQ(driver.Open(IDD_INDIVIDUAL_CALL), fw::IDOK);
  EXPECT_EQ(items, 0);
  EXPECT_EQ(spy::Log(), (std::vector<std::string>{"TIS", "OperatorCall", "PlaceCall 1 [W2XYZ] amd="}));
}

// The station's own table marks the operator's call for radio control,
// which then keeps it for the rest of the run.
TEST_F(CallDialogs, TheStationMarksAnOperatorCallForRadioControl) {
  // This flag is a global that the reset in SetUp is not told about, so the test clears it before
  // and after its own use.
  individualCallPlaced = 0;
  // Calls the station's table directly, although the recording engine is the one installed. The
  // next checks show that this sets the flag and leaves the installed engine in place, and that a
  // null pointer brings the station's table back.
  DialogEngine_Station().markOperatorCall();
  EXPECT_EQ(individualCallPlaced, 1);
  EXPECT_EQ(DialogEngine_Get().placeCall, spy::Engine().placeCall);
  DialogEngine_SetForTest(nullptr);
  EXPECT_EQ(&DialogEngine_Get(), &DialogEngine_Station());
  individualCallPlaced = 0;
}
#endif
