// Keying, volume and muting: the PTT rules, the RTS/DTR line actions and the
// per-type keying, volume and muting tables.
#include "ale/aqc_rx.h"
#include "ale/link_sm.h"
#include "ale/timing.h"
#include "core/display/display.h"
#include "datalink/dlp_host.h"
#include "radio/atu.h"
#include "radio/command_queue.h"
#include "radio/drivers/civ.h"
#include "radio/drivers/families.h"
#include "radio/drivers/kenwood.h"
#include "radio/line_pulse.h"
#include "radio/radio.h"
#include "radio/radio_calls.h"
#include "radio/radio_dll.h"
#include "radio/radio_internal.h"
#include "radio/serial_ports.h"

namespace {

ConfigRecord* Cfg() { return Db_GetConfig(); }

SerialPort& LinePort() {
  ConfigRecord* cfg = Cfg();
  return cfg->catPort == cfg->pttPort ? CatPort : PttPort;
}

void SetLine(SerialPort& port, bool rts, bool on) {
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

void Lines(bool useRts, bool useDtr, bool on) {
  SerialPort& port = LinePort();
  if (useRts) SetLine(port, true, on);
  if (useDtr) SetLine(port, false, on);
}

void DllPtt(int op) {
  radio_calls::Note("RadioDll_Call", false, op);
  RadioDll_Call(op, nullptr);
}

bool TxFormUsbLsb() {
  int m = Db_GetCurrentTxMode();
  return m == MODE_LSB || m == MODE_USB;
}

// The scan channel's modes, or -1 when there is no channel at the pointer.
int ScanTxMode() {
  const ChannelRecord* s = Db_GetScanChannel();
  return s ? s->txMode : -1;
}
int ScanRxMode() {
  const ChannelRecord* s = Db_GetScanChannel();
  return s ? s->rxMode : -1;
}

// The scratch record carries the current receive frequency and a mode to
// the FT-817 / VX-1700 channel operation (channel 0).
const ChannelRecord* ScratchWithMode(int mode) {
  ChannelRecord& s = g_radio.scratchChannel;
  s.rxMode = mode;
  s.txMode = mode;
  s.rxFrequency = Db_GetCurrentRxFrequency();
  return Radio_StoreScratch();
}

enum PttKind { DATA_ON, VOICE_ON, DATA_OFF, VOICE_OFF };

void CivDataModeKey(PttKind kind) {
  int scanTx = ScanTxMode();
  if (kind == VOICE_ON) {
    if (scanTx == MODE_USB_D) DRV(Civ_SetMode, static_cast<int>(MODE_USB));
    if (scanTx == MODE_LSB_D) DRV(Civ_SetMode, static_cast<int>(MODE_LSB));
    DRV(Civ_PttOn);
  } else if (kind == VOICE_OFF) {
    DRV(Civ_PttOff);
    if (scanTx == MODE_USB_D) DRV(Civ_SetMode, static_cast<int>(MODE_USB_D));
    if (scanTx == MODE_LSB_D) DRV(Civ_SetMode, static_cast<int>(MODE_LSB_D));
  } else if (kind == DATA_ON) {
    DRV(Civ_PttOn);
  } else {
    DRV(Civ_PttOff);
  }
}

// Types whose own driver keys the same way for data and voice.
struct PttPair {
  int type;
  const char* onName;
  void (*on)();
  const char* offName;
  void (*off)();
};
#define PP(t, P) {t, #P "_PttOn", P##_PttOn, #P "_PttOff", P##_PttOff}
const PttPair kPttPairs[] = {
    PP(1, GenericIcom), PP(2, Codan),      PP(49, JST245),   PP(51, K505DSP),  PP(66, FT650),
    PP(69, FT600),      PP(72, FT847),     PP(73, FT890),    PP(77, FT990),    PP(96, RF350),
    PP(99, RF350KWT),   PP(100, RF5022),   PP(102, TT538),   PP(103, TT550),   PP(104, TT550MA),
    PP(105, TT565),     PP(106, TT585),    PP(141, XK2100),  PP(151, TT588Rad), PP(155, ADAT),
    PP(156, JSB196),    PP(166, RF1310),   PP(167, JSB176),  PP(172, JSB196GM), PP(173, Furuno),
    PP(107, CivTenTec), PP(168, CivTenTec), PP(169, CivTenTec), PP(70, FT817), PP(132, FT817),
    PP(74, FT920),      PP(75, FT920),     PP(78, FT1000MP), PP(79, FT1000MP), PP(137, VX1700),
};
#undef PP

struct PttSlotPair {
  int type;
  const char* onName;
  void (*on)(uint8_t*);
  const char* offName;
  void (*off)(uint8_t*);
};
#define PS(t, P) {t, #P "_PttOn", P##_PttOn, #P "_PttOff", P##_PttOff}
const PttSlotPair kPttSlotPairs[] = {
    PS(62, SDR1000), PS(64, FT450),   PS(65, FT450),      PS(80, FT2000),     PS(81, FT2000),
    PS(82, FTDX9000), PS(139, FT950), PS(140, FT950),     PS(163, FLEX3000),  PS(164, FLEX5000),
    PS(170, FTDX5000), PS(171, FTDX5000), PS(43, IcomMarine), PS(44, IcomMarine), PS(45, IcomMarine),
    PS(46, IcomMarine), PS(47, IcomMarine), PS(48, IcomMarine), PS(142, TK80),
};
#undef PS

void KenwoodKey(int type, PttKind kind) {
  const int id = KenwoodModelId;
  if (kind == DATA_OFF || kind == VOICE_OFF) {
    DRVS(Kenwood_PttOff);
    return;
  }
  if (type != 53 && type != 57) return;  // the variants only unkey
  bool tx1Form = TxFormUsbLsb();
  // 53 keys voice like data except for model 22; 57 keys both the same way.
  bool copyForm = (id == 21) || (id == 22 && (type == 57 ? false : kind == DATA_ON));
  if (id == 20) {
    if (tx1Form)
      DRVS(Kenwood_PttOnTX1);
    else
      DRVS(Kenwood_PttOnTX0);
  } else if (copyForm) {
    if (tx1Form)
      DRVS(Kenwood_PttOnTX1Copy);
    else
      DRVS(Kenwood_PttOnTX0);
  } else {
    DRVS(Kenwood_PttOn);
  }
}

// The keying table of PTT by command.
void KeyTable(PttKind kind) {
  ConfigRecord* cfg = Cfg();
  const int type = cfg->radioType;
  const bool on = kind == DATA_ON || kind == VOICE_ON;

  for (const auto& p : kPttPairs) {
    if (p.type != type) continue;
    if (on) {
      radio_calls::Note(p.onName, false);
      p.on();
    } else {
      radio_calls::Note(p.offName, false);
      p.off();
    }
    return;
  }
  for (const auto& p : kPttSlotPairs) {
    if (p.type != type) continue;
    uint8_t* slot = Radio_NextCommandSlot();
    if (on) {
      radio_calls::Note(p.onName, true);
      p.on(slot);
    } else {
      radio_calls::Note(p.offName, true);
      p.off(slot);
    }
    return;
  }

  switch (type) {
    case 4: case 6: case 7: case 8: case 10: case 11: case 12: case 13: case 14:
    case 16: case 17: case 18: case 21: case 26: case 27: case 29:
      if (kind == DATA_ON) DRV(Civ_PttOn);
      if (!on) DRV(Civ_PttOff);
      break;
    case 19: case 22: case 28: case 30:
      if (on)
        DRV(Civ_PttOn);
      else
        DRV(Civ_PttOff);
      break;
    case 5: case 20: case 23: case 24: case 25: case 31: case 32: case 33:
    case 154: case 174: case 175:
      CivDataModeKey(kind);
      break;
    case 158:
    case 160: {
      SecondRadioScope second;
      if (on)
        DRV(Civ_PttOn);
      else
        DRV(Civ_PttOff);
      break;
    }
    case 53: case 57: case 54: case 55: case 56: case 58: case 59: case 60:
      KenwoodKey(type, kind);
      break;
    case 61:
      if (kind == DATA_ON) DRV(Micom_PttOn);
      if (!on) DRV(Micom_PttOff);
      break;
    case 63:
      sgcPttRequest = on ? 1 : 2;
      DRV(SGC2000_PttBreakOn);
      break;
    case 71:
      if (kind == DATA_ON) {
        DRV(FT817_PttOn);
      } else if (kind == VOICE_ON) {
        DRV(FT817_SetChannel, ScratchWithMode(MODE_USB));
        DRV(FT817_PttOn);
      } else if (kind == DATA_OFF) {
        DRV(FT817_PttOff);
      } else {
        DRV(FT817_PttOff);
        DRV(FT817_SetChannel, ScratchWithMode(MODE_DIG));
      }
      break;
    case 138:
      if (kind == DATA_ON) {
        DRV(VX1700_PttOn);
      } else if (kind == VOICE_ON) {
        DRV(VX1700_SetChannel, ScratchWithMode(MODE_USB));
        DRV(VX1700_PttOn);
      } else if (kind == DATA_OFF) {
        DRV(VX1700_PttOff);
      } else {
        DRV(VX1700_PttOff);
        DRV(VX1700_SetChannel, ScratchWithMode(MODE_DIG));
      }
      break;
    case 97:
    case 98:
      if (kind == DATA_ON) {
        DRV(RF350ALK_SendComma0);
        Pause(200);
        if (!(cfg->pttUseRts == 1 || cfg->pttUseDtr == 1)) Pause(200);
        DRV(RF350ALK_PttOn);
      } else if (kind == VOICE_ON) {
        DRV(RF350ALK_SendComma0);
        Pause(200);
        if (type == 98 && g_radio.receiverUnmuted == 1) {
          DRV(RF350ALK_PttOnVoice);
          Pause(20);
        }
      } else if (kind == DATA_OFF) {
        if (type == 97) {
          DRV(RF350ALK_PttOff);
          Pause(200);
        }
      } else {
        DRV(RF350ALK_PttOff);
        Pause(200);
        DRV(RF350ALK_SendComma0);
        if (type == 98) {
          Pause(200);
          if (g_radio.receiverUnmuted == 1) {
            DRV(RF350ALK_PttOffVoice);
            Pause(20);
          }
        }
      }
      break;
    case 101:
      if (kind == DATA_ON) DRV(TT516_PttOn);
      if (kind == DATA_OFF) DRV(TT516_PttOff);
      break;
    case 124:
      SetLine(CatPort, true, on);
      break;
    case 134:
      DllPtt(on ? RADIODLL_PTT_ON : RADIODLL_PTT_OFF);
      break;
    case 143:
    case 144:
      if (kind == DATA_ON) {
        if (TxFormUsbLsb())
          DRVS(TK90_PttOnTX1);
        else
          DRVS(TK90_PttOnTX0);
      } else if (kind == VOICE_ON) {
        DRVS(TK90_PttOnTX0);
      } else {
        DRVS(TK90_PttOff);
      }
      break;
    case 152: {
      if (kind == DATA_ON) {
        DRV(TT588Rem_PttOn);
      } else if (kind == VOICE_ON) {
        int rx = ScanRxMode(), tx = ScanTxMode();
        auto plain = [](int m) { return m == MODE_USB_D ? static_cast<int>(MODE_USB) : static_cast<int>(MODE_LSB); };
        bool rxData = rx == MODE_USB_D || rx == MODE_LSB_D;
        bool txData = tx == MODE_USB_D || tx == MODE_LSB_D;
        if (rxData && txData) DRV(TT588Rem_SetMode, plain(rx), plain(tx));
        DRV(TT588Rem_PttOn);
      } else if (kind == DATA_OFF) {
        DRV(TT588Rem_PttOff);
      } else {
        DRV(TT588Rem_PttOff);
        int tx = ScanTxMode();
        if (tx == MODE_USB_D || tx == MODE_LSB_D) DRV(TT588Rem_SetMode, ScanRxMode(), tx);
      }
      break;
    }
    case 161:
    case 162:
      if (on) {
        DRV(T4150_PttOnPa);
        Pause(200);
        DRV(T4150_PttOn);
      } else {
        DRV(T4150_PttOff);
        Pause(200);
        DRV(T4150_PttOffPa);
      }
      break;
    default:
      break;  // nothing in all four
  }
}

bool SplitRunsInState(int scanning, int state) {
  if (scanning == 1) {
    switch (state) {
      case 1: case 3: case 4: case 5: case 7: case 8: case 14: case 17: return false;
      default: return true;
    }
  }
  switch (state) {
    case 1: case 3: case 4: case 5: case 6: case 7: case 8: case 11: case 12: case 14: case 15:
    case 17: case 18: case 19: case 20: case 21: case 22: return false;
    default: return true;
  }
}

}  // namespace

void Radio_LinePttOn() {
  RadioLockScope lock;
  Lines(Cfg()->pttUseRts == 1, Cfg()->pttUseDtr == 1, true);
}

void Radio_LinePttOff() {
  RadioLockScope lock;
  Lines(Cfg()->pttUseRts == 1, Cfg()->pttUseDtr == 1, false);
}

void Radio_LineMuteOn() {
  RadioLockScope lock;
  Lines(Cfg()->muteUseRts == 1, Cfg()->muteUseDtr == 1, true);
}

void Radio_LineMuteOff() {
  RadioLockScope lock;
  Lines(Cfg()->muteUseRts == 1, Cfg()->muteUseDtr == 1, false);
}

void Radio_PttOn() {
  RadioLockScope lock;
  ConfigRecord* cfg = Cfg();
  if (!Db_CurrentChannelCanTransmit()) return;
  DRV(AleTiming_StartTwaTimer);
  if (SplitRunsInState(cfg->scanningActive, LinkSm_GetState())) Radio_SetTxFrequency();
  if (cfg->scanningActive == 1 && individualCallPlaced == 1) Radio_SetTxFrequency();
  if (!CatPort.IsOpen()) return;
  Display_ShowTx();
  RadioCalls_NoteLine("show TX");
  g_radio.pttKeyed = 1;
  if (cfg->pttUseCat == 1)
    KeyTable(DATA_ON);
  else
    Radio_LinePttOn();
}

void Radio_PttOff() {
  RadioLockScope lock;
  if (!CatPort.IsOpen()) return;
  Display_ShowRx();
  RadioCalls_NoteLine("show RX");
  g_radio.pttKeyed = 0;
  if (Cfg()->pttUseCat == 1)
    KeyTable(DATA_OFF);
  else
    Radio_LinePttOff();
}

void Radio_VoicePttOn() {
  RadioLockScope lock;
  if (!Db_CurrentChannelCanTransmit()) return;
  if (!CatPort.IsOpen()) return;
  Display_ShowTx();
  RadioCalls_NoteLine("show TX");
  g_radio.pttKeyed = 1;
  if (Cfg()->pttUseCat == 1)
    KeyTable(VOICE_ON);
  else
    Radio_LinePttOn();
}

void Radio_VoicePttOff() {
  RadioLockScope lock;
  if (CatPort.IsOpen()) {
    Display_ShowRx();
  RadioCalls_NoteLine("show RX");
    g_radio.pttKeyed = 0;
    if (Cfg()->pttUseCat == 1)
      KeyTable(VOICE_OFF);
    else
      Radio_LinePttOff();
  }
  DRV(Radio_RestartTwaTimer);
}

void Radio_TogglePtt() {
  RadioLockScope lock;
  if (g_radio.pttKeyed == 1)
    Radio_VoicePttOff();
  else
    Radio_VoicePttOn();
}

// ---- Volume ----

void Radio_SetVolume(int level) {
  RadioLockScope lock;
  g_radio.currentVolume = level;
  if (g_radio.mutingEnabled == 1) return;
  switch (Cfg()->radioType) {
    case 4: case 5: case 10: case 19: case 20: case 22: case 23: case 24: case 25: case 30:
    case 31: case 32: case 33: case 37: case 40: case 154: case 158: case 174: case 175:
      DRV(Civ_SetVolume, level);
      break;
    case 43: case 44: case 45: case 46: case 47: case 48: DRVS(IcomMarine_SetVolume, level); break;
    case 53: case 57: DRVS(Kenwood_SetVolume, level); break;
    case 62: DRVS(SDR1000_SetVolume, level); break;
    case 64: case 65: DRVS(FT450_SetVolume, level); break;
    case 80: case 81: DRVS(FT2000_SetVolume, level); break;
    case 82: DRVS(FTDX9000_SetVolume, level); break;
    case 87: DRVS(LCR2000_SetVolume, level); break;
    case 139: case 140: DRVS(FT950_SetVolume, level); break;
    case 142: DRVS(TK80_SetVolume, level); break;
    case 143: case 144: DRVS(TK90_SetVolume, level); break;
    case 163: DRVS(FLEX3000_SetVolume, level); break;
    case 164: DRVS(FLEX5000_SetVolume, level); break;
    case 170: case 171: DRVS(FTDX5000_SetVolume, level); break;
    case 49: DRV(JST245_SetVolume, level); break;
    case 51: DRV(K505DSP_SetVolume, level); break;
    case 61: DRV(Micom_SetVolume, level); break;
    case 92: DRV(NRD545_SetVolume, level); break;
    case 102: DRV(TT538_SetVolume, level); break;
    case 105: DRV(TT565_SetVolume, level); break;
    case 115: DRV(RX320_SetVolume, level); break;
    case 119: DRV(RX350_SetVolume, level); break;
    case 130: DRV(TCI8174_SetVolume, level); break;
    case 151: DRV(TT588Rad_SetVolume, level); break;
    case 152: DRV(TT588Rem_SetVolume, level); break;
    case 167: DRV(JSB176_SetVolume, level); break;
    case 173: DRV(Furuno_SetVolume, level); break;
    case 103: case 104: DRV(TT550_SetVolume, level); break;
    case 110: case 111: DRV(PCR_SetVolume, level); break;
    default: break;
  }
}

int Radio_LoadVolume() {
  RadioLockScope lock;
  g_radio.currentVolume = Cfg()->unmutedAudioLevel;
  return g_radio.currentVolume;
}

// ---- Muting ----

namespace {

enum MuteKind { APPLY, RELEASE, MENU_MUTE, MENU_UNMUTE };

// The muting-by-command table; returns false when the type takes the
// RTS/DTR line action instead.
bool MuteTable(MuteKind kind) {
  ConfigRecord* cfg = Cfg();
  const int type = cfg->radioType;
  const bool mute = kind == APPLY || kind == MENU_MUTE;
  const int level = mute ? cfg->mutedAudioLevel : cfg->unmutedAudioLevel;
  const bool byLevel = cfg->muteByLevel == 1;
  switch (type) {
    case 2:
      if (mute) DRV(Codan_Mute); else DRV(Codan_Unmute);
      return true;
    case 4: case 5: case 10: case 19: case 20: case 23: case 24: case 25: case 30: case 31:
    case 32: case 33: case 37: case 40: case 42: case 154: case 158: case 174: case 175:
      DRV(Civ_SetVolume, level);
      return true;
    case 43: case 44: case 45: case 46: case 47: case 48:
      if (byLevel) DRVS(IcomMarine_SetVolume, level);
      else if (mute) DRVS(IcomMarine_Mute);
      else DRVS(IcomMarine_Unmute);
      return true;
    case 53:
    case 57:
      if (KenwoodModelId == 15 || (KenwoodModelId >= 17 && KenwoodModelId <= 22))
        DRVS(Kenwood_SetVolume, level);
      return true;
    case 62:
      if (byLevel) DRVS(SDR1000_SendAG0, level);
      else if (mute) DRVS(SDR1000_Mute);
      else DRVS(SDR1000_Unmute);
      return true;
    case 164:
      if (byLevel) DRVS(FLEX5000_SendAG0, level);
      else if (mute) DRVS(FLEX5000_Mute);
      else DRVS(FLEX5000_Unmute);
      return true;
    case 92:
      if (byLevel) DRV(NRD545_SetVolume, level);
      else if (mute) DRV(NRD545_Mute);
      else DRV(NRD545_Unmute);
      return true;
    case 110:
    case 111:
      if (byLevel) DRV(PCR_SetVolume, level);
      else if (mute) DRV(PCR_Mute);
      else DRV(PCR_Unmute);
      return true;
    case 115:
      if (byLevel) DRV(RX320_SetVolume, level);
      else if (mute) DRV(RX320_Mute);
      else DRV(RX320_Unmute);
      return true;
    case 49: DRV(JST245_SetVolume, level); return true;
    case 51: DRV(K505DSP_SetVolume, level); return true;
    case 61: DRV(Micom_SetVolume, level); return true;
    case 105: DRV(TT565_SetVolume, level); return true;
    case 130: DRV(TCI8174_SetVolume, level); return true;
    case 151: DRV(TT588Rad_SetVolume, level); return true;
    case 152: DRV(TT588Rem_SetVolume, level); return true;
    case 167: DRV(JSB176_SetVolume, level); return true;
    case 173: DRV(Furuno_SetVolume, level); return true;
    case 102: case 119: DRV(TT538_SetVolume, level); return true;
    case 103: case 104: DRV(TT550_SetVolume, level); return true;
    case 64: case 65: DRVS(FT450_SetVolume, level); return true;
    case 80: case 81: DRVS(FT2000_SetVolume, level); return true;
    case 82: DRVS(FTDX9000_SetVolume, level); return true;
    case 139: case 140: DRVS(FT950_SetVolume, level); return true;
    case 143: case 144: DRVS(TK90_SetVolume, level); return true;
    case 163: DRVS(FLEX3000_SetVolume, level); return true;
    case 170: case 171: DRVS(FTDX5000_SetVolume, level); return true;
    case 161: case 162: DRVS(T4150_SetGain, level); return true;
    case 97:
      if (mute) DRV(RF350ALK_Mute); else DRV(RF350ALK_Unmute);
      return true;
    case 98:
      if (mute) {
        DRV(RF350ALK_Mute);
        Pause(20);
        if (kind == APPLY) {
          DRV(RF350ALK_SendComma1);
          Pause(20);
        }
      } else {
        DRV(RF350ALK_Unmute);
        Pause(20);
        if (kind == RELEASE) {
          DRV(RF350ALK_SendComma0);
          Pause(20);
        }
      }
      return true;
    case 124: if (mute) DRV(Skanti_Mute); else DRV(Skanti_Unmute); return true;
    case 149: if (mute) DRV(EK2000_Mute); else DRV(EK2000_Unmute); return true;
    case 156: if (mute) DRV(JSB196_Mute); else DRV(JSB196_Unmute); return true;
    case 166: if (mute) DRV(RF1310_Mute); else DRV(RF1310_Unmute); return true;
    case 172: if (mute) DRV(JSB196GM_Mute); else DRV(JSB196GM_Unmute); return true;
    case 96: case 100: case 106: case 127: case 128: case 129: case 131: case 132: case 134:
    case 141: case 145: case 153: case 155: case 157:
      return true;
    case 142:
      return kind == APPLY || kind == RELEASE;
    case 160:
      return kind != MENU_UNMUTE;
    default:
      return false;
  }
}

void MuteOrLine(MuteKind kind) {
  const bool mute = kind == APPLY || kind == MENU_MUTE;
  if (MuteTable(kind)) return;
  if (!CatPort.IsOpen()) return;
  if (mute)
    Radio_LineMuteOn();
  else
    Radio_LineMuteOff();
}

}  // namespace

void Radio_ApplyMute() {
  RadioLockScope lock;
  g_radio.receiverUnmuted = 0;
  if (g_radio.mutingEnabled != 1) return;
  if (Cfg()->muteUseCat == 1)
    MuteOrLine(APPLY);
  else if (CatPort.IsOpen())
    Radio_LineMuteOn();
}

void Radio_ReleaseMute() {
  RadioLockScope lock;
  g_radio.receiverUnmuted = 1;
  DRV(DlpHost_SetAddresses);
  if (g_radio.mutingEnabled != 1) return;
  if (Cfg()->muteUseCat == 1)
    MuteOrLine(RELEASE);
  else if (CatPort.IsOpen())
    Radio_LineMuteOff();
  DRV(Atu_SetManual);
}

void Radio_MuteReceiver() {
  RadioLockScope lock;
  if (Cfg()->muteUseCat != 1) {
    if (!CatPort.IsOpen()) return;
    Radio_LineMuteOn();
    g_radio.mutingEnabled = 1;
    return;
  }
  MuteOrLine(MENU_MUTE);
  g_radio.mutingEnabled = 1;
}

void Radio_UnmuteReceiver() {
  RadioLockScope lock;
  if (Cfg()->muteUseCat != 1) {
    if (!CatPort.IsOpen()) return;
    Radio_LineMuteOff();
    g_radio.mutingEnabled = 0;
    return;
  }
  MuteOrLine(MENU_UNMUTE);
  g_radio.mutingEnabled = 0;
}

void Radio_ToggleMuting() {
  RadioLockScope lock;
  if (g_radio.mutingEnabled == 1) {
    Radio_UnmuteReceiver();
    Radio_PrintEvent("RADIO: RECEIVER MUTING DISABLED");
  } else {
    Radio_MuteReceiver();
    Radio_PrintEvent("RADIO: RECEIVER MUTING ENABLED");
  }
}
