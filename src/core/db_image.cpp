// The database image as a whole: open, load, save, CRC and defaults.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

#include "core/crc16.h"
#include "core/db.h"
#include "core/db_private.h"
#include "core/display/display.h"

namespace {

constexpr char kDefaultPath[] = "ALE.DAT";
constexpr int kRadioTypeSgc2000 = 63;

DatabaseImage g_image;  // the one image; static storage, never freed
// Set to 1 only at the end of Db_Open; until then Db_Save refuses to write.
int g_loaded = 0;
// 1 when Db_Open fell back to defaults, whether the file was missing or rejected.
int g_firstRun = 0;
std::string g_path = kDefaultPath;
int64_t (*g_clock)() = nullptr;
int (*g_rename)(const char *, const char *) = nullptr;
// Serialises whole-file operations (open, load, save) against each other.
std::mutex g_fileLock;

enum class ReadResult { kOk, kMissing, kUnreadable, kWrongSize, kBadCrc };

// The crc field lies inside the block it covers, so it counts as zero during the sum and is put
// back afterwards. Db_Save and the file check must both use this rule to agree.
uint32_t ComputeCrc(DatabaseImage *img) {
  const uint32_t stored = img->crc;
  img->crc = 0;
  const uint32_t crc = Crc16_Block(img, sizeof(DatabaseImage));
  img->crc = stored;
  return crc;
}

// Reads and checks a whole file into dest; dest is scratch on failure.
ReadResult ReadImageFile(const std::string &path, DatabaseImage *dest) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // Only a missing file is kept apart: Db_Open takes it as a normal first start, while any other
  // failure moves the file aside.
  if (fd < 0) return errno == ENOENT ? ReadResult::kMissing : ReadResult::kUnreadable;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    close(fd);
    return ReadResult::kUnreadable;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return ReadResult::kUnreadable;
  }
  if (static_cast<uint64_t>(st.st_size) != kDbImageSize) {
    close(fd);
    return ReadResult::kWrongSize;
  }
  auto *bytes = reinterpret_cast<char *>(dest);
  size_t got = 0;
  // A read may return fewer bytes than asked or be interrupted by a signal, so it goes on until
  // the image is full. An early end or a read error leaves got short and is reported as a wrong
  // size.
  while (got < kDbImageSize) {
    const ssize_t n = read(fd, bytes + got, kDbImageSize - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (got != kDbImageSize) return ReadResult::kWrongSize;
  // All 32 bits are compared, so a crc with high bits set is rejected too.
  if (ComputeCrc(dest) != dest->crc) return ReadResult::kBadCrc;
  return ReadResult::kOk;
}

const char *ReasonText(ReadResult r) {
  switch (r) {
    case ReadResult::kMissing: return "NOT FOUND";
    case ReadResult::kUnreadable: return "NOT READABLE";
    case ReadResult::kWrongSize: return "WRONG SIZE";
    case ReadResult::kBadCrc: return "BAD CRC";
    case ReadResult::kOk: break;
  }
  return "OK";
}

// A rejected file is moved aside so that the next save cannot overwrite the
// operator's data.
void KeepRejectedFile(ReadResult why) {
  const std::string bad = g_path + ".bad";
  // An earlier .bad file is replaced, so only the latest rejected file is kept.
  if (rename(g_path.c_str(), bad.c_str()) == 0)
    Display_Print("* DATABASE %s REJECTED (%s), KEPT AS %s\n", g_path.c_str(), ReasonText(why),
                  bad.c_str());
  else
    Display_Print("* DATABASE %s REJECTED (%s), NOT KEPT: %s\n", g_path.c_str(), ReasonText(why),
                  strerror(errno));
}

// On false, errno may still be 0, as a write of zero bytes sets no error; Db_Save then reports
// EIO.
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
  // The slash is kept so that a file directly under the root gives "/" and not an empty name.
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // The rename survives a power loss only once the folder itself is on disk. Failure is ignored
  // because the new file is already in place.
  fsync(fd);
  close(fd);
}

// The error code comes in as a value because close and unlink may change errno before it is
// printed. An fd of -1 means there is nothing left to close.
int ReportSaveFailure(const std::string &tmp, int fd, int err) {
  if (fd >= 0) close(fd);
  unlink(tmp.c_str());
  Display_Print("* DATABASE NOT SAVED %s: %s\n", g_path.c_str(), strerror(err));
  return 0;
}

}  // namespace

namespace db_detail {

DatabaseImage &Image() { return g_image; }

int64_t Now() { return g_clock ? g_clock() : static_cast<int64_t>(time(nullptr)); }

int32_t AddMinutes(int32_t value, int64_t minutes) {
  // Summed in 64 bits, then clamped: 2147483646 plus 1 stays 2147483646. Passing kDbNever itself
  // would bring it down to that value too and make it look like a real age, so callers test for it
  // first.
  int64_t v = static_cast<int64_t>(value) + minutes;
  // Stay below "never" so that an aged reading is never mistaken for none.
  if (v > kDbNever - 1) v = kDbNever - 1;
  if (v < INT32_MIN) v = INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace db_detail

DatabaseImage *Db_GetImage() { return &g_image; }

int Db_IsFirstRun() { return g_firstRun; }

// Opens nothing: the new path counts from the next open, load or save. A pointer obtained earlier
// from Db_GetPath must not be used after this.
void Db_SetPath(const char *path) { g_path = (path && *path) ? path : kDefaultPath; }

const char *Db_GetPath() { return g_path.c_str(); }

int Db_CheckCrc() { return ComputeCrc(&g_image) == g_image.crc ? 1 : 0; }

void Db_UpdateCrc() { g_image.crc = ComputeCrc(&g_image); }

// Clears the measured and the reported half together; the noise value is left as it was.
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

// Not a full wipe: names and frequencies, for example, keep their old contents behind a cleared
// inUse. Db_Open zeroes the whole image before calling this.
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
    // One byte holds only the low part of the slot, so slot 300 gets 44; use the array index to
    // identify a station.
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

// Holds g_fileLock throughout, and the mutex is not recursive, so nothing called from here may
// open, load or save.
void Db_Open() {
  std::lock_guard<std::mutex> lock(g_fileLock);
  g_loaded = 0;
  memset(&g_image, 0, sizeof(g_image));
  // The file is read and checked in a separate block, on the heap because it takes about 2 MB, so
  // a failed read never reaches the live image.
  auto scratch = std::make_unique<DatabaseImage>();
  const ReadResult r = ReadImageFile(g_path, scratch.get());
  if (r == ReadResult::kOk) {
    memcpy(&g_image, scratch.get(), sizeof(g_image));
    g_firstRun = 0;
    if (g_image.config.radioType == kRadioTypeSgc2000) {
      g_image.channels[0].inUse = 1;
      // 0x80 is bit 7, so channel 0 belongs to scan group 7 alone.
      g_image.channels[0].scanGroups = 0x80;
    } else {
      // Makes up for the minutes that passed since the saved time stamp.
      Db_AgeAtOpen();
    }
  } else {
    if (r != ReadResult::kMissing) KeepRejectedFile(r);
    Db_SetDefaults();
    g_firstRun = 1;
  }
  for (int i = 1; i < kDbChannelCount; ++i) {
    // Zero is what Db_SoundingTick takes as due, so saved countdowns do not carry over a restart.
    g_image.channels[i].soundCountdown = 0;
    g_image.channels[i].addedFlag = 1;
  }
  Db_SetCurrentChannel(1);
  g_loaded = 1;
}

// Replaces the image as it stands in the file, with no ageing and no reset of countdowns. On
// failure the live image stays unchanged and the file is not moved aside.
int Db_Load() {
  std::lock_guard<std::mutex> lock(g_fileLock);
  auto scratch = std::make_unique<DatabaseImage>();
  const ReadResult r = ReadImageFile(g_path, scratch.get());
  if (r != ReadResult::kOk) {
    Display_Print("* DATABASE NOT LOADED %s (%s)\n", g_path.c_str(), ReasonText(r));
    return 0;
  }
  memcpy(&g_image, scratch.get(), sizeof(g_image));
  return 1;
}

int Db_Save() {
  std::lock_guard<std::mutex> lock(g_fileLock);
  // Before Db_Open has finished, the image may be all zeros, and saving it would destroy a good
  // file.
  if (g_loaded != 1) return 0;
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
  // The umask can take bits away from the mode given to open; this sets it exactly.
  if (fchmod(fd, 0600) != 0) return ReportSaveFailure(tmp, fd, errno);
  if (!WriteAll(fd, snap.get(), sizeof(DatabaseImage))) return ReportSaveFailure(tmp, fd, errno ? errno : EIO);
  // The data must be on disk before the rename, or a crash could leave the real name on an
  // incomplete file.
  if (fsync(fd) != 0) return ReportSaveFailure(tmp, fd, errno);
  // A write error may surface only at close. The descriptor is not to be closed a second time,
  // hence the -1.
  if (close(fd) != 0) return ReportSaveFailure(tmp, -1, errno);
  auto renameFn = g_rename ? g_rename : &rename;
  // The rename swaps the files in one step, so the path holds either the old database or the
  // complete new one.
  if (renameFn(tmp.c_str(), g_path.c_str()) != 0) return ReportSaveFailure(tmp, -1, errno ? errno : EIO);
  SyncFolderOf(g_path);
  return 1;
}

void Db_SetClockForTest(int64_t (*now)()) { g_clock = now; }

void Db_SetRenameForTest(int (*renameFn)(const char *, const char *)) { g_rename = renameFn; }

// Resets memory only; a database file on disk stays.
void Db_ResetForTest() {
  std::lock_guard<std::mutex> lock(g_fileLock);
  memset(&g_image, 0, sizeof(g_image));
  g_loaded = 0;
  g_firstRun = 0;
  g_path = kDefaultPath;
  g_clock = nullptr;
  g_rename = nullptr;
  Db_SetSoundingStartForTest(nullptr);
  db_detail::ResetChannelState();
}
