// One TCP service with a small line-echo session: its client's life, the
// idle limit, and a stop that does not wait for a silent client.
#include "datalink/tcp_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/display/display.h"
#include "platform/sleep.h"
#include "gateway_test_util.h"

namespace {

// Greets "hi", echoes each piece, and ends the session on "bye".
class EchoSession : public TcpSession {
 public:
  explicit EchoSession(TcpService &service) : service_(service) {}
  bool OnOpen(int fd, const std::string &, uint32_t) override {
    fd_ = fd;
    ++opened;
    return Tcp_SendAll(fd_, "hi\n", 3, 1000, service_.Waker());
  }
  bool OnBytes(const char *bytes, size_t count) override {
    const std::string text(bytes, count);
    {
      std::lock_guard<std::mutex> g(lock);
      received += text;
    }
    if (text.find('\n') != std::string::npos) Progress();
    return Tcp_SendAll(fd_, bytes, count, 1000, service_.Waker()) && text.find("bye") == std::string::npos;
  }
  void OnClose() override { ++closed; }
  std::atomic<int> opened{0};
  std::atomic<int> closed{0};
  std::mutex lock;
  std::string received;

 private:
  TcpService &service_;
  int fd_ = -1;
};

class TcpServiceThreaded : public ::testing::Test {
 protected:
  void SetUp() override { Display_ResetForTest(); }
  void TearDown() override {
    service_.Stop();
    Display_ResetForTest();
  }
  bool Start(int idleMs = -1, int sessionMs = -1) {
    TcpServiceConfig c;
    c.name = "TEST";
    c.address = Tcp_LoopbackAddress();
    c.idleTimeoutMs = idleMs;
    c.sessionLimitMs = sessionMs;
    c.busyReply = "BUSY\n";
    return service_.Start(c, &session_);
  }
  TcpService service_;
  EchoSession session_{service_};
};

TEST_F(TcpServiceThreaded, ServesOneClientAfterAnother) {
  ASSERT_TRUE(Start());
  ASSERT_NE(service_.Port(), 0);
  {
    gwtest::RawClient a(service_.Port());
    EXPECT_EQ(a.Read(3), "hi\n");
    a.Send("one\n");
    EXPECT_EQ(a.Read(4), "one\n");
    a.Send("bye\n");
    EXPECT_EQ(a.Read(4), "bye\n");
    EXPECT_TRUE(a.ClosedByPeer());  // the session ended it
  }
  gwtest::RawClient b(service_.Port());
  EXPECT_EQ(b.Read(3), "hi\n");
  b.Close();
  // The service notices the client leaving and is ready for the next.
  gwtest::RawClient c(service_.Port());
  EXPECT_EQ(c.Read(3), "hi\n");
  EXPECT_EQ(session_.opened.load(), 3);
  EXPECT_GE(session_.closed.load(), 2);
}

TEST_F(TcpServiceThreaded, SilentClientIsClosedAfterTheIdleLimit) {
  ASSERT_TRUE(Start(300));
  gwtest::RawClient a(service_.Port());
  EXPECT_EQ(a.Read(3), "hi\n");
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(a.ClosedByPeer());
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
  EXPECT_NE(Display_GetEventText().find("TEST closed idle connection from 127.0.0.1:"), std::string::npos);
}

TEST_F(TcpServiceThreaded, StopEndsAWaitingServiceAtOnce) {
  ASSERT_TRUE(Start());
  gwtest::RawClient a(service_.Port());
  EXPECT_EQ(a.Read(3), "hi\n");
  // The thread is blocked waiting for this silent client; no idle limit.
  const auto t0 = std::chrono::steady_clock::now();
  service_.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(3000));
  EXPECT_FALSE(service_.Running());
  EXPECT_EQ(service_.Port(), 0);
  EXPECT_TRUE(a.ClosedByPeer());
  EXPECT_EQ(session_.closed.load(), 1);
  // And it can start again.
  ASSERT_TRUE(Start());
  gwtest::RawClient b(service_.Port());
  EXPECT_EQ(b.Read(3), "hi\n");
}
// A client that comes while another is served gets the one busy line and
// the end at once; nothing it sent reaches the session.
TEST_F(TcpServiceThreaded, TheNextClientIsToldAtOnceAndNothingItSendsIsTaken) {
  ASSERT_TRUE(Start());
  gwtest::RawClient a(service_.Port());
  EXPECT_EQ(a.Read(3), "hi\n");
  for (int i = 0; i < 3; ++i) {
    gwtest::RawClient b(service_.Port());
    ASSERT_TRUE(b.Send("taken?\n"));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(b.ReadUntil("\n", 2000), "BUSY\n");
    EXPECT_TRUE(b.ClosedByPeer(2000));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1500));
  }
  a.Send("one\n");
  EXPECT_EQ(a.Read(4), "one\n");
  EXPECT_EQ(session_.opened.load(), 1);
  {
    std::lock_guard<std::mutex> g(session_.lock);
    EXPECT_EQ(session_.received, "one\n");
  }
  // One console line for the first refusal; those within a second after it
  // are counted into the next line.
  const std::string log = Display_GetEventText();
  const std::string refused = "TEST refused connection from 127.0.0.1:";
  EXPECT_NE(log.find(refused), std::string::npos) << log;
  EXPECT_NE(log.find("(busy with 127.0.0.1:"), std::string::npos) << log;
}

// The idle limit counts whole lines: bytes that never end a line do not keep
// the client; lines do, until the session limit.
TEST_F(TcpServiceThreaded, IdleLimitCountsLinesAndTheSessionLimitEndsEvenABusyClient) {
  ASSERT_TRUE(Start(300, 2000));
  gwtest::RawClient a(service_.Port());
  EXPECT_EQ(a.Read(3), "hi\n");
  auto t0 = std::chrono::steady_clock::now();
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    while (!stop.load() && a.Send("x")) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  });
  EXPECT_TRUE(a.ClosedByPeer(5000)) << "a client sending bytes but no whole line was not closed at the idle limit";
  stop = true;
  trickle.join();
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
  EXPECT_NE(Display_GetEventText().find("TEST closed idle connection from 127.0.0.1:"), std::string::npos);
  service_.Stop();

  ASSERT_TRUE(Start(1000, 2000));
  gwtest::RawClient b(service_.Port());
  EXPECT_EQ(b.Read(3), "hi\n");
  t0 = std::chrono::steady_clock::now();
  stop = false;
  std::thread lines([&] {
    while (!stop.load() && b.Send("line\n")) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  });
  EXPECT_TRUE(b.ClosedByPeer(6000)) << "a client sending a line every 100 ms was not closed at the session limit "
                                       "of 2 s (nor within 6 s)";
  stop = true;
  lines.join();
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1900));
  EXPECT_NE(Display_GetEventText().find("TEST closed connection from 127.0.0.1:"), std::string::npos);
  EXPECT_NE(Display_GetEventText().find("(session limit of 2 s)"), std::string::npos) << Display_GetEventText();
}

// A session of its own per client (through the service's sends): greets
// "hi", echoes each line, "bye" ends it, "wait" holds its answer 400 ms off
// its slot, "flood" sends 16 MB at once (more than the kernel buffers for a
// client that does not read); its farewell names the reason.
class OwnSession : public TcpSession {
 public:
  explicit OwnSession(TcpService &service) : service_(service) {}
  bool OnOpen(int fd, const std::string &peer, uint32_t) override {
    fd_ = fd;
    peer_ = peer;
    return service_.Send(fd_, "hi\n", peer_);
  }
  bool OnBytes(const char *bytes, size_t count) override {
    const std::string text(bytes, count);
    if (text.find('\n') != std::string::npos) Progress();
    if (text.find("wait") != std::string::npos) {
      dueMs_ = Platform_MonotonicMs() + 400;
      return true;
    }
    if (text.find("flood") != std::string::npos) return service_.Send(fd_, std::string(16 << 20, 'x'), peer_);
    return service_.Send(fd_, text, peer_) && text.find("bye") == std::string::npos;
  }
  void OnClose() override {}
  bool WantsInput() override { return dueMs_ < 0; }
  bool Pending() override { return dueMs_ >= 0; }
  bool HoldsSlot() override { return dueMs_ < 0; }
  int DueInMs() override {
    if (dueMs_ < 0) return -1;
    const int64_t left = dueMs_ - Platform_MonotonicMs();
    return left > 0 ? static_cast<int>(left) : 0;
  }
  bool OnDue() override {
    dueMs_ = -1;
    return service_.Send(fd_, "done\n", peer_);
  }
  std::string Farewell(TcpCloseReason reason) override {
    return reason == TCP_CLOSE_IDLE ? "BYE idle\n" : reason == TCP_CLOSE_STOP ? "BYE stop\n" : "BYE limit\n";
  }

 private:
  TcpService &service_;
  int fd_ = -1;
  std::string peer_;
  int64_t dueMs_ = -1;
};

class TcpServiceManyThreaded : public ::testing::Test {
 protected:
  void SetUp() override { Display_ResetForTest(); }
  void TearDown() override {
    service_.Stop();
    Display_ResetForTest();
  }
  bool Start(int clients, int waiting, int idleMs = -1, int unreadMs = 30000) {
    TcpServiceConfig c;
    c.name = "TEST";
    c.address = Tcp_LoopbackAddress();
    c.idleTimeoutMs = idleMs;
    c.unreadLimitMs = unreadMs;
    c.maxClients = clients;
    c.maxWaiting = waiting;
    c.busyReply = "BUSY\n";
    return service_.Start(c, [this] { return std::make_unique<OwnSession>(service_); });
  }
  TcpService service_;
};

TEST_F(TcpServiceManyThreaded, ServesSeveralClientsAtOnceAndTellsTheNextWhenEveryPlaceIsTaken) {
  ASSERT_TRUE(Start(2, 0));
  gwtest::RawClient a(service_.Port()), b(service_.Port());
  EXPECT_EQ(a.Read(3), "hi\n");
  EXPECT_EQ(b.Read(3), "hi\n");
  b.Send("two\n");
  a.Send("one\n");
  EXPECT_EQ(a.Read(4), "one\n");
  EXPECT_EQ(b.Read(4), "two\n");
  {
    gwtest::RawClient c(service_.Port());
    EXPECT_EQ(c.ReadUntil("\n", 2000), "BUSY\n");
    EXPECT_TRUE(c.ClosedByPeer(2000));
  }
  EXPECT_NE(Display_GetEventText().find("(busy with 2 clients)"), std::string::npos) << Display_GetEventText();
  a.Send("bye\n");
  EXPECT_EQ(a.Read(4), "bye\n");
  EXPECT_TRUE(a.ClosedByPeer());
  gwtest::RawClient d(service_.Port());
  EXPECT_EQ(d.Read(3), "hi\n");
}

// A session that only waits for its own time leaves its place to another
// client; it takes a place among the waiting ones, of which there are few.
TEST_F(TcpServiceManyThreaded, ASessionWaitingForItsOwnTimeLeavesItsPlaceToAnother) {
  ASSERT_TRUE(Start(1, 1));
  gwtest::RawClient a(service_.Port());
  EXPECT_EQ(a.Read(3), "hi\n");
  a.Send("wait\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  gwtest::RawClient b(service_.Port());
  EXPECT_EQ(b.Read(3), "hi\n");
  b.Send("b\n");
  EXPECT_EQ(b.Read(2), "b\n");
  gwtest::RawClient c(service_.Port());  // one serving, one waiting: full
  EXPECT_EQ(c.ReadUntil("\n", 2000), "BUSY\n");
  EXPECT_EQ(a.ReadUntil("\n", 3000), "done\n");
  a.Send("a\n");
  EXPECT_EQ(a.Read(2), "a\n");
}

// A client closed by the idle limit, or by the service's stop, gets the
// session's farewell first.
TEST_F(TcpServiceManyThreaded, TheFarewellGoesBeforeAnIdleCloseAndAStop) {
  ASSERT_TRUE(Start(2, 0, 300));
  gwtest::RawClient a(service_.Port());
  EXPECT_EQ(a.Read(3), "hi\n");
  EXPECT_EQ(a.ReadUntil("\n", 3000), "BYE idle\n");
  EXPECT_TRUE(a.ClosedByPeer());
  service_.Stop();
  ASSERT_TRUE(Start(2, 0));
  gwtest::RawClient b(service_.Port());
  EXPECT_EQ(b.Read(3), "hi\n");
  service_.Stop();
  EXPECT_EQ(b.ReadUntil("\n", 3000), "BYE stop\n");
  EXPECT_TRUE(b.ClosedByPeer());
}

// Replies the client does not read wait without holding the thread: another
// client is answered meanwhile, and the one that never reads is dropped at
// the unread limit.
TEST_F(TcpServiceManyThreaded, AClientThatDoesNotReadHoldsNoOneUpAndIsDroppedAtTheUnreadLimit) {
  ASSERT_TRUE(Start(2, 0, -1, 3000));
  gwtest::RawClient a(service_.Port()), b(service_.Port());
  EXPECT_EQ(a.Read(3), "hi\n");
  EXPECT_EQ(b.Read(3), "hi\n");
  const auto t0 = std::chrono::steady_clock::now();
  a.Send("flood\n");  // 16 MB that a never reads
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Answered well before the limit: the thread does not wait on a's send.
  b.Send("quick\n");
  EXPECT_EQ(b.ReadUntil("\n", 2500), "quick\n");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2600));
  for (int i = 0; i < 160 && Display_GetEventText().find("TEST dropped") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(3000));
  EXPECT_NE(Display_GetEventText().find("TEST dropped 127.0.0.1:"), std::string::npos) << Display_GetEventText();
  EXPECT_NE(Display_GetEventText().find(": replies unread for 3 s"), std::string::npos) << Display_GetEventText();
  b.Send("still\n");
  EXPECT_EQ(b.ReadUntil("\n", 1000), "still\n");
}
}  // namespace
