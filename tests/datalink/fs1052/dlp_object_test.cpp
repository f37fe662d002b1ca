// The object's life: Reset and Stop, events, callbacks that call back in,
// and every entry point used from its own thread at once.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "dlp_test_util.h"

using namespace dlp_test;

namespace {

// Resets and stops one station while a message is waiting and timers run, and pins what each call
// leaves behind. Reset drops the link and the transmit slots but keeps timers running and the
// message counter; Stop does the reverse for the link, timers and counter.
TEST(DlpObject, ResetKeepsTimersStopStopsThem) {
  Station s;
  s.dlp.SetLinkAvailable();
  uint8_t m[10] = {};
  s.dlp.SubmitMessage(m, 10, 0, 1, 0);
  // 502 ticks of 10 ms are 5.02 s, long enough for the waiting message to have started a timer.
  // The assertion after it matters: without a running timer the check after Reset would prove
  // nothing.
  s.Ticks(502);
  ASSERT_GT(s.dlp.GetStatus().activeTimers, 0);
  s.dlp.Reset();
  auto st = s.dlp.GetStatus();
  EXPECT_FALSE(st.linkAvailable);
  EXPECT_GT(st.activeTimers, 0);
  EXPECT_EQ(st.txSlotsInUse, 0);
  EXPECT_EQ(st.messageCounter, 1);
  EXPECT_EQ(st.lsmState, DLP_LINK_IDLE_STATE);

  // Reset took the link down, so it has to be made available again before the second message can
  // start timers for Stop to end.
  s.dlp.SetLinkAvailable();
  s.dlp.SubmitMessage(m, 10, 0, 1, 0);
  s.Ticks(502);
  s.dlp.Stop();
  st = s.dlp.GetStatus();
  EXPECT_TRUE(st.linkAvailable);
  EXPECT_EQ(st.activeTimers, 0);
  EXPECT_EQ(st.messageCounter, 0);
  EXPECT_EQ(st.dsmState, DLP_DATA_IDLE_STATE);
  EXPECT_EQ(st.msmState, DLP_MSG_IDLE_STATE);
  // A message thrown away by Reset or Stop is dropped silently, with no failure reported to the
  // host.
  EXPECT_EQ(s.Count(DLP_EVENT_MESSAGE_FAILED), 0);
}

TEST(DlpObject, EventsInOrderWithTheirCopies) {
  Station s;
  s.dlp.SetLinkAvailable();
  int notices = 0;
  s.dlp.SetEventCallback([&] { ++notices; });
  uint8_t a[3] = {1, 2, 3}, b[2] = {9, 8};
  s.dlp.SubmitMessage(a, 3, 4, 501, 0);
  s.dlp.SubmitMessage(b, 2, 6, 502, 0);
  // Changed after submission on purpose: the failure event further down must still carry 1, 2, 3.
  a[0] = 77;  // the link holds its own copy
  // Nobody answers: both are given up, each reported with its bytes.
  for (int i = 0; i < 1500 && s.Count(DLP_EVENT_DISCONNECT_INDICATION) == 0; ++i) {
    s.Seconds(1);
    // No channel stands behind this station, so the loop itself ends each transmission; otherwise
    // the link would stay in the transmitting state.
    if (s.dlp.GetStatus().transmitting) s.Played();
  }
  ASSERT_EQ(s.Count(DLP_EVENT_MESSAGE_FAILED), 2);
  // The callback carries no event, only a notice, and is expected once for each event queued.
  EXPECT_EQ(notices, static_cast<int>(s.events.size()));
  EXPECT_EQ(s.events[0]->type, DLP_EVENT_MESSAGE_FAILED);
  EXPECT_EQ(s.events[0]->messageId, 501);
  EXPECT_EQ(s.events[0]->priority, 4);
  EXPECT_EQ(s.events[0]->data, std::vector<uint8_t>({1, 2, 3}));
  EXPECT_EQ(s.events[0]->length, 3);
  EXPECT_EQ(s.events[1]->messageId, 502);
  EXPECT_EQ(s.events[2]->type, DLP_EVENT_DISCONNECT_INDICATION);
  EXPECT_TRUE(s.events[2]->data.empty());
  EXPECT_STREQ(s.events[2]->remoteText, "XYZ");
  EXPECT_STREQ(s.events[2]->ownText, "ABCDE");
  // The move leaves a null pointer in the first entry, so this comes after the checks that read
  // it.
  s.dlp.FreeEvent(std::move(s.events[0]));
  EXPECT_EQ(s.dlp.NextEvent(), nullptr);
}

TEST(DlpObject, CallbacksMayCallBackIn) {
  // An instant modem that reports the end from inside the transmit callback,
  // and a host that takes events from inside the notice: no deadlock, and
  // the order of what the machines handed out is kept.
  FS1052Dlp d;
  int64_t now = 0;
  d.SetClock([&] { return now; });
  std::vector<std::string> order;
  std::vector<std::unique_ptr<DlpEvent>> taken;
  d.SetTraceCallback([&](const std::string &t) {
    if (t.rfind("Start timer", 0) == 0) order.push_back("timer");
  });
  d.SetModemRateCallback([&](const std::string &k) { order.push_back("rate " + k); });
  d.SetTransmitCallback([&](DlpTransmission t) {
    // Recorded before the nested call, so whatever the link hands out because of the completion
    // lands behind this entry.
    order.push_back("tx " + std::to_string(t.bytes.size()));
    d.OnTransmissionComplete();
    d.GetStatus();
  });
  d.SetEventCallback([&] {
    while (auto e = d.NextEvent()) taken.push_back(std::move(e));
  });
  DlpOptions o;
  // The trace has to be on for the timer entries, which are picked out of the trace text.
  o.trace = 1;
  d.Configure(o);
  d.SetOwnAddress("ABCDE", 5);
  d.SetRemoteAddress("XYZ", 3);
  d.SetLinkAvailable();
  uint8_t m[4] = {1, 2, 3, 4};
  d.SubmitMessage(m, 4, 0, 1, 0);
  for (int i = 0; i < 700; ++i) {
    now += 10;
    d.Tick();
  }
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(order[0], "timer");  // D_TRAFFIC_REQUEST
  auto rate = std::find(order.begin(), order.end(), "rate 600S");
  ASSERT_NE(rate, order.end());
  // Guards the dereference below: the rate entry could be the last one recorded.
  ASSERT_NE(rate + 1, order.end());
  EXPECT_EQ(*(rate + 1), "tx 60");  // mode first, then the bytes
  // The completion reported inside the transmit callback must have counted, though it arrived
  // before that callback returned.
  EXPECT_FALSE(d.GetStatus().transmitting);
}

// Every entry point from its own thread: the 10 ms tick, received bytes,
// transmission ends, submissions, configuration and the event reader.
TEST(DlpObjectThreaded, TwoLinksOverThreads) {
  FS1052Dlp a, b;
  FS1052Dlp *side[2] = {&a, &b};
  std::mutex mu;
  std::condition_variable cv;
  std::deque<std::pair<int, std::vector<uint8_t>>> air;  // (to, bytes)
  std::atomic<bool> stop{false};
  std::atomic<int64_t> now{0};
  for (int i = 0; i < 2; ++i) {
    FS1052Dlp &d = *side[i];
    d.SetClock([&] { return now.load(); });
    // Runs on whichever thread made the link transmit, so it only queues the bytes for the peer (1
    // - i) under the lock; the channel thread does the delivery.
    d.SetTransmitCallback([&, i](DlpTransmission t) {
      std::lock_guard<std::mutex> g(mu);
      air.push_back({1 - i, std::move(t.bytes)});
      cv.notify_one();
    });
    d.SetRxResetCallback([] {});
    DlpOptions o;
    o.arqDefaultRate = DLP_MODE_2400S;
    o.arqMaximumBps = 2400;
    d.Configure(o);
    d.SetOwnAddress(i ? "BRAVO" : "ALPHA", 5);
    d.SetRemoteAddress(i ? "ALPHA" : "BRAVO", 5);
    d.SetLinkAvailable();
  }
  std::vector<uint8_t> msg(5000);
  for (size_t i = 0; i < msg.size(); ++i) msg[i] = static_cast<uint8_t>(i * 3);

  // The channel: delivers a transmission, then ends it at the sender.
  std::thread channel([&] {
    for (;;) {
      std::unique_lock<std::mutex> l(mu);
      cv.wait(l, [&] { return stop || !air.empty(); });
      // Leaves only once the queue is empty, so transmissions already queued at the stop are still
      // delivered.
      if (stop && air.empty()) return;
      auto [to, bytes] = std::move(air.front());
      air.pop_front();
      // Unlocked before calling into the links: a call that makes one transmit runs the transmit
      // callback on this same thread, which takes the same mutex.
      l.unlock();
      for (uint8_t x : bytes) side[to]->OnRxByte(x);
      // Zero bytes after the data, as a receiving modem delivers from its decoded flush.
      for (int k = 0; k < 30; ++k) side[to]->OnRxByte(0);
      side[to]->OnRxLost();
      side[1 - to]->OnTransmissionComplete();
    }
  });
  std::thread ticker([&] {
    while (!stop) {
      // Simulated time moves 10 ms a pass, as fast as the thread can loop, with both links reading
      // the same clock.
      now += 10;
      a.Tick();
      b.Tick();
      std::this_thread::yield();
    }
  });
  std::thread host([&] {
    for (int i = 0; i < 50 && !stop; ++i) {
      // Reconfigures the sending link up to 50 times while its transfer may be under way; the
      // message must still arrive whole.
      a.Configure(DlpOptions{});
      a.SetTrace(0);
      b.GetStatus();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::atomic<int> delivered{0}, confirmed{0};
  std::vector<uint8_t> got;
  std::thread reader([&] {
    while (!stop) {
      // Stop is looked at only between passes and side a is read first, so after a's confirm the
      // queue of b is drained once more before the thread ends.
      for (int i = 0; i < 2; ++i)
        while (auto e = side[i]->NextEvent()) {
          if (e->type == DLP_EVENT_DATA) {
            got = e->data;
            ++delivered;
          }
          if (e->type == DLP_EVENT_MESSAGE_CONFIRM) ++confirmed;
        }
      std::this_thread::yield();
    }
  });
  ASSERT_GE(a.SubmitMessage(msg.data(), 5000, 0, 1, 0), 0);
  // A limit in real time, unlike the simulated clock, so a stalled transfer fails the counts below
  // instead of hanging.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (confirmed == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  stop = true;
  cv.notify_all();
  channel.join();
  ticker.join();
  host.join();
  reader.join();
  EXPECT_EQ(confirmed.load(), 1);
  EXPECT_EQ(delivered.load(), 1);
  // Only the reader thread writes this buffer, and it has been joined by now, so the comparison
  // needs no lock.
  EXPECT_EQ(got, msg);
}

}  // namespace
