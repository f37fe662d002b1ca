/*
 * Checks how the event and data logs are named, opened and flushed, with real files in a temporary
 * folder made for each test. Log_OpenAt takes a base folder and a start time and returns how many
 * of the two logs it opened. The display module collects text, and its flush functions empty that
 * text whether or not a log takes it. Both modules keep state between calls, so the fixture resets
 * both before and after a test.
 */
#include "core/display/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/display/display.h"

namespace {

// 17 December 2026 09:53:20 UTC.
constexpr std::time_t kStart = 1797501200;

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// True for folders as well as files, since stat succeeds for both.
bool Exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be a writable array, because mkdtemp replaces the X characters in place with the name
    // it chose.
    char tmpl[] = "/tmp/kestrel_log_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    Display_ResetForTest();
    Log_ResetForTest();
  }
  void TearDown() override {
    Log_ResetForTest();
    Display_ResetForTest();
    std::string cmd = "rm -rf '" + dir_ + "'";
    (void)std::system(cmd.c_str());
  }
  std::string dir_;
};

TEST_F(LogTest, BannerUsesEnglishMonthAndUtc) {
  EXPECT_EQ(Log_Banner(kStart), "\nSTARTED Dec-17-2026 09:53 Greenich Mean Time\n\n");
  // Time 0 must read midnight on 1 January 1970; a local time zone with an offset would show
  // another hour. Seconds are dropped, so 09:53:20 above gives 09:53.
  EXPECT_EQ(Log_Banner(0), "\nSTARTED Jan-01-1970 00:00 Greenich Mean Time\n\n");
}

TEST_F(LogTest, NamesCarryTheStartDate) {
  EXPECT_EQ(Log_OpenAt(dir_.c_str(), kStart), 2);
  EXPECT_EQ(Log_EventPath(), dir_ + "/owlog/20261217.ow");
  EXPECT_EQ(Log_DataPath(), dir_ + "/dalog/20261217.da");
}

TEST_F(LogTest, MissingFoldersAreCreated) {
  ASSERT_FALSE(Exists(dir_ + "/owlog"));
  EXPECT_EQ(Log_OpenAt(dir_.c_str(), kStart), 2);
  EXPECT_TRUE(Exists(dir_ + "/owlog/20261217.ow"));
  EXPECT_TRUE(Exists(dir_ + "/dalog/20261217.da"));
}

TEST_F(LogTest, ExistingFoldersAreUsed) {
  ASSERT_EQ(mkdir((dir_ + "/owlog").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir_ + "/dalog").c_str(), 0755), 0);
  EXPECT_EQ(Log_OpenAt(dir_.c_str(), kStart), 2);
  EXPECT_TRUE(Exists(dir_ + "/owlog/20261217.ow"));
}

TEST_F(LogTest, UnusableFolderLeavesThatLogClosed) {
  // A plain file where the folder should be: that log cannot open.
  std::ofstream(dir_ + "/dalog") << "x";
  // Only the event log opens, hence 1. The flush below still empties both texts, so data printed
  // while its log is closed does not pile up.
  EXPECT_EQ(Log_OpenAt(dir_.c_str(), kStart), 1);
  Display_PrintData("lost\n");
  Display_Print("kept\n");
  Display_FlushAllLogs();
  EXPECT_EQ(Display_GetDataText(), "");
  EXPECT_EQ(Display_GetEventText(), "");
}

// Without logToDisk nothing is written, not even the banner, and the flushes
// still empty the console.
TEST_F(LogTest, LogToDiskOffWritesNothing) {
  // Both logs do open here, which creates the files; they just stay empty.
  EXPECT_EQ(Log_OpenAt(dir_.c_str(), kStart), 2);
  Display_Print("event\n");
  Display_PrintData("data\n");
  Display_FlushAllLogs();
  EXPECT_EQ(ReadFile(dir_ + "/owlog/20261217.ow"), "");
  EXPECT_EQ(ReadFile(dir_ + "/dalog/20261217.da"), "");
  EXPECT_EQ(Display_GetEventText(), "");
  EXPECT_EQ(Display_GetDataText(), "");
}

TEST_F(LogTest, FlushEventLogLeavesDataText) {
  Log_OpenAt(dir_.c_str(), kStart);
  Display_Print("event\n");
  Display_PrintData("data\n");
  // Flushing the event log must not touch the data text, which has a log of its own.
  Display_FlushEventLog();
  EXPECT_EQ(Display_GetEventText(), "");
  EXPECT_EQ(Display_GetDataText(), "data\n");
}

}  // namespace
