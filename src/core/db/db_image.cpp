// The database image as a whole: open, load, save, CRC and defaults.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

#include "core/crc16.h"
#include "core/db/db.h"
#include "core/db/db_private.h"
#include "core/display/display.h"
#include "platform/clock.h"

namespace {

constexpr char kDefaultPath[] = "ALE.DAT";
constexpr int kRadioTypeSgc2000 = 63;

DatabaseImage g_image;  // the one image; static storage, never freed
// Read without the file lock (a signal at start-up asks whether there is a
// database to save while the open may still be reading).
std::atomic<int> g_loaded{0};
int g_firstRun = 0;
std::string g_path = kDefaultPath;
int64_t (*g_clock)() = nullptr;
int (*g_rename)(const char *, const char *) = nullptr;
// Serialises whole-file operations (open, load, save) against each other.
std::mutex g_fileLock;

enum class ReadResult { kOk, kMissing, kUnreadable, kNotRegular, kWrongSize, kBadCrc };

struct ReadOutcome {
  ReadResult result = ReadResult::kOk;
  int err = 0;         // errno of kUnreadable
  mode_t type = 0;     // file type of kNotRegular
};

ssize_t (*g_read)(int, void *, size_t) = nullptr;
int (*g_keep)(const char *, const char *) = nullptr;
// A rejected file is still at the database's name: it could not be moved
// aside, so no save may replace it (errno of the last attempt).
bool g_keepPending = false;
int g_keepError = 0;

uint32_t ComputeCrc(DatabaseImage *img) {
  const uint32_t stored = img->crc;
  img->crc = 0;
  const uint32_t crc = Crc16_Block(img, sizeof(DatabaseImage));
  img->crc = stored;
  return crc;
}

ReadOutcome Unreadable(int fd, int err) {
  if (fd >= 0) close(fd);
  ReadOutcome o;
  o.result = ReadResult::kUnreadable;
  o.err = err != 0 ? err : EIO;
  return o;
}

// Reads and checks a whole file into dest; dest is scratch on failure.
ReadOutcome ReadImageFile(const std::string &path, DatabaseImage *dest) {
  ReadOutcome o;
  // Without blocking: a FIFO or a device at this name must not hold up the
  // start (it is refused below, whatever it is).
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) {
      o.result = ReadResult::kMissing;
      return o;
    }
    return Unreadable(-1, errno);
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) return Unreadable(fd, errno);
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    o.result = ReadResult::kNotRegular;
    o.type = st.st_mode & S_IFMT;
    return o;
  }
  if (static_cast<uint64_t>(st.st_size) != kDbImageSize) {
    close(fd);
    o.result = ReadResult::kWrongSize;
    return o;
  }
  auto readFn = g_read ? g_read : &read;
  auto *bytes = reinterpret_cast<char *>(dest);
  size_t got = 0;
  while (got < kDbImageSize) {
    const ssize_t n = readFn(fd, bytes + got, kDbImageSize - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Unreadable(fd, errno);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (got != kDbImageSize) {
    o.result = ReadResult::kWrongSize;
    return o;
  }
  // All 32 bits are compared, so a crc with high bits set is rejected too.
  if (ComputeCrc(dest) != dest->crc) o.result = ReadResult::kBadCrc;
  return o;
}

const char *ReasonText(ReadResult r) {
  switch (r) {
    case ReadResult::kMissing: return "NOT FOUND";
    case ReadResult::kUnreadable: return "NOT READABLE";
    case ReadResult::kNotRegular: return "NOT A REGULAR FILE";
    case ReadResult::kWrongSize: return "WRONG SIZE";
    case ReadResult::kBadCrc: return "BAD CRC";
    case ReadResult::kOk: break;
  }
  return "OK";
}

const char *TypeText(mode_t type) {
  switch (type) {
    case S_IFIFO: return "A FIFO";
    case S_IFCHR:
    case S_IFBLK: return "A DEVICE";
    case S_IFDIR: return "A DIRECTORY";
    case S_IFSOCK: return "A SOCKET";
    default: return "NOT A REGULAR FILE";
  }
}

// Renames without ever replacing: -1 with EEXIST when `to` is taken.
int MoveNoReplace(const char *from, const char *to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
  // A file system without the flag: a hard link refuses a taken name too.
  if (link(from, to) == 0) {
    if (unlink(from) == 0) return 0;
    const int err = errno;
    unlink(to);
    errno = err;
    return -1;
  }
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return -1;
  // Nor hard links: look first (a race with another program is possible).
  struct stat st {};
  if (lstat(to, &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return rename(from, to);
}

// Moves the rejected file to a name of its own, so that no save and no later
// rejection can overwrite the operator's data: "<name>.bad", or when that is
// taken "<name>.<UTC time>.bad", then with "-2", "-3"... Returns false with
// errno when it could not be moved.
bool MoveRejectedAside(std::string *keptAs) {
  auto moveFn = g_keep ? g_keep : &MoveNoReplace;
  std::string name = g_path + ".bad";
  if (moveFn(g_path.c_str(), name.c_str()) == 0) {
    *keptAs = name;
    return true;
  }
  if (errno != EEXIST) return false;
  const std::time_t now = static_cast<std::time_t>(db_detail::Now());
  std::tm utc {};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  for (int n = 1; n <= 99; ++n) {
    name = g_path + "." + stamp + (n > 1 ? "-" + std::to_string(n) : std::string()) + ".bad";
    if (moveFn(g_path.c_str(), name.c_str()) == 0) {
      *keptAs = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;  // errno is EEXIST
}

void KeepRejectedFile(ReadResult why) {
  std::string keptAs;
  if (MoveRejectedAside(&keptAs)) {
    g_keepPending = false;
    Display_Print("* DATABASE %s REJECTED (%s), KEPT AS %s\n", g_path.c_str(), ReasonText(why),
                  keptAs.c_str());
    return;
  }
  g_keepPending = true;
  g_keepError = errno;
  Display_Print("* DATABASE %s REJECTED (%s), NOT KEPT: %s; IT WILL NOT BE SAVED OVER\n", g_path.c_str(),
                ReasonText(why), strerror(g_keepError));
}

// Before a save while a rejected file could not be kept: tries again. True
// when nothing of it is left at the name (moved now, or gone meanwhile).
bool RejectedFileOutOfTheWay() {
  if (!g_keepPending) return true;
  struct stat st {};
  if (lstat(g_path.c_str(), &st) != 0 && errno == ENOENT) {
    g_keepPending = false;
    return true;
  }
  std::string keptAs;
  if (MoveRejectedAside(&keptAs)) {
    g_keepPending = false;
    Display_Print("* DATABASE %s REJECTED AT START, NOW KEPT AS %s\n", g_path.c_str(), keptAs.c_str());
    return true;
  }
  g_keepError = errno;
  Display_Print("* DATABASE NOT SAVED %s: THE REJECTED FILE THERE COULD NOT BE KEPT (%s)\n", g_path.c_str(),
                strerror(g_keepError));
  return false;
}

bool WriteAll(int fd, const void *data, size_t len) {
  const auto *p = static_cast<const char *>(data);
  while (len > 0) {
    const ssize_t n = write(fd, p, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

void SyncFolderOf(const std::string &path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// A save killed before its rename leaves the temporary file behind; the
// database at its own name is then still the previous whole file, so the
// leftover is of no use and would only pile up. Only the temporary name is
// touched (a regular file or a link there), never the database or a kept copy.
void RemoveStaleTemporary() {
  const std::string tmp = g_path + ".tmp";
  struct stat st {};
  if (lstat(tmp.c_str(), &st) != 0) return;
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return;
  if (unlink(tmp.c_str()) == 0)
    Display_Print("* DATABASE %s: LEFTOVER OF AN INTERRUPTED SAVE REMOVED\n", tmp.c_str());
  else
    Display_Print("* DATABASE %s: LEFTOVER OF AN INTERRUPTED SAVE NOT REMOVED: %s\n", tmp.c_str(), strerror(errno));
}

int ReportSaveFailure(const std::string &tmp, int fd, int err) {
  if (fd >= 0) close(fd);
  unlink(tmp.c_str());
  Display_Print("* DATABASE NOT SAVED %s: %s\n", g_path.c_str(), strerror(err));
  return 0;
}

}  // namespace

namespace db_detail {

DatabaseImage &Image() { return g_image; }

int64_t Now() { return g_clock ? g_clock() : Clock_UtcSeconds(); }

int32_t AddMinutes(int32_t value, int64_t minutes) {
  int64_t v = static_cast<int64_t>(value) + minutes;
  // Stay below "never" so that an aged reading is never mistaken for none.
  if (v > kDbNever - 1) v = kDbNever - 1;
  if (v < INT32_MIN) v = INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace db_detail

DatabaseImage *Db_GetImage() { return &g_image; }

int Db_IsFirstRun() { return g_firstRun; }

void Db_SetPath(const char *path) { g_path = (path && *path) ? path : kDefaultPath; }

const char *Db_GetPath() { return g_path.c_str(); }

int Db_CheckCrc() { return ComputeCrc(&g_image) == g_image.crc ? 1 : 0; }

void Db_UpdateCrc() { g_image.crc = ComputeCrc(&g_image); }

void Db_ResetLqaEntry(LqaEntry *entry) {
  if (!entry) return;
  entry->measured = kDbEmptyReading;
  entry->measuredAge = kDbNever;
  entry->reported = kDbEmptyReading;
  entry->reportedAge = kDbNever;
}

void Db_ResetLqaTable(LqaEntry *table) {
  if (!table) return;
  for (int c = 0; c < kDbChannelCount; ++c) Db_ResetLqaEntry(&table[c]);
}

void Db_ResetAllLqa() {
  for (auto &o : g_image.other) Db_ResetLqaTable(o.lqa);
}

void Db_SetDefaults() {
  DatabaseImage &img = g_image;
  for (int i = 0; i < kDbChannelCount; ++i) {
    img.channels[i].number = static_cast<uint8_t>(i);
    img.channels[i].inUse = 0;
    img.channels[i].scanGroups = 0;
    img.channels[i].rxMode = 1;  // USB
  }
  for (int i = 0; i < kDbOwnCount; ++i) {
    img.own[i].number = static_cast<uint8_t>(i);
    img.own[i].inUse = 0;
  }
  for (int i = 0; i < kDbNetCount; ++i) {
    img.nets[i].number = static_cast<uint8_t>(i);
    img.nets[i].inUse = 0;
  }
  for (int i = 0; i < kDbOtherCount; ++i) {
    img.other[i].number = static_cast<uint8_t>(i & 0xFF);
    img.other[i].inUse = 0;
    img.other[i].heardMinutes = kDbNever;
    Db_ResetLqaTable(img.other[i].lqa);
  }
  memset(img.amd, 0, sizeof(img.amd));
  img.amdNextIndex = 0;
  Db_SetConfigDefaults();
  for (auto &k : img.lpKeys) {
    memset(&k, 0, sizeof(k));
    k.levels = 1;
  }
}

int Db_Open() {
  std::lock_guard<std::mutex> lock(g_fileLock);
  g_loaded = 0;
  g_keepPending = false;
  memset(&g_image, 0, sizeof(g_image));
  auto scratch = std::make_unique<DatabaseImage>();
  const ReadOutcome o = ReadImageFile(g_path, scratch.get());
  // A file that is there but cannot be read is not damaged: running on
  // defaults would save them over it. Nothing is loaded, so nothing saves.
  if (o.result == ReadResult::kUnreadable) {
    Display_Print("* DATABASE %s CANNOT BE READ (%s): THE STATION STOPS, NOTHING WRITTEN\n", g_path.c_str(),
                  strerror(o.err));
    return 0;
  }
  if (o.result == ReadResult::kNotRegular) {
    Display_Print("* DATABASE %s IS %s, NOT A FILE: THE STATION STOPS, NOTHING WRITTEN\n", g_path.c_str(),
                  TypeText(o.type));
    return 0;
  }
  // The station runs from here on: the folder may be tidied.
  RemoveStaleTemporary();
  if (o.result == ReadResult::kOk) {
    memcpy(&g_image, scratch.get(), sizeof(g_image));
    g_firstRun = 0;
    if (g_image.config.radioType == kRadioTypeSgc2000) {
      g_image.channels[0].inUse = 1;
      g_image.channels[0].scanGroups = 0x80;
    } else {
      Db_AgeAtOpen();
    }
  } else {
    if (o.result != ReadResult::kMissing) KeepRejectedFile(o.result);
    Db_SetDefaults();
    g_firstRun = 1;
  }
  for (int i = 1; i < kDbChannelCount; ++i) {
    g_image.channels[i].soundCountdown = 0;
    g_image.channels[i].addedFlag = 1;
  }
  Db_SetCurrentChannel(1);
  g_loaded = 1;
  return 1;
}

int Db_IsOpen() { return g_loaded.load(); }

int Db_Load() {
  std::lock_guard<std::mutex> lock(g_fileLock);
  auto scratch = std::make_unique<DatabaseImage>();
  const ReadOutcome o = ReadImageFile(g_path, scratch.get());
  if (o.result != ReadResult::kOk) {
    if (o.result == ReadResult::kUnreadable)
      Display_Print("* DATABASE NOT LOADED %s (%s: %s)\n", g_path.c_str(), ReasonText(o.result), strerror(o.err));
    else
      Display_Print("* DATABASE NOT LOADED %s (%s)\n", g_path.c_str(), ReasonText(o.result));
    return 0;
  }
  memcpy(&g_image, scratch.get(), sizeof(g_image));
  // A valid file at the name is no longer the rejected one.
  g_keepPending = false;
  return 1;
}

int Db_Save() {
  std::lock_guard<std::mutex> lock(g_fileLock);
  if (g_loaded != 1) return 0;
  if (!RejectedFileOutOfTheWay()) return 0;
  // The CRC and the bytes written come from one snapshot, so a field changed
  // by another thread meanwhile cannot leave a file that fails its check.
  auto snap = std::make_unique<DatabaseImage>();
  memcpy(snap.get(), &g_image, sizeof(g_image));
  snap->crc = ComputeCrc(snap.get());
  g_image.crc = snap->crc;

  const std::string tmp = g_path + ".tmp";
  // A fresh file every time: a leftover (or planted) temporary name, even a
  // symbolic link, is never written through.
  if (unlink(tmp.c_str()) != 0 && errno != ENOENT) return ReportSaveFailure(tmp, -1, errno);
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return ReportSaveFailure(tmp, -1, errno);
  if (fchmod(fd, 0600) != 0) return ReportSaveFailure(tmp, fd, errno);
  if (!WriteAll(fd, snap.get(), sizeof(DatabaseImage))) return ReportSaveFailure(tmp, fd, errno ? errno : EIO);
  if (fsync(fd) != 0) return ReportSaveFailure(tmp, fd, errno);
  if (close(fd) != 0) return ReportSaveFailure(tmp, -1, errno);
  auto renameFn = g_rename ? g_rename : &rename;
  if (renameFn(tmp.c_str(), g_path.c_str()) != 0) return ReportSaveFailure(tmp, -1, errno ? errno : EIO);
  SyncFolderOf(g_path);
  return 1;
}

int Db_CanSave() {
  std::lock_guard<std::mutex> lock(g_fileLock);
  const std::string tmp = g_path + ".tmp";
  if (unlink(tmp.c_str()) != 0 && errno != ENOENT) return 0;
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  // The blocks are taken, not only the size set, so a full disk says so now.
  const int err = posix_fallocate(fd, 0, static_cast<off_t>(sizeof(DatabaseImage)));
  close(fd);
  unlink(tmp.c_str());
  if (err != 0) {
    errno = err;
    return 0;
  }
  return 1;
}

void Db_SetClockForTest(int64_t (*now)()) { g_clock = now; }

void Db_SetRenameForTest(int (*renameFn)(const char *, const char *)) { g_rename = renameFn; }

void Db_SetKeepForTest(int (*moveFn)(const char *, const char *)) { g_keep = moveFn; }

void Db_SetReadForTest(ssize_t (*readFn)(int, void *, size_t)) { g_read = readFn; }

void Db_ResetForTest() {
  std::lock_guard<std::mutex> lock(g_fileLock);
  memset(&g_image, 0, sizeof(g_image));
  g_loaded = 0;
  g_firstRun = 0;
  g_path = kDefaultPath;
  g_clock = nullptr;
  g_rename = nullptr;
  g_keep = nullptr;
  g_read = nullptr;
  g_keepPending = false;
  g_keepError = 0;
  db_detail::ResetChannelState();
}
