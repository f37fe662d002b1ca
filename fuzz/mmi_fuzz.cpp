// The MMI command language under arbitrary lines, as the console, command
// files and the remote interface hand them over: every verb and sub-keyword
// with any words, files named by the lines, calls placed, radio and tuner
// commands queued. The station folder is a folder of the fuzzer's own, every
// serial port is "none", EXIT and DELAY only note that they ran. Checks
// beyond the sanitizers: each line ends with an error code the interpreter
// has, nothing is written outside the station folder, and the queues and
// texts stay within their bounds.
//
// Input: byte 0 chooses where the lines come from (bit 0: the remote
// interface, else the operator) and switches (bit 1 tracing), then lines
// separated by "\n".
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/api_queue.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/soft_timer.h"
#include "fuzz/radio_fuzz.h"
#include "station/mmi/mmi.h"
#include "station/mmi/mmi_line.h"
#include "station/ale_context.h"

namespace {

[[noreturn]] void Fail(const char *what, const std::string &detail) {
  std::fprintf(stderr, "MMI fuzzer: %s: [%s]\n", what, detail.c_str());
  std::abort();
}

std::string g_workFolder, g_fuzzFolder, g_parent;

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) Fail("no working folder", "");
  g_fuzzFolder = cwd;
  // The station folder inside a parent of its own, so that a file written
  // beside it (a name climbing out) is seen.
  char tmpl[] = "/tmp/kestrel_mmi_fuzz_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) Fail("no work folder", tmpl);
  g_parent = tmpl;
  g_workFolder = g_parent + "/station";
  if (mkdir(g_workFolder.c_str(), 0700) != 0) Fail("no station folder", g_workFolder);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(g_parent, ignored);
  });
}

void NoSleep(int) {}
int g_exits = 0;
void NoteExit() { ++g_exits; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  Setup();
  if (chdir(g_workFolder.c_str()) != 0) Fail("cannot enter", g_workFolder);
  radio_fuzz::Fresh(RADIO_IC706);
  // Radio control's observer keeps pauses short; the lines' own output is
  // what is checked here.
  Db_SetPath((g_workFolder + "/ALE.DAT").c_str());
  Db_SetOwnAddress("ABC", 0);
  OtherAddressRecord known{};
  std::strcpy(known.name, "XYZ");
  Db_AddOtherAddress(&known);
  ConfigRecord *c = Db_GetConfig();
  if (data[0] & 2) {
    c->traceCommands = 1;
    c->traceEvents = 1;
    c->traceStates = 1;
  }
  Api_ResetForTest();
  Api_CreateQueue();
  Station_AleEngine().Reset();  // the station's engine as new for every input
  Mmi_ResetForTest();
  Mmi_SetSleepForTest(NoSleep);
  Mmi_SetExitHandler(NoteExit);
  const MmiLineSource source = (data[0] & 1) ? MMI_FROM_OUTSIDE : MMI_FROM_OPERATOR;
  const char *text = reinterpret_cast<const char *>(data + 1);
  const size_t length = size - 1;
  for (size_t at = 0; at <= length;) {
    const char *nl = static_cast<const char *>(std::memchr(text + at, '\n', length - at));
    const size_t end = nl ? size_t(nl - text) : length;
    std::string line(text + at, end - at);
    line = line.c_str();  // a line ends at a NUL, as one read from a stream does
    // The operator may name any file: a line of the operator's naming a path
    // runs as an outside line, so the fuzzer reads no file of the machine's.
    if (source == MMI_FROM_OUTSIDE || line.find('/') != std::string::npos) {
      std::vector<char> copy(line.begin(), line.end());
      copy.push_back('\0');
      if (line.size() <= MMI_LINE_MAX) MmiLine_RunFromOutside(copy.data());
    } else {
      MmiLine_Run(line.data(), line.size(), MMI_FROM_OPERATOR);
    }
    const int error = Mmi_GetLastError();
    if (error < MMI_ERR_NONE || error > MMI_ERR_TOO_MANY_PARAMETERS) Fail("error code", std::to_string(error));
    radio_fuzz::CheckQueues();
    at = end + 1;
  }
  // Only the station folder was written to.
  for (const auto &e : std::filesystem::directory_iterator(g_parent))
    if (e.path().filename() != "station") Fail("written outside the station folder", e.path().string());
  // The lines of one input leave nothing for the next.
  Api_ResetForTest();
  Mmi_ResetForTest();
  Radio_SetCallObserverForTest(nullptr);
  std::error_code ignored;
  for (const auto &e : std::filesystem::directory_iterator(g_workFolder, ignored))
    std::filesystem::remove_all(e.path(), ignored);
  if (chdir(g_fuzzFolder.c_str()) != 0) Fail("cannot return to", g_fuzzFolder);
  return 0;
}
