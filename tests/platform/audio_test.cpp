#include "platform/audio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Returned {
  std::mutex m;
  std::condition_variable cv;
  std::vector<AudioHeader *> hdrs;
  std::vector<Clock::time_point> at;
  static void Cb(void *ctx, AudioHeader *h) {
    auto *r = static_cast<Returned *>(ctx);
    std::lock_guard<std::mutex> lock(r->m);
    r->hdrs.push_back(h);
    r->at.push_back(Clock::now());
    r->cv.notify_all();
  }
  bool WaitFor(size_t n, int ms) {
    std::unique_lock<std::mutex> lock(m);
    return cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return hdrs.size() >= n; });
  }
};

std::string TempPath(const char *name) {
  return std::string(KESTREL_BINARY_DIR) + "/audio_test_" + std::to_string(getpid()) + "_" + name;
}

std::vector<uint8_t> ReadFile(const std::string &p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

uint32_t Le32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Index of `what` inside `in` (as 16-bit samples), or -1.
long Find(const std::vector<int16_t> &in, const std::vector<int16_t> &what) {
  for (size_t i = 0; i + what.size() <= in.size(); ++i)
    if (std::equal(what.begin(), what.end(), in.begin() + i)) return static_cast<long>(i);
  return -1;
}

std::vector<int16_t> Ramp(int n, int from) {
  std::vector<int16_t> v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<int16_t>(from + i);
  return v;
}

struct RouteGuard {
  ~RouteGuard() {
    PlatformAudio_SetInputRoute("alsa:default");
    PlatformAudio_SetOutputRoute("alsa:default");
  }
};

}  // namespace

TEST(PlatformAudioOptions, TakesInAndOutPaths) {
  RouteGuard g;
  const char *args[] = {"kestrel", "--audio-in", "/tmp/a.wav", "--dir", "x", "--audio-out", "sim", "--audio-in"};
  char **argv = const_cast<char **>(args);
  std::string err;
  int i = 1;
  EXPECT_EQ(PlatformAudio_TakeOption(8, argv, &i, &err), 1);
  EXPECT_EQ(i, 2);
  EXPECT_EQ(PlatformAudio_InputRoute(), "/tmp/a.wav");
  i = 3;
  EXPECT_EQ(PlatformAudio_TakeOption(8, argv, &i, &err), 0);
  i = 5;
  EXPECT_EQ(PlatformAudio_TakeOption(8, argv, &i, &err), 1);
  EXPECT_EQ(PlatformAudio_OutputRoute(), "sim");
  i = 7;
  EXPECT_EQ(PlatformAudio_TakeOption(8, argv, &i, &err), -1);
  EXPECT_NE(err.find("--audio-in"), std::string::npos);
  AudioSim_ResetForTest();  // "sim" from the command line keeps real time
}

// The virtual card chosen by a user moves with the clock: a buffer of 100 ms
// comes back about 100 ms after it is written, with nobody moving the card,
// so a station on it can transmit (a call ends instead of waiting for ever).
TEST(PlatformAudioSim, ChosenOnTheCommandLineItKeepsRealTime) {
  RouteGuard g;
  AudioSim_ResetForTest();
  const char *args[] = {"kestrel", "--audio-out", "sim"};
  int i = 1;
  std::string err;
  ASSERT_EQ(PlatformAudio_TakeOption(3, const_cast<char **>(args), &i, &err), 1);
  Returned r;
  std::unique_ptr<AudioOutput> out;
  ASSERT_EQ(PlatformAudio_OpenOutput(-1, Returned::Cb, &r, &out), AUDIO_OK);
  auto pcm = Ramp(4800, 0);
  AudioHeader h;
  h.data = pcm.data();
  h.length = 4800;
  const Clock::time_point written = Clock::now();
  ASSERT_EQ(out->Write(&h), AUDIO_OK);
  ASSERT_TRUE(r.WaitFor(1, 2000));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(r.at[0] - written).count();
  EXPECT_GE(ms, 80);
  EXPECT_LE(ms, 1000);
  out.reset();
  AudioSim_ResetForTest();
}

TEST(PlatformAudioSim, OutputReturnsAfterItsLastFrameInOrder) {
  RouteGuard g;
  AudioSim_ResetForTest();
  PlatformAudio_SetOutputRoute("sim");
  Returned r;
  std::unique_ptr<AudioOutput> out;
  ASSERT_EQ(PlatformAudio_OpenOutput(-1, Returned::Cb, &r, &out), AUDIO_OK);
  auto a = Ramp(1000, 0), b = Ramp(500, 5000);
  AudioHeader ha{a.data(), 1000, 0, 77, 0}, hb{b.data(), 500, 0, 78, 0};
  out->Write(&ha);
  out->Write(&hb);
  AudioSim_Advance(999);
  EXPECT_TRUE(r.hdrs.empty());  // one frame of the first buffer is still to play
  AudioSim_Advance(1);
  ASSERT_EQ(r.hdrs.size(), 1u);
  EXPECT_EQ(r.hdrs[0], &ha);
  EXPECT_EQ(ha.user, 77u);  // the caller's word is left alone
  AudioSim_Advance(600);
  ASSERT_EQ(r.hdrs.size(), 2u);
  EXPECT_EQ(r.hdrs[1], &hb);
  std::vector<int16_t> played(1600);
  ASSERT_EQ(AudioSim_TakeOutput(played.data(), 1600), 1600u);
  EXPECT_EQ(played[999], 999);
  EXPECT_EQ(played[1000], 5000);
  EXPECT_EQ(played[1500], 0);
  EXPECT_EQ(AudioSim_StarvedFrames(), 100u);
  std::unique_ptr<AudioOutput> second;
  EXPECT_EQ(PlatformAudio_OpenOutput(-1, Returned::Cb, &r, &second), AUDIO_ERR_ALLOCATED);
}

TEST(PlatformAudioSim, InputFillsWholeBuffersFromTheFeed) {
  RouteGuard g;
  AudioSim_ResetForTest();
  PlatformAudio_SetInputRoute("sim");
  Returned r;
  std::unique_ptr<AudioInput> in;
  ASSERT_EQ(PlatformAudio_OpenInput(-1, Returned::Cb, &r, &in), AUDIO_OK);
  std::vector<int16_t> a(1260), b(1260);
  AudioHeader ha{a.data(), 1260, 0, 1, 0}, hb{b.data(), 1260, 0, 1, 0};
  in->Add(&ha);
  in->Add(&hb);
  auto feed = Ramp(2000, 1);
  AudioSim_FeedInput(feed.data(), feed.size());
  AudioSim_Advance(100);  // not started: the frames are lost
  in->Start();
  AudioSim_Advance(1259);
  EXPECT_TRUE(r.hdrs.empty());
  AudioSim_Advance(1);
  ASSERT_EQ(r.hdrs.size(), 1u);
  EXPECT_EQ(ha.recorded, 1260u);
  EXPECT_EQ(a[0], 101);
  AudioSim_Advance(1260);
  ASSERT_EQ(r.hdrs.size(), 2u);
  EXPECT_EQ(b[639], 2000);
  EXPECT_EQ(b[640], 0);  // the feed ran out: silence
}

TEST(PlatformAudioFile, OpenFailures) {
  RouteGuard g;
  Returned r;
  std::unique_ptr<AudioInput> in;
  PlatformAudio_SetInputRoute(TempPath("missing.raw"));
  EXPECT_EQ(PlatformAudio_OpenInput(-1, Returned::Cb, &r, &in), AUDIO_ERR_BADDEVICEID);
  // A WAV at the wrong rate is refused with the format code.
  std::string p = TempPath("8k.wav");
  {
    std::ofstream f(p, std::ios::binary);
    uint8_t h[44] = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                     1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
    f.write(reinterpret_cast<char *>(h), 44);
  }
  PlatformAudio_SetInputRoute(p);
  EXPECT_EQ(PlatformAudio_OpenInput(-1, Returned::Cb, &r, &in), AUDIO_ERR_BADFORMAT);
  EXPECT_FALSE(in);
  std::remove(p.c_str());
  std::unique_ptr<AudioOutput> out;
  PlatformAudio_SetOutputRoute("/nonexistent-dir/x.raw");
  EXPECT_EQ(PlatformAudio_OpenOutput(-1, Returned::Cb, &r, &out), AUDIO_ERR_BADDEVICEID);
}

TEST(PlatformAudioFileThreaded, WavOutputIsWrittenInRealTime) {
  RouteGuard g;
  std::string p = TempPath("out.wav");
  PlatformAudio_SetOutputRoute(p);
  Returned r;
  auto tone = Ramp(4800, 10);  // 100 ms
  {
    std::unique_ptr<AudioOutput> out;
    ASSERT_EQ(PlatformAudio_OpenOutput(-1, Returned::Cb, &r, &out), AUDIO_OK);
    AudioHeader h{tone.data(), 4800, 0, 3, 0};
    auto t0 = Clock::now();
    out->Write(&h);
    ASSERT_TRUE(r.WaitFor(1, 2000));
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(r.at[0] - t0).count(), 90);
    EXPECT_EQ(h.user, 3u);
  }
  auto bytes = ReadFile(p);
  ASSERT_GE(bytes.size(), 44u + 9600u);
  EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
  EXPECT_EQ(Le32(&bytes[24]), 48000u);
  EXPECT_EQ(Le32(&bytes[40]), bytes.size() - 44);
  EXPECT_EQ(Le32(&bytes[4]), bytes.size() - 8);
  std::vector<int16_t> samples((bytes.size() - 44) / 2);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  EXPECT_GE(Find(samples, tone), 0);
  std::remove(p.c_str());
}

TEST(PlatformAudioFileThreaded, RawInputIsPacedAndRunsOnInSilence) {
  RouteGuard g;
  std::string p = TempPath("in.raw");
  auto data = Ramp(2520, 1);
  {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char *>(data.data()), data.size() * 2);
  }
  PlatformAudio_SetInputRoute(p);
  Returned r;
  std::unique_ptr<AudioInput> in;
  ASSERT_EQ(PlatformAudio_OpenInput(-1, Returned::Cb, &r, &in), AUDIO_OK);
  std::vector<std::vector<int16_t>> bufs(3, std::vector<int16_t>(1260));
  std::vector<AudioHeader> hs(3);
  for (int i = 0; i < 3; ++i) {
    hs[i] = AudioHeader{bufs[i].data(), 1260, 0, 1, 0};
    in->Add(&hs[i]);
  }
  auto t0 = Clock::now();
  in->Start();
  ASSERT_TRUE(r.WaitFor(3, 3000));
  // Three 26.25 ms blocks take about 79 ms of real time.
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(r.at[2] - t0).count(), 70);
  EXPECT_EQ(r.hdrs[0], &hs[0]);
  EXPECT_EQ(r.hdrs[2], &hs[2]);
  EXPECT_EQ(bufs[0], std::vector<int16_t>(data.begin(), data.begin() + 1260));
  EXPECT_EQ(bufs[1], std::vector<int16_t>(data.begin() + 1260, data.end()));
  EXPECT_EQ(bufs[2], std::vector<int16_t>(1260, 0));
  in.reset();
  std::remove(p.c_str());
}

TEST(PlatformAudioFileThreaded, FifoCarriesOutputToInput) {
  RouteGuard g;
  std::string p = TempPath("loop.fifo");
  ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
  PlatformAudio_SetInputRoute(p);
  PlatformAudio_SetOutputRoute(p);
  Returned ro, ri;
  std::unique_ptr<AudioInput> in;
  std::unique_ptr<AudioOutput> out;
  ASSERT_EQ(PlatformAudio_OpenInput(-1, Returned::Cb, &ri, &in), AUDIO_OK);
  ASSERT_EQ(PlatformAudio_OpenOutput(-1, Returned::Cb, &ro, &out), AUDIO_OK);
  auto tone = Ramp(2400, 1);
  AudioHeader ho{tone.data(), 2400, 0, 2, 0};
  std::vector<std::vector<int16_t>> bufs(8, std::vector<int16_t>(1260));
  std::vector<AudioHeader> hs(8);
  for (int i = 0; i < 8; ++i) {
    hs[i] = AudioHeader{bufs[i].data(), 1260, 0, 1, 0};
    in->Add(&hs[i]);
  }
  in->Start();
  out->Write(&ho);
  ASSERT_TRUE(ro.WaitFor(1, 2000));
  ASSERT_TRUE(ri.WaitFor(4, 3000));
  out.reset();
  in.reset();
  std::vector<int16_t> got;
  for (size_t i = 0; i < ri.hdrs.size(); ++i) got.insert(got.end(), bufs[i].begin(), bufs[i].end());
  EXPECT_GE(Find(got, tone), 0);
  std::remove(p.c_str());
}

// A FIFO's writer can be ahead of the station (it waited for a busy machine):
// the backlog stays in the pipe until a buffer is queued for it, nothing is lost.
TEST(PlatformAudioFileThreaded, FifoBacklogWaitsForTheNextBuffer) {
  RouteGuard g;
  std::string p = TempPath("backlog.fifo");
  ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
  const int writer = ::open(p.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  auto ramp = Ramp(1260 * 6, 1);
  ASSERT_EQ(::write(writer, ramp.data(), ramp.size() * 2), static_cast<ssize_t>(ramp.size() * 2));
  PlatformAudio_SetInputRoute(p);
  Returned ri;
  std::unique_ptr<AudioInput> in;
  ASSERT_EQ(PlatformAudio_OpenInput(-1, Returned::Cb, &ri, &in), AUDIO_OK);
  std::vector<std::vector<int16_t>> bufs(2, std::vector<int16_t>(1260));
  std::vector<AudioHeader> hs(2);
  for (int i = 0; i < 2; ++i) {
    hs[i] = AudioHeader{bufs[i].data(), 1260, 0, 1, 0};
    in->Add(&hs[i]);
  }
  in->Start();
  // Two buffers at a time, each queued again a while after it came back.
  std::vector<int16_t> got;
  for (size_t n = 1; n <= 6; ++n) {
    ASSERT_TRUE(ri.WaitFor(n, 3000)) << n;
    AudioHeader *h;
    {
      std::lock_guard<std::mutex> lock(ri.m);
      h = ri.hdrs[n - 1];
    }
    got.insert(got.end(), h->data, h->data + h->recorded);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    in->Add(h);
  }
  in.reset();
  ::close(writer);
  EXPECT_EQ(got, ramp);
  std::remove(p.c_str());
}

// A writer far ahead of the wall clock (a recording fed at full speed) is heard
// at the pace of the clock, half a second ahead at most, and nothing is lost:
// read as fast as buffers came back it outran the station's processing, which
// dropped blocks.
TEST(PlatformAudioFileThreaded, FifoFedAtFullSpeedIsHeardAtTheWallClocksPace) {
  RouteGuard g;
  std::string p = TempPath("fast.fifo");
  ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
  const int writer = ::open(p.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  PlatformAudio_SetInputRoute(p);
  Returned ri;
  std::unique_ptr<AudioInput> in;
  ASSERT_EQ(PlatformAudio_OpenInput(-1, Returned::Cb, &ri, &in), AUDIO_OK);
  const int kFrames = 1260 * 76;  // 2 s in whole buffers, all in the pipe before the first read
  auto ramp = Ramp(kFrames, 1);
  ASSERT_EQ(::write(writer, ramp.data(), ramp.size() * 2), static_cast<ssize_t>(ramp.size() * 2));
  constexpr int kBuffers = 8;
  std::vector<std::vector<int16_t>> bufs(kBuffers, std::vector<int16_t>(1260));
  std::vector<AudioHeader> hs(kBuffers);
  for (int i = 0; i < kBuffers; ++i) {
    hs[i] = AudioHeader{bufs[i].data(), 1260, 0, 1, 0};
    in->Add(&hs[i]);
  }
  const auto t0 = Clock::now();
  in->Start();
  std::vector<int16_t> got;
  for (size_t n = 1; got.size() < ramp.size(); ++n) {
    ASSERT_TRUE(ri.WaitFor(n, 5000)) << n;
    AudioHeader *h;
    Clock::time_point at;
    {
      std::lock_guard<std::mutex> lock(ri.m);
      h = ri.hdrs[n - 1];
      at = ri.at[n - 1];
    }
    got.insert(got.end(), h->data, h->data + h->recorded);
    const double elapsed = std::chrono::duration<double>(at - t0).count();
    // The clock's frames, the half second ahead, and the buffers in hand.
    EXPECT_LE(static_cast<double>(got.size()), 48000 * elapsed + 24000 + kBuffers * 1260) << elapsed;
    h->recorded = 0;
    in->Add(h);  // at once: only the clock holds the reading back
  }
  in.reset();
  ::close(writer);
  EXPECT_EQ(got, ramp);
  std::remove(p.c_str());
}

TEST(PlatformAudioAlsa, MissingCardGivesAnErrorCode) {
  RouteGuard g;
  PlatformAudio_SetOutputRoute("alsa:no-such-card-kestrel");
  Returned r;
  std::unique_ptr<AudioOutput> out;
  int rc = PlatformAudio_OpenOutput(-1, Returned::Cb, &r, &out);
  EXPECT_NE(rc, AUDIO_OK);
  EXPECT_FALSE(out);
}

namespace {

// Buffers the file streams return in audio time, and the sample of the clock each
// came back at. The test's thread follows the clock and waits here, so the clock
// moves only while it waits.
struct ClockedReturns {
  std::mutex m;
  ClockCondition cv;
  std::vector<AudioHeader *> hdrs;
  std::vector<int64_t> at;
  static void Cb(void *ctx, AudioHeader *h) {
    auto *r = static_cast<ClockedReturns *>(ctx);
    {
      std::lock_guard<std::mutex> lock(r->m);
      r->hdrs.push_back(h);
      r->at.push_back(Clock_Samples());
    }
    r->cv.NotifyAll();
  }
  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> lock(m);
    return cv.WaitFor(lock, 10000, [&] { return hdrs.size() >= n; });
  }
};

}  // namespace

// What the end of the input in audio time was told: how often, at which
// sample, for which route.
struct InputEnd {
  std::mutex m;
  int count = 0;
  int64_t samples = -1;
  std::string route;
  bool fifo = false;
};
InputEnd g_inputEnd;
void OnInputEnded(const char *route, int64_t samples, bool fifo) {
  std::lock_guard<std::mutex> lock(g_inputEnd.m);
  ++g_inputEnd.count;
  g_inputEnd.samples = samples;
  g_inputEnd.route = route;
  g_inputEnd.fifo = fifo;
}
int InputEndsTold() {
  std::lock_guard<std::mutex> lock(g_inputEnd.m);
  return g_inputEnd.count;
}

TEST(PlatformAudioClockedThreaded, FilesMoveTheClockBlockByBlock) {
  RouteGuard g;
  Clock_ResetForTest();
  Clock_SetMode(CLOCK_AUDIO);
  Clock_CountCurrentThread();
  {
    std::lock_guard<std::mutex> lock(g_inputEnd.m);
    g_inputEnd.count = 0;
    g_inputEnd.samples = -1;
  }
  PlatformAudio_SetInputEndedHandler(OnInputEnded);
  std::string pin = TempPath("clocked_in.raw"), pout = TempPath("clocked_out.raw");
  auto data = Ramp(2520, 1);
  {
    std::ofstream f(pin, std::ios::binary);
    f.write(reinterpret_cast<const char *>(data.data()), data.size() * 2);
  }
  PlatformAudio_SetInputRoute(pin);
  PlatformAudio_SetOutputRoute(pout);
  ClockedReturns ri, ro;
  std::unique_ptr<AudioInput> in;
  std::unique_ptr<AudioOutput> out;
  ASSERT_EQ(PlatformAudio_OpenInput(-1, ClockedReturns::Cb, &ri, &in), AUDIO_OK);
  ASSERT_EQ(PlatformAudio_OpenOutput(-1, ClockedReturns::Cb, &ro, &out), AUDIO_OK);
  std::vector<std::vector<int16_t>> bufs(3, std::vector<int16_t>(1260));
  std::vector<AudioHeader> hs(3);
  for (int i = 0; i < 3; ++i) {
    hs[i] = AudioHeader{bufs[i].data(), 1260, 0, 1, 0};
    in->Add(&hs[i]);
  }
  in->Start();
  auto tone = Ramp(2400, 100);
  AudioHeader ho{tone.data(), 2400, 0, 2, 0};
  out->Write(&ho);
  // Nothing moves while this thread runs, whatever the wall clock does.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Clock_Samples(), 0);
  ASSERT_TRUE(ri.WaitFor(2));
  ASSERT_TRUE(ro.WaitFor(1));
  // The file's end is told once its last block is taken (this thread waits in
  // the station's time, which then runs on by itself).
  for (int i = 0; i < 1000 && InputEndsTold() == 0; ++i) Clock_SleepMs(10);
  // Each buffer comes back in the block that fills it: 1260 samples are taken in
  // the third block of 480, 2520 in the sixth; the output's last sample plays in
  // the fifth block, before that block's input is taken. The sixth block holds the
  // file's last 120 samples and silence; then the file has ended: the clock takes
  // nothing more from it (it runs on by itself), the third buffer is never filled
  // and nothing is played past the sixth block.
  {
    std::lock_guard<std::mutex> lock(g_inputEnd.m);
    EXPECT_EQ(g_inputEnd.count, 1);
    EXPECT_EQ(g_inputEnd.samples, 2880);
    EXPECT_EQ(g_inputEnd.route, pin);
    EXPECT_FALSE(g_inputEnd.fifo);
  }
  ASSERT_EQ(ri.at.size(), 2u);
  EXPECT_EQ(ri.at[0], 1440);
  EXPECT_EQ(ri.at[1], 2880);
  EXPECT_EQ(ro.at[0], 1920);
  EXPECT_EQ(bufs[0], std::vector<int16_t>(data.begin(), data.begin() + 1260));
  EXPECT_EQ(bufs[1], std::vector<int16_t>(data.begin() + 1260, data.end()));
  out.reset();
  in.reset();
  EXPECT_EQ(InputEndsTold(), 1);
  PlatformAudio_SetInputEndedHandler(nullptr);
  Clock_ResetForTest();
  auto bytes = ReadFile(pout);
  std::vector<int16_t> played(bytes.size() / 2);
  std::memcpy(played.data(), bytes.data(), played.size() * 2);
  ASSERT_EQ(played.size(), 2880u);
  EXPECT_EQ(std::vector<int16_t>(played.begin(), played.begin() + 2400), tone);
  // Silence after it: the stream keeps its time, one block at a time.
  for (size_t i = 2400; i < played.size(); ++i) ASSERT_EQ(played[i], 0) << "at sample " << i;
  std::remove(pin.c_str());
  std::remove(pout.c_str());
}
