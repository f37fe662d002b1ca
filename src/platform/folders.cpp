#include "platform/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

std::string Platform_ProgramFolder() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = '\0';
  std::string path(buf);
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string Platform_WorkingFolder() {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf) == nullptr) return ".";
  return buf;
}

int Platform_SetWorkingFolder(const char *path) {
  if (path == nullptr || *path == '\0') return -1;
  if (mkdir(path, 0777) != 0 && errno != EEXIST) return -1;
  return chdir(path) == 0 ? 0 : -1;
}

std::string Platform_JoinPath(const std::string &folder, const std::string &name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool Platform_FileExists(const char *path) {
  struct stat st{};
  return path != nullptr && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}
