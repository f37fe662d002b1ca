/*
 * Drives serial ports through termios and modem-line ioctls, with port numbers mapped to device
 * paths by a process-wide table. Settings, handshaking and the DTR and RTS levels can be set while
 * a port is closed; they are kept in the object and put on the device by Open. On an open port the
 * same setters act on the device directly. Every method of a port takes its mutex, except the
 * private Apply helpers, which expect the caller to hold it and the descriptor to be open. The
 * device is non-blocking, so reads return what is there and writes wait in short, counted steps.
 */
#include "platform/serial_port.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Guards the path table. Open takes it while holding a port's own mutex, so code that holds this
// one must not go on to lock a port.
std::mutex g_pathMu;
std::map<int, std::string>& PathMap() {
  static std::map<int, std::string> m;
  return m;
}

// Only the listed rates are accepted; there is no rounding to a near one, so 14400 fails and *out
// is left unset.
bool BaudToSpeed(int baud, speed_t* out) {
  static const struct { int baud; speed_t speed; } kRates[] = {
      {50, B50},       {75, B75},       {110, B110},     {134, B134},
      {150, B150},     {200, B200},     {300, B300},     {600, B600},
      {1200, B1200},   {1800, B1800},   {2400, B2400},   {4800, B4800},
      {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600},
      {115200, B115200}, {230400, B230400},
  };
  for (const auto& r : kRates) {
    if (r.baud == baud) {
      *out = r.speed;
      return true;
    }
  }
  return false;
}

// Unix98 pseudo-terminal slaves use majors 136..143.
bool IsPtyDevice(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  unsigned maj = major(st.st_rdev);
  return maj >= 136 && maj <= 143;
}

}  // namespace

// Accepts exactly four comma-separated fields: baud, parity, data bits, stop bits. "9600, n,8,1"
// gives 9600, 'N', 8 and 1. *out is written only after every field has passed, so a refused text
// leaves it unchanged.
bool Serial_ParseSettings(const char* text, SerialSettings* out) {
  if (!text || !out) return false;
  char buf[64];
  size_t n = strlen(text);
  // The copy needs room for its terminator, so at most 63 characters are accepted.
  if (n == 0 || n >= sizeof buf) return false;
  memcpy(buf, text, n + 1);
  char* fields[4];
  int count = 0;
  char* p = buf;
  fields[count++] = p;
  for (; *p; ++p) {
    if (*p == ',') {
      // A fourth comma would start a fifth field, beyond the end of the array.
      if (count == 4) return false;
      *p = '\0';
      fields[count++] = p + 1;
    }
  }
  if (count != 4) return false;
  // Taken by reference, so that skipping leading spaces moves the stored pointer itself. A field
  // of spaces alone is refused.
  for (char*& f : fields) {
    while (*f == ' ') ++f;
    char* e = f + strlen(f);
    while (e > f && e[-1] == ' ') *--e = '\0';
    if (*f == '\0') return false;
  }
  char* end = nullptr;
  long baud = strtol(fields[0], &end, 10);
  speed_t sp;
  // The range is checked while the value is still a long, before the cast to int; a number too big
  // for strtol comes back as LONG_MAX and fails here too.
  if (*end != '\0' || baud <= 0 || baud > 4000000 || !BaudToSpeed(static_cast<int>(baud), &sp))
    return false;
  if (strlen(fields[1]) != 1) return false;
  char par = fields[1][0];
  if (par >= 'a' && par <= 'z') par = static_cast<char>(par - 'a' + 'A');
  // strchr would also match the terminating zero, but the length check above has ruled out an
  // empty field.
  if (!strchr("NEOMS", par)) return false;
  if (strlen(fields[2]) != 1 || fields[2][0] < '5' || fields[2][0] > '8') return false;
  if (strcmp(fields[3], "1") != 0 && strcmp(fields[3], "2") != 0) return false;
  out->baud = static_cast<int>(baud);
  out->parity = par;
  out->dataBits = fields[2][0] - '0';
  out->stopBits = fields[3][0] - '0';
  return true;
}

std::string Serial_GetPortPath(int port) {
  {
    std::lock_guard<std::mutex> lk(g_pathMu);
    auto it = PathMap().find(port);
    // A table entry wins for any number, even one below 1. Without an entry port 1 is /dev/ttyS0,
    // port 2 is /dev/ttyS1, and numbers below 1 have no device.
    if (it != PathMap().end()) return it->second;
  }
  if (port < 1) return std::string();
  return "/dev/ttyS" + std::to_string(port - 1);
}

void Serial_SetPortPath(int port, const char* path) {
  std::lock_guard<std::mutex> lk(g_pathMu);
  // A null or empty path removes the entry, which brings the default device name back.
  if (!path || !*path)
    PathMap().erase(port);
  else
    PathMap()[port] = path;
}

void Serial_ClearPortPaths() {
  std::lock_guard<std::mutex> lk(g_pathMu);
  PathMap().clear();
}

// Parses NUMBER=PATH and stores it: "3=/dev/ttyUSB0" maps port 3. The split is at the first '=',
// so the path may contain more of them. Repeating a number replaces the earlier path.
int Serial_ParsePortOption(const char* value) {
  if (!value) return -1;
  const char* eq = strchr(value, '=');
  if (!eq || eq == value || eq[1] == '\0') return -1;
  int port = 0;
  for (const char* p = value; p < eq; ++p) {
    if (*p < '0' || *p > '9') return -1;
    port = port * 10 + (*p - '0');
    // Checked after each digit, so a long run of digits is refused before the int can overflow.
    if (port > 255) return -1;
  }
  if (port < 1) return -1;
  Serial_SetPortPath(port, eq + 1);
  return 0;
}

bool Serial_IsPortNone(int port) { return Serial_GetPortPath(port) == "none"; }

SerialPort::~SerialPort() {
  std::lock_guard<std::mutex> lk(mu_);
  if (fd_ >= 0) {
    // The exclusive mark sits on the terminal, not on this descriptor, so it is taken off before
    // closing.
    ioctl(fd_, TIOCNXCL);
    close(fd_);
    fd_ = -1;
  }
}

void SerialPort::SetPortNumber(int port) {
  std::lock_guard<std::mutex> lk(mu_);
  port_ = port;
}

int SerialPort::PortNumber() const {
  std::lock_guard<std::mutex> lk(mu_);
  return port_;
}

int SerialPort::SetSettings(const char* text) {
  SerialSettings s;
  if (!Serial_ParseSettings(text, &s)) return SERIAL_ERR_SETTINGS;
  std::lock_guard<std::mutex> lk(mu_);
  std::string old = settings_;
  // ApplyTermios reads settings_, so the new text has to be stored before the call. If the device
  // refuses it, the old text is put back and applied again. On a closed port the text just waits
  // for Open.
  settings_ = text;
  if (fd_ >= 0) {
    int rc = ApplyTermios();
    if (rc != SERIAL_OK) {
      settings_ = old;
      ApplyTermios();
      return rc;
    }
  }
  return SERIAL_OK;
}

std::string SerialPort::Settings() const {
  std::lock_guard<std::mutex> lk(mu_);
  return settings_;
}

int SerialPort::SetHandshaking(int mode) {
  if (mode < SERIAL_HS_NONE || mode > SERIAL_HS_RTSCTS_XONXOFF) return SERIAL_ERR_BAD_ARG;
  std::lock_guard<std::mutex> lk(mu_);
  handshake_ = mode;
  return fd_ >= 0 ? ApplyTermios() : SERIAL_OK;
}

int SerialPort::Handshaking() const {
  std::lock_guard<std::mutex> lk(mu_);
  return handshake_;
}

bool Serial_BuildTermios(const SerialSettings& s, int handshake, struct termios* t) {
  speed_t sp;
  if (!t || !BaudToSpeed(s.baud, &sp)) return false;
  // Edits the structure it is given instead of filling a fresh one, so *t must already hold the
  // terminal's current attributes.
  cfmakeraw(t);
  t->c_cflag |= CLOCAL | CREAD;
  // Everything chosen below is cleared first; otherwise bits from earlier settings would survive,
  // such as PARODD after a change from odd to even parity.
  t->c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CMSPAR | CIBAUD);
  switch (s.dataBits) {
    case 5: t->c_cflag |= CS5; break;
    case 6: t->c_cflag |= CS6; break;
    case 7: t->c_cflag |= CS7; break;
    default: t->c_cflag |= CS8; break;
  }
  switch (s.parity) {
    case 'E': t->c_cflag |= PARENB; break;
    case 'O': t->c_cflag |= PARENB | PARODD; break;
    // CMSPAR makes the parity bit constant: with PARODD it is always 1 (mark), without it always 0
    // (space).
    case 'M': t->c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 'S': t->c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (s.stopBits == 2) t->c_cflag |= CSTOPB;
  t->c_iflag &= ~(IXON | IXOFF | IXANY);
  if (handshake == SERIAL_HS_XONXOFF || handshake == SERIAL_HS_RTSCTS_XONXOFF)
    t->c_iflag |= IXON | IXOFF;
  if (handshake == SERIAL_HS_RTSCTS || handshake == SERIAL_HS_RTSCTS_XONXOFF)
    t->c_cflag |= CRTSCTS;
  // With both at zero a read returns at once with whatever has arrived, possibly nothing.
  t->c_cc[VMIN] = 0;
  t->c_cc[VTIME] = 0;
  cfsetispeed(t, sp);
  cfsetospeed(t, sp);
  return true;
}

int SerialPort::ApplyTermios() {
  SerialSettings s;
  if (!Serial_ParseSettings(settings_.c_str(), &s)) return SERIAL_ERR_SETTINGS;
  struct termios t;
  if (tcgetattr(fd_, &t) != 0) return SERIAL_ERR_IO;
  if (!Serial_BuildTermios(s, handshake_, &t)) return SERIAL_ERR_SETTINGS;
  if (tcsetattr(fd_, TCSANOW, &t) != 0) {
    // A pseudo-terminal keeps 8 bits without parity whatever is asked, and
    // the C library reports that as EINVAL; the rest was applied.
    if (pty_ && errno == EINVAL) return SERIAL_OK;
    return SERIAL_ERR_SETTINGS;
  }
  return SERIAL_OK;
}

int SerialPort::ApplyLine(int bit, bool on) {
  int b = bit;
  // These requests set or clear only the bits passed in, so changing RTS leaves DTR as it is.
  if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &b) == 0) return SERIAL_OK;
  if (pty_) return SERIAL_OK;  // no modem lines on a pseudo-terminal
  return SERIAL_ERR_IO;
}

int SerialPort::Open() {
  std::lock_guard<std::mutex> lk(mu_);
  if (fd_ >= 0) return SERIAL_ERR_ALREADY_OPEN;
  std::string path = Serial_GetPortPath(port_);
  // Records the reason for OpenFailure and passes the code through. The text starts with the path,
  // or with the port number when there is no path.
  auto fail = [&](int rc, const char* why) {
    openFailure_ = (path.empty() ? "port " + std::to_string(port_) : path) + ": " + why;
    return rc;
  };
  if (path.empty()) return fail(SERIAL_ERR_OPEN, "no device for this port number");
  if (path == "none") return fail(SERIAL_ERR_OPEN, "left closed (--port N=none)");
  // O_NOCTTY keeps the device from becoming the controlling terminal. O_NONBLOCK keeps the open
  // from waiting for a carrier and stays in force for Read and Write.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(SERIAL_ERR_OPEN, strerror(errno));
  if (!isatty(fd)) {
    close(fd);
    return fail(SERIAL_ERR_OPEN, "not a serial device");
  }
  // Exclusive: flock keeps out every other opener (root too); TIOCEXCL
  // also keeps out other programs that do not lock.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved because close may overwrite errno before the message is built.
    const int err = errno;
    close(fd);
    return fail(SERIAL_ERR_OPEN, err == EWOULDBLOCK ? "in use by another port or program" : strerror(err));
  }
  // The Apply helpers work on fd_ and pty_, so both are set before them; each failure from here on
  // must close the descriptor and reset fd_ to -1.
  fd_ = fd;
  pty_ = IsPtyDevice(fd);
  // Idle lines first, before settings or traffic.
  if (ApplyLine(TIOCM_DTR, dtr_) != SERIAL_OK || ApplyLine(TIOCM_RTS, rts_) != SERIAL_OK) {
    const int err = errno;
    close(fd_);
    fd_ = -1;
    return fail(SERIAL_ERR_IO, (std::string("cannot set the modem lines: ") + strerror(err)).c_str());
  }
  ioctl(fd_, TIOCEXCL);
  int rc = ApplyTermios();
  if (rc != SERIAL_OK) {
    ioctl(fd_, TIOCNXCL);
    close(fd_);
    fd_ = -1;
    return fail(rc, ("settings " + settings_ + " refused").c_str());
  }
  // Bytes queued before the settings took effect are thrown away in both directions.
  tcflush(fd_, TCIOFLUSH);
  break_ = false;
  openFailure_.clear();
  return SERIAL_OK;
}

std::string SerialPort::OpenFailure() const {
  std::lock_guard<std::mutex> lk(mu_);
  return openFailure_;
}

int SerialPort::Close() {
  std::lock_guard<std::mutex> lk(mu_);
  if (fd_ < 0) return SERIAL_ERR_NOT_OPEN;
  // A break still being sent is ended first, so the line is not left in that state. The RTS and
  // DTR levels are kept, and the next Open applies them again.
  if (break_) ioctl(fd_, TIOCCBRK);
  break_ = false;
  ioctl(fd_, TIOCNXCL);
  close(fd_);
  fd_ = -1;
  return SERIAL_OK;
}

bool SerialPort::IsOpen() const {
  std::lock_guard<std::mutex> lk(mu_);
  return fd_ >= 0;
}

bool SerialPort::IsPseudoTerminal() const {
  std::lock_guard<std::mutex> lk(mu_);
  // pty_ keeps its value from the last Open, so it counts only while the port is open.
  return fd_ >= 0 && pty_;
}

int SerialPort::SetRts(bool on) {
  std::lock_guard<std::mutex> lk(mu_);
  if (fd_ >= 0) {
    int rc = ApplyLine(TIOCM_RTS, on);
    // A refused change leaves rts_ at its former value, so Rts() does not report a level the
    // device rejected. On a closed port the level is only remembered.
    if (rc != SERIAL_OK) return rc;
  }
  rts_ = on;
  return SERIAL_OK;
}

int SerialPort::SetDtr(bool on) {
  std::lock_guard<std::mutex> lk(mu_);
  if (fd_ >= 0) {
    int rc = ApplyLine(TIOCM_DTR, on);
    if (rc != SERIAL_OK) return rc;
  }
  dtr_ = on;
  return SERIAL_OK;
}

int SerialPort::SetBreak(bool on) {
  std::lock_guard<std::mutex> lk(mu_);
  // Unlike RTS and DTR, a break is not remembered for a closed port.
  if (fd_ < 0) return SERIAL_ERR_NOT_OPEN;
  if (ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) != 0 && !pty_) return SERIAL_ERR_IO;
  break_ = on;
  return SERIAL_OK;
}

bool SerialPort::Rts() const {
  std::lock_guard<std::mutex> lk(mu_);
  return rts_;
}

bool SerialPort::Dtr() const {
  std::lock_guard<std::mutex> lk(mu_);
  return dtr_;
}

bool SerialPort::Break() const {
  std::lock_guard<std::mutex> lk(mu_);
  return break_;
}

void SerialPort::SetDropWhenFull(bool on) {
  std::lock_guard<std::mutex> lk(mu_);
  dropWhenFull_ = on;
}

// Returns SERIAL_OK only when every byte has been handed to the driver. After an error part of the
// data may already be out, and the count is not reported. The port's mutex is held throughout, so
// other calls on this port wait, too.
int SerialPort::Write(const uint8_t* bytes, size_t len) {
  std::lock_guard<std::mutex> lk(mu_);
  if (fd_ < 0) return SERIAL_ERR_NOT_OPEN;
  if (!bytes && len) return SERIAL_ERR_BAD_ARG;
  size_t done = 0;
  // Counts waits over the whole call; progress in between does not reset it.
  int waits = 0;
  while (done < len) {
    ssize_t n = ::write(fd_, bytes + done, len - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // In drop mode a full buffer gives SERIAL_ERR_FULL at once if nothing was written, otherwise
    // after 5 waits of up to 20 ms, about 100 ms.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && dropWhenFull_) {
      // Nothing of it went out: drop it whole. A piece already out gets a
      // short wait for the rest so the peer does not see half a frame.
      if (done == 0 || waits >= 5) return SERIAL_ERR_FULL;
    }
    // Without drop mode the limit is 50 waits of up to 20 ms, about one second in total, and then
    // the write fails with SERIAL_ERR_IO.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waits < 50) {
      // Output buffer full (handshaking or a slow line): wait a little.
      struct pollfd p = {fd_, POLLOUT, 0};
      poll(&p, 1, 20);
      ++waits;
      continue;
    }
    return SERIAL_ERR_IO;
  }
  return SERIAL_OK;
}

int SerialPort::InBufferCount() {
  std::lock_guard<std::mutex> lk(mu_);
  if (fd_ < 0) return SERIAL_ERR_NOT_OPEN;
  int n = 0;
  if (ioctl(fd_, FIONREAD, &n) != 0) return SERIAL_ERR_IO;
  return n;
}

// Returns the number of bytes read, which may be less than max. 0 means nothing is waiting and is
// not an error; a null buffer or a max of 0 gives the same answer.
int SerialPort::Read(uint8_t* buf, size_t max) {
  std::lock_guard<std::mutex> lk(mu_);
  if (fd_ < 0) return SERIAL_ERR_NOT_OPEN;
  if (!buf || max == 0) return 0;
  for (;;) {
    ssize_t n = ::read(fd_, buf, max);
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return SERIAL_ERR_IO;
  }
}
