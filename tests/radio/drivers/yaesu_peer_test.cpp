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

class YaesuPeerTest : public DriverTest {
 protected:
  // What rigctl (model hamlibModel) writes for one command line, as the
  // commands the scripted radio received.
  std::vector<RadioCommand> Rigctl(const char* hamlibModel, const char* speed, const std::vector<std::string>& command,
                            bool text, std::function<RadioCommand(const RadioCommand&)> answer) {
    PtyPair radio;
    EXPECT_TRUE(radio.Open());
    ScriptedRadio scripted(radio.master, text, std::move(answer));
    // A short time-out: the open sequence waits for answers some scripted
    // radios never give, and the set commands expect none.
    std::vector<std::string> args = {"rigctl", "-m", hamlibModel, "-r", radio.path, "-s", speed, "-C",
                                     "timeout=300,retry=3"};
    args.insert(args.end(), command.begin(), command.end());
    const pid_t pid = peer::Spawn(args);
    EXPECT_TRUE(peer::WaitExit(pid, 30)) << "rigctl did not finish for model " << hamlibModel;
    return scripted.Commands();
  }
  // Ours for the same request, through the model row's family operation.
  std::string Ours(int type, RadioOp op, int value) {
    UseType(type);
    OpArg a;
    a.value = value;
    RadioSteps_Call(Radio_Model(type), op, &a);
    return TakeFrames();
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

}  // namespace
