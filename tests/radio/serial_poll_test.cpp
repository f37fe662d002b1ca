// The polling step on pseudo-terminals with a scripted radio on the far end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "radio/cat_emu.h"
#include "radio/radio.h"
#include "radio_fixture.h"

namespace {

class PollTest : public RadioTest {
 protected:
  // Radio type 4 (IC-78): replies end at 0xFD and go to the CI-V reply
  // operation, which the log shows with the reply's length.
  void OpenCiv() {
    Cfg()->radioType = 4;
    OpenCatOnPty(pty);
    Radio_SetReplyTerminators(0xFD, 0xFD);
    Observe();
  }
  void Poll(size_t expectBytes) {
    pty.WaitReadable(expectBytes);
    Serial_PollPorts();
  }
  PtyPair pty;
};

TEST_F(PollTest, ReplySplitOverTwoReadsIsHandedOnOnce) {
  OpenCiv();
  pty.SendToStation(std::vector<uint8_t>{0xFE, 0xFE, 0xE0});
  Poll(3);
  EXPECT_EQ(Log(), "");
  pty.SendToStation(std::vector<uint8_t>{0x48, 0xFB, 0xFD});
  Poll(3);
  EXPECT_EQ(Log(), "Civ_OnReply(6)");
}

TEST_F(PollTest, TwoRepliesInOneReadAreHandedOnInOrder) {
  OpenCiv();
  pty.SendToStation(std::vector<uint8_t>{0xFE, 0xFE, 0xE0, 0x48, 0xFB, 0xFD, 0xFE, 0xFB, 0xFD});
  Poll(9);
  EXPECT_EQ(Log(), "Civ_OnReply(6); Civ_OnReply(3)");
}

TEST_F(PollTest, EitherTerminatorEndsAReply) {
  Cfg()->radioType = 2;  // CODAN: CR and LF
  OpenCatOnPty(pty);
  Radio_SetReplyTerminators('\r', '\n');
  Observe();
  pty.SendToStation(std::string("ok\rgo\n"));
  Poll(6);
  EXPECT_EQ(Log(), "Codan_OnReply(3); Codan_OnReply(3)");
}

TEST_F(PollTest, TwoHundredFiftySixBytesWithoutTerminatorAreDropped) {
  OpenCiv();
  pty.SendToStation(std::vector<uint8_t>(256, 0x41));
  Poll(256);
  EXPECT_EQ(Log(), "");
  pty.SendToStation(std::vector<uint8_t>{0x42, 0xFD});
  Poll(2);
  EXPECT_EQ(Log(), "Civ_OnReply(2)");  // a new reply started after the 256th byte
}

TEST_F(PollTest, RepliesAreTracedAfterRouting) {
  OpenCiv();
  Cfg()->traceSerial = 1;
  pty.SendToStation(std::vector<uint8_t>{0xFE, 0xFB, 0xFD});
  Poll(3);
  EXPECT_NE(Display_GetEventText().find("SERIAL RX: FE FB FD \n"), std::string::npos);
}

TEST_F(PollTest, TypeWithoutReplyOperationOnlyTraces) {
  Cfg()->radioType = 3;  // DX77T
  OpenCatOnPty(pty);
  Radio_SetReplyTerminators('\r', '\r');
  Cfg()->traceSerial = 1;
  Observe();
  pty.SendToStation(std::string("X\r"));
  Poll(2);
  EXPECT_EQ(Log(), "");
  EXPECT_NE(Display_GetEventText().find("SERIAL RX: 58 0D \n"), std::string::npos);
}

TEST_F(PollTest, RadioAndEmulationStreamsAreGatheredApart) {
  OpenCiv();
  PtyPair emu;
  ASSERT_TRUE(emu.Open());
  Serial_SetPortPath(6, emu.path.c_str());
  Cfg()->emulationPort = 6;
  Cfg()->emulationPortChanged = 1;
  Cfg()->traceSerial = 1;
  CatEmu_OpenPort();
  ASSERT_TRUE(EmulationPort.IsOpen());
  pty.SendToStation(std::vector<uint8_t>{0xFE, 0xFE});
  emu.SendToStation(std::string("FA;"));
  pty.WaitReadable(2);
  emu.WaitReadable(3);
  Serial_PollPorts();
  EXPECT_EQ(Log(), "");  // the radio reply is still partial
  EXPECT_NE(Display_GetEventText().find("CAT EMULATION RX: FA;\n"), std::string::npos);
  pty.SendToStation(std::vector<uint8_t>{0xE0, 0xFD});
  Poll(2);
  EXPECT_EQ(Log(), "Civ_OnReply(4)");
}

// A program that waits for each answer has one query unanswered at a time,
// at any pace: each is taken. Frames found waiting together were sent
// without waiting: up to 64 of them are taken (a client's retries found
// after the worker was held up among them), the rest read and dropped, with
// one line per flood (a flood ends with a second without a drop).
int64_t g_pollNow = 0;
int64_t PollClock() { return g_pollNow; }

TEST_F(PollTest, EmulationTakesEveryQueryOfAClientThatWaitsAndDropsWhatAFloodSendsAhead) {
  PtyPair emu;
  OpenEmulationOnPty(emu);
  g_pollNow = 100000;
  SerialPoll_SetClockForTest(PollClock);
  const std::string kLine = "ERROR CAT Emulation Input Flooded, frames dropped\n";
  auto lines = [&] {
    const std::string text = Display_GetEventText();
    int n = 0;
    for (size_t at = text.find(kLine); at != std::string::npos; at = text.find(kLine, at + 1)) ++n;
    return n;
  };
  // Each "FA;" is answered with one "FA...;" of 14 characters.
  auto answers = [&](size_t want) {
    const std::vector<uint8_t> got = emu.ReadFromStation(want > 0 ? 500 : 100, want * 14);
    return static_cast<int>(got.size() / 14);
  };
  auto send = [&](int frames) {
    std::string all;
    for (int i = 0; i < frames; ++i) all += "FA;";
    emu.SendToStation(all);
    emu.WaitReadable(3 * frames);
    Serial_PollPorts();
  };
  // 1000 queries, each sent when the last was answered, in no time at all.
  int answered = 0;
  for (int i = 0; i < 1000; ++i) {
    send(1);
    answered += answers(1);
  }
  EXPECT_EQ(answered, 1000);
  EXPECT_EQ(SerialPoll_EmulationFramesDropped(), 0);
  EXPECT_EQ(lines(), 0);
  // 100 at once: 64 are taken.
  send(100);
  EXPECT_EQ(answers(64), 64);
  EXPECT_EQ(answers(0), 0);
  EXPECT_EQ(SerialPoll_EmulationFramesDropped(), 36);
  EXPECT_EQ(lines(), 1);
  // The same instant: a few at once are all taken, the pace does not count.
  send(5);
  EXPECT_EQ(answers(5), 5);
  EXPECT_EQ(SerialPoll_EmulationFramesDropped(), 36);
  // More of the flood within the second: dropped, no new line.
  g_pollNow += 999;
  send(70);
  EXPECT_EQ(answers(64), 64);
  EXPECT_EQ(SerialPoll_EmulationFramesDropped(), 42);
  EXPECT_EQ(lines(), 1);
  // A second without a drop: the next flood is told again.
  g_pollNow += 1000;
  send(65);
  EXPECT_EQ(answers(64), 64);
  EXPECT_EQ(SerialPoll_EmulationFramesDropped(), 43);
  EXPECT_EQ(lines(), 2);
  // 64 waiting (a worker held up meanwhile, say) are all taken.
  g_pollNow += 5000;
  send(64);
  EXPECT_EQ(answers(64), 64);
  EXPECT_EQ(SerialPoll_EmulationFramesDropped(), 43);
  EXPECT_EQ(lines(), 2);
  SerialPoll_SetClockForTest(nullptr);
}

// CI-V frames are given back as the bus echoes them, ahead of the answer;
// "civ-echo 0" in emulation.conf turns that off. Kenwood text is not echoed.
TEST_F(PollTest, CivFramesAreEchoedAheadOfTheirAnswerUnlessTurnedOff) {
  PtyPair emu;
  OpenEmulationOnPty(emu);
  const std::vector<uint8_t> id = {0xFE, 0xFE, 0x66, 0xE0, 0x19, 0x00, 0xFD};
  const std::vector<uint8_t> answer = {0xFE, 0xFE, 0xE0, 0x66, 0x19, 0x66, 0xFD};
  emu.SendToStation(id);
  emu.WaitReadable(7);
  Serial_PollPorts();
  std::vector<uint8_t> both = id;
  both.insert(both.end(), answer.begin(), answer.end());
  EXPECT_EQ(emu.ReadFromStation(500, 14), both);
  emu.SendToStation(std::string("ID;"));
  emu.WaitReadable(3);
  Serial_PollPorts();
  EXPECT_EQ(emu.ReadFromStation(500, 6), (std::vector<uint8_t>{'I', 'D', '0', '2', '0', ';'}));

  // The settings file is read from the station folder, here a folder of its own.
  char folder[] = "/tmp/kestrel_emu_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(folder), 0);
  {
    std::ofstream(kCatEmuSettingsFile) << "# the client reads no echo\ncivecho 0\nciv-echo 0\n";
  }
  CatEmu_OpenPort();
  std::remove(kCatEmuSettingsFile);
  ASSERT_EQ(chdir(previous), 0);
  rmdir(folder);
  EXPECT_NE(Display_GetEventText().find("emulation.conf line 2: expected \"civ-echo 0\" or \"civ-echo 1\"\n"),
            std::string::npos);
  emu.SendToStation(id);
  emu.WaitReadable(7);
  Serial_PollPorts();
  EXPECT_EQ(emu.ReadFromStation(500, 7), answer);
  EXPECT_EQ(emu.ReadFromStation(100, 1), std::vector<uint8_t>{});
}

// The Kenwood identity reply: model 19 and its twelve steps, each followed
// by 200 ms, then the model line.
TEST_F(PollTest, KenwoodIdentificationOfModel19) {
  Cfg()->radioType = 53;
  OpenCatOnPty(pty);
  Radio_SetReplyTerminators(';', ';');
  KenwoodModelId = 21;
  Observe();
  pty.SendToStation(std::string("ID019;"));
  Poll(6);
  EXPECT_EQ(KenwoodModelId, 19);
  EXPECT_EQ(Log(),
            "Kenwood_SendAI0(); pause 200; Kenwood_SendSC0(); pause 200; Kenwood_SendRT0(); pause 200; "
            "Kenwood_SendXT0(); pause 200; Kenwood_SendAL000(); pause 200; Kenwood_SendAM0(); pause 200; "
            "Kenwood_SendBC0(); pause 200; Kenwood_SendNR0(); pause 200; Kenwood_SendNT0(); pause 200; "
            "Kenwood_SendPR0(); pause 200; Kenwood_SendSL(slot,4); pause 200; Kenwood_SendSH(slot,8); pause 200; "
            "line: Radio Setup: Kenwood TS-2000 series detected and initialized");
  EXPECT_NE(Display_GetEventText().find("][Radio Setup: Kenwood TS-2000 series detected and initialized]\n"),
            std::string::npos);
}

TEST_F(PollTest, KenwoodIdentificationPausesAndOddModels) {
  Cfg()->radioType = 57;
  struct Case {
    const char* reply;
    int before, after;
    const char* log;
  };
  const Case cases[] = {
      {"ID005;", 21, 5,
       "Kenwood_SendAI0(); pause 200; Kenwood_SendSC0(); pause 200; Kenwood_SendRT0(); pause 200; "
       "line: Radio Setup: Kenwood R-5000 detected and initialized"},
      {"ID010;", 21, 10,
       "Kenwood_SendAI0(); pause 200; Kenwood_SendSC0(); pause 200; Kenwood_SendRT0(); pause 200; "
       "Kenwood_SendXT0(); pause 200; Kenwood_SendMX0(); pause 200; Kenwood_SendFL(slot,0,4); "
       "line: Radio Setup: Kenwood TS-450S detected and initialized"},
      {"ID015;", 21, 15,
       "Kenwood_SendAI0(); Kenwood_SendSC0(); pause 200; Kenwood_SendRT0(); pause 200; Kenwood_SendXT0(); "
       "pause 200; Kenwood_SendAN1(); pause 200; Kenwood_SendBC0(); pause 200; Kenwood_SendEQ0(); pause 200; "
       "Kenwood_SendGT062(); pause 200; Kenwood_SendNR0(); pause 200; Kenwood_SendNT0(); pause 200; "
       "Kenwood_SendPR0(); pause 600; Kenwood_SendRA00(); pause 200; "
       "line: Radio Setup: Kenwood TS-870S detected and initialized"},
      // An id outside the table keeps the model and repeats its steps.
      {"ID099;", 4, 4,
       "Kenwood_SendAI0(); pause 200; Kenwood_SendSC0(); pause 200; Kenwood_SendRT0(); pause 200; "
       "Kenwood_SendXT0(); pause 200; line: Radio Setup: Kenwood TS-440S detected and initialized"},
      // Too short to compare: the model stays as it was.
      {"ID;", 16, 16, ""},
  };
  for (const auto& c : cases) {
    KenwoodModelId = c.before;
    ClearLog();
    Observe();
    Radio_OnReply(reinterpret_cast<const uint8_t*>(c.reply), static_cast<int>(strlen(c.reply)));
    EXPECT_EQ(KenwoodModelId, c.after) << c.reply;
    EXPECT_EQ(Log(), c.log) << c.reply;
  }
}

TEST_F(PollTest, IdReplyForAnotherTypeIsPassedOn) {
  Cfg()->radioType = 142;  // TK80
  Observe();
  Radio_OnReply(reinterpret_cast<const uint8_t*>("ID019;"), 6);
  EXPECT_EQ(Log(), "TK80_OnReply(6)");
}

std::vector<uint8_t> MicomFrame(std::vector<uint8_t> head, size_t len, char fill) {
  std::vector<uint8_t> f(len, static_cast<uint8_t>(fill));
  for (size_t i = 0; i < head.size(); ++i) f[i] = head[i];
  return f;
}

TEST_F(PollTest, MicomIdentityLines) {
  Cfg()->radioType = 61;
  Db_SetCurrentChannel(1);
  // Serial number: bytes 8..14.
  auto serial = MicomFrame({0x24, 0x15, 0x81, 0x20, 0, 0, 0x0C, 0x10, 'S', 'N', '1', '2', '3', '4', '5'}, 16, 0x03);
  Radio_OnReply(serial.data(), static_cast<int>(serial.size()));
  EXPECT_NE(Display_GetEventText().find("][MICOM Serial Number: = SN12345 ]\n"), std::string::npos);
  // Radio card: bytes 4..11, bytes 4 and 5 need not be 0.
  auto card = MicomFrame({0x24, 0x2A, 0x81, 0x1E, 'C', 'A', 'R', 'D', '-', '0', '0', '7'}, 13, 0x03);
  Radio_OnReply(card.data(), static_cast<int>(card.size()));
  EXPECT_NE(Display_GetEventText().find("][MICOM Radio Card: = CARD-007 ]\n"), std::string::npos);
  // Too short for the bytes it would show: no line, no read past the end.
  Display_ResetForTest();
  auto shortCode = MicomFrame({0x24, 0x15, 0x81, 0x20, 0, 0, 0x1C, 0x10, 'A', 'B'}, 10, 0x03);
  Radio_OnReply(shortCode.data(), static_cast<int>(shortCode.size()));
  EXPECT_EQ(Display_GetEventText().find("MICOM"), std::string::npos);
}

TEST_F(PollTest, MicomCombinedFramePrintsSixLinesOncePerSetUp) {
  Cfg()->radioType = 61;
  std::vector<uint8_t> f(80, '.');
  const uint8_t head[] = {0x24, 0xCD, 0x81, 0x20, 0, 0, 0x00, 0xC8};
  memcpy(f.data(), head, sizeof head);
  memcpy(&f[60], "CHSW1", 5);
  memcpy(&f[68], "CHHW2", 5);
  memcpy(&f[8], "RADSW03", 7);
  memcpy(&f[52], "RADHW04", 7);
  memcpy(&f[36], "CODE000005", 10);
  memcpy(&f[20], "SERIAL6", 7);
  f.back() = 0x03;
  KenwoodModelId = 0;
  Radio_OnReply(f.data(), static_cast<int>(f.size()));
  std::string text = Display_GetEventText();
  // Each print goes in front, so the text reads in reverse print order.
  const char* lines[] = {"[MICOM Serial Number: = SERIAL6 ]", "[MICOM Radio Code: = CODE000005 ]",
                         "[MICOM Radio HW Ver: = RADHW04 ]", "[MICOM Radio SW Ver: = RADSW03 ]",
                         "[MICOM CH HW Ver: = CHHW2 ]", "[MICOM CH SW Ver: = CHSW1 ]"};
  size_t at = 0;
  for (const char* l : lines) {
    size_t p = text.find(l, at);
    ASSERT_NE(p, std::string::npos) << l;
    at = p;
  }
  EXPECT_EQ(KenwoodModelId, 1);
  Display_ResetForTest();
  Radio_OnReply(f.data(), static_cast<int>(f.size()));
  EXPECT_EQ(Display_GetEventText().find("MICOM"), std::string::npos);  // once only
}

}  // namespace
