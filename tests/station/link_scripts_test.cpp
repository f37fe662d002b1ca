#include "station/link_scripts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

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

TEST(LinkScripts, MissingBatchFileStartsNothing) {
  EXPECT_EQ(LinkScripts_StartBatchFile("no_such_linkdown.bat"), -1);
}
}  // namespace
