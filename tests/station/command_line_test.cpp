// The program's command line as a new operator meets it: help, version, a
// mistyped argument, the default station folder, a station without stdin,
// serial ports left closed, and the failure texts of devices that are not
// there. Each case runs the real program in a folder of its own and looks at
// what it wrote there.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/db/db.h"
#include "kestrel_process.h"

namespace {

namespace fs = std::filesystem;

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kestrel_cmdline_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    cwd_ = root_ + "/cwd";
    home_ = root_ + "/home";
    fs::create_directory(cwd_);
    fs::create_directory(home_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // The program started in cwd_ with HOME at home_ and no XDG_DATA_HOME,
  // unless the case sets one.
  kproc::Result Start(const std::vector<std::string> &args, const std::string &input = "",
                      std::vector<std::string> env = {}, kproc::Options o = {}) {
    o.cwd = cwd_;
    o.env = {"HOME=" + home_, "XDG_DATA_HOME"};
    o.env.insert(o.env.end(), env.begin(), env.end());
    if (o.limitMs == 60000) o.limitMs = 30000;
    return kproc::RunArgs(args, input, o);
  }
  static std::vector<std::string> Entries(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
  }
  static int Mode(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  }
  static std::string ReadText(const std::string &path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string root_, cwd_, home_;
};

struct InfoCase {
  const char *arg;
  const char *starts;  // the start of the standard output
};

TEST_F(CommandLine, HelpAndVersionPrintAndTouchNothing) {
  const std::string version = std::string("kestrel ") + KESTREL_PROJECT_VERSION + "\n";
  const InfoCase cases[] = {
      {"-h", "usage: kestrel "}, {"--help", "usage: kestrel "}, {"--version", version.c_str()},
      {"-V", version.c_str()}};
  for (const InfoCase &c : cases) {
    const kproc::Result r = Start({c.arg});
    EXPECT_EQ(r.status, 0) << c.arg << ": " << r.err;
    EXPECT_EQ(r.out.rfind(c.starts, 0), 0u) << c.arg << ": " << r.out;
    EXPECT_TRUE(r.err.empty()) << c.arg << ": " << r.err;
    EXPECT_TRUE(Entries(cwd_).empty()) << c.arg;
    EXPECT_TRUE(Entries(home_).empty()) << c.arg;
  }
  // The version is the whole line.
  EXPECT_EQ(Start({"--version"}).out, version);
  // Help names every option a user needs.
  const std::string help = Start({"--help"}).out;
  for (const char *option : {"--headless", "--no-stdin", "--dir", "--audio-in", "--audio-out", "--port",
                             "--clock", "--start-time", "N=none", "-Pport", "--version", "HELP"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST_F(CommandLine, AnUnknownArgumentIsAnErrorAndTouchesNoFolder) {
  const char *const bad[] = {"--bogus", "-X", "help", "abc", "-P40x", "/tmp/file", "--dir=", "--port", "--port=1"};
  for (const char *arg : bad) {
    const kproc::Result r = Start({arg}, "EXIT\n");
    EXPECT_EQ(r.status, 2) << arg << ": " << r.out << r.err;
    EXPECT_TRUE(r.out.empty()) << arg << ": " << r.out;
    EXPECT_NE(r.err.find("kestrel: "), std::string::npos) << arg << ": " << r.err;
    EXPECT_TRUE(Entries(cwd_).empty()) << arg;
    EXPECT_TRUE(Entries(home_).empty()) << arg;
  }
  // The message names what was typed.
  EXPECT_NE(Start({"--headless", "helpp"}).err.find("'helpp'"), std::string::npos);
  // A bad argument after good ones still starts nothing.
  const kproc::Result late = Start({"--headless", "--dir", root_ + "/station", "-Y"}, "EXIT\n");
  EXPECT_EQ(late.status, 2);
  EXPECT_FALSE(fs::exists(root_ + "/station"));
}

// The remote-control port follows the port rule on the command line: a
// number past it is refused before anything starts, never cut down to
// another port (99999 would be 34463).
TEST_F(CommandLine, APortPastTheRuleIsRefused) {
  for (const char *arg : {"-P99999", "-P65536", "-P", "/p100000"}) {
    const kproc::Result r = Start({"--headless", "--dir", root_ + "/station", arg}, "EXIT\n");
    EXPECT_EQ(r.status, 2) << arg << ": " << r.out << r.err;
    EXPECT_NE(r.err.find(std::string("kestrel: ") + arg + ": PORT: A WHOLE NUMBER FROM 1 TO 65535"), std::string::npos)
        << arg << ": " << r.err;
    EXPECT_FALSE(fs::exists(root_ + "/station")) << arg;
  }
}

namespace {
// A port no one listens on now (the kernel's choice for a socket bound to 0).
int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  int port = -1;
  if (bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr *>(&a), &n) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}
}  // namespace

// A port and address given to tools/config_set are the ones the station
// listens on, as with -P: the port number as typed, the address dotted.
TEST_F(CommandLine, ConfigSetPortAndAddressAreTheOnesListenedOn) {
  const std::string dir = root_ + "/station";
  const std::string tool = std::string(KESTREL_BINARY_DIR) + "/tools/config_set";
  const int port = FreePort();
  ASSERT_GT(port, 0);
  fs::create_directory(dir);
  const std::string set = "'" + tool + "' '" + dir + "' RemotePort=" + std::to_string(port) +
                          " ListenAddress=127.0.0.1 RemoteEnabled=1";
  ASSERT_EQ(std::system(set.c_str()), 0) << set;
  const kproc::Result r = Start({"--headless", "--dir", dir}, "EXIT\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[Remote control listening on 127.0.0.1:" + std::to_string(port) + "]\n"), std::string::npos)
      << r.out;
  // Values past the rules are refused with the rule, and the file is untouched.
  const std::string before = ReadText(dir + "/ALE.DAT");
  for (const char *bad : {"RemotePort=99999", "RemotePort=0", "ListenAddress=16777343", "ListenAddress=1.2.3.256",
                          "PosReportAddress=K1-AB"}) {
    const std::string cmd = "'" + tool + "' '" + dir + "' " + bad + " 2>'" + root_ + "/err'";
    EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 2) << bad;
    EXPECT_NE(ReadText(root_ + "/err").find(": "), std::string::npos) << bad;
  }
  EXPECT_NE(ReadText(root_ + "/err").find("AN ADDRESS IS 1 TO 15"), std::string::npos);
  EXPECT_EQ(ReadText(dir + "/ALE.DAT"), before);
}

// A setting given without its value is told as such, not as an unknown
// name (the operator who typed a known name is not sent looking for another).
TEST_F(CommandLine, ConfigSetTellsAMissingValueFromAnUnknownName) {
  const std::string dir = root_ + "/station";
  const std::string tool = std::string(KESTREL_BINARY_DIR) + "/tools/config_set";
  fs::create_directory(dir);
  struct Case {
    const char *arg;
    const char *told;
  };
  for (const Case &c : {Case{"RemotePort", "RemotePort: expected NAME=VALUE"},
                        Case{"NoSuchName=1", "NoSuchName=1: no such setting"}}) {
    const std::string cmd = "'" + tool + "' '" + dir + "' " + c.arg + " 2>'" + root_ + "/err'";
    EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 2) << c.arg;
    EXPECT_NE(ReadText(root_ + "/err").find(c.told), std::string::npos) << ReadText(root_ + "/err");
  }
  EXPECT_FALSE(fs::exists(dir + "/ALE.DAT"));
}

struct FolderCase {
  const char *name;
  std::vector<std::string> env;  // besides HOME and the removed XDG_DATA_HOME
  std::string folder;            // where the station is expected, below root_
};

TEST_F(CommandLine, WithoutDirTheStationLivesInTheDataFolderNeverTheCurrentOne) {
  const FolderCase cases[] = {
      {"XDG_DATA_HOME set", {"XDG_DATA_HOME=" + root_ + "/xdg/data"}, "/xdg/data/kestrel"},
      {"XDG_DATA_HOME unset", {}, "/home/.local/share/kestrel"},
      // Not an absolute path: ignored, as the base-directory rules say.
      {"XDG_DATA_HOME relative", {"XDG_DATA_HOME=relative/data"}, "/home/.local/share/kestrel"},
      {"XDG_DATA_HOME empty", {"XDG_DATA_HOME="}, "/home/.local/share/kestrel"},
  };
  for (const FolderCase &c : cases) {
    fs::remove_all(home_);
    fs::create_directory(home_);
    fs::remove_all(root_ + "/xdg");
    const kproc::Result r = Start({"--headless", "--audio-in", "sim", "--audio-out", "sim", "--port", "1=none"},
                                  "EXIT\n", c.env);
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    const std::string folder = root_ + c.folder;
    EXPECT_TRUE(fs::exists(folder + "/ALE.DAT")) << c.name << ": " << r.out;
    EXPECT_EQ(Mode(folder), 0700) << c.name;
    // Nothing at all in the folder the program was started from.
    EXPECT_TRUE(Entries(cwd_).empty()) << c.name;
  }
  // A folder given with --dir is made as well, with the same mode.
  const std::string given = root_ + "/given";
  const kproc::Result r = Start({"--headless", "--dir", given, "--audio-in", "sim", "--audio-out", "sim",
                                 "--port", "1=none"},
                                "EXIT\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(given + "/ALE.DAT"));
  EXPECT_EQ(Mode(given), 0700);
  EXPECT_TRUE(Entries(cwd_).empty());
}

TEST_F(CommandLine, AFolderThatCannotBeMadeIsNamedWithTheReason) {
  // A plain file where the data folder should be.
  std::ofstream(root_ + "/xdg") << "not a folder";
  const kproc::Result r = Start({"--headless"}, "EXIT\n", {"XDG_DATA_HOME=" + root_ + "/xdg"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(root_ + "/xdg/kestrel: Not a directory"), std::string::npos) << r.err;
  EXPECT_TRUE(Entries(cwd_).empty());
}

// The version comes from one place: the banner and OPTIONS show the same.
TEST_F(CommandLine, TheBannerAndOptionsShowTheVersion) {
  const kproc::Result r = Start({"--headless", "--dir", root_ + "/s", "--audio-in", "sim", "--audio-out", "sim",
                                 "--port", "1=none"},
                                "OPTIONS\nEXIT\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(std::string("]>>[Kestrel ") + KESTREL_PROJECT_VERSION + "] "), std::string::npos) << r.out;
  std::string field = std::string("VERSION       ") + KESTREL_PROJECT_VERSION;
  field.resize(22, ' ');
  EXPECT_NE(r.out.find(field + "CURRENT GROUP"), std::string::npos) << r.out;
}

// Without stdin the station runs until it is told to stop: what stands on
// stdin is never read, and SIGTERM shuts it down in order with a save.
TEST_F(CommandLine, NoStdinRunsUntilSigterm) {
  kproc::Options o;
  o.keepInputOpen = false;
  o.signalWhen = "][End of current OWN Address Book listing]";
  o.signal = SIGTERM;
  o.timeText = o.signalWhen;
  const std::string dir = root_ + "/s";
  // EXIT on stdin would end it at once if it were read; stdin then closes.
  const kproc::Result r = Start({"--no-stdin", "--dir", dir, "--audio-in", "sim", "--audio-out", "sim", "--port",
                                 "1=none"},
                                "EXIT\n", {}, o);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("* SIGTERM: THE STATION SHUTS DOWN"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Goodbye"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir + "/ALE.DAT"));
}

// SIGUSR1 and SIGUSR2 (log rotation sends the first) neither end the station
// nor lose what was changed: it goes on, and SIGTERM then saves as ever.
TEST_F(CommandLine, UserSignalsAreIgnoredAndNothingIsLost) {
  kproc::Options o;
  o.keepInputOpen = true;
  o.signalWhen = "SYNTAX ERROR -MARKER-";  // ADD CHANNELS before it was carried out
  o.signal = SIGUSR1;
  o.thenSignals = {SIGUSR2, SIGTERM};
  const std::string dir = root_ + "/s";
  const kproc::Result r = Start({"--headless", "--dir", dir, "--audio-in", "sim", "--audio-out", "sim", "--port",
                                 "1=none"},
                                "ADD CHANNELS 7102500\nMARKER\n", {}, o);
  EXPECT_EQ(r.killedBy, 0) << r.out << r.err;
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("* SIGUSR1 ignored"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("* SIGUSR2 ignored"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("* SIGTERM: THE STATION SHUTS DOWN"), std::string::npos) << r.out;
  Db_ResetForTest();
  Db_SetPath((dir + "/ALE.DAT").c_str());
  ASSERT_EQ(Db_Open(), 1);
  bool found = false;
  for (int i = 1; i < kDbChannelCount; ++i) {
    const ChannelRecord *ch = Db_GetChannel(i);
    if (ch != nullptr && ch->inUse == 1 && ch->rxFrequency == 7102500) found = true;
  }
  EXPECT_TRUE(found) << r.out;
  Db_ResetForTest();
}

// A station that reads nothing must not end at the end of its input either:
// with stdin at /dev/null (a service) it waits for the signal.
TEST_F(CommandLine, NoStdinIsNotEndedByAClosedInput) {
  kproc::Options o;
  o.inputFromDevNull = true;
  o.limitMs = 3000;
  const kproc::Result r = Start({"--no-stdin", "--dir", root_ + "/s", "--audio-in", "sim", "--audio-out", "sim",
                                 "--port", "1=none"},
                                "", {}, o);
  // Still running when the limit ended it.
  EXPECT_TRUE(r.timedOut) << r.out << r.err;
  EXPECT_NE(r.out.find("][End of current OWN Address Book listing]"), std::string::npos) << r.out;
}

// The service unit starts the program as its ExecStart says; run that command
// line (the remote port on any free port, the folder a test folder) and stop
// it as systemd does.
TEST_F(CommandLine, TheServiceUnitsCommandRunsAndStopsOnSigterm) {
  const std::string unit = ReadText(std::string(KESTREL_SOURCE_DIR) + "/contrib/kestrel.service");
  std::istringstream lines(unit);
  std::string line, exec;
  while (std::getline(lines, line))
    if (line.rfind("ExecStart=", 0) == 0) exec = line.substr(10);
  ASSERT_FALSE(exec.empty()) << unit;
  std::istringstream words(exec);
  std::string program;
  words >> program;
  EXPECT_EQ(program.substr(program.size() - 8), "/kestrel");
  std::vector<std::string> args;
  for (std::string w; words >> w;) args.push_back(w.rfind("-P", 0) == 0 ? "-P0" : w);
  EXPECT_NE(std::find(args.begin(), args.end(), "--no-stdin"), args.end());
  for (const char *extra : {"--dir", "", "--audio-in", "sim", "--audio-out", "sim", "--port", "1=none"})
    args.push_back(extra);
  args[args.size() - 7] = root_ + "/service";
  kproc::Options o;
  o.inputFromDevNull = true;
  o.signalWhen = "][End of current OWN Address Book listing]";
  o.signal = SIGTERM;
  const kproc::Result r = Start(args, "", {}, o);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(fs::exists(root_ + "/service/ALE.DAT"));
}

// Ports left closed open nothing and warn of nothing; a port mapped to a
// device that is not there is named with the reason.
TEST_F(CommandLine, PortsAndSoundDevicesThatFailAreNamedWithTheReason) {
  const std::string dir = root_ + "/s";
  const std::vector<std::string> sim = {"--headless", "--dir", dir, "--audio-in", "sim", "--audio-out", "sim"};
  std::vector<std::string> args = sim;
  args.insert(args.end(), {"--port", "1=none"});
  kproc::Result r = Start(args, "EXIT\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err.find("NOT Available"), std::string::npos) << r.err;

  args = sim;
  args.insert(args.end(), {"--port", "1=/dev/nonexistent"});
  r = Start(args, "EXIT\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("Serial Port 1 NOT Available for CAT: /dev/nonexistent: No such file or directory\n"),
            std::string::npos)
      << r.err;

  args = {"--headless", "--dir", dir, "--audio-in", root_ + "/missing.wav", "--audio-out", "sim", "--port", "1=none"};
  r = Start(args, "EXIT\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("Unable to Open Soundcard Input BADDEVICEID: " + root_ +
                       "/missing.wav: No such file or directory\n"),
            std::string::npos)
      << r.err;

  // A relative name is taken from where the program was started.
  args = {"--headless", "--dir", dir, "--audio-in", "sim", "--audio-out", "nofolder/tx.raw", "--port", "1=none"};
  r = Start(args, "EXIT\n");
  EXPECT_NE(r.err.find("Unable to Open Soundcard Output BADDEVICEID: " + cwd_ +
                       "/nofolder/tx.raw: No such file or directory\n"),
            std::string::npos)
      << r.err;
}


struct ClockCase {
  std::vector<std::string> args;  // after the station's folder
  const char *error;              // the start of the line on the error stream
};

// Audio time is for a headless station on file or FIFO audio, with a time of day
// that can be read; anything else is refused before the folder is touched.
TEST_F(CommandLine, AudioTimeNeedsAHeadlessStationOnFileAudio) {
  const std::string f = root_ + "/in.raw";
  const ClockCase cases[] = {
      {{"--headless", "--clock", "fast"}, "kestrel: --clock needs audio or real\n"},
      {{"--headless", "--clock"}, "kestrel: --clock needs audio or real\n"},
      {{"--headless", "--start-time", "2026-07-01T12:00:00"}, "kestrel: --start-time needs --clock audio\n"},
      {{"--headless", "--clock", "audio", "--audio-in", f, "--audio-out", f, "--start-time", "2026-02-30T12:00:00"},
       "kestrel: --start-time needs a UTC time as YYYY-MM-DDTHH:MM:SS\n"},
      {{"--headless", "--clock", "audio", "--audio-in", f, "--audio-out", f, "--start-time", "2026-07-01 12:00"},
       "kestrel: --start-time needs a UTC time as YYYY-MM-DDTHH:MM:SS\n"},
      {{"--clock", "audio", "--audio-in", f, "--audio-out", f},
       "kestrel: --clock audio needs --headless or --no-stdin\n"},
      {{"--headless", "--clock", "audio"},
       "kestrel: --clock audio needs --audio-in and --audio-out on files or FIFOs\n"},
      {{"--headless", "--clock", "audio", "--audio-in", "sim", "--audio-out", f},
       "kestrel: --clock audio needs --audio-in and --audio-out on files or FIFOs\n"},
  };
  for (const ClockCase &c : cases) {
    std::vector<std::string> args = {"--dir", root_ + "/station"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const kproc::Result r = Start(args, "EXIT\n");
    EXPECT_EQ(r.status, 2) << c.error << r.out << r.err;
    EXPECT_EQ(r.err, c.error);
    EXPECT_FALSE(fs::exists(root_ + "/station")) << c.error;
  }
}

// In audio time the station's time comes from its input: one that does not open
// (a missing file, a WAV of another format) stops the station at once with its
// reason, instead of a time that runs with the output alone and hears nothing.
TEST_F(CommandLine, AudioTimeWithoutItsInputStops) {
  const std::string wav8k = root_ + "/8k.wav";
  {
    // A 16-bit mono WAV header at 8000 Hz, and a little of its data.
    std::ofstream f(wav8k, std::ios::binary);
    const unsigned char h[44] = {'R', 'I', 'F', 'F', 36 + 16, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                 16,  0,   0,   0,   1,       0, 1, 0, 0x40, 0x1f, 0, 0, 0x80, 0x3e, 0, 0,
                                 2,   0,   16,  0,   'd',     'a', 't', 'a', 16, 0, 0, 0};
    f.write(reinterpret_cast<const char *>(h), sizeof h);
    f << std::string(16, '\0');
  }
  for (const std::string &in : {root_ + "/missing.raw", wav8k}) {
    const std::string out = root_ + "/out.raw";
    const kproc::Result r = Start({"--headless", "--dir", root_ + "/station", "--audio-in", in, "--audio-out", out,
                                   "--port", "1=none", "--clock", "audio"},
                                  "");
    EXPECT_EQ(r.status, 1) << in << r.out << r.err;
    EXPECT_EQ(r.err.find("Unable to Open Soundcard Input "), 0u) << in << r.err;
    EXPECT_NE(r.err.find(in), std::string::npos) << in << r.err;
    EXPECT_NE(r.err.find("kestrel: in audio time the station's time comes from its sound card input, which did not "
                         "open: the station stops\n"),
              std::string::npos)
        << in << r.err;
    // Not hours of silence played first.
    EXPECT_LE(fs::file_size(out), 100u * 960) << in;
  }
}

// In audio time the time of day starts at --start-time and moves with the audio
// taken, and only while nothing is left to do: the lines run at once at the first
// sample, two pauses of a second (DELAY) let exactly two seconds of the file pass,
// past midnight, whatever the wall clock did meanwhile.
TEST_F(CommandLine, AudioTimeRunsOnTheSamplesTaken) {
  const std::string in = root_ + "/in.raw", out = root_ + "/out.raw";
  {
    std::ofstream f(in, std::ios::binary);
    f << std::string(3 * 96000, '\0');  // three seconds: the file outlasts the run
  }
  const std::string dir = root_ + "/station";
  const kproc::Result r = Start({"--headless", "--dir", dir, "--audio-in", in, "--audio-out", out, "--port", "1=none",
                                 "--clock", "audio", "--start-time", "2026-07-01T23:59:58"},
                                "TIMEOUT\nDELAY 1000\nDELAY 1000\nTIMEOUT\nEXIT\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("[23:59:58]>>[Kestrel "), std::string::npos) << r.out;
  const size_t first = r.out.find("\n07-01-2026 23:59:58\n");
  const size_t second = r.out.find("\n07-02-2026 00:00:00\n");
  EXPECT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(second, std::string::npos) << r.out;
  EXPECT_LT(first, second);
  // Two seconds were played, in whole 10 ms blocks (and not much more: the exit
  // takes no time of its own).
  EXPECT_EQ(fs::file_size(out) % 960, 0u);
  EXPECT_GE(fs::file_size(out), 192000u);
  EXPECT_LE(fs::file_size(out), 192000u + 10 * 960);
}

// 48000 Hz 16-bit mono WAV of `seconds`: a 1000 Hz tone at a quarter of full scale.
std::string ToneWav(double seconds) {
  const uint32_t n = static_cast<uint32_t>(seconds * 48000);
  std::string w;
  auto put = [&w](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) w += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  w += "RIFF";
  put(36 + 2 * n, 4);
  w += "WAVEfmt ";
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(48000, 4);
  put(96000, 4);
  put(2, 2);
  put(16, 2);
  w += "data";
  put(2 * n, 4);
  for (uint32_t i = 0; i < n; ++i)
    put(static_cast<uint16_t>(static_cast<int16_t>(8192 * std::sin(2 * M_PI * 1000 * i / 48000.0))), 2);
  return w;
}

// In audio time a file input sets how long the station's time runs: at its end
// the station says so and stops as at EXIT (saved, status 0), having played no
// more than it heard, and not running on in silence as fast as the machine goes.
TEST_F(CommandLine, AudioTimeEndsAtTheEndOfAFileInput) {
  const std::string in = root_ + "/in.wav", out = root_ + "/out.wav";
  {
    std::ofstream f(in, std::ios::binary);
    f << ToneWav(2.0);
  }
  kproc::Options o;
  o.keepInputOpen = true;  // only the end of the audio ends it
  const kproc::Result r = Start({"--headless", "--dir", root_ + "/station", "--audio-in", in, "--audio-out", out,
                                 "--port", "1=none", "--clock", "audio"},
                                "ADD OWN K1ABC\n", {}, o);
  ASSERT_FALSE(r.timedOut) << r.out << r.err;
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("* AUDIO INPUT " + in + " ENDED AFTER 2.00 SECONDS OF AUDIO: THE STATION STOPS\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("WRITER"), std::string::npos) << r.out;
  // The header and at most the two seconds heard.
  EXPECT_LE(fs::file_size(out), 44u + 2 * 96000u);
  EXPECT_GE(fs::file_size(out), 44u + 2 * 96000u - 10 * 960u);
  // Saved as at EXIT.
  EXPECT_NE(ReadText(root_ + "/station/ALE.DAT").find("K1ABC"), std::string::npos);
}

// A FIFO input whose writer goes away (a channel simulator that died, a
// recording piped in that ended) ends the station's time the same way, where
// the station held the FIFO open itself and waited for ever.
TEST_F(CommandLine, AudioTimeEndsWhenTheWriterOfAFifoInputGoesAway) {
  const std::string in = root_ + "/in.fifo", out = root_ + "/out.raw";
  ASSERT_EQ(mkfifo(in.c_str(), 0600), 0);
  std::thread writer([&] {
    // Opens once the station reads it; one second of audio, then gone.
    const int fd = open(in.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    const std::string second(96000, '\0');
    size_t at = 0;
    while (at < second.size()) {
      const ssize_t w = write(fd, second.data() + at, second.size() - at);
      if (w <= 0) break;
      at += static_cast<size_t>(w);
    }
    close(fd);
  });
  kproc::Options o;
  o.keepInputOpen = true;
  const kproc::Result r = Start({"--headless", "--dir", root_ + "/station", "--audio-in", in, "--audio-out", out,
                                 "--port", "1=none", "--clock", "audio"},
                                "", {}, o);
  writer.join();
  ASSERT_FALSE(r.timedOut) << r.out << r.err;
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("* AUDIO INPUT " + in +
                       " ENDED (ITS WRITER WENT AWAY) AFTER 1.00 SECONDS OF AUDIO: THE STATION STOPS\n"),
            std::string::npos)
      << r.out;
  // A file output holds what was heard, to the sample: one second, no block more.
  EXPECT_EQ(fs::file_size(out), 96000u);
}

}  // namespace
