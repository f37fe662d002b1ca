// MMI lines read on any thread run on the engine worker, which owns the
// database: the reading thread hands each line over and waits for it, so the
// output comes in line order, and what a line leaves to its reader (a command
// file to read, DELAY's pause) happens on the reading thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/api_queue.h"
#include "core/db/db.h"
#include "core/soft_timer.h"
#include "station/engine.h"
#include "station/mmi/command_file.h"
#include "station/mmi/mmi.h"
#include "station/mmi/mmi_line.h"
#include "../../core/ui_capture.h"

namespace {

std::atomic<int> g_exitsOnWorker{0};
std::atomic<int> g_exitsElsewhere{0};
std::atomic<int> g_sleepsOnWorker{0};
std::atomic<int> g_sleepsElsewhere{0};
std::atomic<int> g_sleptMs{0};

void CountExit() { (Engine_OnWorkerThread() ? g_exitsOnWorker : g_exitsElsewhere).fetch_add(1); }
void CountSleep(int ms) {
  (Engine_OnWorkerThread() ? g_sleepsOnWorker : g_sleepsElsewhere).fetch_add(1);
  g_sleptMs.fetch_add(ms);
}

int Line(const char *line) { return MmiLine_Run(line, std::strlen(line), MMI_FROM_OPERATOR); }

std::string Joined(CapturePort &port) {
  std::string all;
  for (const std::string &e : port.Events()) all += e;
  return all;
}

class MmiWorkerThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kestrel_mmi_worker_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_TRUE(getcwd(cwd_, sizeof cwd_) != nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    std::filesystem::create_directory("MACRO");
    Db_ResetForTest();
    Db_SetDefaults();
    Mmi_ResetForTest();
    g_exitsOnWorker = g_exitsElsewhere = g_sleepsOnWorker = g_sleepsElsewhere = g_sleptMs = 0;
    Mmi_SetExitHandler(CountExit);
    Mmi_SetSleepForTest(CountSleep);
    Engine_ResetForTest();
    Timer_ResetForTest();
    Api_ResetForTest();
    Engine_SetStepHook([](const char *step) {
      return std::strcmp(step, "Api_CreateQueue") == 0 || std::strcmp(step, "Engine_WorkerThread") == 0;
    });
    Engine_Start();
    ASSERT_TRUE(Engine_IsRunning());
  }
  void TearDown() override {
    Engine_ResetForTest();
    Timer_ResetForTest();
    Api_ResetForTest();
    Mmi_ResetForTest();
    Db_ResetForTest();
    (void)!chdir(cwd_);
    std::filesystem::remove_all(dir_);
  }
  CapturePort port;
  std::string dir_;
  char cwd_[4096] = {};
};

TEST_F(MmiWorkerThreaded, LinesRunOnTheWorkerAndTheirOutputComesInLineOrder) {
  ASSERT_FALSE(Engine_OnWorkerThread());
  EXPECT_EQ(Line("ADD OWN K1ABC"), 1);
  // The reader waits for each line: the address is in the book when the
  // next line lists it, and the listing is there when Run returns.
  EXPECT_EQ(Line("OWN"), 1);
  const size_t listed = Joined(port).find("00 K1ABC ");
  EXPECT_NE(listed, std::string::npos);
  EXPECT_EQ(Line("DELETE OWN K1ABC"), 1);
  EXPECT_EQ(Line("NOSUCHVERB"), 1);
  EXPECT_EQ(Mmi_GetLastError(), MMI_ERR_SYNTAX) << "the line's error comes back to its reader";
  EXPECT_EQ(Line("OWN"), 1);
  const std::string all = Joined(port);
  EXPECT_NE(all.find("00 ...............", listed), std::string::npos) << all;
  EXPECT_EQ(Line("EXIT"), 1);
  EXPECT_EQ(g_exitsOnWorker.load(), 1);
  EXPECT_EQ(g_exitsElsewhere.load(), 0);
}

TEST_F(MmiWorkerThreaded, DelaySleepsOnTheReaderNotOnTheWorker) {
  EXPECT_EQ(Line("DELAY 250"), 1);
  EXPECT_EQ(g_sleepsElsewhere.load(), 1);
  EXPECT_EQ(g_sleepsOnWorker.load(), 0);
  EXPECT_EQ(g_sleptMs.load(), 250);
}

// MACRO and LOAD CONFIG name a file on the worker; the reader reads it and
// hands its lines over one by one, and they run on the worker too.
TEST_F(MmiWorkerThreaded, CommandFileNamedByALineIsReadByItsReader) {
  {
    std::ofstream f("MACRO/BYE.MAC");
    f << "DELAY 20\nEXIT\nDELAY 30\n";
  }
  EXPECT_EQ(Line("MACRO BYE"), 1);
  EXPECT_EQ(g_exitsOnWorker.load(), 1);
  EXPECT_EQ(g_exitsElsewhere.load(), 0);
  // After EXIT nothing more of the file runs; the pause before it was slept here.
  EXPECT_EQ(g_sleepsElsewhere.load(), 1);
  EXPECT_EQ(g_sleptMs.load(), 20);
  {
    std::ofstream f("START.DAT");
    f << "ADD OWN K2XYZ\nOWN\n";
  }
  EXPECT_EQ(Line("LOAD CONFIG START.DAT"), 1);
  EXPECT_NE(Joined(port).find("00 K2XYZ "), std::string::npos);
}

// Lines from two readers at once (the console and the remote interface)
// each run whole on the worker, one after the other.
TEST_F(MmiWorkerThreaded, TwoReadersAtOnce) {
  auto reader = [](const char *name) {
    for (int i = 0; i < 20; ++i) {
      const std::string add = std::string("ADD OTHER ") + name;
      const std::string del = std::string("DELETE OTHER ") + name;
      Line(add.c_str());
      Line(del.c_str());
    }
  };
  std::thread a(reader, "AAA"), b(reader, "BBB");
  a.join();
  b.join();
  EXPECT_EQ(Db_FindOtherAddress("AAA"), nullptr);
  EXPECT_EQ(Db_FindOtherAddress("BBB"), nullptr);
  EXPECT_EQ(Line("EXIT"), 1);
  EXPECT_EQ(g_exitsOnWorker.load(), 1);
}

}  // namespace
