/*
 * Carries the ALE engine's requests to the station's database, soft timers, display and status,
 * and builds the one engine that makes them. A call runs on the caller's thread and goes straight
 * through: arguments and results are handed on as they are, with no lock, copy or check added,
 * except in StartScanCountdownFor, which turns milliseconds into countdown blocks. The object
 * keeps no state of its own, so what the engine sets goes into the same modules the rest of the
 * station reads. Station_StartAleEngine first gets the context from Station_AleContext, then makes
 * the engine over it and installs it.
 */
#include "station/ale_context.h"

#include "core/db/db.h"
#include "core/display/display.h"
#include "core/display/event_lines.h"
#include "core/display/listings.h"
#include "core/soft_timer.h"

// The text is the argument of "%s", never the format itself: a text holding "%d" would otherwise
// make the printer read an argument that was not passed.
void StationAleContext::Print(const char *text) { Display_Print("%s", text); }
// The same Db_AddOtherAddress serves the operator's ADD in the API dispatcher, so a station added
// by the engine and one added by hand go in the same way. The returned pointer, null included,
// goes back unchanged.
OtherAddressRecord *StationAleContext::AddOtherAddress(const OtherAddressRecord *record) { return Db_AddOtherAddress(record); }
int StationAleContext::ChannelInScanGroup(int channel) { return Db_ChannelInScanGroup(channel); }
void StationAleContext::ClearScanningActive() { Db_ClearScanningActive(); }
int StationAleContext::CountGroupChannels() { return Db_CountGroupChannels(); }
NetAddressRecord *StationAleContext::FindNetAddress(const char *name) { return Db_FindNetAddress(name); }
NetAddressRecord *StationAleContext::FindNetByPrefix(const char *name) { return Db_FindNetByPrefix(name); }
OtherAddressRecord *StationAleContext::FindOtherAddress(const char *name) { return Db_FindOtherAddress(name); }
OwnAddressRecord *StationAleContext::FindOwnAddress(const char *name) { return Db_FindOwnAddress(name); }
// The text getters hand back the very pointer the database gave. Nothing is copied here, so how
// long the text stays valid is settled by the database, not by this object.
char *StationAleContext::GetAmbushAddress(int slot) { return Db_GetAmbushAddress(slot); }
char *StationAleContext::GetAmbushAmdText(int slot) { return Db_GetAmbushAmdText(slot); }
int StationAleContext::GetAmbushTerminate(int slot) { return Db_GetAmbushTerminate(slot); }
int StationAleContext::GetCallAttemptsAllChannels() { return Db_GetCallAttemptsAllChannels(); }
int StationAleContext::GetCallAttemptsBestChannel() { return Db_GetCallAttemptsBestChannel(); }
ChannelRecord *StationAleContext::GetChannel(int channel) { return Db_GetChannel(channel); }
int StationAleContext::GetCurrentChannel() { return Db_GetCurrentChannel(); }
int StationAleContext::GetDbmMaxFrameTime() { return Db_GetDbmMaxFrameTime(); }
int StationAleContext::GetDbmRetries() { return Db_GetDbmRetries(); }
int StationAleContext::GetDtmMaxFrameTime() { return Db_GetDtmMaxFrameTime(); }
int StationAleContext::GetDtmRetries() { return Db_GetDtmRetries(); }
int StationAleContext::GetFrameErrors() { return Db_GetFrameErrors(); }
int StationAleContext::GetFrameVotes() { return Db_GetFrameVotes(); }
int StationAleContext::GetListenTime() { return Db_GetListenTime(); }
LpKeySlot *StationAleContext::GetLpKey(int slot) { return Db_GetLpKey(slot); }
char *StationAleContext::GetMotdText() { return Db_GetMotdText(); }
// A slot can come back without a record: the dispatcher's poll of a stale station tests the result
// of this same Db_GetOtherAddress for null before it reads the name. Such a null reaches the
// engine as it is.
OtherAddressRecord *StationAleContext::GetOtherAddress(int slot) { return Db_GetOtherAddress(slot); }
OwnAddressRecord *StationAleContext::GetOwnAddress(int slot) { return Db_GetOwnAddress(slot); }
char *StationAleContext::GetPosReportAddress() { return Db_GetPosReportAddress(); }
char *StationAleContext::GetPosReportComment() { return Db_GetPosReportComment(); }
char *StationAleContext::GetPosReportObject() { return Db_GetPosReportObject(); }
char *StationAleContext::GetPosReportText() { return Db_GetPosReportText(); }
int StationAleContext::GetPttDelay() { return Db_GetPttDelay(); }
char *StationAleContext::GetRapidCallAddress() { return Db_GetRapidCallAddress(); }
int StationAleContext::GetRecordLimit() { return Db_GetRecordLimit(); }
int StationAleContext::GetResourcesHeld() { return Db_GetResourcesHeld(); }
int StationAleContext::GetScanCallLength() { return Db_GetScanCallLength(); }
int StationAleContext::GetScanCallMaxSeconds() { return Db_GetScanCallMaxSeconds(); }
int StationAleContext::GetScanCallMinSeconds() { return Db_GetScanCallMinSeconds(); }
int StationAleContext::GetScanDwellMs() { return Db_GetScanDwellMs(); }
int StationAleContext::GetScanGroup() { return Db_GetScanGroup(); }
int StationAleContext::GetSoundingMode() { return Db_GetSoundingMode(); }
int StationAleContext::GetSyncErrors() { return Db_GetSyncErrors(); }
int StationAleContext::GetSyncVotes() { return Db_GetSyncVotes(); }
int StationAleContext::GetTimeQuality() { return Db_GetTimeQuality(); }
int StationAleContext::GetTuneWords() { return Db_GetTuneWords(); }
int StationAleContext::GetTwa() { return Db_GetTwa(); }
// The yes-or-no settings stay ints, as the database returns them. They are not reduced to bool, so
// a caller that compares with 1 compares the database's own value.
int StationAleContext::IsAllcallEnabled() { return Db_IsAllcallEnabled(); }
int StationAleContext::IsAllowAnyAddress() { return Db_IsAllowAnyAddress(); }
int StationAleContext::IsAmbushEnabled() { return Db_IsAmbushEnabled(); }
int StationAleContext::IsAnycallEnabled() { return Db_IsAnycallEnabled(); }
int StationAleContext::IsAqcBurstEnabled() { return Db_IsAqcBurstEnabled(); }
int StationAleContext::IsAqcEnabled() { return Db_IsAqcEnabled(); }
int StationAleContext::IsDisplayQrzEnabled() { return Db_IsDisplayQrzEnabled(); }
int StationAleContext::IsLinkedTwx() { return Db_IsLinkedTwx(); }
int StationAleContext::IsListenCalls() { return Db_IsListenCalls(); }
int StationAleContext::IsLpEnabled() { return Db_IsLpEnabled(); }
int StationAleContext::IsLqaChannelsOnly() { return Db_IsLqaChannelsOnly(); }
int StationAleContext::IsLqaEnabled() { return Db_IsLqaEnabled(); }
int StationAleContext::IsMotdEnabled() { return Db_IsMotdEnabled(); }
int StationAleContext::IsPosReportGps() { return Db_IsPosReportGps(); }
int StationAleContext::IsRecorderEnabled() { return Db_IsRecorderEnabled(); }
int StationAleContext::IsScanCallLimitEnabled() { return Db_IsScanCallLimitEnabled(); }
int StationAleContext::IsScanningActive() { return Db_IsScanningActive(); }
int StationAleContext::IsTraceCommands() { return Db_IsTraceCommands(); }
int StationAleContext::IsTraceEvents() { return Db_IsTraceEvents(); }
int StationAleContext::IsTraceRxWords() { return Db_IsTraceRxWords(); }
int StationAleContext::IsTraceStates() { return Db_IsTraceStates(); }
int StationAleContext::IsTraceTimers() { return Db_IsTraceTimers(); }
int StationAleContext::IsTraceTxWords() { return Db_IsTraceTxWords(); }
int StationAleContext::IsWildcardEnabled() { return Db_IsWildcardEnabled(); }
void StationAleContext::RestartSoundingCountdown() { Db_RestartSoundingCountdown(); }
// The slot number is not checked against a range here, nor is the text checked for null or length;
// both reach the database as the engine gave them.
void StationAleContext::SetAmbushAddress(int slot, const char *text) { Db_SetAmbushAddress(slot, text); }
void StationAleContext::SetAmbushAmdText(int slot, const char *text) { Db_SetAmbushAmdText(slot, text); }
void StationAleContext::SetAmbushTerminate(int slot, int value) { Db_SetAmbushTerminate(slot, value); }
// The channel is the station's, not a private one of the engine: the start-up listing in
// App_StartEngine takes its label from the same Db_GetCurrentChannel. The database's result is
// returned for the caller to judge.
int StationAleContext::SetCurrentChannel(int channel) { return Db_SetCurrentChannel(channel); }
// Only the database is told. The countdown (StartScanCountdown or StartScanCountdownFor) and the
// display (ScanningStarted) are separate calls, and nothing here ties the three together or sets
// their order.
void StationAleContext::SetScanningActive() { Db_SetScanningActive(); }
DbSoundingDue StationAleContext::SoundingTick() { return Db_SoundingTick(); }
void StationAleContext::StoreAmd(const AmdStoreEntry *entry) { Db_StoreAmd(entry); }
void StationAleContext::StoreChannel(const ChannelRecord *record) { Db_StoreChannel(record); }
// Mind the order of the readings: sinad comes before ber here, while the display lines below take
// ber before sn. All are ints, so swapped arguments compile. A sinad of 20 with a ber of 5 is
// passed as 20, 5 here but as 5, 20 to SoundingTisLine.
void StationAleContext::StoreLqa(const char *address, int channel, int sinad, int ber, int noise) { Db_StoreLqa(address, channel, sinad, ber, noise); }
void StationAleContext::StoreReportedLqa(const char *address, int channel, int sinad, int ber) { Db_StoreReportedLqa(address, channel, sinad, ber); }
void StationAleContext::Extend(int id, unsigned ms) { Timer_Extend(id, ms); }
// The id is also the event number: on expiry Api_DispatchTimer receives it and posts it to the
// link state machine when it lies in one of the link ranges. An id that has no owner there is only
// printed as unknown, so a new timer needs a place in that dispatcher too.
void StationAleContext::Start(int id, unsigned ms) { Timer_Start(id, ms); }
void StationAleContext::StartScanCountdown() { Timer_StartScanCountdown(); }
// Sets the scan countdown for a given dwell instead of leaving its length to the timer module, as
// StartScanCountdown does.
void StationAleContext::StartScanCountdownFor(int ms) {
  // The timer module counts the scan dwell in blocks, so the conversion is left to it and the
  // length of a block is not repeated here.
  const int blocks = Timer_ScanBlocksForDwell(ms);
  // At least one block is set: a result of 0 or less becomes 1, while 7 stays 7. A dwell that
  // converts to no block at all therefore still gives a countdown with something to count.
  Timer_SetScanCountdown(blocks > 0 ? blocks : 1);
}
void StationAleContext::Stop(int id) { Timer_Stop(id); }
bool StationAleContext::IsRunning(int id) { return Timer_IsRunning(id); }
void StationAleContext::StopScanCountdown() { Timer_StopScanCountdown(); }
// This only shows the message; keeping it is the separate StoreAmd, which takes the same kind of
// entry. A caller that wants both must make both calls.
void StationAleContext::AmdReceived(const AmdStoreEntry *entry) { Display_AmdReceived(entry); }
void StationAleContext::AqcAmdReceived(const AmdStoreEntry *entry, const char *text, int crcState) { Display_AqcAmdReceived(entry, text, crcState); }
void StationAleContext::AqcSoundingTisLine(const char *from, int ber, int sn, int noise) { Display_AqcSoundingTisLine(from, ber, sn, noise); }
void StationAleContext::AqcSoundingTwsLine(const char *from, int ber, int sn, int noise) { Display_AqcSoundingTwsLine(from, ber, sn, noise); }
// The called address comes first and the caller second. Both are plain strings, so the compiler
// does not notice when they are exchanged.
void StationAleContext::CallTisLine(const char *to, const char *from, int ber, int sn, const char *amdText) { Display_CallTisLine(to, from, ber, sn, amdText); }
void StationAleContext::CallTwsLine(const char *to, const char *from, int ber, int sn, const char *amdText) { Display_CallTwsLine(to, from, ber, sn, amdText); }
void StationAleContext::ChannelNotInUse() { Display_ChannelNotInUse(); }
void StationAleContext::EventAck(const char *address) { Display_EventAck(address); }
void StationAleContext::EventAmbushed(const char *address) { Display_EventAmbushed(address); }
void StationAleContext::EventAqcLinked(const char *address) { Display_EventAqcLinked(address); }
void StationAleContext::EventCalling(const char *addresses) { Display_EventCalling(addresses); }
void StationAleContext::EventCleared(const char *address) { Display_EventCleared(address); }
void StationAleContext::EventDbmFail() { Display_EventDbmFail(); }
void StationAleContext::EventDtmFail() { Display_EventDtmFail(); }
void StationAleContext::EventFailed(const char *addresses) { Display_EventFailed(addresses); }
void StationAleContext::EventLinked(const char *address) { Display_EventLinked(address); }
void StationAleContext::EventMsgSent(const char *address) { Display_EventMsgSent(address); }
void StationAleContext::EventNak(const char *address) { Display_EventNak(address); }
void StationAleContext::EventOperatorAck(const char *address) { Display_EventOperatorAck(address); }
void StationAleContext::EventOperatorNak(const char *address) { Display_EventOperatorNak(address); }
void StationAleContext::EventPolled(const char *address) { Display_EventPolled(address); }
void StationAleContext::EventRespond(const char *address) { Display_EventRespond(address); }
void StationAleContext::EventSendOperatorAck(const char *address) { Display_EventSendOperatorAck(address); }
void StationAleContext::EventTimeOut(const char *address) { Display_EventTimeOut(address); }
void StationAleContext::EventUnknownAddress(const char *address) { Display_EventUnknownAddress(address); }
void StationAleContext::NoHandshake() { Display_NoHandshake(); }
void StationAleContext::NoSoundCardForCall(const char *why) { Display_NoSoundCardForCall(why); }
// The block is raw bytes with an explicit count, not a terminated string, so a zero byte does not
// end it and count must not exceed what bytes points to.
void StationAleContext::PrintDataBlock(const uint8_t *bytes, int count) { Display_PrintDataBlock(bytes, count); }
void StationAleContext::ReceivedTextHeader(const char *kind, const char *sender) {
  Display_ReceivedTextHeader(kind, sender);
}
void StationAleContext::ScanningStarted() { Display_ScanningStarted(); }
void StationAleContext::ScanningStopped() { Display_ScanningStopped(); }
bool StationAleContext::ShowState(int linkState) { return Display_ShowState(linkState); }
void StationAleContext::SoundingTisLine(const char *from, int ber, int sn) { Display_SoundingTisLine(from, ber, sn); }
void StationAleContext::SoundingTwsLine(const char *from, int ber, int sn) { Display_SoundingTwsLine(from, ber, sn); }
void StationAleContext::UnknownOtherAddress(const char *name) { Display_UnknownOtherAddress(name); }
void StationAleContext::PostAleModeText(const char *text) { Status_PostAleModeText(text); }

// The object is made on the first call. C++ guards the initialisation of a function's static, so
// threads that arrive together wait for one construction and all get the same context.
StationAleContext &Station_AleContext() {
  // Held by a pointer that is never deleted, so no destructor runs at exit while a thread may
  // still be calling through it.
  static StationAleContext *const context = new StationAleContext;  // outlives every thread
  return *context;
}

// App_Main comes here before App_StartStation calls Db_Open, so in that start the engine is built
// while the database is not yet open.
AleEngine &Station_StartAleEngine() {
  // The lambda runs once, as the initialiser of the static; later calls skip it and return the
  // same engine. The code it runs must not call this function again, since entering a static's
  // initialisation a second time from within is undefined.
  static AleEngine *const engine = [] {
    auto *made = new AleEngine(Station_AleContext());
    // Installing is part of the initialisation, so no caller, not even one on another thread, is
    // handed the engine before Install has returned.
    made->Install();
    return made;
  }();
  return *engine;
}
