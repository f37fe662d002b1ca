// What every radio driver family shares: the mode codes, the radio type
// index, the operation vocabulary, the send paths and the common encodings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "radio/command_queue.h"

struct ChannelRecord;

// Operating modes of channels and drivers.
enum ModeCode : int {
  MODE_LSB = 0,
  MODE_USB = 1,
  MODE_CW = 2,
  MODE_FM = 3,
  MODE_FMW = 4,
  MODE_AM = 5,
  MODE_FSK = 6,
  MODE_RTTY = 7,
  MODE_CWR = 8,
  MODE_TUNE = 9,
  MODE_FSKR = 10,
  MODE_DIG = 14,  // the FT-817 and VX-1700 digital mode
  MODE_LSB_D = 21,
  MODE_USB_D = 22,
  MODE_CIV_12 = 23,  // CI-V mode bytes 0x12 and 0x13 passed on by the emulation
  MODE_CIV_13 = 24,
};

// The operations a family may implement; a driver function is named
// <Model>_<Operation> or <Family>_<Operation>.
enum RadioDriverOp : int {
  RADIO_OP_SET_CHANNEL,
  RADIO_OP_SET_FREQUENCY,
  RADIO_OP_SET_MODE,
  RADIO_OP_SET_TX_FREQUENCY,
  RADIO_OP_SELECT_MEMORY,
  RADIO_OP_PTT_ON,
  RADIO_OP_PTT_OFF,
  RADIO_OP_SET_VOLUME,
  RADIO_OP_MUTE,
  RADIO_OP_UNMUTE,
  RADIO_OP_SCAN_START,
  RADIO_OP_SCAN_STOP,
  RADIO_OP_TUNE_ANTENNA,
  RADIO_OP_ON_CHANNEL_STORED,
  RADIO_OP_REMOTE_ON,
  RADIO_OP_REMOTE_OFF,
  RADIO_OP_INIT,
  RADIO_OP_ON_REPLY,
  RADIO_OP_ON_TIMER,
  RADIO_OP_ON_TX_POLL_TIMER,
  RADIO_OP_CLOSE,
};

constexpr int RADIO_TYPE_MAX = 175;
constexpr int RADIO_TYPE_SECOND_RADIO = 159;  // transmit radio of 158 and 160

// Driver families of the radio type index.
enum RadioFamily : int {
  FAMILY_NONE = 0,       // no driver: nothing is sent
  FAMILY_ICOM_CIV,       // with GENERIC ICOM and WJ CSMA
  FAMILY_ICOM_MARINE,
  FAMILY_YAESU_CAT,
  FAMILY_GENERIC_FILE,
  FAMILY_SKANTI,
  FAMILY_KACHINA,
  FAMILY_SGC2000,
  FAMILY_PCR,
  FAMILY_AR,
  FAMILY_SMALL_MARINE,   // Furuno, Codan, HF90M, RF3200, T-BUS
  FAMILY_KENWOOD_TS,
  FAMILY_FLEX_SDR,
  FAMILY_KENWOOD_TK,
  FAMILY_TCI8174,
  FAMILY_MICOM,
  FAMILY_YAESU_ASCII,
  FAMILY_TENTEC_STAR,
  FAMILY_TENTEC_TUNING,  // with the TT-585
  FAMILY_UNIT_ADDRESS,
  FAMILY_DOLLAR_ADDRESS,
  FAMILY_JRC,
  FAMILY_JSB196,
  FAMILY_RF,
  FAMILY_SMALL_TEXT,
  FAMILY_RADIO_CONTROL,  // 134 DLL-RADIO and 136 TXDPULSE, done by radio control
};

// Keyword of a radio type ("IC706MkII"), or null for 50, 52, 135, 159 and
// numbers outside 0..175.
const char* RadioType_Keyword(int type);
// Type of a keyword (exact match), or -1.
int RadioType_FromKeyword(const char* keyword);
RadioFamily RadioType_Family(int type);

// The radio type a driver addresses: the configured one, or 159 while a
// dispatcher sends to the second (transmit) radio of types 158 and 160.
// Drivers read this instead of the configuration for their bus address.
int Radio_GetAddressType();

// Blocking pause of the calling thread between two commands of one
// operation; the shared radio lock is released meanwhile.
void Radio_Pause(int ms);

// ---- Common encodings ----
// Decimal digit k of v: (v / 10^k) mod 10.
constexpr int DriverFrame_Digit(uint32_t v, int k) {
  for (int i = 0; i < k; ++i) v /= 10;
  return static_cast<int>(v % 10);
}

// n ASCII decimal digits of v, most significant first, leading zeros.
inline uint8_t* DriverFrame_PutDecimal(uint8_t* out, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>('0' + DriverFrame_Digit(v, n - 1 - i));
  return out + n;
}

// Packed BCD over nbytes, two digits per byte (high nibble the more
// significant); least significant pair first (CI-V).
inline uint8_t* DriverFrame_PutBcdLsbFirst(uint8_t* out, uint32_t v, int nbytes) {
  for (int i = 0; i < nbytes; ++i) {
    out[i] = static_cast<uint8_t>((DriverFrame_Digit(v, 2 * i + 1) << 4) | DriverFrame_Digit(v, 2 * i));
  }
  return out + nbytes;
}

// Packed BCD, most significant pair first (Yaesu 5-byte, T-BUS, SGC-2000).
inline uint8_t* DriverFrame_PutBcdMsbFirst(uint8_t* out, uint32_t v, int nbytes) {
  for (int i = 0; i < nbytes; ++i) {
    int pair = nbytes - 1 - i;
    out[i] = static_cast<uint8_t>((DriverFrame_Digit(v, 2 * pair + 1) << 4) | DriverFrame_Digit(v, 2 * pair));
  }
  return out + nbytes;
}

// Reads packed BCD back (least significant pair first); -1 on a nibble
// above 9.
inline int64_t DriverFrame_GetBcdLsbFirst(const uint8_t* in, int nbytes) {
  int64_t v = 0;
  for (int i = nbytes - 1; i >= 0; --i) {
    int hi = in[i] >> 4, lo = in[i] & 0x0F;
    if (hi > 9 || lo > 9) return -1;
    v = v * 100 + hi * 10 + lo;
  }
  return v;
}

// n upper-case hexadecimal digits of v, most significant first.
inline uint8_t* DriverFrame_PutHex(uint8_t* out, uint32_t v, int n) {
  static const char kHex[] = "0123456789ABCDEF";
  for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(kHex[(v >> (4 * (n - 1 - i))) & 0x0F]);
  return out + n;
}

// Additive checksum: low 8 bits of the byte sum.
inline uint8_t DriverFrame_SumChecksum(const uint8_t* bytes, size_t n) {
  unsigned s = 0;
  for (size_t i = 0; i < n; ++i) s += bytes[i];
  return static_cast<uint8_t>(s & 0xFF);
}

// XOR checksum (NMEA-style sentences).
inline uint8_t DriverFrame_XorChecksum(const uint8_t* bytes, size_t n) {
  uint8_t x = 0;
  for (size_t i = 0; i < n; ++i) x ^= bytes[i];
  return x;
}
