// Termination signals from the first step of the program on: each case runs
// in a child process of its own (the signals and the mask are process-wide).
#include "station/stop_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "../core/db/db_test_util.h"
#include "core/db/db.h"
#include "station/console_host.h"

namespace {

// Sends sig to the whole process after ms, from a thread of its own (which
// has the signal blocked, as every thread started after the install).
void SignalLater(int sig, int ms) {
  std::thread([sig, ms] {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    kill(getpid(), sig);
  }).detach();
}

// Blocks as a read of a FIFO or a hung file system would.
[[noreturn]] void BlockForever() {
  int fds[2];
  if (pipe(fds) == 0) {
    char c;
    while (true) (void)!read(fds[0], &c, 1);
  }
  while (true) pause();
}

void NoOpStop(int) {}

class StopSignals : public dbtest::DbTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    dbtest::DbTest::SetUp();
  }
};

// Before the database is open there is nothing to save: the signal ends the
// program at once, also while start-up is stuck in a read.
TEST_P(StopSignals, BeforeTheDatabaseIsOpenTheSignalEndsTheProgram) {
  const int sig = GetParam();
  EXPECT_EXIT(
      {
        StopSignals_Install();
        StopSignals_SetStopHandler(&NoOpStop);
        SignalLater(sig, 50);
        BlockForever();
      },
      ::testing::KilledBySignal(sig), "before the station was running: ended at once, nothing saved");
}

// Once the database is open the signal asks the host for the ordered
// shutdown: the console host's loop ends and the shutdown begins.
TEST_P(StopSignals, AfterTheOpenTheHostShutsDownInOrder) {
  const int sig = GetParam();
  EXPECT_EXIT(
      {
        StopSignals_Install();
        Db_Open();
        StopSignals_SetStopHandler([](int) { ConsoleHost_RequestStop(); });
        int input[2];
        if (pipe(input) != 0) _exit(2);
        SignalLater(sig, 50);
        const int rc = ConsoleHost_Run(input[0]);  // nothing is ever typed
        StopSignals_ShutdownBegun();
        std::fprintf(stderr, "host ended\n");
        _exit(rc == 0 && StopSignals_Received() == sig ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "host ended");
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignals, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int> &i) {
                           return std::string(i.param == SIGTERM ? "Term" : i.param == SIGINT ? "Int" : "Hup");
                         });

using StopSignalsOnce = StopSignals;

// A start-up stuck after the open (a device that never answers, say) never
// reaches the shutdown: 5 s after the signal the program ends anyway.
TEST_F(StopSignalsOnce, StuckStartUpEndsFiveSecondsAfterTheSignal) {
  EXPECT_EXIT(
      {
        StopSignals_Install();
        Db_Open();
        StopSignals_SetStopHandler(&NoOpStop);
        SignalLater(SIGTERM, 50);
        BlockForever();
      },
      ::testing::KilledBySignal(SIGTERM), "SIGTERM and the shutdown did not begin within 5 s");
}

// A terminal that hangs up may send SIGHUP twice: a repeat within 2 s is
// absorbed; a further signal after that ends a shutdown that hangs.
TEST_F(StopSignalsOnce, RepeatWithinTwoSecondsIsAbsorbedLaterOneEndsTheShutdown) {
  EXPECT_EXIT(
      {
        StopSignals_Install();
        Db_Open();
        StopSignals_SetStopHandler(&NoOpStop);
        StopSignals_ShutdownBegun();
        kill(getpid(), SIGHUP);
        kill(getpid(), SIGHUP);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        kill(getpid(), SIGHUP);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::fprintf(stderr, "absorbed\n");
        // Until one comes 2 s after the first was taken (however late the
        // signal thread ran on a loaded machine).
        for (int i = 0; i < 60; ++i) {
          kill(getpid(), SIGTERM);
          std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        _exit(5);
      },
      ::testing::KilledBySignal(SIGTERM), "absorbed");
}

// A signal the program was started with ignored (nohup, a background job)
// stays ignored.
TEST_F(StopSignalsOnce, InheritedIgnoredSignalStaysIgnored) {
  EXPECT_EXIT(
      {
        signal(SIGHUP, SIG_IGN);
        StopSignals_Install();
        Db_Open();
        StopSignals_SetStopHandler(&NoOpStop);
        kill(getpid(), SIGHUP);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        _exit(StopSignals_Received() == 0 ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

// SIGUSR1 and SIGUSR2 end nothing and start no shutdown, before the open
// and after it.
TEST_F(StopSignalsOnce, UserSignalsAreIgnored) {
  EXPECT_EXIT(
      {
        StopSignals_Install();
        StopSignals_SetStopHandler(&NoOpStop);
        kill(getpid(), SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Db_Open();
        kill(getpid(), SIGUSR1);
        kill(getpid(), SIGUSR2);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::fprintf(stderr, "still here\n");
        _exit(StopSignals_Received() == 0 ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "still here");
}

}  // namespace
