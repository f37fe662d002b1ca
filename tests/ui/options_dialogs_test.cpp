/*
 * Opens the options dialog and its side dialogs through a test driver, and checks both the
 * configuration record in memory and the bytes saved in ALE.DAT. Spies replace the actions that OK
 * can start, so the tests can tell a plain save from one that sets the radio up again. The fixture
 * moves the working folder to a temporary one before it opens the database, which keeps the saved
 * file away from the user's own. Scripts run while Open is waiting and must close their dialog;
 * results are compared afterwards.
 */
#ifdef KESTREL_HAVE_QT
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/db/db.h"
#include "platform/folders.h"
#include "ui/dialogs/options_dialogs.h"
#include "ui/dialogs/position_dialog.h"
#include "ui/fw/test_driver.h"
#include "ui_test_app.h"

using fw::TestDriver;

namespace {
// Where the configuration record starts in ALE.DAT, and two of its words.
constexpr size_t kConfigOffset = 2074556;
// These are byte offsets inside the record, to be added to kConfigOffset: the radio type is at
// 2074556 + 10252 = 2084808 in the file. They are written out by hand so that a shift in the
// record's layout fails the tests.
constexpr size_t kRadioTypeAt = 10252;
constexpr size_t kLinkBatchAt = 14036;
constexpr size_t kScanAntennaAt = 14172;
constexpr size_t kMemoryUploadAt = 14132;

// What the spies have seen. It is global because the spies capture nothing and so have nowhere
// else to write. The levels are kept as lists, which shows how often they were set as well as to
// what.
struct Calls {
  int setup = 0, gps = 0, catEmu = 0;
  std::vector<int> speaker, input;
} g_calls;

// The entries are matched by position, so their order has to follow the members of OptionsActions.
const OptionsActions kSpies = {
    [] { ++g_calls.setup; },
    [] { ++g_calls.gps; },
    [] { ++g_calls.catEmu; },
    [](int v) { g_calls.speaker.push_back(v); },
    [](int v) { g_calls.input.push_back(v); },
};

// Binary mode keeps the offsets true on all platforms. A file that cannot be opened reads as an
// empty string.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Puts a word together from its lowest byte up: AF 00 00 00 gives 175. The casts to unsigned bytes
// stop a byte of 80 or more from spreading its sign over the others, and the top byte is widened
// before it is shifted. The string must hold four bytes from at onward.
uint32_t Le32(const std::string &b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
         static_cast<uint8_t>(b[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// Gives every test a freshly opened database in an empty folder, with the spies in place and their
// counts at zero.
class Options : public ::testing::Test {
 protected:
  void SetUp() override {
    UiTestApp();
    // Read before the folder is changed, so that TearDown can go back to it.
    before_ = Platform_WorkingFolder();
    char pattern[] = "/tmp/kestrel_uicfg_opt_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Has to come before Db_Open, because the database file is kept in the working folder.
    ASSERT_EQ(Platform_SetWorkingFolder(pattern), 0);
    Db_ResetForTest();
    ASSERT_EQ(Db_Open(), 1);
    OptionsDialogs_Register();
    OptionsDialogs_SetActionsForTest(&kSpies);
    g_calls = Calls();
  }
  void TearDown() override {
    OptionsDialogs_SetActionsForTest(nullptr);
    Db_ResetForTest();
    // Leaves the temporary folder before it is deleted, so the program does not go on with a
    // working folder that no longer exists.
    Platform_SetWorkingFolder(before_.c_str());
    std::filesystem::remove_all(dir_);
  }
  std::string SavedFile() { return ReadFile(dir_ + "/ALE.DAT"); }
  void RemoveSavedFile() { std::filesystem::remove(dir_ + "/ALE.DAT"); }

  std::string before_, dir_;
};

// Opens the options dialog, runs script inside it, returns what it ended with.
int RunOptions(TestDriver &driver, std::function<void(fw::Dialog &)> script) {
  driver.OnDialog(IDD_ALE_OPTIONS, std::move(script));
  return driver.Open(IDD_ALE_OPTIONS);
}

// Guards against OK turning a radio type into another one because its name is looked up again. The
// full record must stay the same, and the radio must not be set up, while the two audio levels are
// applied even without a change.
TEST_F(Options, OkWithoutAChangeSavesEverythingUnchangedAndKeepsTheRadio) {
  // Radio types as an operator may have them: listed, typed (not listed),
  // and the ones the list spells differently.
  const struct {
    int type;
    const char *shown;
  } cases[] = {
      {6, "IC706"},    {96, "RF350"},  {86, "HF2050BRD"}, {68, "FT767GX"}, {127, "R8"},      {129, "R8B"},
      {54, "KENWOOD3"}, {0, "UNKNOWN"}, {131, "NONE"},    {175, "IC9100"}, {134, "DLL-RADIO"}, {133, "GENERIC"},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.shown);
    Db_GetConfig()->radioType = k.type;
    Db_GetConfig()->txAudioLevel = 37;
    Db_GetConfig()->rxAudioLevel = 64;
    // A copy and not a pointer, since OK writes to the record it is compared with.
    const ConfigRecord before = *Db_GetConfig();
    // With the old file gone, the one read below must have been written by this OK.
    RemoveSavedFile();
    g_calls = Calls();
    TestDriver driver;
    std::string shown;
    EXPECT_EQ(RunOptions(driver,
                         [&](fw::Dialog &d) {
                           shown = TestDriver::Text(d, IDC_OPT_RADIO_TYPE);
                           TestDriver::PressOk(d);
                         }),
              fw::IDOK);
    EXPECT_EQ(shown, k.shown);
    EXPECT_EQ(std::memcmp(&before, Db_GetConfig(), sizeof before), 0);
    const std::string file = SavedFile();
    // Makes sure the record is there in full before a word is read out of it.
    ASSERT_GT(file.size(), kConfigOffset + sizeof(ConfigRecord));
    EXPECT_EQ(Le32(file, kConfigOffset + kRadioTypeAt), static_cast<uint32_t>(k.type));
    // The counts do not go below zero, so a sum of zero means that none of the three was called.
    EXPECT_EQ(g_calls.setup + g_calls.gps + g_calls.catEmu, 0);
    EXPECT_EQ(g_calls.speaker, std::vector<int>{37});
    EXPECT_EQ(g_calls.input, std::vector<int>{64});
    EXPECT_TRUE(driver.Boxes().empty());
  }
}

// Names are matched with regard to case: IC7000 in small letters gives 0, as an empty field does,
// and both come back as UNKNOWN. Several spellings can mean one type: FT767 and FT767GX both give
// 68, which is shown as FT767GX.
TEST_F(Options, RadioNameGivesTheTypeAndAChangeSetsTheRadioUpAgain) {
  const struct {
    const char *typed;
    int type;
    const char *shownAgain;
  } cases[] = {
      {"IC729", 14, "IC729"},     {"IC9100", 175, "IC9100"},  {"ic7000", 0, "UNKNOWN"}, {"", 0, "UNKNOWN"},
      {"FT100", 131, "NONE"},     {"FT767GX", 68, "FT767GX"}, {"FT767", 68, "FT767GX"}, {"R8B", 129, "R8B"},
      {"DRAKER8A", 128, "R8A"},   {"KENWOOD2_HS", 59, "KENWOOD2_HS"},                   {"HF90M", 95, "HF90M"},
      {"GENERIC ICOM", 1, "GENERIC ICOM"},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.typed);
    // No case ends in type 6, so each of them is a change and must run the three set-up actions
    // once.
    Db_GetConfig()->radioType = 6;
    g_calls = Calls();
    TestDriver driver;
    RunOptions(driver, [&](fw::Dialog &d) {
      TestDriver::SetText(d, IDC_OPT_RADIO_TYPE, k.typed);
      TestDriver::PressOk(d);
    });
    EXPECT_EQ(Db_GetConfig()->radioType, k.type);
    EXPECT_EQ(Le32(SavedFile(), kConfigOffset + kRadioTypeAt), static_cast<uint32_t>(k.type));
    EXPECT_EQ(g_calls.setup, 1);
    EXPECT_EQ(g_calls.gps, 1);
    EXPECT_EQ(g_calls.catEmu, 1);
    std::string again;
    // Opens the dialog again to see how the stored type is shown, and cancels so that the look
    // changes nothing.
    RunOptions(driver, [&](fw::Dialog &d) {
      again = TestDriver::Text(d, IDC_OPT_RADIO_TYPE);
      TestDriver::PressCancel(d);
    });
    EXPECT_EQ(again, k.shownAgain);
  }
}

TEST_F(Options, EveryRadioTypeComesBackAsItself) {
  // The keywords of the radio types, written out: 50, 52, 135 and 159 name none.
  for (int t = 0; t <= 175; ++t) {
    // These four share the name UNKNOWN with type 0, so turning the name back into a type cannot
    // give them again.
    if (t == 50 || t == 52 || t == 135 || t == 159) {
      EXPECT_EQ(RadioName_FromType(t), "UNKNOWN") << t;
      continue;
    }
    // Type to name and back must give the same number, which also means that no two of these types
    // share a name.
    EXPECT_EQ(RadioName_ToType(RadioName_FromType(t)), t) << t << " " << RadioName_FromType(t);
  }
  // Every list entry stands for a radio type.
  for (const std::string &entry : RadioName_List()) EXPECT_NE(RadioName_ToType(entry), 0) << entry;
  // The list is shorter than the 172 types that come back as themselves (176 less the four), so
  // some names can be typed but not picked in that spelling.
  EXPECT_EQ(RadioName_List().size(), 159u);
  EXPECT_EQ(RadioName_List().front(), "NONE");
  EXPECT_EQ(RadioName_List().back(), "WJCSMA");
}

// Changes one control at a time from the defaults, so a set-up can be put down to that control. A
// click flips a check box, hence the wanted 0 for the two that start out on.
TEST_F(Options, EachRadioSetUpSettingRenewsTheRadioAndOthersDoNot) {
  const struct {
    int id;  // control changed
    const char *text;  // typed; null: a click
    // A pointer to member lets one loop check a different field of the record in each case.
    int32_t ConfigRecord::*field;
    int32_t want;
    bool renews;
  } cases[] = {
      {1487, nullptr, &ConfigRecord::gpsPortEnabled, 1, true},  // "Use GPS"
      {1503, nullptr, &ConfigRecord::tunerEnabled, 1, true},    // "Use LDG ATU"
      {1536, nullptr, &ConfigRecord::radioMemoryUpload, 1, true},  // "TT-516 Memory Upload"
      {1524, nullptr, &ConfigRecord::powerUseRts, 1, true},
      {1525, nullptr, &ConfigRecord::powerUseDtr, 0, true},  // on by default
      {1134, "3", &ConfigRecord::catPort, 3, true},
      {1458, "4", &ConfigRecord::pttPort, 4, true},
      {1488, "5", &ConfigRecord::gpsPort, 5, true},
      {1504, "6", &ConfigRecord::tunerPort, 6, true},
      {1532, "7", &ConfigRecord::emulationPort, 7, true},
      {1061, nullptr, &ConfigRecord::pollingEnabled, 1, false},
      {1457, nullptr, &ConfigRecord::linkBatchFiles, 1, false},
      {1323, nullptr, &ConfigRecord::pttUseRts, 0, false},
      {1075, "120", &ConfigRecord::twaSeconds, 120, false},
      {1093, "80", &ConfigRecord::txAudioLevel, 80, false},
      {1529, "9", &ConfigRecord::mutedAudioLevel, 9, false},
      {1088, "999", &ConfigRecord::lqaTimeoutMinutes, 999, false},
      {1535, nullptr, &ConfigRecord::releaseSoundDevice, 1, false},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.id);
    // The file goes before the database is opened again; otherwise the settings saved by the case
    // before could come back and a click would flip them the wrong way.
    RemoveSavedFile();
    Db_ResetForTest();
    ASSERT_EQ(Db_Open(), 1);
    g_calls = Calls();
    TestDriver driver;
    RunOptions(driver, [&](fw::Dialog &d) {
      if (k.text) TestDriver::SetText(d, k.id, k.text);
      else TestDriver::Click(d, k.id);
      TestDriver::PressOk(d);
    });
    EXPECT_EQ(Db_GetConfig()->*k.field, k.want);
    // The three actions go together: a setting runs all of them once or none.
    EXPECT_EQ(g_calls.setup, k.renews ? 1 : 0);
    EXPECT_EQ(g_calls.gps, k.renews ? 1 : 0);
    EXPECT_EQ(g_calls.catEmu, k.renews ? 1 : 0);
    // Of these settings just the emulation port raises this flag, although the other ports renew
    // the radio too.
    EXPECT_EQ(Db_GetConfig()->emulationPortChanged, k.id == 1532 ? 1 : 0);
  }
}

// The TT-516 memory upload: shown as stored, saved in its word of ALE.DAT,
// and a change sets the radio up again, which writes (or no longer writes)
// the memories.
TEST_F(Options, MemoryUploadSwitchShowsAndSavesItsWord) {
  // Runs both ways, since switching off has to be saved and has to renew the radio just as
  // switching on does.
  for (int stored : {0, 1}) {
    SCOPED_TRACE(stored);
    Db_GetConfig()->radioMemoryUpload = stored;
    g_calls = Calls();
    TestDriver driver;
    // Neither of the two stored values, so the check below fails if the script did not run.
    int shown = -1;
    RunOptions(driver, [&](fw::Dialog &d) {
      shown = d.Ctl().Check(IDC_OPT_MEMORY_UPLOAD);
      TestDriver::Click(d, IDC_OPT_MEMORY_UPLOAD);
      TestDriver::PressOk(d);
    });
    EXPECT_EQ(shown, stored);
    EXPECT_EQ(Db_GetConfig()->radioMemoryUpload, 1 - stored);
    EXPECT_EQ(Le32(SavedFile(), kConfigOffset + kMemoryUploadAt), static_cast<uint32_t>(1 - stored));
    EXPECT_EQ(g_calls.setup, 1);
  }
}

// Uses values outside each range, such as 2 for 3 to 100000 and 301 for 0 to 300. The audio levels
// have a message of their own in place of the one for integers.
TEST_F(Options, AFieldOutOfRangeKeepsTheDialogOpenAndWritesNothing) {
  const struct {
    int id;
    const char *text;
    const char *message;
  } cases[] = {
      {1076, "2", "Please enter an integer between 3 and 100000."},
      {1078, "4", "Please enter an integer between 0 and 3."},
      {1166, "9", "Please enter an integer between 10 and 1800."},
      {1089, "301", "Please enter an integer between 0 and 300."},
      {1194, "0", "Please enter an integer between 1 and 86400."},
      {1134, "17", "Please enter an integer between 1 and 16."},
      {1093, "256", "AUDIO LEVEL IN PERCENT: A WHOLE NUMBER FROM 0 TO 100"},
      {1094, "101", "AUDIO LEVEL IN PERCENT: A WHOLE NUMBER FROM 0 TO 100"},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.id);
    const ConfigRecord before = *Db_GetConfig();
    RemoveSavedFile();
    g_calls = Calls();
    TestDriver driver;
    bool stillOpen = false;
    const int rc = RunOptions(driver, [&](fw::Dialog &d) {
      // This valid change comes first to show that the fields are checked before any is stored:
      // one bad value must hold back the good ones as well.
      TestDriver::Click(d, 1061);  // a change that must not be written either
      TestDriver::SetText(d, k.id, k.text);
      TestDriver::PressOk(d);
      stillOpen = d.isVisible();
      EXPECT_EQ(d.Ctl().FocusedId(), k.id);
      // Closes the dialog that OK left open, so the result is IDCANCEL and the record must still
      // be as it was.
      TestDriver::PressCancel(d);
    });
    EXPECT_EQ(rc, fw::IDCANCEL);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(driver.Boxes().size(), 1u);
    EXPECT_EQ(driver.Boxes()[0].text, k.message);
    EXPECT_EQ(std::memcmp(&before, Db_GetConfig(), sizeof before), 0);
    // The file was removed above, so its absence shows that nothing was saved, not even the old
    // values.
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/ALE.DAT"));
    EXPECT_TRUE(g_calls.speaker.empty());
  }
}

TEST_F(Options, GroupsShowTheStoredChoiceAndStoreTheChosenOne) {
  // Kept across both dialogs, because OK writes to this same record.
  ConfigRecord *c = Db_GetConfig();
  c->soundingMode = 7;  // no such mode: shown as "No Sound", stored as 0
  c->scanRate = 2;
  // Neither antenna button stands for 0, so none is checked, and OK has to leave the 0 as it is.
  c->scanAntenna = 0;
  TestDriver driver;
  std::map<int, int> checked;
  RunOptions(driver, [&](fw::Dialog &d) {
    for (int id : {1056, 1057, 1058, 1465, 1466, 1467, 1468, 1505, 1506}) checked[id] = d.Ctl().Check(id);
    EXPECT_FALSE(d.Ctl().IsEnabled(1181));  // "LP" cannot be changed here
    TestDriver::PressOk(d);
  });
  // Scan rate 2 checks the third button of its group, 1058. Sounding mode 7 falls back to the
  // first of its group, 1465.
  EXPECT_EQ(checked, (std::map<int, int>{{1056, 0}, {1057, 0}, {1058, 1}, {1465, 1}, {1466, 0}, {1467, 0},
                                          {1468, 0}, {1505, 0}, {1506, 0}}));
  EXPECT_EQ(c->soundingMode, 0);
  EXPECT_EQ(c->scanRate, 2);
  EXPECT_EQ(c->scanAntenna, 0);

  // Now the choices are made by hand: 1467 is the third sounding button and stores 2, while 1056
  // is the first rate button and stores 0.
  RunOptions(driver, [&](fw::Dialog &d) {
    TestDriver::Click(d, 1506);  // "Scan Antenna 2"
    TestDriver::Click(d, 1457);  // "Linked Batch File"
    TestDriver::Click(d, 1467);  // "TIS Sound"
    TestDriver::Click(d, 1056);  // one channel per second
    TestDriver::PressOk(d);
  });
  EXPECT_EQ(c->soundingMode, 2);
  EXPECT_EQ(c->scanRate, 0);
  const std::string file = SavedFile();
  // The antenna button 1506 stores 2 and not 1, unlike the groups above, which count from 0.
  EXPECT_EQ(Le32(file, kConfigOffset + kScanAntennaAt), 2u);
  EXPECT_EQ(Le32(file, kConfigOffset + kLinkBatchAt), 1u);
}

TEST_F(Options, TheSoundingPeriodShortensPendingSoundings) {
  // A channel whose sounding is due in 50 minutes; a 10-minute period.
  ChannelRecord *ch = Db_GetChannel(1);
  ASSERT_NE(ch, nullptr);
  ch->inUse = 1;
  ch->soundCountdown = 50;
  TestDriver driver;
  RunOptions(driver, [&](fw::Dialog &d) {
    TestDriver::SetText(d, 1089, "10");
    TestDriver::PressOk(d);
  });
  EXPECT_EQ(Db_GetConfig()->soundIntervalMinutes, 10);
  // A wait longer than the new period is cut to one minute less than the period: 50 becomes 10 - 1
  // = 9.
  EXPECT_EQ(ch->soundCountdown, 9);
}

// Each click opens a dialog on top of the options and returns when that one has closed, so the ids
// in nested come in the order of the clicks.
TEST_F(Options, ButtonsOpenThePortRadioLibraryAndReportDialogs) {
  // SetUp registers the options dialogs alone, and the report button needs this one as well.
  PositionDialog_Register();
  TestDriver driver;
  std::vector<int> nested;
  driver.OnDialog(IDD_ALE_OPTIONS, [&](fw::Dialog &d) {
    TestDriver::Click(d, IDC_OPT_RADIO_PORT);
    TestDriver::Click(d, IDC_OPT_RADIO_DLL);
    TestDriver::Click(d, IDC_OPT_REPORT);
    TestDriver::PressCancel(d);
  });
  driver.OnDialog(IDD_CUSTOM_RADIO_PORT, [&](fw::Dialog &d) {
    nested.push_back(d.ResourceId());
    TestDriver::PressCancel(d);
  });
  driver.OnDialog(IDD_DLL_RADIO_FILENAME, [&](fw::Dialog &d) {
    nested.push_back(d.ResourceId());
    TestDriver::SetText(d, 1423, "libmyradio.so");
    TestDriver::PressOk(d);
  });
  driver.OnDialog(IDD_POSITION_REPORT, [&](fw::Dialog &d) {
    nested.push_back(d.ResourceId());
    TestDriver::PressCancel(d);
  });
  driver.Open(IDD_ALE_OPTIONS);
  EXPECT_EQ(nested, (std::vector<int>{IDD_CUSTOM_RADIO_PORT, IDD_DLL_RADIO_FILENAME, IDD_POSITION_REPORT}));
  // The library name is stored by the OK of its own dialog, so cancelling the options afterwards
  // does not take it back.
  EXPECT_STREQ(Db_GetConfig()->radioDllPath, "libmyradio.so");
  EXPECT_TRUE(driver.Unexpected().empty());
  EXPECT_EQ(g_calls.setup, 0);  // Cancel of the options dialog
}

TEST_F(Options, RadioLibraryNameTakesAtMost30Characters) {
  std::strcpy(Db_GetConfig()->radioDllPath, "old.so");
  TestDriver driver;
  std::string shown;
  driver.OnDialog(IDD_DLL_RADIO_FILENAME, [&](fw::Dialog &d) {
    shown = TestDriver::Text(d, 1423);
    // One character too many. The field cuts it to 30, so OK has nothing to object to and no box
    // appears.
    TestDriver::SetText(d, 1423, std::string(31, 'a'));
    TestDriver::PressOk(d);
  });
  driver.Open(IDD_DLL_RADIO_FILENAME);
  EXPECT_EQ(shown, "old.so");
  EXPECT_TRUE(driver.Boxes().empty());
  EXPECT_EQ(std::string(Db_GetConfig()->radioDllPath), std::string(30, 'a'));  // the field holds no more
}

// The address is read as hexadecimal, with or without a leading zero and in either case: 0f gives
// 15 and B gives 11. Text that is no number gives 0, for the address as for the baud rate. Data
// bits, stop bits and parity are stored as characters, so 7 is kept as '7'.
TEST_F(Options, CustomRadioPortShowsAndStoresTheSerialSettings) {
  ConfigRecord *c = Db_GetConfig();
  c->customRadioAddress = 0x5C;
  c->customBaudRate = 9600;
  c->customDataBits = '8';
  c->customStopBits = '1';
  c->customParity = 'N';
  c->customSplitVfo = 1;
  std::strcpy(c->customSetupNote, "bench radio");
  const struct {
    const char *address;
    uint8_t stored;
    const char *baud;
    int32_t baudStored;
  } cases[] = {{"7A", 0x7A, "4800", 4800}, {"zz", 0, "0", 0}, {"0f", 0x0F, "fast", 0}, {"B", 0x0B, "115200", 115200}};
  bool first = true;
  for (const auto &k : cases) {
    SCOPED_TRACE(k.address);
    TestDriver driver;
    std::vector<std::string> shown;
    driver.OnDialog(IDD_CUSTOM_RADIO_PORT, [&](fw::Dialog &d) {
      for (int id : {1380, 1382, 1388, 1389, 1390, 1391}) shown.push_back(TestDriver::Text(d, id));
      // The check box has no text to compare, so its state is added as the seventh entry.
      shown.push_back(std::to_string(d.Ctl().Check(1381)));
      TestDriver::SetText(d, 1382, k.address);
      TestDriver::SetText(d, 1388, k.baud);
      TestDriver::SetText(d, 1389, "7");
      TestDriver::SetText(d, 1390, "2");
      TestDriver::SetText(d, 1391, "E");
      TestDriver::PressOk(d);
    });
    driver.Open(IDD_CUSTOM_RADIO_PORT);
    // From the second pass on the dialog shows what the pass before has stored, so the values set
    // above can be expected in the first one alone.
    if (first) {
      EXPECT_EQ(shown, (std::vector<std::string>{"bench radio", "5C", "9600", "8", "1", "N", "1"}));
    }
    first = false;
    EXPECT_EQ(c->customRadioAddress, k.stored);
    EXPECT_EQ(c->customBaudRate, k.baudStored);
    EXPECT_EQ(c->customDataBits, '7');
    EXPECT_EQ(c->customStopBits, '2');
    EXPECT_EQ(c->customParity, 'E');
    // The note is shown by the dialog, and OK must leave it untouched.
    EXPECT_STREQ(c->customSetupNote, "bench radio");
  }
}

TEST_F(Options, TheMenuCommandsOpenTheirDialogs) {
  std::map<int, std::function<void()>> bound;
  // The first argument is called with an id and a function for each command; here they are kept in
  // a map instead of being tied to a menu.
  ConfigDialogs_BindCommands([&](int id, std::function<void()> run) { bound[id] = std::move(run); }, nullptr);
  // Stops the test if the command was not bound; indexing the map would otherwise add an empty
  // function, and calling that throws.
  ASSERT_TRUE(bound.count(32810));
  TestDriver driver;
  driver.OnDialog(IDD_ALE_OPTIONS, [](fw::Dialog &d) { TestDriver::PressCancel(d); });
  bound[32810]();
  EXPECT_EQ(driver.Opened(), std::vector<int>{IDD_ALE_OPTIONS});
}
}  // namespace
#endif
