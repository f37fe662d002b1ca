#include "ale/frame/aqc_rx.h"

#include <cstring>

#include "ale/frame/aqc_call_req.h"
#include "ale/word/aqc_word.h"
#include "ale/frame/addr_match.h"
#include "ale/frame/ale_frame.h"
#include "ale/word/ale_trace.h"
#include "ale/frame/orderwire_cmd.h"
#include "ale/frame/rx_call.h"
#include "ale/frame/rx_parser.h"
#include "ale/session/session.h"
#include "ale/frame/dbm.h"
#include "ale/frame/dtm.h"
#include "ale/word/ale_word.h"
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

int g_slotWidth[AQC_SLOTS] = {17, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11,
                              11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11};

struct Frame {
    int active = 0;
    int forMe = 0;
    int pendingEvent = EV_AQC_FRAME_END;
    int previousPair = kNoPair;
    int badRun = 0;
    int soundPairs = 0;
    int pairPreamble = 0;
    int pairPending = 0;
    char addr[7] = {};
    int de1 = 0, de2 = 0;
    char calledAddr[7] = {};
    char callerAddr[7] = {};
    int isNet = 0;
    int thisWas = 0;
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

Frame g;
void Copy6(char dst[7], const char *src);

AqcEventRecord g_records[EV_AQC_TWS_SOUND_PROBE - EV_AQC_CALL_PROBE + 1];
AqcRxHooks g_hooks;

void Post(int event) {
    if (g_hooks.postEvent) g_hooks.postEvent(event);
    else AleRx_OnCallEvent(event);
}
int NotInCall() { return g_hooks.isNotInCall ? g_hooks.isNotInCall() : LinkSm_IsNotInCall(); }
int IsOwn(const char *a) {
    return g_hooks.isOwnAddress ? g_hooks.isOwnAddress(a) : (AddrMatch_IsAqcOwnAddress(a) ? 1 : 0);
}
int OwnByLast(char c, char out[7]) {
    if (g_hooks.ownByLastChar) return g_hooks.ownByLastChar(c, out);
    char buf[32] = {};
    if (!AddrMatch_AqcOwnByLastChar(c, buf)) return 0;
    Copy6(out, buf);
    return 1;
}
int IsNetAddress(const char *a) {
    return g_hooks.isNet ? g_hooks.isNet(a) : (Db_FindNetAddress(a) != nullptr ? 1 : 0);
}
const char *FromAddress() {
    const char *f = g_hooks.fromAddress ? g_hooks.fromAddress() : AleFrame_GetFromAddress();
    return f ? f : "";
}
void StoreChannel(const ChannelRecord *rec) {
    if (g_hooks.storeChannel) g_hooks.storeChannel(rec);
    else Db_StoreChannel(rec);
}
void TuneChannel(int ch) {
    if (g_hooks.tuneChannel) g_hooks.tuneChannel(ch);
    else Radio_TuneChannel(Db_GetChannel(ch));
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
    return &g_records[event - EV_AQC_CALL_PROBE];
}

void ResetFrame() {
    g.forMe = 0;
    g.pendingEvent = EV_AQC_NOT_FOR_ME;
    g.active = 1;
    g.soundPairs = 0;
    AleRx_Reset();
    g.toDe1 = g.toDe2 = g.closeDe1 = g.closeDe2 = g.soundDe1 = -1;
    g.handshakeDe1 = g.handshakeDe2 = g.thruDe1 = g.thruDe2 = -1;
    g.pairPending = 0;
    // Addresses belong to one frame: an event posted for this frame never
    // names a station heard in an earlier one.
    g.calledAddr[0] = 0;
    g.callerAddr[0] = 0;
    g.isNet = 0;
    g.thisWas = 0;
    g.messageStatus = 0;
    g.messageExpected = 0;
    g.rows = 0;
    g.wordsInRow = 0;
}

void DecodeControlRow(int r) {
    const int len = g.rowLength[r];
    if (len < 1) return;
    const std::uint32_t w = g.row[r][0];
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
        rec.rxFrequency = static_cast<std::int32_t>((g.row[r][1] & 0x1FFFFF) * 100);
        rec.txFrequency = static_cast<std::int32_t>((g.row[r][2] & 0x1FFFFF) * 100);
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
    Copy6(r->caller, g.callerAddr);
    switch (ev) {
    case EV_AQC_CALL_PROBE:
        Copy6(r->called, g.calledAddr);
        r->thisWas = g.thisWas;
        r->isNet = g.isNet;
        r->closeDe1 = g.closeDe1;
        r->toDe2 = g.toDe2;
        r->closeDe2 = g.closeDe2;
        break;
    case EV_AQC_CALL_HANDSHAKE:
        Copy6(r->called, g.calledAddr);
        r->thisWas = g.thisWas;
        r->closeDe1 = g.closeDe1;
        r->toDe2 = g.toDe2;
        r->handshakeDe1 = g.handshakeDe1;
        r->handshakeDe2 = g.handshakeDe2;
        break;
    case EV_AQC_INLINK:
        Copy6(r->called, g.calledAddr);
        r->messageStatus = g.messageStatus;
        r->ackThis = g.ackThis;
        r->inlink = g.inlink;
        r->isNet = g.isNet;
        r->messageExpected = g.messageExpected;
        r->addressNumber = g.toDe1 & 7;
        r->transactionCode = g.transactionCode;
        break;
    case EV_AQC_ALLCALL_PROBE:
    case EV_AQC_ANYCALL_PROBE:
        Copy6(r->called, g.calledAddr);
        r->thisWas = g.thisWas;
        r->closeDe1 = g.closeDe1;
        r->toDe2 = g.toDe2;
        r->closeDe2 = g.closeDe2;
        break;
    default:  // soundings
        r->closeDe2 = g.closeDe2;
        break;
    }
}

void EndFrame() {
    g.previousPair = kNoPair;
    int ev = g.pendingEvent;
    // A frame cut short before any THRU, TWAS or TIS pair of its own has no
    // caller to report.
    if (NeedsCaller(ev) && !g.callerAddr[0]) ev = EV_AQC_FRAME_END;
    if (g.forMe) {
        if (ev != EV_AQC_NOT_FOR_ME) {
            if (Record(ev)) {
                FillRecord(ev);
                if (ev == EV_AQC_INLINK && g.messageStatus == 1) {
                    const int kept = g.rows < AQC_ROWS ? g.rows : AQC_ROWS;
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
    g.pendingEvent = EV_AQC_FRAME_END;
    g.active = 0;
    Post(EV_AQC_FRAME_END);
}

void StartMessage() {
    g.messageStatus = 0;
    g.messageExpected = 1;
    g.rows = 0;
    g.wordsInRow = 0;
    AleRx_SetForMe();
    AleRx_CrcInit();
}

// A TO pair in or out of a call: the DEs of a pair for this station.
void OnToPair(int d1, int d2) {
    if (g.forMe) {
        g.toDe1 = d1;
        g.toDe2 = d2;
    } else {
        g.pendingEvent = EV_AQC_NOT_FOR_ME;
    }
}

void ProcessAddress(int p, const char *a, int d1, int d2) {
    if (p == PREAMBLE_TO) {
        g.pendingEvent = EV_AQC_NOT_FOR_ME;
        g.calledAddr[0] = 0;
        g.isNet = 0;
        char own[7];
        const size_t len = std::strlen(a);
        if (std::strcmp(a, "@?@") == 0) {
            g.pendingEvent = EV_AQC_ALLCALL_PROBE;
            g.forMe = 1;
        }
        if (std::strcmp(a, "@@?") == 0) {
            g.pendingEvent = EV_AQC_ANYCALL_PROBE;
            g.forMe = 1;
        }
        if (IsNetAddress(a)) {
            g.isNet = 1;
            Copy6(g.calledAddr, a);
            g.pendingEvent = EV_AQC_CALL_PROBE;
            g.forMe = 1;
        }
        if (len <= 6 && IsOwn(a)) {
            Copy6(g.calledAddr, a);
            g.pendingEvent = EV_AQC_CALL_PROBE;
            g.forMe = 1;
        }
        if (len == 3 && a[0] == '@' && a[2] == '@' && OwnByLast(a[1], own)) {
            Copy6(g.calledAddr, own);
            g.pendingEvent = EV_AQC_ALLCALL_PROBE;
            g.forMe = 1;
        }
        if (len == 3 && a[0] == '@' && a[1] == '@' && OwnByLast(a[2], own)) {
            Copy6(g.calledAddr, own);
            g.pendingEvent = EV_AQC_ANYCALL_PROBE;
            g.forMe = 1;
        }
    }
    if (p == PREAMBLE_THRU || p == PREAMBLE_TWAS || p == PREAMBLE_TIS) Copy6(g.callerAddr, a);

    int concluded = 0;
    const int closing = (p == PREAMBLE_TIS || p == PREAMBLE_TWAS);
    const int was = p == PREAMBLE_TWAS;
    const int soundEvent = was ? EV_AQC_TWS_SOUND_PROBE : EV_AQC_TIS_SOUND_PROBE;
    if (p == PREAMBLE_TO) {
        OnToPair(d1, d2);
    } else if (NotInCall()) {
        if (closing) {
            g.thisWas = was;
            if (g.previousPair == PREAMBLE_TO) {
                g.closeDe1 = d1;
                g.closeDe2 = d2;
                concluded = 1;
            } else {
                g.soundDe1 = d1;
                g.closeDe2 = d2;
                g.pendingEvent = soundEvent;
                g.soundPairs += 1;
                concluded = d1 == 1 || g.soundPairs >= 2;
            }
        } else if (p == PREAMBLE_THRU) {
            g.pendingEvent = EV_AQC_NOT_FOR_ME;
            concluded = 1;
        }
    } else {
        if (closing) {
            if (g.previousPair == p) {
                g.soundDe1 = d1;
                g.closeDe2 = d2;
                g.pendingEvent = soundEvent;
                g.thisWas = was;
                concluded = d1 == 1;
            } else {
                const char *from = FromAddress();
                if (std::strcmp(from, g.calledAddr) == 0 || from[0] == '@') {
                    g.handshakeDe1 = d1;
                    g.handshakeDe2 = d2;
                    if (g.previousPair == PREAMBLE_TO || g.previousPair == kNoPair)
                        g.pendingEvent = EV_AQC_CALL_HANDSHAKE;
                    g.thisWas = was;
                    g.forMe = 1;
                    concluded = 1;
                }
            }
        } else if (p == PREAMBLE_THRU) {
            if (g.previousPair == kNoPair) {
                g.forMe = 1;
                g.isNet = 0;
            }
            g.thruDe1 = d1;
            g.thruDe2 = d2;
            g.numCommands = d1 & 7;
            g.ackThis = (d1 & 8) ? 1 : 0;
            g.transactionCode = d2 & 7;
            g.inlink = (d2 & 8) ? 1 : 0;
            g.pendingEvent = EV_AQC_INLINK;
            switch (g.transactionCode) {
            case AQC_TC_OPERATOR_ACK_NAK: g.numCommands = 1; break;
            case AQC_TC_M141_SECTION:
            case AQC_TC_CONTROL_MESSAGE: break;
            default: g.numCommands = 0; break;
            }
            if (g.numCommands == 0) {
                g.messageExpected = 0;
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
    g.previousPair = p;
}

void StoreMessageWord(std::uint32_t w) {
    if (g.rows < 1 || g.rows > AQC_ROWS) return;  // before the first CMD word, or past the buffer
    if (g.wordsInRow >= AQC_WORDS_PER_ROW) return;
    g.row[g.rows - 1][g.wordsInRow] = w;
    g.wordsInRow += 1;
    g.rowLength[g.rows - 1] = g.wordsInRow;
}

void AddMessageWord(int p, const AleWordRecord &rec) {
    const std::uint32_t w = rec.word & 0xFFFFFF;
    AleRx_SetCurrentWord(rec);
    if (p == PREAMBLE_CMD) CmdWord_EndText();
    CmdWord_Decode(rec);
    if (p == PREAMBLE_CMD) {
        if (AleUtil_IsCrcWord(w)) {
            g.messageStatus = ((w & 0xFFFF) == (~g.messageCrc & 0xFFFF)) ? 1 : 2;
            Crc16_Init(&g.messageCrc);
            AleRx_CrcInit();
            if (g.rows >= g.numCommands) EndFrame();
            return;
        }
        Crc16_Word24(w, &g.messageCrc);
        if (g.rows <= AQC_ROWS) g.rows += 1;
        g.wordsInRow = 0;
        if (g.rows <= AQC_ROWS) g.rowLength[g.rows - 1] = 0;
    } else {
        Crc16_Word24(w, &g.messageCrc);
    }
    StoreMessageWord(w);
}

void Dispatch(const AleWordRecord &rec) {
    if (!g.active) ResetFrame();
    const std::uint32_t w = rec.word & 0xFFFFFF;
    const int p = static_cast<int>((w >> 21) & 7);
    char three[4];
    int de = 0;
    int tracePreamble = p;
    switch (p) {
    case PREAMBLE_THRU:
        DtmRx_ResetWordCount();
        Dbm_ResetFill();
        Crc16_Init(&g.messageCrc);
        [[fallthrough]];
    case PREAMBLE_TO:
    case PREAMBLE_TWAS:
    case PREAMBLE_TIS:
        g.pairPreamble = p;
        Aqc_UnpackAddress3(w, three, &de);
        std::memcpy(g.addr, three, 3);
        std::memcpy(g.addr + 3, "@@@", 4);
        g.de1 = de;
        g.pairPending = 1;
        return;
    case PREAMBLE_FROM: {
        g.rows = 0;
        g.wordsInRow = 0;
        Aqc_UnpackAddress3(w, three, &de);
        std::memcpy(g.addr + 3, three, 4);
        g.de2 = de;
        Aqc_StripPadding(g.addr);
        tracePreamble = g.pairPreamble;
        Trace_AqcRxWord(tracePreamble, static_cast<int>(w), g.addr, g.de1, g.de2);
        const int pending = g.pairPending;
        g.pairPending = 0;
        if (pending) {
            char a[7];
            Copy6(a, g.addr);
            ProcessAddress(g.pairPreamble, a, g.de1, g.de2);
        }
        return;
    }
    default:
        AddMessageWord(p, rec);
        Trace_AqcRxWord(tracePreamble, static_cast<int>(w), g.addr, g.de1, g.de2);
        g.pairPending = 0;
        return;
    }
}

}  // namespace

void AqcRx_OnWord(const AleWordRecord &rec) {
    if (rec.bad) {
        g.badRun += 1;
        if (g.badRun > 3) EndFrame();
        return;
    }
    AleRx_AddStats(rec);
    g.badRun = 0;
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

int AqcRx_GetRowCount() { return g.rows < AQC_ROWS ? g.rows : AQC_ROWS; }
int AqcRx_GetRowLength(int row) { return (row >= 0 && row < AqcRx_GetRowCount()) ? g.rowLength[row] : 0; }
std::uint32_t AqcRx_GetRowWord(int row, int index) {
    if (index < 0 || index >= AqcRx_GetRowLength(row)) return 0;
    return g.row[row][index];
}

void Ale_ResetSlotWidths() {
    g_slotWidth[0] = 17;
    for (int i = 1; i < AQC_SLOTS; ++i) g_slotWidth[i] = 11;
}

void Ale_SetSlotWidth(int slot, int width) {
    if (slot < 0 || slot >= AQC_SLOTS || width < 0 || width >= 512) return;
    g_slotWidth[slot] = width;
}

int Ale_GetSlotWidth(int slot) {
    if (slot < 0 || slot >= AQC_SLOTS) return 0;
    return g_slotWidth[slot];
}

int Ale_GetSlotStart(int n) {
    if (n < 0 || n >= AQC_SLOTS) return 0;
    int sum = 0;
    for (int i = 0; i < n; ++i) sum += g_slotWidth[i];
    return sum;
}

void AqcRx_SetHooksForTest(const AqcRxHooks *hooks) { g_hooks = hooks ? *hooks : AqcRxHooks{}; }

void AqcRx_ResetForTest() {
    g = Frame{};
    for (auto &r : g_records) r = AqcEventRecord{};
    g_hooks = AqcRxHooks{};
    Ale_ResetSlotWidths();
}
