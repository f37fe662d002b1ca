// IPv4 TCP for the station's small servers: a listening socket, waits that a
// stop request can interrupt, and sends that give up on a peer that stops
// reading. Addresses are IPv4 in network byte order, ports in host order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A stop signal for threads blocked in Tcp_Wait* (a pipe). Once woken it
// stays signalled until Clear, so every wait that follows returns at once.
class TcpWaker {
 public:
  TcpWaker();
  ~TcpWaker();
  TcpWaker(const TcpWaker &) = delete;
  TcpWaker &operator=(const TcpWaker &) = delete;

  bool Ok() const { return fds_[0] >= 0; }
  void Wake();
  void Clear();
  int ReadFd() const { return fds_[0]; }

 private:
  int fds_[2];
};

enum TcpWaitResult { TCP_READY = 1, TCP_TIMEOUT = 0, TCP_WOKEN = -1, TCP_FAILED = -2 };

// Opens a socket listening on address:port (port 0 takes a free one) with the
// given backlog. Returns the descriptor, or -1 with the reason in *error. The
// socket does not block: Tcp_Accept fails with EAGAIN when nobody waits.
int Tcp_Listen(uint32_t address, uint16_t port, int backlog, std::string *error);
// The port a socket is bound to, 0 when unknown.
uint16_t Tcp_LocalPort(int fd);
// Takes one waiting client. Returns its descriptor, or -1 (errno kept).
int Tcp_Accept(int listenFd, uint32_t *peerAddress, std::string *peerText);
// Waits until fd is readable (or has hung up), the waker fires, or timeoutMs
// passes (negative: no limit).
TcpWaitResult Tcp_WaitReadable(int fd, const TcpWaker &waker, int timeoutMs);
// The same for room to send (or a hang-up).
TcpWaitResult Tcp_WaitWritable(int fd, const TcpWaker &waker, int timeoutMs);
// One descriptor of a wait on several.
struct TcpWatch {
  int fd = -1;
  bool read = false;      // wait for input; otherwise only for a failure
  bool readable = false;  // out: input waits (or the peer ended its side)
  bool failed = false;    // out: the connection was reset or is closed both ways
  bool write = false;     // wait for room to send as well
  bool writable = false;  // out: a send would take bytes
};
constexpr int kTcpMostWatches = 64;
// Waits until one watch is ready, the waker fires, or timeoutMs passes
// (negative: no limit). TCP_READY sets the out fields of every watch. At most
// kTcpMostWatches watches.
TcpWaitResult Tcp_WaitAny(TcpWatch *watches, int count, const TcpWaker &waker, int timeoutMs);
// Up to size bytes: the count, 0 when the peer closed, -1 on an error.
long Tcp_Receive(int fd, void *buffer, size_t size);
// Sends every byte; gives up (false) when the peer is gone, when there was no
// room for timeoutMs, or when the waker fires.
bool Tcp_SendAll(int fd, const void *bytes, size_t size, int timeoutMs, const TcpWaker &waker);
void Tcp_Close(int fd);
// One send that never waits: the bytes taken, or -1.
long Tcp_TrySend(int fd, const void *bytes, size_t size);
// Keeps the kernel's buffer for unsent bytes small, so that a peer that stops
// reading is noticed after little more than that many bytes.
void Tcp_SetSendBuffer(int fd, int bytes);
// What TCP knows of the peer's reading: our bytes not yet acknowledged, and
// the receive window the peer now advertises (the free room in its buffer)
// with the unit the window is counted in. False when the kernel cannot say.
struct TcpPeerWindow {
  long unacked = 0;
  long window = 0;
  long unit = 1;
};
bool Tcp_PeerWindow(int fd, TcpPeerWindow *out);

// "a.b.c.d" of an address; Tcp_ParseAddress reads one (false if malformed).
std::string Tcp_AddressText(uint32_t address);
bool Tcp_ParseAddress(const char *text, uint32_t *address);
uint32_t Tcp_LoopbackAddress();  // 127.0.0.1
// This machine's name as its greetings give it ("localhost" when it has none).
std::string Tcp_HostName();
// Ends both directions of a connection (the descriptor stays open): a thread
// waiting on it sees the hang-up.
void Tcp_Shutdown(int fd);
// Ends our direction only: the peer reads what was sent, then the end.
void Tcp_ShutdownWrite(int fd);
