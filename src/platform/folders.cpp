#include "platform/folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
  if (mkdir(path, 0700) != 0 && errno != EEXIST) return -1;
  return chdir(path) == 0 ? 0 : -1;
}

std::string Platform_DefaultStationFolder() {
  const char *data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return Platform_JoinPath(data, "kestrel");
  std::string home;
  if (const char *h = std::getenv("HOME"); h != nullptr && h[0] == '/') {
    home = h;
  } else if (const passwd *pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/') {
    home = pw->pw_dir;
  }
  if (home.empty()) return std::string();
  return Platform_JoinPath(home, ".local/share/kestrel");
}

int Platform_MakeFolders(const std::string &path, unsigned mode) {
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  size_t at = 1;
  while (true) {
    const size_t slash = path.find('/', at);
    const std::string part = path.substr(0, slash);
    if (!part.empty() && mkdir(part.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return -1;
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return -1;
  }
  return 0;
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

namespace {
// The folder itself, its symbolic links resolved; empty when unknown.
std::string RealWorkingFolder() {
  char buf[PATH_MAX];
  if (realpath(".", buf) == nullptr) return std::string();
  return buf;
}

bool IsBelow(const std::string &path, const std::string &folder) {
  if (folder == "/") return path.size() > 1 && path[0] == '/';
  return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}
}  // namespace

bool Platform_IsInsideWorkingFolder(const char *path) {
  if (path == nullptr || *path == '\0') return false;
  const std::string folder = RealWorkingFolder();
  if (folder.empty()) return false;
  std::string rest(path);
  if (rest[0] == '/') {
    // An absolute name is taken as written: below the folder or not at all.
    const std::string cwd = Platform_WorkingFolder();
    if (IsBelow(rest, cwd))
      rest = rest.substr(cwd.size() + 1);
    else if (IsBelow(rest, folder))
      rest = rest.substr(folder.size() + 1);
    else
      return false;
  }
  int depth = 0;
  size_t at = 0;
  while (at <= rest.size()) {
    size_t end = rest.find('/', at);
    if (end == std::string::npos) end = rest.size();
    const std::string part = rest.substr(at, end - at);
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    at = end + 1;
  }
  if (depth < 1) return false;
  char real[PATH_MAX];
  if (realpath(path, real) == nullptr) return errno == ENOENT;
  return IsBelow(real, folder);
}

namespace {
int g_lockFd = -1;

// Who holds the lock: the kernel's answer, else the id the holder wrote.
long LockHolder(int fd) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  if (fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK && probe.l_pid > 0) return probe.l_pid;
  char text[32] = {};
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  return n > 0 ? std::strtol(text, nullptr, 10) : 0;
}
}  // namespace

namespace {
// Whether this process may make files in folder (its effective ids).
bool FolderTakesFiles(const std::string &folder, int *err) {
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return true;
  *err = errno;
  return false;
}

// Why the lock file at path cannot be a lock: open failed with err.
std::string UnusableLockFile(const std::string &path, int err) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (S_ISDIR(st.st_mode)) return "it is a directory";
  }
  return std::string("it cannot be opened for writing: ") + std::strerror(err);
}
}  // namespace

int Platform_LockFolder(const std::string &folder, long *holder, std::string *why) {
  if (holder != nullptr) *holder = 0;
  if (why != nullptr) why->clear();
  const std::string path = Platform_JoinPath(folder, kPlatformFolderLockName);
  auto unusable = [&](const std::string &text, int err) {
    if (why != nullptr) *why = text;
    errno = err;
    return -2;
  };
  // Opening an existing file changes nothing in it: a station that finds the
  // folder taken leaves no trace there. O_NONBLOCK: a FIFO put there does
  // not hold the start.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    const int err = errno;
    // A folder that takes no files from this process (read-only, or full
    // when the lock file is still to be made) is the read-only start: the
    // station says so and can overwrite nothing there.
    int folderErr = 0;
    if (err == EROFS || !FolderTakesFiles(folder, &folderErr)) {
      errno = err == EROFS ? EROFS : (folderErr != 0 ? folderErr : err);
      return -1;
    }
    struct stat st {};
    const bool exists = lstat(path.c_str(), &st) == 0;
    if (!exists && (err == ENOSPC || err == EDQUOT)) {
      errno = err;
      return -1;
    }
    return unusable(UnusableLockFile(path, err), err);
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
    const std::string text = !S_ISREG(st.st_mode) ? "it is not a plain file" : "it has other names (hard links)";
    close(fd);
    return unusable(text, EPERM);
  }
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_SETLK, &lock) != 0) {
    const int err = errno;
    if (err == EACCES || err == EAGAIN) {
      if (holder != nullptr) *holder = LockHolder(fd);
      close(fd);
      return 1;
    }
    // Locks not kept here (a file system without them): the start goes on
    // and says so, as it can do nothing about it.
    close(fd);
    errno = err;
    return -1;
  }
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(getpid()));
  if (ftruncate(fd, 0) == 0) (void)!pwrite(fd, text, static_cast<size_t>(n), 0);
  if (g_lockFd >= 0) close(g_lockFd);
  g_lockFd = fd;
  return 0;
}

void Platform_UnlockFolderForTest() {
  if (g_lockFd >= 0) close(g_lockFd);
  g_lockFd = -1;
}
