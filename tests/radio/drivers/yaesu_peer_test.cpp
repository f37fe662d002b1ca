// Hamlib's rigctl as the reference encoder of the Yaesu families: it sets a
// frequency and a mode on a scripted radio behind a pseudo-terminal, and the
// frames it wrote must be the ones our drivers write for the same request.
#include <functional>
#include <string>
#include <vector>

#include "driver_capture.h"
#include "peer_process.h"
#include "scripted_radio.h"
#include "radio/drivers/driver_frame.h"
#include "radio/models.h"
#include "radio/radio_steps.h"

namespace {

// The FT-817 answers its reads: EEPROM (BB) two bytes, the status reads (E7,
// F7) one, frequency and mode (03) five; the set commands nothing.
RadioCommand Ft817Answer(const RadioCommand& f) {
  switch (f[4]) {
    case 0xBB: return {0x00, 0x00};
    case 0xE7:
    case 0xF7: return {0x00};
    case 0x03: return {0x01, 0x42, 0x05, 0x00, 0x01};
    default: return {};
  }
}

// The FT-950 answers the reads rigctl makes while it opens the radio and
// before it sets a value; set commands get no answer.
RadioCommand Ft950Answer(const RadioCommand& c) {
  const std::string cmd(c.begin(), c.end() - 1);  // without the ";"
  std::string out;
  if (cmd == "ID") out = "ID0310;";
  else if (cmd == "AI") out = "AI0;";
  else if (cmd == "EX027") out = "EX0271;";
  else if (cmd.size() == 5 && cmd.rfind("EX", 0) == 0) out = cmd + "0;";
  else if (cmd == "VS") out = "VS0;";
  else if (cmd == "IF") out = "IF00114205000+000000200000;";
  else if (cmd == "FA" || cmd == "FB") out = cmd + "14205000;";
  else if (cmd == "FT" || cmd == "FR") out = cmd + "0;";
  else if (cmd == "MD0") out = "MD02;";
  else if (cmd == "SH0") out = "SH016;";
  else if (cmd == "NA0") out = "NA00;";
  else if (cmd == "PS") out = "PS1;";
  return RadioCommand(out.begin(), out.end());
}

class YaesuPeerTest : public DriverTest {
 protected:
  // What rigctl (model hamlibModel) writes for one command line, as the
  // commands the scripted radio received.
  std::vector<RadioCommand> Rigctl(const char* hamlibModel, const char* speed, const std::vector<std::string>& command,
                            bool text, std::function<RadioCommand(const RadioCommand&)> answer) {
    PtyPair radio;
    EXPECT_TRUE(radio.Open());
    ScriptedRadio scripted(radio.master, text, std::move(answer));
    // A time-out of a second: the open sequence waits for answers some
    // scripted radios never give, and the set commands expect none; at
    // 300 ms a loaded machine now and then made rigctl give up on an answer
    // the scripted radio did give, before it sent the command.
    std::vector<std::string> args = {"rigctl", "-m", hamlibModel, "-r", radio.path, "-s", speed, "-C",
                                     "timeout=1000,retry=3"};
    args.insert(args.end(), command.begin(), command.end());
    const pid_t pid = peer::Spawn(args);
    EXPECT_TRUE(peer::WaitExit(pid, 30)) << "rigctl did not finish for model " << hamlibModel;
    return scripted.Commands();
  }
  // Ours for the same request, through the model row's family operation.
  std::string Ours(int type, RadioOp op, int value, bool text = false) {
    UseType(type);
    OpCall c;
    c.model = &Radio_Model(type);
    c.slot = Radio_NextCommandSlot();  // the slot-building families build in it
    c.arg[0].value = value;
    Radio_Model(type).ops->op[static_cast<int>(op)](c);
    return TakeFrames(!text);
  }
};

// The last command with this opcode, in hex ("" when there is none).
std::string LastWithOpcode(const std::vector<RadioCommand>& commands, uint8_t op) {
  std::string found;
  for (const RadioCommand& f : commands)
    if (f.size() == 5 && f[4] == op) found = DriverTest::Hex(f);
  return found;
}

TEST_F(YaesuPeerTest, RigctlFt817FramesEqualOurs) {
  PEER_REQUIRE("rigctl");
  for (uint32_t hz : {14205000u, 7102500u, 439125670u, 50313000u}) {
    const auto theirs = Rigctl("1020", "38400", {"F", std::to_string(hz)}, false, Ft817Answer);
    const std::string frame = LastWithOpcode(theirs, 0x01);
    ASSERT_FALSE(frame.empty()) << "no frequency command from rigctl for " << hz;
    EXPECT_EQ(Ours(RADIO_FT817, RadioOp::SetFrequency, static_cast<int>(hz)), frame) << hz;
  }
  struct Mode {
    const char* hamlib;
    int mode;
  } modes[] = {{"LSB", MODE_LSB}, {"USB", MODE_USB}, {"CW", MODE_CW},      {"CWR", MODE_CWR},
               {"AM", MODE_AM},   {"FM", MODE_FM},   {"PKTUSB", MODE_DIG}, {"PKTFM", 16}};
  for (const Mode& m : modes) {
    const auto theirs = Rigctl("1020", "38400", {"M", m.hamlib, "0"}, false, Ft817Answer);
    const std::string frame = LastWithOpcode(theirs, 0x07);
    ASSERT_FALSE(frame.empty()) << "no mode command from rigctl for " << m.hamlib;
    EXPECT_EQ(Ours(RADIO_FT817, RadioOp::SetMode, m.mode), frame) << m.hamlib;
  }
}

// The set command rigctl sent: prefix, then a parameter of the given length.
std::string LastSet(const std::vector<RadioCommand>& commands, const std::string& prefix, size_t parameter) {
  std::string found;
  for (const RadioCommand& c : commands) {
    const std::string s(c.begin(), c.end());
    if (s.size() == prefix.size() + parameter + 1 && s.rfind(prefix, 0) == 0) found = s;
  }
  return found;
}

TEST_F(YaesuPeerTest, RigctlFt950FramesEqualOurs) {
  PEER_REQUIRE("rigctl");
  for (uint32_t hz : {14205000u, 7102500u, 50313000u}) {
    const auto theirs = Rigctl("1028", "38400", {"F", std::to_string(hz)}, true, Ft950Answer);
    const std::string text = LastSet(theirs, "FA", 8);
    ASSERT_FALSE(text.empty()) << "no frequency command from rigctl for " << hz;
    EXPECT_EQ(Ours(RADIO_FT950, RadioOp::SetFrequency, static_cast<int>(hz), true), text) << hz;
  }
  struct Mode {
    const char* hamlib;
    int mode;
  } modes[] = {{"LSB", MODE_LSB}, {"USB", MODE_USB}, {"CW", MODE_CW},       {"FM", MODE_FM},   {"AM", MODE_AM},
               {"RTTY", MODE_FSK}, {"CWR", MODE_CWR}, {"RTTYR", MODE_FSKR}, {"PKTLSB", 16}};
  for (const Mode& m : modes) {
    const auto theirs = Rigctl("1028", "38400", {"M", m.hamlib, "0"}, true, Ft950Answer);
    const std::string text = LastSet(theirs, "MD0", 1);
    ASSERT_FALSE(text.empty()) << "no mode command from rigctl for " << m.hamlib;
    EXPECT_EQ(Ours(RADIO_FT950, RadioOp::SetMode, m.mode, true), text) << m.hamlib;
  }
}

}  // namespace
