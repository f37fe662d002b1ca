#include "station/link_scripts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <chrono>
#include <sstream>
#include <thread>

#include "core/db/db.h"
#include "platform/folders.h"
#include "platform/script.h"

namespace {
TEST(LinkScripts, BatchFileRunsInTheProgramFolder) {
  const std::string folder = Platform_ProgramFolder();
  const std::string name = "link_scripts_test_" + std::to_string(getpid()) + ".bat";
  const std::string marker = folder + "/" + name + ".ran";
  { std::ofstream(folder + "/" + name) << "pwd > '" << name << ".ran'\n"; }
  const long pid = LinkScripts_StartBatchFile(name.c_str());
  ASSERT_GT(pid, 0);
  EXPECT_EQ(Platform_WaitScript(pid, 5000), 0);
  std::ifstream in(marker);
  std::string where;
  std::getline(in, where);
  EXPECT_EQ(where, folder);
  std::remove(marker.c_str());
  std::remove((folder + "/" + name).c_str());
}

std::string ReadAll(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Polls until the log holds want (the scripts run in the background).
std::string WaitForLog(const std::string &path, const std::string &want) {
  std::string text;
  for (int i = 0; i < 500; ++i) {
    text = ReadAll(path);
    if (text.find(want) != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return text;
}

// linkup.bat and linkdown.bat run beside LINKED.DAT/UNLINKED.DAT only while
// the link batch switch is on. The switched-off round runs first, so a script
// it started would have written its line before those of the second round.
TEST(LinkScripts, BatchFilesRunOnlyWhenSwitchedOn) {
  char tmpl[] = "/tmp/kestrel_link_scripts_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string log = std::string(tmpl) + "/calls.log";
  const std::string folder = Platform_ProgramFolder();
  const std::string up = folder + "/linkup.bat";
  const std::string down = folder + "/linkdown.bat";
  { std::ofstream(up) << "echo up >> '" << log << "'\n"; }
  { std::ofstream(down) << "echo down >> '" << log << "'\n"; }

  Db_ResetForTest();
  Db_SetLinkBatchFiles(0);
  LinkScripts_RunLinkUp();
  LinkScripts_RunLinkDown();

  Db_EnableLinkBatchFiles();
  LinkScripts_RunLinkUp();
  EXPECT_EQ(WaitForLog(log, "up\n"), "up\n");
  LinkScripts_RunLinkDown();
  EXPECT_EQ(WaitForLog(log, "down\n"), "up\ndown\n");

  Db_ResetForTest();
  std::remove(up.c_str());
  std::remove(down.c_str());
  std::remove(log.c_str());
  rmdir(tmpl);
}

TEST(LinkScripts, MissingBatchFileStartsNothing) {
  EXPECT_EQ(LinkScripts_StartBatchFile("no_such_linkdown.bat"), -1);
}
}  // namespace
