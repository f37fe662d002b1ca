// The station program run headless as an operator would: lines on its
// input, the console on its output, and the database it leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "core/db/db.h"
#include "../core/db/db_test_util.h"
#include "kestrel_process.h"

namespace {

class HeadlessBinary : public dbtest::DbTest {
 protected:
  void SetUp() override {
    dbtest::DbTest::SetUp();
    // The program saves with the real time; read the file back with it.
    Db_SetClockForTest(nullptr);
  }
  void Write(const std::string &name, const std::string &text) {
    std::ofstream f(dir_ + "/" + name, std::ios::binary | std::ios::trunc);
    f << text;
  }
  long long FileSize(const std::string &name) {
    struct stat st {};
    return stat((dir_ + "/" + name).c_str(), &st) == 0 ? st.st_size : -1;
  }
  static size_t Count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(HeadlessBinary, StatusThenExitPrintsTheStatusAndSaves) {
  // The input stays open: EXIT alone has to end the program.
  kproc::Result r = kproc::RunKestrel(dir_, "STATUS\nEXIT\n", true);
  ASSERT_FALSE(r.timedOut) << r.out << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  // A first start: no channel (frequency 0, USB), scanning stopped. The
  // transmit/receive part reads "RX" once the radio's port is open, which
  // depends on the machine's serial ports.
  const size_t at = r.out.find("[FRQ 00000000 USB][STOPPED    ][");
  ASSERT_NE(at, std::string::npos) << r.out;
  const std::string rest = r.out.substr(at + 32, r.out.find('\n', at) - at - 32);
  EXPECT_TRUE(rest == "RX]" || rest == "]") << rest;
  EXPECT_EQ(Count(r.out, "[STOPPED    ]"), 1u);
  // Start-up ran the (missing) start-up file, the shutdown its own file.
  EXPECT_NE(r.out.find(" FILE NOT FOUND CONFIG.DAT"), std::string::npos);
  EXPECT_NE(r.out.find(" FILE NOT FOUND SHUTDOWN.DAT"), std::string::npos);
  // The status comes after the start-up and before the shutdown.
  EXPECT_LT(r.out.find(" FILE NOT FOUND CONFIG.DAT"), r.out.find("[STOPPED    ]"));
  EXPECT_LT(r.out.find("[STOPPED    ]"), r.out.find(" FILE NOT FOUND SHUTDOWN.DAT"));

  // The console reads top-down: banner, Begin line, the (empty) own address
  // book, End line.
  const size_t banner = r.out.find(std::string("]>>[Kestrel ") + KESTREL_PROJECT_VERSION + "] ");
  const size_t begin = r.out.find("][Begin display of current OWN Address Book listing]\n");
  const size_t grid = r.out.find("00 ............... 01 ");
  const size_t end = r.out.find("][End of current OWN Address Book listing]\n");
  ASSERT_NE(banner, std::string::npos);
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(grid, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  EXPECT_LT(banner, begin);
  EXPECT_LT(begin, grid);
  EXPECT_LT(grid, end);
  // The End line brings its own blank line after the last row of the grid.
  const size_t stamp = r.out.rfind("\n[", end);
  ASSERT_NE(stamp, std::string::npos);
  EXPECT_EQ(r.out.compare(stamp - 1, 3, "\n\n["), 0) << r.out;

  ASSERT_EQ(FileSize("ALE.DAT"), 2105012);
  std::vector<uint8_t> bytes = ReadFile(path_);
  EXPECT_EQ(Le32(bytes, 2105008), Crc(bytes));
}

TEST_F(HeadlessBinary, ShutdownFileRunsBeforeTheSaveAndTheFileIsUpdated) {
  // The first run adds an address; the second one another, and its shutdown
  // file changes a setting. Both runs' changes must be in the file.
  kproc::Result first = kproc::RunKestrel(dir_, "ADD OWN K1ABC\nEXIT\n", true);
  ASSERT_FALSE(first.timedOut);
  ASSERT_EQ(first.status, 0);
  Write("SHUTDOWN.DAT", "ADD OWN W2XYZ\nSET INACTIVITY 120\n");
  kproc::Result second = kproc::RunKestrel(dir_, "ADD OWN N3QQ\nEXIT\n", true);
  ASSERT_FALSE(second.timedOut);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.out.find("FILE NOT FOUND SHUTDOWN.DAT"), std::string::npos);
  // The second start listed the address the first run saved.
  EXPECT_NE(second.out.find("00 K1ABC "), std::string::npos) << second.out;

  Db_Open();
  EXPECT_NE(Db_FindOwnAddress("K1ABC"), nullptr);
  EXPECT_NE(Db_FindOwnAddress("N3QQ"), nullptr);
  EXPECT_NE(Db_FindOwnAddress("W2XYZ"), nullptr);
  EXPECT_EQ(Db_GetConfig()->twaSeconds, 120);
}

TEST_F(HeadlessBinary, EndOfInputAlsoShutsDownAndSaves) {
  kproc::Result r = kproc::RunKestrel(dir_, "ADD OWN K1ABC\n", false);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(" FILE NOT FOUND SHUTDOWN.DAT"), std::string::npos);
  Db_Open();
  EXPECT_NE(Db_FindOwnAddress("K1ABC"), nullptr);
}

// The start-up file from the fixtures, run by the real start-up; what it
// set is read back from the database the program saved.
TEST_F(HeadlessBinary, StartupRunsConfigDat) {
  std::ifstream fixture(std::string(KESTREL_TEST_DATA) + "/station/fixtures/startup/CONFIG.DAT",
                        std::ios::binary);
  ASSERT_TRUE(fixture.good());
  Write("CONFIG.DAT", std::string((std::istreambuf_iterator<char>(fixture)),
                                  std::istreambuf_iterator<char>()));
  kproc::Result r = kproc::RunKestrel(dir_, "EXIT\n", true);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("FILE NOT FOUND CONFIG.DAT"), std::string::npos) << r.out;
  for (const char *error : {"SYNTAX ERROR", "NOT ENOUGH PARAMETERS", "AMBIGUOUS COMMAND",
                            "UNKNOWN OWN ADDRESS", "INVALID"})
    EXPECT_EQ(r.out.find(error), std::string::npos) << error << "\n" << r.out;

  Db_Open();
  ASSERT_STREQ(Db_GetOwnAddress(0)->name, "K1ABC");
  ASSERT_STREQ(Db_GetOwnAddress(1)->name, "W2XYZ");
  EXPECT_FALSE(Db_OwnAddressInUse(2));

  const OtherAddressRecord *n3 = Db_FindOtherAddress("N3AA");
  const OtherAddressRecord *n4 = Db_FindOtherAddress("N4BB");
  ASSERT_NE(n3, nullptr);
  ASSERT_NE(n4, nullptr);
  EXPECT_EQ(n3->learned, 0);
  EXPECT_EQ(n3->twrMs, 2048);  // no reply times given: the book's defaults
  EXPECT_EQ(n3->twrtMs, 1045);
  EXPECT_EQ(n4->learned, 0);
  EXPECT_EQ(n4->twrMs, 3000);
  EXPECT_EQ(n4->twrtMs, 500);

  // "7100000 LSB 7102000 USB 3 3 W2XYZ 1 2 0 1 4 0" in the first free slot.
  ASSERT_TRUE(Db_ChannelInUse(1));
  const ChannelRecord &c1 = *Db_GetChannel(1);
  EXPECT_EQ(c1.rxFrequency, 7100000);
  EXPECT_EQ(c1.rxMode, 0);
  EXPECT_EQ(c1.txFrequency, 7102000);
  EXPECT_EQ(c1.txMode, 1);
  EXPECT_EQ(c1.scanGroups, 3);
  EXPECT_EQ(c1.usage, 3);
  EXPECT_EQ(c1.selfAddress, 1);
  EXPECT_EQ(c1.antenna, 1);
  EXPECT_EQ(c1.power, 2);
  EXPECT_EQ(c1.use, 0);
  EXPECT_EQ(c1.lpKey, 1);
  EXPECT_EQ(c1.flags, 4);
  EXPECT_EQ(c1.associatedChannel, 0);
  // "14100000 USB-D": the transmit side defaults to the same frequency, USB.
  ASSERT_TRUE(Db_ChannelInUse(2));
  const ChannelRecord &c2 = *Db_GetChannel(2);
  EXPECT_EQ(c2.rxFrequency, 14100000);
  EXPECT_EQ(c2.rxMode, 22);
  EXPECT_EQ(c2.txFrequency, 14100000);
  EXPECT_EQ(c2.txMode, 1);
  EXPECT_EQ(c2.scanGroups, 1);
  EXPECT_EQ(c2.usage, 3);
  EXPECT_EQ(c2.selfAddress, 0);
  EXPECT_EQ(c2.lpKey, 0);
  EXPECT_FALSE(Db_ChannelInUse(3));

  const ConfigRecord &cfg = *Db_GetConfig();
  EXPECT_STREQ(cfg.myAddress, "W2XYZ");
  EXPECT_EQ(cfg.twaSeconds, 120);
  EXPECT_EQ(cfg.soundIntervalMinutes, 30);
  EXPECT_EQ(cfg.soundingMode, 2);
  EXPECT_EQ(cfg.pttDelayMs, 250);
  EXPECT_EQ(cfg.lqaTimeoutMinutes, 30);
  EXPECT_STREQ(cfg.motdText, "NET AT 1800Z");
  EXPECT_EQ(cfg.txAudioLevel, 40);  // kept as the mixer gets it
  EXPECT_EQ(cfg.currentScanGroup, 2);
  EXPECT_EQ(cfg.allcallsEnabled, 1);
  EXPECT_EQ(cfg.anycallsEnabled, 0);
  EXPECT_EQ(cfg.lqaEnabled, 1);
}

// A channel added by one line of CONFIG.DAT is there for the next line: the
// addition is a request for the worker, the setting acts at once.
TEST_F(HeadlessBinary, StartupLinesSeeTheChannelsAddedBeforeThem) {
  Write("CONFIG.DAT",
        "ADD OWN K1ABC\n"
        "ADD CHANNELS 7100000\n"
        "ADD CHANNELS 14100000\n"
        "SET CHANNELS RXFREQ 2 14200000\n"
        "SET CHANNELS TXFREQ 2 14250000\n"
        "SET CHANNELS 1\n");
  kproc::Result r = kproc::RunKestrel(dir_, "EXIT\n", true);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("CHANNEL NOT IN USE"), std::string::npos) << r.out;

  Db_Open();
  ASSERT_TRUE(Db_ChannelInUse(1));
  ASSERT_TRUE(Db_ChannelInUse(2));
  EXPECT_EQ(Db_GetChannel(1)->rxFrequency, 7100000);
  EXPECT_EQ(Db_GetChannel(2)->rxFrequency, 14200000);
  EXPECT_EQ(Db_GetChannel(2)->txFrequency, 14250000);
}

}  // namespace

// The console's own-address notice is for a station its start-up file leaves
// without one: a CONFIG.DAT that adds the address is not told it has none.
TEST_F(HeadlessBinary, TheOwnAddressNoticeComesAfterTheStartUpFileOnlyWhenStillNone) {
  const std::string notice = "* NO OWN ADDRESS: type ADD OWN name to add one\n";
  kproc::Result none = kproc::RunKestrel(dir_, "EXIT\n", true);
  ASSERT_FALSE(none.timedOut);
  ASSERT_EQ(none.status, 0) << none.out << none.err;
  EXPECT_EQ(Count(none.out, notice), 1u) << none.out;
  EXPECT_LT(none.out.find(" FILE NOT FOUND CONFIG.DAT"), none.out.find(notice)) << none.out;

  Write("CONFIG.DAT", "ADD OWN K1ABC\n");
  std::remove((dir_ + "/ALE.DAT").c_str());  // a first start again
  kproc::Result added = kproc::RunKestrel(dir_, "EXIT\n", true);
  ASSERT_FALSE(added.timedOut);
  ASSERT_EQ(added.status, 0) << added.out << added.err;
  EXPECT_EQ(Count(added.out, notice), 0u) << added.out;
}

// CONFIG.DAT runs at every start: four starts with the same file keep one
// channel, and each later start says once that the channel exists.
TEST_F(HeadlessBinary, FourStartsWithTheSameConfigDatGiveOneChannel) {
  Write("CONFIG.DAT", "ADD OWN K1ABC\nADD CHANNELS 7000000\nADD CHANNELS 7000000 LSB\n");
  for (int start = 1; start <= 4; ++start) {
    kproc::Result r = kproc::RunKestrel(dir_, "EXIT\n", true);
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const size_t exists = Count(r.out, "* CHANNEL 01 EXISTS: 7000000 Hz USB, NOT ADDED AGAIN\n") +
                          Count(r.out, "* CHANNEL 02 EXISTS: 7000000 Hz LSB, NOT ADDED AGAIN\n");
    EXPECT_EQ(exists, start == 1 ? 0u : 2u) << "start " << start << "\n" << r.out;
  }
  ASSERT_EQ(Db_Open(), 1);
  // The USB and the LSB channel differ, so both are there, once each.
  int inUse = 0;
  for (int n = 1; n <= 100; ++n) inUse += Db_ChannelInUse(n);
  EXPECT_EQ(inUse, 2);
  EXPECT_EQ(Db_GetChannel(1)->rxMode, 1);
  EXPECT_EQ(Db_GetChannel(2)->rxMode, 0);
}

// The virtual card named on the command line keeps time by itself: a call
// on it is sent, hears nothing and ends (FAILED), instead of CALLING for ever.
TEST_F(HeadlessBinary, ACallOnTheSimulatedCardEnds) {
  Write("CONFIG.DAT", "ADD OWN K1ABC\nADD OTHER W2XYZ\nADD CHANNELS 7000000\n");
  kproc::Options o;
  o.keepInputOpen = true;
  o.limitMs = 60000;
  o.args = {"--audio-in", "sim", "--audio-out", "sim", "--port", "1=none"};
  o.signalWhen = "[FAILED  ][W2XYZ";
  o.signal = SIGTERM;
  kproc::Result r = kproc::Run(dir_, "CALL W2XYZ\n", o);
  ASSERT_FALSE(r.timedOut) << r.out;
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Count(r.out, "][CALLING ][W2XYZ"), 1u) << r.out;
  EXPECT_EQ(Count(r.out, "][FAILED  ][W2XYZ"), 1u) << r.out;
}
