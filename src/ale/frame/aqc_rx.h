// AQC-ALE reception: address pairs, whom the frame is for and what it is,
// the message rows with their CRC, the control commands they carry, one
// AQC-ALE event at the end of each frame; the response slot widths; and the
// actions that follow a received inlink frame.
#pragma once
#include <cstdint>

struct AleWordRecord;
struct ChannelRecord;

constexpr int AQC_ROWS = 10;
constexpr int AQC_WORDS_PER_ROW = 90;
constexpr int AQC_SLOTS = 32;

// Fields of the record that goes with each AQC-ALE event; which of them an
// event fills is fixed per event kind.
struct AqcEventRecord {
    char called[7] = {};
    char caller[7] = {};
    int thisWas = 0;
    int isNet = 0;
    int closeDe1 = -1;
    int toDe1 = -1;  // first DE of the last TO pair for this station (a handshake's)
    int toDe2 = -1;
    int closeDe2 = -1;
    int handshakeDe1 = -1;
    int handshakeDe2 = -1;
    int messageStatus = 0;  // 0 not checked, 1 CRC good, 2 CRC bad
    int ackThis = 0;
    int inlink = 0;
    int messageExpected = 0;
    int addressNumber = 0;
    int transactionCode = 0;
};

void AqcRx_OnWord(const AleWordRecord &rec);
// Same, from the word and its bad-word flag.
void AqcRx_OnWordValue(std::uint32_t word, int bad);
// The record of an AQC-ALE event (1033..1040), null for any other id.
const AqcEventRecord *AqcRx_GetEventRecord(int event);
// Whether a handshake came from a call: TO pairs counted down to 1 and closed by
// the caller's THIS IS pair with DE 15 (a response has DE 0 in both, an
// acknowledgement no TO pair or a count of the stations named).
bool AqcRx_IsCallHandshake(const AqcEventRecord &rec);
// Message rows of the frame being (or last) received.
int AqcRx_GetRowCount();
int AqcRx_GetRowLength(int row);
std::uint32_t AqcRx_GetRowWord(int row, int index);

void Ale_ResetSlotWidths();
void Ale_SetSlotWidth(int slot, int width);
int Ale_GetSlotWidth(int slot);
int Ale_GetSlotStart(int n);

// What the receiver asks of the rest of the station. A test may replace any
// member; a null member uses the station's own.
struct AqcRxHooks {
    void (*postEvent)(int event) = nullptr;
    int (*isNotInCall)() = nullptr;
    // 1 while this station collects the answers to its own net, group or anycall
    // call (NET WAIT RESPONSE).
    int (*isCollectingResponses)() = nullptr;
    int (*isOwnAddress)(const char *address) = nullptr;
    // An own address (at most 6 characters) ending in `last`; copied to out.
    int (*ownByLastChar)(char last, char out[7]) = nullptr;
    int (*isNet)(const char *address) = nullptr;
    const char *(*fromAddress)() = nullptr;
    void (*storeChannel)(const ChannelRecord *rec) = nullptr;
    void (*tuneChannel)(int channel) = nullptr;
};
void AqcRx_SetHooksForTest(const AqcRxHooks *hooks);
