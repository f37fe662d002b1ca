// The GENERIC.TXT table driver: the byte-string notation, every line kind
// of the file from small fixtures, and what tuning, START and STOP send.
// Expected bytes written out by hand from the notation.
#include "radio/drivers/generic_radio.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver_capture.h"
#include "platform/folders.h"
#include "radio/drivers/driver_frame.h"

namespace {

class GenericRadioTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    UseType(RADIO_GENERIC);
    GenericRadio_Reset();
    char dir[] = "/tmp/kestrel-drivers-generic.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    path_ = dir_ + "/GENERIC.TXT";
  }
  void TearDown() override {
    GenericRadio_Reset();
    std::remove(path_.c_str());
    rmdir(dir_.c_str());
    DriverTest::TearDown();
  }
  void Write(const std::string& text) {
    FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  static std::string Bytes(const char* text) { return Hex(GenericRadio_ParseBytes(text)); }
  static std::string Entry(int n) { return Hex(GenericRadio_Entry(n)); }
  static bool Console(const std::string& line) {
    return Display_GetEventText().find("[" + line + "]") != std::string::npos;
  }
  static void Tune(int number) {
    ChannelRecord r{};
    r.number = static_cast<uint8_t>(number);
    GenericRadio_SetChannel(&r);
  }

  std::string dir_, path_;
};

TEST_F(GenericRadioTest, ByteNotation) {
  const struct {
    const char* text;
    const char* bytes;
  } cases[] = {
      {"!D254!D254!D88!D224!D5!D0!D0!D16!D7!D0!D253", "FE FE 58 E0 05 00 00 10 07 00 FD"},
      {"!D13", "0D"},
      {"!D300", "2C"},
      {"!A!D65", "21 41"},           // the taken "!" starts a token of its own
      {"!aZ !Ab", "5A 62"},
      {"!d 7 !D-1 !d+2", "07 FF 02"},  // blanks and a sign, as atoi reads them
      {"!Dx", "00"},                  // no digits: atoi's zero
      {"!A!A", "21"},                 // the second "!A" has no character behind it
      {"!", ""},
      {"!x!!q", ""},
      {"FE FE 58 hello", ""},
      {"!D99999999999999999999", "FF"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Bytes(c.text), c.bytes) << c.text;
}

TEST_F(GenericRadioTest, EveryLineKind) {
  Write("# a comment, and a commented channel:\n"
        "# CHAN 5 !D1\n"
        "CPARAMS 4800,N,8,2\n"
        "START !D254!D1\n"
        "STOP !D13\n"
        "CHAN 7 !D254!D254!D88!D224!D5!D0!D0!D16!D7!D0!D253\n"
        "CHAN 0 !AZ\r\n"
        "CHAN 99 !D9\n"
        "chan 3 !D3\n"
        "anything else !D4\n"
        "CHAN 12\n");
  ASSERT_TRUE(GenericRadio_Load(path_.c_str()));
  EXPECT_TRUE(GenericRadio_Loaded());
  EXPECT_EQ(CatPort.Settings(), "4800,N,8,2");
  EXPECT_EQ(Entry(-1), "FE 01");
  EXPECT_EQ(Entry(-2), "0D");
  EXPECT_EQ(Entry(7), "FE FE 58 E0 05 00 00 10 07 00 FD");
  EXPECT_EQ(Entry(0), "5A");
  EXPECT_EQ(Entry(99), "09");
  EXPECT_EQ(Entry(5), "");
  EXPECT_EQ(Entry(3), "");
  EXPECT_EQ(Entry(12), "");  // a CHAN line without bytes

  Tune(7);
  Tune(0);   // what the radio control panel sends
  Tune(5);   // no entry: nothing
  Tune(100);  // the table's channel 100 has no string
  GenericRadio_RemoteOn();
  GenericRadio_RemoteOff();
  EXPECT_EQ(TakeFrames(), "FE FE 58 E0 05 00 00 10 07 00 FD | 5A | FE 01 | 0D");
}

TEST_F(GenericRadioTest, ShortLinesAreEmpty) {
  Write("START\nSTOP\nSTOP!\nCHAN 1 !D1\nCPARAMS\n");
  ASSERT_TRUE(GenericRadio_Load(path_.c_str()));
  EXPECT_EQ(Entry(-1), "");
  EXPECT_EQ(Entry(-2), "");
  EXPECT_EQ(Entry(1), "01");
  GenericRadio_RemoteOn();
  GenericRadio_RemoteOff();
  EXPECT_EQ(Radio_CatQueue().Waiting(), 0);
  EXPECT_TRUE(Console("GENERIC.TXT line 5: serial settings \"\" refused"));
}

TEST_F(GenericRadioTest, NoChannelLineSendsNothing) {
  Write("START !D1\nSTOP !D13\n");
  ASSERT_TRUE(GenericRadio_Load(path_.c_str()));
  EXPECT_FALSE(GenericRadio_Loaded());
  GenericRadio_RemoteOn();
  GenericRadio_RemoteOff();
  Tune(0);
  EXPECT_EQ(Radio_CatQueue().Waiting(), 0);
}

TEST_F(GenericRadioTest, BadLinesAreRefusedWithAConsoleLine) {
  std::string longest = "CHAN 3 ", tooLong = "CHAN 4 ";
  for (int i = 0; i < 49; ++i) longest += "!D1";
  for (int i = 0; i < 50; ++i) tooLong += "!D2";
  Write("CHAN 100 !D1\nCHAN -1 !D1\nCHAN !D1\nCPARAMS fast\n" + longest + "\n" + tooLong + "\nSTART " + tooLong.substr(7) +
        "\n");
  ASSERT_TRUE(GenericRadio_Load(path_.c_str()));
  EXPECT_TRUE(Console("GENERIC.TXT line 1: CHAN 100 is outside the channel table (0..99)"));
  EXPECT_TRUE(Console("GENERIC.TXT line 2: CHAN -1 is outside the channel table (0..99)"));
  EXPECT_TRUE(Console("GENERIC.TXT line 3: CHAN without a channel number"));
  EXPECT_TRUE(Console("GENERIC.TXT line 4: serial settings \"fast\" refused"));
  EXPECT_TRUE(Console("GENERIC.TXT line 6: CHAN 4 has 50 bytes, more than a command holds (49): not used"));
  EXPECT_TRUE(Console("GENERIC.TXT line 7: START has 50 bytes, more than a command holds (49): not used"));
  EXPECT_EQ(GenericRadio_Entry(3).size(), 49u);
  EXPECT_EQ(Entry(4), "");
  EXPECT_EQ(Entry(-1), "");
  Tune(3);
  EXPECT_EQ(pty_.ReadFromStation(1000, 49), std::vector<uint8_t>(49, 0x01));
}

// Lines are read whole: the tail of a line past 1023 characters is part of
// it, not a line of its own.
TEST_F(GenericRadioTest, LongLinesStayWhole) {
  const std::string comment = "# " + std::string(1021, '.') + "CHAN 6 !D6";
  const std::string chan = "CHAN 8 " + std::string(1100, ' ') + "!D8";
  Write(comment + "\n" + chan + "\n");
  ASSERT_TRUE(GenericRadio_Load(path_.c_str()));
  EXPECT_EQ(Entry(6), "");
  EXPECT_EQ(Entry(8), "08");
}

TEST_F(GenericRadioTest, EachLoadStartsFromTheFileAlone) {
  Write("CHAN 5 !D5\nSTOP !D13\n");
  ASSERT_TRUE(GenericRadio_Load(path_.c_str()));
  EXPECT_EQ(Entry(5), "05");
  Write("CHAN 6 !D6\n");
  ASSERT_TRUE(GenericRadio_Load(path_.c_str()));
  EXPECT_EQ(Entry(5), "");
  EXPECT_EQ(Entry(-2), "");
  EXPECT_EQ(Entry(6), "06");
}

TEST_F(GenericRadioTest, MissingFileIsAConsoleNotice) {
  Write("CHAN 5 !D5\n");
  ASSERT_TRUE(GenericRadio_Load(path_.c_str()));
  std::remove(path_.c_str());
  EXPECT_FALSE(GenericRadio_Load(path_.c_str()));
  EXPECT_TRUE(Console("Generic Radio Command file not found."));
  EXPECT_FALSE(GenericRadio_Loaded());
  Tune(5);
  EXPECT_EQ(Radio_CatQueue().Waiting(), 0);
}

// The set-up reads GENERIC.TXT in the working folder and takes the port's
// settings from it; a tune sends the channel's string, the close STOP.
TEST_F(GenericRadioTest, SetUpTuneAndClose) {
  Write("CPARAMS 19200,N,8,1\nCHAN 5 !D5!D55\nSTOP !D13\n");
  const std::string before = Platform_WorkingFolder();
  ASSERT_EQ(Platform_SetWorkingFolder(dir_.c_str()), 0);
  Cfg()->pttUseCat = 0;
  Radio_Setup();
  ASSERT_EQ(Platform_SetWorkingFolder(before.c_str()), 0);
  EXPECT_TRUE(GenericRadio_Loaded());
  EXPECT_EQ(CatPort.Settings(), "19200,N,8,1");
  ChannelRecord* ch = MakeChannel(5, 7100000, 1, 7100000, 1);
  Radio_TuneChannel(ch);
  EXPECT_EQ(TakeFrames(), "05 37");
  Observe();  // no wait for the queue to drain
  Radio_Close();
  EXPECT_EQ(Hex(pty_.ReadFromStation(1000, 1)), "0D");
}

}  // namespace
