// PTT from one thread while another tunes and a third mutes: the shared
// radio lock keeps the operation state whole.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "radio/drivers/driver_frame.h"
#include "radio_fixture.h"

namespace {

class DispatchThreaded : public RadioTest {};

TEST_F(DispatchThreaded, TuneKeyAndMuteFromThreeThreads) {
  PtyPair pty;
  OpenCatOnPty(pty);
  Cfg()->radioType = 158;  // two radios: the second-radio scope is per thread
  Cfg()->pttUseCat = 1;
  ChannelRecord* a = MakeChannel(1, 14070000, 1, 14080000, 1);
  ChannelRecord* b = MakeChannel(2, 7100000, 0, 7110000, 0);
  std::atomic<bool> stop{false};
  std::atomic<int> badType{0};
  std::thread reader([&] {
    while (!stop) pty.ReadFromStation(2);
  });
  std::thread tuner([&] {
    for (int i = 0; i < 300; ++i) {
      Radio_TuneChannel(i % 2 ? a : b);
      if (Radio_GetAddressType() != 158) ++badType;
    }
  });
  std::thread keyer([&] {
    for (int i = 0; i < 300; ++i) {
      Radio_PttOn();
      Radio_PttOff();
      if (Radio_GetAddressType() != 158) ++badType;
    }
  });
  std::thread muter([&] {
    for (int i = 0; i < 300; ++i) {
      Radio_ToggleMuting();
      Radio_CommandAcknowledged();
    }
  });
  tuner.join();
  keyer.join();
  muter.join();
  stop = true;
  reader.join();
  EXPECT_EQ(badType.load(), 0);
  EXPECT_EQ(Cfg()->radioType, 158);
  EXPECT_EQ(Radio_IsPttOn(), 0);
  const ChannelRecord* last = Radio_LastTunedChannel();
  EXPECT_TRUE(last == a || last == b);
}

}  // namespace

// The sound card waits a moment for the worker to carry out its ask for keying: the
// wait ends as the worker keys, and a worker that has not keyed within it is not
// waited for longer.
TEST_F(DispatchThreaded, TheCardsWaitForKeyingEndsWhenTheWorkerHasKeyed) {
  Radio_DropPttAsks();
  Radio_AskPtt(true);
  EXPECT_FALSE(Radio_PttAsksDone());
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(Radio_AwaitPttAsks(20));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(20));
  std::thread worker([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Radio_ServePttAsks();
  });
  t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(Radio_AwaitPttAsks(10000));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  worker.join();
  EXPECT_TRUE(Radio_PttAsksDone());
  Radio_AskPtt(false);
  Radio_ServePttAsks();
  EXPECT_TRUE(Radio_AwaitPttAsks(0));
}
