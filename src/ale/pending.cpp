// Interim bodies: neutral values until the owners land the real ones.
#include "ale/pending.h"

// Gives the data-message functions empty bodies so that callers link: nothing is queued or sent,
// the word builders return 0 without touching the buffer, and the frame delay is a fixed 100 ms.
int DataMsg_Queue(const PayloadRequest *) { return 0; }
void DataMsg_InitQueues() {}
void AleRx_InitDataMessage() {}

void DtmRx_ResetWordCount() {}

void DtmRx_OnDataWord(const AleWordRecord &) {}
void DtmRx_OnCrcWord(const AleWordRecord &) {}
void AleRx_OnDataMessageWord(const AleWordRecord &) {}

void DbmRx_Reset() {}
void DataMsg_ClearQueues() {}
void DataMsg_Service() {}
int DataMsg_GetFrameDelayMs() { return 100; }
void DataMsg_ReleaseInFlight() {}
int Dtm_BuildArqResponse(int, std::uint32_t *) { return 0; }
int AleTx_BuildDataMessage(const DataMessage *, std::uint32_t *) { return 0; }
void Dbm_Send(const DataMessage *) {}
