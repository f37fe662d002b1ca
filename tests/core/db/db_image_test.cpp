#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "core/db/db.h"
#include "core/display/display.h"
#include "db_test_util.h"

namespace {

using dbtest::DbTest;

constexpr size_t kConfigOffset = 2074556;

TEST_F(DbTest, MissingFileGivesDefaultsAndFirstRun) {
  Db_Open();
  EXPECT_EQ(Db_IsFirstRun(), 1);
  EXPECT_FALSE(Exists(path_));  // nothing is written until the first save
  EXPECT_FALSE(Exists(path_ + ".bad"));
  EXPECT_EQ(Db_GetCurrentChannel(), 1);
  for (int i = 0; i < kDbChannelCount; ++i) EXPECT_EQ(Db_GetChannel(i)->inUse, 0);
  EXPECT_EQ(Db_GetChannel(7)->rxMode, 1);
  EXPECT_EQ(Db_GetChannel(7)->addedFlag, 1);
  EXPECT_EQ(Db_GetOtherAddress(999)->heardMinutes, kDbNever);
  EXPECT_EQ(Db_GetOtherAddress(300)->number, 300 & 0xFF);
  EXPECT_EQ(Db_GetLpKey(4)->levels, 1);
  EXPECT_EQ(Db_GetLpKey(4)->inUse, 0);
  EXPECT_EQ(Db_GetRadioType(), 6);
  EXPECT_STREQ(Db_GetPosReportAddress(), "GPR");
}

TEST_F(DbTest, SaveWritesWholeImageWithCrcAndKnownBytes) {
  Db_Open();
  Db_SetRemotePort(0xA00F);  // port 4000 in network byte order
  ASSERT_EQ(Db_Save(), 1);
  const auto b = ReadFile(path_);
  ASSERT_EQ(b.size(), 2105012u);
  EXPECT_EQ(Le32(b, 2105008), Crc(b));
  EXPECT_EQ(Le32(b, 2105008) >> 16, 0u);
  EXPECT_EQ(Db_CheckCrc(), 1);
  // remotePort: bytes 0x0F 0xA0 on the wire order of the port 4000.
  EXPECT_EQ(b[kConfigOffset + 14048], 0x0F);
  EXPECT_EQ(b[kConfigOffset + 14049], 0xA0);
  EXPECT_EQ(b[kConfigOffset + 14050], 0x00);
  // Other address 0, LQA entry of channel 0: empty reading 0x7C71, age never.
  EXPECT_EQ(Le32(b, 8156 + 44), 0x7C71u);
  EXPECT_EQ(Le32(b, 8156 + 44 + 4), 0x7FFFFFFFu);
  EXPECT_EQ(Le32(b, 8156 + 44 + 8), 0x7C71u);
  EXPECT_EQ(Le32(b, 8156 + 44 + 12), 0x7FFFFFFFu);
  // Defaults at their file offsets: radio type 6, TWA 360, label of group 3.
  EXPECT_EQ(Le32(b, kConfigOffset + 10252), 6u);
  EXPECT_EQ(Le32(b, kConfigOffset + 10248), 360u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[kConfigOffset + 4 + 3 * 640])), "NO LABEL 3");
  EXPECT_EQ(Le32(b, kConfigOffset + 14016), 0xFFFFFFFFu);  // default sound device -1
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(Exists(path_ + ".tmp"));
}

// The link batch switch and the scanning antenna live in two words of the
// record that older files leave 0: off, and no antenna while scanning.
TEST_F(DbTest, LinkBatchAndScanAntennaWordsOfTheRecord) {
  OpenAndSave();
  auto b = ReadFile(path_);
  EXPECT_EQ(Le32(b, kConfigOffset + 14036), 0u);
  EXPECT_EQ(Le32(b, kConfigOffset + 14172), 0u);
  EXPECT_EQ(Db_IsLinkBatchFiles(), 0);
  EXPECT_EQ(Db_GetScanAntenna(), 0);

  // Written by hand: 1 at 14036, 2 at 14172, the CRC made again.
  b[kConfigOffset + 14036] = 1;
  b[kConfigOffset + 14172] = 2;
  const uint32_t crc = Crc(b);
  for (int i = 0; i < 4; ++i) b[2105008 + i] = static_cast<uint8_t>(crc >> (8 * i));
  WriteFile(path_, b);
  ASSERT_EQ(Db_Load(), 1);
  EXPECT_EQ(Db_IsLinkBatchFiles(), 1);
  EXPECT_EQ(Db_GetScanAntenna(), 2);
  EXPECT_EQ(Db_IsRecorderEnabled(), 0);  // the neighbours stay as they were
  EXPECT_EQ(Db_IsVoiceIdEnabled(), 0);
  EXPECT_EQ(Db_GetMicInput(), 0);
  EXPECT_EQ(Db_GetMailFileCounter(), 0);

  // And the setters land on the same bytes.
  Db_DisableLinkBatchFiles();
  Db_SetScanAntenna(1);
  ASSERT_EQ(Db_Save(), 1);
  b = ReadFile(path_);
  EXPECT_EQ(Le32(b, kConfigOffset + 14036), 0u);
  EXPECT_EQ(Le32(b, kConfigOffset + 14172), 1u);
  Db_EnableLinkBatchFiles();
  ASSERT_EQ(Db_Save(), 1);
  EXPECT_EQ(Le32(ReadFile(path_), kConfigOffset + 14036), 1u);
}

TEST_F(DbTest, ReopenKeepsSavedSettingsAndIsNoFirstRun) {
  OpenAndSave();
  Db_SetTwa(99);
  ASSERT_EQ(Db_Save(), 1);
  Db_SetTwa(1);
  Db_Open();
  EXPECT_EQ(Db_IsFirstRun(), 0);
  EXPECT_EQ(Db_GetTwa(), 99);
  EXPECT_FALSE(Exists(path_ + ".bad"));
}

TEST_F(DbTest, SaveBeforeOpenWritesNothing) {
  EXPECT_EQ(Db_Save(), 0);
  EXPECT_FALSE(Exists(path_));
}

// Each damaged form gives defaults, a first run and the file kept aside.
struct Damage {
  const char *name;
  void (*apply)(std::vector<uint8_t> &);
};

class DbDamageTest : public DbTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DbDamageTest, RejectedFileIsKeptAsBad) {
  Db_Open();
  Db_SetTwa(77);
  ASSERT_EQ(Db_Save(), 1);
  auto bytes = ReadFile(path_);
  GetParam().apply(bytes);
  WriteFile(path_, bytes);

  Db_Open();
  EXPECT_EQ(Db_IsFirstRun(), 1);
  EXPECT_EQ(Db_GetTwa(), 360);
  EXPECT_FALSE(Exists(path_));
  EXPECT_EQ(ReadFile(path_ + ".bad"), bytes);
  // The next save writes a fresh file and leaves the kept one alone.
  ASSERT_EQ(Db_Save(), 1);
  EXPECT_EQ(ReadFile(path_ + ".bad"), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DbDamageTest,
    ::testing::Values(
        Damage{"FlippedByte", [](std::vector<uint8_t> &b) { b[1000000] ^= 0x01; }},
        Damage{"ShortFile", [](std::vector<uint8_t> &b) { b.resize(b.size() - 1); }},
        Damage{"EmptyFile", [](std::vector<uint8_t> &b) { b.clear(); }},
        Damage{"LongFile", [](std::vector<uint8_t> &b) { b.push_back(0); }},
        Damage{"CrcHighBitsSet", [](std::vector<uint8_t> &b) { b[2105010] |= 0x01; }}),
    [](const ::testing::TestParamInfo<Damage> &i) { return std::string(i.param.name); });

int FailingRename(const char *, const char *) {
  errno = EIO;
  return -1;
}

TEST_F(DbTest, SaveFailingAtRenameLeavesOldFileIntact) {
  Db_Open();
  Db_SetTwa(11);
  ASSERT_EQ(Db_Save(), 1);
  const auto before = ReadFile(path_);
  Db_SetTwa(22);
  Db_SetRenameForTest(&FailingRename);
  EXPECT_EQ(Db_Save(), 0);
  EXPECT_EQ(ReadFile(path_), before);
  EXPECT_FALSE(Exists(path_ + ".tmp"));
  Db_SetRenameForTest(nullptr);
  Db_Open();
  EXPECT_EQ(Db_GetTwa(), 11);
}

TEST_F(DbTest, SaveIntoMissingFolderFailsAndSaysSo) {
  Display_ResetForTest();
  Db_Open();
  Db_SetTwa(5);
  Db_SetPath((dir_ + "/no/such/ALE.DAT").c_str());
  EXPECT_EQ(Db_Save(), 0);
  EXPECT_EQ(Db_GetTwa(), 5);
  EXPECT_NE(Display_GetEventText().find("* DATABASE NOT SAVED " + dir_ + "/no/such/ALE.DAT: "),
            std::string::npos);
  Display_ResetForTest();
}

TEST_F(DbTest, SaveNeverWritesThroughALeftoverTemporaryLink) {
  const std::string victim = dir_ + "/victim";
  WriteFile(victim, {1, 2, 3});
  ASSERT_EQ(symlink(victim.c_str(), (path_ + ".tmp").c_str()), 0);
  Db_Open();
  ASSERT_EQ(Db_Save(), 1);
  EXPECT_EQ(ReadFile(victim), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(ReadFile(path_).size(), 2105012u);
}

TEST_F(DbTest, RejectedFileIsReportedOnTheConsole) {
  Display_ResetForTest();
  WriteFile(path_, {1, 2, 3});
  Db_Open();
  EXPECT_NE(Display_GetEventText().find("* DATABASE " + path_ + " REJECTED (WRONG SIZE), KEPT AS " + path_ +
                                        ".bad\n"),
            std::string::npos);
  Display_ResetForTest();
}

TEST_F(DbTest, LoadSwapsInOnlyAValidFile) {
  Db_Open();
  Db_SetTwa(33);
  ASSERT_EQ(Db_Save(), 1);
  Db_SetTwa(44);
  EXPECT_EQ(Db_Load(), 1);
  EXPECT_EQ(Db_GetTwa(), 33);

  auto bytes = ReadFile(path_);
  bytes[kConfigOffset + 10248] = 55;  // TWA changed without a new CRC
  WriteFile(path_, bytes);
  Db_SetTwa(66);
  EXPECT_EQ(Db_Load(), 0);
  EXPECT_EQ(Db_GetTwa(), 66);

  bytes.resize(100);
  WriteFile(path_, bytes);
  EXPECT_EQ(Db_Load(), 0);
  EXPECT_EQ(Db_GetTwa(), 66);

  unlink(path_.c_str());
  EXPECT_EQ(Db_Load(), 0);
  EXPECT_EQ(Db_GetTwa(), 66);
}

TEST_F(DbTest, CheckCrcLeavesImageUnchanged) {
  Db_Open();
  Db_UpdateCrc();
  EXPECT_EQ(Db_CheckCrc(), 1);
  const uint32_t crc = Db_GetImage()->crc;
  Db_SetTwa(1);
  EXPECT_EQ(Db_CheckCrc(), 0);
  EXPECT_EQ(Db_GetImage()->crc, crc);
}

// A station heard 5 minutes before the save, with a reading 2 minutes old on
// channel 3; the file is then opened `minutesLater` minutes after its stamp.
class DbAgeingAtOpenTest : public DbTest {
 protected:
  void SaveStation(int64_t stampOffsetSeconds, int radioType = 6) {
    Db_Open();
    OtherAddressRecord r{};
    strcpy(r.name, "K1ABC");
    r.learned = 1;
    OtherAddressRecord *o = Db_AddOtherAddress(&r);
    ASSERT_NE(o, nullptr);
    o->heardMinutes = 5;
    o->lqa[3].measuredAge = 2;
    o->lqa[3].measured = 20 | (10 << 6);
    o->lqa[0].measuredAge = 2;  // channel 0 is never aged
    Db_SetTimeSyncAge(7);
    Db_SetRadioType(radioType);
    Db_GetImage()->timeStamp = static_cast<int32_t>(dbtest::g_now + stampOffsetSeconds);
    ASSERT_EQ(Db_Save(), 1);
  }
};

TEST_F(DbAgeingAtOpenTest, TenMinutesAddTen) {
  SaveStation(-600);
  Db_Open();
  const OtherAddressRecord *o = Db_FindOtherAddress("K1ABC");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->heardMinutes, 15);
  EXPECT_EQ(o->lqa[3].measuredAge, 12);
  EXPECT_EQ(o->lqa[3].reportedAge, kDbNever);
  EXPECT_EQ(o->lqa[0].measuredAge, 2);
  EXPECT_EQ(Db_GetTimeSyncAge(), 17);
  EXPECT_EQ(Db_GetImage()->timeStamp, dbtest::g_now);
}

TEST_F(DbAgeingAtOpenTest, FiveHundredMinutesAddOnlyTheTimeout) {
  SaveStation(-500 * 60);
  Db_Open();
  const OtherAddressRecord *o = Db_FindOtherAddress("K1ABC");
  ASSERT_NE(o, nullptr);  // nothing is freed by the ageing at open
  EXPECT_EQ(o->heardMinutes, 185);
  EXPECT_EQ(o->lqa[3].measuredAge, 182);
  EXPECT_EQ(Db_GetTimeSyncAge(), 187);
}

TEST_F(DbAgeingAtOpenTest, FutureStampSubtracts) {
  SaveStation(+30 * 60);
  Db_Open();
  const OtherAddressRecord *o = Db_FindOtherAddress("K1ABC");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->heardMinutes, -25);
  EXPECT_EQ(o->lqa[3].measuredAge, -28);
  EXPECT_EQ(Db_GetTimeSyncAge(), 7);
}

TEST_F(DbAgeingAtOpenTest, Sgc2000SkipsAgeingAndOpensChannelZero) {
  SaveStation(-600, 63);
  Db_Open();
  const OtherAddressRecord *o = Db_FindOtherAddress("K1ABC");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->heardMinutes, 5);
  EXPECT_EQ(Db_GetChannel(0)->inUse, 1);
  EXPECT_EQ(Db_GetChannel(0)->scanGroups, 0x80);
}

TEST_F(DbTest, OpenResetsCountdownsAndMarksChannelsAdded) {
  Db_Open();
  ChannelRecord c{};
  c.number = 9;
  c.rxFrequency = 7000000;
  Db_StoreChannel(&c);
  Db_GetChannel(9)->soundCountdown = 40;
  Db_GetChannel(9)->addedFlag = 0;
  ASSERT_EQ(Db_Save(), 1);
  Db_Open();
  EXPECT_EQ(Db_GetChannel(9)->soundCountdown, 0);
  EXPECT_EQ(Db_GetChannel(9)->addedFlag, 1);
  EXPECT_EQ(Db_GetChannel(9)->rxFrequency, 7000000);
}

std::vector<uint8_t> Bytes(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The names in the folder and their contents (the file type for others).
std::map<std::string, std::vector<uint8_t>> FolderContents(const std::string &dir) {
  std::map<std::string, std::vector<uint8_t>> all;
  DIR *d = opendir(dir.c_str());
  if (d == nullptr) return all;
  while (dirent *e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    const std::string path = dir + "/" + name;
    lstat(path.c_str(), &st);
    all[name] = S_ISREG(st.st_mode) ? Bytes(path) : std::vector<uint8_t>{static_cast<uint8_t>(st.st_mode >> 12)};
  }
  closedir(d);
  return all;
}

ssize_t FailingRead(int, void *, size_t) {
  errno = EIO;
  return -1;
}

// A file that is there but cannot be read is not damaged: the station stops
// and nothing is written, moved or saved over it.
struct Unreadable {
  const char *name;
  void (*make)(const std::string &path);  // replaces the saved file at path
  const char *message;                    // %P is the path
};

class DbUnreadableTest : public DbTest, public ::testing::WithParamInterface<Unreadable> {};

TEST_P(DbUnreadableTest, OpenRefusesAndNothingIsWritten) {
  Display_ResetForTest();
  OpenAndSave();
  GetParam().make(path_);
  const auto before = FolderContents(dir_);
  EXPECT_EQ(Db_Open(), 0);
  EXPECT_EQ(Db_IsOpen(), 0);
  EXPECT_EQ(Db_Save(), 0);
  EXPECT_EQ(FolderContents(dir_), before);
  std::string message = GetParam().message;
  message.replace(message.find("%P"), 2, path_);
  EXPECT_NE(Display_GetEventText().find(message), std::string::npos) << Display_GetEventText();
  Db_SetReadForTest(nullptr);
  Display_ResetForTest();
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DbUnreadableTest,
    ::testing::Values(
        Unreadable{"IoError", [](const std::string &) { Db_SetReadForTest(&FailingRead); },
                   "* DATABASE %P CANNOT BE READ (Input/output error): THE STATION STOPS, NOTHING WRITTEN\n"},
        Unreadable{"Fifo",
                   [](const std::string &p) {
                     unlink(p.c_str());
                     mkfifo(p.c_str(), 0600);
                   },
                   "* DATABASE %P IS A FIFO, NOT A FILE: THE STATION STOPS, NOTHING WRITTEN\n"},
        Unreadable{"Directory",
                   [](const std::string &p) {
                     unlink(p.c_str());
                     mkdir(p.c_str(), 0700);
                   },
                   "* DATABASE %P IS A DIRECTORY, NOT A FILE: THE STATION STOPS, NOTHING WRITTEN\n"},
        Unreadable{"Device",
                   [](const std::string &p) {
                     unlink(p.c_str());
                     symlink("/dev/null", p.c_str());
                   },
                   "* DATABASE %P IS A DEVICE, NOT A FILE: THE STATION STOPS, NOTHING WRITTEN\n"}),
    [](const ::testing::TestParamInfo<Unreadable> &i) { return std::string(i.param.name); });

// Every rejected file is kept under a name of its own: the first as .bad,
// a later one beside it with the time of the rejection (UTC), never over it.
TEST_F(DbTest, EachRejectionKeepsItsOwnCopy) {
  Display_ResetForTest();
  const std::vector<std::vector<uint8_t>> damaged = {{1}, {2, 2}, {3, 3, 3}};
  for (const auto &bytes : damaged) {
    WriteFile(path_, bytes);
    ASSERT_EQ(Db_Open(), 1);
    ASSERT_EQ(Db_Save(), 1);
  }
  // 1700000000 s is 2023-11-14 22:13:20 UTC; the third one came in the same second.
  EXPECT_EQ(ReadFile(path_ + ".bad"), damaged[0]);
  EXPECT_EQ(ReadFile(dir_ + "/ALE.DAT.20231114-221320.bad"), damaged[1]);
  EXPECT_EQ(ReadFile(dir_ + "/ALE.DAT.20231114-221320-2.bad"), damaged[2]);
  EXPECT_NE(Display_GetEventText().find("REJECTED (WRONG SIZE), KEPT AS " + dir_ + "/ALE.DAT.20231114-221320-2.bad\n"),
            std::string::npos);
  EXPECT_EQ(FolderContents(dir_).size(), 4u);
  Display_ResetForTest();
}

int RefusedKeep(const char *, const char *) {
  errno = EACCES;
  return -1;
}

// When the rejected file cannot be moved aside, no save replaces it; each
// save says so and tries again, and once the move works the save goes on.
TEST_F(DbTest, RejectedFileThatCannotBeKeptIsNeverSavedOver) {
  Display_ResetForTest();
  const std::vector<uint8_t> damaged = {9, 9, 9};
  WriteFile(path_, damaged);
  Db_SetKeepForTest(&RefusedKeep);
  ASSERT_EQ(Db_Open(), 1);
  EXPECT_NE(Display_GetEventText().find("* DATABASE " + path_ +
                                        " REJECTED (WRONG SIZE), NOT KEPT: Permission denied; IT WILL NOT BE SAVED "
                                        "OVER\n"),
            std::string::npos);
  Db_SetTwa(42);
  for (int i = 0; i < 2; ++i) {
    Display_ResetForTest();
    EXPECT_EQ(Db_Save(), 0);
    EXPECT_EQ(Display_GetEventText(), "* DATABASE NOT SAVED " + path_ +
                                          ": THE REJECTED FILE THERE COULD NOT BE KEPT (Permission denied)\n");
    EXPECT_EQ(ReadFile(path_), damaged);
    EXPECT_FALSE(Exists(path_ + ".tmp"));
  }
  Db_SetKeepForTest(nullptr);
  Display_ResetForTest();
  EXPECT_EQ(Db_Save(), 1);
  EXPECT_EQ(Display_GetEventText(), "* DATABASE " + path_ + " REJECTED AT START, NOW KEPT AS " + path_ + ".bad\n");
  EXPECT_EQ(ReadFile(path_ + ".bad"), damaged);
  Db_Open();
  EXPECT_EQ(Db_GetTwa(), 42);
  Display_ResetForTest();
}

// Gone meanwhile (the operator moved it): nothing is left to protect.
TEST_F(DbTest, RejectedFileMovedAwayByTheOperatorAllowsTheSave) {
  WriteFile(path_, {7});
  Db_SetKeepForTest(&RefusedKeep);
  ASSERT_EQ(Db_Open(), 1);
  EXPECT_EQ(Db_Save(), 0);
  ASSERT_EQ(rename(path_.c_str(), (dir_ + "/mine").c_str()), 0);
  EXPECT_EQ(Db_Save(), 1);
  EXPECT_EQ(ReadFile(dir_ + "/mine"), (std::vector<uint8_t>{7}));
  EXPECT_EQ(ReadFile(path_).size(), 2105012u);
}

}  // namespace
