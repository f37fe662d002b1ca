// Interim bodies: neutral values until the owners land the real ones.
#include "ale/pending.h"

int LinkSm_GetState() { return 0; }
void LinkSm_CreateLock() {}
void LinkSm_Init() {}
int LinkSm_PostEvent(int) { return 0; }
int LinkSm_IsInScanStates() { return 0; }
int LinkSm_IsAqcTransmitState() { return 0; }
int Ale_IsAqcMode() { return 0; }
OtherAddressRecord *Ale_GetStationRecord() { return nullptr; }





void AleFrame_Init() {}
int Ale_PlaceCall(char **, int, const char *) { return 0; }
int Ale_ClearLink(char **, int, const char *) { return 0; }
int Ale_Call(char **, int, const char *) { return 0; }
void Calls_GlobalAllcall(int, const char *) {}
void Calls_SelectiveAllcall(int, const char *, const char *) {}
void Calls_GlobalAnycall(int, const char *) {}
void Calls_SelectiveAnycall(int, const char *, const char *) {}
void Ale_ToggleScan() {}

int DataMsg_Queue(const PayloadRequest *) { return 0; }
void DataMsg_InitQueues() {}
void AleRx_InitDataMessage() {}
void Dbm_Init() {}

int LinkSm_IsLinkedAndQuiet() { return 0; }

int Ale_StartThisWasSound(int) { return 0; }
int Ale_StartThisIsSound(int) { return 0; }
int Ale_StartReport(int) { return 0; }

void Ale_SetAqcTextMode(int) {}
void Ale_SaveChannelForAqcMove() {}
int LinkSm_IsNotInCall() { return 0; }
void LinkSm_Reset() {}
void LinkedTable_RemoveAddress(const char *) {}
int LinkedTable_Count() { return 0; }
void Ale_CancelAqcChannelMove() {}
void Ale_ReturnFromAqcChannel() {}


void AleFrame_SetToAddress(const char *) {}
void AleFrame_SetToAddresses(const char *const *, int) {}
const char *AleFrame_GetFromAddress() { return ""; }
void AleFrame_SetTerminateAfterSend(int) {}
void AleFrame_SetNoReplyExpected(int) {}
void AleFrame_QueueAmdSection(const char *) {}
void AleFrame_QueueAqcTextSection(const char *) {}
void AleFrame_QueueCallSection(FrameSection *) {}
int AleFrame_AnySectionQueued() { return 0; }
FrameSection *AleFrame_NewControlSection(const std::uint32_t *, int) { return nullptr; }

void DtmRx_ResetWordCount() {}
void Dbm_ResetFill() {}

void Ale_SetReceivedCallKind(int) {}
void Ale_SetStationRecord(OtherAddressRecord *) {}
void Ale_SetCalledOwnAddress(OwnAddressRecord *) {}
void Ale_SetCallerName(const char *) {}
void Ale_SetDataFrameSent() {}
void Ale_ClearDataFrameSent() {}
int MonitorSm_OnEvent(int) { return 0; }
void AleFrame_SetPollLqa(int) {}

void DtmRx_OnDataWord(const AleWordRecord &) {}
void DtmRx_OnCrcWord(const AleWordRecord &) {}
void AleRx_OnDataMessageWord(const AleWordRecord &) {}
void Dbm_StartReceive(const AleWordRecord &) {}
void Dbm_ReceiveBlock(const uint8_t *) {}
