// Shared by the gateway tests: a private working folder, a loopback client
// that reads with deadlines, and the check for the outside tools (python3,
// curl) that serve as real mail clients.
#pragma once
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/db/db.h"
#include "core/display/display.h"

namespace gwtest {

// Each test works in a fresh folder of its own, which is the working folder
// while it runs (the gateway's files are relative to it).
class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kestrel_gw_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldDir_ = cwd;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    Db_ResetForTest();
    Db_SetDefaults();
    Display_ResetForTest();
  }
  void TearDown() override {
    (void)!chdir(oldDir_.c_str());
    Db_ResetForTest();
    Display_ResetForTest();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string dir_;

 private:
  std::string oldDir_;
};

inline std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string &path, const std::string &text, mode_t mode = 0644) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  chmod(path.c_str(), mode);
}

inline bool Exists(const std::string &path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0;
}

// A loopback TCP client for asserting exact bytes.
class RawClient {
 public:
  explicit RawClient(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~RawClient() { Close(); }
  bool Ok() const { return fd_ >= 0; }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  bool Send(const std::string &bytes) {
    return fd_ >= 0 && send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Reads until `count` bytes have come (or the deadline, or the peer closed).
  std::string Read(size_t count, int timeoutMs = 10000) {
    while (buffer_.size() < count && Fill(timeoutMs)) {
    }
    const size_t n = buffer_.size() < count ? buffer_.size() : count;
    std::string out = buffer_.substr(0, n);
    buffer_.erase(0, n);
    return out;
  }
  // Reads until `end` has come; returns everything up to and including it.
  std::string ReadUntil(const std::string &end, int timeoutMs = 10000) {
    size_t at;
    while ((at = buffer_.find(end)) == std::string::npos && Fill(timeoutMs)) {
    }
    if (at == std::string::npos) {
      std::string all;
      all.swap(buffer_);
      return all;
    }
    std::string out = buffer_.substr(0, at + end.size());
    buffer_.erase(0, at + end.size());
    return out;
  }
  // Whatever arrives within timeoutMs.
  std::string ReadFor(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !Fill(static_cast<int>(left.count()))) break;
    }
    std::string all;
    all.swap(buffer_);
    return all;
  }
  // True when the server closed the connection within timeoutMs (in all: a
  // server that keeps sending does not stretch it).
  bool ClosedByPeer(int timeoutMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !Fill(static_cast<int>(left.count()))) break;
    }
    return closed_;
  }

 private:
  bool Fill(int timeoutMs) {
    if (fd_ < 0 || closed_) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char chunk[4096];
    const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }
  int fd_ = -1;
  bool closed_ = false;
  std::string buffer_;
};

// Runs a shell command; its standard output and exit status.
inline int Run(const std::string &command, std::string *output) {
  output->clear();
  FILE *p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return -1;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, p)) > 0) output->append(chunk, n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool HaveTool(const char *tool) {
  std::string out;
  return Run(std::string("command -v ") + tool, &out) == 0;
}

// With KESTREL_REQUIRE_TOOLS=1 (set by .ci/run) a missing tool fails the
// test; elsewhere it skips it.
#define GW_REQUIRE_TOOL(tool)                                                                   \
  do {                                                                                          \
    if (!gwtest::HaveTool(tool)) {                                                              \
      const char *required = std::getenv("KESTREL_REQUIRE_TOOLS");                              \
      if (required != nullptr && std::string(required) == "1") FAIL() << tool << " is not installed"; \
      GTEST_SKIP() << tool << " is not installed (scripts/install-deps installs it)";          \
    }                                                                                           \
  } while (0)

}  // namespace gwtest
