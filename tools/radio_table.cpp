// Prints, for every radio type and every radio operation, the driver calls
// the dispatchers make and the bytes each call wrote to the CAT port (a
// pseudo-terminal here), so that the behaviour of all types reads as one
// table; calls of families not built yet are marked "(not built)".
// tests/radio/radio_table.golden holds its output; CTest compares. A change
// that means to change radio behaviour regenerates it and shows the diff.
//   radio_table [text]   only the sections whose title contains text
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/db/db.h"
#include "core/display/display.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "radio/cat_emu.h"
#include "radio/command_queue.h"
#include "radio/drivers/driver_frame.h"
#include "radio/drivers/skanti.h"
#include "radio/line_pulse.h"
#include "radio/models.h"
#include "radio/radio.h"
#include "radio/radio_internal.h"
#include "radio/serial_ports.h"

namespace {

constexpr int kPort = 3;
constexpr int kRx = 7100000, kTx = 7150000;

int g_master = -1;
std::string g_slavePath;

// ---- What one operation did ----

struct Entry {
  std::string text;
  std::vector<std::vector<uint8_t>> frames;
};

std::vector<Entry> g_entries;
long g_consumed = 0;  // bytes of the queue's count already read back

// Reads exactly n bytes that the station wrote; they are on their way
// through the pseudo-terminal, so a short read means they never left.
std::vector<uint8_t> ReadBack(long n) {
  std::vector<uint8_t> out;
  while (static_cast<long>(out.size()) < n) {
    struct pollfd p = {g_master, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) {
      std::fprintf(stderr, "radio_table: %ld bytes written but only %zu arrived\n", n, out.size());
      std::exit(2);
    }
    uint8_t buf[512];
    ssize_t got = read(g_master, buf, std::min(sizeof buf, static_cast<size_t>(n) - out.size()));
    if (got <= 0) {
      std::perror("radio_table: read");
      std::exit(2);
    }
    out.insert(out.end(), buf, buf + got);
  }
  return out;
}

// The entry the bytes belong to: the last driver call noted.
Entry* Owner() {
  for (auto it = g_entries.rbegin(); it != g_entries.rend(); ++it)
    if (it->text.find('(') != std::string::npos) return &*it;
  if (g_entries.empty()) g_entries.push_back({"(before any call)", {}});
  return &g_entries.back();
}

// A family that paces bytes of its own (one per expiry of its timer) hands
// them all on here, as its timeline would, so that a call's bytes read as
// one frame.
void DrainPaced() {
  const FamilyOps* ops = Radio_Model(Db_GetConfig()->radioType).ops;
  if (!ops->holdsBytes) return;
  while (ops->holdsBytes()) {
    if (Radio_CatQueue().Waiting() > 0) Radio_CommandAcknowledged();
    Skanti_SendNextByte();
  }
}

// The BREAK steps of the SGC-2000 and the TXD-pulse radio follow on
// soft-timer expiries: each one started is run out here at once, in turn,
// so that the frames sent after the wake-up show too.
void RunLinePulses() {
  struct Step {
    int id;
    void (*step)();
  };
  static const Step kSteps[] = {
      {EV_SGC2000_INIT_BREAK_ON, SGC2000_InitBreakOn},
      {EV_SGC2000_INIT_BREAK_OFF, SGC2000_InitBreakOff},
      {EV_SGC2000_TUNE_BREAK_ON, SGC2000_TuneBreakOn},
      {EV_SGC2000_TUNE_BREAK_OFF, SGC2000_TuneBreakOff},
      {EV_SGC2000_REINIT_BREAK_ON, SGC2000_ReinitBreakOn},
      {EV_SGC2000_REINIT_BREAK_OFF, SGC2000_ReinitBreakOff},
      {EV_SGC2000_DIRECT_TUNE_BREAK_ON, SGC2000_DirectTuneBreakOn},
      {EV_SGC2000_DIRECT_TUNE_BREAK_OFF, SGC2000_DirectTuneBreakOff},
      {EV_SGC2000_PTT_BREAK_ON, SGC2000_PttBreakOn},
      {EV_SGC2000_PTT_BREAK_OFF, SGC2000_PttBreakOff},
      {EV_TXD_PULSE_END, Radio_EndTxdPulse},
  };
  // Rounds of one expiry each: the timers running at the start of a round
  // run out together, as at one tick; those they start wait for the next.
  for (;;) {
    std::vector<const Step*> due;
    for (const Step& s : kSteps) {
      if (!Timer_IsRunning(s.id)) continue;
      Timer_Stop(s.id);
      due.push_back(&s);
    }
    if (due.empty()) return;
    for (const Step* s : due) {
      RadioCalls_NoteLine(("timer " + std::to_string(s->id) + " expired").c_str());
      s->step();
    }
  }
}

// Releases every queued command, as an answering radio would, and gives
// each frame that reached the port to the call that built it.
void Flush(bool keep = true) {
  for (;;) {
    DrainPaced();
    long written = Radio_CatQueue().Written();
    if (written > g_consumed) {
      std::vector<uint8_t> frame = ReadBack(written - g_consumed);
      g_consumed = written;
      if (keep) Owner()->frames.push_back(frame);
    }
    if (Radio_CatQueue().Waiting() == 0) return;
    Radio_CommandAcknowledged();
  }
}

void Record(const char* entry) {
  Flush();
  g_entries.push_back({entry, {}});
}

// While the station is brought to where an operation starts: nothing is
// kept, and with an observer set the pauses are not slept.
void Discard(const char*) { Flush(false); }

bool Printable(uint8_t b) { return b >= 0x20 && b < 0x7F && b != '"'; }

void AppendHex(std::string& s, const uint8_t* b, size_t n) {
  char h[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(h, sizeof h, "%s%02X", s.empty() ? "" : " ", b[i]);
    s += h;
  }
}

// A text frame shows as its text in quotes; a text between a few framing
// control bytes (STX ... CR, LF ... CR, SOH length ESC ... check) as those
// bytes in hexadecimal around the quoted text; anything else in hexadecimal.
std::string Show(const std::vector<uint8_t>& f) {
  size_t lead = 0, tail = 0;
  while (lead < f.size() && f[lead] < 0x20) ++lead;
  while (tail < f.size() - lead && f[f.size() - 1 - tail] < 0x20) ++tail;
  const size_t mid = f.size() - lead - tail;
  bool text = true;
  for (size_t i = lead; i < lead + mid; ++i) text = text && Printable(f[i]);
  if (text && lead == 0 && tail == 0) return "\"" + std::string(f.begin(), f.end()) + "\"";
  // The text must end the frame, or be followed by its CR/LF terminator
  // or, behind SOH, length and ESC, by one check byte.
  const uint8_t* end = f.data() + lead + mid;
  const bool terminator = tail == 0 || (tail == 1 && (end[0] == 0x0D || end[0] == 0x0A)) ||
                          (tail == 2 && (end[0] == 0x0D || end[0] == 0x0A) && (end[1] == 0x0D || end[1] == 0x0A)) ||
                          (tail == 1 && lead == 3 && f[0] == 0x01 && f[2] == 0x1B);
  std::string s;
  if (!text || mid < 2 || lead > 3 || !terminator) {
    AppendHex(s, f.data(), f.size());
    return s;
  }
  AppendHex(s, f.data(), lead);
  const auto first = f.begin() + static_cast<long>(lead);
  s += (s.empty() ? "\"" : " \"") + std::string(first, first + static_cast<long>(mid)) + "\"";
  std::string t;
  AppendHex(t, f.data() + lead + mid, tail);
  if (!t.empty()) s += " " + t;
  return s;
}

std::string Render(int type) {
  bool any = false;
  for (const Entry& e : g_entries) any = any || !e.frames.empty();
  const char* kw = RadioType_Keyword(type);
  char head[64];
  std::snprintf(head, sizeof head, "%3d %s%s\n", type, kw ? kw : "-", any ? "" : ": nothing");
  std::string out = head;
  for (const Entry& e : g_entries) {
    out += "      " + e.text;  // a call of a family not built yet ends "(not built)"
    for (size_t i = 0; i < e.frames.size(); ++i) out += (i ? " | " : "  ") + Show(e.frames[i]);
    out += "\n";
  }
  return out;
}

// ---- The station each operation starts from ----

ConfigRecord* Cfg() { return Db_GetConfig(); }

ChannelRecord* StoreChannel(int n, int rxf, int rxm, int txf, int txm) {
  ChannelRecord r{};
  r.number = static_cast<uint8_t>(n);
  r.rxFrequency = rxf;
  r.rxMode = rxm;
  r.txFrequency = txf;
  r.txMode = txm;
  r.usage = 3;
  r.scanGroups = 1;
  r.power = 40;
  Db_StoreChannel(&r);
  return Db_GetChannel(n);
}

enum Start { PORT_OPEN, PORT_CLOSED, DATA_CHANNEL };

ChannelRecord* g_channel = nullptr;

// Defaults, the radio type, PTT and muting by command (muting by RTS for the
// types that mute by line), channel 5 current and at the scan pointer.
void Fresh(int type, Start start) {
  Radio_SetCallObserverForTest(nullptr);
  Radio_ResetForTest();
  Db_ResetForTest();
  Db_SetDefaults();
  Display_ResetForTest();
  ConfigRecord* c = Cfg();
  c->radioType = type;
  c->catPort = kPort;
  c->pttPort = kPort;
  c->pttUseCat = 1;
  c->muteUseCat = 1;
  c->muteUseRts = 1;
  c->mutedAudioLevel = 3;
  c->unmutedAudioLevel = 200;
  c->customSplitVfo = 1;
  if (start == DATA_CHANNEL)
    g_channel = StoreChannel(6, 14070000, MODE_USB_D, 14070000, MODE_USB_D);
  else
    g_channel = StoreChannel(5, kRx, MODE_USB, kTx, MODE_LSB);
  Db_SetCurrentChannel(g_channel->number);
  Db_NextScanChannel();
  if (start != PORT_CLOSED && Radio_OpenPortSteps(CatPort, kPort, "9600,N,8,1") != SERIAL_OK) {
    std::fprintf(stderr, "radio_table: cannot open %s\n", g_slavePath.c_str());
    std::exit(2);
  }
}

// ---- Sections ----

void Nothing() {}
void TuneChannel() { Radio_TuneChannel(g_channel); }
void Split() { Radio_SetTxFrequency(); }
void MuteMenu() { Radio_MuteReceiver(); }
void Emulate(std::initializer_list<uint8_t> frame) {
  std::vector<uint8_t> f(frame);
  CatEmu_OnCommand(f.data(), static_cast<int>(f.size()));
}

struct Section {
  std::string title;
  Start start;
  void (*prep)();
  void (*op)();
  std::vector<int> types = {};  // empty: every type
  int kenwoodModel = -1;        // the model a Kenwood radio named, or -1
  std::string base = {};        // only the types that differ from this section
};

ChannelRecord g_panel;
const uint8_t kReplyIx[] = "IX;";
const uint8_t kReplyId[] = "ID019;";

std::vector<Section> Sections() {
  std::vector<Section> s = {
      {"set-up", PORT_CLOSED, Nothing, [] { Radio_Setup(); }},
      {"set-up, memory channels", PORT_CLOSED, [] { Cfg()->radioMemoryChannels = 1; }, [] { Radio_Setup(); }, {},
       -1, "set-up"},
      {"set-up, custom port settings 4800,N,8,2", PORT_CLOSED,
       [] {
         Cfg()->customBaudRate = 4800;
         Cfg()->customParity = 'N';
         Cfg()->customDataBits = '8';
         Cfg()->customStopBits = '2';
       },
       [] { Radio_Setup(); }, {}, -1, "set-up"},
      {"tune to channel 5 (USB, transmit LSB)", PORT_OPEN, Nothing, TuneChannel},
      {"tune to channel 5 again: same mode", PORT_OPEN, TuneChannel, TuneChannel},
      {"tune to channel 5, memory channels", PORT_OPEN, [] { Cfg()->radioMemoryChannels = 1; }, TuneChannel, {}, -1,
       "tune to channel 5 (USB, transmit LSB)"},
      {"radio panel: channel 0, 7100000 USB, transmit 7150000 LSB", PORT_OPEN, Nothing,
       [] {
         g_panel = ChannelRecord{};
         g_panel.rxFrequency = kRx;
         g_panel.rxMode = MODE_USB;
         g_panel.txFrequency = kTx;
         g_panel.txMode = MODE_LSB;
         g_panel.usage = 3;
         Radio_SetFrequencyAndMode(&g_panel);
       }},
      {"CAT emulation sets 7100000 Hz", PORT_OPEN, Nothing, [] { Radio_SetFrequency(kRx); }},
      {"CAT emulation sets USB-D", PORT_OPEN, Nothing, [] { Radio_SetMode(MODE_USB_D); }},
      {"split transmit frequency after tuning", PORT_OPEN, TuneChannel, Split},
      {"split transmit frequency unchanged", PORT_OPEN,
       [] {
         TuneChannel();
         Split();
       },
       Split},
      {"scan start", PORT_OPEN, Nothing, [] { Radio_ScanStart(); }},
      {"scan stop", PORT_OPEN, Nothing, [] { Radio_ScanStop(); }},
      {"PTT on", PORT_OPEN, Nothing, [] { Radio_PttOn(); }},
      {"PTT off", PORT_OPEN, Nothing, [] { Radio_PttOff(); }},
      {"voice PTT on", PORT_OPEN, Nothing, [] { Radio_VoicePttOn(); }},
      {"voice PTT off", PORT_OPEN, Nothing, [] { Radio_VoicePttOff(); }},
      {"PTT on, data channel (USB-D)", DATA_CHANNEL, Nothing, [] { Radio_PttOn(); }, {}, -1, "PTT on"},
      {"voice PTT on, data channel (USB-D)", DATA_CHANNEL, Nothing, [] { Radio_VoicePttOn(); }, {}, -1,
       "voice PTT on"},
      {"voice PTT off, data channel (USB-D)", DATA_CHANNEL, Nothing, [] { Radio_VoicePttOff(); }, {}, -1,
       "voice PTT off"},
      {"volume 77", PORT_OPEN, Nothing, [] { Radio_SetVolume(77); }},
  };
  for (int byLevel = 0; byLevel <= 1; ++byLevel) {
    std::string how = byLevel ? ", by level (muted 3, normal 200)" : ", by command";
    auto level = byLevel ? +[] { Cfg()->muteByLevel = 1; } : +[] { Cfg()->muteByLevel = 0; };
    auto enabled = byLevel ? +[] {
      Cfg()->muteByLevel = 1;
      MuteMenu();
    }
                           : +[] {
                               Cfg()->muteByLevel = 0;
                               MuteMenu();
                             };
    std::string by = byLevel ? ", by command" : "";
    s.push_back({"mute at link down" + how, PORT_OPEN, enabled, [] { Radio_ApplyMute(); }, {}, -1,
                 by.empty() ? "" : "mute at link down" + by});
    s.push_back({"unmute at link up" + how, PORT_OPEN, enabled, [] { Radio_ReleaseMute(); }, {}, -1,
                 by.empty() ? "" : "unmute at link up" + by});
    s.push_back({"menu mute" + how, PORT_OPEN, level, MuteMenu, {}, -1, by.empty() ? "" : "menu mute" + by});
    s.push_back({"menu unmute" + how, PORT_OPEN, enabled, [] { Radio_UnmuteReceiver(); }, {}, -1,
                 by.empty() ? "" : "menu unmute" + by});
  }
  // The CAT emulation's data-mode frames reach the radio per type.
  struct EmuFrame {
    const char* title;
    void (*op)();
  };
  static const EmuFrame kEmu[] = {
      {"CAT emulation frame FE FE 66 E0 1A 06 01 FD (data mode on)",
       [] { Emulate({0xFE, 0xFE, 0x66, 0xE0, 0x1A, 0x06, 0x01, 0xFD}); }},
      {"CAT emulation frame FE FE 66 E0 1A 06 01 01 FD (data mode and filter on)",
       [] { Emulate({0xFE, 0xFE, 0x66, 0xE0, 0x1A, 0x06, 0x01, 0x01, 0xFD}); }},
      {"CAT emulation frame FE FE 66 E0 1A 04 01 FD (data mode on)",
       [] { Emulate({0xFE, 0xFE, 0x66, 0xE0, 0x1A, 0x04, 0x01, 0xFD}); }},
      {"CAT emulation frame FE FE 66 E0 1A 04 01 01 FD (data mode and filter on)",
       [] { Emulate({0xFE, 0xFE, 0x66, 0xE0, 0x1A, 0x04, 0x01, 0x01, 0xFD}); }},
      {"CAT emulation frame FE FE 66 E0 1A 06 00 FD (data mode off)",
       [] { Emulate({0xFE, 0xFE, 0x66, 0xE0, 0x1A, 0x06, 0x00, 0xFD}); }},
  };
  for (const EmuFrame& e : kEmu) s.push_back({e.title, PORT_OPEN, Nothing, e.op});
  s.push_back({"close", PORT_OPEN, Nothing, [] { Radio_Close(); }});
  s.push_back({"reply \"IX;\"", PORT_OPEN, Nothing, [] { Radio_OnReply(kReplyIx, 3); }});
  s.push_back({"reply \"ID019;\"", PORT_OPEN, Nothing, [] { Radio_OnReply(kReplyId, 6); }});
  s.push_back({"radio timer", PORT_OPEN, Nothing, [] { Radio_OnTimer(EV_SKANTI_TIMER); }});
  s.push_back({"transmit poll timer", PORT_OPEN, Nothing, [] { Radio_OnTxPollTimer(); }});
  s.push_back({"antenna tune", PORT_OPEN, Nothing, [] { Radio_TuneAntenna(); }});
  s.push_back({"channel 5 stored", PORT_OPEN, Nothing, [] { Radio_OnChannelStored(g_channel); }});

  // The Kenwood operations that depend on the model the radio named.
  struct ModelOp {
    const char* what;
    Start start;
    void (*prep)();
    void (*op)();
  };
  static const ModelOp kModelOps[] = {
      {"PTT on after tuning", PORT_OPEN, TuneChannel, [] { Radio_PttOn(); }},
      {"PTT on, data channel (USB-D)", DATA_CHANNEL, Nothing, [] { Radio_PttOn(); }},
      {"voice PTT on", PORT_OPEN, Nothing, [] { Radio_VoicePttOn(); }},
      {"CAT emulation sets USB-D", PORT_OPEN, Nothing, [] { Radio_SetMode(MODE_USB_D); }},
      {"scan start", PORT_OPEN, Nothing, [] { Radio_ScanStart(); }},
      {"menu mute", PORT_OPEN, Nothing, MuteMenu},
      {"close", PORT_OPEN, Nothing, [] { Radio_Close(); }},
  };
  for (int model : {4, 8, 15, 20, 21, 22}) {
    for (const ModelOp& m : kModelOps) {
      Section k{"Kenwood model " + std::to_string(model) + ": " + m.what, m.start, m.prep, m.op};
      k.types = {53, 57};
      k.kenwoodModel = model;
      s.push_back(k);
    }
  }
  return s;
}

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
  g_slavePath = ttyname(slave);
  Serial_SetPortPath(kPort, g_slavePath.c_str());
  // Stored channels reach the radio's channel hook, as the station wires it.
  Db_SetChannelStoredHook(Radio_OnChannelStored);

  std::printf("Radio operations per radio type: the driver calls made, pauses and line steps in\n"
              "order, and after each call the frames it wrote to the CAT port. The port is\n"
              "open for every operation but the set-up, whatever the type's set-up does.\n");
  std::map<std::string, std::map<int, std::string>> rendered;
  const std::vector<Section> sections = Sections();
  std::set<std::string> needed;  // the sections asked for and those they are compared with
  for (const Section& sec : sections) {
    if (only && sec.title.find(only) == std::string::npos) continue;
    needed.insert(sec.title);
    if (!sec.base.empty()) needed.insert(sec.base);
  }
  for (const Section& sec : sections) {
    std::map<int, std::string>& mine = rendered[sec.title];
    const std::map<int, std::string>* base = sec.base.empty() ? nullptr : &rendered[sec.base];
    if (only && needed.count(sec.title) == 0) continue;
    std::vector<int> types = sec.types;
    if (types.empty())
      for (int type = 0; type <= RADIO_TYPE_MAX; ++type) types.push_back(type);
    for (int type : types) {
      Fresh(type, sec.start);
      if (sec.kenwoodModel >= 0) KenwoodModelId = sec.kenwoodModel;
      Radio_SetCallObserverForTest(Discard);
      sec.prep();
      RunLinePulses();
      Flush(false);
      g_entries.clear();
      Radio_SetCallObserverForTest(Record);
      sec.op();
      RunLinePulses();
      Flush();
      Radio_SetCallObserverForTest(nullptr);
      mine[type] = Render(type);
      g_entries.clear();
    }
    if (only && sec.title.find(only) == std::string::npos) continue;
    std::printf("\n== %s\n", sec.title.c_str());
    if (base) std::printf("(the types not listed do what they do in \"%s\")\n", sec.base.c_str());
    for (const auto& [type, text] : mine)
      if (!base || base->count(type) == 0 || base->at(type) != text) std::printf("%s", text.c_str());
  }
  Radio_ResetForTest();
  close(slave);
  close(g_master);
  return 0;
}
