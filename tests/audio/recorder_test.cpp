// Receive recorder: the WAV files it writes, its limit, and its life across threads.
#include "audio/recorder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../required_tools.h"
#include "core/db/db.h"
#include "core/display/display.h"

namespace {

// Records into a fresh temporary folder and checks the files byte by byte. A recording runs from
// Start through any number of Write calls to Stop or to the limit, and its sizes are read back
// only after one of these has ended it. Most tests share the global g_recorder, so the fixture
// stops it and sets its folder and limit anew each time. The MonitorRecording_ functions are
// tested through that same recorder, while the threaded test has one of its own.
std::vector<uint8_t> ReadAll(const std::string &p) {
  // A file that cannot be opened reads as empty, so a test should check the size before it indexes
  // the bytes.
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

uint32_t U32(const std::vector<uint8_t> &b, size_t at) {
  // Least significant byte first: 48 03 00 00 in hex is 72 + 3 * 256 = 840. The top byte is
  // widened to unsigned first, since from 0x80 up its shift by 24 would reach the sign bit of an
  // int. The caller makes sure that four bytes are there.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

// The size is the one in the chunk's header, without any pad byte. The body is an offset from the
// start of the file, 8 bytes past the chunk's own start.
struct Chunk {
  std::string tag;
  uint32_t size;
  size_t body;
};

// Walks the chunks of a RIFF file the way a reader does: every chunk body is
// followed by a pad byte when its size is odd, and nothing may run past the end.
bool WalkRiff(const std::vector<uint8_t> &b, std::vector<Chunk> *top, std::vector<Chunk> *info) {
  // The RIFF size leaves out the 8 bytes of its own tag and size field. The length test comes
  // first because the others read those bytes.
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || U32(b, 4) != b.size() - 8) return false;
  // Chunks begin at 12, after the RIFF tag, the size and the form type. They are appended to the
  // lists, so callers pass empty ones.
  for (size_t pos = 12; pos < b.size();) {
    if (pos + 8 > b.size()) return false;
    Chunk c{std::string(reinterpret_cast<const char *>(&b[pos]), 4), U32(b, pos + 4), pos + 8};
    if (c.body + c.size > b.size()) return false;
    top->push_back(c);
    if (c.tag == "LIST") {
      if (std::memcmp(&b[c.body], "INFO", 4) != 0) return false;
      // The entries start after the word "INFO", which counts towards the LIST chunk's size.
      for (size_t p = c.body + 4; p < c.body + c.size;) {
        Chunk s{std::string(reinterpret_cast<const char *>(&b[p]), 4), U32(b, p + 4), p + 8};
        if (s.body + s.size > c.body + c.size) return false;
        info->push_back(s);
        // A size of 5 moves on by 6, a size of 8 by 8.
        p = s.body + s.size + (s.size & 1);
      }
    }
    pos = c.body + c.size + (c.size & 1);
  }
  return true;
}

time_t FixedTime() { return 1700000123; }

class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be an array of its own and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/kestrel_rec_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // The recorder puts the file name straight after the folder, so the folder ends in a slash.
    dir_ = std::string(tmpl) + "/";
    Db_ResetForTest();
    Db_SetDefaults();
    Display_ResetForTest();
    // The recorder is global and could still be running from an earlier test; it is stopped before
    // its settings change.
    g_recorder.Stop();
    g_recorder.Enable();
    g_recorder.SetPath(dir_.c_str());
    g_recorder.SetLimitSeconds(30);
  }
  void TearDown() override {
    // The file is closed before its folder is deleted.
    g_recorder.Stop();
    g_recorder.Disable();
    MonitorRecording_SetClockForTest(nullptr);
    Db_ResetForTest();
    std::string cmd = "rm -rf '" + dir_ + "'";
    (void)!system(cmd.c_str());
  }
  std::string dir_;
};

TEST_F(RecorderTest, FileLayoutAndListChunk) {
  ASSERT_TRUE(g_recorder.Start("a.wav", "12-19-2026 04:00:00.CHN 05."));  // 27 chars: 28 with NUL, no pad
  std::vector<int16_t> s(210);
  // A ramp from -10000 to 10900, so the first sample also shows that negative values are stored
  // correctly.
  for (int i = 0; i < 210; ++i) s[i] = static_cast<int16_t>(i * 100 - 10000);
  g_recorder.Write(s.data(), 210);
  g_recorder.Write(s.data(), 210);
  g_recorder.Stop();
  auto b = ReadAll(dir_ + "a.wav");
  ASSERT_GE(b.size(), 44u + 840);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(U32(b, 16), 16u);
  EXPECT_EQ(b[20] | (b[21] << 8), 1);  // PCM
  EXPECT_EQ(b[22] | (b[23] << 8), 1);  // mono
  EXPECT_EQ(U32(b, 24), 8000u);
  EXPECT_EQ(U32(b, 28), 16000u);
  EXPECT_EQ(b[32] | (b[33] << 8), 2);
  EXPECT_EQ(b[34] | (b[35] << 8), 16);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(U32(b, 40), 840u);
  EXPECT_EQ(static_cast<int16_t>(b[44] | (b[45] << 8)), -10000);
  EXPECT_EQ(std::string(b.begin() + 44 + 840, b.begin() + 48 + 840), "LIST");

  std::vector<Chunk> top, info;
  ASSERT_TRUE(WalkRiff(b, &top, &info));
  // The format, the data and the LIST chunk.
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[2].tag, "LIST");
  ASSERT_EQ(info.size(), 2u);
  EXPECT_EQ(info[0].tag, "INAM");
  EXPECT_EQ(info[0].size, 28u);
  EXPECT_STREQ(reinterpret_cast<const char *>(&b[info[0].body]), "12-19-2026 04:00:00.CHN 05.");
  EXPECT_EQ(info[1].tag, "ISFT");
  EXPECT_EQ(info[1].size, 8u);  // "Kestrel" and its NUL
  // INAM 8+28, ISFT 8+8, "INFO" 4.
  EXPECT_EQ(top[2].size, 4u + 36 + 16);
  // The header, the samples, the LIST chunk's own 8 bytes and its body: 948 in all.
  EXPECT_EQ(b.size(), 44u + 840 + 8 + 56);
}

TEST_F(RecorderTest, EvenLengthNameGetsPadByte) {
  ASSERT_TRUE(g_recorder.Start("b.wav", "ABCD"));  // 5 with NUL: one pad
  int16_t s[4] = {1, 2, 3, 4};
  g_recorder.Write(s, 4);
  g_recorder.Stop();
  auto b = ReadAll(dir_ + "b.wav");
  std::vector<Chunk> top, info;
  ASSERT_TRUE(WalkRiff(b, &top, &info));
  ASSERT_EQ(info.size(), 2u);
  EXPECT_EQ(info[0].size, 5u);
  // The name's 5 bytes and their pad make 6, then come the 8 header bytes of the next entry. The
  // size field above stays at 5, since the pad is not counted.
  EXPECT_EQ(info[1].body, info[0].body + 6 + 8);
  EXPECT_EQ(b[info[0].body + 5], 0);
}

// A reader that shares nothing with the recorder or with WalkRiff has to agree on the format and
// the frame count.
TEST_F(RecorderTest, PythonWaveModuleReadsTheFile) {
  KESTREL_NEEDS_PROGRAMS("python3");
  ASSERT_TRUE(g_recorder.Start("c.wav", "odd name!"));
  std::vector<int16_t> s(1000, 1234);
  g_recorder.Write(s.data(), 1000);
  g_recorder.Stop();
  std::string cmd = "python3 -c \"import wave; w=wave.open('" + dir_ +
                    "c.wav'); print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())\"";
  FILE *p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[128] = {0};
  ASSERT_NE(fgets(line, sizeof line, p), nullptr);
  EXPECT_EQ(pclose(p), 0);
  EXPECT_STREQ(line, "1 2 8000 1000\n");
}

TEST_F(RecorderTest, LimitStopsAfterTheBlockThatExceedsIt) {
  ASSERT_TRUE(g_recorder.Start("d.wav", "x"));
  std::vector<int16_t> s(210, 0);
  int blocks = 0;
  // The bound of 2000 blocks ends the loop even if the limit never takes effect.
  while (g_recorder.IsRecording() && blocks < 2000) {
    g_recorder.Write(s.data(), 210);
    ++blocks;
  }
  // After 1142 blocks there are 239820 samples, still within 30 s * 8000, so one more block is
  // taken and written whole.
  EXPECT_EQ(blocks, 1143);  // 1143 x 210 = 240030 > 240000
  // Read without a call to Stop: reaching the limit must already have completed the sizes in the
  // header.
  auto b = ReadAll(dir_ + "d.wav");
  EXPECT_EQ(U32(b, 40), 1143u * 210 * 2);
  g_recorder.Write(s.data(), 210);  // stays ended
  EXPECT_FALSE(g_recorder.IsRecording());
}

TEST_F(RecorderTest, ZeroLimitRecordsOneBlock) {
  g_recorder.SetLimitSeconds(0);
  ASSERT_TRUE(g_recorder.Start("e.wav", ""));
  std::vector<int16_t> s(210, 7);
  g_recorder.Write(s.data(), 210);
  // The limit is checked after the block is written, so even a limit of 0 lets the first 210
  // samples through.
  EXPECT_FALSE(g_recorder.IsRecording());
  auto b = ReadAll(dir_ + "e.wav");
  EXPECT_EQ(b.size(), 44u + 420);  // empty name: no LIST chunk
  EXPECT_EQ(U32(b, 4), b.size() - 8);
}

TEST_F(RecorderTest, DisabledOrMissingFolderRecordsNothing) {
  g_recorder.Disable();
  EXPECT_FALSE(g_recorder.Start("f.wav", "x"));
  g_recorder.Enable();
  g_recorder.SetPath("/nonexistent-folder/");
  EXPECT_FALSE(g_recorder.Start("f.wav", "x"));
  EXPECT_FALSE(g_recorder.IsRecording());
}

TEST_F(RecorderTest, DisabledWhileRecordingWritesNothingButKeepsTheFile) {
  ASSERT_TRUE(g_recorder.Start("g.wav", ""));
  int16_t s[10] = {0};
  g_recorder.Write(s, 10);
  g_recorder.Disable();
  g_recorder.Write(s, 10);
  // Counted in samples, not bytes. The second block is dropped, yet the recording stays open until
  // Stop.
  EXPECT_EQ(g_recorder.Written(), 10);
  EXPECT_TRUE(g_recorder.IsRecording());
  g_recorder.Stop();
  EXPECT_EQ(ReadAll(dir_ + "g.wav").size(), 44u + 20);
}

TEST_F(RecorderTest, StartWhileRecordingClosesTheOldFileAndKeepsBoth) {
  ASSERT_TRUE(g_recorder.Start("F1.wav", "first"));
  int16_t s[100] = {0};
  g_recorder.Write(s, 100);
  ASSERT_TRUE(g_recorder.Start("F1.wav", "second"));  // same second, same name
  g_recorder.Write(s, 50);
  // The taken name gets "-2" before its extension, so the first file is not overwritten.
  EXPECT_EQ(g_recorder.CurrentPath(), dir_ + "F1-2.wav");
  g_recorder.Stop();
  auto first = ReadAll(dir_ + "F1.wav");
  auto second = ReadAll(dir_ + "F1-2.wav");
  // 100 samples of 2 bytes: the second Start completed the first file's header as Stop would.
  EXPECT_EQ(U32(first, 40), 200u);
  EXPECT_EQ(U32(second, 40), 100u);
  std::vector<Chunk> top, info;
  EXPECT_TRUE(WalkRiff(first, &top, &info));
}

TEST_F(RecorderTest, MonitorStartNamesFileAndRecording) {
  Db_GetConfig()->frequencyDisplay = 0;
  Db_SetCurrentChannel(5);
  MonitorRecording_SetClockForTest(&FixedTime);
  MonitorRecording_Start();
  EXPECT_EQ(Status_GetRecorderText(), "RECORDING");
  EXPECT_EQ(g_recorder.CurrentPath(), dir_ + "F1700000123.wav");
  MonitorRecording_Stop();
  EXPECT_EQ(Status_GetRecorderText(), "");
  auto b = ReadAll(dir_ + "F1700000123.wav");
  std::vector<Chunk> top, info;
  ASSERT_TRUE(WalkRiff(b, &top, &info));
  ASSERT_FALSE(info.empty());
  std::string name = reinterpret_cast<const char *>(&b[info[0].body]);
  // "<date> <time>.CHN 05."
  ASSERT_GT(name.size(), 8u);
  EXPECT_EQ(name.substr(name.size() - 8), ".CHN 05.");
  // Only the separators of the date and time are checked, at their places in a form like
  // "12-19-2026 04:00:00".
  EXPECT_EQ(name[2], '-');
  EXPECT_EQ(name[13], ':');
}

TEST_F(RecorderTest, ConfigureTakesTheSettings) {
  ConfigRecord *cfg = Db_GetConfig();
  cfg->recorderEnabled = 1;
  std::snprintf(cfg->recorderPath, sizeof cfg->recorderPath, "%s", dir_.c_str());
  cfg->recordLimitSeconds = 2;
  // Switched off first, so that being enabled afterwards can only come from the settings.
  g_recorder.Disable();
  MonitorRecording_Configure();
  EXPECT_TRUE(g_recorder.IsEnabled());
  EXPECT_EQ(g_recorder.Folder(), dir_);
  // The limit is held in samples: 2 s * 8000.
  EXPECT_EQ(g_recorder.Limit(), 16000);
  cfg->recorderEnabled = 0;
  MonitorRecording_Configure();
  EXPECT_FALSE(g_recorder.IsEnabled());
}

// Stop and Start from another thread while the audio thread writes: the file is
// never freed under a write (ThreadSanitizer and ASan watch this one).
TEST(RecorderThreaded, StopAndStartDuringWrites) {
  char tmpl[] = "/tmp/kestrel_rect_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = std::string(tmpl) + "/";
  Recorder rec;
  rec.Enable();
  rec.SetPath(dir.c_str());
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    std::vector<int16_t> s(210, 3);
    while (!stop) rec.Write(s.data(), 210);
  });
  for (int i = 0; i < 200; ++i) {
    // The result is not checked, because this test is about Start and Stop meeting a Write at any
    // moment.
    rec.Start("t.wav", "threaded");
    rec.Stop();
  }
  stop = true;
  // The writer uses rec and stop by reference, so it must have ended before they go out of scope
  // and before the folder is deleted.
  writer.join();
  std::string cmd = "rm -rf '" + dir + "'";
  (void)!system(cmd.c_str());
  SUCCEED();
}

}  // namespace
