// Configuration record: defaults and the per-field accessors.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/ale_chars.h"
#include "core/db/db.h"
#include "core/db/db_private.h"
#include "core/value_rules.h"

using db_detail::CopyText;

namespace {

// Reads and writes the single configuration record inside the database image, always through
// Cfg(), so a change is seen by the next reader. The plain accessors are generated from the
// DB_CONFIG_FIELDS list, one macro for each kind of field. Fields with a range, a substitute for
// zero or a text rule get only their getter there and a handwritten setter below. Some setters
// clamp a bad value and others ignore it, so check which applies before relying on either.
// Db_SetSoundInterval also reaches outside the record and adjusts the channel table.
ConfigRecord &Cfg() { return db_detail::Image().config; }

// The level kept is the level the mixer is set to (percent): a value past
// the rule is held to its nearest end rather than stored as something else.
int ClampAudioLevel(int v) { return v < 0 ? 0 : v > kRuleAudioLevelMax ? kRuleAudioLevelMax : v; }

}  // namespace

// Pastes the name into both functions: the entry for Twa yields Db_GetTwa and Db_SetTwa, both on
// twaSeconds.
#define DB_DEFINE_INT(Name, field)                    \
  int Db_Get##Name() { return Cfg().field; }          \
  void Db_Set##Name(int value) { Cfg().field = value; }
#define DB_DEFINE_INT_GET(Name, field) \
  int Db_Get##Name() { return Cfg().field; }
// Only the low 8 bits are kept, so 300 would be stored as 44.
#define DB_DEFINE_BYTE(Name, field)          \
  int Db_Get##Name() { return Cfg().field; } \
  void Db_Set##Name(int value) { Cfg().field = static_cast<uint8_t>(value); }
// The setter stores the value given and does not reduce it to 0 or 1. The decltype cast fits both
// the int32_t switches and the one-byte recorderEnabled.
#define DB_DEFINE_SWITCH(Is, Stem, field)                                       \
  int Db_Is##Is() { return Cfg().field; }                                       \
  void Db_Set##Is(int value) { Cfg().field = static_cast<decltype(Cfg().field)>(value); } \
  void Db_Enable##Stem() { Cfg().field = 1; }                                   \
  void Db_Disable##Stem() { Cfg().field = 0; }
// max counts characters without the NUL. The getter returns the field itself, so writing through
// it bypasses this limit.
#define DB_DEFINE_TEXT(Name, field, max)         \
  char *Db_Get##Name() { return Cfg().field; }   \
  void Db_Set##Name(const char *text) {          \
    CopyText(Cfg().field, sizeof(Cfg().field), max, text); \
  }
#define DB_DEFINE_TEXT_GET(Name, field) \
  char *Db_Get##Name() { return Cfg().field; }
// Arguments are matched by position, so they must follow the parameter order of DB_CONFIG_FIELDS.
DB_CONFIG_FIELDS(DB_DEFINE_INT, DB_DEFINE_INT_GET, DB_DEFINE_BYTE, DB_DEFINE_SWITCH,
                 DB_DEFINE_TEXT, DB_DEFINE_TEXT_GET)
#undef DB_DEFINE_INT
#undef DB_DEFINE_INT_GET
#undef DB_DEFINE_BYTE
#undef DB_DEFINE_SWITCH
#undef DB_DEFINE_TEXT
#undef DB_DEFINE_TEXT_GET

ConfigRecord *Db_GetConfig() { return &Cfg(); }

// Sets the fields it names in place. Others, among them myAddress, motdText, recorderPath and
// transferKeys, keep their contents, so a blank record has to be cleared beforehand.
void Db_SetConfigDefaults() {
  ConfigRecord &c = Cfg();
  c.currentScanGroup = 0;
  for (int g = 0; g < kDbScanGroupCount; ++g) {
    // Zeroing first leaves no remains of a longer old label behind the new text, which runs from
    // "NO LABEL 0" to "NO LABEL 15".
    memset(c.groupLabels[g], 0, kDbGroupLabelSize);
    snprintf(c.groupLabels[g], kDbGroupLabelSize, "NO LABEL %d", g);
  }
  c.scanRate = 1;
  c.twaSeconds = 360;
  c.radioType = 6;
  memset(c.posReportText, 0, sizeof(c.posReportText));
  CopyText(c.posReportAddress, sizeof(c.posReportAddress), 15, "GPR");
  memset(c.posReportComment, 0, sizeof(c.posReportComment));
  memset(c.posReportObject, 0, sizeof(c.posReportObject));
  c.posReportUseGps = 0;
  memset(c.ambushAddresses, 0, sizeof(c.ambushAddresses));
  memset(c.ambushAmdTexts, 0, sizeof(c.ambushAmdTexts));
  memset(c.ambushTerminate, 0, sizeof(c.ambushTerminate));
  memset(c.rapidCallAddress, 0, sizeof(c.rapidCallAddress));
  c.pttDelayMs = 30;
  c.syncVotes = 10;
  c.syncErrors = 0;
  c.frameVotes = 30;
  c.frameErrors = 3;
  c.scanCallLength = 12;
  c.dbmRetries = 30;
  c.dbmMaxFrameSeconds = 10;
  c.dtmRetries = 30;
  c.dtmMaxFrameSeconds = 10;
  c.lqaTimeoutMinutes = 180;
  c.soundIntervalMinutes = 60;
  c.resoundMinutes = 4;
  c.txAudioLevel = 50;
  c.rxAudioLevel = 50;
  c.mxAudioLevel = 50;
  c.catPort = 1;
  c.pttPort = 1;
  c.gpsPort = 1;
  c.tunerPort = 1;
  c.callAttemptsAllChannels = 1;
  c.listenTimeSeconds = 10;
  c.waveInDevice = -1;
  c.waveOutDevice = -1;
  c.tuneWords = 0;
  c.soundingMode = 0;
  c.micInput = 0;
  c.mailFileCounter = 0;
  c.listenAddress = 0;
  c.remotePort = 0;
  c.remoteEnabled = 0;
  c.scanningActive = 0;
  c.aqcEnabled = 0;
  c.aqcBurst = 0;
  c.voiceDetectEnabled = 0;
  c.pollingEnabled = 0;
  c.lqaEnabled = 1;
  c.echoEnabled = 0;
  c.bellsEnabled = 0;
  c.allcallsEnabled = 0;
  c.anycallsEnabled = 0;
  c.motdEnabled = 0;
  c.lpEnabled = 0;
  c.forceModeUpdate = 0;
  c.linkedTwx = 1;
  c.displaySoundings = 1;
  c.listenCalls = 0;
  c.radioMemoryUpload = 0;
  c.frequencyDisplay = 1;
  c.traceCommands = 0;
  c.traceRxWords = 0;
  c.traceTxWords = 0;
  c.traceStates = 0;
  c.traceEvents = 0;
  c.traceTimers = 0;
  c.traceSerial = 0;
  c.rxAutoFill = 1;
  c.pttUseRts = 1;
  c.pttUseDtr = 0;
  c.muteUseRts = 0;
  c.muteUseDtr = 0;
  c.pttUseCat = 0;
  c.gpsPortEnabled = 0;
  c.tunerEnabled = 0;
  static const int32_t kDlpDefaults[kDbDlpOptionCount] = {0, 1, 0, 100, 10, 0, 1, 0, 6, 300, 1200};
  // The size is that of the destination, 11 * 4 = 44 bytes, so the defaults must stay int32_t and
  // share its element count.
  memcpy(c.dlpOptions, kDlpDefaults, sizeof(c.dlpOptions));
  c.modemMode = 0;
  c.modemEnable = 0;
  c.scanCallLimitEnabled = 0;
  c.scanCallMinSeconds = 18;
  c.scanCallMaxSeconds = 30;
  c.allowAnyAddress = 0;
  c.lqaChannelsOnly = 0;
  c.callAttemptsBestChannel = 1;
  c.chatCompression = 0;
  c.googleEarthEnabled = 0;
  c.resourcesHeld = 1;
  c.powerUseRts = 0;
  c.powerUseDtr = 1;
  c.displayQrz = 0;
  c.muteUseCat = 0;
  c.mutedAudioLevel = 0;
  c.unmutedAudioLevel = 25;
  c.muteByLevel = 1;
  c.emulationPort = 1;
  c.emulationPortChanged = 0;
  c.rmsBlock = 0;
  c.radioServerMode = 0;
  c.releaseRadio1 = 0;
  c.releaseRadio2 = 0;
  c.releaseAltPtt = 0;
  c.releaseSoundDevice = 0;
}

int Db_GetScanDwellMs() {
  // AQC-ALE overrides the scan rate. Without it, rate 1 and any unlisted value give 500 ms.
  if (Cfg().aqcEnabled) return 200;
  switch (Cfg().scanRate) {
    case 0: return 1000;
    case 2: return 200;
    default: return 500;
  }
}

int Db_GetRemotePortNumber() {
  uint8_t b[4];
  std::memcpy(b, &Cfg().remotePort, 4);
  // Builds the number from bytes, so the result does not depend on the host's byte order: 1F 90
  // gives 31 * 256 + 144 = 8080.
  return b[0] << 8 | b[1];
}

void Db_SetRemotePortNumber(int port) {
  // Only the low 16 bits of port survive: 65537 would be stored as port 1. The upper two bytes of
  // the field are always zero.
  const uint8_t b[4] = {static_cast<uint8_t>((port >> 8) & 0xFF), static_cast<uint8_t>(port & 0xFF), 0, 0};
  std::memcpy(&Cfg().remotePort, b, 4);
}

void Db_SetListenAddressBytes(const uint8_t bytes[4]) { std::memcpy(&Cfg().listenAddress, bytes, 4); }

void Db_SetTxAudioLevel(int v) { Cfg().txAudioLevel = ClampAudioLevel(v); }
void Db_SetRxAudioLevel(int v) { Cfg().rxAudioLevel = ClampAudioLevel(v); }
void Db_SetMxAudioLevel(int v) { Cfg().mxAudioLevel = ClampAudioLevel(v); }

// Out-of-range lengths are moved to the nearer end, so 150 becomes 100, whereas the error and vote
// setters below leave the old value in place.
void Db_SetScanCallLength(int v) { Cfg().scanCallLength = v < 0 ? 0 : (v > 100 ? 100 : v); }

// Negative values are refused like large ones: the limits are unsigned counts.
void Db_SetSyncErrors(int v) {
  if (static_cast<unsigned>(v) <= 3u) Cfg().syncErrors = v;
}
void Db_SetFrameErrors(int v) {
  if (static_cast<unsigned>(v) <= 3u) Cfg().frameErrors = v;
}
// 48 itself is accepted. A refused value is dropped without any sign to the caller.
void Db_SetSyncVotes(int v) {
  if (static_cast<unsigned>(v) <= 48u) Cfg().syncVotes = v;
}
void Db_SetFrameVotes(int v) {
  if (static_cast<unsigned>(v) <= 48u) Cfg().frameVotes = v;
}

// Only zero is replaced; a negative count is stored as given.
void Db_SetDbmRetries(int v) { Cfg().dbmRetries = v == 0 ? 7 : v; }
void Db_SetDtmRetries(int v) { Cfg().dtmRetries = v == 0 ? 7 : v; }

// A port outside 1 to 9 leaves the previous one in force.
void Db_SetCatPort(int v) {
  if (v >= 1 && v <= 9) Cfg().catPort = v;
}
void Db_SetPttPort(int v) {
  if (v >= 1 && v <= 9) Cfg().pttPort = v;
}

// Zero selects the same 180 minutes that Db_SetConfigDefaults uses.
void Db_SetLqaTimeout(int v) { Cfg().lqaTimeoutMinutes = v == 0 ? 180 : v; }
void Db_SetResoundMinutes(int v) { Cfg().resoundMinutes = v == 0 ? 4 : v; }

// Shortening the interval must also shorten waits already running. Going from 60 to 30, a
// countdown of 45 becomes 29 and one of 12 stays.
void Db_SetSoundInterval(int minutes) {
  Cfg().soundIntervalMinutes = minutes;
  ChannelRecord *ch = db_detail::Image().channels;
  // Covers unused slots as well, but not channel 0.
  for (int i = 1; i < kDbChannelCount; ++i)
    if (ch[i].soundCountdown >= minutes) ch[i].soundCountdown = minutes - 1;
}

void Db_SetMotdText(const char *text) {
  char *dst = Cfg().motdText;
  const size_t width = sizeof(Cfg().motdText);
  // Cleared before text is read, so text must not point into this field. A null text simply leaves
  // it empty.
  memset(dst, 0, width);
  if (!text) return;
  // Stops one short of the width, so the last byte keeps the NUL set above: 90 characters at most.
  for (size_t i = 0; i < width - 1 && text[i]; ++i) {
    // toupper is defined only for unsigned char values and EOF; without the inner cast a negative
    // char would be out of its range.
    const auto c = static_cast<unsigned char>(toupper(static_cast<unsigned char>(text[i])));
    dst[i] = AleUtil_IsExtendedChar(c) ? static_cast<char>(c) : '?';
  }
}

void Db_GetDlpOptions(int32_t *dest) {
  if (dest) memcpy(dest, Cfg().dlpOptions, sizeof(Cfg().dlpOptions));
}

// These flags are outside the accessor list, so they have no setter that takes a value.
int Db_IsScanningActive() { return Cfg().scanningActive; }
void Db_SetScanningActive() { Cfg().scanningActive = 1; }
void Db_ClearScanningActive() { Cfg().scanningActive = 0; }
int Db_IsForceModeUpdate() { return Cfg().forceModeUpdate; }
void Db_SetForceModeUpdate() { Cfg().forceModeUpdate = 1; }
void Db_ClearForceModeUpdate() { Cfg().forceModeUpdate = 0; }

// Returns the field inside the record, so the text changes under the caller when the label is set
// again.
char *Db_GetGroupLabel(int group) {
  if (static_cast<unsigned>(group) >= static_cast<unsigned>(kDbScanGroupCount)) return nullptr;
  return Cfg().groupLabels[group];
}

void Db_SetGroupLabel(int group, const char *text) {
  if (static_cast<unsigned>(group) >= static_cast<unsigned>(kDbScanGroupCount)) return;
  CopyText(Cfg().groupLabels[group], kDbGroupLabelSize, kDbGroupLabelSize - 1, text);
}

char *Db_GetAmbushAddress(int slot) {
  if (static_cast<unsigned>(slot) >= static_cast<unsigned>(kDbAmbushCount)) return nullptr;
  return Cfg().ambushAddresses[slot];
}

void Db_SetAmbushAddress(int slot, const char *text) {
  if (static_cast<unsigned>(slot) >= static_cast<unsigned>(kDbAmbushCount)) return;
  CopyText(Cfg().ambushAddresses[slot], sizeof(Cfg().ambushAddresses[slot]), 15, text);
}

char *Db_GetAmbushAmdText(int slot) {
  if (static_cast<unsigned>(slot) >= static_cast<unsigned>(kDbAmbushCount)) return nullptr;
  return Cfg().ambushAmdTexts[slot];
}

void Db_SetAmbushAmdText(int slot, const char *text) {
  if (static_cast<unsigned>(slot) >= static_cast<unsigned>(kDbAmbushCount)) return;
  CopyText(Cfg().ambushAmdTexts[slot], sizeof(Cfg().ambushAmdTexts[slot]), 90, text);
}

// An out-of-range slot gives 0, which cannot be told from a stored 0.
int Db_GetAmbushTerminate(int slot) {
  if (static_cast<unsigned>(slot) >= static_cast<unsigned>(kDbAmbushCount)) return 0;
  return Cfg().ambushTerminate[slot];
}

void Db_SetAmbushTerminate(int slot, int value) {
  if (static_cast<unsigned>(slot) >= static_cast<unsigned>(kDbAmbushCount)) return;
  Cfg().ambushTerminate[slot] = value;
}
