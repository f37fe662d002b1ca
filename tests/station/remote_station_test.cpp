// The station program with its remote-control interface, as a control
// program sees it: started with -P0, driven over TCP, MMI lines through CMD,
// the console echoed, and "EXIT" when the station shuts down.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "../datalink/gateway_test_util.h"

namespace {

class RemoteStation : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kestrel_remote_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  // Starts `kestrel --headless --dir DIR -P0`; its input stays open.
  void Start() {
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    // Everything the child needs is made before the fork: it only sets up
    // its descriptors and execs.
    const std::string binary = std::string(KESTREL_BINARY_DIR) + "/kestrel";
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      execl(binary.c_str(), binary.c_str(), "--headless", "--dir", dir_.c_str(), "-P0", static_cast<char *>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  // Reads the station's output until `pattern` matches (or 30 s pass); the
  // first group of the match, or the whole match; empty when none came.
  std::string WaitFor(const std::regex &pattern) {
    std::smatch m;
    for (int waited = 0; !std::regex_search(console_, m, pattern) && waited < 300; ++waited) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char chunk[4096];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) break;
      console_.append(chunk, static_cast<size_t>(n));
    }
    if (!std::regex_search(console_, m, pattern)) return std::string();
    return m.size() > 1 ? m[1].str() : m[0].str();
  }
  std::string dir_;
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string console_;
};

TEST_F(RemoteStation, ControlProgramDrivesTheStationAndHearsItExit) {
  Start();
  const std::string port = WaitFor(std::regex("Remote control listening on 127\\.0\\.0\\.1:([0-9]+)"));
  ASSERT_FALSE(port.empty()) << console_;
  // After the start-up (the start-up file, then the notice that the station
  // has no own address) it prints nothing unasked; from then on every
  // console line the client gets answers its own lines. A client that came
  // between the two got the notice ahead of its first reply.
  ASSERT_FALSE(WaitFor(std::regex(" FILE NOT FOUND CONFIG\\.DAT")).empty()) << console_;
  ASSERT_FALSE(WaitFor(std::regex("\\* NO OWN ADDRESS: type ADD OWN name to add one")).empty()) << console_;
  gwtest::RawClient client(static_cast<uint16_t>(std::stoi(port)));
  ASSERT_TRUE(client.Ok());

  // MMI lines through CMD; what they print comes back before the reply.
  ASSERT_TRUE(client.Send("CMD ADD OWN KESTREL\r\n"));
  EXPECT_EQ(client.ReadUntil("\r"), "OK\n\r");

  ASSERT_TRUE(client.Send("SELF05:WREN\nSELF20:WREN\n"));
  EXPECT_EQ(client.ReadUntil("\r"), "OK\n\r");
  EXPECT_EQ(client.ReadUntil("\r"), "ERROR\n\r");
  ASSERT_TRUE(client.Send("CMD OWN\n"));
  const std::string book = client.ReadUntil("OK\n\r");
  EXPECT_NE(book.find("00 KESTREL"), std::string::npos) << book;
  EXPECT_NE(book.find("05 WREN"), std::string::npos) << book;
  EXPECT_EQ(book.substr(book.size() - 4), "OK\n\r") << book;

  // End of the station's input shuts it down: the client hears EXIT last.
  close(in_);
  in_ = -1;
  const std::string rest = client.ReadUntil("EXIT\n\r", 30000);
  EXPECT_EQ(rest.size() >= 6 ? rest.substr(rest.size() - 6) : rest, "EXIT\n\r") << rest;
  EXPECT_TRUE(client.ClosedByPeer(30000));
  int status = -1;
  ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
  pid_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
// A DTM typed through CMD lines ends at "CMD ." (the MMI gets " .", the rest
// of the line after CMD), and the client's CMD lines run as commands again:
// they used to go on into the text, each answered OK, for ever.
TEST_F(RemoteStation, ClientTypesADtmMessageAndGoesOnWithCommands) {
  Start();
  const std::string port = WaitFor(std::regex("Remote control listening on 127\\.0\\.0\\.1:([0-9]+)"));
  ASSERT_FALSE(port.empty()) << console_;
  ASSERT_FALSE(WaitFor(std::regex(" FILE NOT FOUND CONFIG\\.DAT")).empty()) << console_;
  gwtest::RawClient client(static_cast<uint16_t>(std::stoi(port)));
  ASSERT_TRUE(client.Ok());
  for (const char *line : {"CMD DTM\n", "CMD HELLO\n", "CMD .\n"}) {
    ASSERT_TRUE(client.Send(line));
    EXPECT_NE(client.ReadUntil("OK\n\r").find("OK\n\r"), std::string::npos) << line;
  }
  EXPECT_FALSE(WaitFor(std::regex("DTM of [0-9]+ bytes queued")).empty()) << console_;
  ASSERT_TRUE(client.Send("CMD MYADDRESS\n"));
  const std::string reply = client.ReadUntil("OK\n\r");
  EXPECT_NE(reply.find("* MY ADDRESS NOT SET"), std::string::npos) << reply;
  close(in_);
  in_ = -1;
  int status = -1;
  ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
  pid_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A client's LOAD CONFIG may only run a file in the station folder: neither
// an absolute name elsewhere (a sibling folder whose name begins with the
// station folder's included), nor one climbing out with "..", nor one
// reached through a link. The operator's console is not limited.
TEST_F(RemoteStation, ClientLoadConfigRunsOnlyFilesInTheStationFolder) {
  char tmpl[] = "/tmp/kestrel_outside_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string outside = tmpl;
  const std::string sibling = dir_ + "-sibling";
  ASSERT_EQ(mkdir(sibling.c_str(), 0755), 0);
  {
    std::ofstream(outside + "/x.dat") << "ADD OWN EVIL\n";
    std::ofstream(sibling + "/x.dat") << "ADD OWN EVIL\n";
    std::ofstream(dir_ + "/in.dat") << "ADD OWN GOOD\n";
  }
  ASSERT_EQ(symlink(outside.c_str(), (dir_ + "/ld").c_str()), 0);
  Start();
  const std::string port = WaitFor(std::regex("Remote control listening on 127\\.0\\.0\\.1:([0-9]+)"));
  ASSERT_FALSE(port.empty()) << console_;
  ASSERT_FALSE(WaitFor(std::regex(" FILE NOT FOUND CONFIG\\.DAT")).empty()) << console_;
  gwtest::RawClient client(static_cast<uint16_t>(std::stoi(port)));
  ASSERT_TRUE(client.Ok());

  for (const std::string &path :
       {outside + "/x.dat", "../" + outside.substr(5) + "/x.dat", std::string("ld/x.dat"), sibling + "/x.dat"}) {
    ASSERT_TRUE(client.Send("CMD LOAD CONFIG \"" + path + "\"\n"));
    const std::string reply = client.ReadUntil("OK\n\r");
    EXPECT_NE(reply.find("* FILE OUTSIDE THE STATION FOLDER, NOT RUN: " + path + "\n"), std::string::npos)
        << path << "\n" << reply;
  }
  ASSERT_TRUE(client.Send("CMD LOAD CONFIG \"in.dat\"\n"));
  EXPECT_EQ(client.ReadUntil("OK\n\r").find("NOT RUN"), std::string::npos);
  ASSERT_TRUE(client.Send("CMD OWN\n"));
  const std::string book = client.ReadUntil("OK\n\r");
  EXPECT_NE(book.find("00 GOOD"), std::string::npos) << book;
  EXPECT_EQ(book.find("EVIL"), std::string::npos) << book;

  close(in_);
  in_ = -1;
  int status = -1;
  ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
  pid_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::error_code ignored;
  std::filesystem::remove_all(outside, ignored);
  std::filesystem::remove_all(sibling, ignored);
}
}  // namespace
