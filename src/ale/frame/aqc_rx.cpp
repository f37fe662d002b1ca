#include "ale/frame/aqc_rx.h"

#include <cstring>

#include "ale/frame/addr_match.h"
#include "ale/frame/ale_frame.h"
#include "ale/frame/aqc_call_req.h"
#include "ale/frame/dbm.h"
#include "ale/frame/dtm.h"
#include "ale/frame/orderwire_cmd.h"
#include "ale/frame/rx_call.h"
#include "ale/frame/rx_parser.h"
#include "ale/session/context.h"
#include "ale/session/engine_state.h"
#include "ale/session/session.h"
#include "ale/word/ale_trace.h"
#include "ale/word/ale_word.h"
#include "ale/word/aqc_word.h"
#include "ale/word/word_decoder.h"
#include "core/ale_chars.h"
#include "core/crc16.h"
#include "core/db/db.h"
#include "core/display/event_lines.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "core/tod.h"
#include "radio/radio.h"

namespace {

constexpr int kNoPair = 0x1000000;

struct Frame {
    int active = 0;
    int forMe = 0;
    int pendingEvent = EV_AQC_FRAME_END;
    int previousPair = kNoPair;
    int badRun = 0;
    int soundPairs = 0;
    char soundAddr[7] = {};  // the station of the THIS IS or THIS WAS pairs counted
    int pairPreamble = 0;
    int pairPending = 0;
    char addr[7] = {};
    int de1 = 0, de2 = 0;
    char calledAddr[7] = {};
    char callerAddr[7] = {};
    int isNet = 0;
    int thisWas = 0;
    int toForMe = 0;  // a TO pair of this frame was for this station
    int toDe1 = -1, toDe2 = -1, closeDe1 = -1, closeDe2 = -1, soundDe1 = -1;
    int handshakeDe1 = -1, handshakeDe2 = -1, thruDe1 = -1, thruDe2 = -1;
    int numCommands = 0, ackThis = 0, transactionCode = 0, inlink = 0, messageExpected = 0;
    std::uint32_t messageCrc = 0xFFFF;
    int messageStatus = 0;
    int rows = 0;  // rows begun; only the first AQC_ROWS are kept
    int wordsInRow = 0;
    std::uint32_t row[AQC_ROWS][AQC_WORDS_PER_ROW] = {};
    int rowLength[AQC_ROWS] = {};
};

void Copy6(char dst[7], const char *src);

// This module's state in the engine in charge (ale/session/engine_state.h).
struct ModuleState {
  Frame g;
  AqcEventRecord records[EV_AQC_TWS_SOUND_PROBE - EV_AQC_CALL_PROBE + 1];
  AqcRxHooks hooks;
  int slotWidth[AQC_SLOTS] = {17, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11,
                              11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11};
};
ModuleState &S() { return Ale_ModuleState<ModuleState>(ALE_MODULE_AQC_RX); }

void Post(int event) {
    if (S().hooks.postEvent) S().hooks.postEvent(event);
    else AleRx_OnCallEvent(event);
}
int NotInCall() { return S().hooks.isNotInCall ? S().hooks.isNotInCall() : LinkSm_IsNotInCall(); }
int CollectingResponses() {
    if (S().hooks.isCollectingResponses) return S().hooks.isCollectingResponses();
    return LinkSm_GetState() == LS_NET_WAIT_RESPONSE ? 1 : 0;
}
int IsOwn(const char *a) {
    return S().hooks.isOwnAddress ? S().hooks.isOwnAddress(a) : (AddrMatch_IsAqcOwnAddress(a) ? 1 : 0);
}
int OwnByLast(char c, char out[7]) {
    if (S().hooks.ownByLastChar) return S().hooks.ownByLastChar(c, out);
    char buf[32] = {};
    if (!AddrMatch_AqcOwnByLastChar(c, buf)) return 0;
    Copy6(out, buf);
    return 1;
}
int IsNetAddress(const char *a) {
    return S().hooks.isNet ? S().hooks.isNet(a) : (Ale_Db().FindNetAddress(a) != nullptr ? 1 : 0);
}
const char *FromAddress() {
    const char *f = S().hooks.fromAddress ? S().hooks.fromAddress() : AleFrame_GetFromAddress();
    return f ? f : "";
}
void StoreChannel(const ChannelRecord *rec) {
    if (S().hooks.storeChannel) S().hooks.storeChannel(rec);
    else Ale_Db().StoreChannel(rec);
}
void TuneChannel(int ch) {
    if (S().hooks.tuneChannel) S().hooks.tuneChannel(ch);
    else Radio_TuneChannel(Ale_Db().GetChannel(ch));
}

void Copy6(char dst[7], const char *src) {
    size_t n = 0;
    if (src)
        while (n < 6 && src[n]) ++n;
    std::memcpy(dst, src ? src : "", n);
    dst[n] = 0;
}

AqcEventRecord *Record(int event) {
    if (event < EV_AQC_CALL_PROBE || event > EV_AQC_TWS_SOUND_PROBE) return nullptr;
    if (event == EV_AQC_NOT_FOR_ME) return nullptr;
    return &S().records[event - EV_AQC_CALL_PROBE];
}

void ResetFrame() {
    S().g.forMe = 0;
    S().g.pendingEvent = EV_AQC_NOT_FOR_ME;
    S().g.active = 1;
    S().g.soundPairs = 0;
    S().g.soundAddr[0] = 0;
    AleRx_Reset();
    S().g.toDe1 = S().g.toDe2 = S().g.closeDe1 = S().g.closeDe2 = S().g.soundDe1 = -1;
    S().g.handshakeDe1 = S().g.handshakeDe2 = S().g.thruDe1 = S().g.thruDe2 = -1;
    S().g.pairPending = 0;
    // The caller belongs to one frame: an event posted for this frame never
    // names a station heard in an earlier one. The address called stays: an
    // acknowledgement carries no TO pair, and its THIS IS pair completes the
    // handshake when our answer came from the address the call was for.
    S().g.callerAddr[0] = 0;
    S().g.isNet = 0;
    S().g.thisWas = 0;
    S().g.toForMe = 0;
    S().g.messageStatus = 0;
    S().g.messageExpected = 0;
    S().g.rows = 0;
    S().g.wordsInRow = 0;
}

void DecodeControlRow(int r) {
    const int len = S().g.rowLength[r];
    if (len < 1) return;
    const std::uint32_t w = S().g.row[r][0];
    if (((w >> 21) & 7) != PREAMBLE_CMD) return;
    const int command = static_cast<int>((w >> 16) & 0x1F);
    if (command == 1) {
        if (len < 3) return;  // a channel definition needs both frequencies
        const int number = static_cast<int>((w >> 8) & 0xFF);
        if (number > 100) return;  // the table holds channels 0..100
        ChannelRecord rec;
        std::memset(&rec, 0, sizeof rec);
        rec.number = static_cast<std::uint8_t>(number);
        rec.rxMode = ((w >> 6) & 3) == 0 ? 1 : 0;
        rec.txMode = ((w >> 4) & 3) == 0 ? 1 : 0;
        rec.rxFrequency = static_cast<std::int32_t>((S().g.row[r][1] & 0x1FFFFF) * 100);
        rec.txFrequency = static_cast<std::int32_t>((S().g.row[r][2] & 0x1FFFFF) * 100);
        StoreChannel(&rec);
        if (number == 0) TuneChannel(0);
    } else if (command == 2) {
        Ale_SetSlotWidth(static_cast<int>((w >> 11) & 0x1F), static_cast<int>(w & 0x7FF));
    }
}

bool NeedsCaller(int ev) { return ev != EV_AQC_NOT_FOR_ME && ev != EV_AQC_FRAME_END; }

void FillRecord(int ev) {
    AqcEventRecord *r = Record(ev);
    if (!r) return;
    Copy6(r->caller, S().g.callerAddr);
    switch (ev) {
    case EV_AQC_CALL_PROBE:
        Copy6(r->called, S().g.calledAddr);
        r->thisWas = S().g.thisWas;
        r->isNet = S().g.isNet;
        r->closeDe1 = S().g.closeDe1;
        r->toDe2 = S().g.toDe2;
        r->closeDe2 = S().g.closeDe2;
        break;
    case EV_AQC_CALL_HANDSHAKE:
        Copy6(r->called, S().g.calledAddr);
        r->thisWas = S().g.thisWas;
        r->closeDe1 = S().g.closeDe1;
        r->toDe1 = S().g.toDe1;
        r->toDe2 = S().g.toDe2;
        r->handshakeDe1 = S().g.handshakeDe1;
        r->handshakeDe2 = S().g.handshakeDe2;
        break;
    case EV_AQC_INLINK:
        Copy6(r->called, S().g.calledAddr);
        r->messageStatus = S().g.messageStatus;
        r->ackThis = S().g.ackThis;
        r->inlink = S().g.inlink;
        r->isNet = S().g.isNet;
        r->messageExpected = S().g.messageExpected;
        r->addressNumber = S().g.toDe1 & 7;
        r->transactionCode = S().g.transactionCode;
        break;
    case EV_AQC_ALLCALL_PROBE:
    case EV_AQC_ANYCALL_PROBE:
        Copy6(r->called, S().g.calledAddr);
        r->thisWas = S().g.thisWas;
        r->closeDe1 = S().g.closeDe1;
        r->toDe2 = S().g.toDe2;
        r->closeDe2 = S().g.closeDe2;
        break;
    default:  // soundings
        r->closeDe2 = S().g.closeDe2;
        break;
    }
}

void EndFrame() {
    S().g.previousPair = kNoPair;
    int ev = S().g.pendingEvent;
    // A frame cut short before any THRU, TWAS or TIS pair of its own has no
    // caller to report.
    if (NeedsCaller(ev) && !S().g.callerAddr[0]) ev = EV_AQC_FRAME_END;
    if (S().g.forMe) {
        if (ev != EV_AQC_NOT_FOR_ME) {
            if (Record(ev)) {
                FillRecord(ev);
                if (ev == EV_AQC_INLINK && S().g.messageStatus == 1) {
                    const int kept = S().g.rows < AQC_ROWS ? S().g.rows : AQC_ROWS;
                    for (int r = 0; r < kept; ++r) DecodeControlRow(r);
                }
            } else {
                ev = EV_AQC_FRAME_END;
            }
        }
    } else if (ev == EV_AQC_TIS_SOUND_PROBE || ev == EV_AQC_TWS_SOUND_PROBE) {
        FillRecord(ev);
    } else {
        ev = EV_AQC_FRAME_END;
    }
    Post(ev);
    S().g.pendingEvent = EV_AQC_FRAME_END;
    S().g.active = 0;
    Post(EV_AQC_FRAME_END);
}

void StartMessage() {
    S().g.messageStatus = 0;
    S().g.messageExpected = 1;
    S().g.rows = 0;
    S().g.wordsInRow = 0;
    AleRx_SetForMe();
    AleRx_CrcInit();
}

// A TO pair in or out of a call: the DEs of a pair for this station.
void OnToPair(bool forThisStation, int d1, int d2) {
    if (forThisStation) {
        S().g.toDe1 = d1;
        S().g.toDe2 = d2;
    } else if (!S().g.forMe) {
        S().g.pendingEvent = EV_AQC_NOT_FOR_ME;
    }
}

// Whether a TO address is for this station, and as what: the event it makes,
// the address called (empty for the global forms) and whether that is a net.
bool MatchTo(const char *a, int *event, char called[7], int *isNet) {
    bool match = false;
    *event = EV_AQC_NOT_FOR_ME;
    called[0] = 0;
    *isNet = 0;
    char own[7];
    const size_t len = std::strlen(a);
    if (std::strcmp(a, "@?@") == 0) {
        *event = EV_AQC_ALLCALL_PROBE;
        match = true;
    }
    if (std::strcmp(a, "@@?") == 0) {
        *event = EV_AQC_ANYCALL_PROBE;
        match = true;
    }
    if (IsNetAddress(a)) {
        *isNet = 1;
        Copy6(called, a);
        *event = EV_AQC_CALL_PROBE;
        match = true;
    }
    if (len <= 6 && IsOwn(a)) {
        Copy6(called, a);
        *event = EV_AQC_CALL_PROBE;
        match = true;
    }
    if (len == 3 && a[0] == '@' && a[2] == '@' && OwnByLast(a[1], own)) {
        Copy6(called, own);
        *event = EV_AQC_ALLCALL_PROBE;
        match = true;
    }
    if (len == 3 && a[0] == '@' && a[1] == '@' && OwnByLast(a[2], own)) {
        Copy6(called, own);
        *event = EV_AQC_ANYCALL_PROBE;
        match = true;
    }
    return match;
}

void ProcessAddress(int p, const char *a, int d1, int d2) {
    bool toMatch = false;
    if (p == PREAMBLE_TO) {
        int event = EV_AQC_NOT_FOR_ME, isNet = 0;
        char called[7];
        toMatch = MatchTo(a, &event, called, &isNet);
        // A list (an acknowledgement or a linked frame to several stations) names
        // the others too: a TO pair for another station after the one for this
        // station leaves this station's call as it was.
        if (toMatch || !S().g.toForMe) {
            S().g.pendingEvent = event;
            Copy6(S().g.calledAddr, called);
            S().g.isNet = isNet;
        }
        if (toMatch) {
            S().g.forMe = 1;
            S().g.toForMe = 1;
        }
    }
    if (p == PREAMBLE_THRU || p == PREAMBLE_TWAS || p == PREAMBLE_TIS) Copy6(S().g.callerAddr, a);

    int concluded = 0;
    const int closing = (p == PREAMBLE_TIS || p == PREAMBLE_TWAS);
    const int was = p == PREAMBLE_TWAS;
    const int soundEvent = was ? EV_AQC_TWS_SOUND_PROBE : EV_AQC_TIS_SOUND_PROBE;
    // A sounding repeats one station's pair. Pairs of different stations in one
    // frame's words are the answers to a net call, one in each slot (the frame of
    // the first is still open when the next begins): no sounding of the second.
    if (closing) {
        if (S().g.soundPairs > 0 && std::strcmp(S().g.soundAddr, a) != 0) S().g.soundPairs = 0;
        if (S().g.previousPair == p && std::strcmp(S().g.soundAddr, a) != 0) S().g.previousPair = kNoPair;
        Copy6(S().g.soundAddr, a);
    }
    if (p == PREAMBLE_TO) {
        OnToPair(toMatch, d1, d2);
    } else if (NotInCall()) {
        if (closing) {
            S().g.thisWas = was;
            if (S().g.previousPair == PREAMBLE_TO) {
                S().g.closeDe1 = d1;
                S().g.closeDe2 = d2;
                concluded = 1;
            } else {
                S().g.soundDe1 = d1;
                S().g.closeDe2 = d2;
                S().g.pendingEvent = soundEvent;
                S().g.soundPairs += 1;
                concluded = d1 == 1 || S().g.soundPairs >= 2;
            }
        } else if (p == PREAMBLE_THRU) {
            S().g.pendingEvent = EV_AQC_NOT_FOR_ME;
            concluded = 1;
        }
    } else {
        if (closing) {
            if (S().g.previousPair == p) {
                S().g.soundPairs = 2;  // this pair and the one before
                S().g.soundDe1 = d1;
                S().g.closeDe2 = d2;
                S().g.pendingEvent = soundEvent;
                S().g.thisWas = was;
                concluded = d1 == 1;
            } else {
                const char *from = FromAddress();
                // The answers to this station's own net, group or anycall call are
                // THIS IS pairs alone, one in each slot.
                const bool answer = S().g.previousPair == kNoPair && CollectingResponses();
                if (std::strcmp(from, S().g.calledAddr) == 0 || from[0] == '@' || answer) {
                    S().g.handshakeDe1 = d1;
                    S().g.handshakeDe2 = d2;
                    if (S().g.previousPair == PREAMBLE_TO || S().g.previousPair == kNoPair)
                        S().g.pendingEvent = EV_AQC_CALL_HANDSHAKE;
                    S().g.thisWas = was;
                    S().g.forMe = 1;
                    concluded = 1;
                } else if (S().g.previousPair == PREAMBLE_TO && !S().g.toForMe) {
                    // The closing pair of a call or answer between other stations
                    // ends that frame: left open, the next closing pair heard (the
                    // acknowledgement's) would pair with it as a sounding.
                    concluded = 1;
                }
            }
        } else if (p == PREAMBLE_THRU) {
            if (S().g.previousPair == kNoPair) {
                S().g.forMe = 1;
                S().g.isNet = 0;
            }
            S().g.thruDe1 = d1;
            S().g.thruDe2 = d2;
            S().g.numCommands = d1 & 7;
            S().g.ackThis = (d1 & 8) ? 1 : 0;
            S().g.transactionCode = d2 & 7;
            S().g.inlink = (d2 & 8) ? 1 : 0;
            S().g.pendingEvent = EV_AQC_INLINK;
            switch (S().g.transactionCode) {
            case AQC_TC_OPERATOR_ACK_NAK: S().g.numCommands = 1; break;
            case AQC_TC_M141_SECTION:
            case AQC_TC_CONTROL_MESSAGE: break;
            default: S().g.numCommands = 0; break;
            }
            if (S().g.numCommands == 0) {
                S().g.messageExpected = 0;
                concluded = 1;
            } else {
                StartMessage();
            }
        }
    }
    if (concluded) {
        EndFrame();
        return;
    }
    S().g.previousPair = p;
}

void StoreMessageWord(std::uint32_t w) {
    if (S().g.rows < 1 || S().g.rows > AQC_ROWS) return;  // before the first CMD word, or past the buffer
    if (S().g.wordsInRow >= AQC_WORDS_PER_ROW) return;
    S().g.row[S().g.rows - 1][S().g.wordsInRow] = w;
    S().g.wordsInRow += 1;
    S().g.rowLength[S().g.rows - 1] = S().g.wordsInRow;
}

void AddMessageWord(int p, const AleWordRecord &rec) {
    const std::uint32_t w = rec.word & 0xFFFFFF;
    AleRx_SetCurrentWord(rec);
    if (p == PREAMBLE_CMD) CmdWord_EndText();
    CmdWord_Decode(rec);
    if (p == PREAMBLE_CMD) {
        if (AleUtil_IsCrcWord(w)) {
            S().g.messageStatus = ((w & 0xFFFF) == (~S().g.messageCrc & 0xFFFF)) ? 1 : 2;
            Crc16_Init(&S().g.messageCrc);
            AleRx_CrcInit();
            if (S().g.rows >= S().g.numCommands) EndFrame();
            return;
        }
        Crc16_Word24(w, &S().g.messageCrc);
        if (S().g.rows <= AQC_ROWS) S().g.rows += 1;
        S().g.wordsInRow = 0;
        if (S().g.rows <= AQC_ROWS) S().g.rowLength[S().g.rows - 1] = 0;
    } else {
        Crc16_Word24(w, &S().g.messageCrc);
    }
    StoreMessageWord(w);
}

void Dispatch(const AleWordRecord &rec) {
    if (!S().g.active) ResetFrame();
    const std::uint32_t w = rec.word & 0xFFFFFF;
    const int p = static_cast<int>((w >> 21) & 7);
    char three[4];
    int de = 0;
    int tracePreamble = p;
    switch (p) {
    case PREAMBLE_THRU:
        DtmRx_ResetWordCount();
        Dbm_ResetFill();
        Crc16_Init(&S().g.messageCrc);
        [[fallthrough]];
    case PREAMBLE_TO:
    case PREAMBLE_TWAS:
    case PREAMBLE_TIS:
        S().g.pairPreamble = p;
        Aqc_UnpackAddress3(w, three, &de);
        std::memcpy(S().g.addr, three, 3);
        std::memcpy(S().g.addr + 3, "@@@", 4);
        S().g.de1 = de;
        S().g.pairPending = 1;
        return;
    case PREAMBLE_FROM: {
        S().g.rows = 0;
        S().g.wordsInRow = 0;
        Aqc_UnpackAddress3(w, three, &de);
        std::memcpy(S().g.addr + 3, three, 4);
        S().g.de2 = de;
        Aqc_StripPadding(S().g.addr);
        tracePreamble = S().g.pairPreamble;
        Trace_AqcRxWord(tracePreamble, static_cast<int>(w), S().g.addr, S().g.de1, S().g.de2);
        const int pending = S().g.pairPending;
        S().g.pairPending = 0;
        if (pending) {
            char a[7];
            Copy6(a, S().g.addr);
            ProcessAddress(S().g.pairPreamble, a, S().g.de1, S().g.de2);
        }
        return;
    }
    default:
        AddMessageWord(p, rec);
        Trace_AqcRxWord(tracePreamble, static_cast<int>(w), S().g.addr, S().g.de1, S().g.de2);
        S().g.pairPending = 0;
        return;
    }
}

}  // namespace

void AqcRx_OnWord(const AleWordRecord &rec) {
    if (rec.bad) {
        S().g.badRun += 1;
        if (S().g.badRun > 3) {
            // One THIS IS or THIS WAS pair and then nothing is no sounding: a sounding
            // repeats its pair down to the count of 1. It is the closing pair of a call
            // whose TO pairs were not heard (or a sounding's first pair, the rest lost).
            const int ev = S().g.pendingEvent;
            if ((ev == EV_AQC_TIS_SOUND_PROBE || ev == EV_AQC_TWS_SOUND_PROBE) && S().g.soundPairs < 2)
                S().g.pendingEvent = EV_AQC_FRAME_END;
            EndFrame();
        }
        return;
    }
    AleRx_AddStats(rec);
    S().g.badRun = 0;
    Dispatch(rec);
}

void AqcRx_OnWordValue(std::uint32_t word, int bad) {
    AleWordRecord rec;
    std::memset(&rec, 0, sizeof rec);
    rec.word = word & 0xFFFFFF;
    rec.bad = bad ? 1 : 0;
    AqcRx_OnWord(rec);
}

const AqcEventRecord *AqcRx_GetEventRecord(int event) { return Record(event); }

bool AqcRx_IsCallHandshake(const AqcEventRecord &rec) { return rec.toDe1 == 1 && rec.handshakeDe1 == 15; }

int AqcRx_GetRowCount() { return S().g.rows < AQC_ROWS ? S().g.rows : AQC_ROWS; }
int AqcRx_GetRowLength(int row) { return (row >= 0 && row < AqcRx_GetRowCount()) ? S().g.rowLength[row] : 0; }
std::uint32_t AqcRx_GetRowWord(int row, int index) {
    if (index < 0 || index >= AqcRx_GetRowLength(row)) return 0;
    return S().g.row[row][index];
}

void Ale_ResetSlotWidths() {
    S().slotWidth[0] = 17;
    for (int i = 1; i < AQC_SLOTS; ++i) S().slotWidth[i] = 11;
}

void Ale_SetSlotWidth(int slot, int width) {
    if (slot < 0 || slot >= AQC_SLOTS || width < 0 || width >= 512) return;
    S().slotWidth[slot] = width;
}

int Ale_GetSlotWidth(int slot) {
    if (slot < 0 || slot >= AQC_SLOTS) return 0;
    return S().slotWidth[slot];
}

int Ale_GetSlotStart(int n) {
    if (n < 0 || n >= AQC_SLOTS) return 0;
    int sum = 0;
    for (int i = 0; i < n; ++i) sum += S().slotWidth[i];
    return sum;
}

void AqcRx_SetHooksForTest(const AqcRxHooks *hooks) { S().hooks = hooks ? *hooks : AqcRxHooks{}; }
