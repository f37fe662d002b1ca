// What the ALE engine asks of the station around it: the database, the soft
// timers and the console. An engine is given one when it is made; the
// station's (station/ale_context.h) is the real modules, a test's may keep
// timers, console lines and an identity of its own. The methods are the
// station modules' functions of the same names (Db_GetChannel is GetChannel,
// Timer_Start is Start, Display_EventLinked is EventLinked).
#pragma once
#include <cstdint>

#include "core/db/db.h"

class AleDatabase {
 public:
  virtual ~AleDatabase() = default;
  virtual OtherAddressRecord *AddOtherAddress(const OtherAddressRecord *record) = 0;
  virtual int ChannelInScanGroup(int channel) = 0;
  virtual void ClearScanningActive() = 0;
  virtual int CountGroupChannels() = 0;
  virtual NetAddressRecord *FindNetAddress(const char *name) = 0;
  virtual NetAddressRecord *FindNetByPrefix(const char *name) = 0;
  virtual OtherAddressRecord *FindOtherAddress(const char *name) = 0;
  virtual OwnAddressRecord *FindOwnAddress(const char *name) = 0;
  virtual char *GetAmbushAddress(int slot) = 0;
  virtual char *GetAmbushAmdText(int slot) = 0;
  virtual int GetAmbushTerminate(int slot) = 0;
  virtual int GetCallAttemptsAllChannels() = 0;
  virtual int GetCallAttemptsBestChannel() = 0;
  virtual ChannelRecord *GetChannel(int channel) = 0;
  virtual int GetCurrentChannel() = 0;
  virtual int GetDbmMaxFrameTime() = 0;
  virtual int GetDbmRetries() = 0;
  virtual int GetDtmMaxFrameTime() = 0;
  virtual int GetDtmRetries() = 0;
  virtual int GetFrameErrors() = 0;
  virtual int GetFrameVotes() = 0;
  virtual int GetListenTime() = 0;
  virtual LpKeySlot *GetLpKey(int slot) = 0;
  virtual char *GetMotdText() = 0;
  virtual OtherAddressRecord *GetOtherAddress(int slot) = 0;
  virtual OwnAddressRecord *GetOwnAddress(int slot) = 0;
  virtual char *GetPosReportAddress() = 0;
  virtual char *GetPosReportComment() = 0;
  virtual char *GetPosReportObject() = 0;
  virtual char *GetPosReportText() = 0;
  virtual int GetPttDelay() = 0;
  virtual char *GetRapidCallAddress() = 0;
  virtual int GetRecordLimit() = 0;
  virtual int GetResourcesHeld() = 0;
  virtual int GetScanCallLength() = 0;
  virtual int GetScanCallMaxSeconds() = 0;
  virtual int GetScanCallMinSeconds() = 0;
  virtual int GetScanDwellMs() = 0;
  virtual int GetScanGroup() = 0;
  virtual int GetSoundingMode() = 0;
  virtual int GetSyncErrors() = 0;
  virtual int GetSyncVotes() = 0;
  virtual int GetTimeQuality() = 0;
  virtual int GetTuneWords() = 0;
  virtual int GetTwa() = 0;
  virtual int IsAllcallEnabled() = 0;
  virtual int IsAllowAnyAddress() = 0;
  virtual int IsAmbushEnabled() = 0;
  virtual int IsAnycallEnabled() = 0;
  virtual int IsAqcBurstEnabled() = 0;
  virtual int IsAqcEnabled() = 0;
  virtual int IsDisplayQrzEnabled() = 0;
  virtual int IsLinkedTwx() = 0;
  virtual int IsListenCalls() = 0;
  virtual int IsLpEnabled() = 0;
  virtual int IsLqaChannelsOnly() = 0;
  virtual int IsLqaEnabled() = 0;
  virtual int IsMotdEnabled() = 0;
  virtual int IsPosReportGps() = 0;
  virtual int IsRecorderEnabled() = 0;
  virtual int IsScanCallLimitEnabled() = 0;
  virtual int IsScanningActive() = 0;
  virtual int IsTraceCommands() = 0;
  virtual int IsTraceEvents() = 0;
  virtual int IsTraceRxWords() = 0;
  virtual int IsTraceStates() = 0;
  virtual int IsTraceTimers() = 0;
  virtual int IsTraceTxWords() = 0;
  virtual int IsWildcardEnabled() = 0;
  virtual void RestartSoundingCountdown() = 0;
  virtual void SetAmbushAddress(int slot, const char *text) = 0;
  virtual void SetAmbushAmdText(int slot, const char *text) = 0;
  virtual void SetAmbushTerminate(int slot, int value) = 0;
  virtual int SetCurrentChannel(int channel) = 0;
  virtual void SetScanningActive() = 0;
  virtual DbSoundingDue SoundingTick() = 0;
  virtual void StoreAmd(const AmdStoreEntry *entry) = 0;
  virtual void StoreChannel(const ChannelRecord *record) = 0;
  virtual void StoreLqa(const char *address, int channel, int sinad, int ber, int noise) = 0;
  virtual void StoreReportedLqa(const char *address, int channel, int sinad, int ber) = 0;
};

// The soft timers: `id` is the event a timer posts when it runs out.
class AleTimers {
 public:
  virtual ~AleTimers() = default;
  virtual void Extend(int id, unsigned ms) = 0;
  virtual void Start(int id, unsigned ms) = 0;
  virtual void StartScanCountdown() = 0;
  // The scan countdown for `ms` instead of the dwell (a dwell held a little longer).
  virtual void StartScanCountdownFor(int ms) = 0;
  virtual void Stop(int id) = 0;
  virtual void StopScanCountdown() = 0;
  virtual bool IsRunning(int id) = 0;
};

// The operator's console: plain text and the event lines.
class AleConsole {
 public:
  virtual ~AleConsole() = default;
  virtual void Print(const char *text) = 0;
  virtual void AmdReceived(const AmdStoreEntry *entry) = 0;
  virtual void AqcAmdReceived(const AmdStoreEntry *entry, const char *text, int crcState) = 0;
  virtual void AqcSoundingTisLine(const char *from, int ber, int sn, int noise) = 0;
  virtual void AqcSoundingTwsLine(const char *from, int ber, int sn, int noise) = 0;
  virtual void CallTisLine(const char *to, const char *from, int ber, int sn, const char *amdText) = 0;
  virtual void CallTwsLine(const char *to, const char *from, int ber, int sn, const char *amdText) = 0;
  virtual void ChannelNotInUse() = 0;
  virtual void EventAck(const char *address) = 0;
  virtual void EventAmbushed(const char *address) = 0;
  virtual void EventAqcLinked(const char *address) = 0;
  virtual void EventCalling(const char *addresses) = 0;
  virtual void EventCleared(const char *address) = 0;
  virtual void EventDbmFail() = 0;
  virtual void EventDtmFail() = 0;
  virtual void EventFailed(const char *addresses) = 0;
  virtual void EventLinked(const char *address) = 0;
  virtual void EventMsgSent(const char *address) = 0;
  virtual void EventNak(const char *address) = 0;
  virtual void EventOperatorAck(const char *address) = 0;
  virtual void EventOperatorNak(const char *address) = 0;
  virtual void EventPolled(const char *address) = 0;
  virtual void EventRespond(const char *address) = 0;
  virtual void EventSendOperatorAck(const char *address) = 0;
  virtual void EventTimeOut(const char *address) = 0;
  virtual void EventUnknownAddress(const char *address) = 0;
  virtual void NoHandshake() = 0;
  virtual void NoSoundCardForCall(const char *why) = 0;
  virtual void PrintDataBlock(const uint8_t *bytes, int count) = 0;
  // The line a received text ("DTM", "DBM") begins with, naming its sender.
  virtual void ReceivedTextHeader(const char *kind, const char *sender) = 0;
  virtual void ScanningStarted() = 0;
  virtual void ScanningStopped() = 0;
  virtual bool ShowState(int linkState) = 0;
  virtual void SoundingTisLine(const char *from, int ber, int sn) = 0;
  virtual void SoundingTwsLine(const char *from, int ber, int sn) = 0;
  virtual void UnknownOtherAddress(const char *name) = 0;
  virtual void PostAleModeText(const char *text) = 0;
};

class AleContext : public AleDatabase, public AleTimers, public AleConsole {};

// The context of the engine in charge.
AleContext &Ale_Context();
inline AleDatabase &Ale_Db() { return Ale_Context(); }
inline AleTimers &Ale_Timers() { return Ale_Context(); }
inline AleConsole &Ale_Console() { return Ale_Context(); }
// Formats a console text (printf rules) for the engine's console.
void Ale_Print(const char *format, ...) __attribute__((format(printf, 1, 2)));
