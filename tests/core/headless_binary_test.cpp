// The station program run headless as an operator would: lines on its
// input, the console on its output, and the database it leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "core/db.h"
#include "db_test_util.h"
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

}  // namespace
