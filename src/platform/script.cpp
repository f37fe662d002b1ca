#include "platform/script.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/folders.h"

extern char **environ;

namespace {
// Exit statuses seen by the background reapers, for Platform_WaitScript.
struct Reaped {
  std::mutex lock;
  std::condition_variable changed;
  std::map<long, int> codes;
};
// Never destroyed: a reaper still waiting for its script when the program ends
// must not find the table gone.
Reaped &R() {
  static Reaped *r = new Reaped;
  return *r;
}

void Reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  Reaped &r = R();
  std::lock_guard<std::mutex> hold(r.lock);
  r.codes[pid] = code;
  r.changed.notify_all();
}
}  // namespace

long Platform_RunScript(const char *script, const std::vector<std::string> &args, const char *folder) {
  if (script == nullptr || !Platform_FileExists(script)) return -1;
  std::vector<char *> argv;
  std::string sh = "sh";
  std::string path = script;
  argv.push_back(sh.data());
  argv.push_back(path.data());
  std::vector<std::string> copies(args);
  for (std::string &a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (folder != nullptr) posix_spawn_file_actions_addchdir_np(&actions, folder);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  // Nobody waits for the script; a detached reaper keeps it from lingering.
  std::thread(Reap, pid).detach();
  return pid;
}

int Platform_WaitScript(long pid, int timeoutMs) {
  Reaped &r = R();
  std::unique_lock<std::mutex> hold(r.lock);
  const bool done = r.changed.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                                       [&r, pid] { return r.codes.count(pid) != 0; });
  if (!done) return -1;
  const int code = r.codes[pid];
  r.codes.erase(pid);
  return code;
}
