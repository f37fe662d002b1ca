// Radio set-up per radio type, radio control initialisation, close-down and
// the radio timer entries.
#include <chrono>
#include <cstring>
#include <thread>

#include "core/display/display.h"
#include "core/events.h"
#include "core/notify.h"
#include "core/soft_timer.h"
#include "radio/atu.h"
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

constexpr int kKeep = -1;  // terminators not changed by the set-up
constexpr int CR = 0x0D, LF = 0x0A, FD = 0xFD, ETX = 0x03;

struct SetupRow {
  int type;
  const char* settings;  // default settings text
  bool custom;           // custom port settings replace it
  int termA, termB;
  const char* before;    // printed before the port is opened, or null
  const char* line;      // set-up line text, or null
  const char* lineMem;   // the text with the memory-channel option, or null
};

const SetupRow kRows[] = {
    {1, "9600,N,8,1", true, FD, FD, nullptr, "Generic ICOM has been initialized", nullptr},
    {4, "19200,N,8,1", true, FD, FD, "IC-78 being initialized", "IC-78 initialization completed", nullptr},
    {5, "19200,N,8,1", true, FD, FD, nullptr, "IC-703 initialization completed", nullptr},
    {10, "19200,N,8,1", true, FD, FD, nullptr, "IC-718 initialization completed", nullptr},
    {19, "19200,N,8,1", true, FD, FD, nullptr, "IC-746 initialization completed", nullptr},
    {20, "19200,N,8,1", true, FD, FD, nullptr, "IC-746PRO initialization completed", nullptr},
    {22, "19200,N,8,1", true, FD, FD, nullptr, "IC-756 initialization completed", nullptr},
    {23, "19200,N,8,1", true, FD, FD, nullptr, "IC-756PRO initialization completed", nullptr},
    {24, "19200,N,8,1", true, FD, FD, nullptr, "IC-756PROII initialization completed", nullptr},
    {25, "19200,N,8,1", true, FD, FD, nullptr, "IC-756PROIII initialization completed", nullptr},
    {31, "19200,N,8,1", true, FD, FD, nullptr, "IC-7200 initialization completed", nullptr},
    {32, "19200,N,8,1", true, FD, FD, nullptr, "IC-7700 initialization completed", nullptr},
    {33, "19200,N,8,1", true, FD, FD, nullptr, "IC-7800 initialization completed", nullptr},
    {154, "19200,N,8,1", true, FD, FD, nullptr, "IC-7600 initialization completed", nullptr},
    {174, "19200,N,8,1", true, FD, FD, nullptr, "IC-7410 initialization completed", nullptr},
    {175, "19200,N,8,1", true, FD, FD, nullptr, "IC-9100 initialization completed", nullptr},
    {6, "19200,N,8,1", true, FD, FD, nullptr, "IC-706 initialization complete", nullptr},
    {7, "19200,N,8,1", true, FD, FD, nullptr, "IC-706MkII initialization complete", nullptr},
    {8, "19200,N,8,1", true, FD, FD, nullptr, "IC-706MkII-G initialization completed", nullptr},
    {30, "19200,N,8,1", true, FD, FD, nullptr, "IC-7000 initialization completed", nullptr},
    {9, "9600,N,8,1", false, FD, FD, nullptr, "IC-707 initialization completed", nullptr},
    {21, "9600,N,8,1", false, FD, FD, nullptr, "IC-751 initialization completed", nullptr},
    {27, "9600,N,8,1", false, FD, FD, nullptr, "IC-765 initialization completed", nullptr},
    {28, "9600,N,8,1", false, FD, FD, nullptr, "IC-775 initialization completed", nullptr},
    {29, "9600,N,8,1", false, FD, FD, nullptr, "IC-781 initialization completed", nullptr},
    {11, "9600,N,8,1", false, FD, FD, nullptr, "IC-725 initialization completed", nullptr},
    {12, "9600,N,8,1", false, FD, FD, nullptr, "IC-726 initialization completed", nullptr},
    {13, "9600,N,8,1", false, FD, FD, nullptr, "IC-728 initialization completed", nullptr},
    {14, "9600,N,8,1", false, FD, FD, nullptr, "IC-729 initialization completed", nullptr},
    {16, "9600,N,8,1", false, FD, FD, nullptr, "IC-736 initialization completed", nullptr},
    {17, "9600,N,8,1", false, FD, FD, nullptr, "IC-737 initialization completed", nullptr},
    {18, "9600,N,8,1", false, FD, FD, nullptr, "IC-738 initialization completed", nullptr},
    {26, "9600,N,8,1", false, FD, FD, nullptr, "IC-761 initialization completed", nullptr},
    {15, "1200,N,8,1", false, FD, FD, nullptr, "IC-735 initialization completed", nullptr},
    {34, "19200,N,8,1", true, FD, FD, nullptr, "R20 has been initialized", nullptr},
    {37, "19200,N,8,1", true, FD, FD, nullptr, "R75 has been initialized", nullptr},
    {38, "19200,N,8,1", true, FD, FD, nullptr, "R7000 has been initialized", nullptr},
    {39, "19200,N,8,1", true, FD, FD, nullptr, "R7100 has been initialized", nullptr},
    {40, "19200,N,8,1", true, FD, FD, nullptr, "R8500 has been initialized", nullptr},
    {41, "19200,N,8,1", true, FD, FD, nullptr, "R9000 has been initialized", nullptr},
    {42, "19200,N,8,1", true, FD, FD, nullptr, "R9500 has been initialized", nullptr},
    {148, "19200,N,8,1", true, FD, FD, nullptr, "R10 has been initialized", nullptr},
    {35, "9600,N,8,1", false, FD, FD, nullptr, "R71 has been initialized", nullptr},
    {36, "9600,N,8,1", false, FD, FD, nullptr, "R72 has been initialized", nullptr},
    {107, "1200,N,8,1", false, FD, FD, nullptr, "Ten-Tec ParagonII 586 has been initialized", nullptr},
    {158, "9600,N,8,1", true, FD, FD, nullptr, "ICOM-ICOM initialization completed", nullptr},
    {168, "19200,N,8,1", true, FD, FD, nullptr, "Ten-Tec Omni VI TT563 initialization completed", nullptr},
    {169, "19200,N,8,1", true, FD, FD, nullptr, "Ten-Tec Omni VI+ TT564 initialization completed", nullptr},
    {145, "9600,N,8,1", true, FD, FD, "WJ CSMA being initialized", "WJ CSMA has been initialized", nullptr},
    {160, "9600,N,8,1", true, FD, FD, "WJCSMA-ICOM being initialized", "WJCSMA-ICOM has been initialized", nullptr},
    // The marine sentences end in CR LF: cut them at the LF.
    {43, "4800,N,8,1", false, LF, LF, nullptr, "IC-M700PRO has been initialized", nullptr},
    {44, "4800,N,8,1", false, LF, LF, nullptr, "IC-M710 has been initialized", nullptr},
    {45, "4800,N,8,1", false, LF, LF, nullptr, "IC-M710RT has been initialized", nullptr},
    {46, "4800,N,8,1", false, LF, LF, nullptr, "IC-M801E has been initialized", nullptr},
    {47, "4800,N,8,1", false, LF, LF, nullptr, "IC-M802 has been initialized", nullptr},
    {48, "4800,N,8,1", false, LF, LF, "IC-F7000 being initialized", "IC-F7000 has been initialized", nullptr},
    {153, "9600,N,8,1", false, CR, CR, "SEA235 being initialized", "SEA235 has been initialized", nullptr},
    {2, "38400,N,8,1", true, CR, LF, nullptr, "CODAN initialization completed", nullptr},
    {3, "9600,N,8,2", false, CR, CR, nullptr, "DX-77T has been initialized", nullptr},
    {49, "4800,N,8,1", true, CR, CR, nullptr, "JST-245 initialization completed", nullptr},
    {167, "1200,N,8,1", false, CR, CR, nullptr, "JSB-176 initialization completed",
     "JSB-176 Radio Memory Mode initialization completed"},
    {156, "9600,E,7,1", false, CR, CR, nullptr, "JSB-196 initialization completed",
     "JSB-196 Radio Memory Mode initialization completed"},
    {172, "9600,E,7,1", false, CR, CR, nullptr, "JSB-196GM initialization completed",
     "JSB-196 Radio Memory Mode initialization completed"},
    {88, "4800,N,8,1", false, CR, CR, nullptr, "NRD345 has been initialized", nullptr},
    {90, "4800,N,8,1", false, CR, CR, nullptr, "NRD535 has been initialized", nullptr},
    {91, "4800,N,8,1", false, CR, CR, nullptr, "NRD535D has been initialized", nullptr},
    {92, "4800,N,8,1", false, CR, CR, nullptr, "NRD545 has been initialized", nullptr},
    {89, "1200,N,8,1", false, CR, CR, nullptr, "NRD525 has been initialized", nullptr},
    {51, "9600,N,8,1", false, ETX, ETX, nullptr, "KACHINA 505DSP initialization completed", nullptr},
    {53, "4800,N,8,2", true, ';', ';', nullptr, nullptr, nullptr},
    {57, "4800,N,8,2", true, ';', ';', nullptr, nullptr, nullptr},
    {62, "9600,N,8,1", true, ';', ';', nullptr, "SDR1000 has been initialized", nullptr},
    {163, "9600,N,8,2", true, ';', ';', nullptr, "FLEX 3000 has been initialized", nullptr},
    {164, "9600,N,8,2", true, ';', ';', nullptr, "FLEX 5000 has been initialized", nullptr},
    {64, "38400,N,8,2", true, ';', ';', nullptr, "FT450 has been initialized", nullptr},
    {80, "38400,N,8,2", true, ';', ';', nullptr, "FT2000 has been initialized", nullptr},
    {82, "38400,N,8,2", true, ';', ';', nullptr, "FTdx-9000 has been initialized", nullptr},
    {139, "38400,N,8,2", true, ';', ';', nullptr, "FT950 has been initialized", nullptr},
    {170, "38400,N,8,2", true, ';', ';', nullptr, "FTDX5000 has been initialized", nullptr},
    {65, "38400,N,8,2", true, ';', ';', nullptr, "FT450 RTS/CTS has been initialized", nullptr},
    {81, "38400,N,8,2", true, ';', ';', nullptr, "FT2000 RTS/CTS has been initialized", nullptr},
    {140, "38400,N,8,2", true, ';', ';', nullptr, "FT950 RTS/CTS has been initialized", nullptr},
    {171, "38400,N,8,2", true, ';', ';', nullptr, "FTDX5000 RTS/CTS has been initialized", nullptr},
    {142, "9600,N,8,1", false, ';', ';', nullptr, "TK80 has been initialized", "TK80 Radio Memory Mode has been initialized"},
    {143, "9600,N,8,1", false, CR, CR, nullptr, "TK90 has been initialized", nullptr},
    {144, "9600,N,8,1", false, CR, CR, nullptr, "TK90 has been initialized", "TK90 Radio Memory Mode has been initialized"},
    {66, "4800,N,8,2", false, LF, LF, nullptr, "FT-650 has been initialized", nullptr},
    {67, "4800,N,8,2", false, LF, LF, nullptr, "FT-757 has been initialized", nullptr},
    {69, "4800,N,8,2", false, LF, LF, nullptr, "FT-600 has been initialized", nullptr},
    {68, "4800,N,8,2", false, LF, LF, nullptr, "FT-767 has been initialized", nullptr},
    {70, "38400,N,8,2", true, LF, LF, nullptr, "FT-817 has been initialized", nullptr},
    {71, "38400,N,8,2", true, LF, LF, nullptr, "FT-817DIG has been initialized", nullptr},
    {132, "4800,N,8,2", false, LF, LF, nullptr, nullptr, nullptr},
    {72, "57600,N,8,2", true, LF, LF, nullptr, "FT-847 has been initialized", nullptr},
    {73, "4800,N,8,2", false, LF, LF, nullptr, "FT-890/Generic Yaesu has been initialized", nullptr},
    {74, "4800,N,8,2", false, LF, LF, nullptr, "FT-920 has been initialized", nullptr},
    {75, "4800,N,8,2", false, LF, LF, nullptr, "FT-920DATA has been initialized", nullptr},
    {76, "4800,N,8,2", false, LF, LF, nullptr, "FT-980 has been initialized", nullptr},
    {77, "4800,N,8,2", false, LF, LF, nullptr, "FT-990 has been initialized", nullptr},
    {78, "4800,N,8,2", false, LF, LF, nullptr, "FT-1000 has been initialized", nullptr},
    {83, "4800,N,8,2", false, LF, LF, nullptr, "FRG-100B has been initialized", nullptr},
    {84, "4800,N,8,2", false, LF, LF, nullptr, "FRG-8800 has been initialized", nullptr},
    {85, "57600,N,8,1", true, LF, LF, nullptr, "VR-5000 has been initialized", nullptr},
    {137, "4800,N,8,2", false, LF, LF, nullptr, "VX-1700 has been initialized", nullptr},
    {138, "4800,N,8,2", false, LF, LF, nullptr, "VX-1700J2B has been initialized", nullptr},
    {131, "4800,N,8,2", false, LF, LF, nullptr, nullptr, nullptr},
    {136, "9600,N,8,1", true, LF, LF, nullptr, "TXDPULSE has been initialized", nullptr},
    {86, "19200,N,8,1", true, CR, CR, nullptr, "HF2050 has been initialized", nullptr},
    {87, "19200,N,8,1", true, CR, CR, nullptr, "LCR2000 has been initialized", nullptr},
    {93, "9600,N,8,1", false, LF, LF, nullptr, "WJ8711 has been initialized", nullptr},
    {94, "9600,N,8,1", false, LF, LF, nullptr, "HF1000 has been initialized", nullptr},
    {96, "9600,O,8,2", false, CR, CR, nullptr, "RF350 initialization completed", nullptr},
    {99, "9600,O,8,2", false, CR, CR, nullptr, "RF350KWT initialization completed", nullptr},
    {97, "9600,O,7,1", true, LF, LF, "RF350ALK being initialized", "RF350ALK has been initialized",
     "RF350ALK Radio Memory Mode has been initialized"},
    {98, "9600,O,7,1", true, LF, LF, "RF350ALK TNC audio being initialized", "RF350ALK_TNC has been initialized",
     "RF350ALK_TNC Radio Memory Mode has been initialized"},
    {100, "9600,N,8,1", true, CR, CR, "RF5022 being initialized", "RF5022 initialization completed", nullptr},
    {120, "19200,O,8,2", true, CR, CR, nullptr, "RF-590 has been initialized", nullptr},
    {121, "19200,O,7,1", true, CR, CR, nullptr, "RF-590A has been initialized", nullptr},
    {166, "19200,O,8,2", true, CR, CR, nullptr, "RF-1310/RF-590 has been initialized", nullptr},
    {165, "9600,N,8,1", false, 0x00, 0x00, nullptr, "RF3200 Radio Memory Mode has been initialized", nullptr},
    {101, "1200,N,8,1", false, CR, CR, nullptr, "TT516 has been initialized", nullptr},
    {102, "57600,N,8,1", false, CR, CR, nullptr, "TT538 has been initialized", nullptr},
    {105, "57600,N,8,1", false, CR, CR, nullptr, "TT565 has been initialized", nullptr},
    {103, "57600,N,8,1", false, CR, CR, nullptr, "Pegasus TT550 has been initialized for MIC/AUX port", nullptr},
    {104, "57600,N,8,1", false, CR, CR, nullptr, "Pegasus TT550 has been initialized for MIC/AUX port", nullptr},
    {106, "1200,N,8,1", false, CR, LF, nullptr, "Ten-Tec Paragon I TT585 has been initialized", nullptr},
    {115, "1200,N,8,1", false, CR, CR, nullptr, "RX-320 has been initialized", nullptr},
    {119, "57600,N,8,1", false, CR, CR, nullptr, "RX350 has been initialized", nullptr},
    {151, "57600,N,8,1", false, CR, CR, nullptr, "TT588 Radio Mode has been initialized", nullptr},
    {152, "57600,N,8,1", false, CR, CR, nullptr, "TT588 Remote Mode has been initialized", nullptr},
    {108, "19200,N,8,1", true, CR, CR, nullptr, "RA6790GM has been initialized", nullptr},
    {109, "19200,N,8,1", true, CR, CR, nullptr, "RA6830JD has been initialized", nullptr},
    {110, "9600,N,8,1", false, LF, LF, nullptr, "PCR-1000 has been initialized", nullptr},
    {111, "38400,N,8,1", false, LF, LF, nullptr, "PCR-1500 has been initialized", nullptr},
    {112, "19200,N,8,1", true, CR, CR, nullptr, "R3030 STX1 has been initialized", nullptr},
    {113, "19200,N,8,1", true, CR, CR, nullptr, "R3030 STX2 has been initialized", nullptr},
    {114, "19200,N,8,1", true, CR, CR, nullptr, "R3030 STX3 has been initialized", nullptr},
    {150, "19200,N,8,1", true, CR, CR, nullptr, "R-2411/U has been initialized", nullptr},
    {161, "19200,N,8,1", true, FD, FD, "T4150/RCVR/PA400 being initialized", "T4150/RCVR/PA400 has been initialized", nullptr},
    {162, "19200,N,8,1", true, FD, FD, "T4180/RCVR/PA5050A being initialized", "T4180/RCVR/PA5050A has been initialized", nullptr},
    {116, "9600,N,8,1", false, CR, CR, nullptr, "RX-330 has been initialized", nullptr},
    {117, "9600,N,8,1", false, CR, CR, nullptr, "RX-331 has been initialized", nullptr},
    {118, "9600,N,8,1", false, CR, CR, nullptr, "RX-340 has been initialized", nullptr},
    {122, "9600,E,7,1", true, CR, CR, nullptr, nullptr, nullptr},
    {123, "19200,N,8,1", true, CR, CR, nullptr, nullptr, nullptr},
    {149, "9600,E,7,1", true, CR, CR, nullptr, "EK2000 has been initialized", nullptr},
    {124, "2400,O,7,1", false, 0x06, 0x15, nullptr, "TRP 8250 has been initialized", "TRP 8250 Radio Memory Mode has been initialized"},
    {125, "19200,N,8,2", true, CR, CR, nullptr, "AR5000 has been initialized", nullptr},
    {126, "1200,N,8,1", false, CR, CR, nullptr, "AR7030 has been initialized", nullptr},
    {146, "19200,N,8,2", true, CR, CR, nullptr, "AR8600 has been initialized", nullptr},
    {147, "19200,N,8,2", true, CR, CR, nullptr, "AR ONE has been initialized", nullptr},
    {127, "9600,E,7,2", false, LF, LF, nullptr, "DRAKE R8 has been initialized", nullptr},
    {128, "9600,N,8,1", false, LF, LF, nullptr, "DRAKE RA has been initialized", nullptr},
    {129, "9600,N,8,1", false, LF, LF, nullptr, "DRAKE RB has been initialized", nullptr},
    {130, "19200,N,8,1", true, '}', '}', nullptr, "TCI8174 has been initialized", nullptr},
    {141, "2400,E,7,1", true, CR, CR, nullptr, "XK-2100 has been initialized", nullptr},
    {155, "9600,N,8,1", true, CR, LF, nullptr, "ADAT initialization completed", nullptr},
    {157, "2400,O,8,1", false, ';', ';', nullptr, "T-BUS has been initialized", nullptr},
    {173, "9600,E,7,2", false, CR, LF, nullptr, "Furuno has been initialized", nullptr},
    {61, "9600,O,8,1", false, ETX, ETX, nullptr, "MICOM has been initialized", "MICOM Radio Memory Mode has been initialized"},
    {63, "9600,N,8,1", false, 0x00, 0x00, nullptr, nullptr, nullptr},
    {133, nullptr, false, CR, CR, nullptr, nullptr, nullptr},
};

const SetupRow* FindRow(int type) {
  for (const auto& r : kRows)
    if (r.type == type) return &r;
  return nullptr;
}

ConfigRecord* Cfg() { return Db_GetConfig(); }

void Line(SerialPort& port, bool rts, bool on) {
  if (RadioCalls_Observed()) {
    std::string s = &port == &CatPort ? "CAT " : "PTT ";
    s += rts ? "RTS " : "DTR ";
    s += on ? "on" : "off";
    RadioCalls_NoteLine(s.c_str());
  }
  if (rts)
    port.SetRts(on);
  else
    port.SetDtr(on);
}

void Handshake(int mode) {
  if (RadioCalls_Observed()) RadioCalls_NoteLine(mode == SERIAL_HS_RTSCTS ? "handshaking RTS" : "handshaking XON/XOFF");
  CatPort.SetHandshaking(mode);
}

void Terminators(int a, int b) {
  if (a == kKeep) return;
  Radio_SetReplyTerminators(static_cast<uint8_t>(a), static_cast<uint8_t>(b));
}

// The type's steps after the port is open.
void RunSteps(int type) {
  ConfigRecord* cfg = Cfg();
  const bool mem = cfg->radioMemoryChannels == 1;
  switch (type) {
    case 1: DRV(GenericIcom_Init); break;
    case 4: case 5: case 10: case 19: case 20: case 22: case 23: case 24: case 25: case 31:
    case 32: case 33: case 154: case 174: case 175: case 9: case 21: case 27: case 28: case 29:
    case 158: case 168: case 169:
      Pause(200);
      DRV(Civ_Init);
      Pause(200);
      break;
    case 6: case 7: case 8: case 30: case 11: case 12: case 13: case 14: case 16: case 17:
    case 18: case 26: case 15: case 107:
      Pause(200);
      DRV(Civ_Init);
      break;
    case 34: case 37: case 38: case 39: case 40: case 41: case 42: case 148: case 35: case 36:
      DRV(Civ_Init);
      break;
    case 145:
    case 160:
      DRV(WJCSMA_RemoteOn);
      Pause(200);
      DRV(WJCSMA_Init);
      break;
    case 43: case 44: case 45: case 46: case 47: case 48:
      DRVS(IcomMarine_RemoteOn);
      Pause(200);
      break;
    case 2:
      Handshake(SERIAL_HS_RTSCTS);
      Pause(200);
      break;
    case 49:
      Pause(200);
      DRV(JST245_RemoteOn);
      Pause(200);
      break;
    case 167:
      DRV(JST245_RemoteOn);
      Pause(200);
      break;
    case 156: case 172: case 62: case 64: case 80: case 82: case 139: case 170: case 106: case 136:
    case 131:
      Pause(200);
      break;
    case 88: DRV(NRD345_Init); break;
    case 90: case 91: DRV(NRD535_Init); break;
    case 92: DRV(NRD545_Init); break;
    case 89: DRV(NRD525_Init); break;
    case 51:
      Pause(200);
      DRV(K505DSP_Init);
      Pause(200);
      break;
    case 53:
    case 57:
      KenwoodModelId = 21;
      if (type == 53)
        Line(CatPort, true, true);
      else
        Handshake(SERIAL_HS_RTSCTS);
      Pause(200);
      DRVS(Kenwood_QueryId);
      Pause(200);
      if (type == 53) {
        Line(CatPort, true, false);
        Pause(200);
      }
      if (cfg->resourcesHeld != 1) {
        DRVS(Kenwood_SelectRxVfo, 0);
        Pause(200);
        DRVS(Kenwood_SelectTxVfo, 0);
        Pause(200);
      }
      break;
    case 163:
    case 164:
      Line(CatPort, true, true);
      Pause(200);
      if (type == 163)
        DRVS(FLEX3000_QueryId);
      else
        DRVS(FLEX5000_QueryId);
      Pause(200);
      Line(CatPort, true, false);
      Pause(200);
      if (cfg->resourcesHeld != 1) {
        if (type == 163)
          DRVS(FLEX3000_SelectRxVfo, 0);
        else
          DRVS(FLEX5000_SelectRxVfo, 0);
        Pause(200);
        if (type == 163)
          DRVS(FLEX3000_SelectTxVfo, 0);
        else
          DRVS(FLEX5000_SelectTxVfo, 0);
        Pause(200);
      }
      break;
    case 65: case 81: case 140: case 171: case 142: case 151:
      Handshake(SERIAL_HS_RTSCTS);
      Pause(200);
      break;
    case 143:
      Pause(200);
      DRVS(TK90_SendR, mem ? 2 : 0);
      break;
    case 144:
      Handshake(SERIAL_HS_RTSCTS);
      Pause(200);
      DRVS(TK90_SendR, mem ? 2 : 0);
      break;
    case 66:
      Pause(200);
      DRV(FT650_Init);
      Pause(200);
      break;
    case 67:
      Pause(200);
      DRV(FT757GX_Init);
      break;
    case 69:
      Pause(200);
      DRV(FT600_Init);
      break;
    case 68:
      Pause(200);
      DRV(FT767_RemoteOn);
      break;
    case 70: case 71: case 132:
      Pause(200);
      DRV(FT817_Init);
      break;
    case 72:
      Pause(200);
      DRV(FT847_Init);
      break;
    case 73:
      Pause(200);
      DRV(FT890_Init);
      break;
    case 74:
    case 75:
      Pause(200);
      DRV(FT920_Init);
      Pause(200);
      break;
    case 76:
      DRV(FT980_RemoteOn);
      Pause(200);
      DRV(FT980_Init);
      Pause(200);
      break;
    case 77:
      Pause(200);
      DRV(FT890_Init);
      DRV(FT990_Init);
      Pause(200);
      break;
    case 78:
      DRV(FT1000MP_Init);
      Pause(200);
      break;
    case 83: DRV(FRG100_Init); break;
    case 84:
      DRV(FRG8800_RemoteOn);
      DRV(FRG8800_Init);
      break;
    case 85:
      DRV(VR5000_RemoteOn);
      DRV(VR5000_Init);
      break;
    case 137:
    case 138:
      Pause(200);
      DRV(VX1700_Init);
      break;
    case 86:
      DRV(HF2050_Init);
      Pause(200);
      break;
    case 87:
      DRV(LCR2000_Init);
      Pause(200);
      break;
    case 93: case 94: DRV(WJ8711_Init); break;
    case 96:
      Pause(200);
      DRV(RF350_Init);
      Pause(200);
      break;
    case 99:
      Pause(200);
      DRV(RF350KWT_Init);
      Pause(200);
      break;
    case 97:
      Pause(200);
      DRV(RF350ALK_Init);
      Pause(200);
      Radio_PrintSetup("RF350ALK supports BPF bypass for QS/S");
      break;
    case 98:
      Pause(200);
      DRV(RF350ALK_SendComma0);
      Pause(200);
      DRV(RF350ALK_SendComma0);
      Pause(200);
      DRV(RF350ALK_ScanStop);
      Pause(200);
      DRV(RF350ALK_PttOffVoice);
      Pause(200);
      Radio_PrintSetup("RF350ALK TNC supports BPF bypass for QS/S");
      DRV(RF350ALK_ScanStop);
      Pause(200);
      break;
    case 100:
      Pause(200);
      DRV(RF5022_Init, 2);
      Pause(200);
      break;
    case 121:
      DRV(RF590A_SendI);
      Pause(200);
      DRV(RF590A_SendA0);
      Pause(200);
      DRV(RF590A_SendM4, 3);
      Pause(200);
      break;
    case 101:
      Line(CatPort, true, true);
      Line(CatPort, false, true);
      Pause(200);
      radio_calls::Note("TT516_WriteMemories", false);
      TT516_WriteMemories(static_cast<void (*)(const uint8_t*, int)>(Radio_SendCommand));
      break;
    case 102:
    case 105:
      Handshake(SERIAL_HS_RTSCTS);
      Pause(200);
      DRV(TT538_SendW, 12);
      Pause(200);
      break;
    case 103:
    case 104:
      Line(CatPort, true, true);
      Pause(200);
      DRV(TT550_Init);
      Pause(200);
      break;
    case 115:
      Line(CatPort, true, true);
      Line(CatPort, false, true);
      DRV(RX320_Init);
      Radio_SetVolume(70);
      break;
    case 119:
      Line(CatPort, true, true);
      Pause(200);
      DRV(TT538_SendJ0);
      Pause(200);
      DRV(TT538_SendK, 1);
      Pause(200);
      DRV(TT538_SendH, 0);
      Pause(200);
      DRV(TT538_SendI, 127);
      Pause(200);
      DRV(TT538_SendG, 3);
      Pause(200);
      DRV(TT538_SendW, 12);
      Pause(200);
      break;
    case 152:
      Handshake(SERIAL_HS_RTSCTS);
      Pause(200);
      DRV(TT588Rem_SendW, 16);
      Pause(200);
      DRV(TT588Rem_SendC1O, 6);
      break;
    case 108:
      DRV(RA6790GM_Init);
      Pause(200);
      DRV(RA6790GM_SendI);
      Pause(200);
      break;
    case 109:
      DRV(RA6830JD_Init);
      Pause(200);
      DRV(RA6830JD_SendI);
      Pause(200);
      break;
    case 110:
      Pause(200);
      Handshake(SERIAL_HS_RTSCTS);
      DRV(PCR1000_Init);
      Pause(200);
      DRV(PCR_SendJ4701);
      Pause(200);
      DRV(PCR_SendJ4501);
      Pause(400);
      DRV(PCR_SendJ4380);
      Pause(200);
      break;
    case 111:
      Pause(200);
      Handshake(SERIAL_HS_RTSCTS);
      DRV(PCR1500_Init);
      Pause(200);
      DRV(PCR_SendJ4700);
      Pause(200);
      DRV(PCR_SendJ4501);
      Pause(200);
      DRV(PCR_SendJ4380);
      Pause(200);
      break;
    case 112:
      DRV(R3030STX1_Init);
      Pause(200);
      DRV(R3030STX1_SendW);
      Pause(200);
      DRV(R3030STX1_SendG000);
      Pause(200);
      DRV(R3030STX1_SendA1, 3);
      Pause(200);
      break;
    case 113:
      DRV(R3030STX2_Init);
      Pause(200);
      DRV(R3030STX2_SendW);
      Pause(200);
      DRV(R3030STX2_SendG000);
      Pause(200);
      DRV(R3030STX2_SendA1, 3);
      Pause(200);
      break;
    case 114:
      DRV(R3030STX3_Init);
      Pause(200);
      DRV(R3030STX3_SendW);
      Pause(200);
      DRV(R3030STX3_SendG000);
      Pause(200);
      DRV(R3030STX3_SendA1, 3);
      Pause(200);
      break;
    case 150:
      DRV(R2411U_Init);
      Pause(200);
      break;
    case 161:
    case 162:
      DRV(T4150_Init);
      Pause(200);
      if (type == 161)
        DRVS(T4150_SendPWR, 1);
      else
        DRVS(T4150_SendPAP, 1);
      break;
    case 116:
    case 117:
    case 118:
      if (type == 116) {
        DRV(RX330_Init); Pause(200); DRV(RX330_SendI); Pause(200); DRV(RX330_SendK3); Pause(200);
        DRV(RX330_SendQ); Pause(200); DRV(RX330_SendM3, 3); Pause(200); DRV(RX330_SendN, 0);
        Pause(200); DRV(RX330_SendP); Pause(200);
      } else if (type == 117) {
        DRV(RX331_Init); Pause(200); DRV(RX331_SendI); Pause(200); DRV(RX331_SendK3); Pause(200);
        DRV(RX331_SendQ); Pause(200); DRV(RX331_SendM3, 3); Pause(200); DRV(RX331_SendN, 0);
        Pause(200); DRV(RX331_SendP); Pause(200);
      } else {
        DRV(RX340_Init); Pause(200); DRV(RX340_SendI); Pause(200); DRV(RX340_SendK3); Pause(200);
        DRV(RX340_SendQ); Pause(200); DRV(RX340_SendM3, 3); Pause(200); DRV(RX340_SendN, 0);
        Pause(200); DRV(RX340_SendP); Pause(200);
      }
      break;
    case 122:
    case 123:
      Handshake(SERIAL_HS_RTSCTS);
      DRV(EK890_RemoteOn);
      break;
    case 149:
      DRV(EK2000_Init);
      Pause(200);
      break;
    case 124:
      Line(CatPort, true, false);
      Line(CatPort, false, false);
      Pause(200);
      DRV(Skanti_Init);
      break;
    case 125:
      Handshake(SERIAL_HS_XONXOFF);
      DRV(AR5000_Init);
      Pause(200);
      break;
    case 126:
      Line(CatPort, true, true);
      Line(CatPort, false, true);
      break;
    case 146:
    case 147:
      Handshake(SERIAL_HS_XONXOFF);
      Pause(200);
      break;
    case 127: Handshake(SERIAL_HS_RTSCTS); break;
    case 130:
      DRV(TCI8174_SetBandwidth, 2700);
      Pause(200);
      DRV(TCI8174_SendAba0);
      Pause(200);
      DRV(TCI8174_SendAt, 127);
      Pause(200);
      DRV(TCI8174_SendAa, 3);
      Pause(200);
      break;
    case 155:
      DRV(ADAT_RemoteOn);
      Pause(200);
      break;
    case 63: DRV(Timer_Start, static_cast<int>(EV_SGC2000_INIT_BREAK_ON), 10u); break;
    default: break;  // 3, 120, 128, 129, 141, 153, 157, 165, 166, 173: nothing
  }
}

// Opens the CAT port with settings; on failure the port is closed again.
bool OpenCat(const char* settings) {
  ConfigRecord* cfg = Cfg();
  if (RadioCalls_Observed()) {
    std::string s = "open CAT " + std::to_string(cfg->catPort);
    if (settings) s += std::string(" ") + settings;
    RadioCalls_NoteLine(s.c_str());
  }
  if (Radio_OpenPortSteps(CatPort, cfg->catPort, settings) != SERIAL_OK) {
    CatPort.Close();
    return false;
  }
  return true;
}

std::string CustomSettings() {
  ConfigRecord* cfg = Cfg();
  char buf[48];
  snprintf(buf, sizeof buf, "%d,%c,%c,%c", cfg->customBaudRate, cfg->customParity, cfg->customDataBits,
           cfg->customStopBits);
  return buf;
}

// The Radio DLL's set-up in place of a driver's; false when the port failed.
bool SetupDll() {
  ConfigRecord* cfg = Cfg();
  char path[sizeof cfg->radioDllPath + 1];
  memcpy(path, cfg->radioDllPath, sizeof cfg->radioDllPath);
  path[sizeof cfg->radioDllPath] = '\0';
  bool loaded = RadioDll_Load(path) != 0;
  char settings[40] = {0};
  RadioDll_Call(RADIODLL_GET_SETTINGS, settings);
  settings[sizeof settings - 1] = '\0';
  // A DLL that gives no usable text gets the common default.
  SerialSettings parsed;
  if (!Serial_ParseSettings(settings, &parsed)) snprintf(settings, sizeof settings, "%s", "9600,N,8,1");
  if (!OpenCat(settings)) return false;
  int terminator = 0x0D;
  RadioDll_Call(RADIODLL_GET_TERMINATOR, &terminator);
  Radio_SetReplyTerminators(static_cast<uint8_t>(terminator & 0xFF), static_cast<uint8_t>(terminator & 0xFF));
  RadioDll_Call(RADIODLL_SET_SEND_FUNCTION,
                reinterpret_cast<void*>(static_cast<void (*)(const uint8_t*, int)>(Radio_SendCommand)));
  RadioDll_Call(RADIODLL_SET_RESULT_CALLBACK, reinterpret_cast<void*>(RadioDll_OnReplyResult));
  RadioDll_Call(RADIODLL_START, nullptr);
  RadioDll_Call(RADIODLL_INIT, nullptr);
  if (loaded) Radio_PrintSetup("DLL RADIO has been initialized");
  return true;
}

void CatWarning() {
  char text[64];
  snprintf(text, sizeof text, "Serial Port %d NOT Available for CAT", Cfg()->catPort);
  RadioCalls_NoteLine(text);
  Notify_WarningBox(text);
}

}  // namespace

void Radio_PrintEvent(const char* text) {
  if (RadioCalls_Observed()) RadioCalls_NoteLine((std::string("line: ") + text).c_str());
  Display_Print("[%s][%s][%s]\n", Display_TimeStamp(), Display_ChannelLabel(Db_GetCurrentChannel()), text);
}

void Radio_PrintSetup(const char* text) {
  std::string s = std::string("Radio Setup: ") + text;
  Radio_PrintEvent(s.c_str());
}

void Radio_Setup() {
  RadioLockScope lock;
  ConfigRecord* cfg = Cfg();
  const int type = cfg->radioType;

  CatPort.Close();
  PttPort.Close();
  // Lines first: they are applied as the port opens, before any byte moves.
  Line(CatPort, false, false);
  Line(CatPort, true, false);
  if (cfg->powerUseDtr == 1) Line(CatPort, false, true);
  if (cfg->powerUseRts == 1) Line(CatPort, true, true);
  cfg->radioSetupFlag = 0;
  // A type without a handshaking step must not inherit the last type's.
  CatPort.SetHandshaking(SERIAL_HS_NONE);

  bool ok = true;
  const SetupRow* row = FindRow(type);
  if (type == 134) {
    ok = SetupDll();
  } else if (row) {
    const bool mem = cfg->radioMemoryChannels == 1;
    if (row->before) Radio_PrintSetup(row->before);
    if (type == 133) {
      // The command file's CPARAMS line sets the port.
      ok = OpenCat(nullptr);
      if (ok) {
        DRV(GenericRadio_Load);
        Terminators(row->termA, row->termB);
        Pause(200);
      }
    } else {
      std::string settings = row->settings;
      if (type == 101) {
        const char* tt = TT516_GetSerialSettings(RadioDll_OnReplyResult);
        SerialSettings parsed;
        if (tt && Serial_ParseSettings(tt, &parsed)) settings = tt;
      } else if (row->custom && cfg->customBaudRate != 0) {
        settings = CustomSettings();
      }
      if (type == 1) cfg->radioSetupFlag = 1;
      ok = OpenCat(settings.c_str());
      if (ok) {
        if (type == 101) {
          int t = TT516_GetTerminator();
          if (t != 0) Radio_SetReplyTerminators(static_cast<uint8_t>(t), static_cast<uint8_t>(t));
          else Terminators(row->termA, row->termB);
        } else {
          Terminators(row->termA, row->termB);
        }
        if (type == 61) {
          Radio_PrintSetup(mem && row->lineMem ? row->lineMem : row->line);
          KenwoodModelId = 0;
          DRV(Micom_Init);
        } else {
          RunSteps(type);
          if (type == 131)
            Radio_PrintEvent("Radio Type NONE is active. Use DTR or RTS for PTT.");
          else if (row->line)
            Radio_PrintSetup(mem && row->lineMem ? row->lineMem : row->line);
        }
      }
    }
  } else {
    // No set-up for this type: the CAT port stays closed and set-up goes on.
  }
  if (!ok) {
    CatWarning();
    return;
  }

  if (cfg->catPort != cfg->pttPort) {
    // Idle before the open: radios wired for PTT key on these lines.
    PttPort.SetRts(false);
    PttPort.SetDtr(false);
    RadioCalls_NoteLine(("open PTT " + std::to_string(cfg->pttPort)).c_str());
    if (Radio_OpenPortSteps(PttPort, cfg->pttPort, nullptr) != SERIAL_OK) {
      PttPort.Close();
      char text[64];
      snprintf(text, sizeof text, "Serial Port %d NOT Available for PTT", cfg->pttPort);
      RadioCalls_NoteLine(text);
      Notify_WarningBox(text);
      return;
    }
    Line(PttPort, true, false);
    Line(PttPort, false, false);
  }
  if (cfg->pttUseDtr == 1) Line(PttPort, false, false);
  if (cfg->pttUseRts == 1) Line(PttPort, true, false);
  Radio_PttOff();
  Radio_ApplyMute();
  RadioCalls_NoteLine("open GPS and emulation ports");
  Gps_OpenPort();
  CatEmu_OpenPort();
}

void Radio_Init() {
  RadioLockScope lock;
  // In place: commands of the earlier run are dropped and its timer is
  // stopped, so no stale expiry pops a new command.
  Radio_CatQueue().Reset();
  Radio_Setup();
  g_radio.receiverUnmuted = 0;
  g_radio.lastTxFrequency = 0;
}

void Radio_Close() {
  RadioLockScope lock;
  ConfigRecord* cfg = Cfg();
  const int type = cfg->radioType;
  const int level = cfg->unmutedAudioLevel;
  const bool byLevel = cfg->muteByLevel == 1;
  // Never leave the transmitter keyed behind us.
  if (g_radio.pttKeyed == 1) Radio_PttOff();
  switch (type) {
    case 2: DRV(Codan_Unmute); break;
    case 4: case 40: case 42: case 158: DRV(Civ_SetVolume, level); break;
    case 5: case 10: case 20: case 23: case 24: case 25: case 30: case 31: case 32: case 33:
    case 154: case 174: case 175:
      DRV(Civ_SplitOff);
      Pause(200);
      DRV(Civ_SetVolume, level);
      break;
    case 6: case 7: case 8: case 9: case 19: case 22: DRV(Civ_SplitOff); break;
    case 27:
      DRV(Civ_SplitOff);
      Pause(200);
      break;
    case 43: case 44: case 45: case 46: case 47: case 48:
      if (byLevel)
        DRVS(IcomMarine_SetVolume, level);
      else
        DRVS(IcomMarine_Unmute);
      Pause(200);
      DRVS(IcomMarine_RemoteOff);
      Pause(200);
      break;
    case 49:
      DRV(JST245_SetVolume, level);
      Pause(200);
      DRV(JST245_RemoteOff);
      break;
    case 51: DRV(K505DSP_SetVolume, level); break;
    case 53:
    case 57:
      DRVS(Kenwood_SelectRxVfo, 0);
      Pause(200);
      DRVS(Kenwood_SelectTxVfo, 0);
      Pause(200);
      if (KenwoodModelId == 15 || (KenwoodModelId >= 17 && KenwoodModelId <= 22))
        DRVS(Kenwood_SetVolume, level);
      break;
    case 61: DRV(Micom_SetVolume, level); break;
    case 64: case 65: DRVS(FT450_SetVolume, level); break;
    case 66: DRV(FT650_Close); break;
    case 67: DRV(FT757GX_Close); break;
    case 68: DRV(FT767_RemoteOff); break;
    case 70: case 71: case 132: DRV(FT817_RemoteOff); break;
    case 72: DRV(FT847_RemoteOff); break;
    case 74: case 75: DRV(FT920_ScanStop); break;
    case 76: DRV(FT980_RemoteOff); break;
    case 77: DRV(FT990_ScanStop); break;
    case 79:
      DRV(FT1000MP_ScanStop);
      Pause(200);
      DRV(FT1000MP_Close);
      Pause(200);
      DRV(FT1000MP_RemoteOff);
      break;
    case 80: case 81: DRVS(FT2000_SetVolume, level); break;
    case 82: DRVS(FTDX9000_SetVolume, level); break;
    case 84: DRV(FRG8800_RemoteOff); break;
    case 85: DRV(VR5000_RemoteOff); break;
    case 86: DRV(HF2050_Close); break;
    case 87: DRV(LCR2000_Close); break;
    case 88: DRV(NRD345_Close); break;
    case 89: DRV(NRD525_RemoteOff); break;
    case 90: DRV(NRD535_RemoteOff); break;
    case 91: DRV(NRD535D_RemoteOff); break;
    case 92:
      DRV(NRD545_SetVolume, level);
      Pause(200);
      DRV(NRD545_Close);
      break;
    case 95: DRV(HF90M_Close); break;
    case 97:
      DRV(RF350ALK_Unmute);
      Pause(200);
      DRV(RF350ALK_SendComma0);
      Pause(200);
      break;
    case 98:
      DRV(RF350ALK_Unmute);
      DRV(RF350ALK_SendComma0);
      Pause(200);
      DRV(RF350ALK_RemoteOff);
      Pause(200);
      DRV(RF350ALK_PttOffVoice);
      Pause(200);
      break;
    case 99: DRV(RF350KWT_RemoteOff); break;
    case 102: case 119: DRV(TT538_SetVolume, level); break;
    case 103: case 104: DRV(TT550_SetVolume, level); break;
    case 105: DRV(TT565_SetVolume, level); break;
    case 108: DRV(RA6790GM_Close); break;
    case 109: DRV(RA6830JD_Close); break;
    case 110:
    case 111:
      if (byLevel)
        DRV(PCR_SetVolume, level);
      else
        DRV(PCR_Unmute);
      DRV(PCR_Close);
      break;
    case 112: DRV(R3030STX1_Close); break;
    case 113: case 114: DRV(R3030STX2_Close); break;
    case 115: DRV(RX320_Unmute); break;
    case 116: DRV(RX330_Close); break;
    case 117: DRV(RX331_Close); break;
    case 118: DRV(RX340_Close); break;
    case 122: case 123: DRV(EK890_RemoteOff); break;
    case 124:
      DRV(Skanti_Unmute);
      Pause(200);
      DRV(Skanti_Close);
      break;
    case 130: DRV(TCI8174_SetVolume, level); break;
    case 133: DRV(GenericRadio_RemoteOff); break;
    case 134:
      radio_calls::Note("RadioDll_Call", false, static_cast<int>(RADIODLL_CLOSE));
      RadioDll_Call(RADIODLL_CLOSE, nullptr);
      break;
    case 139: case 140: DRVS(FT950_SetVolume, level); break;
    case 146: DRV(AR8600_Close); break;
    case 147: DRV(ARONE_Close); break;
    case 149:
      DRV(EK2000_Unmute);
      Pause(200);
      DRV(EK2000_Close);
      break;
    case 150: DRV(R2411U_Close); break;
    case 151: DRV(TT588Rad_SetVolume, level); break;
    case 152: DRV(TT588Rem_SetVolume, level); break;
    case 155:
      DRV(ADAT_ScanStop);
      DRV(ADAT_RemoteOff);
      Pause(200);
      break;
    case 161:
    case 162:
      DRVS(T4150_SetGain, level);
      Pause(200);
      DRV(T4150_RemoteOffTx);
      Pause(200);
      DRV(T4150_RemoteOffRx);
      Pause(200);
      DRV(T4150_SendBS0);
      Pause(200);
      break;
    case 163:
      DRVS(FLEX3000_SelectRxVfo, 0);
      Pause(200);
      DRVS(FLEX3000_SelectTxVfo, 0);
      Pause(200);
      DRVS(FLEX3000_SetVolume, level);
      break;
    case 164:
      DRVS(FLEX5000_SelectRxVfo, 0);
      Pause(200);
      DRVS(FLEX5000_SelectTxVfo, 0);
      Pause(200);
      DRVS(FLEX5000_SendAG0, level);
      break;
    case 166: DRV(RF1310_Unmute); break;
    case 167:
      DRV(JSB176_SetVolume, level);
      Pause(200);
      DRV(JSB176_Close);
      break;
    case 170: case 171: DRVS(FTDX5000_SetVolume, level); break;
    case 173: DRV(Furuno_SetVolume, level); break;
    default: break;
  }
  Radio_LineMuteOff();
  // Give the queue up to 2 s to write the closing commands (the worker
  // thread, still running, drains it by replies or time-outs).
  if (CatPort.IsOpen() && !RadioCalls_Observed()) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (Radio_CatQueue().Waiting() > 0 && std::chrono::steady_clock::now() < until) {
      Radio_Pause(10);
    }
  }
}

void Radio_OnTimer(int id) {
  if (id == EV_RADIO_TIMEOUT) {
    Radio_CatQueue().OnTimeout();
    return;
  }
  RadioLockScope lock;
  switch (Cfg()->radioType) {
    case 51: DRV(K505DSP_OnTimer, id); break;
    case 97: case 98: DRV(RF350ALK_OnTimer, id); break;
    case 99: DRV(RF350KWT_OnTimer, id); break;
    case 103: case 104: DRV(TT550_OnTimer, id); break;
    case 115: DRV(RX320_OnTimer, id); break;
    case 124: DRV(Skanti_OnTimer, id); break;
    default: break;
  }
}

void Radio_OnTxPollTimer() {
  RadioLockScope lock;
  switch (Cfg()->radioType) {
    case 51: DRV(K505DSP_OnTxPollTimer); break;
    case 96: DRV(RF350_OnTxPollTimer); break;
    case 97:
    case 98:
      if (g_radio.pttKeyed == 1)
        DRV(RF350ALK_PollKeyed);
      else
        DRV(RF350ALK_PollUnkeyed);
      break;
    case 101: DRV(TT516_OnTxPollTimer); break;
    default: break;
  }
}

void Radio_ResetForTest() {
  Radio_CatQueue().Reset();
  CatEmu_Queue().Reset();
  CatEmu_ResetForTest();
  Atu_ResetForTest();
  RadioDll_ResetForTest();
  Atu_Queue().Reset();
  CatPort.Close();
  PttPort.Close();
  GpsPort.Close();
  AtuPort.Close();
  EmulationPort.Close();
  for (SerialPort* p : {&CatPort, &PttPort, &GpsPort, &AtuPort, &EmulationPort}) {
    p->SetRts(false);
    p->SetDtr(false);
    p->SetHandshaking(SERIAL_HS_NONE);
  }
  RadioState_Reset();
  SerialPoll_Reset();
}
