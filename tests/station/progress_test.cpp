// What the station says while it works: a call starting on its channel,
// scanning switched on and off, and a call that cannot go out because the
// sound card's output did not open, which fails at once and says why.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kestrel_process.h"

namespace {

class Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kestrel_firstcontact_progress_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::ofstream(dir_ + "/CONFIG.DAT") << "ADD OWN AAA\nADD OTHER BBB\nADD CHANNELS 7000000\n";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(Progress, ACallWithoutASoundCardOutputFailsAtOnceSayingWhy) {
  const std::string out = dir_ + "/no-such-folder/tx.raw";
  kproc::Options o;
  o.args = {"--audio-in", "sim", "--audio-out", out, "--port", "1=none"};
  o.keepInputOpen = true;
  o.signalWhen = "][FAILED  ][BBB";
  o.signal = SIGTERM;
  o.timeFrom = "][End of current OWN Address Book listing]";
  o.timeText = "][FAILED  ][BBB";
  o.limitMs = 20000;
  const kproc::Result r = kproc::Run(dir_, "CALL BBB\n", o);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The warning at start-up names the file and the reason.
  EXPECT_NE(r.err.find("Unable to Open Soundcard Output BADDEVICEID: " + out + ": No such file or directory\n"),
            std::string::npos)
      << r.err;
  // The call says why it is not sent, then fails, and never shows CALLING.
  const std::string why = "][CALL NOT SENT: NO SOUND CARD OUTPUT (Unable to Open Soundcard Output BADDEVICEID: " +
                          out + ": No such file or directory)]\n";
  const size_t notSent = r.out.find(why);
  const size_t failed = r.out.find("][FAILED  ][BBB            ]\n");
  ASSERT_NE(notSent, std::string::npos) << r.out;
  ASSERT_NE(failed, std::string::npos) << r.out;
  EXPECT_LT(notSent, failed);
  EXPECT_EQ(r.out.find("][CALLING ]"), std::string::npos) << r.out;
  // Within 2 s of the station taking its input (CONFIG.DAT runs just
  // before; the CALL line is read after it).
  ASSERT_GE(r.fromMs, 0);
  ASSERT_GE(r.seenMs, 0);
  EXPECT_LT(r.seenMs - r.fromMs, 2000) << r.out;
}

TEST_F(Progress, ScanningAndACallSayWhatTheyDo) {
  kproc::Options o;
  o.args = {"--audio-in", "sim", "--audio-out", "sim", "--port", "1=none"};
  o.keepInputOpen = true;
  o.signalWhen = "][CALLING ][BBB";
  o.signal = SIGTERM;
  o.limitMs = 20000;
  const kproc::Result r = kproc::Run(dir_, "START\nSTOP\nCALL BBB\n", o);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const size_t started = r.out.find("][SCANNING STARTED]\n");
  const size_t stopped = r.out.find("][SCANNING STOPPED]\n");
  // The call's line carries the channel it goes out on.
  const size_t calling = r.out.find("][FRQ 07000000][CALLING ][BBB            ]\n");
  ASSERT_NE(started, std::string::npos) << r.out;
  ASSERT_NE(stopped, std::string::npos) << r.out;
  ASSERT_NE(calling, std::string::npos) << r.out;
  EXPECT_LT(started, stopped);
  EXPECT_LT(stopped, calling);
  // Once each.
  EXPECT_EQ(r.out.find("][SCANNING STARTED]", started + 1), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("][SCANNING STOPPED]", stopped + 1), std::string::npos) << r.out;
}

}  // namespace
