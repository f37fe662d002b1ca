// The serial polling step and the reply routing: radio replies to the
// reply operation of the configured type, the Kenwood model identification,
// the MICOM identity lines, GPS bytes and CAT emulation frames.
#include <atomic>
#include <cstring>
#include <string>

#include "core/display/display.h"
#include "core/tod.h"
#include "datalink/gps.h"
#include "radio/cat_emu.h"
#include "radio/command_queue.h"
#include "radio/drivers/civ.h"
#include "radio/drivers/families.h"
#include "radio/drivers/kenwood.h"
#include "radio/radio.h"
#include "radio/radio_calls.h"
#include "radio/radio_dll.h"
#include "radio/radio_internal.h"
#include "radio/serial_ports.h"

namespace {

constexpr int kAccumulator = 256;

// One byte stream cut into frames at either of two terminators.
struct Accumulator {
  uint8_t bytes[kAccumulator + 1] = {0};
  int fill = 0;
};

Accumulator g_radioAcc;
Accumulator g_emuAcc;
std::atomic<uint8_t> g_termA{0}, g_termB{0};
std::atomic<uint8_t> g_emuTermA{0xFD}, g_emuTermB{';'};

// Feeds bytes; calls onFrame(bytes, length) for each complete frame.
template <class F>
void Gather(Accumulator& acc, const uint8_t* in, int n, uint8_t ta, uint8_t tb, F onFrame) {
  for (int i = 0; i < n; ++i) {
    uint8_t b = in[i];
    acc.bytes[acc.fill++] = b;
    if (b == ta || b == tb) {
      int len = acc.fill;
      acc.bytes[len] = 0;
      acc.fill = 0;
      onFrame(acc.bytes, len);
    } else if (acc.fill >= kAccumulator) {
      acc.fill = 0;  // 256 bytes without a terminator are dropped
    }
  }
}

// Reads what waits on a port, in pieces.
template <class F>
void ReadAll(SerialPort& port, F onBytes) {
  if (!port.IsOpen()) return;
  int waiting = port.InBufferCount();
  if (waiting <= 0) return;
  uint8_t buf[512];
  while (waiting > 0) {
    int n = port.Read(buf, sizeof buf);
    if (n <= 0) return;  // an error ends this port's part of the step
    onBytes(buf, n);
    waiting -= n;
  }
}

// ---- Kenwood identification ----

struct KenwoodModel {
  int id;
  const char* text;
  const char* steps;  // short forms separated by blanks; "!" no pause, "@600" a longer one
};

const KenwoodModel kKenwoodModels[] = {
    {3, "Kenwood TS-940S", "AI0 SC0 RT0 XT0 SL00 SH00"},
    {4, "Kenwood TS-440S", "AI0 SC0 RT0 XT0"},
    {5, "Kenwood R-5000", "AI0 SC0 RT0"},
    {6, "Kenwood TS-140/680S", "AI0 SC0 RT0 XT0"},
    {8, "Kenwood TS-950S", "AI0 SC0 SB0 MX0 RT0 XT0"},
    {9, "Kenwood TS-850S", "AI0 SC0 RT0 XT0"},
    {10, "Kenwood TS-450S", "AI0 SC0 RT0 XT0 MX0 FL04!"},
    {11, "Kenwood TS-690S", "AI0 SC0 RT0 XT0 MX0"},
    {12, "Kenwood TS-950SDX", "AI0 SC0 SB0 MX0 RT0 XT0"},
    {13, "Kenwood TS-50S", "AI0 SC0 RT0 XT0"},
    {15, "Kenwood TS-870S", "AI0! SC0 RT0 XT0 AN1 BC0 EQ0 GT062 NR0 NT0 PR0@600 RA00"},
    {17, "Kenwood TS-570DG", "AI0 SC0 RT0 XT0 BC0 NR0 SL4 SH5"},
    {18, "Kenwood TS-570SG", "AI0 SC0 RT0 XT0 BC0 NR0 SL4 SH5"},
    {19, "Kenwood TS-2000 series", "AI0 SC0 RT0 XT0 AL000 AM0 BC0 NR0 NT0 PR0 SL4 SH8"},
    {20, "Kenwood TS-480 series", "AI0 SC0 RT0 XT0 BC0 DL000 GT002 NR0 NT0 PR0 RA00 SL4 SH8"},
    {21, "Kenwood TS-590 series", "AI0 SC0 RT0 XT0 BC0 DL000 GT002 NR0 NT0 PR0 RA00 SL4 SH8"},
    {22, "Kenwood TS-990 series", "AI0 SC0 RT0 XT0 BC0 DL000 GT002 NR0 NT0 PR0 RA00 SL4 SH8"},
};

struct FixedStep {
  const char* text;
  const char* name;
  void (*send)();
};

#define KS(x) {#x, "Kenwood_Send" #x, Kenwood_Send##x}
const FixedStep kFixedSteps[] = {
    KS(AI0), KS(SC0), KS(RT0), KS(XT0), KS(SL00), KS(SH00), KS(SB0), KS(MX0), KS(AN1), KS(BC0),
    KS(EQ0), KS(GT062), KS(NR0), KS(NT0), KS(PR0), KS(RA00), KS(AL000), KS(AM0), KS(DL000),
    KS(GT002), KS(GT001),
};
#undef KS

void RunKenwoodStep(const std::string& token) {
  std::string name = token;
  int pause = 200;
  if (!name.empty() && name.back() == '!') {
    pause = 0;
    name.pop_back();
  }
  size_t at = name.find('@');
  if (at != std::string::npos) {
    pause = std::stoi(name.substr(at + 1));
    name = name.substr(0, at);
  }
  if (name == "SL4") {
    DRVS(Kenwood_SendSL, 4);
  } else if (name == "SH5") {
    DRVS(Kenwood_SendSH, 5);
  } else if (name == "SH8") {
    DRVS(Kenwood_SendSH, 8);
  } else if (name == "FL04") {
    DRVS(Kenwood_SendFL, 0, 4);
  } else {
    for (const auto& s : kFixedSteps) {
      if (name == s.text) {
        radio_calls::Note(s.name, false);
        s.send();
        break;
      }
    }
  }
  Pause(pause);
}

void KenwoodIdentify(const uint8_t* bytes, int len) {
  if (len >= 5) {
    for (const auto& m : kKenwoodModels) {
      char id[6];
      snprintf(id, sizeof id, "ID%03d", m.id);
      if (memcmp(bytes, id, 5) == 0) {
        KenwoodModelId = m.id;
        break;
      }
    }
  }
  for (const auto& m : kKenwoodModels) {
    if (m.id != KenwoodModelId) continue;
    std::string steps = m.steps;
    size_t pos = 0;
    while (pos < steps.size()) {
      size_t end = steps.find(' ', pos);
      if (end == std::string::npos) end = steps.size();
      RunKenwoodStep(steps.substr(pos, end - pos));
      pos = end + 1;
    }
    Radio_PrintSetup((std::string(m.text) + " detected and initialized").c_str());
    break;
  }
}

// ---- MICOM identity lines ----

struct MicomLine {
  const char* label;
  int first, last;  // reply bytes shown
};

void PrintMicom(const uint8_t* bytes, int len, const MicomLine& l) {
  if (l.last >= len) return;  // only when every byte shown is there
  std::string text = std::string("MICOM ") + l.label + ": = ";
  for (int i = l.first; i <= l.last; ++i) text += static_cast<char>(bytes[i]);
  text += " ";
  Radio_PrintEvent(text.c_str());
}

void MicomIdentity(const uint8_t* b, int len) {
  const MicomLine serial{"Serial Number", 8, 14}, radioHw{"Radio HW Ver", 8, 14},
      radioSw{"Radio SW Ver", 8, 14}, chSw{"CH SW Ver", 8, 12}, chHw{"CH HW Ver", 8, 12},
      code{"Radio Code", 8, 17}, card{"Radio Card", 4, 11};
  if (len < 4) return;
  if (b[1] == 0x2A && b[2] == 0x81 && b[3] == 0x1E) {
    PrintMicom(b, len, card);
    return;
  }
  if (len < 8 || b[2] != 0x81 || b[3] != 0x20 || b[4] != 0 || b[5] != 0) return;
  if (b[1] == 0x15 && b[6] == 0x0C && b[7] == 0x10) PrintMicom(b, len, serial);
  else if (b[1] == 0x0D && b[6] == 0x2C && b[7] == 0x08) PrintMicom(b, len, radioHw);
  else if (b[1] == 0x0D && b[6] == 0x00 && b[7] == 0x08) PrintMicom(b, len, radioSw);
  else if (b[1] == 0x0D && b[6] == 0x34 && b[7] == 0x08) PrintMicom(b, len, chSw);
  else if (b[1] == 0x0D && b[6] == 0x3C && b[7] == 0x08) PrintMicom(b, len, chHw);
  else if (b[1] == 0x15 && b[6] == 0x1C && b[7] == 0x10) PrintMicom(b, len, code);
  else if (b[1] == 0xCD && b[6] == 0x00 && b[7] == 0xC8 && KenwoodModelId == 0) {
    // The combined frame: all six lines once per set-up, and only when the
    // frame carries every byte they show.
    if (len <= 72) return;
    PrintMicom(b, len, {"CH SW Ver", 60, 64});
    PrintMicom(b, len, {"CH HW Ver", 68, 72});
    PrintMicom(b, len, {"Radio SW Ver", 8, 14});
    PrintMicom(b, len, {"Radio HW Ver", 52, 58});
    PrintMicom(b, len, {"Radio Code", 36, 45});
    PrintMicom(b, len, {"Serial Number", 20, 26});
    KenwoodModelId = 1;
  }
}

// ---- Reply operations per type ----

using ReplyFn = void (*)(const uint8_t*, int);
struct ReplyRow {
  int first, last;
  const char* name;
  ReplyFn fn;
};

#define RR(a, b, P) {a, b, #P "_OnReply", P##_OnReply}
const ReplyRow kReplies[] = {
    RR(1, 1, GenericIcom),   RR(2, 2, Codan),       RR(4, 42, Civ),        RR(107, 107, Civ),
    RR(148, 148, Civ),       RR(154, 154, Civ),     RR(158, 158, Civ),     RR(168, 169, Civ),
    RR(174, 175, Civ),       RR(51, 51, K505DSP),   RR(62, 62, SDR1000),   RR(63, 63, SGC2000),
    RR(67, 67, FT757GX),     RR(68, 68, FT767),     RR(69, 69, FT600),     RR(70, 71, FT817),
    RR(132, 132, FT817),     RR(73, 73, FT890),     RR(74, 75, FT920),     RR(76, 76, FT980),
    RR(77, 77, FT990),       RR(78, 79, FT1000MP),  RR(131, 131, FT1000MP), RR(82, 82, FTDX9000),
    RR(83, 83, FRG100),      RR(84, 84, FRG8800),   RR(85, 85, VR5000),    RR(86, 86, HF2050),
    RR(87, 87, LCR2000),     RR(88, 88, NRD345),    RR(89, 89, NRD525),    RR(90, 90, NRD535),
    RR(91, 91, NRD535D),     RR(92, 92, NRD545),    RR(93, 94, WJ8711),    RR(95, 95, HF90M),
    RR(96, 96, RF350),       RR(97, 98, RF350ALK),  RR(99, 99, RF350KWT),  RR(100, 100, RF5022),
    RR(101, 101, TT516),     RR(102, 102, TT538),   RR(103, 104, TT550),   RR(105, 105, TT565),
    RR(106, 106, TT585),     RR(108, 108, RA6790GM), RR(109, 109, RA6830JD), RR(110, 111, PCR),
    RR(112, 112, R3030STX1), RR(113, 113, R3030STX2), RR(114, 114, R3030STX3), RR(115, 115, RX320),
    RR(116, 116, RX330),     RR(117, 117, RX331),   RR(118, 118, RX340),   RR(119, 119, RX350),
    RR(120, 120, RF590),     RR(121, 121, RF590A),  RR(122, 123, EK890),   RR(124, 124, Skanti),
    RR(127, 129, DrakeR8),   RR(130, 130, TCI8174), RR(137, 138, VX1700),  RR(141, 141, XK2100),
    RR(142, 142, TK80),      RR(143, 144, TK90),    RR(145, 145, WJCSMA),  RR(160, 160, WJCSMA),
    RR(146, 146, AR8600),    RR(147, 147, ARONE),   RR(149, 149, EK2000),  RR(150, 150, R2411U),
    RR(151, 151, TT588Rad),  RR(152, 152, TT588Rem), RR(155, 155, ADAT),   RR(156, 156, JSB196),
    RR(157, 157, TBus),      RR(161, 162, T4150),   RR(163, 163, FLEX3000), RR(164, 164, FLEX5000),
    RR(165, 165, RF3200),    RR(166, 166, RF1310),  RR(167, 167, JSB176),  RR(170, 171, FTDX5000),
    RR(172, 172, JSB196GM),  RR(173, 173, Furuno),
};
#undef RR

void NoteReply(const char* name, int len) {
  if (RadioCalls_Observed()) RadioCalls_Note(std::string(name) + "(" + std::to_string(len) + ")");
}

}  // namespace

void Radio_SetReplyTerminators(uint8_t a, uint8_t b) {
  g_termA = a;
  g_termB = b;
}

void Radio_GetReplyTerminators(uint8_t* a, uint8_t* b) {
  if (a) *a = g_termA;
  if (b) *b = g_termB;
}

void CatEmu_SetTerminators(uint8_t a, uint8_t b) {
  g_emuTermA = a;
  g_emuTermB = b;
}

void Radio_OnReply(const uint8_t* bytes, int len) {
  if (!bytes || len <= 0) return;
  RadioLockScope lock;
  const int type = Db_GetConfig()->radioType;
  if (type == 53 || type == 57) {
    if (len >= 2 && bytes[0] == 'I' && bytes[1] == 'D') {
      KenwoodIdentify(bytes, len);  // the query itself ends by its time-out
    } else {
      NoteReply("Kenwood_OnReply", len);
      Kenwood_OnReply(bytes, len);
    }
    return;
  }
  if (type == 61) {
    MicomIdentity(bytes, len);
    NoteReply("Micom_OnReply", len);
    Micom_OnReply(bytes, len);
    return;
  }
  if (type == 134) {
    NoteReply("RadioDll_Call(7)", len);
    RadioDll_Call(RADIODLL_ON_REPLY, const_cast<uint8_t*>(bytes));
    return;
  }
  for (const auto& r : kReplies) {
    if (type >= r.first && type <= r.last) {
      NoteReply(r.name, len);
      r.fn(bytes, len);
      return;
    }
  }
  // No reply operation: the reply is only traced.
}

void Serial_PollPorts() {
  ReadAll(CatPort, [](const uint8_t* b, int n) {
    Gather(g_radioAcc, b, n, g_termA, g_termB, [](const uint8_t* f, int len) {
      Radio_OnReply(f, len);
      Display_TraceSerialRx(f, len);
    });
  });
  ConfigRecord* cfg = Db_GetConfig();
  if (cfg->gpsPortEnabled == 1) {
    ReadAll(GpsPort, [](const uint8_t* b, int n) {
      for (int i = 0; i < n; ++i) g_gpsReceiver.OnByte(b[i]);
    });
    if (g_gpsReceiver.TakeNewFix() == 1) Tod_SetFromGps();
  }
  if (cfg->emulationPortChanged == 1) {
    ReadAll(EmulationPort, [](const uint8_t* b, int n) {
      Gather(g_emuAcc, b, n, g_emuTermA, g_emuTermB, [](const uint8_t* f, int len) {
        CatEmu_OnCommand(f, len);
        if (f[len - 1] == 0xFD)
          Display_TraceEmulationRx(f, len);
        else
          Display_TraceEmulationRxText(reinterpret_cast<const char*>(f), len);
      });
    });
  }
}

void SerialPoll_Reset() {
  g_radioAcc = Accumulator();
  g_emuAcc = Accumulator();
  g_termA = 0;
  g_termB = 0;
  g_emuTermA = 0xFD;
  g_emuTermB = ';';
}
