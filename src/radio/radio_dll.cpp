// Loading the Radio DLL and calling its entry point.
#include "radio/radio_dll.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "radio/command_queue.h"
#include "radio/radio_internal.h"
#include "core/notify.h"

namespace {
std::atomic<RadioDllEntryPoint> g_entry{nullptr};

// The folder of the running program, with its trailing "/".
bool ProgramFolder(char* out, int size) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return false;
  exe[n] = '\0';
  char* slash = strrchr(exe, '/');
  if (!slash) return false;
  slash[1] = '\0';
  return snprintf(out, size, "%s", exe) < size;
}
}  // namespace

bool RadioDll_ResolvePath(const char* configured, char* out, int size) {
  if (!out || size <= 0) return false;
  out[0] = '\0';
  if (!configured) return false;
  // The configured field is 49 characters; anything longer is not a name.
  const size_t len = strnlen(configured, 50);
  if (len == 0 || len >= 50) return false;
  if (configured[0] == '/') {
    if (snprintf(out, size, "%s", configured) >= size) return false;
  } else {
    char folder[4096];
    if (!ProgramFolder(folder, sizeof folder)) return false;
    if (snprintf(out, size, "%s%s", folder, configured) >= size) return false;
  }
  struct stat st;
  if (stat(out, &st) != 0 || !S_ISREG(st.st_mode)) {
    out[0] = '\0';
    return false;
  }
  return true;
}

int RadioDll_Load(const char* path) {
  // A previously loaded module stays mapped; a failed load leaves no entry.
  g_entry.store(nullptr);
  char file[4096];
  void* handle = nullptr;
  if (RadioDll_ResolvePath(path, file, sizeof file)) handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  void* sym = handle ? dlsym(handle, "EntryPoint") : nullptr;
  if (!sym) {
    RadioCalls_NoteLine("Unable to load Radio DLL ");
    Notify_WarningBox("Unable to load Radio DLL ");
    return 0;
  }
  g_entry.store(reinterpret_cast<RadioDllEntryPoint>(sym));
  return 1;
}

void RadioDll_Call(int op, void* argument) {
  RadioDllEntryPoint fn = g_entry.load();
  if (fn) fn(op, argument);
}

void RadioDll_OnReplyResult(int result) {
  if (result == 1)
    Radio_CommandAcknowledged();
  else
    Radio_CommandRejected();
}

void RadioDll_ResetForTest() { g_entry.store(nullptr); }
