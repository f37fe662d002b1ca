// The configuration record inside the station database image, and one small
// accessor per field. The layout is part of "ALE.DAT": never reorder fields.
#pragma once
#include <cstddef>
#include <cstdint>

// Fixes the binary layout of the configuration record and declares the functions that work on it.
// The record is stored as it lies in memory, so field order, explicit padding and array sizes are
// a file format, and the static_asserts stop the build when a field moves. DB_CONFIG_FIELDS names
// each generated accessor once: this header expands it into declarations and db_config.cpp into
// definitions, which keeps the two in step. Fields whose setter has a rule appear there as getters
// only, and most of those setters are declared by hand further down. Changing one of these counts
// changes the record size and therefore the file.
constexpr int kDbScanGroupCount = 16;
// Bytes for each label including the NUL, so 639 characters fit. The label table takes 16 * 640 =
// 10240 bytes of the record.
constexpr int kDbGroupLabelSize = 640;
// Sizes three parallel tables: address, text and terminate value of one ambush entry share the
// same slot index.
constexpr int kDbAmbushCount = 20;
// Number of 32-bit options. The defaults table in db_config.cpp and the buffer passed to
// Db_GetDlpOptions have to match it.
constexpr int kDbDlpOptionCount = 11;

// Plain data with no constructor. Text fields have a fixed width, and the setters fill the unused
// part with zeros. Padding is written out as fields, so the layout can be read here instead of
// being left to the compiler.
struct ConfigRecord {
  // Number of a bit in each channel's scanGroups mask, not a mask itself. Labels exist for 0 to
  // 15, while the membership test accepts up to 31.
  int32_t currentScanGroup;
  char groupLabels[kDbScanGroupCount][kDbGroupLabelSize];
  // A code, not a time: 0 gives 1000 ms a channel, 2 gives 200 ms and other values 500 ms, unless
  // AQC-ALE is on.
  int32_t scanRate;
  int32_t twaSeconds;
  int32_t radioType;
  uint8_t radioSetupFlag;
  // Holds 39 characters and the NUL.
  char customSetupNote[40];
  uint8_t customRadioAddress;
  // The byte-sized fields before it end at 10298, and two more bytes bring customSplitVfo to
  // 10300, a multiple of 4.
  uint8_t pad0[2];
  int32_t customSplitVfo;
  uint8_t customDataBits;
  uint8_t customStopBits;
  // Two single bytes precede it, so two more complete the group of four ahead of customBaudRate.
  uint8_t pad1[2];
  int32_t customBaudRate;
  uint8_t customParity;
  // A char array needs no alignment, so without these bytes myAddress would start at 10313 instead
  // of 10316.
  uint8_t pad2[3];
  // Has a getter only. It is set through Db_SetMyAddress, which accepts a name just when the own
  // address book holds it. At most 15 characters are written, so the last two bytes are zero.
  char myAddress[17];
  char recorderPath[1024];
  // Raw bytes, not text. The accessor list has no entry for them, so they are reached through
  // Db_GetConfig, and setting the defaults leaves them alone.
  uint8_t transferKeys[24];
  // The keys end at 11357 + 24 = 11381; three bytes lead to 11384 for the next int32_t.
  uint8_t pad3[3];
  int32_t transferCipherEnabled;
  int32_t emailSecure;
  // 90 characters and the NUL. Db_SetMotdText restricts the characters, so text written directly
  // into the field misses that rule.
  char motdText[91];
  char posReportText[91];
  char posReportAddress[17];
  char posReportComment[26];
  // Wider than its setter uses: 15 characters at most leave four zero bytes. The width of 19 also
  // ends the text block on a multiple of 4, so no padding field follows.
  char posReportObject[19];
  int32_t posReportUseGps;
  // Each row takes 17 bytes, of which the setter fills at most 15.
  char ambushAddresses[kDbAmbushCount][17];
  // Each row is 92 bytes and the setter keeps 90 characters, so two zero bytes close even the
  // longest text.
  char ambushAmdTexts[kDbAmbushCount][92];
  // Stored unchanged by its setter, which checks only the slot number.
  int32_t ambushTerminate[kDbAmbushCount];
  int32_t ambushEnabled;
  // 16 bytes, one less than the other address fields, so 15 characters and the NUL fill it
  // exactly.
  char rapidCallAddress[16];
  int32_t pttDelayMs;
  // The setter accepts 0 to 48 and ignores the rest, so a refused value leaves the earlier one in
  // force.
  int32_t syncVotes;
  // Accepted from 0 to 3 only, as is frameErrors.
  int32_t syncErrors;
  int32_t frameVotes;
  int32_t frameErrors;
  // Held to 0..100 by its setter rather than refused.
  int32_t scanCallLength;
  // Passing 0 to the setter stores 7, so 0 cannot be set that way. The default record holds 30.
  int32_t dbmRetries;
  int32_t dbmMaxFrameSeconds;
  int32_t dtmRetries;
  int32_t dtmMaxFrameSeconds;
  int32_t lqaTimeoutMinutes;
  // Use Db_SetSoundInterval to change it: a direct write leaves the channels' running countdowns
  // longer than the new interval.
  int32_t soundIntervalMinutes;
  int32_t resoundMinutes;
  // Not touched by Db_SetConfigDefaults, so the earlier value survives a reset to defaults.
  int32_t timeSyncAgeMinutes;
  // The three levels are percentages clamped by their setters. A write through Db_GetConfig skips
  // the clamp.
  int32_t txAudioLevel;
  int32_t rxAudioLevel;
  int32_t mxAudioLevel;
  int32_t catPort;
  int32_t pttPort;
  // This port and tunerPort are stored as given, while catPort and pttPort accept only 1 to 9.
  int32_t gpsPort;
  int32_t tunerPort;
  int32_t callAttemptsAllChannels;
  int32_t listenTimeSeconds;
  // Left as it was when the defaults are set.
  int32_t recordLimitSeconds;
  int32_t waveInDevice;
  int32_t waveOutDevice;
  int32_t tuneWords;
  int32_t soundingMode;
  int32_t micInput;
  int32_t linkBatchFiles;  // 1: linkup.bat/linkdown.bat run with the link scripts (0 where never set)
  int32_t mailFileCounter;
  int32_t listenAddress;  // IPv4, bytes in network order
  int32_t remotePort;     // low 16 bits in network byte order
  int32_t remoteEnabled;
  // Read and changed through its own trio of functions instead of the accessor list, and cleared
  // by the defaults.
  int32_t scanningActive;
  // When non-zero, the scan dwell is 200 ms whatever scanRate says.
  int32_t aqcEnabled;
  int32_t aqcBurst;
  int32_t voiceDetectEnabled;
  int32_t pollingEnabled;
  // Separate from gpsPortEnabled: the defaults clear that switch but leave this one unchanged.
  int32_t gpsEnabled;
  int32_t lqaEnabled;
  int32_t echoEnabled;
  int32_t bellsEnabled;
  int32_t allcallsEnabled;
  int32_t anycallsEnabled;
  int32_t wildcardsEnabled;
  int32_t motdEnabled;
  int32_t lpEnabled;
  // Handled like scanningActive, with a query, a set and a clear function that take no value.
  int32_t forceModeUpdate;
  int32_t radioMemoryChannels;
  int32_t linkedTwx;
  int32_t displaySoundings;
  int32_t listenCalls;
  int32_t radioMemoryUpload;  // write the channels into the TT-516's memories at set-up (0 where never set)
  int32_t frequencyDisplay;
  int32_t traceCommands;
  int32_t traceRxWords;
  int32_t traceTxWords;
  int32_t traceStates;
  int32_t traceEvents;
  int32_t traceTimers;
  int32_t traceSerial;
  // The only switch held in one byte. The generated setter casts to the field's own type for its
  // sake, so a value of 256 would be stored as 0.
  uint8_t recorderEnabled;
  // Fills the rest of the four bytes begun by recorderEnabled, so scanAntenna starts at 14172.
  uint8_t pad4[3];
  int32_t scanAntenna;  // tuner antenna while scanning: 1 ANT1, 2 ANT2, other none (0 where never set)
  int32_t voiceIdEnabled;
  int32_t rxAutoFill;
  int32_t mailGatewayEnabled;
  int32_t logToDisk;
  int32_t alarmSoundDevice;  // alarm tones: 0 desktop default, -1 plain beep, N + 1 card N (0 where never set)
  int32_t pttUseRts;
  int32_t pttUseDtr;
  int32_t muteUseRts;
  int32_t muteUseDtr;
  int32_t pttUseCat;
  int32_t gpsPortEnabled;
  int32_t tunerEnabled;
  // Copied out as a block by Db_GetDlpOptions. No setter is declared here, so a change goes
  // through Db_GetConfig.
  int32_t dlpOptions[kDbDlpOptionCount];
  int32_t modemMode;
  int32_t modemEnable;
  // This field and the next take 10 + 50 = 60 bytes together, a multiple of 4, which is why no
  // padding follows them.
  char modemDataRate[10];
  char radioDllPath[50];
  int32_t incomingCallAlarm;
  int32_t incomingAmdAlarm;
  int32_t scanCallLimitEnabled;
  // Stored independently of scanCallMaxSeconds: neither setter compares the two, so keeping them
  // in order is up to the caller. The defaults are 18 and 30.
  int32_t scanCallMinSeconds;
  int32_t scanCallMaxSeconds;
  int32_t allowAnyAddress;
  int32_t lqaChannelsOnly;
  int32_t callAttemptsBestChannel;
  int32_t chatCompression;
  int32_t googleEarthEnabled;
  int32_t resourcesHeld;
  int32_t powerUseRts;
  int32_t powerUseDtr;
  int32_t displayQrz;
  int32_t muteUseCat;
  // Unlike the tx, rx and mx levels, this and unmutedAudioLevel have plain setters that do not
  // clamp.
  int32_t mutedAudioLevel;
  int32_t unmutedAudioLevel;
  int32_t muteByLevel;
  int32_t emulationPort;
  // Has no accessor but must stay: removing it would move every later field down by four bytes.
  int32_t reserved4;
  int32_t emulationPortChanged;
  int32_t rmsBlock;
  int32_t radioServerMode;
  int32_t releaseRadio1;
  int32_t releaseRadio2;
  int32_t releaseAltPtt;
  int32_t releaseSoundDevice;
};

// The last field starts at 14440 and takes 4 bytes. The total is a multiple of 4, so the compiler
// adds no tail padding. This check also catches a field appended at the end, which the offset
// checks would miss.
static_assert(sizeof(ConfigRecord) == 14444);

// The accessor table. Each consumer passes one macro per kind:
//   INT(Name, field)         Db_GetName / Db_SetName (stores unchanged)
//   INT_GET(Name, field)     Db_GetName; the setter has a rule of its own
//   BYTE(Name, field)        Db_GetName / Db_SetName on a one-byte field
//   SWITCH(Is, Stem, field)  Db_IsIs / Db_SetIs(int) / Db_EnableStem / Db_DisableStem
//   TEXT(Name, field, max)   Db_GetName (the field) / Db_SetName (at most max characters)
//   TEXT_GET(Name, field)    Db_GetName; the setter has a rule of its own
// Field offsets are checked at the end of this header.
#define DB_CONFIG_FIELDS(INT, INT_GET, BYTE, SWITCH, TEXT, TEXT_GET)       \
  INT(ScanGroup, currentScanGroup)                                         \
  INT(ScanRate, scanRate)                                                  \
  INT(Twa, twaSeconds)                                                     \
  INT(RadioType, radioType)                                                \
  BYTE(RadioSetupFlag, radioSetupFlag)                                     \
  TEXT(CustomSetupNote, customSetupNote, 39)                               \
  BYTE(CustomRadioAddress, customRadioAddress)                             \
  INT(CustomSplitVfo, customSplitVfo)                                      \
  BYTE(CustomDataBits, customDataBits)                                     \
  BYTE(CustomStopBits, customStopBits)                                     \
  INT(CustomBaudRate, customBaudRate)                                      \
  BYTE(CustomParity, customParity)                                         \
  TEXT_GET(MyAddress, myAddress)                                           \
  TEXT(RecorderPath, recorderPath, 1023)                                   \
  SWITCH(TransferCipherEnabled, TransferCipher, transferCipherEnabled)     \
  SWITCH(EmailSecure, EmailSecure, emailSecure)                            \
  TEXT_GET(MotdText, motdText)                                             \
  TEXT(PosReportText, posReportText, 90)                                   \
  TEXT(PosReportAddress, posReportAddress, 15)                             \
  TEXT(PosReportComment, posReportComment, 25)                             \
  TEXT(PosReportObject, posReportObject, 15)                               \
  SWITCH(PosReportGps, PosReportGps, posReportUseGps)                      \
  SWITCH(AmbushEnabled, Ambush, ambushEnabled)                             \
  TEXT(RapidCallAddress, rapidCallAddress, 15)                             \
  INT(PttDelay, pttDelayMs)                                                \
  INT_GET(SyncVotes, syncVotes)                                            \
  INT_GET(SyncErrors, syncErrors)                                          \
  INT_GET(FrameVotes, frameVotes)                                          \
  INT_GET(FrameErrors, frameErrors)                                        \
  INT_GET(ScanCallLength, scanCallLength)                                  \
  INT_GET(DbmRetries, dbmRetries)                                          \
  INT(DbmMaxFrameTime, dbmMaxFrameSeconds)                                 \
  INT_GET(DtmRetries, dtmRetries)                                          \
  INT(DtmMaxFrameTime, dtmMaxFrameSeconds)                                 \
  INT_GET(LqaTimeout, lqaTimeoutMinutes)                                   \
  INT_GET(SoundInterval, soundIntervalMinutes)                             \
  INT_GET(ResoundMinutes, resoundMinutes)                                  \
  INT(TimeSyncAge, timeSyncAgeMinutes)                                     \
  INT_GET(TxAudioLevel, txAudioLevel)                                      \
  INT_GET(RxAudioLevel, rxAudioLevel)                                      \
  INT_GET(MxAudioLevel, mxAudioLevel)                                      \
  INT_GET(CatPort, catPort)                                                \
  INT_GET(PttPort, pttPort)                                                \
  INT(GpsPort, gpsPort)                                                    \
  INT(TunerPort, tunerPort)                                                \
  INT(CallAttemptsAllChannels, callAttemptsAllChannels)                    \
  INT(ListenTime, listenTimeSeconds)                                       \
  INT(RecordLimit, recordLimitSeconds)                                     \
  INT(WaveInDevice, waveInDevice)                                          \
  INT(WaveOutDevice, waveOutDevice)                                        \
  INT(TuneWords, tuneWords)                                                \
  INT(SoundingMode, soundingMode)                                          \
  INT(MicInput, micInput)                                                  \
  INT(MailFileCounter, mailFileCounter)                                    \
  INT(ListenAddress, listenAddress)                                        \
  INT(RemotePort, remotePort)                                              \
  SWITCH(RemoteEnabled, Remote, remoteEnabled)                             \
  SWITCH(AqcEnabled, Aqc, aqcEnabled)                                      \
  SWITCH(AqcBurstEnabled, AqcBurst, aqcBurst)                              \
  SWITCH(VoiceDetectEnabled, VoiceDetect, voiceDetectEnabled)              \
  SWITCH(PollingEnabled, Polling, pollingEnabled)                          \
  SWITCH(GpsEnabled, Gps, gpsEnabled)                                      \
  SWITCH(LqaEnabled, Lqa, lqaEnabled)                                      \
  SWITCH(EchoEnabled, Echo, echoEnabled)                                   \
  SWITCH(BellsEnabled, Bells, bellsEnabled)                                \
  SWITCH(AllcallEnabled, Allcall, allcallsEnabled)                         \
  SWITCH(AnycallEnabled, Anycall, anycallsEnabled)                         \
  SWITCH(WildcardEnabled, Wildcard, wildcardsEnabled)                      \
  SWITCH(MotdEnabled, Motd, motdEnabled)                                   \
  SWITCH(LpEnabled, Lp, lpEnabled)                                         \
  SWITCH(RadioMemoryChannels, RadioMemoryChannels, radioMemoryChannels)    \
  SWITCH(RadioMemoryUpload, RadioMemoryUpload, radioMemoryUpload)          \
  SWITCH(LinkedTwx, LinkedTwx, linkedTwx)                                  \
  SWITCH(DisplaySoundings, DisplaySoundings, displaySoundings)             \
  SWITCH(ListenCalls, ListenCalls, listenCalls)                            \
  SWITCH(LinkBatchFiles, LinkBatchFiles, linkBatchFiles)                  \
  INT(ScanAntenna, scanAntenna)                                            \
  INT(AlarmSoundDevice, alarmSoundDevice)                                  \
  SWITCH(FrequencyDisplay, FrequencyDisplay, frequencyDisplay)             \
  SWITCH(TraceCommands, TraceCommands, traceCommands)                      \
  SWITCH(TraceRxWords, TraceRxWords, traceRxWords)                         \
  SWITCH(TraceTxWords, TraceTxWords, traceTxWords)                         \
  SWITCH(TraceStates, TraceStates, traceStates)                            \
  SWITCH(TraceEvents, TraceEvents, traceEvents)                            \
  SWITCH(TraceTimers, TraceTimers, traceTimers)                            \
  SWITCH(TraceSerial, TraceSerial, traceSerial)                            \
  SWITCH(RecorderEnabled, Recorder, recorderEnabled)                       \
  SWITCH(VoiceIdEnabled, VoiceId, voiceIdEnabled)                          \
  SWITCH(RxAutoFill, RxAutoFill, rxAutoFill)                               \
  SWITCH(MailGatewayEnabled, MailGateway, mailGatewayEnabled)              \
  SWITCH(LogToDisk, LogToDisk, logToDisk)                                  \
  SWITCH(PttUseRts, PttUseRts, pttUseRts)                                  \
  SWITCH(PttUseDtr, PttUseDtr, pttUseDtr)                                  \
  SWITCH(MuteUseRts, MuteUseRts, muteUseRts)                               \
  SWITCH(MuteUseDtr, MuteUseDtr, muteUseDtr)                               \
  SWITCH(PttUseCat, PttUseCat, pttUseCat)                                  \
  SWITCH(GpsPortEnabled, GpsPort, gpsPortEnabled)                          \
  SWITCH(TunerEnabled, Tuner, tunerEnabled)                                \
  INT(ModemMode, modemMode)                                                \
  INT(ModemEnable, modemEnable)                                            \
  TEXT(ModemDataRate, modemDataRate, 9)                                    \
  TEXT(RadioDllPath, radioDllPath, 49)                                     \
  SWITCH(IncomingCallAlarm, IncomingCallAlarm, incomingCallAlarm)          \
  SWITCH(IncomingAmdAlarm, IncomingAmdAlarm, incomingAmdAlarm)             \
  SWITCH(ScanCallLimitEnabled, ScanCallLimit, scanCallLimitEnabled)        \
  INT(ScanCallMinSeconds, scanCallMinSeconds)                              \
  INT(ScanCallMaxSeconds, scanCallMaxSeconds)                              \
  SWITCH(AllowAnyAddress, AllowAnyAddress, allowAnyAddress)                \
  SWITCH(LqaChannelsOnly, LqaChannelsOnly, lqaChannelsOnly)                \
  INT(CallAttemptsBestChannel, callAttemptsBestChannel)                    \
  SWITCH(ChatCompression, ChatCompression, chatCompression)                \
  SWITCH(GoogleEarthEnabled, GoogleEarth, googleEarthEnabled)              \
  INT(ResourcesHeld, resourcesHeld)                                        \
  SWITCH(PowerUseRts, PowerUseRts, powerUseRts)                            \
  SWITCH(PowerUseDtr, PowerUseDtr, powerUseDtr)                            \
  SWITCH(DisplayQrzEnabled, DisplayQrz, displayQrz)                        \
  SWITCH(MuteUseCat, MuteUseCat, muteUseCat)                               \
  INT(MutedAudioLevel, mutedAudioLevel)                                    \
  INT(UnmutedAudioLevel, unmutedAudioLevel)                                \
  SWITCH(MuteByLevel, MuteByLevel, muteByLevel)                            \
  INT(EmulationPort, emulationPort)                                        \
  SWITCH(EmulationPortChanged, EmulationPortChanged, emulationPortChanged) \
  SWITCH(RmsBlock, RmsBlock, rmsBlock)                                     \
  SWITCH(RadioServerMode, RadioServerMode, radioServerMode)                \
  SWITCH(ReleaseRadio1, ReleaseRadio1, releaseRadio1)                      \
  SWITCH(ReleaseRadio2, ReleaseRadio2, releaseRadio2)                      \
  SWITCH(ReleaseAltPtt, ReleaseAltPtt, releaseAltPtt)                      \
  SWITCH(ReleaseSoundDevice, ReleaseSoundDevice, releaseSoundDevice)

// Each declaration macro must produce the same signatures as its counterpart in db_config.cpp;
// otherwise the generated definitions would not belong to these declarations.
#define DB_DECLARE_INT(Name, field) \
  int Db_Get##Name();               \
  void Db_Set##Name(int value);
// Declares no setter, so a field of this kind needs one written by hand, or none if it is not to
// be set by name.
#define DB_DECLARE_INT_GET(Name, field) int Db_Get##Name();
// Takes two names because query and action read differently: GpsPortEnabled with GpsPort gives
// Db_IsGpsPortEnabled, Db_SetGpsPortEnabled, Db_EnableGpsPort and Db_DisableGpsPort.
#define DB_DECLARE_SWITCH(Is, Stem, field) \
  int Db_Is##Is();                         \
  void Db_Set##Is(int value);              \
  void Db_Enable##Stem();                  \
  void Db_Disable##Stem();
// The limit max is unused here; it matters only where the setter is defined, but every consumer
// must accept the same three arguments.
#define DB_DECLARE_TEXT(Name, field, max) \
  char *Db_Get##Name();                   \
  void Db_Set##Name(const char *text);
#define DB_DECLARE_TEXT_GET(Name, field) char *Db_Get##Name();
// Byte fields use the INT macro here because callers see int either way; the narrowing to 8 bits
// happens in the definition. A new kind of field needs a new macro parameter here and in
// db_config.cpp.
DB_CONFIG_FIELDS(DB_DECLARE_INT, DB_DECLARE_INT_GET, DB_DECLARE_INT, DB_DECLARE_SWITCH,
                 DB_DECLARE_TEXT, DB_DECLARE_TEXT_GET)
#undef DB_DECLARE_INT
#undef DB_DECLARE_INT_GET
#undef DB_DECLARE_SWITCH
#undef DB_DECLARE_TEXT
#undef DB_DECLARE_TEXT_GET

// The record inside the image (never null); callers may change fields directly.
ConfigRecord *Db_GetConfig();
// Works in place and does not cover the whole record: the own address and recorder path, for
// example, stay as they are.
void Db_SetConfigDefaults();

// Accessors with rules of their own.
int Db_GetScanDwellMs();         // 200 with AQC-ALE, else by scan rate 1000/500/200
// The remote-control port and listen address as numbers, stored in the
// record's byte order (network order): the port 4000 is the bytes 0F A0 00 00.
int Db_GetRemotePortNumber();
// Keeps the low 16 bits only, so the caller should pass 0 to 65535.
void Db_SetRemotePortNumber(int port);
// The parameter is really a pointer, so the size 4 is not enforced: the caller must supply four
// readable bytes.
void Db_SetListenAddressBytes(const uint8_t bytes[4]);  // first number first
void Db_SetTxAudioLevel(int v);  // percent: held to 0..100
void Db_SetRxAudioLevel(int v);
void Db_SetMxAudioLevel(int v);
void Db_SetScanCallLength(int v);  // clamped to 0..100
void Db_SetSyncErrors(int v);      // above 3 refused
// As with the sync limit, a refused value leaves the old setting and nothing is reported.
void Db_SetFrameErrors(int v);
void Db_SetSyncVotes(int v);       // above 48 refused
void Db_SetFrameVotes(int v);
// Negative counts are not corrected.
void Db_SetDbmRetries(int v);      // 0 stored as 7
void Db_SetDtmRetries(int v);
void Db_SetCatPort(int v);         // 1..9 only
// Any other number is ignored and the former port stays.
void Db_SetPttPort(int v);
void Db_SetLqaTimeout(int v);      // 0 stored as 180
void Db_SetResoundMinutes(int v);  // 0 stored as 4
void Db_SetSoundInterval(int minutes);  // also limits the channels' countdowns
// A null text empties the message. The text must not lie in the field itself, which is cleared
// before it is read.
void Db_SetMotdText(const char *text);  // upper-cased, outside the 64-set as '?'
// dest needs room for 44 bytes; a null dest is ignored.
void Db_GetDlpOptions(int32_t *dest);   // the 11 ints
int Db_IsScanningActive();
void Db_SetScanningActive();
void Db_ClearScanningActive();
int Db_IsForceModeUpdate();
void Db_SetForceModeUpdate();
void Db_ClearForceModeUpdate();

// Table fields; slots out of range give null or change nothing.
char *Db_GetGroupLabel(int group);
// Keeps up to 639 characters; a null text empties the label.
void Db_SetGroupLabel(int group, const char *text);
char *Db_GetAmbushAddress(int slot);
// Keeps up to 15 characters of the address.
void Db_SetAmbushAddress(int slot, const char *text);
char *Db_GetAmbushAmdText(int slot);
// Keeps up to 90 characters, and a null text empties the entry.
void Db_SetAmbushAmdText(int slot, const char *text);
// Returns 0 for a slot out of range, the same as for a stored 0.
int Db_GetAmbushTerminate(int slot);
void Db_SetAmbushTerminate(int slot, int value);

// One check for each field, in record order. When one fails, the first failing line points at the
// place where the layout changed, since all later offsets shift with it.
static_assert(offsetof(ConfigRecord, currentScanGroup) == 0);
static_assert(offsetof(ConfigRecord, groupLabels) == 4);
// Follows from the label table: 4 + 16 * 640 = 10244.
static_assert(offsetof(ConfigRecord, scanRate) == 10244);
static_assert(offsetof(ConfigRecord, twaSeconds) == 10248);
static_assert(offsetof(ConfigRecord, radioType) == 10252);
static_assert(offsetof(ConfigRecord, radioSetupFlag) == 10256);
// Odd on purpose: char arrays need no alignment, so the note directly follows the one-byte flag.
static_assert(offsetof(ConfigRecord, customSetupNote) == 10257);
static_assert(offsetof(ConfigRecord, customRadioAddress) == 10297);
static_assert(offsetof(ConfigRecord, pad0) == 10298);
static_assert(offsetof(ConfigRecord, customSplitVfo) == 10300);
static_assert(offsetof(ConfigRecord, customDataBits) == 10304);
static_assert(offsetof(ConfigRecord, customStopBits) == 10305);
static_assert(offsetof(ConfigRecord, pad1) == 10306);
static_assert(offsetof(ConfigRecord, customBaudRate) == 10308);
static_assert(offsetof(ConfigRecord, customParity) == 10312);
static_assert(offsetof(ConfigRecord, pad2) == 10313);
static_assert(offsetof(ConfigRecord, myAddress) == 10316);
static_assert(offsetof(ConfigRecord, recorderPath) == 10333);
// 10316 + 17 for the own address gives 10333, and 1024 bytes of path lead to 11357.
static_assert(offsetof(ConfigRecord, transferKeys) == 11357);
static_assert(offsetof(ConfigRecord, pad3) == 11381);
static_assert(offsetof(ConfigRecord, transferCipherEnabled) == 11384);
static_assert(offsetof(ConfigRecord, emailSecure) == 11388);
static_assert(offsetof(ConfigRecord, motdText) == 11392);
static_assert(offsetof(ConfigRecord, posReportText) == 11483);
static_assert(offsetof(ConfigRecord, posReportAddress) == 11574);
static_assert(offsetof(ConfigRecord, posReportComment) == 11591);
static_assert(offsetof(ConfigRecord, posReportObject) == 11617);
// 11617 + 19 = 11636, already divisible by 4.
static_assert(offsetof(ConfigRecord, posReportUseGps) == 11636);
static_assert(offsetof(ConfigRecord, ambushAddresses) == 11640);
// 20 addresses of 17 bytes: 11640 + 340 = 11980.
static_assert(offsetof(ConfigRecord, ambushAmdTexts) == 11980);
// 20 texts of 92 bytes: 11980 + 1840 = 13820. A different ambush count or text width would show up
// here.
static_assert(offsetof(ConfigRecord, ambushTerminate) == 13820);
static_assert(offsetof(ConfigRecord, ambushEnabled) == 13900);
static_assert(offsetof(ConfigRecord, rapidCallAddress) == 13904);
// From here to recorderEnabled each field is an int32_t, so the offsets rise by 4.
static_assert(offsetof(ConfigRecord, pttDelayMs) == 13920);
static_assert(offsetof(ConfigRecord, syncVotes) == 13924);
static_assert(offsetof(ConfigRecord, syncErrors) == 13928);
static_assert(offsetof(ConfigRecord, frameVotes) == 13932);
static_assert(offsetof(ConfigRecord, frameErrors) == 13936);
static_assert(offsetof(ConfigRecord, scanCallLength) == 13940);
static_assert(offsetof(ConfigRecord, dbmRetries) == 13944);
static_assert(offsetof(ConfigRecord, dbmMaxFrameSeconds) == 13948);
static_assert(offsetof(ConfigRecord, dtmRetries) == 13952);
static_assert(offsetof(ConfigRecord, dtmMaxFrameSeconds) == 13956);
static_assert(offsetof(ConfigRecord, lqaTimeoutMinutes) == 13960);
static_assert(offsetof(ConfigRecord, soundIntervalMinutes) == 13964);
static_assert(offsetof(ConfigRecord, resoundMinutes) == 13968);
static_assert(offsetof(ConfigRecord, timeSyncAgeMinutes) == 13972);
static_assert(offsetof(ConfigRecord, txAudioLevel) == 13976);
static_assert(offsetof(ConfigRecord, rxAudioLevel) == 13980);
static_assert(offsetof(ConfigRecord, mxAudioLevel) == 13984);
static_assert(offsetof(ConfigRecord, catPort) == 13988);
static_assert(offsetof(ConfigRecord, pttPort) == 13992);
static_assert(offsetof(ConfigRecord, gpsPort) == 13996);
static_assert(offsetof(ConfigRecord, tunerPort) == 14000);
static_assert(offsetof(ConfigRecord, callAttemptsAllChannels) == 14004);
static_assert(offsetof(ConfigRecord, listenTimeSeconds) == 14008);
static_assert(offsetof(ConfigRecord, recordLimitSeconds) == 14012);
static_assert(offsetof(ConfigRecord, waveInDevice) == 14016);
static_assert(offsetof(ConfigRecord, waveOutDevice) == 14020);
static_assert(offsetof(ConfigRecord, tuneWords) == 14024);
static_assert(offsetof(ConfigRecord, soundingMode) == 14028);
static_assert(offsetof(ConfigRecord, micInput) == 14032);
static_assert(offsetof(ConfigRecord, linkBatchFiles) == 14036);
static_assert(offsetof(ConfigRecord, mailFileCounter) == 14040);
static_assert(offsetof(ConfigRecord, listenAddress) == 14044);
static_assert(offsetof(ConfigRecord, remotePort) == 14048);
static_assert(offsetof(ConfigRecord, remoteEnabled) == 14052);
static_assert(offsetof(ConfigRecord, scanningActive) == 14056);
static_assert(offsetof(ConfigRecord, aqcEnabled) == 14060);
static_assert(offsetof(ConfigRecord, aqcBurst) == 14064);
static_assert(offsetof(ConfigRecord, voiceDetectEnabled) == 14068);
static_assert(offsetof(ConfigRecord, pollingEnabled) == 14072);
static_assert(offsetof(ConfigRecord, gpsEnabled) == 14076);
static_assert(offsetof(ConfigRecord, lqaEnabled) == 14080);
static_assert(offsetof(ConfigRecord, echoEnabled) == 14084);
static_assert(offsetof(ConfigRecord, bellsEnabled) == 14088);
static_assert(offsetof(ConfigRecord, allcallsEnabled) == 14092);
static_assert(offsetof(ConfigRecord, anycallsEnabled) == 14096);
static_assert(offsetof(ConfigRecord, wildcardsEnabled) == 14100);
static_assert(offsetof(ConfigRecord, motdEnabled) == 14104);
static_assert(offsetof(ConfigRecord, lpEnabled) == 14108);
static_assert(offsetof(ConfigRecord, forceModeUpdate) == 14112);
static_assert(offsetof(ConfigRecord, radioMemoryChannels) == 14116);
static_assert(offsetof(ConfigRecord, linkedTwx) == 14120);
static_assert(offsetof(ConfigRecord, displaySoundings) == 14124);
static_assert(offsetof(ConfigRecord, listenCalls) == 14128);
static_assert(offsetof(ConfigRecord, radioMemoryUpload) == 14132);
static_assert(offsetof(ConfigRecord, frequencyDisplay) == 14136);
static_assert(offsetof(ConfigRecord, traceCommands) == 14140);
static_assert(offsetof(ConfigRecord, traceRxWords) == 14144);
static_assert(offsetof(ConfigRecord, traceTxWords) == 14148);
static_assert(offsetof(ConfigRecord, traceStates) == 14152);
static_assert(offsetof(ConfigRecord, traceEvents) == 14156);
static_assert(offsetof(ConfigRecord, traceTimers) == 14160);
static_assert(offsetof(ConfigRecord, traceSerial) == 14164);
static_assert(offsetof(ConfigRecord, recorderEnabled) == 14168);
static_assert(offsetof(ConfigRecord, pad4) == 14169);
static_assert(offsetof(ConfigRecord, scanAntenna) == 14172);
static_assert(offsetof(ConfigRecord, voiceIdEnabled) == 14176);
static_assert(offsetof(ConfigRecord, rxAutoFill) == 14180);
static_assert(offsetof(ConfigRecord, mailGatewayEnabled) == 14184);
static_assert(offsetof(ConfigRecord, logToDisk) == 14188);
static_assert(offsetof(ConfigRecord, alarmSoundDevice) == 14192);
static_assert(offsetof(ConfigRecord, pttUseRts) == 14196);
static_assert(offsetof(ConfigRecord, pttUseDtr) == 14200);
static_assert(offsetof(ConfigRecord, muteUseRts) == 14204);
static_assert(offsetof(ConfigRecord, muteUseDtr) == 14208);
static_assert(offsetof(ConfigRecord, pttUseCat) == 14212);
static_assert(offsetof(ConfigRecord, gpsPortEnabled) == 14216);
static_assert(offsetof(ConfigRecord, tunerEnabled) == 14220);
static_assert(offsetof(ConfigRecord, dlpOptions) == 14224);
// The options take 11 * 4 = 44 bytes: 14224 + 44 = 14268.
static_assert(offsetof(ConfigRecord, modemMode) == 14268);
static_assert(offsetof(ConfigRecord, modemEnable) == 14272);
static_assert(offsetof(ConfigRecord, modemDataRate) == 14276);
static_assert(offsetof(ConfigRecord, radioDllPath) == 14286);
// Back on a multiple of 4 after the two text fields: 14286 + 50 = 14336.
static_assert(offsetof(ConfigRecord, incomingCallAlarm) == 14336);
static_assert(offsetof(ConfigRecord, incomingAmdAlarm) == 14340);
static_assert(offsetof(ConfigRecord, scanCallLimitEnabled) == 14344);
static_assert(offsetof(ConfigRecord, scanCallMinSeconds) == 14348);
static_assert(offsetof(ConfigRecord, scanCallMaxSeconds) == 14352);
static_assert(offsetof(ConfigRecord, allowAnyAddress) == 14356);
static_assert(offsetof(ConfigRecord, lqaChannelsOnly) == 14360);
static_assert(offsetof(ConfigRecord, callAttemptsBestChannel) == 14364);
static_assert(offsetof(ConfigRecord, chatCompression) == 14368);
static_assert(offsetof(ConfigRecord, googleEarthEnabled) == 14372);
static_assert(offsetof(ConfigRecord, resourcesHeld) == 14376);
static_assert(offsetof(ConfigRecord, powerUseRts) == 14380);
static_assert(offsetof(ConfigRecord, powerUseDtr) == 14384);
static_assert(offsetof(ConfigRecord, displayQrz) == 14388);
static_assert(offsetof(ConfigRecord, muteUseCat) == 14392);
static_assert(offsetof(ConfigRecord, mutedAudioLevel) == 14396);
static_assert(offsetof(ConfigRecord, unmutedAudioLevel) == 14400);
static_assert(offsetof(ConfigRecord, muteByLevel) == 14404);
static_assert(offsetof(ConfigRecord, emulationPort) == 14408);
static_assert(offsetof(ConfigRecord, reserved4) == 14412);
static_assert(offsetof(ConfigRecord, emulationPortChanged) == 14416);
static_assert(offsetof(ConfigRecord, rmsBlock) == 14420);
static_assert(offsetof(ConfigRecord, radioServerMode) == 14424);
static_assert(offsetof(ConfigRecord, releaseRadio1) == 14428);
static_assert(offsetof(ConfigRecord, releaseRadio2) == 14432);
static_assert(offsetof(ConfigRecord, releaseAltPtt) == 14436);
// With its 4 bytes this field ends at 14444, the record size asserted above.
static_assert(offsetof(ConfigRecord, releaseSoundDevice) == 14440);
