// Tuning dispatchers: channel tune, frequency and mode, the CAT emulation's
// pass-through, the split transmit frequency, scan start and stop, the
// antenna tune and channel-stored hooks, and the scan steps.
#include "audio/mixer.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "radio/atu.h"
#include "radio/drivers/civ.h"
#include "radio/drivers/families.h"
#include "radio/drivers/kenwood.h"
#include "radio/line_pulse.h"
#include "radio/radio.h"
#include "radio/radio_calls.h"
#include "radio/radio_dll.h"
#include "radio/radio_internal.h"

namespace {

ConfigRecord* Cfg() { return Db_GetConfig(); }

// Types whose own driver takes frequency and mode one at a time.
struct FreqModePair {
  int type;
  const char* freqName;
  void (*freq)(uint32_t);
  const char* modeName;
  void (*mode)(int);
};

#define FM(t, P) {t, #P "_SetFrequency", P##_SetFrequency, #P "_SetMode", P##_SetMode}

// The "type's own SetFrequency / SetMode" rows of the channel tune and the
// frequency-and-mode tables.
const FreqModePair kOwnPairs[] = {
    FM(2, Codan),       FM(3, DX77T),        FM(49, JST245),      FM(86, HF2050),
    FM(87, LCR2000),    FM(88, NRD345),      FM(89, NRD525),      FM(90, NRD535),
    FM(91, NRD535D),    FM(92, NRD545),      FM(93, WJ8711),      FM(94, WJ8711),
    FM(99, RF350KWT),   FM(108, RA6790GM),   FM(109, RA6830JD),   FM(112, R3030STX1),
    FM(113, R3030STX2), FM(114, R3030STX3),  FM(116, RX330),      FM(117, RX331),
    FM(118, RX340),     FM(119, RX350),      FM(120, RF590),      FM(121, RF590A),
    FM(130, TCI8174),   FM(145, WJCSMA),     FM(146, AR8600),     FM(147, ARONE),
    FM(149, EK2000),    FM(150, R2411U),     FM(155, ADAT),       FM(161, T4150),
    FM(162, T4150),     FM(166, RF1310),
};

// The Yaesu five-byte rows that send the mode of the current-channel copy
// before its frequency.
const FreqModePair kYaesuPairs[] = {
    FM(66, FT650),    FM(68, FT767),  FM(69, FT600),  FM(70, FT817),  FM(72, FT847),
    FM(73, FT890),    FM(74, FT920),  FM(76, FT980),  FM(77, FT990),  FM(78, FT1000MP),
    FM(83, FRG100),   FM(84, FRG8800), FM(85, VR5000), FM(137, VX1700),
};

// The pass-through rows of the CAT emulation ("the type's function": types
// of one driver share it).
const FreqModePair kPassPairs[] = {
    FM(2, Codan),       FM(3, DX77T),       FM(49, JST245),     FM(51, K505DSP),
    FM(61, Micom),      FM(66, FT650),      FM(67, FT757GX),    FM(68, FT767),
    FM(70, FT817),      FM(71, FT817),      FM(72, FT847),      FM(73, FT890),
    FM(74, FT920),      FM(76, FT980),      FM(77, FT990),      FM(78, FT1000MP),
    FM(83, FRG100),     FM(84, FRG8800),    FM(85, VR5000),     FM(86, HF2050),
    FM(87, LCR2000),    FM(88, NRD345),     FM(89, NRD525),     FM(90, NRD535),
    FM(91, NRD535D),    FM(92, NRD545),     FM(93, WJ8711),     FM(94, WJ8711),
    FM(96, RF350),      FM(97, RF350ALK),   FM(98, RF350ALK),   FM(99, RF350KWT),
    FM(101, TT516),     FM(102, TT538),     FM(103, TT550),     FM(104, TT550),
    FM(106, TT585),     FM(108, RA6790GM),  FM(109, RA6830JD),  FM(112, R3030STX1),
    FM(113, R3030STX2), FM(114, R3030STX3), FM(116, RX330),     FM(117, RX331),
    FM(118, RX340),     FM(119, RX350),     FM(120, RF590),     FM(121, RF590A),
    FM(127, DrakeR8),   FM(128, DrakeR8),   FM(129, DrakeR8),   FM(130, TCI8174),
    FM(137, VX1700),    FM(138, VX1700),    FM(145, WJCSMA),    FM(146, AR8600),
    FM(147, ARONE),     FM(149, EK2000),    FM(150, R2411U),    FM(151, TT588Rad),
    FM(155, ADAT),      FM(156, JSB196),    FM(167, JSB176),    FM(172, JSB196GM),
    FM(173, Furuno),
};

#undef FM

template <size_t N>
const FreqModePair* Find(const FreqModePair (&table)[N], int type) {
  for (const auto& p : table)
    if (p.type == type) return &p;
  return nullptr;
}

void CallFreq(const FreqModePair* p, int hz) {
  radio_calls::Note(p->freqName, false, hz);
  p->freq(static_cast<uint32_t>(hz));
}

void CallMode(const FreqModePair* p, int mode) {
  radio_calls::Note(p->modeName, false, mode);
  p->mode(mode);
}

bool IsCivFreqMode(int t) {
  return (t >= 4 && t <= 42) || t == 107 || t == 148 || t == 154 || t == 168 || t == 169 ||
         t == 174 || t == 175;
}

void DllSetChannel(const ChannelRecord* rec) {
  radio_calls::Note("RadioDll_Call", false, static_cast<int>(RADIODLL_SET_CHANNEL), rec);
  RadioDll_Call(RADIODLL_SET_CHANNEL, const_cast<ChannelRecord*>(rec));
}

// The mode-change test without remembering the record (FT450 types).
bool ModeDueNoRemember(const ChannelRecord* rec) {
  const ChannelRecord* last = g_radio.lastTunedChannel;
  return last == nullptr || last->rxMode != rec->rxMode || Cfg()->forceModeUpdate == 1;
}

}  // namespace

const ChannelRecord* Radio_StoreScratch() {
  g_radio.scratchChannel.number = 0;
  Db_StoreChannel(&g_radio.scratchChannel);
  const ChannelRecord* ch0 = Db_GetChannel(0);
  return ch0 ? ch0 : &g_radio.scratchChannel;
}

void Radio_TuneChannel(const ChannelRecord* rec) {
  if (!rec) return;
  RadioLockScope lock;
  ConfigRecord* cfg = Cfg();
  const int type = cfg->radioType;
  g_radio.lastRxFrequency = rec->rxFrequency;
  g_radio.lastMode = rec->rxMode;
  Db_SetCurrentChannel(rec->number);
  Mixer_SetSpeakerLevel(cfg->txAudioLevel != 0 ? cfg->txAudioLevel : rec->power);

  const int rxf = rec->rxFrequency, rxm = rec->rxMode, txf = rec->txFrequency, txm = rec->txMode;
  const int num = rec->number;
  const bool mem = cfg->radioMemoryChannels == 1;
  auto changed = [&] { return RadioCalls_ModeChanged(rec); };

  if (const FreqModePair* p = Find(kOwnPairs, type)) {
    CallFreq(p, rxf);
    if (changed()) CallMode(p, rxm);
  } else if (const FreqModePair* y = Find(kYaesuPairs, type)) {
    if (changed()) CallMode(y, Db_GetCurrentRxMode());
    CallFreq(y, Db_GetCurrentRxFrequency());
  } else if (type == 15 || type == 168 || type == 169) {
    DRV(Civ_SetFrequency, rxf);
    DRV(Civ_SetMode, rxm);
    if (changed()) DRV(Civ_SetMode, rxm);
  } else if (IsCivFreqMode(type)) {
    DRV(Civ_SetFrequency, rxf);
    if (changed()) DRV(Civ_SetMode, rxm);
  } else {
    switch (type) {
      case 1:
        DRV(GenericIcom_SetFrequency, rxf);
        if (changed()) DRV(GenericIcom_SetMode, rxm);
        break;
      case 160:
        DRV(WJCSMA_SetFrequency, rxf);
        if (changed()) DRV(WJCSMA_SetMode, rxm);
        break;
      case 125:
        DRV(AR5000_SetChannel, rxf);
        if (changed()) DRV(AR5000_SetMode, rxm);
        break;
      case 62:
        DRVS(SDR1000_SetFrequency, rxf);
        if (changed()) DRVS(SDR1000_SetMode, rxm);
        break;
      case 80:
      case 81:
        DRVS(FT2000_SetFrequency, rxf);
        if (changed()) DRVS(FT2000_SetMode, rxm);
        break;
      case 82:
        DRVS(FTDX9000_SetFrequency, rxf);
        if (changed()) DRVS(FTDX9000_SetMode, rxm);
        break;
      case 139:
      case 140:
        DRVS(FT950_SetFrequency, rxf);
        if (changed()) DRVS(FT950_SetMode, rxm);
        break;
      case 170:
      case 171:
        DRVS(FTDX5000_SetFrequency, rxf);
        if (changed()) DRVS(FTDX5000_SetMode, rxm);
        break;
      case 64:
      case 65:
        DRVS(FT450_SetFrequency, rxf);
        if (ModeDueNoRemember(rec)) DRVS(FT450_SetMode, rxm);
        break;
      case 53:
      case 57:
        DRVS(Kenwood_SetFrequency, rxf);
        g_radio.lastRxFrequency = rxf;
        if (changed()) DRVS(Kenwood_SetMode, rxm, KenwoodModelId);
        break;
      case 163:
        DRVS(FLEX3000_SetFrequency, rxf);
        g_radio.lastRxFrequency = rxf;
        if (changed()) DRVS(FLEX3000_SetMode, rxm);
        break;
      case 164:
        DRVS(FLEX5000_SetFrequency, rxf);
        g_radio.lastRxFrequency = rxf;
        if (changed()) DRVS(FLEX5000_SetMode, rxm);
        break;
      case 152:
        DRV(TT588Rem_SetFrequency, rxf);
        g_radio.lastRxFrequency = rxf;
        if (changed()) DRV(TT588Rem_SetMode, rxm, txm);
        break;
      case 158:
        DRV(Civ_SetFrequency, rxf);
        g_radio.lastRxFrequency = rxf;
        if (changed()) {
          DRV(Civ_SetMode, rxm);
          SecondRadioScope second;
          DRV(Civ_SetFrequency, txf);
          DRV(Civ_SetMode, txm);
        }
        break;
      case 173:
        DRV(Furuno_SetFrequency, rxf);
        if (changed()) {
          DRV(Furuno_SetMode, rxm);
          DRV(Furuno_SetTxFrequency, txf);
        }
        break;
      case 51:
        DRV(K505DSP_SetFrequency, rxf);
        DRV(K505DSP_SetTxFrequency, txf);
        if (changed()) DRV(K505DSP_SetMode, rxm);
        break;
      case 96:
        DRV(RF350_SetFrequency, rxf);
        DRV(RF350_SetTxFrequency, txf);
        if (changed()) DRV(RF350_SetMode, rxm);
        break;
      case 43:
      case 44:
      case 45:
      case 46:
      case 47:
      case 48: {
        DRVS(IcomMarine_SetFrequency, rxf);
        if (changed()) DRVS(IcomMarine_SetMode, rxm);
        DRVS(IcomMarine_SetTxFrequency, txf);
        if (type == 45) {
          const ChannelRecord* last = g_radio.lastTunedChannel;
          if (last == nullptr || last->txMode != txm) {
            g_radio.lastTunedChannel = rec;
            DRVS(IcomMarine_SetMode, txm);
          }
        } else if (cfg->forceModeUpdate == 1) {
          DRVS(IcomMarine_SetMode, txm);
        }
        break;
      }
      case 75:
        if (changed()) DRV(FT920_SetMode, Db_GetCurrentRxMode());
        DRV(FT920_SetFrequency, rxf - 2125);
        break;
      case 100:
        if (changed()) DRV(RF5022_SetMode, rxm);
        DRV(RF5022_SetFrequency, rxf);
        DRV(RF5022_SetTxFrequency, txf);
        break;
      case 156:
        if (mem) {
          DRV(JSB196_SelectMemory, num);
        } else {
          if (changed()) DRV(JSB196_SetMode, Db_GetCurrentRxMode());
          DRV(JSB196_SetFrequency, Db_GetCurrentRxFrequency());
        }
        break;
      case 167:
        if (mem) {
          DRV(JSB176_SelectMemory, num);
        } else {
          if (changed()) DRV(JSB176_SetMode, Db_GetCurrentRxMode());
          DRV(JSB176_SetFrequency, Db_GetCurrentRxFrequency());
        }
        break;
      case 172:
        if (mem) {
          DRV(JSB196GM_SelectMemory, num);
        } else {
          if (changed()) DRV(JSB196GM_SetMode, Db_GetCurrentRxMode());
          DRV(JSB196GM_SetFrequency, Db_GetCurrentRxFrequency());
        }
        break;
      case 61:
        if (mem) {
          DRV(Micom_SelectMemory, num);
        } else {
          DRV(Micom_SetChannelFrequency, rec);
          if (changed()) {
            Pause(200);
            DRV(Micom_SetMode, rxm);
          }
        }
        break;
      case 97:
      case 98:
        if (mem) {
          DRV(RF350ALK_SelectMemory, num);
        } else {
          if (changed()) DRV(RF350ALK_SetMode, rxm);
          DRV(RF350ALK_SetFrequency, rxf);
        }
        break;
      case 124:
        if (mem)
          DRV(Skanti_SelectMemory, num);
        else
          DRV(Skanti_SetChannel, rec);
        break;
      case 141:
        if (mem)
          DRV(XK2100_SelectMemory, num);
        else if (changed())
          DRV(XK2100_SetChannel, rec);
        else
          DRV(XK2100_SetFrequency, rxf);
        break;
      case 142:
        if (mem) {
          DRVS(TK80_SelectMemory, num);
        } else {
          DRVS(TK80_SetFrequency, rxf);
          if (changed()) DRVS(TK80_SetMode, rxm);
        }
        break;
      case 143:
      case 144:
        if (mem) {
          DRVS(TK90_SelectMemory, num);
        } else {
          DRVS(TK90_SetFrequency, rxf);
          if (changed()) DRVS(TK90_SetMode, rxm);
        }
        break;
      case 67: DRV(FT757GX_SetChannel, rec); break;
      case 71: DRV(FT817DIG_SetChannel, rec); break;
      case 101: DRV(TT516_SetChannel, rec); break;
      case 102: DRV(TT538_SetChannel, rec); break;
      case 103:
      case 104: DRV(TT550_SetChannel, rec); break;
      case 105: DRV(TT565_SetChannel, rec); break;
      case 106: DRV(TT585_SetChannel, rec); break;
      case 115: DRV(RX320_SetChannel, rec); break;
      case 122:
      case 123: DRV(EK890_SetChannel, rec); break;
      case 126: DRV(AR7030_SetChannel, rec); break;
      case 127:
      case 128:
      case 129: DRV(DrakeR8_SetChannel, rec); break;
      case 133: DRV(GenericRadio_SetChannel, rec); break;
      case 138: DRV(VX1700J2B_SetChannel, rec); break;
      case 151: DRV(TT588Rad_SetChannel, rec); break;
      case 153: DRV(SEA235_SetChannel, rec); break;
      case 157:
        DRV(TBus_SetChannel, rec);
        DRV(TBus_SetTxChannel, rec);
        break;
      case 95: DRV(HF90M_SelectMemory, rec); break;
      case 165: DRV(RF3200_SelectMemory, num); break;
      case 110:
      case 111: DRV(PCR_SetFrequencyMode, rxf, rxm); break;
      case 63: SGC2000_StartTune(rec); break;
      case 136: DRV(Radio_StartTxdPulse); break;
      case 134: DllSetChannel(rec); break;
      default: break;  // 0, 50, 52, 54-56, 58-60, 79, 131, 132, 135, 159
    }
  }
  cfg->forceModeUpdate = 0;
}

void Radio_SetFrequencyAndMode(const ChannelRecord* rec) {
  if (!rec) return;
  RadioLockScope lock;
  ConfigRecord* cfg = Cfg();
  const int type = cfg->radioType;
  Db_StoreChannel(rec);
  Db_SetCurrentChannel(rec->number);
  g_radio.lastRxFrequency = rec->rxFrequency;
  g_radio.lastMode = rec->rxMode;
  const int rxf = rec->rxFrequency, rxm = rec->rxMode, txf = rec->txFrequency, txm = rec->txMode;

  const FreqModePair* own = Find(kOwnPairs, type);
  if (own && type != 161 && type != 162) {
    CallFreq(own, rxf);
    CallMode(own, rxm);
  } else if (const FreqModePair* y = (type != 68 && type != 69 && type != 85) ? Find(kYaesuPairs, type) : nullptr) {
    CallMode(y, Db_GetCurrentRxMode());
    CallFreq(y, Db_GetCurrentRxFrequency());
  } else if (type == 21) {
    DRV(Civ_SetMode, rxm);
    DRV(Civ_SetFrequency, rxf);
  } else if ((type >= 4 && type <= 42) || type == 107 || type == 148 || type == 168 || type == 169) {
    DRV(Civ_SetFrequency, rxf);
    DRV(Civ_SetMode, rxm);
  } else {
    switch (type) {
      case 1:
        DRV(GenericIcom_SetFrequency, rxf);
        DRV(GenericIcom_SetMode, rxm);
        break;
      case 64:
      case 65:
        DRVS(FT450_SetFrequency, rxf);
        DRVS(FT450_SetMode, rxm);
        break;
      case 80:
      case 81:
        DRVS(FT2000_SetFrequency, rxf);
        DRVS(FT2000_SetMode, rxm);
        break;
      case 82:
        DRVS(FTDX9000_SetFrequency, rxf);
        DRVS(FTDX9000_SetMode, rxm);
        break;
      case 139:
      case 140:
        DRVS(FT950_SetFrequency, rxf);
        DRVS(FT950_SetMode, rxm);
        break;
      case 142:
        DRVS(TK80_SetFrequency, rxf);
        DRVS(TK80_SetMode, rxm);
        break;
      case 143:
      case 144:
        DRVS(TK90_SetFrequency, rxf);
        DRVS(TK90_SetMode, rxm);
        break;
      case 170:
      case 171:
        DRVS(FTDX5000_SetFrequency, rxf);
        DRVS(FTDX5000_SetMode, rxm);
        break;
      case 53:
      case 57:
        DRVS(Kenwood_SetFrequency, rxf);
        Pause(200);
        DRVS(Kenwood_SetMode, txm, KenwoodModelId);
        break;
      case 163:
        DRVS(FLEX3000_SetFrequency, rxf);
        Pause(200);
        DRVS(FLEX3000_SetMode, rxm);
        break;
      case 164:
        DRVS(FLEX5000_SetFrequency, rxf);
        Pause(200);
        DRVS(FLEX5000_SetMode, rxm);
        break;
      case 152:
        DRV(TT588Rem_SetFrequency, rxf);
        Pause(200);
        DRV(TT588Rem_SetMode, rxm, txm);
        break;
      case 97:
      case 98:
        DRV(RF350ALK_SetMode, rxm);
        Pause(200);
        DRV(RF350ALK_SetFrequency, rxf);
        break;
      case 43:
      case 44:
      case 45:
      case 46:
      case 47:
      case 48:
        DRVS(IcomMarine_SetFrequency, rxf);
        Pause(200);
        DRVS(IcomMarine_SetMode, rxm);
        Pause(200);
        DRVS(IcomMarine_SetTxFrequency, rxf);
        break;
      case 156:
        DRV(JSB196_SetFrequency, rxf);
        Pause(50);
        DRV(JSB196_SetTxFrequency, txf);
        Pause(50);
        DRV(JSB196_SetMode, rxm);
        break;
      case 167:
        DRV(JSB176_SetFrequency, rxf);
        Pause(50);
        DRV(JSB176_SetTxFrequency, txf);
        Pause(50);
        DRV(JSB176_SetMode, rxm);
        break;
      case 172:
        DRV(JSB196GM_SetFrequency, rxf);
        Pause(50);
        DRV(JSB196GM_SetTxFrequency, txf);
        Pause(50);
        DRV(JSB196GM_SetMode, rxm);
        break;
      case 75:
        DRV(FT920_SetMode, Db_GetCurrentRxMode());
        DRV(FT920_SetFrequency, rxf - 2125);
        break;
      case 79:
        DRV(FT1000MP_SetModeVfoB, Db_GetCurrentRxMode());
        DRV(FT1000MP_SetFrequencyVfoB, Db_GetCurrentRxFrequency());
        break;
      case 125:
        DRV(AR5000_SetChannel, rxf);
        DRV(AR5000_SetMode, rxm);
        break;
      case 51:
        DRV(K505DSP_SetFrequency, rxf);
        DRV(K505DSP_SetMode, rxm);
        DRV(K505DSP_SetTxFrequency, txf);
        break;
      case 61:
        DRV(Micom_SetChannelFrequency, rec);
        DRV(Micom_SetModeFilter, Db_GetCurrentRxMode());
        break;
      case 100:
        DRV(RF5022_SetFrequency, rxf);
        DRV(RF5022_SetTxFrequency, rxf);
        DRV(RF5022_SetMode, rxm);
        break;
      case 158: {
        DRV(Civ_SetFrequency, rxf);
        DRV(Civ_SetMode, rxm);
        SecondRadioScope second;
        DRV(Civ_SetFrequency, rxf);
        DRV(Civ_SetMode, rxm);
        break;
      }
      case 160: {
        DRV(WJCSMA_SetFrequency, rxf);
        DRV(WJCSMA_SetMode, rxm);
        SecondRadioScope second;
        DRV(Civ_SetFrequency, rxf);
        DRV(Civ_SetMode, rxm);
        break;
      }
      case 161:
      case 162:
        DRV(T4150_SetFrequency, rxf);
        DRV(T4150_SetMode, rxm);
        DRV(T4150_SetPaFrequency, txf);
        DRV(T4150_SetTxFrequency, rxf);
        DRV(T4150_SetTxMode, rxm);
        break;
      case 173:
        DRV(Furuno_SetFrequency, rxf);
        DRV(Furuno_SetMode, rxm);
        DRV(Furuno_SetTxFrequency, rxf);
        break;
      case 67: DRV(FT757GX_SetChannel, rec); break;
      case 68: DRV(FT767_SetChannel, rec); break;
      case 69: DRV(FT600_SetChannel, rec); break;
      case 71: DRV(FT817DIG_SetChannel, rec); break;
      case 85: DRV(VR5000_SetChannel, rec); break;
      case 95: DRV(HF90M_SelectMemory, rec); break;
      case 96: DRV(RF350_SetFrequencyAndMode, rec); break;
      case 101: DRV(TT516_SetChannel, rec); break;
      case 102: DRV(TT538_SetChannel, rec); break;
      case 103:
      case 104: DRV(TT550_SetChannel, rec); break;
      case 106: DRV(TT585_SetChannel, rec); break;
      case 115: DRV(RX320_SetChannel, rec); break;
      case 122:
      case 123: DRV(EK890_SetChannel, rec); break;
      case 124: DRV(Skanti_SetChannel, rec); break;
      case 126: DRV(AR7030_SetChannel, rec); break;
      case 127:
      case 128:
      case 129: DRV(DrakeR8_SetChannel, rec); break;
      case 133: DRV(GenericRadio_SetChannel, rec); break;
      case 138: DRV(VX1700J2B_SetChannel, rec); break;
      case 141: DRV(XK2100_SetChannel, rec); break;
      case 151: DRV(TT588Rad_SetChannel, rec); break;
      case 153: DRV(SEA235_SetChannel, rec); break;
      case 157: DRV(TBus_SetChannel, rec); break;
      case 110:
      case 111: DRV(PCR_SetFrequencyMode, rxf, rxm); break;
      case 63: {
        ChannelRecord& s = g_radio.scratchChannel;
        s.rxMode = rxm;
        s.txMode = txm;
        s.rxFrequency = rxf;
        s.txFrequency = txf;
        Radio_StoreScratch();
        DRV(Timer_Start, static_cast<int>(EV_SGC2000_DIRECT_TUNE_BREAK_ON), 10u);
        break;
      }
      case 134: DllSetChannel(rec); break;
      default: break;  // 0, 50, 52, 54-56, 58-60, 62, 105, 131, 132, 135, 136, 154, 159, 165, 174, 175
    }
  }
  cfg->forceModeUpdate = 0;
}

namespace {

// The scratch-record pass-through: channel 0 carries frequency and mode.
void ScratchPassThrough(int type, int hz, int mode) {
  ChannelRecord& s = g_radio.scratchChannel;
  s.rxFrequency = hz;
  s.txFrequency = hz;
  s.rxMode = mode;
  s.txMode = mode;
  const ChannelRecord* ch0 = Radio_StoreScratch();
  switch (type) {
    case 63: DRV(Timer_Start, static_cast<int>(EV_SGC2000_DIRECT_TUNE_BREAK_ON), 10u); break;
    case 110:
    case 111: DRV(PCR_SetFrequencyMode, static_cast<int>(ch0->rxFrequency), static_cast<int>(ch0->rxMode)); break;
    case 115: DRV(RX320_SetChannel, ch0); break;
    case 122:
    case 123: DRV(EK890_SetChannel, ch0); break;
    case 124: DRV(Skanti_SetChannel, ch0); break;
    case 126: DRV(AR7030_SetChannel, ch0); break;
    case 153: DRV(SEA235_SetChannel, ch0); break;
    case 157: DRV(TBus_SetChannel, ch0); break;
    default: break;
  }
}

bool IsScratchType(int t) {
  return t == 63 || t == 110 || t == 111 || t == 115 || t == 122 || t == 123 || t == 124 ||
         t == 126 || t == 153 || t == 157;
}

bool IsCivPassThrough(int t) {
  return (t >= 4 && t <= 8) || t == 10 || t == 15 || t == 19 || t == 20 || (t >= 22 && t <= 25) ||
         (t >= 30 && t <= 42) || t == 107 || t == 148 || t == 154 || t == 168 || t == 169 ||
         t == 174 || t == 175;
}

}  // namespace

void Radio_SetFrequency(int f) {
  RadioLockScope lock;
  const int type = Cfg()->radioType;
  if (IsCivPassThrough(type)) {
    DRV(Civ_SetFrequency, f);
    return;
  }
  if (const FreqModePair* p = Find(kPassPairs, type)) {
    CallFreq(p, f);
    return;
  }
  if (IsScratchType(type)) {
    ScratchPassThrough(type, f, g_radio.lastMode);
    return;
  }
  switch (type) {
    case 53:
    case 57: DRVS(Kenwood_SetFrequency, f); break;
    case 62: DRVS(SDR1000_SetFrequency, f); break;
    case 64:
    case 65: DRVS(FT450_SetFrequency, f); break;
    case 80:
    case 81: DRVS(FT2000_SetFrequency, f); break;
    case 82: DRVS(FTDX9000_SetFrequency, f); break;
    case 139:
    case 140: DRVS(FT950_SetFrequency, f); break;
    case 143:
    case 144: DRVS(TK90_SetFrequency, f); break;
    case 163: DRVS(FLEX3000_SetFrequency, f); break;
    case 164: DRVS(FLEX5000_SetFrequency, f); break;
    case 170:
    case 171: DRVS(FTDX5000_SetFrequency, f); break;
    case 43:
    case 44:
    case 45:
    case 46:
    case 47:
    case 48:
      DRVS(IcomMarine_SetFrequency, f);
      Pause(50);
      DRVS(IcomMarine_SetTxFrequency, f);
      break;
    case 69:
      DRV(FT600_SetFrequency, f);
      Pause(50);
      DRV(FT600_SetFrequencyVfoB, f);
      break;
    case 75: DRV(FT920_SetFrequency, f - 2125); break;
    case 79: DRV(FT1000MP_SetFrequency, f); break;
    case 100:
      DRV(RF5022_SetFrequency, f);
      DRV(RF5022_SetTxFrequency, f);
      break;
    case 161:
    case 162:
      DRV(T4150_SetFrequency, f);
      DRV(T4150_SetTxFrequency, f);
      break;
    case 166:
      DRV(RF1310_SetFrequency, f);
      DRV(RF1310_SetTxFrequency, f);
      break;
    case 158: {
      DRV(Civ_SetFrequency, f);
      SecondRadioScope second;
      DRV(Civ_SetFrequency, f);
      break;
    }
    case 160: {
      DRV(WJCSMA_SetFrequency, f);
      SecondRadioScope second;
      DRV(Civ_SetFrequency, f);
      break;
    }
    case 141: DRV(XK2100_SetFrequency, f); break;
    case 152: DRV(TT588Rem_SetFrequency, f); break;
    default: break;  // 1, 9, 11-14, 16-18, 21, 26-29, 50, 52, 54-56, 58-60, 95, 105, 125, 131-136, 142, 159, 165
  }
}

void Radio_SetMode(int m) {
  RadioLockScope lock;
  const int type = Cfg()->radioType;
  g_radio.lastMode = m;
  if (IsCivPassThrough(type)) {
    DRV(Civ_SetMode, m);
    return;
  }
  if (const FreqModePair* p = Find(kPassPairs, type)) {
    CallMode(p, m);
    return;
  }
  if (IsScratchType(type)) {
    ScratchPassThrough(type, g_radio.lastRxFrequency, m);
    return;
  }
  switch (type) {
    case 53:
    case 57: DRVS(Kenwood_SetMode, m, KenwoodModelId); break;
    case 62: DRVS(SDR1000_SetMode, m); break;
    case 64:
    case 65: DRVS(FT450_SetMode, m); break;
    case 80:
    case 81: DRVS(FT2000_SetMode, m); break;
    case 82: DRVS(FTDX9000_SetMode, m); break;
    case 139:
    case 140: DRVS(FT950_SetMode, m); break;
    case 143:
    case 144: DRVS(TK90_SetMode, m); break;
    case 163: DRVS(FLEX3000_SetMode, m); break;
    case 164: DRVS(FLEX5000_SetMode, m); break;
    case 170:
    case 171: DRVS(FTDX5000_SetMode, m); break;
    case 43:
    case 44:
    case 45:
    case 46:
    case 47:
    case 48: DRVS(IcomMarine_SetMode, m); break;
    case 69: DRV(FT600_SetMode, m); break;
    case 75: DRV(FT920_SetMode, m); break;
    case 79: DRV(FT1000MP_SetMode, m); break;
    case 100: DRV(RF5022_SetMode, m); break;
    case 161:
    case 162:
      DRV(T4150_SetMode, m);
      DRV(T4150_SetTxMode, m);
      break;
    case 166:
      DRV(RF1310_SetMode, m);
      DRV(RF1310_SetTxMode, m);
      break;
    case 158: {
      DRV(Civ_SetMode, m);
      SecondRadioScope second;
      DRV(Civ_SetMode, m);
      break;
    }
    case 160: {
      DRV(WJCSMA_SetMode, m);
      SecondRadioScope second;
      DRV(Civ_SetMode, m);
      break;
    }
    case 125: DRV(AR5000_SetMode, m); break;
    case 141: DRV(XK2100_SetMode, m); break;
    case 142: DRVS(TK80_SetMode, m); break;
    case 152: DRV(TT588Rem_SetDataMode, m); break;
    default: break;
  }
}

void Radio_SetTxFrequency() {
  RadioLockScope lock;
  ConfigRecord* cfg = Cfg();
  const int type = cfg->radioType;
  const int ctf = Db_GetCurrentTxFrequency();
  const int ctm = Db_GetCurrentTxMode();
  const bool changed = ctf != g_radio.lastTxFrequency;
  switch (type) {
    case 1:
      if (cfg->customSplitVfo != 0 && changed) {
        DRV(GenericIcom_EqualizeVfos);
        Pause(100);
      }
      break;
    case 5:
      if (changed) {
        DRV(Civ_EqualizeVfos);
        Pause(100);
      }
      break;
    case 19:
    case 20:
    case 27:
    case 28:
    case 29:
      if (changed) {
        const int p = (type == 19 || type == 20) ? 200 : 100;
        DRV(Civ_SelectVfo, 1);
        Pause(p);
        DRV(Civ_SetFrequency, ctf);
        Pause(p);
        DRV(Civ_SetMode, ctm);
        Pause(p);
        DRV(Civ_SelectVfo, 0);
        Pause(100);
      }
      break;
    case 22:
    case 23:
    case 24:
    case 25:
    case 32:
    case 33:
    case 154:
    case 174:
    case 175:
      if (changed) {
        DRV(Civ_SelectMainSub, 1);
        Pause(100);
        DRV(Civ_SetFrequency, ctf);
        Pause(100);
        DRV(Civ_SetMode, ctm);
        Pause(100);
        DRV(Civ_SelectMainSub, 0);
        Pause(100);
      }
      break;
    case 158:
    case 160:
      if (changed) {
        SecondRadioScope second;
        DRV(Civ_SetFrequency, ctf);
        Pause(200);
        DRV(Civ_SetMode, ctm);
        Pause(200);
      }
      break;
    case 53:
    case 57: {
      // The transmit mode comes from the channel at the scan pointer; before
      // the first scan step there is none, so the current channel's is used.
      const ChannelRecord* scan = Db_GetScanChannel();
      const int scanTxMode = scan ? scan->txMode : ctm;
      DRVS(Kenwood_SelectRxVfo, 1);
      Pause(100);
      DRVS(Kenwood_SelectTxVfo, 0);
      Pause(100);
      DRVS(Kenwood_SetMode, scanTxMode, KenwoodModelId);
      Pause(100);
      DRVS(Kenwood_SetTxFrequency, g_radio.lastRxFrequency);
      Pause(100);
      if (KenwoodModelId == 3 || KenwoodModelId == 6 || KenwoodModelId == 8 || KenwoodModelId == 12)
        Pause(500);
      DRVS(Kenwood_SelectRxVfo, 0);
      Pause(100);
      DRVS(Kenwood_SelectTxVfo, 1);
      Pause(100);
      break;
    }
    case 163:
    case 164: {
      const ChannelRecord* scan = Db_GetScanChannel();
      const int scanTxMode = scan ? scan->txMode : ctm;
      if (type == 163) {
        DRVS(FLEX3000_SelectRxVfo, 1);
        Pause(100);
        DRVS(FLEX3000_SelectTxVfo, 0);
        Pause(100);
        DRVS(FLEX3000_SetMode, scanTxMode);
        Pause(100);
        DRVS(FLEX3000_SetTxFrequency, g_radio.lastRxFrequency);
        Pause(100);
        DRVS(FLEX3000_SelectRxVfo, 0);
        Pause(100);
        DRVS(FLEX3000_SelectTxVfo, 1);
        Pause(100);
      } else {
        DRVS(FLEX5000_SelectRxVfo, 1);
        Pause(100);
        DRVS(FLEX5000_SelectTxVfo, 0);
        Pause(100);
        DRVS(FLEX5000_SetMode, scanTxMode);
        Pause(100);
        DRVS(FLEX5000_SetTxFrequency, g_radio.lastRxFrequency);
        Pause(100);
        DRVS(FLEX5000_SelectRxVfo, 0);
        Pause(100);
        DRVS(FLEX5000_SelectTxVfo, 1);
        Pause(100);
      }
      break;
    }
    case 69:
      if (changed) {
        DRV(FT600_SetFrequencyVfoB, ctf);
        Pause(100);
      }
      break;
    case 74:
    case 75:
      if (changed) {
        DRV(FT920_SetFrequencyVfoB, type == 75 ? ctf - 2125 : ctf);
        Pause(100);
        DRV(FT920_SetModeVfoB, ctm);
        Pause(100);
      }
      break;
    case 77:
      if (changed) {
        DRV(FT990_SetTxFrequency);
        Pause(100);
      }
      break;
    case 152:
      if (changed) {
        DRV(TT588Rem_SetTxFrequency, ctf);
        Pause(100);
      }
      break;
    case 156:
      if (changed) {
        DRV(JSB196_SetTxFrequency, ctf);
        Pause(100);
      }
      break;
    case 167:
      if (changed) {
        DRV(JSB176_SetTxFrequency, ctf);
        Pause(100);
      }
      break;
    case 172:
      if (changed) {
        DRV(JSB196GM_SetTxFrequency, ctf);
        Pause(100);
      }
      break;
    case 161:
    case 162:
      if (changed) {
        DRV(T4150_SetTxFrequency, ctf);
        Pause(200);
        DRV(T4150_SetTxMode, ctm);
        Pause(200);
      }
      break;
    case 173:
      if (changed) DRV(Furuno_SetTxFrequency, ctf);
      break;
    case 100: DRV(RF5022_SetTxFrequency, ctf); break;
    case 166:
      DRV(RF1310_SetTxFrequency, ctf);
      DRV(RF1310_SetTxMode, ctm);
      break;
    case 97: DRV(RF350ALK_SendComma0); break;
    case 155: DRV(ADAT_ScanStop); break;
    default: break;
  }
  g_radio.lastTxFrequency = ctf;
}

namespace {

bool IsCivSplitType(int t) {
  return t == 5 || t == 19 || t == 20 || (t >= 22 && t <= 25) || (t >= 27 && t <= 29) || t == 32 ||
         t == 33 || t == 154 || t == 174 || t == 175;
}

}  // namespace

void Radio_ScanStart() {
  RadioLockScope lock;
  ConfigRecord* cfg = Cfg();
  const int type = cfg->radioType;
  if (IsCivSplitType(type)) {
    DRV(Civ_SplitOn);
    Pause(200);
    return;
  }
  switch (type) {
    case 1:
      if (cfg->customSplitVfo == 1) {
        DRV(GenericIcom_SplitOn);
        Pause(200);
      }
      break;
    case 53:
    case 57:
      if (KenwoodModelId != 4 && KenwoodModelId != 5) {
        DRVS(Kenwood_SelectRxVfo, 0);
        Pause(type == 53 ? 100 : 200);
        DRVS(Kenwood_SelectTxVfo, 1);
        Pause(200);
      }
      break;
    case 163:
      DRVS(FLEX3000_SelectRxVfo, 0);
      Pause(100);
      DRVS(FLEX3000_SelectTxVfo, 1);
      Pause(200);
      break;
    case 164:
      DRVS(FLEX5000_SelectRxVfo, 0);
      Pause(100);
      DRVS(FLEX5000_SelectTxVfo, 1);
      Pause(200);
      break;
    case 74:
    case 75:
      DRV(FT920_ScanStart);
      Pause(200);
      break;
    case 77:
      DRV(FT990_ScanStart);
      Pause(200);
      break;
    case 79:
      DRV(FT1000MP_ScanStart);
      Pause(200);
      break;
    case 97:
    case 98: DRV(RF350ALK_SendComma1); break;
    case 152: DRV(TT588Rem_ScanStart); break;
    case 155: DRV(ADAT_ScanStart); break;
    default: break;
  }
}

void Radio_ScanStop() {
  RadioLockScope lock;
  ConfigRecord* cfg = Cfg();
  const int type = cfg->radioType;
  if (IsCivSplitType(type) || type == 30 || type == 31) {
    DRV(Civ_SplitOff);
    Pause(200);
    return;
  }
  switch (type) {
    case 1:
      if (cfg->customSplitVfo == 1) {
        DRV(GenericIcom_SplitOff);
        Pause(200);
      }
      break;
    case 53:
    case 57:
      DRVS(Kenwood_SelectRxVfo, 0);
      Pause(200);
      DRVS(Kenwood_SelectTxVfo, 0);
      Pause(200);
      break;
    case 163:
      DRVS(FLEX3000_SelectRxVfo, 0);
      Pause(200);
      DRVS(FLEX3000_SelectTxVfo, 0);
      Pause(200);
      break;
    case 164:
      DRVS(FLEX5000_SelectRxVfo, 0);
      Pause(200);
      DRVS(FLEX5000_SelectTxVfo, 0);
      Pause(200);
      break;
    case 74:
    case 75:
      DRV(FT920_ScanStop);
      Pause(200);
      break;
    case 77:
      DRV(FT990_ScanStop);
      Pause(200);
      break;
    case 79:
      DRV(FT1000MP_ScanStop);
      Pause(200);
      break;
    case 97: DRV(RF350ALK_SendComma0); break;
    case 98:
      DRV(RF350ALK_ScanStop);
      Pause(20);
      DRV(RF350ALK_SendComma0);
      Pause(20);
      break;
    case 152: DRV(TT588Rem_ScanStop); break;
    case 155: DRV(ADAT_ScanStop); break;
    default: break;
  }
}

void Radio_TuneAntenna() {
  RadioLockScope lock;
  const int type = Cfg()->radioType;
  DRV(Atu_TuneChannel);
  if (type == 67) DRV(FT757GX_TuneAntenna);
  if (type == 124) DRV(Skanti_TuneAntenna);
}

void Radio_OnChannelStored(const ChannelRecord* rec) {
  if (!rec) return;
  RadioLockScope lock;
  if (Cfg()->radioType == 101) DRV(TT516_OnChannelStored, rec);
}

void Radio_ScanStep() {
  RadioLockScope lock;
  if (Cfg()->scanningActive != 1) return;
  ChannelRecord* next = Db_NextScanChannel();
  if (!next) return;
  Radio_TuneChannel(next);
  DRV(Timer_Start, static_cast<int>(EV_RADIO_SCAN_COMMAND_SENT), 20u);
}

void Radio_StepForward() {
  RadioLockScope lock;
  ChannelRecord* next = Db_NextScanChannel();
  if (next) Radio_TuneChannel(next);
}

void Radio_StepBackward() {
  RadioLockScope lock;
  ChannelRecord* prev = Db_PrevScanChannel();
  if (prev) Radio_TuneChannel(prev);
}
