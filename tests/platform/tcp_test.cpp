/*
 * Runs the TCP layer over real sockets on the loopback address, with both ends in one process.
 * Listeners are opened on port 0, which lets the system pick a free port, and the test reads the
 * number back before connecting a plain client socket to it. Waits take a TcpWaker, through which
 * another thread can end them, and their result tells readable, timed out and woken apart.
 */
#include "platform/tcp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {
// The system completes the connection from the listener's backlog, so this returns before anyone
// accepts. That is what lets one thread connect first and call Tcp_Accept afterwards.
int Connect(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST(PlatformTcp, AddressesReadAndPrint) {
  uint32_t a = 0;
  ASSERT_TRUE(Tcp_ParseAddress("192.168.1.20", &a));
  // The address is held in network byte order: its bytes in memory run in the order they are
  // printed, whatever the machine's own order.
  const uint8_t *b = reinterpret_cast<const uint8_t *>(&a);
  EXPECT_EQ(b[0], 192);
  EXPECT_EQ(b[3], 20);
  EXPECT_EQ(Tcp_AddressText(a), "192.168.1.20");
  EXPECT_EQ(Tcp_AddressText(Tcp_LoopbackAddress()), "127.0.0.1");
  for (const char *bad : {"", "1.2.3", "256.1.1.1", "a.b.c.d", "1.2.3.4 "}) EXPECT_FALSE(Tcp_ParseAddress(bad, &a)) << bad;
}

TEST(PlatformTcpThreaded, ListenAcceptSendReceive) {
  std::string error;
  const int listener = Tcp_Listen(Tcp_LoopbackAddress(), 0, 1, &error);
  ASSERT_GE(listener, 0) << error;
  const uint16_t port = Tcp_LocalPort(listener);
  ASSERT_NE(port, 0);
  const int client = Connect(port);
  ASSERT_GE(client, 0);
  TcpWaker waker;
  ASSERT_EQ(Tcp_WaitReadable(listener, waker, 5000), TCP_READY);
  uint32_t peer = 0;
  std::string peerText;
  const int served = Tcp_Accept(listener, &peer, &peerText);
  ASSERT_GE(served, 0);
  EXPECT_EQ(peer, Tcp_LoopbackAddress());
  // rfind with position 0 matches only at the start. The port after the colon is picked by the
  // system for the client and cannot be known here.
  EXPECT_EQ(peerText.rfind("127.0.0.1:", 0), 0u) << peerText;

  ASSERT_TRUE(Tcp_SendAll(served, "hello\n", 6, 1000, waker));
  char buf[16] = {};
  ASSERT_EQ(recv(client, buf, sizeof buf, 0), 6);
  EXPECT_STREQ(buf, "hello\n");

  ASSERT_EQ(send(client, "abc", 3, 0), 3);
  ASSERT_EQ(Tcp_WaitReadable(served, waker, 5000), TCP_READY);
  EXPECT_EQ(Tcp_Receive(served, buf, sizeof buf), 3);
  close(client);
  // A closed peer makes the socket readable too, and only the receive, with its 0, tells that
  // apart from data.
  ASSERT_EQ(Tcp_WaitReadable(served, waker, 5000), TCP_READY);
  EXPECT_EQ(Tcp_Receive(served, buf, sizeof buf), 0);  // the peer closed
  Tcp_Close(served);
  Tcp_Close(listener);
}

TEST(PlatformTcpThreaded, WakerEndsAWaitAtOnceAndStaysSignalled) {
  std::string error;
  const int listener = Tcp_Listen(Tcp_LoopbackAddress(), 0, 1, &error);
  ASSERT_GE(listener, 0);
  TcpWaker waker;
  EXPECT_EQ(Tcp_WaitReadable(listener, waker, 0), TCP_TIMEOUT);
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    waker.Wake();
  });
  EXPECT_EQ(Tcp_WaitReadable(listener, waker, -1), TCP_WOKEN);
  stopper.join();
  // The wake-up lasts until Clear, so a wait that begins after Wake also ends at once. Nobody
  // connects here, so without it this wait, which has no time limit, would hang.
  EXPECT_EQ(Tcp_WaitReadable(listener, waker, -1), TCP_WOKEN);
  waker.Clear();
  EXPECT_EQ(Tcp_WaitReadable(listener, waker, 0), TCP_TIMEOUT);
  Tcp_Close(listener);
}

TEST(PlatformTcp, ListeningTwiceOnOnePortFailsWithTheReason) {
  std::string error;
  const int first = Tcp_Listen(Tcp_LoopbackAddress(), 0, 1, &error);
  ASSERT_GE(first, 0);
  EXPECT_EQ(Tcp_Listen(Tcp_LoopbackAddress(), Tcp_LocalPort(first), 1, &error), -1);
  EXPECT_EQ(error, std::strerror(EADDRINUSE));
  Tcp_Close(first);
}

TEST(PlatformTcpThreaded, SendGivesUpOnAPeerThatDoesNotRead) {
  std::string error;
  const int listener = Tcp_Listen(Tcp_LoopbackAddress(), 0, 1, &error);
  ASSERT_GE(listener, 0);
  const int client = Connect(Tcp_LocalPort(listener));
  ASSERT_GE(client, 0);
  const int served = Tcp_Accept(listener, nullptr, nullptr);
  ASSERT_GE(served, 0);
  const int small = 4096;
  setsockopt(served, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  setsockopt(client, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  TcpWaker waker;
  const std::string block(1 << 20, 'x');  // far more than both buffers hold
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(Tcp_SendAll(served, block.data(), block.size(), 200, waker));
  // Shows that the send ran into its 200 ms limit and did not fail at once for some other reason.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(200));
  close(client);
  Tcp_Close(served);
  Tcp_Close(listener);
}
}  // namespace
