#include "station/app_main.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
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
#include "platform/audio.h"
#include "platform/folders.h"
#include "platform/serial_port.h"
#include "platform/sleep.h"
#include "radio/radio.h"
#include "station/console_host.h"
#include "station/console_port.h"
#include "station/engine.h"
#include "station/mmi/command_file.h"
#include "station/mmi/mmi.h"
#include "station/resources.h"
#include "station/stop_signals.h"

namespace {
const char kUsage[] =
    "usage: kestrel [options] [-Pport] [other arguments]\n"
    "\n"
    "Options:\n"
    "  --headless   run without a window: console lines on stdout, warnings on\n"
    "               stderr, MMI lines read from stdin (end of input quits)\n"
    "  --dir DIR    keep the station's files in DIR (default: the current folder)\n"
    "  --audio-in PATH   take received audio from PATH: a WAV or raw S16LE file or a\n"
    "               FIFO (48000 Hz mono, read in real time), alsa:NAME for a sound\n"
    "               card by ALSA name, or sim; the default is alsa:default\n"
    "  --audio-out PATH  send transmitted audio to PATH (the same forms)\n"
    "  --port N=PATH     serial port number N is the device PATH (default /dev/ttyS{N-1})\n"
    "  --help       show this text\n"
    "\n"
    "Arguments beginning with '-' or '/' (without '--') go to the station:\n"
    "  -Pport       start the TCP remote-control interface on port (also /Pport)\n"
    "  any other    printed to the event text at start-up\n";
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

int App_StartStation(int count, const char *const *args) {
  if (Db_Open() == 0) return 0;
  App_StartEngine(count, args);
  return 1;
}

void App_StartEngine(int count, const char *const *args) {
  Engine_SetCommandLine(count, args);
  Engine_Start();
  Display_PrintData("[%s]>>[%s] %s\n", Display_TimeStamp(), "v1.08 Build 1.0.0.0 Beta",
                    "*** TEST BUILD #1 - FOR EVALUATION ONLY ***\n");
  // The window's event pane shows the newest line on top, so the End line is
  // printed first there; the console writes in call order, so it gets the
  // lines in reading order: Begin, the listing, End.
  if (g_consoleOrder) {
    Display_Print("[%s][%s][Begin display of current OWN Address Book listing]\n",
                  Display_TimeStamp(), Display_ChannelLabel(Db_GetCurrentChannel()));
    Display_ListOwnAddresses();
    Display_Print("\n[%s][%s][End of current OWN Address Book listing]\n", Display_TimeStamp(),
                  Display_ChannelLabel(Db_GetCurrentChannel()));
  } else {
    Display_Print("\n[%s][%s][End of current OWN Address Book listing]\n", Display_TimeStamp(),
                  Display_ChannelLabel(Db_GetCurrentChannel()));
    Display_ListOwnAddresses();
    Display_Print("[%s][%s][Begin display of current OWN Address Book listing]\n",
                  Display_TimeStamp(), Display_ChannelLabel(Db_GetCurrentChannel()));
  }
  CommandFile_Run("CONFIG.DAT");
}

void App_StopStation() {
  StopSignals_ShutdownBegun();
  Step("SHUTDOWN.DAT", [] { CommandFile_Run("SHUTDOWN.DAT"); });
  Step("Radio_Close", [] { Radio_Close(); });
  // Lets the paced radio queue send the closing commands.
  Step("Wait", [] { Platform_SleepMs(100); });
  Step("Engine_Stop", [] { Engine_Stop(); });
  Step("Audio_CloseSoundCard", [] { Audio_CloseSoundCard(); });
  Step("Mixer_Close", [] { Mixer_Close(); });
  Step("Timer_StopTick", [] { Timer_StopTick(); });
  Step("Db_Save", [] { Resources_SaveAtExit(); });
  // As the closing document does: what the console still holds goes to the logs.
  Step("Logs", [] { Display_WriteLogsAtExit(); });
}

int App_Main(int argc, char **argv) {
  // Before anything else, so that a termination signal is never left
  // waiting behind whatever start-up is doing.
  StopSignals_Install();
  bool headless = false;
  const char *dir = nullptr;
  std::vector<const char *> stationArgs;
  std::string audioError;
  for (int i = 1; i < argc; ++i) {
    const char *a = argv[i];
    if (std::strcmp(a, "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (std::strcmp(a, "--headless") == 0) {
      headless = true;
    } else if (std::strcmp(a, "--dir") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "kestrel: --dir needs a folder\n");
        return 2;
      }
      dir = argv[++i];
    } else if (std::strncmp(a, "--dir=", 6) == 0) {
      dir = a + 6;
    } else if (int taken = PlatformAudio_TakeOption(argc, argv, &i, &audioError); taken != 0) {
      if (taken < 0) {
        std::fprintf(stderr, "kestrel: %s\n", audioError.c_str());
        return 2;
      }
    } else if (std::strcmp(a, "--port") == 0 || std::strncmp(a, "--port=", 7) == 0) {
      const char *value = a[6] == '=' ? a + 7 : (i + 1 < argc ? argv[++i] : nullptr);
      if (value == nullptr || Serial_ParsePortOption(value) != 0) {
        std::fprintf(stderr, "kestrel: --port needs N=PATH (N from 1 to 255)\n");
        return 2;
      }
    } else if (std::strncmp(a, "--", 2) == 0) {
      std::fprintf(stderr, "kestrel: unknown option %s (see kestrel --help)\n", a);
      return 2;
    } else {
      stationArgs.push_back(a);
    }
  }
  if (dir != nullptr && Platform_SetWorkingFolder(dir) != 0) {
    std::fprintf(stderr, "kestrel: cannot use folder %s\n", dir);
    return 1;
  }
  // A closed output or client socket must end a write with an error, not
  // the station.
  signal(SIGPIPE, SIG_IGN);
  if (!headless) {
    if (g_desktop.displayAvailable != nullptr && g_desktop.run != nullptr && g_desktop.displayAvailable() == 1) {
      const int rc = g_desktop.run(argc, argv, static_cast<int>(stationArgs.size()), stationArgs.data());
      if (rc >= 0) return rc;
    }
    std::fprintf(stderr, "kestrel: no desktop display available; running headless\n");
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
    return 1;
  }
  const int rc = ConsoleHost_Run(STDIN_FILENO);
  App_StopStation();
  Mmi_SetExitHandler(nullptr);
  console.Stop();
  Notify_SetPort(nullptr);
  return rc;
}
