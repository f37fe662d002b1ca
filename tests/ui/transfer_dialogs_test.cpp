/*
 * Drives the data link, modem, key, file transfer and message dialogs through a test driver, and
 * checks what they show, what they store and what they ask of the station. The station is replaced
 * by a table of spies that note requests in globals and answer questions from other globals. The
 * fixture installs the table, clears those globals and gives each test its own working folder and
 * database. A test sets the stored values first, registers a handler that works the dialog while
 * it is open, and then opens it. The checks after that compare the configuration, the noted calls
 * and whether the database file was written.
 */
#ifdef KESTREL_HAVE_QT
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/api_queue.h"
#include "core/db/db.h"
#include "datalink/payload.h"
#include "platform/folders.h"
#include "ui/dialogs/transfer_dialogs.h"
#include "ui/fw/test_driver.h"
#include "ui_test_app.h"

using fw::TestDriver;

namespace {
// Counts the link configurations, while g_dlp keeps the options of the latest one. SetUp clears
// the count but not the array, so g_dlp means something only once the count is known to be above
// zero.
int g_configured = 0;
int32_t g_dlp[11];
// What the file transfer and message dialogs asked of the station, in order.
std::vector<std::string> g_calls;
// This and the next two variables are the answers the spies give when a dialog asks about the
// station; a test sets them before opening the dialog.
int g_ftpMode = 0;
int g_notInCall = 1;
std::vector<std::string> g_linked;
void Call(const std::string &what) { g_calls.push_back(what); }
// The entries are matched to the members of TransferActions by position, so their order must
// follow that struct. The lambdas capture nothing, which is why what they note and answer lives in
// globals.
const TransferActions kSpies = {
    [](const int32_t o[11]) {
      std::memcpy(g_dlp, o, sizeof g_dlp);
      ++g_configured;
    },
    [] { Call("dbm"); },
    [] { Call("fs1052"); },
    [] { return g_ftpMode; },
    [](const char *path) { Call(std::string("file ") + path); },
    [](const char *address) { Call(std::string("to ") + address); },
    [] {
      Call("queue");
      return 1;
    },
    [](PayloadRequest *r) {
      // The data is read as a C string, so the text noted ends at the first zero byte. The noted
      // line also carries the destination, the arq flag and the transport, which lets one string
      // comparison check the whole request.
      Call("send [" + std::string(reinterpret_cast<const char *>(r->data)) + "] to " + r->destination + " arq " +
           std::to_string(r->arq) + " transport " + std::to_string(r->transport));
      return 0;
    },
    [](const char *address) { Call(std::string("remote ") + address); },
    [] { return g_notInCall; },
    [](int slot) -> const char * {
      // A slot past the end answers with an empty string, the same as an empty slot. The pointer
      // goes into g_linked, so a test must not change that vector while a dialog is open.
      return slot >= 0 && slot < static_cast<int>(g_linked.size()) ? g_linked[static_cast<size_t>(slot)].c_str() : "";
    },
    [](ApiEvent *ev) {
      // The payload is taken by its length, not up to a zero byte, so control bytes such as a
      // leading 04 stay in the noted text.
      Call("post " + std::to_string(ev->type) + " " + ev->addresses[0] + " " + std::to_string(ev->addressCount) +
           " [" + std::string(ev->payload, static_cast<size_t>(ev->length)) + "]");
      // The spy takes over the event and frees it, so its fields have to be copied into the note
      // first.
      Api_FreeEvent(ev);
      return 1;
    },
};

// Runs each test in a fresh temporary folder with an opened database and the spies in place, then
// puts the previous working folder back.
class Transfer : public ::testing::Test {
 protected:
  // The old working folder is read before the change so that TearDown can return to it. ALE.DAT is
  // removed after Db_Open, so Saved() reports only a write that the test itself caused.
  void SetUp() override {
    UiTestApp();
    before_ = Platform_WorkingFolder();
    char pattern[] = "/tmp/kestrel_uicfg_xfer_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(Platform_SetWorkingFolder(pattern), 0);
    Db_ResetForTest();
    ASSERT_EQ(Db_Open(), 1);
    std::filesystem::remove(dir_ + "/ALE.DAT");
    TransferDialogs_Register();
    TransferDialogs_SetActionsForTest(&kSpies);
    g_configured = 0;
    g_calls.clear();
    g_ftpMode = 0;
    g_notInCall = 1;
    g_linked.clear();
  }
  // The spies are taken out and the working folder restored before the temporary folder is
  // deleted, so the program is not left pointing at a folder that is gone.
  void TearDown() override {
    TransferDialogs_SetActionsForTest(nullptr);
    Db_ResetForTest();
    Platform_SetWorkingFolder(before_.c_str());
    std::filesystem::remove_all(dir_);
  }
  bool Saved() const { return std::filesystem::exists(dir_ + "/ALE.DAT"); }
  std::string before_, dir_;
};

// Copies as many values as it is given, without a length check; the callers pass the full eleven.
void SetOptions(std::initializer_list<int32_t> v) { std::copy(v.begin(), v.end(), Db_GetConfig()->dlpOptions); }

// ---- FS-1052 options ----

TEST_F(Transfer, DataLinkOptionsShowTheStoredValues) {
  // Element 2 picks the variable, circuit or fixed button for 0, 2 and 3. Elements 7 and 8 are
  // rate indexes: half the index is the place in 75, 150, 300, 600, 1200, 2400, and an odd index
  // means long. So 6 is 600 short and 11 is 2400 long, while 12 has no entry and leaves the list
  // empty and both interleave buttons off.
  const struct {
    std::vector<int32_t> options;
    std::vector<std::string> shown;  // immediate, negotiate, fixed, variable, circuit, long, short,
                                     // frame, retries, min, max, default, broadcast, transmissions
  } cases[] = {
      {{0, 1, 0, 100, 10, 0, 1, 0, 6, 300, 1200},
       {"0", "1", "0", "1", "0", "0", "1", "100", "10", "300 BPS", "1200 BPS", "600 BPS", "75S", "1"}},
      {{1, 0, 3, 1023, 100, 0, 50, 3, 11, 75, 2400},
       {"1", "0", "1", "0", "0", "1", "0", "1023", "100", "75 BPS", "2400 BPS", "2400 BPS", "150L", "50"}},
      // Values without an entry: nothing chosen.
      {{0, 0, 1, 56, 1, 0, 2, 12, 12, 110, 4800},
       {"0", "0", "0", "0", "0", "0", "0", "56", "1", "", "", "", "", "2"}},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.options[2]);
    std::copy(k.options.begin(), k.options.end(), Db_GetConfig()->dlpOptions);
    TestDriver driver;
    std::vector<std::string> shown;
    driver.OnDialog(IDD_FS1052_OPTIONS, [&](fw::Dialog &d) {
      // The order of the ids here and in the next loop has to match the order of the strings in
      // the table above.
      for (int id : {1326, 1327, 1330, 1331, 1332, 1333, 1334}) shown.push_back(std::to_string(d.Ctl().Check(id)));
      for (int id : {1328, 1329, 1436, 1437, 1438, 1336, 1338}) shown.push_back(TestDriver::Text(d, id));
      TestDriver::PressCancel(d);
    });
    driver.Open(IDD_FS1052_OPTIONS);
    EXPECT_EQ(shown, k.shown);
    // Showing the options and cancelling must not configure the link.
    EXPECT_EQ(g_configured, 0);
  }
}

TEST_F(Transfer, DataLinkOptionsOkStoresAndConfiguresTheLink) {
  // Element 5 starts as 0x0101, a value nothing in the handler touches, to show that OK carries it
  // through unchanged.
  SetOptions({0, 1, 0, 100, 10, 0x0101, 1, 0, 6, 300, 1200});
  TestDriver driver;
  driver.OnDialog(IDD_FS1052_OPTIONS, [&](fw::Dialog &d) {
    TestDriver::Click(d, 1326);  // immediate on
    TestDriver::Click(d, 1327);  // negotiate off
    TestDriver::Click(d, 1332);  // "Circuit": 2
    TestDriver::Click(d, 1333);  // long interleave
    TestDriver::SetText(d, 1328, "512");
    TestDriver::SetText(d, 1329, "7");
    TestDriver::SetText(d, 1436, "150 BPS");
    TestDriver::SetText(d, 1437, "2400 BPS");
    TestDriver::SetText(d, 1438, "1200 BPS");  // with long: index 9
    TestDriver::SetText(d, 1336, "300L");      // index 5
    TestDriver::SetText(d, 1338, "3");
    TestDriver::PressOk(d);
  });
  driver.Open(IDD_FS1052_OPTIONS);
  // 1200 is the fifth rate, place 4, so with long interleave the index is 4 * 2 + 1 = 9. In the
  // same way "300L" is 2 * 2 + 1 = 5.
  const int32_t want[11] = {1, 0, 2, 512, 7, 0x0101, 3, 5, 9, 150, 2400};
  EXPECT_EQ(std::memcmp(Db_GetConfig()->dlpOptions, want, sizeof want), 0);
  ASSERT_EQ(g_configured, 1);
  EXPECT_EQ(std::memcmp(g_dlp, want, sizeof want), 0);
  // OK changes the configuration in memory and the link, but does not write the database file.
  EXPECT_FALSE(Saved());
}

// The rate list and the interleave buttons are stored together as one index, twice the place of
// the rate plus one for long: 150 long is 1 * 2 + 1 = 3, and 2400 short is 5 * 2 = 10.
TEST_F(Transfer, DataLinkRatesWithTheirInterleaver) {
  const struct {
    const char *rate;
    int interleave;  // 1333 long, 1334 short
    int32_t index;
  } cases[] = {{"75 BPS", 1333, 1},   {"75 BPS", 1334, 0},    {"150 BPS", 1333, 3}, {"300 BPS", 1334, 4},
               {"600 BPS", 1333, 7},  {"1200 BPS", 1334, 8},  {"2400 BPS", 1333, 11}, {"2400 BPS", 1334, 10}};
  for (const auto &k : cases) {
    SCOPED_TRACE(std::string(k.rate) + " " + std::to_string(k.interleave));
    SetOptions({0, 1, 0, 100, 10, 0, 1, 0, 6, 300, 1200});
    TestDriver driver;
    driver.OnDialog(IDD_FS1052_OPTIONS, [&](fw::Dialog &d) {
      TestDriver::Click(d, k.interleave);
      TestDriver::SetText(d, 1438, k.rate);
      TestDriver::PressOk(d);
    });
    driver.Open(IDD_FS1052_OPTIONS);
    EXPECT_EQ(Db_GetConfig()->dlpOptions[8], k.index);
  }
}

// Unlike the recorder dialog, this one closes after a bad value: the handler only presses OK, yet
// Open returns IDCANCEL. Each value lies just outside its range.
TEST_F(Transfer, DataLinkOptionsOutOfRangeCloseWithoutStoring) {
  const struct {
    int id;
    const char *typed;
    const char *message;
  } cases[] = {{1328, "55", "Please enter an integer between 56 and 1023."},
               {1328, "1024", "Please enter an integer between 56 and 1023."},
               {1329, "0", "Please enter an integer between 1 and 100."},
               {1338, "51", "Please enter an integer between 1 and 50."}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.typed);
    SetOptions({0, 1, 0, 100, 10, 0, 1, 0, 6, 300, 1200});
    g_configured = 0;
    TestDriver driver;
    driver.OnDialog(IDD_FS1052_OPTIONS, [&](fw::Dialog &d) {
      // A valid change made beside the bad one. Element 0 must still be 0 afterwards, which shows
      // that the good fields are not stored either.
      TestDriver::Click(d, 1326);
      TestDriver::SetText(d, k.id, k.typed);
      TestDriver::PressOk(d);
    });
    EXPECT_EQ(driver.Open(IDD_FS1052_OPTIONS), fw::IDCANCEL);
    ASSERT_EQ(driver.Boxes().size(), 1u);
    EXPECT_EQ(driver.Boxes()[0].text, k.message);
    const int32_t want[11] = {0, 1, 0, 100, 10, 0, 1, 0, 6, 300, 1200};
    EXPECT_EQ(std::memcmp(Db_GetConfig()->dlpOptions, want, sizeof want), 0);
    EXPECT_EQ(g_configured, 0);
  }
}

// ---- 110A modem ----

TEST_F(Transfer, ModemOptionsAndTheDataRateMenu) {
  // The unknown mode 7 ticks button 1340, and enable value 1 ticks 1418, the second of its three
  // buttons. Showing mode 7 as ASYNC must not rewrite it, as the check after Cancel confirms.
  Db_SetModemMode(7);  // no such mode: shown as ASYNC
  Db_SetModemEnable(1);
  Db_SetModemDataRate("600S");
  TestDriver driver;
  std::vector<int> checks;
  std::string caption, after;
  std::vector<std::string> menuTexts;
  bool disabled5066 = false;
  driver.OnDialog(IDD_MODEM_OPTIONS, [&](fw::Dialog &d) {
    for (int id : {1417, 1418, 1419, 1340, 1341, 1342}) checks.push_back(d.Ctl().Check(id));
    disabled5066 = !d.Ctl().IsEnabled(IDC_MODEM_5066);
    caption = TestDriver::Text(d, IDC_MODEM_RATE);
    // The menu opens under the button; choose "150 BPS LONG" in it.
    QTimer::singleShot(0, [&] {
      // This runs from a timer set before the click, because the click does not return until the
      // menu is closed; code after the click would come too late to choose anything. Entry 2,
      // counted from zero, is "150 BPS LONG", and closing the menu lets the click return.
      auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      for (QAction *a : menu->actions()) menuTexts.push_back(a->text().toStdString());
      menu->actions()[2]->trigger();
      menu->close();
    });
    TestDriver::Click(d, IDC_MODEM_RATE);
    after = TestDriver::Text(d, IDC_MODEM_RATE);
    TestDriver::Click(d, 1341);  // FS-1052 DLP
    TestDriver::Click(d, 1419);  // ALWAYS
    TestDriver::PressCancel(d);  // the rate stays chosen, the rest is not stored
  });
  driver.Open(IDD_MODEM_OPTIONS);
  EXPECT_EQ(checks, (std::vector<int>{0, 1, 0, 1, 0, 0}));
  EXPECT_TRUE(disabled5066);
  EXPECT_EQ(caption, "600S");
  EXPECT_EQ(after, "150L");
  // The rate is stored as soon as it is chosen in the menu, so it survives Cancel, while the mode
  // and enable buttons wait for OK.
  EXPECT_STREQ(Db_GetModemDataRate(), "150L");
  EXPECT_EQ(menuTexts, (std::vector<std::string>{"75 BPS LONG", "75 BPS SHORT", "150 BPS LONG", "150 BPS SHORT",
                                                  "300 BPS LONG", "300 BPS SHORT", "600 BPS LONG", "600 BPS SHORT",
                                                  "1200 BPS LONG", "1200 BPS SHORT", "2400 BPS LONG",
                                                  "2400 BPS SHORT", "4800 BPS NONE"}));
  EXPECT_EQ(Db_GetModemMode(), 7);
  EXPECT_EQ(Db_GetModemEnable(), 1);

  // The same two clicks, this time with OK: 1341 stores mode 1 and 1419 stores enable value 2.
  driver.OnDialog(IDD_MODEM_OPTIONS, [&](fw::Dialog &d) {
    TestDriver::Click(d, 1341);
    TestDriver::Click(d, 1419);
    TestDriver::PressOk(d);
  });
  driver.Open(IDD_MODEM_OPTIONS);
  EXPECT_EQ(Db_GetModemMode(), 1);
  EXPECT_EQ(Db_GetModemEnable(), 2);
  EXPECT_FALSE(Saved());
}

TEST_F(Transfer, EveryDataRateCommandStoresItsKeyword) {
  // The command numbers are not one run: 75 long is 32868 and the others go from 32882 to 32893.
  // The keywords are irregular as well, with an N in the two for 75, and "4800S" for the entry the
  // menu calls "4800 BPS NONE".
  const struct {
    int command;
    const char *keyword;
  } want[] = {{32868, "75NL"},  {32882, "75NS"},  {32883, "150L"},  {32884, "150S"},  {32885, "300L"},
              {32886, "300S"},  {32887, "600L"},  {32888, "600S"},  {32889, "1200L"}, {32890, "1200S"},
              {32891, "2400L"}, {32892, "2400S"}, {32893, "4800S"}};
  // The dialog is built directly instead of through the driver, so its initialisation is called by
  // hand before its controls are used.
  CModem110AOptionsDlg dlg;
  dlg.OnInitDialog();
  for (const auto &w : want) {
    dlg.OnDataRate(w.command);
    EXPECT_STREQ(Db_GetModemDataRate(), w.keyword) << w.command;
    EXPECT_EQ(dlg.Ctl().Text(IDC_MODEM_RATE), w.keyword);
  }
}

// ---- Transfer key ----

TEST_F(Transfer, TransferKeyIsShownMaskedAndStoredAs24Bytes) {
  // The bytes run from A0 to B7, all different, so a swapped or dropped byte would show in the
  // text.
  for (int i = 0; i < 24; ++i) Db_GetConfig()->transferKeys[i] = static_cast<uint8_t>(0xA0 + i);
  TestDriver driver;
  std::string shown;
  bool masked = false;
  // Mixed upper and lower case on purpose: both must be read as the same hexadecimal digits.
  const std::string typed = "0123456789abcdefFEDCBA9876543210000102030405FFfe";
  driver.OnDialog(IDD_TRANSFER_KEY, [&](fw::Dialog &d) {
    shown = TestDriver::Text(d, IDC_TRANSFER_KEY);
    masked = qobject_cast<QLineEdit *>(d.Ctl().Get(IDC_TRANSFER_KEY))->echoMode() == QLineEdit::Password;
    TestDriver::SetText(d, IDC_TRANSFER_KEY, typed);
    TestDriver::PressOk(d);
  });
  EXPECT_EQ(driver.Open(IDD_TRANSFER_KEY), fw::IDOK);
  EXPECT_EQ(shown, "A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7");
  EXPECT_TRUE(masked);
  const uint8_t want[24] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFE, 0xDC, 0xBA, 0x98,
                            0x76, 0x54, 0x32, 0x10, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0xFF, 0xFE};
  EXPECT_EQ(std::memcmp(Db_GetConfig()->transferKeys, want, 24), 0);
  // Here OK does write the database file, unlike OK in the FS-1052 and modem option dialogs.
  EXPECT_TRUE(Saved());
}

TEST_F(Transfer, TransferKeyOfFewerThan48HexDigitsIsRefused) {
  // The last two have the full 48 characters, so checking the length alone would let them through.
  // The blank before the final digit matters because parsers such as strtoul skip leading blanks
  // and would accept " 1".
  const std::string cases[] = {"", "0123456789ABCDEF", std::string(47, 'A'), std::string(46, 'A') + "ZZ",
                               std::string(46, 'A') + " 1"};
  for (const std::string &typed : cases) {
    SCOPED_TRACE(typed);
    std::memset(Db_GetConfig()->transferKeys, 0x5A, 24);
    TestDriver driver;
    bool open = false;
    driver.OnDialog(IDD_TRANSFER_KEY, [&](fw::Dialog &d) {
      TestDriver::SetText(d, IDC_TRANSFER_KEY, typed);
      TestDriver::PressOk(d);
      open = d.isVisible();
      // After the message the focus is back in the key field, ready for the entry to be corrected.
      EXPECT_EQ(d.Ctl().FocusedId(), IDC_TRANSFER_KEY);
      TestDriver::PressCancel(d);
    });
    EXPECT_EQ(driver.Open(IDD_TRANSFER_KEY), fw::IDCANCEL);
    EXPECT_TRUE(open);
    ASSERT_EQ(driver.Boxes().size(), 1u);
    EXPECT_EQ(driver.Boxes()[0].text, "Please enter the key as 48 hexadecimal digits (24 bytes).");
    // The key was filled with 5A beforehand, so a key stored in part before the refusal would be
    // found here.
    for (int i = 0; i < 24; ++i) EXPECT_EQ(Db_GetConfig()->transferKeys[i], 0x5A) << i;
    EXPECT_FALSE(Saved());
  }
}

// ---- Linking-protection keys ----

TEST_F(Transfer, LinkingProtectionKeysByRow) {
  // A key of 14 hexadecimal digits is split into its first six in keyHigh and its last eight in
  // keyLow. The levels are bits: 1 for AL0, 2 for AL1 and 4 for AL2, so 6 is AL1 with AL2.
  LpKeySlot *keys = Db_GetLpKeyTable();
  std::memset(keys, 0, 5 * sizeof(LpKeySlot));
  // The cast is needed because 89ABCDEF does not fit a signed 32-bit value, and braces do not
  // allow a narrowing conversion.
  keys[1] = {0x123456, static_cast<int32_t>(0x89ABCDEF), 6, 1};  // AL1 and AL2
  keys[3] = {0x000001, 0x00000002, 1, 0};                        // not in use
  TestDriver driver;
  std::vector<std::string> shown;
  std::vector<int> levels;
  std::vector<bool> masked;
  driver.OnDialog(IDD_LP_KEYS, [&](fw::Dialog &d) {
    for (int id : {1155, 1163, 1167, 1179, 1183}) {
      shown.push_back(TestDriver::Text(d, id));
      masked.push_back(qobject_cast<QLineEdit *>(d.Ctl().Get(id))->echoMode() == QLineEdit::Password);
    }
    for (int id : {1156, 1157, 1158, 1164, 1165, 1166, 1180, 1181, 1182}) levels.push_back(d.Ctl().Check(id));
    TestDriver::SetText(d, 1155, "ABCDEF01234567");  // 14 digits: slot 0 in use
    TestDriver::Click(d, 1158);                       // AL2 as well as AL0
    TestDriver::SetText(d, 1163, "123");              // any other length: out of use
    // It has 14 characters, so the slot is taken into use. The first six, "12X456", stop at X and
    // give 12; the last eight, "01234Z67", stop at Z and give 1234.
    TestDriver::SetText(d, 1167, "12X45601234Z67");   // each half read up to its first non-digit
    TestDriver::PressOk(d);
  });
  driver.Open(IDD_LP_KEYS);
  // Slot 3 holds a key but is not in use, so its field is blank like those of the empty slots.
  EXPECT_EQ(shown, (std::vector<std::string>{"", "12345689ABCDEF", "", "", ""}));
  EXPECT_EQ(masked, std::vector<bool>(5, true));
  // Slot 0 was cleared to level 0, yet its AL0 box is ticked: a row without levels is shown as
  // AL0. That is why adding AL2 stores 1 + 4 = 5 below.
  EXPECT_EQ(levels, (std::vector<int>{1, 0, 0, 0, 1, 1, 1, 0, 0}));
  EXPECT_EQ(keys[0].keyHigh, 0xABCDEF);
  EXPECT_EQ(static_cast<uint32_t>(keys[0].keyLow), 0x01234567u);
  EXPECT_EQ(keys[0].levels, 5);
  EXPECT_EQ(keys[0].inUse, 1);
  EXPECT_EQ(keys[1].inUse, 0);
  EXPECT_EQ(keys[1].keyHigh, 0x123456);  // kept for when it is typed again
  EXPECT_EQ(keys[1].levels, 6);
  EXPECT_EQ(keys[2].keyHigh, 0x12);
  EXPECT_EQ(keys[2].keyLow, 0x1234);
  EXPECT_EQ(keys[2].levels, 1);
  EXPECT_EQ(keys[2].inUse, 1);
  EXPECT_EQ(keys[3].inUse, 0);
  EXPECT_FALSE(Saved());
}
// ---- File transfer ----

void AddOther(int slot, const char *name) {
  // A failed assertion leaves only this helper, not the test that called it. The name is cut to
  // the size of the record if it is too long.
  OtherAddressRecord *r = Db_GetOtherAddress(slot);
  ASSERT_NE(r, nullptr);
  r->inUse = 1;
  std::snprintf(r->name, sizeof r->name, "%s", name);
}

// Reads a list by selecting its entries one after the other, which leaves the last one selected. A
// test that wants the original selection has to read it before calling this.
std::vector<std::string> Items(fw::Dialog &d, int id) {
  std::vector<std::string> items;
  for (int i = 0; i < d.Ctl().Count(id); ++i) {
    d.Ctl().SetCurSel(id, i);
    items.push_back(d.Ctl().Text(id));
  }
  return items;
}

TEST_F(Transfer, FileTransferToAStationByEitherTransport) {
  // The slots are filled out of order, and 999 is used too, to show that the list is sorted by
  // name and not by slot.
  AddOther(4, "W1AW");
  AddOther(0, "K9XYZ");
  AddOther(999, "DL1ABC");
  Db_SetModemEnable(1);
  g_ftpMode = 1;
  TestDriver driver;
  driver.AnswerFiles("/tmp/report.txt");
  std::vector<std::string> list;
  int fsChecked = -1;
  bool fsShown = false;
  driver.OnDialog(IDD_FILE_TRANSFER, [&](fw::Dialog &d) {
    list = Items(d, IDC_FTP_ADDRESS);
    fsChecked = d.Ctl().Check(IDC_FTP_FS1052);
    fsShown = !d.Ctl().Get(IDC_FTP_FS1052)->isHidden();
    TestDriver::Click(d, IDC_FTP_ALE_DBM);  // at once
    TestDriver::Click(d, IDC_FTP_FILE);
    TestDriver::SetText(d, IDC_FTP_ADDRESS, "w1aw");
    TestDriver::PressOk(d);
  });
  EXPECT_EQ(driver.Open(IDD_FILE_TRANSFER), fw::IDOK);
  EXPECT_EQ(list, (std::vector<std::string>{"DL1ABC", "K9XYZ", "W1AW"}));
  EXPECT_EQ(fsChecked, 1);
  EXPECT_TRUE(fsShown);
  // The first "dbm" comes from clicking the button, which acts at once; OK then sends the mode
  // again, before the address and the queueing. The typed "w1aw" arrives in capitals.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"dbm", "file /tmp/report.txt", "dbm", "to W1AW", "queue"}));
}

TEST_F(Transfer, FileTransferWithoutTheModemOffersOnlyAleDbm) {
  Db_SetModemEnable(0);
  TestDriver driver;
  driver.AnswerFiles("");  // the file dialog cancelled: no file chosen
  // Starts as true so that the test fails if the handler never runs.
  bool fsShown = true;
  driver.OnDialog(IDD_FILE_TRANSFER, [&](fw::Dialog &d) {
    fsShown = !d.Ctl().Get(IDC_FTP_FS1052)->isHidden();
    TestDriver::Click(d, IDC_FTP_FILE);
    TestDriver::PressCancel(d);
  });
  driver.Open(IDD_FILE_TRANSFER);
  EXPECT_FALSE(fsShown);
  EXPECT_TRUE(g_calls.empty());
}

// ---- Free text through the modem ----

TEST_F(Transfer, ModemMessageByModeAndLinkState) {
  // Mode 0 sends the text as typed, without an address. The other modes need both an address and a
  // text, otherwise nothing is called at all. With both, a linked station gets the message sent
  // directly, and one not in a call gets it posted as an event. The address is put in capitals;
  // the text is not.
  const struct {
    const char *what;
    int mode;
    int notInCall;
    const char *text, *to;
    bool brd;
    std::vector<std::string> want;
  } cases[] = {
      {"async", 0, 1, "HELLO ALL\nSECOND LINE", "", false,
       {"send [HELLO ALL\nSECOND LINE] to  arq 1 transport 6"}},
      {"async empty", 0, 1, "", "", false, {}},
      {"linked", 1, 0, "qtc 1", "k9xyz", true, {"remote K9XYZ", "send [qtc 1] to K9XYZ arq 0 transport 5"}},
      {"not linked: queued", 1, 1, "QTC 2", "K9XYZ", false, {"remote K9XYZ", "post 12 K9XYZ 1 [\x04QTC 2]"}},
      {"no address", 2, 0, "QTC 3", "", false, {}},
      {"no text", 1, 0, "", "K9XYZ", false, {}},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    Db_SetModemMode(k.mode);
    g_notInCall = k.notInCall;
    g_linked = {"K9XYZ"};
    g_calls.clear();
    TestDriver driver;
    driver.OnDialog(IDD_MODEM_MESSAGE, [&](fw::Dialog &d) {
      TestDriver::SetText(d, IDC_MODEM_MSG_TEXT, k.text);
      TestDriver::SetText(d, IDC_MODEM_MSG_TO, k.to);
      // Choosing BRD is what turns arq to 0 in the "linked" row; the "async" row leaves the
      // buttons alone and goes out with arq 1.
      if (k.brd) TestDriver::Click(d, IDC_MODEM_MSG_BRD);
      TestDriver::PressOk(d);
    });
    driver.Open(IDD_MODEM_MESSAGE);
    EXPECT_EQ(g_calls, k.want);
  }
}

TEST_F(Transfer, ModemMessageOffersTheLinkedStationsOrTheAddressBook) {
  AddOther(2, "W1AW");
  AddOther(1, "K9XYZ");
  Db_SetModemMode(1);
  g_notInCall = 0;
  // The empty second slot must be skipped without ending the search. The first station goes into
  // the address field, and the list holds only the others.
  g_linked = {"N0CALL", "", "VK2ABC", "ZL1XX"};
  TestDriver driver;
  std::string to;
  std::vector<std::string> list;
  bool arq = false, toEnabled = false;
  driver.OnDialog(IDD_MODEM_MESSAGE, [&](fw::Dialog &d) {
    // Read before Items, which changes the selection.
    to = TestDriver::Text(d, IDC_MODEM_MSG_TO);
    toEnabled = d.Ctl().IsEnabled(IDC_MODEM_MSG_TO);
    arq = d.Ctl().Check(IDC_MODEM_MSG_ARQ) == 1;
    list = Items(d, IDC_MODEM_MSG_TO);
    TestDriver::PressCancel(d);
  });
  driver.Open(IDD_MODEM_MESSAGE);
  EXPECT_EQ(to, "N0CALL");
  EXPECT_TRUE(toEnabled);
  EXPECT_TRUE(arq);
  EXPECT_EQ(list, (std::vector<std::string>{"VK2ABC", "ZL1XX"}));

  // Now out of a call and in mode 0: g_linked is still filled, but the list comes from the address
  // book, and the ARQ, BRD, terminate and address controls are disabled.
  g_notInCall = 1;
  Db_SetModemMode(0);
  std::vector<bool> enabled;
  driver.OnDialog(IDD_MODEM_MESSAGE, [&](fw::Dialog &d) {
    list = Items(d, IDC_MODEM_MSG_TO);
    for (int id : {IDC_MODEM_MSG_ARQ, IDC_MODEM_MSG_BRD, IDC_MODEM_MSG_TERMINATE, IDC_MODEM_MSG_TO}) enabled.push_back(d.Ctl().IsEnabled(id));
    TestDriver::PressCancel(d);
  });
  driver.Open(IDD_MODEM_MESSAGE);
  EXPECT_EQ(list, (std::vector<std::string>{"K9XYZ", "W1AW"}));
  EXPECT_EQ(enabled, std::vector<bool>(4, false));
  // The spies for the link state only answer and note nothing, so an empty list means that opening
  // and cancelling asked for no action.
  EXPECT_TRUE(g_calls.empty());
}
}  // namespace
#endif
