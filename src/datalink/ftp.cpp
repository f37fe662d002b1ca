#include "datalink/ftp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/api_queue.h"
#include "core/crc16.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "datalink/transfer_cipher.h"

namespace {

// Where received files go, inside the station folder.
constexpr const char *kDownloadFolder = "download";
// What the reply names them as: peers expect the backslash.
constexpr const char *kReplyFolder = "download\\";

struct FtpModule {
  std::mutex lock;  // the dialog's thread sets, the engine worker reads
  int mode = FTP_MODE_ALE_DBM;
  std::string path;
  std::string destination;
  int counter = 0;
  FtpHooks hooks;
};

FtpModule &F() {
  static FtpModule m;
  return m;
}

FtpHooks Hooks() {
  std::lock_guard<std::mutex> g(F().lock);
  return F().hooks;
}

int Mode() {
  std::lock_guard<std::mutex> g(F().lock);
  return F().mode;
}

int DataTransport() { return Mode() == FTP_MODE_FS1052 ? TRANSPORT_FS1052 : TRANSPORT_DBM_BINARY; }
// A file that came over the data link is answered over it, whatever this
// station's own mode: an ALE DTM reply would cross the sender's next
// data-link transmission on the channel.
thread_local bool t_overDataLink = false;
int ReplyTransport() {
  return Mode() == FTP_MODE_FS1052 || t_overDataLink ? TRANSPORT_FS1052 : TRANSPORT_DTM_BINARY;
}

// The cipher switch and keys of the moment; the keys are wiped by the caller.
bool CipherOn(uint8_t keys[24]) {
  const ConfigRecord *c = Db_GetConfig();
  if (!c || c->transferCipherEnabled == 0) return false;
  std::memcpy(keys, c->transferKeys, 24);
  return true;
}

void Encipher(uint8_t *bytes, size_t length, bool decipher) {
  uint8_t keys[24] = {};
  const bool on = CipherOn(keys);
  if (decipher) TransferCipher_Decrypt(on, keys, bytes, length);
  else TransferCipher_Encrypt(on, keys, bytes, length);
  explicit_bzero(keys, sizeof keys);
}

int SendPayload(std::vector<uint8_t> &payload, const std::string &path, const char *address, size_t fileBytes) {
  Encipher(payload.data() + 1, payload.size() - 1, false);
  PayloadRequest r{};
  r.arq = 1;
  r.priority = 0;
  {
    std::lock_guard<std::mutex> g(F().lock);
    r.messageId = F().counter++;
  }
  r.transport = DataTransport();
  std::snprintf(r.destination, sizeof r.destination, "%s", address ? address : "");
  r.length = static_cast<int>(payload.size());
  r.data = payload.data();
  const size_t cut = path.find_last_of("/\\");
  std::snprintf(r.label, sizeof r.label, "%s", path.substr(cut == std::string::npos ? 0 : cut + 1).c_str());
  r.contentBytes = static_cast<int>(fileBytes);
  return Payload_Send(&r);
}

// "OK download\NAME" or "FAIL ...", not enciphered.
void SendReply(const char *verdict, const std::string &path) {
  const FtpHooks h = Hooks();
  if (h.setAckRequestFlag) h.setAckRequestFlag(1);
  if (h.setInlinkFlag) h.setInlinkFlag(1);
  std::vector<uint8_t> reply;
  reply.push_back(PID_TRANSFER_REPLY);
  const std::string text = std::string(verdict) + " " + path;
  reply.insert(reply.end(), text.begin(), text.end());
  reply.push_back(0);
  PayloadRequest r{};
  r.arq = 1;
  r.transport = ReplyTransport();
  r.length = static_cast<int>(reply.size());
  r.data = reply.data();
  if (Payload_Send(&r) < 0)
    Display_Print("[%s][LOCAL][ERROR] FTP reply %s not sent\n", Display_TimeStamp(), Display_Escape(text.data(), text.size(), false).c_str());
}

// Errors the next save is made to meet, for tests (0: none).
std::atomic<int> g_createErrno{0}, g_writeErrno{0};

// Why a file could not be written, in the operator's words.
std::string Cause(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT: return "disk full";
    case EACCES:
    case EPERM: return "no permission";
    case EROFS: return "read-only file system";
    default: {
      std::string s = strerror(err);
      if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
      return s;
    }
  }
}

// What stands under a name where a file was to go.
std::string InTheWay(const struct stat &st) {
  if (S_ISLNK(st.st_mode)) return "a symbolic link is in the way";
  if (S_ISDIR(st.st_mode)) return "a folder is in the way";
  return "something other than a file is in the way";
}

// The download folder, opened without following a link in its place.
int OpenDownloadFolder(std::string *why) {
  int fd = open(kDownloadFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    if (mkdir(kDownloadFolder, 0755) != 0 && errno != EEXIST) {
      *why = Cause(errno);
      return -1;
    }
    fd = open(kDownloadFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0) {
    const int err = errno;
    struct stat st{};
    if ((err == ELOOP || err == ENOTDIR) && lstat(kDownloadFolder, &st) == 0)
      *why = std::string(S_ISLNK(st.st_mode) ? "the download folder is a symbolic link"
                                             : "the download folder is not a folder");
    else
      *why = Cause(err);
  }
  return fd;
}

// A temporary name in download/, created with O_EXCL: the file is written
// whole under it and only then renamed over the final name.
int CreateTemporary(int dir, std::string *tempName) {
  static std::atomic<unsigned> counter{0};
  if (const int err = g_createErrno.exchange(0)) {
    errno = err;
    return -1;
  }
  for (int tries = 0; tries < 100; ++tries) {
    char name[64];
    std::snprintf(name, sizeof name, ".receiving-%ld-%u.part", static_cast<long>(getpid()), ++counter);
    const int fd = openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      *tempName = name;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

ssize_t WriteSome(int fd, const uint8_t *bytes, size_t n) {
  if (const int err = g_writeErrno.exchange(0)) {
    errno = err;
    return -1;
  }
  return write(fd, bytes, n);
}

// Writes the whole file, then puts it in place in one step: a failure leaves
// the earlier file of that name as it was, and a hard link planted under the
// name is replaced, never written through. A symbolic link there is refused.
// On failure *why says what stood in the way.
bool WriteFile(const std::string &name, const uint8_t *bytes, size_t length, std::string *why) {
  const int dir = OpenDownloadFolder(why);
  if (dir < 0) return false;
  struct stat st{};
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
    *why = InTheWay(st);
    close(dir);
    return false;
  }
  std::string temp;
  const int fd = CreateTemporary(dir, &temp);
  if (fd < 0) {
    *why = Cause(errno);
    close(dir);
    return false;
  }
  size_t done = 0;
  int err = 0;
  while (done < length) {
    const ssize_t n = WriteSome(fd, bytes + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;  // nothing written and no error: no room
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (err == 0 && fsync(fd) != 0) err = errno;
  if (close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && renameat(dir, temp.c_str(), dir, name.c_str()) != 0) {
    err = errno;
    // Something took the name meanwhile.
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) *why = InTheWay(st);
  }
  if (err != 0) {
    if (why->empty()) *why = Cause(err);
    unlinkat(dir, temp.c_str(), 0);
  } else {
    fsync(dir);  // the new name itself survives a power cut
  }
  close(dir);
  return err == 0;
}

void SaveFile(const uint8_t *bytes, int count) {
  std::vector<uint8_t> p(bytes, bytes + count);
  Encipher(p.data() + 1, p.size() - 1, true);
  const FtpHooks h = Hooks();
  // The reply goes back to the sender.
  if (h.setDataAddress && h.lastCaller) {
    const char *caller = h.lastCaller();
    h.setDataAddress(caller ? caller : "");
  }
  // Identifier, at least a NUL for the name, and the CRC.
  if (p.size() < 4 || Crc16_Block(p.data(), p.size()) != 0) {
    Display_Print("[%s][LOCAL]FTP CRC failure\n", Display_TimeStamp());
    SendReply("FAIL", "");
    return;
  }
  const size_t body = p.size() - 2;  // before the CRC
  const void *nul = std::memchr(p.data() + 1, 0, body - 1);
  if (!nul) {
    Display_Print("[%s][LOCAL]FTP file name missing\n", Display_TimeStamp());
    SendReply("FAIL", "");
    return;
  }
  const size_t nameEnd = static_cast<size_t>(static_cast<const uint8_t *>(nul) - p.data());
  const std::string name = Ftp_PlainName(reinterpret_cast<const char *>(p.data() + 1), nameEnd - 1);
  if (name.empty()) {
    Display_Print("[%s][LOCAL]FTP File name refused: %s\n", Display_TimeStamp(),
                  Display_Shown(reinterpret_cast<const char *>(p.data() + 1), nameEnd - 1, 64).c_str());
    SendReply("FAIL", kReplyFolder);
    return;
  }
  const std::string shown = std::string(kReplyFolder) + name;
  std::string why;
  if (!WriteFile(name, p.data() + nameEnd + 1, body - nameEnd - 1, &why)) {
    // The cause beside the failure, so that the operator can mend it.
    Display_Print("[%s][LOCAL]FTP File open failure: %s/%s: %s\n", Display_TimeStamp(), kDownloadFolder,
                  Display_Shown(name.data(), name.size(), 64).c_str(), why.c_str());
    SendReply("FAIL", shown);
    return;
  }
  Display_Print("[%s][LOCAL][SAVED] %s/%s\n", Display_TimeStamp(), kDownloadFolder, name.c_str());
  SendReply("OK", shown);
}

}  // namespace

void Ftp_SetHooks(const FtpHooks &hooks) {
  std::lock_guard<std::mutex> g(F().lock);
  F().hooks = hooks;
}

void Ftp_SelectAleDbm() {
  std::lock_guard<std::mutex> g(F().lock);
  F().mode = FTP_MODE_ALE_DBM;
}

void Ftp_SelectFs1052() {
  std::lock_guard<std::mutex> g(F().lock);
  F().mode = FTP_MODE_FS1052;
}

int Ftp_GetTransportMode() { return Mode(); }

void Ftp_SetFileName(const char *path) {
  std::lock_guard<std::mutex> g(F().lock);
  F().path = path ? path : "";
}

void Ftp_SetDestination(const char *address) {
  std::string a = address ? address : "";
  FtpHooks h;
  {
    std::lock_guard<std::mutex> g(F().lock);
    F().destination = a;
    h = F().hooks;
  }
  if (h.setDataAddress) h.setDataAddress(a.c_str());
}

int Ftp_QueueTransfer() {
  std::string path, address;
  FtpHooks h;
  {
    std::lock_guard<std::mutex> g(F().lock);
    path = F().path;
    address = F().destination;
    h = F().hooks;
  }
  if (address.empty() || path.empty() || !h.isKnownStation || !h.isKnownStation(address.c_str())) return 0;
  if (h.setAckRequestFlag) h.setAckRequestFlag(1);
  if (h.setInlinkFlag) h.setInlinkFlag(1);
  ApiEvent *ev = Api_AllocEvent(static_cast<int>(path.size()) + 1);
  if (!ev) return 0;
  std::memset(ev, 0, sizeof(ApiEvent));
  ev->type = API_EV_FILE_TRANSFER;
  std::snprintf(ev->addresses[0], API_ADDRESS_SIZE, "%s", address.c_str());
  ev->addressCount = 1;
  ev->length = static_cast<int>(path.size()) + 1;
  std::memcpy(ev->payload, path.c_str(), path.size() + 1);
  return Api_PostEvent(ev);
}

bool Ftp_BuildPayload(const std::string &name, const uint8_t *bytes, size_t length, std::vector<uint8_t> *out) {
  out->clear();
  if (name.empty() || 1 + name.size() + 1 + length + 2 > FTP_MAX_PAYLOAD) return false;
  out->reserve(1 + name.size() + 1 + length + 2);
  out->push_back(PID_FILE_TRANSFER);
  out->insert(out->end(), name.begin(), name.end());
  out->push_back(0);
  out->insert(out->end(), bytes, bytes + length);
  const uint16_t crc = Crc16_Block(out->data(), out->size());
  out->push_back(static_cast<uint8_t>(crc >> 8));
  out->push_back(static_cast<uint8_t>(crc & 0xFF));
  return true;
}

std::string Ftp_PlainName(const char *sent, size_t length) {
  std::string s(sent, length);
  const size_t cut = s.find_last_of("/\\");
  if (cut != std::string::npos) s = s.substr(cut + 1);
  // "C:name" keeps no drive.
  if (s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'))) s = s.substr(2);
  if (s.empty() || s == "." || s == ".." || s.size() > FTP_MAX_NAME) return "";
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return "";
  return s;
}

void Ftp_SendFile(ApiEvent *ev) {
  if (!ev || ev->length <= 0) return;
  const std::string path(ev->payload, strnlen(ev->payload, static_cast<size_t>(ev->length)));
  char address[API_ADDRESS_SIZE + 1] = "";
  if (ev->addressCount > 0) std::snprintf(address, sizeof address, "%.*s", API_ADDRESS_SIZE, ev->addresses[0]);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // The operator needs the reason to mend it: missing, no permission, ...
    Display_Print("[%s][LOCAL]Unable to open File %s: %s\n", Display_TimeStamp(), path.c_str(), strerror(errno));
    return;
  }
  const FtpHooks h = Hooks();
  if (h.setTerminatorThisIs) h.setTerminatorThisIs();
  const size_t cut = path.find_last_of("/\\");
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  if (name.empty()) {
    Display_Print("[%s][LOCAL][ERROR] FTP %s names no file\n", Display_TimeStamp(), path.c_str());
    close(fd);
    return;
  }
  // Up to the largest payload is read; more would not be sent anyway.
  std::vector<uint8_t> bytes(FTP_MAX_PAYLOAD);
  size_t got = 0;
  int readError = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readError = errno;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (readError != 0) {
    Display_Print("[%s][LOCAL]Unable to open File %s: %s\n", Display_TimeStamp(), path.c_str(), strerror(readError));
    return;
  }
  std::vector<uint8_t> payload;
  if (!Ftp_BuildPayload(name, bytes.data(), got, &payload)) {
    Display_Print("[%s][LOCAL][ERROR] FTP File too large > %d Transfer failed\n", Display_TimeStamp(),
                  static_cast<int>(got));
    return;
  }
  if (!(h.isLinkedAndQuiet && h.isLinkedAndQuiet() == 1) && h.placeCall && address[0]) {
    char *list[1] = {address};
    h.placeCall(list, 1, "");
  }
  if (SendPayload(payload, path, address, got) < 0) {
    Display_Print("[%s][LOCAL][ERROR] FTP File %s not sent\n", Display_TimeStamp(), path.c_str());
    return;
  }
  Display_Print("[%s][LOCAL][SENDING] %s\n", Display_TimeStamp(), path.c_str());
}

void Ftp_OnReceiveOverDataLink(const uint8_t *bytes, int count) {
  t_overDataLink = true;
  Ftp_OnReceive(bytes, count);
  t_overDataLink = false;
}

void Ftp_OnReceive(const uint8_t *bytes, int count) {
  if (!bytes || count <= 0) return;
  if (bytes[0] == PID_FILE_TRANSFER) {
    SaveFile(bytes, count);
  } else if (bytes[0] == PID_TRANSFER_REPLY) {
    const char *text = reinterpret_cast<const char *>(bytes + 1);
    const size_t n = strnlen(text, static_cast<size_t>(count - 1));
    Display_Print("[%s][REMOTE][TRANSFER] %s\n", Display_TimeStamp(), Display_Shown(text, n, 255).c_str());
  }
}

void Ftp_FailNextSaveForTest(int createErrno, int writeErrno) {
  g_createErrno = createErrno;
  g_writeErrno = writeErrno;
}

void Ftp_ResetForTest() {
  std::lock_guard<std::mutex> g(F().lock);
  F().mode = FTP_MODE_ALE_DBM;
  F().path.clear();
  F().destination.clear();
  F().counter = 0;
  g_createErrno = g_writeErrno = 0;
}
