#include "station/app_main.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "audio/sound_card.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/display/listings.h"
#include "core/display/log.h"
#include "core/notify.h"
#include "core/soft_timer.h"
#include "core/value_rules.h"
#include "core/version.h"
#include "datalink/dlp_host.h"
#include "datalink/fs1052/fs1052_dlp.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/serial_port.h"
#include "platform/sleep.h"
#include "radio/radio.h"
#include "station/ale_context.h"
#include "station/console_editor.h"
#include "station/console_host.h"
#include "station/console_port.h"
#include "station/engine.h"
#include "station/mmi/command_file.h"
#include "station/mmi/mmi.h"
#include "station/resources.h"
#include "station/stop_signals.h"

namespace {
const char kUsage[] =
    "usage: kestrel [options] [-Pport]\n"
    "\n"
    "Options:\n"
    "  -h, --help        show this text and exit\n"
    "  -V, --version     print the version and exit\n"
    "  --headless        run without a window: console lines on stdout, warnings on\n"
    "                    stderr, MMI lines read from stdin (end of input quits); at a\n"
    "                    terminal with line editing and history\n"
    "  --no-stdin        headless, stdin not read: runs until SIGTERM (a service)\n"
    "  --dir DIR         keep the station's files in DIR (default: $XDG_DATA_HOME/kestrel,\n"
    "                    that is ~/.local/share/kestrel; made with mode 0700)\n"
    "  --audio-in PATH   take received audio from PATH: a WAV or raw S16LE file or a\n"
    "                    FIFO (48000 Hz mono, read in real time), alsa:NAME for a sound\n"
    "                    card by ALSA name, or sim; the default is alsa:default\n"
    "  --audio-out PATH  send transmitted audio to PATH (the same forms)\n"
    "  --port N=PATH     serial port number N is the device PATH (default /dev/ttyS{N-1});\n"
    "                    N=none leaves port N closed\n"
    "  --clock audio     (headless, audio on files or FIFOs) the station's time is the\n"
    "                    audio it has taken, not the wall clock: 480 samples are one\n"
    "                    10 ms tick, and the next block is taken once the last one's\n"
    "                    work is done, so a station joined to others by chansim runs\n"
    "                    in lockstep with them as fast as the machine allows; at the\n"
    "                    end of the input (a file's end, a FIFO's writers gone) the\n"
    "                    station says so and stops, as at EXIT\n"
    "  --clock real      the wall clock (the default)\n"
    "  --start-time UTC  with --clock audio, the time of day at the first sample, as\n"
    "                    YYYY-MM-DDTHH:MM:SS (default: the PC clock at start)\n"
    "  -Pport            start the TCP remote-control interface on port (also /Pport;\n"
    "                    -P0 takes any free port)\n"
    "\n"
    "Type HELP at the station's console for its commands, HELP verb for one of them.\n";

// -P4000, /p4000, -P: the remote-control port switch (digits only).
bool IsPortSwitch(const char *a) {
  if ((a[0] != '-' && a[0] != '/') || (a[1] != 'P' && a[1] != 'p')) return false;
  for (const char *p = a + 2; *p != '\0'; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

// "YYYY-MM-DDTHH:MM:SS" (UTC) as seconds since 1970; false when it is not one.
bool ParseStartTime(const char *text, int64_t *out) {
  int y, mo, d, h, mi, s;
  char end;
  if (std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &end) != 6) return false;
  if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0)
    return false;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  const std::time_t t = timegm(&tm);
  std::tm back{};
  // 31 February and its like come back as another day.
  if (t < 0 || gmtime_r(&t, &back) == nullptr || back.tm_mday != d) return false;
  *out = static_cast<int64_t>(t);
  return true;
}

// A route the clock of audio time can follow: a file or a FIFO.
bool IsFileRoute(const std::string &route) { return route != "sim" && route.rfind("alsa:", 0) != 0; }

// In audio time the data link's random choices repeat from run to run: they are
// drawn from a sequence seeded by the name of the station's folder.
void SeedDataLink(const std::string &folder) {
  std::string name = folder;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  uint32_t seed = 2166136261u;
  for (unsigned char c : name) seed = (seed ^ c) * 16777619u;
  auto engine = std::make_shared<std::minstd_rand>(seed == 0 ? 1 : seed);
  g_fs1052Dlp.SetRandom([engine]() { return static_cast<uint32_t>((*engine)()); });
}

// In audio time the end of the input ends the station's time: it says so and
// stops, as at EXIT (the clock runs on in real time meanwhile).
void OnAudioInputEnded(const char *route, int64_t samples, bool fifo) {
  Display_Print("* AUDIO INPUT %s ENDED%s AFTER %.2f SECONDS OF AUDIO: THE STATION STOPS\n", route,
                fifo ? " (ITS WRITER WENT AWAY)" : "", static_cast<double>(samples) / kAudioRate);
  ConsoleHost_RequestStop();
}

// Set by the console host: output goes out oldest line first.
bool g_consoleOrder = false;
}  // namespace

namespace {
AppStepHook g_shutdownHook = nullptr;
AppDesktopHost g_desktop{};

template <typename Fn>
void Step(const char *name, Fn fn) {
  if (g_shutdownHook == nullptr || g_shutdownHook(name)) fn();
}
}  // namespace

void App_SetShutdownHookForTest(AppStepHook hook) { g_shutdownHook = hook; }

void App_SetDesktopHost(const AppDesktopHost *host) { g_desktop = host != nullptr ? *host : AppDesktopHost{}; }

void App_StartFailed(bool headless, const std::string &text) {
  std::fprintf(stderr, "kestrel: %s\n", text.c_str());
  if (headless || g_desktop.startFailed == nullptr || g_desktop.displayAvailable == nullptr) return;
  if (g_desktop.displayAvailable() == 1) g_desktop.startFailed(text.c_str());
}

int App_StartStation(int count, const char *const *args) {
  if (Db_Open() == 0) return 0;
  App_StartEngine(count, args);
  return 1;
}

void App_StartEngine(int count, const char *const *args) {
  Engine_SetCommandLine(count, args);
  Engine_Start();
  // A read-only or full folder is told now, not at EXIT after the session.
  if (Db_CanSave() == 0) {
    const std::string why = std::strerror(errno);
    Display_Print("* DATABASE %s CANNOT BE SAVED IN %s (%s): CHANGES MADE NOW WILL NOT BE KEPT\n", Db_GetPath(),
                  Platform_WorkingFolder().c_str(), why.c_str());
    if (!g_consoleOrder) {
      const std::string box = std::string("The station database cannot be saved in ") + Platform_WorkingFolder() +
                              " (" + why + "): changes made now will not be kept.";
      Notify_WarningBox(box.c_str());
    }
  }
  Display_PrintData("[%s]>>[%s %s] %s\n", Display_TimeStamp(), Version_ProductName(), Version_Text(),
                    "HF ALE station controller\n");
  // The console writes in call order. The window's event pane shows the
  // newest text on top, so there the lines go in as one text, which then
  // reads in its own order: Begin, the slots from 00 to 19, End.
  {
    std::optional<DisplayBlockScope> oneText;
    if (!g_consoleOrder) oneText.emplace();
    Display_Print("[%s][%s][Begin display of current OWN Address Book listing]\n", Display_TimeStamp(),
                  Display_ChannelLabel(Db_GetCurrentChannel()));
    Display_ListOwnAddresses();
    Display_Print("\n[%s][%s][End of current OWN Address Book listing]\n", Display_TimeStamp(),
                  Display_ChannelLabel(Db_GetCurrentChannel()));
  }
  // A termination signal during the start-up (the first-run prompt open,
  // for one): the station is closing, the start-up file is not begun.
  if (StopSignals_Received() != 0) return;
  CommandFile_Run("CONFIG.DAT");
  if (g_consoleOrder && Db_IsOpen() && !Engine_HasOwnAddress())
    Display_Print("* NO OWN ADDRESS: type ADD OWN name to add one\n");
}

int App_StopStation() {
  int saved = 1;
  StopSignals_ShutdownBegun();
  Step("SHUTDOWN.DAT", [] { CommandFile_Run("SHUTDOWN.DAT"); });
  Step("Radio_Close", [] { Radio_Close(); });
  // Lets the paced radio queue send the closing commands.
  Step("Wait", [] { Platform_SleepMs(100); });
  Step("Engine_Stop", [] { Engine_Stop(); });
  Step("Audio_CloseSoundCard", [] { Audio_CloseSoundCard(); });
  Step("Mixer_Close", [] { Mixer_Close(); });
  Step("Timer_StopTick", [] { Timer_StopTick(); });
  // No tick hands the data link's transmissions on any more.
  Step("DlpHost_Shutdown", [] { DlpHost_Shutdown(); });
  Step("Db_Save", [&saved] { saved = Resources_SaveAtExit() == 1 ? 1 : 0; });
  // As the closing document does: what the console still holds goes to the logs.
  Step("Logs", [] { Display_WriteLogsAtExit(); });
  return saved;
}

int App_Main(int argc, char **argv) {
  // Before anything else, so that a termination signal is never left
  // waiting behind whatever start-up is doing.
  StopSignals_Install();
  bool headless = false;
  bool noStdin = false;
  const char *dir = nullptr;
  bool audioClock = false;
  const char *startTime = nullptr;
  std::vector<const char *> stationArgs;
  std::string audioError;
  // Everything is read before anything is done: a mistyped argument must
  // not start a station or touch a folder.
  for (int i = 1; i < argc; ++i) {
    const char *a = argv[i];
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (std::strcmp(a, "--version") == 0 || std::strcmp(a, "-V") == 0) {
      std::printf("%s %s\n", "kestrel", Version_Text());
      return 0;
    } else if (std::strcmp(a, "--headless") == 0) {
      headless = true;
    } else if (std::strcmp(a, "--no-stdin") == 0) {
      headless = noStdin = true;
    } else if (std::strcmp(a, "--dir") == 0) {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        std::fprintf(stderr, "kestrel: --dir needs a folder\n");
        return 2;
      }
      dir = argv[++i];
    } else if (std::strncmp(a, "--dir=", 6) == 0) {
      if (a[6] == '\0') {
        std::fprintf(stderr, "kestrel: --dir needs a folder\n");
        return 2;
      }
      dir = a + 6;
    } else if (int taken = PlatformAudio_TakeOption(argc, argv, &i, &audioError); taken != 0) {
      if (taken < 0) {
        std::fprintf(stderr, "kestrel: %s\n", audioError.c_str());
        return 2;
      }
    } else if (std::strcmp(a, "--port") == 0 || std::strncmp(a, "--port=", 7) == 0) {
      const char *value = a[6] == '=' ? a + 7 : (i + 1 < argc ? argv[++i] : nullptr);
      if (value == nullptr || Serial_ParsePortOption(value) != 0) {
        std::fprintf(stderr, "kestrel: --port needs N=PATH or N=none (N from 1 to 255)\n");
        return 2;
      }
    } else if (std::strcmp(a, "--clock") == 0 || std::strncmp(a, "--clock=", 8) == 0) {
      const char *value = a[7] == '=' ? a + 8 : (i + 1 < argc ? argv[++i] : nullptr);
      if (value != nullptr && std::strcmp(value, "audio") == 0) {
        audioClock = true;
      } else if (value != nullptr && std::strcmp(value, "real") == 0) {
        audioClock = false;
      } else {
        std::fprintf(stderr, "kestrel: --clock needs audio or real\n");
        return 2;
      }
    } else if (std::strcmp(a, "--start-time") == 0 || std::strncmp(a, "--start-time=", 13) == 0) {
      startTime = a[12] == '=' ? a + 13 : (i + 1 < argc ? argv[++i] : nullptr);
      int64_t unused;
      if (startTime == nullptr || !ParseStartTime(startTime, &unused)) {
        std::fprintf(stderr, "kestrel: --start-time needs a UTC time as YYYY-MM-DDTHH:MM:SS\n");
        return 2;
      }
    } else if (IsPortSwitch(a)) {
      if (Engine_RemotePortFromSwitch(a + 1) < 0) {
        std::fprintf(stderr, "kestrel: %s: %s (0 for any free port)\n", a, Rule_Text(RULE_PORT));
        return 2;
      }
      stationArgs.push_back(a);
    } else {
      std::fprintf(stderr, "kestrel: unknown argument '%s' (see kestrel --help)\n", a);
      return 2;
    }
  }
  if (startTime != nullptr && !audioClock) {
    std::fprintf(stderr, "kestrel: --start-time needs --clock audio\n");
    return 2;
  }
  if (audioClock && !headless) {
    std::fprintf(stderr, "kestrel: --clock audio needs --headless or --no-stdin\n");
    return 2;
  }
  if (audioClock && (!IsFileRoute(PlatformAudio_InputRoute()) || !IsFileRoute(PlatformAudio_OutputRoute()))) {
    std::fprintf(stderr, "kestrel: --clock audio needs --audio-in and --audio-out on files or FIFOs\n");
    return 2;
  }
  std::string folder;
  if (dir != nullptr) {
    folder = dir;
  } else {
    // Never the current folder: a start from a source tree or a home folder
    // must not fill it with the station's files.
    folder = Platform_DefaultStationFolder();
    if (folder.empty()) {
      App_StartFailed(headless, "no home folder to keep the station in; give --dir DIR");
      return 1;
    }
    if (Platform_MakeFolders(folder, 0700) != 0) {
      App_StartFailed(headless, "cannot make folder " + folder + ": " + std::strerror(errno));
      return 1;
    }
  }
  if (Platform_SetWorkingFolder(folder.c_str()) != 0) {
    App_StartFailed(headless, "cannot use folder " + folder + ": " + std::strerror(errno));
    return 1;
  }
  // One station per folder: a second one would save its database over the
  // first's. It stops here, before it reads or writes anything there.
  long holder = 0;
  std::string why;
  const int locked = Platform_LockFolder(".", &holder, &why);
  if (locked == 1) {
    App_StartFailed(headless, "the station folder " + Platform_WorkingFolder() + " is in use by another station (process " +
                                  std::to_string(holder) + "); not started");
    return 1;
  }
  // A lock file this station cannot hold (another user's, a folder or a link
  // in its place) would let it run beside a station that holds it.
  if (locked == -2) {
    App_StartFailed(headless, "the lock file " + Platform_JoinPath(Platform_WorkingFolder(), kPlatformFolderLockName) +
                                  " cannot be used (" + why + "); not started");
    return 1;
  }
  // A folder that cannot take the lock file cannot take a database either;
  // the start-up says so, and two such stations cannot overwrite each other.
  if (locked < 0 && errno != EACCES && errno != EROFS && errno != EPERM && errno != ENOSPC && errno != EDQUOT)
    std::fprintf(stderr, "kestrel: the station folder %s cannot be locked (%s)\n", Platform_WorkingFolder().c_str(),
                 std::strerror(errno));
  // A closed output or client socket must end a write with an error, not
  // the station.
  signal(SIGPIPE, SIG_IGN);
  // The desktop's window is up, and may read the link state, before it
  // starts the engine.
  Station_StartAleEngine();
  if (!headless) {
    if (g_desktop.displayAvailable != nullptr && g_desktop.run != nullptr && g_desktop.displayAvailable() == 1) {
      const int rc = g_desktop.run(argc, argv, static_cast<int>(stationArgs.size()), stationArgs.data());
      if (rc >= 0) return rc;
    }
    std::fprintf(stderr, "kestrel: no desktop display available; running headless\n");
  }
  if (audioClock) {
    // Before any thread of the station starts; this thread follows the clock too.
    Clock_SetMode(CLOCK_AUDIO);
    int64_t start = 0;
    if (startTime != nullptr && ParseStartTime(startTime, &start)) Clock_SetAudioStart(start);
    Clock_CountCurrentThread();
    SeedDataLink(folder);
    PlatformAudio_SetInputEndedHandler(OnAudioInputEnded);
  }
  static ConsolePort console(stdout, stderr);
  console.Start();
  Notify_SetPort(&console);
  // EXIT and termination signals leave the host's loop, so the normal
  // shutdown below runs.
  Mmi_SetExitHandler(ConsoleHost_RequestStop);
  StopSignals_SetStopHandler([](int) { ConsoleHost_RequestStop(); });
  g_consoleOrder = true;
  if (App_StartStation(static_cast<int>(stationArgs.size()), stationArgs.data()) == 0) {
    // The database is there but cannot be read: nothing ran, nothing is saved.
    Mmi_SetExitHandler(nullptr);
    console.Stop();
    Notify_SetPort(nullptr);
    Clock_Shutdown();
    return 1;
  }
  if (audioClock && !Audio_InputIsOpen() && !Audio_OutputIsOpen()) {
    // Nothing to take audio from: the station's time runs on by itself.
    std::fprintf(stderr, "kestrel: no sound card open: the audio clock runs in real time\n");
    Clock_RunFree();
  } else if (audioClock && !Audio_InputIsOpen()) {
    // Its time would run with the output alone, as fast as the file takes it,
    // hearing nothing: the warning above says why the input did not open.
    std::fprintf(stderr, "kestrel: in audio time the station's time comes from its sound card input, "
                         "which did not open: the station stops\n");
    App_StopStation();
    Mmi_SetExitHandler(nullptr);
    console.Stop();
    Notify_SetPort(nullptr);
    Clock_ThreadEnds();
    Clock_Shutdown();
    return 1;
  }
  // Without stdin the host only waits for EXIT from elsewhere or a signal;
  // at a terminal the operator gets line editing and a history.
  const int rc = noStdin                  ? ConsoleHost_Run(-1)
                 : ConsoleEditor_Usable() ? ConsoleEditor_Run(&console, "console_history")
                                          : ConsoleHost_Run(STDIN_FILENO);
  const int saved = App_StopStation();
  Mmi_SetExitHandler(nullptr);
  console.Stop();
  Notify_SetPort(nullptr);
  Clock_ThreadEnds();
  Clock_Shutdown();
  return rc != 0 ? rc : saved == 1 ? 0 : 1;
}
