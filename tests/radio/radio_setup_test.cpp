// Radio set-up per type on pseudo-terminals: settings, handshaking,
// terminators, first commands, set-up lines and the port failures.
#include <gtest/gtest.h>

#include <termios.h>

#include "radio/radio.h"
#include "radio_fixture.h"

namespace {

// Checks what Radio_Setup does for a given radio type, with a pseudo-terminal standing in for the
// CAT device. Each test adjusts the configuration and port paths, then calls Run, which sets the
// type and records the calls of that one set-up. The results are read from the terminal's own
// settings, the port objects, the call log and the event text. Configuration and open ports carry
// over from one Run to the next within a test, and several tests rely on this to show that nothing
// of the previous type lingers.
class SetupTest : public RadioTest {
 protected:
  // CAT and PTT share port 3 by default, so a set-up opens one device and no separate PTT port.
  // Tests that need a PTT port of its own move pttPort to 4.
  void SetUp() override {
    RadioTest::SetUp();
    ASSERT_TRUE(cat.Open());
    Serial_SetPortPath(3, cat.path.c_str());
    Cfg()->catPort = 3;
    Cfg()->pttPort = 3;
  }
  // The log and event text are cleared first, so every check after a Run sees that set-up alone.
  // The observer is removed afterwards, while the recorded log stays readable.
  void Run(int type) {
    Cfg()->radioType = type;
    ClearLog();
    Display_ResetForTest();
    Observe();
    Radio_Setup();
    Radio_SetCallObserverForTest(nullptr);
  }
  // Terminal settings belong to the device, not to one descriptor, so reading them through the
  // test's slave end shows what the station set through its own.
  speed_t Baud() {
    struct termios t;
    tcgetattr(cat.slave, &t);
    return cfgetospeed(&t);
  }
  tcflag_t Cflag() {
    struct termios t;
    tcgetattr(cat.slave, &t);
    return t.c_cflag;
  }
  tcflag_t Iflag() {
    struct termios t;
    tcgetattr(cat.slave, &t);
    return t.c_iflag;
  }
  // Gives both terminators as two-digit hex, so 0x0D and 0x0A read "0D/0A".
  std::string Terms() {
    uint8_t a, b;
    Radio_GetReplyTerminators(&a, &b);
    char s[16];
    snprintf(s, sizeof s, "%02X/%02X", a, b);
    return s;
  }
  bool Has(const std::string& s) { return Log().find(s) != std::string::npos; }
  PtyPair cat;
};

// The expected result for one type. The settings string is compared with what the port object
// reports, while baud, twoStop and handshake are also compared with the terminal itself, so a port
// that reports a setting without applying it fails.
struct TypeCase {
  int type;
  const char* settings;
  speed_t baud;
  bool twoStop;
  int handshake;
  const char* terms;
  const char* line;  // set-up line text, or "" for none
};

TEST_F(SetupTest, SettingsTerminatorsAndLinesPerType) {
  const TypeCase cases[] = {
      {1, "9600,N,8,1", B9600, false, SERIAL_HS_NONE, "FD/FD", "Generic ICOM has been initialized"},
      {4, "19200,N,8,1", B19200, false, SERIAL_HS_NONE, "FD/FD", "IC-78 initialization completed"},
      {7, "19200,N,8,1", B19200, false, SERIAL_HS_NONE, "FD/FD", "IC-706MkII initialization complete"},
      {9, "9600,N,8,1", B9600, false, SERIAL_HS_NONE, "FD/FD", "IC-707 initialization completed"},
      {15, "1200,N,8,1", B1200, false, SERIAL_HS_NONE, "FD/FD", "IC-735 initialization completed"},
      {42, "19200,N,8,1", B19200, false, SERIAL_HS_NONE, "FD/FD", "R9500 has been initialized"},
      {2, "38400,N,8,1", B38400, false, SERIAL_HS_RTSCTS, "0D/0A", "CODAN initialization completed"},
      {3, "9600,N,8,2", B9600, true, SERIAL_HS_NONE, "0D/0D", "DX-77T has been initialized"},
      {51, "9600,N,8,1", B9600, false, SERIAL_HS_NONE, "03/03", "KACHINA 505DSP initialization completed"},
      {53, "4800,N,8,2", B4800, true, SERIAL_HS_NONE, "3B/3B", ""},
      {57, "4800,N,8,2", B4800, true, SERIAL_HS_RTSCTS, "3B/3B", ""},
      {65, "38400,N,8,2", B38400, true, SERIAL_HS_RTSCTS, "3B/3B", "FT450 RTS/CTS has been initialized"},
      {72, "57600,N,8,2", B57600, true, SERIAL_HS_NONE, "0A/0A", "FT-847 has been initialized"},
      {85, "57600,N,8,1", B57600, false, SERIAL_HS_NONE, "0A/0A", "VR-5000 has been initialized"},
      {96, "9600,O,8,2", B9600, true, SERIAL_HS_NONE, "0D/0D", "RF350 initialization completed"},
      {110, "9600,N,8,1", B9600, false, SERIAL_HS_RTSCTS, "0A/0A", "PCR-1000 has been initialized"},
      {120, "19200,O,8,2", B19200, true, SERIAL_HS_NONE, "0D/0D", "RF-590 has been initialized"},
      {124, "2400,O,7,1", B2400, false, SERIAL_HS_NONE, "06/15", "TRP 8250 has been initialized"},
      {125, "19200,N,8,2", B19200, true, SERIAL_HS_XONXOFF, "0D/0D", "AR5000 has been initialized"},
      {127, "9600,E,7,2", B9600, true, SERIAL_HS_RTSCTS, "0A/0A", "DRAKE R8 has been initialized"},
      {130, "19200,N,8,1", B19200, false, SERIAL_HS_NONE, "7D/7D", "TCI8174 has been initialized"},
      {155, "9600,N,8,1", B9600, false, SERIAL_HS_NONE, "0D/0A", "ADAT initialization completed"},
      {157, "2400,O,8,1", B2400, false, SERIAL_HS_NONE, "3B/3B", "T-BUS has been initialized"},
      {165, "9600,N,8,1", B9600, false, SERIAL_HS_NONE, "00/00", "RF3200 Radio Memory Mode has been initialized"},
      {173, "9600,E,7,2", B9600, true, SERIAL_HS_NONE, "0D/0A", "Furuno has been initialized"},
      {61, "9600,O,8,1", B9600, false, SERIAL_HS_NONE, "03/03", "MICOM has been initialized"},
      {136, "9600,N,8,1", B9600, false, SERIAL_HS_NONE, "0A/0A", "TXDPULSE has been initialized"},
      // The marine sentences end in CR LF: they are cut at the LF rather
      // than left with the last type's terminators.
      {43, "4800,N,8,1", B4800, false, SERIAL_HS_NONE, "0A/0A", "IC-M700PRO has been initialized"},
      {48, "4800,N,8,1", B4800, false, SERIAL_HS_NONE, "0A/0A", "IC-F7000 has been initialized"},
  };
  // The types run one after another on the same port without a reset, so each starts from what the
  // last one left. Type 2 leaves RTS/CTS and 0D/0A, for example, and type 3 must then show no
  // handshaking and 0D/0D.
  for (const auto& c : cases) {
    Run(c.type);
    ASSERT_TRUE(CatPort.IsOpen()) << c.type;
    EXPECT_EQ(CatPort.Settings(), c.settings) << c.type;
    EXPECT_EQ(Baud(), c.baud) << c.type;
    EXPECT_EQ((Cflag() & CSTOPB) != 0, c.twoStop) << c.type;
    EXPECT_EQ(CatPort.Handshaking(), c.handshake) << c.type;
    // Both flags are checked in both directions: XON/XOFF (type 125) must set IXON and leave
    // CRTSCTS clear, and no handshaking must leave both clear.
    EXPECT_EQ((Cflag() & CRTSCTS) != 0, c.handshake == SERIAL_HS_RTSCTS) << c.type;
    EXPECT_EQ((Iflag() & IXON) != 0, c.handshake == SERIAL_HS_XONXOFF) << c.type;
    EXPECT_EQ(Terms(), c.terms) << c.type;
    std::string text = Display_GetEventText();
    if (*c.line) {
      // The brackets and the line end pin the whole text of the entry, so a longer message that
      // merely contains the expected words does not pass.
      EXPECT_NE(text.find(std::string("][Radio Setup: ") + c.line + "]\n"), std::string::npos) << c.type;
    } else {
      EXPECT_EQ(text.find("Radio Setup: "), std::string::npos) << c.type;
    }
  }
}

TEST_F(SetupTest, IcomSetUpStepsInOrder) {
  Run(4);
  // The whole log is compared, so an added, missing or reordered call fails. As PTT shares the CAT
  // port here, there is no "open PTT" step and the last step drops RTS on the CAT port.
  EXPECT_EQ(Log(),
            "CAT DTR off; CAT RTS off; CAT DTR on; line: Radio Setup: IC-78 being initialized; "
            "open CAT 3 19200,N,8,1; pause 200; Civ_Init(); pause 200; "
            "line: Radio Setup: IC-78 initialization completed; PTT RTS off; show RX; CAT RTS off; "
            "open GPS and emulation ports");
  // The power line options hold at open: DTR raised, RTS low.
  EXPECT_TRUE(CatPort.Dtr());
  EXPECT_FALSE(CatPort.Rts());
}

TEST_F(SetupTest, KenwoodSetsModelAndQueriesIdentity) {
  Cfg()->resourcesHeld = 0;
  Run(53);
  EXPECT_EQ(KenwoodModelId, 21);
  // RTS is raised by hand for the identity query and dropped before the VFO commands, with a pause
  // between the steps. Only this stretch is matched, so the steps before the open are left free.
  EXPECT_TRUE(Has("open CAT 3 4800,N,8,2; CAT RTS on; pause 200; Kenwood_QueryId(slot); pause 200; "
                  "CAT RTS off; pause 200; Kenwood_SelectRxVfo(slot,0); pause 200; "
                  "Kenwood_SelectTxVfo(slot,0); pause 200; PTT RTS off"))
      << Log();
}

TEST_F(SetupTest, CustomSettingsOnlyForTypesThatTakeThem) {
  Cfg()->customBaudRate = 4800;
  Cfg()->customParity = 'N';
  Cfg()->customDataBits = '8';
  Cfg()->customStopBits = '2';
  Run(5);  // IC-703
  EXPECT_EQ(CatPort.Settings(), "4800,N,8,2");
  EXPECT_EQ(Baud(), static_cast<speed_t>(B4800));
  // The custom values are still configured, but this type must keep its fixed 9600,N,8,1.
  Run(9);  // IC-707
  EXPECT_EQ(CatPort.Settings(), "9600,N,8,1");
  Cfg()->customBaudRate = 9600;
  Cfg()->customStopBits = '1';
  // Going back to type 5 with changed values shows that they are read at each set-up, not kept
  // from the first one.
  Run(5);
  EXPECT_EQ(CatPort.Settings(), "9600,N,8,1");
}

TEST_F(SetupTest, MemoryOptionLines) {
  Cfg()->radioMemoryChannels = 1;
  Run(167);
  EXPECT_NE(Display_GetEventText().find("[Radio Setup: JSB-176 Radio Memory Mode initialization completed]"),
            std::string::npos);
  Run(172);
  EXPECT_NE(Display_GetEventText().find("[Radio Setup: JSB-196 Radio Memory Mode initialization completed]"),
            std::string::npos);
  // This type is recognised by the command it sends, not by an event line. The memory option is
  // still on from the start of the test.
  Run(143);
  EXPECT_TRUE(Has("TK90_SendR(slot,2)"));
}

TEST_F(SetupTest, NoneTypeAndMicom) {
  Run(131);
  EXPECT_NE(Display_GetEventText().find("][Radio Type NONE is active. Use DTR or RTS for PTT.]\n"),
            std::string::npos);
  EXPECT_EQ(Display_GetEventText().find("Radio Setup"), std::string::npos);
  // A non-zero value is planted so that the 0 found afterwards must have been written by the
  // set-up.
  KenwoodModelId = 5;
  Run(61);
  EXPECT_EQ(KenwoodModelId, 0);
  EXPECT_TRUE(Has("line: Radio Setup: MICOM has been initialized; Micom_Init()"));
}

TEST_F(SetupTest, TypesWithoutEntryLeaveThePortClosed) {
  // A type without an entry is not an error: the CAT port stays closed without a warning, and the
  // set-up still reaches the GPS and emulation ports. A missing device, by contrast, ends it
  // early.
  for (int type : {0, 50, 52, 54, 58, 79, 95, 135, 159}) {
    Run(type);
    EXPECT_FALSE(CatPort.IsOpen()) << type;
    EXPECT_FALSE(Has("NOT Available")) << type;
    EXPECT_TRUE(Has("open GPS and emulation ports")) << type;
  }
}

TEST_F(SetupTest, MissingCatDeviceStopsTheSetUp) {
  Serial_SetPortPath(3, "/nonexistent/ttyCAT");
  // With PTT on port 3 no separate open would be due anyway. Port 4 makes the closed PTT port
  // below a sign that the set-up stopped before that step.
  Cfg()->pttPort = 4;
  Run(4);
  EXPECT_FALSE(CatPort.IsOpen());
  EXPECT_TRUE(Has("Serial Port 3 NOT Available for CAT")) << Log();
  // Nothing after it: no PTT port, no unkeying, no muting, no GPS or emulation.
  std::string log = Log();
  // Compares the tail of the log, so the warning must be the very last entry.
  EXPECT_EQ(log.substr(log.size() - strlen("Serial Port 3 NOT Available for CAT")),
            "Serial Port 3 NOT Available for CAT");
  EXPECT_FALSE(PttPort.IsOpen());
  // A later command is queued but written nowhere.
  Radio_SendCommand("X", 1);
  EXPECT_EQ(Radio_CatQueue().Waiting(), 1);
}

TEST_F(SetupTest, SeparatePttPortIsOpenedIdle) {
  PtyPair ptt;
  ASSERT_TRUE(ptt.Open());
  Serial_SetPortPath(4, ptt.path.c_str());
  Cfg()->pttPort = 4;
  // RTS is left raised beforehand, so finding it low afterwards shows that the set-up itself puts
  // the port in the idle state.
  PttPort.SetRts(true);
  Run(4);
  EXPECT_TRUE(PttPort.IsOpen());
  EXPECT_FALSE(PttPort.Rts());
  EXPECT_FALSE(PttPort.Dtr());
  // With a port of its own, PTT is opened and both its lines dropped before the unkeying, and the
  // final step drops RTS on the PTT port instead of the CAT port.
  EXPECT_TRUE(Has("open PTT 4; PTT RTS off; PTT DTR off; PTT RTS off; show RX; PTT RTS off")) << Log();
}

TEST_F(SetupTest, MissingPttDeviceStopsTheSetUp) {
  Serial_SetPortPath(4, "/nonexistent/ttyPTT");
  Cfg()->pttPort = 4;
  Run(4);
  // CAT is opened before PTT and stays open when the PTT device is missing; only the later steps
  // are dropped.
  EXPECT_TRUE(CatPort.IsOpen());
  std::string log = Log();
  EXPECT_EQ(log.substr(log.size() - strlen("Serial Port 4 NOT Available for PTT")),
            "Serial Port 4 NOT Available for PTT");
}

TEST_F(SetupTest, HandshakingIsNotInheritedFromTheLastType) {
  Run(2);  // CODAN: RTS/CTS
  // Confirms that the flag was really on, as otherwise its absence after the next Run would prove
  // nothing.
  EXPECT_TRUE(Cflag() & CRTSCTS);
  Run(4);
  EXPECT_FALSE(Cflag() & CRTSCTS);
  EXPECT_EQ(CatPort.Handshaking(), SERIAL_HS_NONE);
}

TEST_F(SetupTest, GpsAndEmulationPorts) {
  PtyPair gps, emu;
  ASSERT_TRUE(gps.Open());
  ASSERT_TRUE(emu.Open());
  Serial_SetPortPath(5, gps.path.c_str());
  Serial_SetPortPath(6, emu.path.c_str());
  Cfg()->gpsPort = 5;
  Cfg()->gpsPortEnabled = 1;
  Cfg()->emulationPort = 6;
  Cfg()->emulationPortChanged = 1;
  Run(4);
  EXPECT_TRUE(GpsPort.IsOpen());
  EXPECT_EQ(GpsPort.Settings(), "4800,N,8,1");
  EXPECT_TRUE(EmulationPort.IsOpen());
  EXPECT_EQ(EmulationPort.Settings(), "19200,N,8,1");
  EXPECT_FALSE(EmulationPort.Rts());
  EXPECT_FALSE(EmulationPort.Dtr());
  // Switched off: the next set-up closes them.
  Cfg()->gpsPortEnabled = 0;
  // The port numbers 5 and 6 stay configured; clearing the two flags is enough to have the ports
  // closed.
  Cfg()->emulationPortChanged = 0;
  Run(4);
  EXPECT_FALSE(GpsPort.IsOpen());
  EXPECT_FALSE(EmulationPort.IsOpen());
}

// A CAT port mapped to "none" is the operator's choice of no radio control:
// the set-up goes on to the PTT, GPS and emulation ports without a warning.
TEST_F(SetupTest, CatPortNoneStillOpensGpsAndEmulationPorts) {
  PtyPair ptt, gps, emu;
  ASSERT_TRUE(ptt.Open());
  ASSERT_TRUE(gps.Open());
  ASSERT_TRUE(emu.Open());
  Serial_SetPortPath(3, "none");
  Serial_SetPortPath(4, ptt.path.c_str());
  Serial_SetPortPath(5, gps.path.c_str());
  Serial_SetPortPath(6, emu.path.c_str());
  // PTT needs its own port here, since port 3 is now mapped to "none" and could not carry it.
  Cfg()->pttPort = 4;
  Cfg()->gpsPort = 5;
  Cfg()->gpsPortEnabled = 1;
  Cfg()->emulationPort = 6;
  Cfg()->emulationPortChanged = 1;
  Run(4);
  EXPECT_FALSE(CatPort.IsOpen());
  EXPECT_FALSE(Has("NOT Available")) << Log();
  EXPECT_EQ(Display_GetEventText().find("NOT Available"), std::string::npos);
  EXPECT_TRUE(PttPort.IsOpen());
  EXPECT_TRUE(GpsPort.IsOpen());
  EXPECT_TRUE(EmulationPort.IsOpen());
}

TEST_F(SetupTest, OpenCatPortByNumber) {
  PtyPair other;
  ASSERT_TRUE(other.Open());
  Serial_SetPortPath(7, other.path.c_str());
  // Opening by number returns 0 and stores the number as the configured CAT port.
  EXPECT_EQ(Radio_OpenCatPort(7), 0);
  EXPECT_EQ(Cfg()->catPort, 7);
  Serial_SetPortPath(10, other.path.c_str());
  CatPort.Close();
  EXPECT_EQ(Radio_OpenCatPort(10), 0);  // opened, but 10 is not stored
  EXPECT_EQ(Cfg()->catPort, 7);
  Serial_SetPortPath(8, "/nonexistent/tty8");
  // A failed open returns -1 and leaves the stored port number at 7.
  EXPECT_EQ(Radio_OpenCatPort(8), -1);
  EXPECT_EQ(Cfg()->catPort, 7);
}

TEST_F(SetupTest, EveryTypeSetsUpWithoutFault) {
  // Covers the numbers without an entry as well. The CAT path is valid throughout, so no type may
  // report a port as unavailable.
  for (int type = 0; type <= 175; ++type) {
    Run(type);
    EXPECT_FALSE(Has("NOT Available")) << type << ": " << Log();
  }
}

}  // namespace
