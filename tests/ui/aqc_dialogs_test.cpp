/*
 * Drives the frequency, channel, slot, acknowledgement and termination dialogs through a test
 * driver and checks which engine call each one makes. A table of recording functions takes the
 * engine's place, and its functions append a Call to g_calls, which the tests read once the dialog
 * has closed. The fixture installs that table and empties both the record and the linked stations
 * before each test. Since the record is shared, a test that opens several dialogs clears it
 * between them or expects it to stay empty throughout. Handlers are queued with OnDialog before
 * Open, because it is the handler that closes the dialog.
 */
#ifdef KESTREL_HAVE_QT
#include "ui/dialogs/aqc_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ale/link/link_sm.h"
#include "dialog_fixture.h"

using fw::Dialog;
using fw::TestDriver;

namespace {
// One engine call as the dialogs made it.
struct Call {
  std::string what;  // "ack", "request", "terminate", "terminate-own", "channel", "slot"
  std::vector<std::string> addresses;
  // The meaning depends on the kind of call: number is the channel or the slot, and rxOrWidth is
  // the receive mode or the slot width. Members a call does not use stay 0.
  int ack = 0, number = 0, rxOrWidth = 0, txMode = 0;
  // In hertz, filled by "channel" calls only.
  unsigned rx = 0, tx = 0;
};
// The recording lambdas capture nothing, so the record they write to has to live at namespace
// scope.
std::vector<Call> g_calls;

// Serves both the channel and the slot command, which share the members count and addresses. Only
// the first count entries are read, so whatever lies behind them never reaches a comparison.
template <class Cmd>
std::vector<std::string> Names(const Cmd &c) {
  std::vector<std::string> out;
  for (int i = 0; i < c.count; ++i) out.emplace_back(c.addresses[i]);
  return out;
}

// The entries are matched to AqcEngine's members by position. "request" and "terminate" have the
// same signature, as do "ack" and "terminate-own", so swapping such a pair would still compile and
// record the wrong name.
const AqcEngine kSpy = {
    [] { g_calls.push_back({"ack", {}}); },
    [](const char *a) {
      g_calls.push_back({"request", {a}});
      return 1;
    },
    [](const char *a) {
      g_calls.push_back({"terminate", {a}});
      return 1;
    },
    [] { g_calls.push_back({"terminate-own", {}}); },
    [](const AqcChannelCommand &c) {
      // The values follow the member order of Call, so a new member there has to be placed with
      // this list in mind.
      g_calls.push_back({"channel", Names(c), c.ackRequested, c.channel, c.rxMode, c.txMode, c.rxFrequencyHz,
                         c.txFrequencyHz});
      return 1;
    },
    [](const AqcSlotCommand &c) {
      g_calls.push_back({"slot", Names(c), c.ackRequested, c.slot, c.width});
      return 1;
    },
};

class AqcDialogs : public DialogDb {
 protected:
  void SetUp() override {
    DialogDb::SetUp();
    AqcDialogs_Register();
    AqcDialogs_SetEngineForTest(&kSpy);
    g_calls.clear();
    LinkedTable_Clear();
  }
  // The spy is taken out and the linked stations are cleared before the base class tears down, so
  // neither carries over into other tests.
  void TearDown() override {
    AqcDialogs_SetEngineForTest(nullptr);
    LinkedTable_Clear();
    DialogDb::TearDown();
  }
};

// Picks a name from a list as a user would. OnChange is what makes the dialog act on the
// selection. The function must return void for ASSERT_GE to compile, and a failed assertion leaves
// only this helper, not the handler that called it.
void Choose(Dialog &d, int id, const char *name) {
  const int index = d.Ctl().FindExact(id, name);
  ASSERT_GE(index, 0) << name;
  d.Ctl().SetCurSel(id, index);
  d.OnChange(id);
}
}  // namespace

TEST_F(AqcDialogs, MeetMeSendsBothFrequenciesWithTheSidebands) {
  TestDriver driver;
  driver.OnDialog(IDD_MEET_ME, [](Dialog &d) {
    EXPECT_EQ(TestDriver::Text(d, IDC_AQC_RX_FREQUENCY), "0");
    TestDriver::SetText(d, IDC_AQC_RX_FREQUENCY, "7102000");
    // Only the receive side is switched to LSB. The call must then carry receive mode 0 and
    // transmit mode 1, which shows that the two sidebands are kept apart.
    TestDriver::Click(d, IDC_AQC_RX_LSB);
    TestDriver::SetText(d, IDC_AQC_TX_FREQUENCY, "10145000");
    TestDriver::PressOk(d);
  });
  EXPECT_EQ(driver.Open(IDD_MEET_ME), fw::IDOK);
  ASSERT_EQ(g_calls.size(), 1u);
  const Call &c = g_calls[0];
  EXPECT_EQ(c.what, "channel");
  // This dialog has no address list in play, and the command goes out with the single address
  // "?@?".
  EXPECT_EQ(c.addresses, std::vector<std::string>{"?@?"});
  EXPECT_EQ(c.ack, 0);
  EXPECT_EQ(c.number, 0);
  EXPECT_EQ(c.rxOrWidth, 0);
  EXPECT_EQ(c.txMode, 1);
  EXPECT_EQ(c.rx, 7102000u);
  EXPECT_EQ(c.tx, 10145000u);
}

// A frequency outside 1..30 MHz (or left at 0) shows the range message and
// the dialog closes without a call.
TEST_F(AqcDialogs, MeetMeOutOfRangeClosesWithoutACall) {
  // The rows cover a receive value that is too low, a transmit value one hertz too high, both
  // fields at 0, and an empty transmit field.
  const struct {
    const char *rx, *tx;
  } rows[] = {{"500000", "7000000"}, {"7000000", "30000001"}, {"0", "0"}, {"7000000", ""}};
  for (const auto &row : rows) {
    SCOPED_TRACE(std::string(row.rx) + " " + row.tx);
    TestDriver driver;
    driver.OnDialog(IDD_MEET_ME, [&](Dialog &d) {
      TestDriver::SetText(d, IDC_AQC_RX_FREQUENCY, row.rx);
      TestDriver::SetText(d, IDC_AQC_TX_FREQUENCY, row.tx);
      TestDriver::PressOk(d);
    });
    EXPECT_EQ(driver.Open(IDD_MEET_ME), fw::IDOK);
    // Even with both fields at 0 there is just one box, so checking stops at the first bad field.
    ASSERT_EQ(driver.Boxes().size(), 1u);
    EXPECT_EQ(driver.Boxes()[0].text, "Please enter an integer between 1000000 and 30000000.");
    EXPECT_TRUE(g_calls.empty());
  }
}

// The address list: a name added twice goes in twice, a delete empties every
// slot that holds it, an 18th name is ignored.
TEST_F(AqcDialogs, AddressListAddsDeletesAndHoldsSeventeen) {
  // Choose can only pick names the dialog offers, so the stations are stored before it opens.
  Other("ALFA");
  Other("BRAVO");
  Other("ABCDEFGHIJKLMNO");  // fifteen characters
  TestDriver driver;
  driver.OnDialog(IDD_SLOT_ASSIGNMENT, [](Dialog &d) {
    Choose(d, IDC_AQC_ADD_ADDRESS, "ALFA");
    Choose(d, IDC_AQC_ADD_ADDRESS, "BRAVO");
    Choose(d, IDC_AQC_ADD_ADDRESS, "ALFA");
    EXPECT_EQ(TestDriver::Text(d, IDC_AQC_ADDRESS_LIST), " ALFA BRAVO ALFA");
    // ALFA held the first and third slots, which are now empty, while BRAVO stays in the second.
    // Nothing moves up, which is why the next name appears ahead of BRAVO.
    Choose(d, IDC_AQC_DELETE_ADDRESS, "ALFA");
    EXPECT_EQ(TestDriver::Text(d, IDC_AQC_ADDRESS_LIST), " BRAVO");
    Choose(d, IDC_AQC_ADD_ADDRESS, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(TestDriver::Text(d, IDC_AQC_ADDRESS_LIST), " ABCDEFGHIJKLMNO BRAVO");
    // 31 and 2047 are the highest values accepted, so this also covers the upper ends of both
    // ranges.
    TestDriver::SetText(d, IDC_AQC_SLOT_NUMBER, "31");
    TestDriver::SetText(d, IDC_AQC_SLOT_WIDTH, "2047");
    TestDriver::Click(d, IDC_AQC_ACK_THIS);
    TestDriver::PressOk(d);
  });
  driver.Open(IDD_SLOT_ASSIGNMENT);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].what, "slot");
  // The new name went into the first empty slot, ahead of BRAVO.
  EXPECT_EQ(g_calls[0].addresses, (std::vector<std::string>{"ABCDEFGHIJKLMNO", "BRAVO"}));
  EXPECT_EQ(g_calls[0].ack, 1);
  EXPECT_EQ(g_calls[0].number, 31);
  EXPECT_EQ(g_calls[0].rxOrWidth, 2047);

  // The second opening must start with an empty list and no acknowledgement requested, so nothing
  // from the first one may be kept.
  g_calls.clear();
  driver.OnDialog(IDD_SLOT_ASSIGNMENT, [](Dialog &d) {
    // Even passes add ALFA and odd ones BRAVO. The 18th, with i at 17, is a BRAVO that finds no
    // slot, so the list ends with the ALFA of pass 16.
    for (int i = 0; i < 18; ++i) Choose(d, IDC_AQC_ADD_ADDRESS, i % 2 ? "BRAVO" : "ALFA");
    std::string want;
    for (int i = 0; i < 17; ++i) want += i % 2 ? " BRAVO" : " ALFA";
    EXPECT_EQ(TestDriver::Text(d, IDC_AQC_ADDRESS_LIST), want);
    TestDriver::PressOk(d);
  });
  driver.Open(IDD_SLOT_ASSIGNMENT);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].addresses.size(), 17u);
  EXPECT_EQ(g_calls[0].ack, 0);
}

// The slot number has 5 bits and the width 11 in the command word.
TEST_F(AqcDialogs, SlotAssignmentRangesAreChecked) {
  // Each refused row has one bad field, just above its limit or negative, so the message tells
  // which check caught it. A null message marks the accepted row, with both values at their lower
  // limit.
  const struct {
    const char *slot, *width, *message;
  } rows[] = {{"32", "0", "Please enter an integer between 0 and 31."},
              {"-1", "0", "Please enter an integer between 0 and 31."},
              {"0", "2048", "Please enter an integer between 0 and 2047."},
              {"0", "-5", "Please enter an integer between 0 and 2047."},
              {"0", "0", nullptr}};
  for (const auto &row : rows) {
    SCOPED_TRACE(std::string(row.slot) + " " + row.width);
    g_calls.clear();
    TestDriver driver;
    driver.OnDialog(IDD_SLOT_ASSIGNMENT, [&](Dialog &d) {
      TestDriver::SetText(d, IDC_AQC_SLOT_NUMBER, row.slot);
      TestDriver::SetText(d, IDC_AQC_SLOT_WIDTH, row.width);
      TestDriver::PressOk(d);
    });
    // A refused value still closes the dialog with IDOK, so the return value alone does not show
    // that a command was sent.
    EXPECT_EQ(driver.Open(IDD_SLOT_ASSIGNMENT), fw::IDOK);
    if (row.message) {
      ASSERT_EQ(driver.Boxes().size(), 1u);
      EXPECT_EQ(driver.Boxes()[0].text, row.message);
      EXPECT_TRUE(g_calls.empty());
    } else {
      EXPECT_TRUE(driver.Boxes().empty());
      ASSERT_EQ(g_calls.size(), 1u);
      // With no name chosen the command is still sent, addressed to "?@?".
      EXPECT_EQ(g_calls[0].addresses, std::vector<std::string>{"?@?"});
    }
  }
}

// Channel Definition sends the stored record of the chosen channel; a
// number outside 1..100 (or of a free slot) sends nothing and says so.
TEST_F(AqcDialogs, ChannelDefinitionSendsTheStoredChannel) {
  Other("ALFA");
  // Channel 7 takes the first line, so channel 12 is at index 1. A dialog that sent the line's
  // position instead of its channel number would be caught.
  Channel(7, 7100000, 7100000);
  // Frequencies and modes differ between receive and transmit so that a mix-up of the two shows.
  ChannelRecord *ch = Channel(12, 14109000, 14109500);
  ch->rxMode = 0;
  ch->txMode = 1;
  // A number of 0 means no call is expected, and refused tells whether the message must appear.
  // The blank text is the odd one: it sends nothing and shows no message either.
  const struct {
    const char *text;  // null: choose the second line of the list
    int number;
    bool refused;
  } rows[] = {{nullptr, 12, false}, {"150", 0, true}, {"0", 0, true}, {"33", 0, true}, {"", 0, false}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.text ? row.text : "line 2");
    g_calls.clear();
    // Clears the event text as well, or a refusal from an earlier row would still be found in this
    // one.
    Display_ResetForTest();
    TestDriver driver;
    driver.OnDialog(IDD_CHANNEL_DEFINITION, [&](Dialog &d) {
      if (row.text) {
        TestDriver::SetText(d, IDC_AQC_CHANNEL, row.text);
      } else {
        EXPECT_EQ(d.Ctl().Count(IDC_AQC_CHANNEL), 2);
        d.Ctl().SetCurSel(IDC_AQC_CHANNEL, 1);
        EXPECT_EQ(TestDriver::Text(d, IDC_AQC_CHANNEL), "12  RX  14109000Hz - TX  14109500Hz");
      }
      Choose(d, IDC_AQC_ADD_ADDRESS, "ALFA");
      TestDriver::PressOk(d);
    });
    driver.Open(IDD_CHANNEL_DEFINITION);
    // Compared in both directions: the message must also be absent for the rows that are not
    // refused.
    EXPECT_EQ(EventText().find("* CHANNEL NOT IN USE") != std::string::npos, row.refused) << EventText();
    if (row.number == 0) {
      EXPECT_TRUE(g_calls.empty());
      continue;
    }
    ASSERT_EQ(g_calls.size(), 1u);
    const Call &c = g_calls[0];
    EXPECT_EQ(c.what, "channel");
    EXPECT_EQ(c.addresses, std::vector<std::string>{"ALFA"});
    EXPECT_EQ(c.number, 12);
    EXPECT_EQ(c.rxOrWidth, 0);
    EXPECT_EQ(c.txMode, 1);
    EXPECT_EQ(c.rx, 14109000u);
    EXPECT_EQ(c.tx, 14109500u);
  }
}

// The linked-station pickers list the linked table and send to the station
// typed or chosen (up to fifteen characters); an empty box sends nothing.
TEST_F(AqcDialogs, LinkedPickersAndTheConfirmations) {
  LinkedTable_Add("W2XYZ");
  LinkedTable_Add("K1ABC");
  const struct {
    int dialog, picker;
    const char *address;
    const char *what;
  } rows[] = {{IDD_OPERATOR_ACK_REQUEST, IDC_ACK_REQUEST_ADDRESS, "", nullptr},
              {IDD_OPERATOR_ACK_REQUEST, IDC_ACK_REQUEST_ADDRESS, "K1ABC", "request"},
              {IDD_OPERATOR_ACK_REQUEST, IDC_ACK_REQUEST_ADDRESS, "ABCDEFGHIJKLMNO", "request"},
              {IDD_TERMINATE_OTHER_ADDRESS, IDC_TERMINATE_OTHER, "", nullptr},
              {IDD_TERMINATE_OTHER_ADDRESS, IDC_TERMINATE_OTHER, "W2XYZ", "terminate"}};
  for (const auto &row : rows) {
    SCOPED_TRACE(std::to_string(row.dialog) + " " + row.address);
    g_calls.clear();
    TestDriver driver;
    driver.OnDialog(row.dialog, [&](Dialog &d) {
      EXPECT_EQ(TestDriver::Text(d, row.picker), "");
      EXPECT_EQ(d.Ctl().Count(row.picker), 2);
      // K1ABC was added second but is expected at index 0, so the picker does not follow the order
      // of adding.
      EXPECT_EQ(d.Ctl().FindExact(row.picker, "K1ABC"), 0);
      // ABCDEFGHIJKLMNO is not in the linked table, so its row shows that a typed address is sent
      // without having to be linked.
      TestDriver::SetText(d, row.picker, row.address);
      TestDriver::PressOk(d);
    });
    EXPECT_EQ(driver.Open(row.dialog), fw::IDOK);
    if (row.what == nullptr) {
      EXPECT_TRUE(g_calls.empty());
      continue;
    }
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].what, row.what);
    EXPECT_EQ(g_calls[0].addresses, std::vector<std::string>{row.address});
  }
  // These dialogs take no input, so the button alone decides: OK makes exactly one call, and
  // Cancel, with a null what, makes none.
  const struct {
    int dialog;
    bool ok;
    const char *what;
  } confirms[] = {{IDD_OPERATOR_ACK_CONFIRM, false, nullptr},
                  {IDD_OPERATOR_ACK_CONFIRM, true, "ack"},
                  {IDD_TERMINATE_OWN_ADDRESS, false, nullptr},
                  {IDD_TERMINATE_OWN_ADDRESS, true, "terminate-own"}};
  for (const auto &row : confirms) {
    g_calls.clear();
    TestDriver driver;
    driver.OnDialog(row.dialog, [&](Dialog &d) {
      if (row.ok) TestDriver::PressOk(d);
      else TestDriver::PressCancel(d);
    });
    driver.Open(row.dialog);
    if (row.what == nullptr) {
      EXPECT_TRUE(g_calls.empty()) << row.dialog;
    } else {
      ASSERT_EQ(g_calls.size(), 1u) << row.dialog;
      EXPECT_EQ(g_calls[0].what, row.what);
    }
  }
}
#endif
