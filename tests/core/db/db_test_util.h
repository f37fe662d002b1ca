// Shared fixture of the database tests: a fresh temporary folder holding the
// database file, a fixed clock, and a reset module.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/db/db.h"

namespace dbtest {

// Shared by the tests, which move it by hand; SetUp puts it back so one test's steps do not reach
// the next.
inline int64_t g_now = 1700000000;
inline int64_t FixedClock() { return g_now; }

class DbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/kestrel_db_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/ALE.DAT";
    Db_ResetForTest();
    Db_SetPath(path_.c_str());
    g_now = 1700000000;
    Db_SetClockForTest(&FixedClock);
  }
  void TearDown() override {
    Db_ResetForTest();
    std::string cmd = "rm -rf '" + dir_ + "'";
    (void)!system(cmd.c_str());
  }

  std::vector<uint8_t> ReadFile(const std::string &p) const {
    // A missing file gives an empty vector, not an error.
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  void WriteFile(const std::string &p, const std::vector<uint8_t> &bytes) const {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  bool Exists(const std::string &p) const {
    struct stat st {};
    return stat(p.c_str(), &st) == 0;
  }
  static uint32_t Le32(const std::vector<uint8_t> &b, size_t off) {
    // Only the top byte needs the cast: shifted as an int, 0x80 or more would reach the sign bit.
    // The caller must make sure that off + 3 is inside b.
    return b[off] | (b[off + 1] << 8) | (b[off + 2] << 16) | (static_cast<uint32_t>(b[off + 3]) << 24);
  }
  // CRC-16-CCITT computed independently of the database code.
  static uint32_t Crc(std::vector<uint8_t> b) {
    // b is a copy, so clearing these bytes leaves the caller's data as it was. It must hold at
    // least 2105012 bytes.
    for (int i = 0; i < 4; ++i) b[2105008 + i] = 0;
    uint32_t r = 0xFFFF;
    for (uint8_t byte : b) {
      r ^= static_cast<uint32_t>(byte) << 8;
      for (int k = 0; k < 8; ++k) r = (r & 0x8000) ? ((r << 1) ^ 0x1021) & 0xFFFF : (r << 1) & 0xFFFF;
    }
    return r;
  }
  // A fresh database with one saved file on disk.
  void OpenAndSave() {
    Db_Open();
    ASSERT_EQ(Db_Save(), 1);
  }

  std::string dir_;
  std::string path_;
};

}  // namespace dbtest
