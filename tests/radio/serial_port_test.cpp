/*
 * Checks the serial port layer from plain values up to a live terminal. Settings text is first
 * parsed and turned into termios flags with no device involved, and port numbers are looked up in
 * a path table that all ports share. The live tests map port 7 to the slave end of a
 * pseudo-terminal, let a SerialPort open it by number, and judge the result from outside the port:
 * line state through the test's own slave descriptor, bytes through the far end. Because the path
 * table outlives a single test, whatever changes it also clears it afterwards.
 */
#include "platform/serial_port.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include "pty_fixture.h"

namespace {

// One settings text and its expected parse. With ok false the other columns are fillers that are
// not compared.
struct SettingsCase {
  const char* text;
  bool ok;
  int baud;
  char parity;
  int data;
  int stop;
};

// A text needs exactly four fields, so three or five are refused. A number alone is not enough
// either: 9601 is no accepted rate and 1.5 no accepted stop count. Parity may be lower case but is
// stored in upper case, so "38400,n,8,1" gives 'N'.
TEST(SerialSettings, ParsesTheRadioTypeTexts) {
  const SettingsCase cases[] = {
      {"9600,N,8,1", true, 9600, 'N', 8, 1},
      {"4800,N,8,2", true, 4800, 'N', 8, 2},
      {"9600,E,7,1", true, 9600, 'E', 7, 1},
      {"9600,O,7,1", true, 9600, 'O', 7, 1},
      {"2400,O,8,1", true, 2400, 'O', 8, 1},
      {"57600,M,8,1", true, 57600, 'M', 8, 1},
      {"1200,S,7,2", true, 1200, 'S', 7, 2},
      {"38400,n,8,1", true, 38400, 'N', 8, 1},
      {"9600,N,8", false, 0, 0, 0, 0},
      {"9600,N,8,1,1", false, 0, 0, 0, 0},
      {"9601,N,8,1", false, 0, 0, 0, 0},
      {"9600,X,8,1", false, 0, 0, 0, 0},
      {"9600,N,9,1", false, 0, 0, 0, 0},
      {"9600,N,8,3", false, 0, 0, 0, 0},
      {"9600,N,8,1.5", false, 0, 0, 0, 0},
      {"abc,N,8,1", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
      {"%d,%c,%c,%c", false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SerialSettings s;
    EXPECT_EQ(Serial_ParseSettings(c.text, &s), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(s.baud, c.baud) << c.text;
      EXPECT_EQ(s.parity, c.parity) << c.text;
      EXPECT_EQ(s.dataBits, c.data) << c.text;
      EXPECT_EQ(s.stopBits, c.stop) << c.text;
    }
  }
}

// The default device index is the port number less one, so port 3 is ttyS2. An override touches
// its own port only: after "3=/dev/ttyUSB0", port 4 still gives ttyS3.
TEST(SerialPortPath, DefaultsAndOverrides) {
  Serial_ClearPortPaths();
  EXPECT_EQ(Serial_GetPortPath(1), "/dev/ttyS0");
  EXPECT_EQ(Serial_GetPortPath(3), "/dev/ttyS2");
  EXPECT_EQ(Serial_ParsePortOption("3=/dev/ttyUSB0"), 0);
  EXPECT_EQ(Serial_GetPortPath(3), "/dev/ttyUSB0");
  EXPECT_EQ(Serial_GetPortPath(4), "/dev/ttyS3");
  // Refused are a missing number, path or equals sign, a number that is not numeric, and the
  // out-of-range 0, 256 and -1.
  const char* bad[] = {"", "=x", "3=", "x=/dev/a", "0=/dev/a", "256=/dev/a", "-1=/dev/a", "3"};
  for (const char* b : bad) EXPECT_EQ(Serial_ParsePortOption(b), -1) << b;
  Serial_ClearPortPaths();
}

class SerialPty : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so no test opens port 7 without its
    // path.
    ASSERT_TRUE(pty.Open());
    Serial_SetPortPath(7, pty.path.c_str());
  }
  void TearDown() override { Serial_ClearPortPaths(); }
  PtyPair pty;
};

TEST_F(SerialPty, TermiosFollowsTheSettingsText) {
  SerialPort port;
  port.SetPortNumber(7);
  ASSERT_EQ(port.SetSettings("4800,N,8,2"), SERIAL_OK);
  ASSERT_EQ(port.Open(), SERIAL_OK);
  struct termios t;
  // Line settings belong to the terminal, not to a descriptor, so the slave descriptor shows what
  // the port set through its own.
  ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), B4800);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_FALSE(t.c_cflag & PARENB);
  EXPECT_FALSE(t.c_lflag & ICANON);
  EXPECT_FALSE(t.c_lflag & ECHO);
  EXPECT_FALSE(t.c_oflag & OPOST);

  // Changed while open: applied at once. (A pseudo-terminal forces 8 bits
  // without parity; those two are checked on the built termios below.)
  ASSERT_EQ(port.SetSettings("9600,E,7,1"), SERIAL_OK);
  ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
  EXPECT_EQ(cfgetispeed(&t), B9600);
  EXPECT_FALSE(t.c_cflag & CSTOPB);
  ASSERT_EQ(port.SetSettings("19200,O,8,2"), SERIAL_OK);
  ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), B19200);
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_TRUE(t.c_cflag & PARODD);
  // A bad text is refused and the port keeps its settings.
  EXPECT_EQ(port.SetSettings("9600,Q,8,1"), SERIAL_ERR_SETTINGS);
  // The text kept is the last accepted one, not the last one tried.
  EXPECT_EQ(port.Settings(), "19200,O,8,2");
}

// CMSPAR turns the parity bit into a constant: with PARODD it is mark (M), without it space (S).
TEST(SerialTermios, DataBitsParityStopBits) {
  struct Case { const char* text; tcflag_t size; bool parenb, parodd, cmspar, cstopb; };
  const Case cases[] = {
      {"9600,N,8,1", CS8, false, false, false, false},
      {"9600,E,7,1", CS7, true, false, false, false},
      {"9600,O,7,1", CS7, true, true, false, false},
      {"9600,O,8,2", CS8, true, true, false, true},
      {"9600,E,7,2", CS7, true, false, false, true},
      {"9600,M,8,1", CS8, true, true, true, false},
      {"9600,S,8,1", CS8, true, false, true, false},
  };
  for (const auto& c : cases) {
    SerialSettings s;
    ASSERT_TRUE(Serial_ParseSettings(c.text, &s));
    // Starts from zero so that a flag found set below was set by the builder.
    struct termios t = {};
    ASSERT_TRUE(Serial_BuildTermios(s, SERIAL_HS_NONE, &t));
    EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.text;
    EXPECT_EQ((t.c_cflag & PARENB) != 0, c.parenb) << c.text;
    EXPECT_EQ((t.c_cflag & PARODD) != 0, c.parodd) << c.text;
    EXPECT_EQ((t.c_cflag & CMSPAR) != 0, c.cmspar) << c.text;
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.cstopb) << c.text;
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_TRUE(t.c_cflag & CREAD);
    EXPECT_FALSE(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP));
    // With VMIN at 0 a read does not hold out for a minimum number of bytes.
    EXPECT_EQ(t.c_cc[VMIN], 0);
  }
}

TEST_F(SerialPty, HandshakingModes) {
  SerialPort port;
  port.SetPortNumber(7);
  ASSERT_EQ(port.Open(), SERIAL_OK);
  struct termios t;
  ASSERT_EQ(port.SetHandshaking(SERIAL_HS_RTSCTS), SERIAL_OK);
  tcgetattr(pty.slave, &t);
  EXPECT_TRUE(t.c_cflag & CRTSCTS);
  EXPECT_FALSE(t.c_iflag & IXON);
  // The modes exclude each other, so a change must clear the old mode's flags as well as set its
  // own.
  ASSERT_EQ(port.SetHandshaking(SERIAL_HS_XONXOFF), SERIAL_OK);
  tcgetattr(pty.slave, &t);
  EXPECT_FALSE(t.c_cflag & CRTSCTS);
  EXPECT_TRUE(t.c_iflag & IXON);
  EXPECT_TRUE(t.c_iflag & IXOFF);
  ASSERT_EQ(port.SetHandshaking(SERIAL_HS_NONE), SERIAL_OK);
  tcgetattr(pty.slave, &t);
  EXPECT_FALSE(t.c_cflag & CRTSCTS);
  EXPECT_FALSE(t.c_iflag & IXON);
  EXPECT_EQ(port.SetHandshaking(7), SERIAL_ERR_BAD_ARG);
}

TEST_F(SerialPty, SettingsSurviveCloseAndOpen) {
  SerialPort port;
  port.SetPortNumber(7);
  ASSERT_EQ(port.SetSettings("57600,N,8,1"), SERIAL_OK);
  port.SetHandshaking(SERIAL_HS_RTSCTS);
  ASSERT_EQ(port.Open(), SERIAL_OK);
  ASSERT_EQ(port.Close(), SERIAL_OK);
  // Someone else changes the line; our reopen puts our settings back.
  struct termios t;
  // Rate and flow control are both altered behind the closed port, so finding 57600 and CRTSCTS
  // again proves that Open applies the stored settings and does not adopt the line's.
  tcgetattr(pty.slave, &t);
  cfsetospeed(&t, B1200);
  cfsetispeed(&t, B1200);
  t.c_cflag &= ~CRTSCTS;
  tcsetattr(pty.slave, TCSANOW, &t);
  ASSERT_EQ(port.Open(), SERIAL_OK);
  tcgetattr(pty.slave, &t);
  EXPECT_EQ(cfgetospeed(&t), B57600);
  EXPECT_TRUE(t.c_cflag & CRTSCTS);
  EXPECT_EQ(port.Settings(), "57600,N,8,1");
}

TEST_F(SerialPty, OpenCloseErrors) {
  SerialPort port;
  port.SetPortNumber(7);
  EXPECT_EQ(port.Close(), SERIAL_ERR_NOT_OPEN);
  ASSERT_EQ(port.Open(), SERIAL_OK);
  EXPECT_EQ(port.Open(), SERIAL_ERR_ALREADY_OPEN);
  EXPECT_TRUE(port.IsOpen());
  EXPECT_TRUE(port.IsPseudoTerminal());

  // A second port on the same device is refused while the first holds it.
  SerialPort other;
  // The refusal comes from the first port's hold on the device; once that port closes, the same
  // Open succeeds.
  other.SetPortNumber(7);
  EXPECT_EQ(other.Open(), SERIAL_ERR_OPEN);
  EXPECT_FALSE(other.IsOpen());
  ASSERT_EQ(port.Close(), SERIAL_OK);
  EXPECT_EQ(other.Open(), SERIAL_OK);
  other.Close();

  SerialPort missing;
  Serial_SetPortPath(9, "/nonexistent/ttyX");
  missing.SetPortNumber(9);
  EXPECT_EQ(missing.Open(), SERIAL_ERR_OPEN);
  // /dev/null exists and can be opened, but it is not a terminal, so it gets the same error as a
  // missing path.
  SerialPort notTty;
  Serial_SetPortPath(10, "/dev/null");
  notTty.SetPortNumber(10);
  EXPECT_EQ(notTty.Open(), SERIAL_ERR_OPEN);

  // The first port was closed above, so these calls must report that instead of reaching a device.
  uint8_t b = 1;
  EXPECT_EQ(port.Write(&b, 1), SERIAL_ERR_NOT_OPEN);
  EXPECT_EQ(port.InBufferCount(), SERIAL_ERR_NOT_OPEN);
  EXPECT_EQ(port.SetBreak(true), SERIAL_ERR_NOT_OPEN);
}

TEST_F(SerialPty, BinaryBytesBothWays) {
  SerialPort port;
  port.SetPortNumber(7);
  ASSERT_EQ(port.Open(), SERIAL_OK);
  // Every byte value passes unchanged: no CR/LF mapping, no flow characters.
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(port.Write(all.data(), all.size()), SERIAL_OK);
  EXPECT_EQ(pty.ReadFromStation(1000, 256), all);

  pty.SendToStation(all);
  pty.WaitReadable(256);
  EXPECT_EQ(port.InBufferCount(), 256);
  // Larger than the 256 bytes waiting, so Read must return what is there without filling the
  // buffer.
  std::vector<uint8_t> got(300);
  int n = port.Read(got.data(), got.size());
  ASSERT_EQ(n, 256);
  got.resize(n);
  EXPECT_EQ(got, all);
  EXPECT_EQ(port.Read(got.data(), got.size()), 0);  // nothing waits: no block
}

TEST_F(SerialPty, LinesAreRecordedOnPseudoTerminals) {
  SerialPort port;
  port.SetPortNumber(7);
  // Set before opening: kept for the open.
  EXPECT_EQ(port.SetDtr(true), SERIAL_OK);
  EXPECT_EQ(port.SetRts(false), SERIAL_OK);
  ASSERT_EQ(port.Open(), SERIAL_OK);
  // A pseudo-terminal has no modem lines to read back, so these values come from the port's own
  // record.
  EXPECT_TRUE(port.Dtr());
  EXPECT_FALSE(port.Rts());
  EXPECT_EQ(port.SetRts(true), SERIAL_OK);
  EXPECT_TRUE(port.Rts());
  EXPECT_EQ(port.SetBreak(true), SERIAL_OK);
  EXPECT_TRUE(port.Break());
  EXPECT_EQ(port.SetBreak(false), SERIAL_OK);
  EXPECT_FALSE(port.Break());
  port.Close();
  EXPECT_TRUE(port.Rts());  // state kept across close
}

}  // namespace

// 20,000 writes of 14 bytes make 280,000 bytes, far more than a pseudo-terminal buffers, so both
// outcomes must occur.
TEST_F(SerialPty, PortThatDropsWhenFullNeverWaitsForAPeerThatDoesNotRead) {
  SerialPort port;
  port.SetPortNumber(7);
  port.SetDropWhenFull(true);
  ASSERT_EQ(port.Open(), SERIAL_OK);
  // The test's master side never reads: the pseudo-terminal fills up.
  const std::vector<uint8_t> answer(14, 0x55);
  int ok = 0, full = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20000; ++i) {
    const int rc = port.Write(answer.data(), answer.size());
    if (rc == SERIAL_OK) ++ok;
    else if (rc == SERIAL_ERR_FULL) ++full;
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GT(ok, 0);
  EXPECT_GT(full, 0);
  // Any return code other than these two would leave the sum short.
  EXPECT_EQ(ok + full, 20000);
  // 20,000 answers with a full output: a wait per answer would take minutes.
  EXPECT_LT(ms, 2000);
}
