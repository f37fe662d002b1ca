// The ALE engine's context over the station's own modules, and the
// station's engine working in it.
#pragma once
#include "ale/engine/ale_engine.h"
#include "ale/session/context.h"

// The station's form of AleContext, handed to the AleEngine when it is made. It has no data
// members and no constructor of its own, so it can be created before the database is open, and a
// second instance would act on the same station. Each method is marked override: a signature that
// no longer matches AleContext fails to compile, so a change there has to be repeated here and in
// the .cpp.
class StationAleContext : public AleContext {
 public:
  void Print(const char *text) override;
  OtherAddressRecord *AddOtherAddress(const OtherAddressRecord *record) override;
  int ChannelInScanGroup(int channel) override;
  void ClearScanningActive() override;
  int CountGroupChannels() override;
  // This lookup and FindNetByPrefix are separate database searches. Neither falls back on the
  // other, so a caller that wants a prefix match after a failed name search has to ask for it.
  NetAddressRecord *FindNetAddress(const char *name) override;
  NetAddressRecord *FindNetByPrefix(const char *name) override;
  OtherAddressRecord *FindOtherAddress(const char *name) override;
  OwnAddressRecord *FindOwnAddress(const char *name) override;
  char *GetAmbushAddress(int slot) override;
  char *GetAmbushAmdText(int slot) override;
  int GetAmbushTerminate(int slot) override;
  int GetCallAttemptsAllChannels() override;
  int GetCallAttemptsBestChannel() override;
  ChannelRecord *GetChannel(int channel) override;
  int GetCurrentChannel() override;
  // DBM and DTM have their own frame time and retry settings. Like the other settings they are
  // asked of the database at each call and not remembered here.
  int GetDbmMaxFrameTime() override;
  int GetDbmRetries() override;
  int GetDtmMaxFrameTime() override;
  int GetDtmRetries() override;
  int GetFrameErrors() override;
  int GetFrameVotes() override;
  int GetListenTime() override;
  LpKeySlot *GetLpKey(int slot) override;
  char *GetMotdText() override;
  OtherAddressRecord *GetOtherAddress(int slot) override;
  OwnAddressRecord *GetOwnAddress(int slot) override;
  char *GetPosReportAddress() override;
  char *GetPosReportComment() override;
  char *GetPosReportObject() override;
  char *GetPosReportText() override;
  int GetPttDelay() override;
  char *GetRapidCallAddress() override;
  int GetRecordLimit() override;
  int GetResourcesHeld() override;
  int GetScanCallLength() override;
  // The scan call limits are in seconds, while the dwell and the timer methods are in
  // milliseconds: a limit of 30 has to be given to Start as 30000.
  int GetScanCallMaxSeconds() override;
  int GetScanCallMinSeconds() override;
  int GetScanDwellMs() override;
  int GetScanGroup() override;
  int GetSoundingMode() override;
  int GetSyncErrors() override;
  int GetSyncVotes() override;
  int GetTimeQuality() override;
  int GetTuneWords() override;
  int GetTwa() override;
  int IsAllcallEnabled() override;
  int IsAllowAnyAddress() override;
  int IsAmbushEnabled() override;
  int IsAnycallEnabled() override;
  int IsAqcBurstEnabled() override;
  int IsAqcEnabled() override;
  int IsDisplayQrzEnabled() override;
  int IsLinkedTwx() override;
  int IsListenCalls() override;
  int IsLpEnabled() override;
  int IsLqaChannelsOnly() override;
  int IsLqaEnabled() override;
  int IsMotdEnabled() override;
  int IsPosReportGps() override;
  int IsRecorderEnabled() override;
  int IsScanCallLimitEnabled() override;
  int IsScanningActive() override;
  int IsTraceCommands() override;
  int IsTraceEvents() override;
  int IsTraceRxWords() override;
  int IsTraceStates() override;
  int IsTraceTimers() override;
  int IsTraceTxWords() override;
  int IsWildcardEnabled() override;
  void RestartSoundingCountdown() override;
  void SetAmbushAddress(int slot, const char *text) override;
  void SetAmbushAmdText(int slot, const char *text) override;
  void SetAmbushTerminate(int slot, int value) override;
  int SetCurrentChannel(int channel) override;
  void SetScanningActive() override;
  DbSoundingDue SoundingTick() override;
  void StoreAmd(const AmdStoreEntry *entry) override;
  void StoreChannel(const ChannelRecord *record) override;
  void StoreLqa(const char *address, int channel, int sinad, int ber, int noise) override;
  // Unlike StoreLqa this takes no noise figure, and it goes to a database function of its own, so
  // the two are not interchangeable.
  void StoreReportedLqa(const char *address, int channel, int sinad, int ber) override;
  // The time is unsigned: a negative int passed here or to Start is converted without an error, -1
  // becoming 4294967295 ms, or about 49 days. A computed delay must be kept from going below zero
  // by the caller.
  void Extend(int id, unsigned ms) override;
  void Start(int id, unsigned ms) override;
  void StartScanCountdown() override;
  // Takes a signed time, unlike Start and Extend, and has a lower bound on the countdown it sets.
  void StartScanCountdownFor(int ms) override;
  bool IsRunning(int id) override;
  void Stop(int id) override;
  void StopScanCountdown() override;
  void AmdReceived(const AmdStoreEntry *entry) override;
  // The AQC form needs the text and the state of its CRC beside the entry; AmdReceived shows a
  // message from the entry alone.
  void AqcAmdReceived(const AmdStoreEntry *entry, const char *text, int crcState) override;
  void AqcSoundingTisLine(const char *from, int ber, int sn, int noise) override;
  void AqcSoundingTwsLine(const char *from, int ber, int sn, int noise) override;
  void CallTisLine(const char *to, const char *from, int ber, int sn, const char *amdText) override;
  void CallTwsLine(const char *to, const char *from, int ber, int sn, const char *amdText) override;
  void ChannelNotInUse() override;
  void EventAck(const char *address) override;
  void EventAmbushed(const char *address) override;
  void EventAqcLinked(const char *address) override;
  // Here and in EventFailed one string stands for the addresses of the whole call, where
  // EventLinked and EventCleared take a single address.
  void EventCalling(const char *addresses) override;
  void EventCleared(const char *address) override;
  void EventDbmFail() override;
  void EventDtmFail() override;
  void EventFailed(const char *addresses) override;
  void EventLinked(const char *address) override;
  void EventMsgSent(const char *address) override;
  void EventNak(const char *address) override;
  void EventOperatorAck(const char *address) override;
  void EventOperatorNak(const char *address) override;
  void EventPolled(const char *address) override;
  void EventRespond(const char *address) override;
  void EventSendOperatorAck(const char *address) override;
  void EventTimeOut(const char *address) override;
  void EventUnknownAddress(const char *address) override;
  void NoHandshake() override;
  void NoSoundCardForCall(const char *why) override;
  void PrintDataBlock(const uint8_t *bytes, int count) override;
  void ReceivedTextHeader(const char *kind, const char *sender) override;
  void ScanningStarted() override;
  void ScanningStopped() override;
  // The one display method with a result: the display's answer is passed back, so a caller can act
  // on it, where the other display methods report nothing.
  bool ShowState(int linkState) override;
  void SoundingTisLine(const char *from, int ber, int sn) override;
  void SoundingTwsLine(const char *from, int ber, int sn) override;
  void UnknownOtherAddress(const char *name) override;
  // Goes to the status module, not to the display functions that print the event lines, so it is
  // no substitute for Print.
  void PostAleModeText(const char *text) override;
};

// The station's context.
StationAleContext &Station_AleContext();

// Makes the station's ALE engine, in the station's context, and installs it
// for every thread; once made, it is found. The station's start-up runs this
// first (App_Main before the desktop's window reads the link state,
// Engine_Start for a host that starts the engine by itself), a test program's
// main before its tests. The engine lives as long as the program: the
// station's threads may run it to the end.
AleEngine &Station_StartAleEngine();
// The station's engine (started if it was not).
inline AleEngine &Station_AleEngine() { return Station_StartAleEngine(); }
