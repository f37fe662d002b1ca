// Fixture of the MMI tests: a fresh database in a temporary folder (also
// the working folder), an API queue to read the posted requests from, and a
// port that records the console output.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../../core/db/db_test_util.h"
#include "../../core/ui_capture.h"
#include "core/api_queue.h"
#include "core/display/display.h"
#include "station/api_dispatch.h"
#include "station/mmi/command_file.h"
#include "station/mmi/mmi.h"

namespace mmitest {

class MmiTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    dbtest::DbTest::SetUp();
    char cwd[512];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldCwd_ = cwd;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    Db_Open();
    Api_ResetForTest();
    Api_CreateQueue();
    Display_ResetForTest();
    Mmi_ResetForTest();
    port_ = new CapturePort();
  }
  void TearDown() override {
    delete port_;
    Mmi_ResetForTest();
    Api_ResetForTest();
    Display_ResetForTest();
    (void)!chdir(oldCwd_.c_str());
    dbtest::DbTest::TearDown();
  }

  // Runs one line as typed (the interpreter changes its copy).
  void Run(const std::string &line) {
    std::vector<char> buf(line.begin(), line.end());
    buf.push_back('\0');
    Mmi_ExecuteLine(buf.data());
  }
  // Everything printed since the last call, in call order.
  std::string Output() {
    std::string all;
    for (const std::string &e : port_->Events()) all += e;
    std::lock_guard<std::mutex> hold(port_->lock);
    port_->events.clear();
    return all;
  }
  // The requests posted since the last call; the caller frees them.
  std::vector<ApiEvent *> Posted() {
    std::vector<ApiEvent *> out;
    while (void *p = Queue_Pop(Api_GetQueue())) out.push_back(static_cast<ApiEvent *>(p));
    return out;
  }
  void DropPosted() {
    for (ApiEvent *e : Posted()) Api_FreeEvent(e);
  }
  // Executes the posted requests as the engine worker would.
  void DispatchPosted() {
    for (ApiEvent *e : Posted()) Api_DispatchEvent(e);
  }
  void WriteText(const std::string &path, const std::string &text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
  }

  std::string oldCwd_;
  CapturePort *port_ = nullptr;
};

}  // namespace mmitest
