#include "radio/command_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/events.h"
#include "core/soft_timer.h"
#include "radio_fixture.h"

namespace {

using QueueTest = RadioTest;


TEST_F(QueueTest, SecondCommandWaitsForReplyOrTimeout) {
  PtyPair pty;
  OpenCatOnPty(pty);
  Radio_SendCommand("FA1;", 4);
  // The first goes out inside the call.
  EXPECT_EQ(Bytes(pty.ReadFromStation(300, 4)), "FA1;");
  Radio_SendCommand("FA2;", 4);
  Radio_SendCommand("FA3;", 4);
  EXPECT_TRUE(pty.ReadFromStation(100).empty());  // still in flight: nothing more
  EXPECT_EQ(Radio_CatQueue().Waiting(), 3);
  Radio_CommandAcknowledged();  // the radio answered the first
  EXPECT_EQ(Bytes(pty.ReadFromStation(300, 4)), "FA2;");
  Radio_OnTimer(EV_RADIO_TIMEOUT);  // no answer to the second in 50 ms
  EXPECT_EQ(Bytes(pty.ReadFromStation(300, 4)), "FA3;");
  Radio_CommandRejected();  // rejected: released, not repeated
  EXPECT_TRUE(pty.ReadFromStation(100).empty());
  EXPECT_EQ(Radio_CatQueue().Waiting(), 0);
  // Release and expiry on an idle queue write nothing.
  Radio_CommandAcknowledged();
  Radio_OnTimer(EV_RADIO_TIMEOUT);
  EXPECT_TRUE(pty.ReadFromStation(100).empty());
}

// A command sent ahead goes right behind the one in flight, before those
// already waiting; on an idle queue it is written at once.
TEST_F(QueueTest, AheadGoesNextInLine) {
  PtyPair pty;
  OpenCatOnPty(pty);
  Radio_SendCommandAhead(reinterpret_cast<const uint8_t*>("A0;"), 3);
  EXPECT_EQ(Bytes(pty.ReadFromStation(300, 3)), "A0;");
  EXPECT_TRUE(Radio_CommandInFlightIs(reinterpret_cast<const uint8_t*>("A0;"), 3));
  EXPECT_FALSE(Radio_CommandInFlightIs(reinterpret_cast<const uint8_t*>("A0"), 2));
  Radio_SendCommand("W1;", 3);
  Radio_SendCommand("W2;", 3);
  Radio_SendCommandAhead(reinterpret_cast<const uint8_t*>("N1;"), 3);
  Radio_SendCommandAhead(reinterpret_cast<const uint8_t*>("N2;"), 3);
  EXPECT_TRUE(pty.ReadFromStation(50).empty());  // A0 is still in flight
  std::string order;
  for (int i = 0; i < 4; ++i) {
    Radio_CommandAcknowledged();
    order += Bytes(pty.ReadFromStation(300, 3));
  }
  EXPECT_EQ(order, "N2;N1;W1;W2;");
  EXPECT_TRUE(Radio_CommandInFlightIs(reinterpret_cast<const uint8_t*>("W2;"), 3));
  Radio_CommandAcknowledged();
  EXPECT_FALSE(Radio_CommandInFlightIs(reinterpret_cast<const uint8_t*>("W2;"), 3));  // nothing in flight
}

TEST_F(QueueTest, HundredFiftyFirstCommandIsRefused) {
  for (int i = 0; i < 150; ++i) {
    char cmd[8];
    snprintf(cmd, sizeof cmd, "C%03d", i);
    ASSERT_TRUE(Radio_CatQueue().Send(reinterpret_cast<uint8_t*>(cmd), 4)) << i;
  }
  EXPECT_EQ(Radio_CatQueue().Waiting(), 150);
  EXPECT_FALSE(Radio_CatQueue().Send(reinterpret_cast<const uint8_t*>("LOST"), 4));
  EXPECT_EQ(Radio_CatQueue().Refused(), 1);
  EXPECT_NE(Display_GetEventText().find("ERROR Radio Queue Overflowed"), std::string::npos);
  // Once one is released a new one fits again.
  Radio_CommandAcknowledged();
  EXPECT_TRUE(Radio_CatQueue().Send(reinterpret_cast<const uint8_t*>("NEW1"), 4));
}

TEST_F(QueueTest, WaitingCommandsAreNeverOverwritten) {
  PtyPair pty;
  OpenCatOnPty(pty);
  // 149 queued commands hold their slots; in-place building then hands out
  // only the free slots, and nothing queued changes.
  for (int i = 0; i < 149; ++i) {
    uint8_t b = static_cast<uint8_t>(i);
    ASSERT_TRUE(Radio_CatQueue().Send(&b, 1));
  }
  for (int i = 0; i < 300; ++i) {
    uint8_t* slot = Radio_NextCommandSlot();
    memset(slot, 0xEE, 49);
  }
  std::vector<uint8_t> sent = pty.ReadFromStation(200, 1);
  for (int i = 1; i < 149; ++i) {
    Radio_CommandAcknowledged();
    auto got = pty.ReadFromStation(300, 1);
    ASSERT_EQ(got.size(), 1u);
    sent.push_back(got[0]);
  }
  ASSERT_EQ(sent.size(), 149u);
  for (int i = 0; i < 149; ++i) EXPECT_EQ(sent[i], i);
}

TEST_F(QueueTest, LengthsOutsideTheSlotAreRefused) {
  uint8_t big[100] = {0};
  EXPECT_FALSE(Radio_CatQueue().Send(big, 0));
  EXPECT_FALSE(Radio_CatQueue().Send(big, 50));
  EXPECT_FALSE(Radio_CatQueue().Send(big, -1));
  EXPECT_FALSE(Radio_CatQueue().Send(nullptr, 4));
  EXPECT_TRUE(Radio_CatQueue().Send(big, 49));
  EXPECT_EQ(Radio_CatQueue().Waiting(), 1);
  EXPECT_FALSE(Atu_Queue().Send(big, 100));
  EXPECT_TRUE(Atu_Queue().Send(big, 99));
}

TEST_F(QueueTest, RingHandsOutSlotsInTurn) {
  PacedCommandQueue& q = Radio_CatQueue();
  for (int i = 0; i < 149; ++i) q.NextSlot();
  EXPECT_EQ(q.OffsetOf(q.NextSlot()), 7450);  // the 150th
  EXPECT_EQ(q.OffsetOf(q.NextSlot()), 0);     // the 151st
  // Building in place and queueing takes two slots.
  uint8_t* slot = q.NextSlot();
  EXPECT_EQ(q.OffsetOf(slot), 50);
  memcpy(slot, "ID;", 3);
  Radio_SendCommand(slot, 3);
  EXPECT_EQ(q.OffsetOf(q.NextSlot()), 150);
  PacedCommandQueue& t = Atu_Queue();
  for (int i = 0; i < 109; ++i) t.NextSlot();
  EXPECT_EQ(t.OffsetOf(t.NextSlot()), 10900);
  EXPECT_EQ(t.OffsetOf(t.NextSlot()), 0);
}

TEST_F(QueueTest, SendNowBypassesTheQueue) {
  PtyPair pty;
  OpenCatOnPty(pty);
  Radio_SendCommand("A;", 2);
  EXPECT_EQ(Bytes(pty.ReadFromStation(300, 2)), "A;");
  Radio_SendCommand("B;", 2);
  Radio_SendCommandNow("N", 1);
  EXPECT_EQ(Bytes(pty.ReadFromStation(200, 1)), "N");
  EXPECT_EQ(Radio_CatQueue().Waiting(), 2);
}

TEST_F(QueueTest, ClosedPortWritesNothingButStillPaces) {
  Cfg()->traceSerial = 1;
  Radio_SendCommand("FA1;", 4);
  Radio_SendCommand("FA2;", 4);
  EXPECT_EQ(Radio_CatQueue().Waiting(), 2);
  // Nothing reached a port, so nothing is traced as sent.
  EXPECT_EQ(Display_GetEventText().find("SERIAL TX"), std::string::npos);
  Radio_OnTimer(EV_RADIO_TIMEOUT);
  EXPECT_EQ(Radio_CatQueue().Waiting(), 1);
}

TEST_F(QueueTest, WritesAreTracedWhenOpen) {
  PtyPair pty;
  OpenCatOnPty(pty);
  Cfg()->traceSerial = 1;
  const uint8_t cmd[] = {0xFE, 0x0A};
  Radio_SendCommand(cmd, 2);
  EXPECT_NE(Display_GetEventText().find("SERIAL TX: FE 0A \n"), std::string::npos);
}

TEST_F(QueueTest, RepeatedInitDropsTheOldQueue) {
  PtyPair pty;
  OpenCatOnPty(pty);
  Radio_SendCommand("OLD1", 4);
  Radio_SendCommand("OLD2", 4);
  pty.ReadFromStation(200, 4);
  Cfg()->radioType = 0;  // no set-up entry: nothing is sent by the set-up
  Radio_Init();
  EXPECT_EQ(Radio_CatQueue().Waiting(), 0);
  ASSERT_EQ(Radio_OpenPortSteps(CatPort, 3, "9600,N,8,1"), SERIAL_OK);
  Radio_SendCommand("NEW1", 4);
  EXPECT_EQ(Bytes(pty.ReadFromStation(300, 4)), "NEW1");
  Radio_CommandAcknowledged();
  EXPECT_TRUE(pty.ReadFromStation(100).empty());  // OLD2 never goes out
}

TEST_F(QueueTest, EmulationAndTunerQueues) {
  CatEmu_SendReply(reinterpret_cast<const uint8_t*>("ID020;"), 6);
  CatEmu_SendReply(reinterpret_cast<const uint8_t*>("FA;"), 3);
  EXPECT_EQ(CatEmu_Queue().Waiting(), 2);
  CatEmu_OnQueueTimer(1057);  // the spare id is ignored
  EXPECT_EQ(CatEmu_Queue().Waiting(), 2);
  CatEmu_ReleaseReply();
  EXPECT_EQ(CatEmu_Queue().Waiting(), 1);
  CatEmu_OnQueueTimer(EV_RADIO_EMULATION_TIMEOUT);
  EXPECT_EQ(CatEmu_Queue().Waiting(), 0);
  Atu_SendCommand(reinterpret_cast<const uint8_t*>("\xA5\x29\x00\x00"), 4);
  Atu_OnQueueTimer(1055);
  EXPECT_EQ(Atu_Queue().Waiting(), 1);
  Atu_OnQueueTimer(EV_ATU_TIMEOUT);
  EXPECT_EQ(Atu_Queue().Waiting(), 0);
}

// The operations of each of the three queues, on its port (a pseudo-terminal):
// a command to an idle queue goes out inside the call, the next when the first
// is released or its 50 ms run out; a command written at once passes the queue;
// send-next writes the one in flight again; a slot built in place (length byte,
// then the bytes) is written as it is; a rejected command is not repeated.
TEST_F(QueueTest, EveryOperationOfTheThreeQueues) {
  struct Ops {
    const char *name;
    void (*send)(const uint8_t *, int);
    void (*sendNow)(const uint8_t *, int);
    uint8_t *(*nextSlot)();
    void (*writeNow)(const uint8_t *);
    void (*sendNext)();
    void (*acknowledged)();
    void (*rejected)();
    void (*onTimer)(int);
    int timerId;
    int payload;
  };
  const Ops queues[] = {
      {"radio", Radio_SendCommand, Radio_SendCommandNow, Radio_NextCommandSlot, Radio_WriteNow,
       Radio_SendNextCommand, Radio_CommandAcknowledged, Radio_CommandRejected, Radio_OnTimer, EV_RADIO_TIMEOUT, 49},
      {"emulation", CatEmu_SendReply, CatEmu_SendReplyNow, CatEmu_NextReplySlot, CatEmu_WriteNow,
       CatEmu_SendNextReply, CatEmu_ReleaseReply, CatEmu_DiscardCommand, CatEmu_OnQueueTimer,
       EV_RADIO_EMULATION_TIMEOUT, 49},
      {"tuner", Atu_SendCommand, Atu_SendCommandNow, Atu_NextCommandSlot, Atu_WriteNow, Atu_SendNextCommand,
       Atu_CommandAcknowledged, Atu_CommandRejected, Atu_OnQueueTimer, EV_ATU_TIMEOUT, 99},
  };
  PtyPair cat, emu, atu;
  OpenCatOnPty(cat);
  OpenEmulationOnPty(emu);
  ASSERT_TRUE(atu.Open());
  Serial_SetPortPath(7, atu.path.c_str());
  ASSERT_TRUE(At200_OpenPort(7));
  PtyPair *ports[] = {&cat, &emu, &atu};
  const auto b = [](const char *t) { return reinterpret_cast<const uint8_t *>(t); };
  for (int q = 0; q < 3; ++q) {
    const Ops &o = queues[q];
    PtyPair &port = *ports[q];
    SCOPED_TRACE(o.name);
    o.send(b("A1"), 2);
    EXPECT_EQ(Bytes(port.ReadFromStation(300, 2)), "A1");
    o.send(b("B2"), 2);
    o.send(b("C3"), 2);
    EXPECT_TRUE(port.ReadFromStation(60).empty());
    o.sendNow(b("N"), 1);
    EXPECT_EQ(Bytes(port.ReadFromStation(300, 1)), "N");
    o.sendNext();  // the one in flight again
    EXPECT_EQ(Bytes(port.ReadFromStation(300, 2)), "A1");
    o.acknowledged();
    EXPECT_EQ(Bytes(port.ReadFromStation(300, 2)), "B2");
    o.onTimer(o.timerId);  // no answer within 50 ms
    EXPECT_EQ(Bytes(port.ReadFromStation(300, 2)), "C3");
    o.rejected();  // released, not repeated
    EXPECT_TRUE(port.ReadFromStation(60).empty());
    o.acknowledged();  // a release with nothing in flight writes nothing
    o.onTimer(o.timerId);
    EXPECT_TRUE(port.ReadFromStation(60).empty());
    // Built in place: the payload handed out, its length byte before it.
    uint8_t *slot = o.nextSlot();
    ASSERT_NE(slot, nullptr);
    memcpy(slot, "SLOT", 4);
    slot[-1] = 4;
    o.writeNow(slot - 1);
    EXPECT_EQ(Bytes(port.ReadFromStation(300, 4)), "SLOT");
    // A whole payload goes; one byte more is refused.
    std::vector<uint8_t> full(static_cast<size_t>(o.payload), 'x');
    o.sendNow(full.data(), o.payload);
    EXPECT_EQ(port.ReadFromStation(300, full.size()).size(), full.size());
    full.push_back('x');
    o.sendNow(full.data(), o.payload + 1);
    EXPECT_TRUE(port.ReadFromStation(60).empty());
  }
}

// Four threads send, release and time out at once; every accepted command
// leaves exactly once and the counts add up.
TEST(CommandQueueThreaded, FourThreadStress) {
  PtyPair pty;
  ASSERT_TRUE(pty.Open());
  SerialPort port;
  Serial_SetPortPath(40, pty.path.c_str());
  port.SetPortNumber(40);
  ASSERT_EQ(port.Open(), SERIAL_OK);
  PacedCommandQueue q("Stress", 150, 50, 9999, &port, nullptr);
  std::atomic<int> accepted{0};
  std::atomic<bool> stop{false};
  std::atomic<long> drained{0};
  std::thread reader([&] {
    while (!stop) {
      auto got = pty.ReadFromStation(5);
      drained += static_cast<long>(got.size());
    }
  });
  auto sender = [&](int id) {
    for (int i = 0; i < 2000; ++i) {
      uint8_t cmd[4] = {static_cast<uint8_t>(id), static_cast<uint8_t>(i), 1, 2};
      if (q.Send(cmd, 4)) ++accepted;
      if (i % 7 == 0) q.NextSlot();
    }
  };
  std::thread s1(sender, 1), s2(sender, 2);
  std::thread releaser([&] {
    for (int i = 0; i < 3000; ++i) q.Release();
  });
  std::thread timer([&] {
    for (int i = 0; i < 3000; ++i) q.OnTimeout();
  });
  s1.join();
  s2.join();
  releaser.join();
  timer.join();
  while (q.Waiting() > 0) q.Release();
  EXPECT_EQ(accepted + q.Refused(), 4000);
  // Every accepted command was written once: 4 bytes each.
  for (int i = 0; i < 200 && drained < accepted * 4L; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  stop = true;
  reader.join();
  EXPECT_EQ(drained.load(), accepted * 4L);
  Serial_ClearPortPaths();
}

// The ticks the queue's time-out was started with (0: not running).
int TimeoutTicks() {
  for (int i = 0; i < SOFT_TIMER_COUNT; ++i) {
    const SoftTimer t = Timer_GetSlot(i);
    if (t.id == EV_RADIO_TIMEOUT && t.mode != TIMER_MODE_FREE) return t.reloadTicks;
  }
  return 0;
}

// A held command stays in flight up to its own time unless a reply releases
// it; the commands around it keep the usual 50 ms.
TEST_F(QueueTest, HeldCommandWaitsItsOwnTime) {
  PtyPair pty;
  OpenCatOnPty(pty);
  Timer_ResetForTest();
  Radio_SendCommandHeld(reinterpret_cast<const uint8_t*>("K1"), 2, 150);
  EXPECT_EQ(Bytes(pty.ReadFromStation(300, 2)), "K1");
  EXPECT_EQ(TimeoutTicks(), 15);
  Radio_SendCommand("P;", 2);
  Radio_SendCommandHeld(reinterpret_cast<const uint8_t*>("K2"), 2, 350);
  Radio_SendCommandHeld(reinterpret_cast<const uint8_t*>("K3"), 2, 10);  // never shorter than 50 ms
  Radio_OnTimer(EV_RADIO_TIMEOUT);
  EXPECT_EQ(Bytes(pty.ReadFromStation(300, 2)), "P;");
  EXPECT_EQ(TimeoutTicks(), 5);
  Radio_CommandAcknowledged();
  EXPECT_EQ(Bytes(pty.ReadFromStation(300, 2)), "K2");
  EXPECT_EQ(TimeoutTicks(), 35);
  Radio_CommandAcknowledged();  // a reply releases a held command as well
  EXPECT_EQ(Bytes(pty.ReadFromStation(300, 2)), "K3");
  EXPECT_EQ(TimeoutTicks(), 5);
  Radio_OnTimer(EV_RADIO_TIMEOUT);
  EXPECT_EQ(Radio_CatQueue().Waiting(), 0);
  Timer_ResetForTest();
}

}  // namespace
