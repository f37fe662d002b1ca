// Real peer programs for driver tests (Hamlib's rigctl and friends): found on
// PATH, started without a shell, stopped by their own process id. A missing
// program skips the test, and fails it under KESTREL_REQUIRE_TOOLS=1.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace peer {

inline bool HaveProgram(const char* name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  const std::string p = path;
  for (size_t at = 0; at <= p.size();) {
    size_t end = p.find(':', at);
    if (end == std::string::npos) end = p.size();
    const std::string file = p.substr(at, end - at) + "/" + name;
    if (access(file.c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

inline bool ToolsRequired() {
  const char* r = std::getenv("KESTREL_REQUIRE_TOOLS");
  return r && std::string(r) == "1";
}

// Starts a program with its own arguments, output discarded.
inline pid_t Spawn(const std::vector<std::string>& args) {
  // posix_spawn, not fork: a forked child of a threaded test (the responder
  // runs already) may block in the allocator before it gets to exec.
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

inline void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status;
  waitpid(pid, &status, 0);
}

// Waits up to seconds for the program to end; stops it when it does not.
inline bool WaitExit(pid_t pid, int seconds) {
  for (int i = 0; i < seconds * 100; ++i) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    usleep(10000);
  }
  Stop(pid);
  return false;
}

}  // namespace peer

#define PEER_REQUIRE(tool)                                                                        \
  do {                                                                                            \
    if (!peer::HaveProgram(tool)) {                                                               \
      if (peer::ToolsRequired()) FAIL() << tool << " is not installed";                           \
      GTEST_SKIP() << tool << " is not installed (scripts/install-deps installs libhamlib-utils)"; \
    }                                                                                             \
  } while (0)
