// Prints, for every radio type and radio operation, the driver calls the
// dispatchers make and the bytes that reach the CAT port, so the behaviour
// of all types reads as one table.
//   radio_table [operation]     operations: tune, panel, freq, mode, split,
//   scanstart, scanstop, ptton, pttoff, voiceon, voiceoff, volume, mute,
//   unmute, close, setup (default: all)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/db.h"
#include "radio/command_queue.h"
#include "radio/drivers/driver_frame.h"
#include "radio/radio.h"
#include "radio/serial_ports.h"

namespace {

std::string g_calls;

void Record(const char* entry) {
  if (!g_calls.empty()) g_calls += "; ";
  g_calls += entry;
}

int g_master = -1;

std::string Drain() {
  std::string hex;
  // Release every queued command so the whole operation is written.
  for (int guard = 0; guard < 400; ++guard) {
    struct pollfd p = {g_master, POLLIN, 0};
    while (poll(&p, 1, 5) > 0) {
      unsigned char buf[256];
      ssize_t n = read(g_master, buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) {
        char h[4];
        snprintf(h, sizeof h, "%02X ", buf[i]);
        hex += h;
      }
    }
    if (Radio_CatQueue().Waiting() == 0) break;
    Radio_CommandAcknowledged();
    hex += "| ";
  }
  return hex;
}

struct Op {
  const char* name;
  void (*run)();
};

ChannelRecord* g_channel = nullptr;

const Op kOps[] = {
    {"tune", [] { Radio_TuneChannel(g_channel); }},
    {"panel", [] { Radio_SetFrequencyAndMode(Db_GetChannel(0)); }},
    {"freq", [] { Radio_SetFrequency(7100000); }},
    {"mode", [] { Radio_SetMode(MODE_USB); }},
    {"split", [] { Radio_SetTxFrequency(); }},
    {"scanstart", [] { Radio_ScanStart(); }},
    {"scanstop", [] { Radio_ScanStop(); }},
    {"ptton", [] { Radio_PttOn(); }},
    {"pttoff", [] { Radio_PttOff(); }},
    {"voiceon", [] { Radio_VoicePttOn(); }},
    {"voiceoff", [] { Radio_VoicePttOff(); }},
    {"volume", [] { Radio_SetVolume(128); }},
    {"mute", [] { Radio_MuteReceiver(); }},
    {"unmute", [] { Radio_UnmuteReceiver(); }},
    {"close", [] { Radio_Close(); }},
    {"setup", [] { Radio_Setup(); }},
};

}  // namespace

int main(int argc, char** argv) {
  const char* only = argc > 1 ? argv[1] : nullptr;
  int slave = -1;
  if (openpty(&g_master, &slave, nullptr, nullptr, nullptr) != 0) {
    std::perror("radio_table: openpty");
    return 1;
  }
  struct termios t;
  tcgetattr(g_master, &t);
  cfmakeraw(&t);
  tcsetattr(g_master, TCSANOW, &t);
  Serial_SetPortPath(1, ttyname(slave));
  Db_SetDefaults();
  for (const Op& op : kOps) {
    if (only && std::strcmp(only, op.name) != 0) continue;
    std::printf("== %s\n", op.name);
    for (int type = 0; type <= RADIO_TYPE_MAX; ++type) {
      Radio_SetCallObserverForTest(nullptr);
      Radio_ResetForTest();
      Db_SetDefaults();
      ConfigRecord* cfg = Db_GetConfig();
      cfg->radioType = type;
      cfg->catPort = 1;
      cfg->pttPort = 1;
      cfg->pttUseCat = 1;
      cfg->muteUseCat = 1;
      ChannelRecord r{};
      r.number = 5;
      r.rxFrequency = 7100000;
      r.rxMode = MODE_USB;
      r.txFrequency = 7150000;
      r.txMode = MODE_USB;
      r.usage = 3;
      r.scanGroups = 1;
      Db_StoreChannel(&r);
      g_channel = Db_GetChannel(5);
      r.number = 0;
      Db_StoreChannel(&r);
      Db_SetCurrentChannel(5);
      Radio_OpenPortSteps(CatPort, 1, "9600,N,8,1");
      Drain();
      g_calls.clear();
      Radio_SetCallObserverForTest(Record);
      op.run();
      Radio_SetCallObserverForTest(nullptr);
      std::string bytes = Drain();
      const char* kw = RadioType_Keyword(type);
      std::printf("%3d %-13s %s\n", type, kw ? kw : "-", g_calls.empty() ? "-" : g_calls.c_str());
      if (!bytes.empty() && bytes.find_first_not_of("| ") != std::string::npos)
        std::printf("    bytes: %s\n", bytes.c_str());
    }
  }
  Radio_ResetForTest();
  close(slave);
  close(g_master);
  return 0;
}
