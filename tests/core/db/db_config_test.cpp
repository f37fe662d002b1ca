/*
 * Checks the settings record of the database: its defaults, and how each setter treats values
 * outside its range. Tables of cases drive the numeric and text setters through function pointers,
 * so one test body covers many settings and a new rule needs only a new row. Depending on the
 * setting, a bad number is limited, ignored or replaced by a default. Some settings have effects
 * beyond their own field, such as the sound interval, which shortens the countdowns of channels.
 * Each test starts from a newly opened database, so no stored value carries over.
 */
#include <cstring>
#include <string>

#include "core/db/db.h"
#include "db_test_util.h"

namespace {

using dbtest::DbTest;

class DbConfigTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    Db_Open();
  }
};

TEST_F(DbConfigTest, DefaultsAsListed) {
  // A label includes its own group number. Groups run from 0 to 15, and a number outside gives
  // null, not an empty text.
  EXPECT_STREQ(Db_GetGroupLabel(3), "NO LABEL 3");
  EXPECT_STREQ(Db_GetGroupLabel(15), "NO LABEL 15");
  EXPECT_EQ(Db_GetGroupLabel(16), nullptr);
  EXPECT_EQ(Db_GetGroupLabel(-1), nullptr);
  EXPECT_EQ(Db_GetScanDwellMs(), 500);
  EXPECT_EQ(Db_GetTwa(), 360);
  EXPECT_EQ(Db_GetPttDelay(), 30);
  EXPECT_EQ(Db_GetSyncVotes(), 10);
  EXPECT_EQ(Db_GetSyncErrors(), 0);
  EXPECT_EQ(Db_GetFrameVotes(), 30);
  EXPECT_EQ(Db_GetFrameErrors(), 3);
  EXPECT_EQ(Db_GetScanCallLength(), 12);
  EXPECT_EQ(Db_GetLqaTimeout(), 180);
  EXPECT_EQ(Db_GetSoundInterval(), 60);
  EXPECT_EQ(Db_GetResoundMinutes(), 4);
  EXPECT_EQ(Db_GetWaveInDevice(), -1);
  EXPECT_EQ(Db_GetWaveOutDevice(), -1);
  EXPECT_EQ(Db_IsLqaEnabled(), 1);
  EXPECT_EQ(Db_IsRxAutoFill(), 1);
  EXPECT_EQ(Db_IsFrequencyDisplay(), 1);
  EXPECT_EQ(Db_IsPttUseRts(), 1);
  EXPECT_EQ(Db_IsPowerUseDtr(), 1);
  EXPECT_EQ(Db_GetUnmutedAudioLevel(), 25);
  EXPECT_EQ(Db_GetResourcesHeld(), 1);
  EXPECT_EQ(Db_GetScanCallMinSeconds(), 18);
  EXPECT_EQ(Db_GetScanCallMaxSeconds(), 30);
  // The caller supplies room for all 11 options. Comparing the raw bytes is enough because an
  // int32_t array has no padding.
  int32_t dlp[11];
  Db_GetDlpOptions(dlp);
  const int32_t expected[11] = {0, 1, 0, 100, 10, 0, 1, 0, 6, 300, 1200};
  EXPECT_EQ(memcmp(dlp, expected, sizeof(dlp)), 0);
}

// Restoring the defaults does not touch the record limit or the selected own address, so these
// survive a reset of the settings.
TEST_F(DbConfigTest, DefaultsLeaveBracketedFieldsAlone) {
  Db_SetRecordLimit(45);
  // The address must be in the own book before it can be selected.
  Db_SetOwnAddress("K1ABC", 0);
  ASSERT_NE(Db_SetMyAddress("K1ABC"), nullptr);
  Db_SetConfigDefaults();
  EXPECT_EQ(Db_GetRecordLimit(), 45);
  EXPECT_STREQ(Db_GetMyAddress(), "K1ABC");
}

// One row: the setter is called with before, then with input, and the getter must return stored.
// Where a bad input is to be ignored, stored equals before.
struct SetterCase {
  const char *name;
  void (*set)(int);
  int (*get)();
  int before;
  int input;
  int stored;
};

class DbSetterTable : public DbConfigTest, public ::testing::WithParamInterface<SetterCase> {};

TEST_P(DbSetterTable, InputGivesStoredValue) {
  const SetterCase &c = GetParam();
  // A valid value is stored first and confirmed, so that a refused input can be told from a setter
  // that does nothing at all. SyncErrors starts at 1 and not at its default 0, which shows that a
  // refused 4 keeps the old value and does not restore the default.
  c.set(c.before);
  ASSERT_EQ(c.get(), c.before);
  c.set(c.input);
  EXPECT_EQ(c.get(), c.stored);
}

// Three kinds of rule appear here. Audio levels and scan call length are limited to 0 to 100, so
// 200 becomes 100. Error counts above 3, votes above 48 and port numbers outside 1 to 9 are
// ignored. A 0 for the retries, the LQA timeout or the resound time selects 7, 180 or 4 instead.
// The names at the end of the list must be unique and made of letters, digits or underscores, as
// GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Rules, DbSetterTable,
    ::testing::Values(
        // Levels are percent, kept as given (the mixer gets the same value).
        SetterCase{"TxLevel40", Db_SetTxAudioLevel, Db_GetTxAudioLevel, 10, 40, 40},
        SetterCase{"TxLevel31", Db_SetTxAudioLevel, Db_GetTxAudioLevel, 10, 31, 31},
        SetterCase{"TxLevel100", Db_SetTxAudioLevel, Db_GetTxAudioLevel, 10, 100, 100},
        SetterCase{"TxLevel200", Db_SetTxAudioLevel, Db_GetTxAudioLevel, 10, 200, 100},
        SetterCase{"TxLevelNegative", Db_SetTxAudioLevel, Db_GetTxAudioLevel, 10, -1, 0},
        SetterCase{"RxLevel32", Db_SetRxAudioLevel, Db_GetRxAudioLevel, 10, 32, 32},
        SetterCase{"RxLevel0", Db_SetRxAudioLevel, Db_GetRxAudioLevel, 10, 0, 0},
        SetterCase{"MxLevel99", Db_SetMxAudioLevel, Db_GetMxAudioLevel, 10, 99, 99},
        SetterCase{"SclBelow", Db_SetScanCallLength, Db_GetScanCallLength, 12, -5, 0},
        SetterCase{"SclAbove", Db_SetScanCallLength, Db_GetScanCallLength, 12, 101, 100},
        SetterCase{"Scl100", Db_SetScanCallLength, Db_GetScanCallLength, 12, 100, 100},
        SetterCase{"SyncErrors3", Db_SetSyncErrors, Db_GetSyncErrors, 1, 3, 3},
        SetterCase{"SyncErrors4", Db_SetSyncErrors, Db_GetSyncErrors, 1, 4, 1},
        SetterCase{"SyncErrorsNegative", Db_SetSyncErrors, Db_GetSyncErrors, 1, -1, 1},
        SetterCase{"FrameErrors4", Db_SetFrameErrors, Db_GetFrameErrors, 2, 4, 2},
        SetterCase{"SyncVotes48", Db_SetSyncVotes, Db_GetSyncVotes, 10, 48, 48},
        SetterCase{"SyncVotes49", Db_SetSyncVotes, Db_GetSyncVotes, 10, 49, 10},
        SetterCase{"FrameVotes49", Db_SetFrameVotes, Db_GetFrameVotes, 30, 49, 30},
        SetterCase{"DtmRetries0", Db_SetDtmRetries, Db_GetDtmRetries, 30, 0, 7},
        SetterCase{"DtmRetries5", Db_SetDtmRetries, Db_GetDtmRetries, 30, 5, 5},
        SetterCase{"DbmRetries0", Db_SetDbmRetries, Db_GetDbmRetries, 30, 0, 7},
        SetterCase{"CatPort10", Db_SetCatPort, Db_GetCatPort, 3, 10, 3},
        SetterCase{"CatPort0", Db_SetCatPort, Db_GetCatPort, 3, 0, 3},
        SetterCase{"CatPort9", Db_SetCatPort, Db_GetCatPort, 3, 9, 9},
        SetterCase{"PttPortNegative", Db_SetPttPort, Db_GetPttPort, 2, -3, 2},
        SetterCase{"LqaTimeout0", Db_SetLqaTimeout, Db_GetLqaTimeout, 60, 0, 180},
        SetterCase{"LqaTimeout90", Db_SetLqaTimeout, Db_GetLqaTimeout, 60, 90, 90},
        SetterCase{"Resound0", Db_SetResoundMinutes, Db_GetResoundMinutes, 9, 0, 4},
        SetterCase{"TwaStoredUnchanged", Db_SetTwa, Db_GetTwa, 360, 0, 0}),
    [](const ::testing::TestParamInfo<SetterCase> &i) { return std::string(i.param.name); });

struct DwellCase {
  int aqc;
  int scanRate;
  int ms;
};

class DbDwellTable : public DbConfigTest, public ::testing::WithParamInterface<DwellCase> {};

TEST_P(DbDwellTable, DwellByRateAndAqc) {
  // The dwell time is worked out from both settings, so both are set before it is read.
  Db_SetAqcEnabled(GetParam().aqc);
  Db_SetScanRate(GetParam().scanRate);
  EXPECT_EQ(Db_GetScanDwellMs(), GetParam().ms);
}

// Without AQC the rates 0, 1 and 2 give 1000, 500 and 200 ms, and the unknown rates 7 and -1 fall
// back to 500. With AQC on, rate 0 gives 200 ms where it gave 1000.
INSTANTIATE_TEST_SUITE_P(Rates, DbDwellTable,
                         ::testing::Values(DwellCase{0, 0, 1000}, DwellCase{0, 1, 500},
                                           DwellCase{0, 2, 200}, DwellCase{0, 7, 500},
                                           DwellCase{0, -1, 500}, DwellCase{1, 0, 200}));

TEST_F(DbConfigTest, SoundIntervalLimitsCountdowns) {
  // These channels are not in use, yet their countdowns are limited as well.
  Db_GetChannel(4)->soundCountdown = 45;
  Db_GetChannel(5)->soundCountdown = 29;
  Db_GetChannel(6)->soundCountdown = 30;
  Db_GetChannel(0)->soundCountdown = 45;  // the special channel is not limited
  // A countdown must stay below the new interval, so the limit is 29: 45 and 30 are cut to it, and
  // 29 stays as it is.
  Db_SetSoundInterval(30);
  EXPECT_EQ(Db_GetSoundInterval(), 30);
  EXPECT_EQ(Db_GetChannel(4)->soundCountdown, 29);
  EXPECT_EQ(Db_GetChannel(5)->soundCountdown, 29);
  EXPECT_EQ(Db_GetChannel(6)->soundCountdown, 29);
  EXPECT_EQ(Db_GetChannel(0)->soundCountdown, 45);
}

TEST_F(DbConfigTest, MotdUpperCasedAndLimitedToTheMessageSet) {
  // The tilde, the control character and the byte above 127 each become one question mark, so the
  // length does not change.
  Db_SetMotdText("hello, world~\x01\xE9");
  EXPECT_STREQ(Db_GetMotdText(), "HELLO, WORLD???");
  // 120 letters are cut to the 90 that the message can hold.
  const std::string longText(120, 'a');
  Db_SetMotdText(longText.c_str());
  EXPECT_EQ(std::string(Db_GetMotdText()), std::string(90, 'A'));
}

// maxChars counts characters without the terminating NUL, so the recorder path with 1023 needs a
// field of 1024 bytes.
struct TextCase {
  const char *name;
  void (*set)(const char *);
  char *(*get)();
  size_t maxChars;
};

class DbTextTable : public DbConfigTest, public ::testing::WithParamInterface<TextCase> {};

// Every text setter keeps at most its limit and always terminates, so the
// neighbouring field is never touched.
TEST_P(DbTextTable, CutAndTerminated) {
  const TextCase &c = GetParam();
  const std::string longText(2000, 'X');
  c.set(longText.c_str());
  EXPECT_EQ(strlen(c.get()), c.maxChars);
  // A short text after a full one shows that the terminator moves forward and nothing of the old
  // text can be read. A null pointer then clears the field.
  c.set("AB");
  EXPECT_STREQ(c.get(), "AB");
  c.set(nullptr);
  EXPECT_STREQ(c.get(), "");
}

// The limits are those of each field in the record. If a field changes its size, its row here has
// to change with it.
INSTANTIATE_TEST_SUITE_P(
    Fields, DbTextTable,
    ::testing::Values(TextCase{"RecorderPath", Db_SetRecorderPath, Db_GetRecorderPath, 1023},
                      TextCase{"PosReportText", Db_SetPosReportText, Db_GetPosReportText, 90},
                      TextCase{"PosReportAddress", Db_SetPosReportAddress, Db_GetPosReportAddress, 15},
                      TextCase{"PosReportComment", Db_SetPosReportComment, Db_GetPosReportComment, 25},
                      TextCase{"PosReportObject", Db_SetPosReportObject, Db_GetPosReportObject, 15},
                      TextCase{"ModemDataRate", Db_SetModemDataRate, Db_GetModemDataRate, 9},
                      TextCase{"RadioDllPath", Db_SetRadioDllPath, Db_GetRadioDllPath, 49},
                      TextCase{"CustomSetupNote", Db_SetCustomSetupNote, Db_GetCustomSetupNote, 39}),
    [](const ::testing::TestParamInfo<TextCase> &i) { return std::string(i.param.name); });

TEST_F(DbConfigTest, RecorderPathDoesNotReachTheKeys) {
  ConfigRecord *c = Db_GetConfig();
  // The pattern 0x5A is neither the slash nor a NUL, so both an overlong copy and a terminator
  // written one byte too far would show in the first key byte.
  memset(c->transferKeys, 0x5A, sizeof(c->transferKeys));
  const std::string longText(1500, '/');
  // 1500 characters are offered to a field that keeps 1023, and the last byte at index 1023 must
  // hold the NUL.
  Db_SetRecorderPath(longText.c_str());
  EXPECT_EQ(c->recorderPath[1023], '\0');
  EXPECT_EQ(c->transferKeys[0], 0x5A);
}

// Some switches are read through their getter and others straight from the record, which ties the
// functions to the fields they are meant to change. The ones with a separate clear or disable call
// are tested both ways.
TEST_F(DbConfigTest, SwitchesAndPairs) {
  Db_EnableTraceEvents();
  EXPECT_EQ(Db_IsTraceEvents(), 1);
  Db_DisableTraceEvents();
  EXPECT_EQ(Db_IsTraceEvents(), 0);
  Db_SetGoogleEarthEnabled(1);
  EXPECT_EQ(Db_IsGoogleEarthEnabled(), 1);
  Db_EnableRecorder();
  EXPECT_EQ(Db_GetConfig()->recorderEnabled, 1);
  Db_SetScanningActive();
  EXPECT_EQ(Db_IsScanningActive(), 1);
  Db_ClearScanningActive();
  EXPECT_EQ(Db_GetConfig()->scanningActive, 0);
  Db_SetForceModeUpdate();
  EXPECT_EQ(Db_GetConfig()->forceModeUpdate, 1);
  Db_ClearForceModeUpdate();
  EXPECT_EQ(Db_IsForceModeUpdate(), 0);
}

TEST_F(DbConfigTest, AmbushTableChecksSlots) {
  // Slots run from 0 to 19, so 19 is the last one accepted. Outside that range the text getters
  // return null, while the terminate flag, being a number, reads as 0.
  Db_SetAmbushAddress(19, "W1AW");
  EXPECT_STREQ(Db_GetAmbushAddress(19), "W1AW");
  Db_SetAmbushAddress(20, "W1AW");
  EXPECT_EQ(Db_GetAmbushAddress(20), nullptr);
  EXPECT_EQ(Db_GetAmbushAmdText(-1), nullptr);
  Db_SetAmbushTerminate(2, 1);
  EXPECT_EQ(Db_GetAmbushTerminate(2), 1);
  EXPECT_EQ(Db_GetAmbushTerminate(-2), 0);
}

}  // namespace
