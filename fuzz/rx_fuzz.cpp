// Receive path under arbitrary input: words and bad flags off the air into
// the frame parser (2G, AQC and DBM routing), the received-call interpreter,
// the CMD word decoder and printer and the message unpacking. Every input
// starts from reset modules; a broken bound or a parser left outside its
// idle state after the end of a frame stops the run. In station mode the
// conclusions go to the real link and monitor state machines, which answer
// on a transmitter that completes at once, with the soft timers run on
// virtual time.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ale/frame/aqc_rx.h"
#include "ale/frame/ale_frame.h"
#include "ale/word/ale_trace.h"
#include "ale/frame/orderwire_cmd.h"
#include "ale/frame/rx_call.h"
#include "ale/frame/rx_message.h"
#include "ale/frame/rx_parser.h"
#include "ale/word/word_modes.h"
#include "ale/link/calls.h"
#include "ale/link/link_sm.h"
#include "ale/link/monitor.h"
#include "ale/frame/timing.h"
#include "ale/frame/dbm.h"
#include "ale/frame/dtm.h"
#include "ale/word/ale_word.h"
#include "ale/word/cmd_trace.h"
#include "ale/word/word_decoder.h"
#include "core/api_queue.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/events.h"
#include "core/safe_queue.h"
#include "core/soft_timer.h"
#include "fuzz/rx_input.h"
#include "station/api_dispatch.h"
#include "station/ale_context.h"

namespace {

int g_linkState = 0;
OtherAddressRecord g_called{};
bool g_haveCalled = false;
bool g_endSeen = false;

void Observe(int event, const char *) {
  if (event == EV_RX_FRAME_END) g_endSeen = true;
}
void Ignore(int) {}
int LinkState() { return g_linkState; }
OtherAddressRecord *Called() { return g_haveCalled ? &g_called : nullptr; }
void NoChannel(const ChannelRecord *) {}
void NoTune(int) {}

bool g_station = false;
void Drain() {
  for (int guard = 0; guard < 1000; ++guard) {
    auto *ev = static_cast<ApiEvent *>(Queue_Pop(Api_GetQueue()));
    if (!ev) break;
    Api_DispatchEvent(ev);
  }
}
// Virtual time of the station, capped per input so that no input runs long.
int g_stationMs = 0;
constexpr int kStationMsMax = 120000;
void StepStation(int ms) {
  for (int t = 0; t < ms && g_stationMs < kStationMsMax; t += 10, g_stationMs += 10) {
    Timer_OnTick();
    Drain();
    if (AleModem_TxQueueCount() > 0) {
      AleModem_FlushTxQueue();
      LinkSm_PostEvent(EV_TRANSMISSION_COMPLETE);
    }
  }
}

[[noreturn]] void Fail(const char *what) {
  std::fprintf(stderr, "receive fuzzer: %s\n", what);
  std::abort();
}

// The station every input starts from. Building the defaults takes far
// longer than an input, so the image is built once and copied back.
void RestoreDatabase() {
  static std::vector<uint8_t> pristine;
  if (pristine.empty()) {
    Db_ResetForTest();
    Db_SetDefaults();
    Db_SetOwnAddress("ABC", 0);
    Db_SetOwnAddress("ABCDEFGHIJKLMNO", 1);
    ChannelRecord *ch = Db_GetChannel(1);
    ch->inUse = 1;
    ch->selfAddress = 0;
    OtherAddressRecord known{};
    std::strcpy(known.name, "XYZ");
    Db_AddOtherAddress(&known);
    const uint8_t *image = reinterpret_cast<const uint8_t *>(Db_GetImage());
    pristine.assign(image, image + sizeof(DatabaseImage));
  }
  std::memcpy(static_cast<void *>(Db_GetImage()), pristine.data(), pristine.size());
  Db_SetCurrentChannel(1);
}

void ResetModules(uint8_t switches, uint8_t linkState) {
  RestoreDatabase();
  Display_ResetForTest();
  Timer_ResetForTest();
  Station_AleEngine().Reset();  // every layer of the engine as new
  DtmRx_Reset();
  AleRx_InitDataMessage();
  Dbm_Init();

  g_station = (linkState & RXL_STATION) != 0;
  g_stationMs = 0;
  if (g_station) {
    Api_ResetForTest();
    Api_CreateQueue();
    AleModem_Init(nullptr);
    AleFrame_Init();
    LinkSm_SetHooks(nullptr);  // no command file, batch file or voice
  }
  static AqcRxHooks hooks;
  hooks.storeChannel = NoChannel;
  hooks.tuneChannel = NoTune;
  AqcRx_SetHooksForTest(&hooks);
  AleRx_SetEventObserverForTest(Observe);
  if (g_station) {
    AleRx_SetPostHooksForTest(nullptr, nullptr);
    AleRx_SetLinkViewForTest(nullptr, nullptr);
  } else {
    AleRx_SetPostHooksForTest(Ignore, Ignore);
    AleRx_SetLinkViewForTest(LinkState, Called);
  }

  if (switches & RXS_NET) {
    const char *names[] = {"NET", "ABC", "DEF"};
    Db_DefineNet(names, 3);
  }
  if (switches & RXS_ALLCALL) Db_EnableAllcall(); else Db_DisableAllcall();
  if (switches & RXS_ANYCALL) Db_EnableAnycall(); else Db_DisableAnycall();
  if (switches & RXS_WILDCARD) Db_EnableWildcard(); else Db_DisableWildcard();
  if (switches & RXS_TRACE_RX) Db_EnableTraceRxWords();
  if (switches & RXS_TRACE_CMD) Db_EnableTraceCommands();
  if (switches & RXS_QRZ) Db_EnableDisplayQrz();
  if (g_station) {
    Db_SetScanGroup(0);
    Db_SetPttDelay(50);
    Db_SetListenTime(10);
    Db_SetCallAttemptsAllChannels(1);
    Db_SetCallAttemptsBestChannel(1);
    LinkSm_Init();
    Drain();
  }

  g_linkState = (linkState & 0x7F) % 40;
  g_called = OtherAddressRecord{};
  std::strcpy(g_called.name, "KLM");
  g_haveCalled = (switches & RXS_CALLED) != 0;
}

void CheckBounds() {
  const int n = AleRx_GetTextLength();
  if (n < 0 || n > kRxTextMax) Fail("field text out of bounds");
  if (AleRx_GetText()[n] != '\0') Fail("field text not terminated");
  const int amds = AleRx_GetAmdCount();
  if (amds < 0 || amds > kRxAmdListSize) Fail("AMD list out of bounds");
  if (DtmRx_TextCount() < 0 || DtmRx_TextCount() > kDtmRxTextMax) Fail("data text out of bounds");
  if (DtmRx_ByteCount() < 0 || DtmRx_ByteCount() > kDtmRxBytesMax) Fail("data bytes out of bounds");
  if (DtmRx_DbmByteCount() < 0 || DtmRx_DbmByteCount() > kDtmRxBytesMax) Fail("block bytes out of bounds");
  if (std::strlen(AddressedList_Text()) > size_t(kRxAddressedListSize) * 17) Fail("heard list");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  ResetModules(data[0], data[1]);
  uint32_t history[kCmdRunMax];
  int historyCount = 0;
  // A frame begin not yet followed by a word: the next good word is that
  // frame's first, even when the frame left open is ended only as it comes
  // (the rest of a frame concluded early may be found again).
  bool frameBegun = false;
  for (size_t pos = 2; pos + 4 <= size; pos += 4) {
    const uint32_t v = uint32_t(data[pos]) | (uint32_t(data[pos + 1]) << 8) |
                       (uint32_t(data[pos + 2]) << 16) | (uint32_t(data[pos + 3]) << 24);
    const uint32_t word = v & 0xFFFFFF;
    const int bad = int((v >> 24) & 1);
    const int op = int((v >> 25) & 7);
    const int votes = int(v >> 28);
    const uint32_t arg = word >> 3;
    g_endSeen = false;
    // A good calling word right after a terminator ends that frame and begins
    // the next one (a frame sent right behind another): the parser is then in
    // the new frame, not idle.
    bool beginsNextFrame = false;
    switch (op) {
      case RXOP_FRAME_BEGIN:
        frameBegun = true;
        AleRx_OnFrameBegin((word & 1) ? EV_AQC_FRAME_BEGIN : EV_RX_FRAME_BEGIN);
        break;
      case RXOP_AQC: AleRx_SetFrameAqc(int(word & 1)); break;
      case RXOP_DBM:
        if (word & 1) AleRx_SetDbmReceive(); else AleRx_ClearDbmReceive();
        break;
      case RXOP_OTHER:
        switch (word & 7) {
          case 0: AleRx_ParseWord(kRxEndOfFrame); break;
          case 1: AleRx_ParseWord(int(arg & 7)); break;
          case 2: DtmRx_PutBits(int(arg), votes + 6); break;
          case 3: DtmRx_PutChars(int(arg & 0xFFF), votes); break;
          case 4: DtmRx_PutDbmBits(int(arg & 0xFFF), votes); break;
          case 5:
            switch (arg & 3) {
              case 0: DtmRx_FlushText(); break;
              case 1: DtmRx_FlushBytes(); break;
              case 2: DtmRx_FlushDbmBytes(); break;
              default: DtmRx_DiscardBytes(); DtmRx_DiscardDbmBytes(); break;
            }
            break;
          case 6:
            CmdWord_PrintMessage(history, int(arg % (kCmdRunMax + 2)) > historyCount
                                              ? historyCount
                                              : int(arg % (kCmdRunMax + 2)));
            (void)CmdWord_GetWaveformName(int(arg & 0xFF));
            break;
          default:
            if (g_station) {
              if (arg & 1) LinkSm_PostEvent(EV_MIN_EVENT + 1 + int((arg >> 1) % (EV_MAX_EVENT - EV_MIN_EVENT - 1)));
              else StepStation(int((arg >> 1) % 5000));
              break;
            }
            if (arg & 1) AleRx_StoreReceivedAmds();
            if (arg & 2) AleRx_StoreReceivedAqcAmds();
            if (arg & 4) g_linkState = int((arg >> 3) % 40);
            break;
        }
        break;
      default: {
        AleWordRecord rec;
        std::memset(&rec, 0, sizeof rec);
        rec.word = word;
        rec.bad = uint32_t(bad);
        rec.voteErrors = votes * 3;
        rec.golayErrors = votes & 3;
        rec.sinad = 1000.0 / double(1 + votes);
        AleWord_EncodeBits(word, rec.bits);
        const uint32_t preamble = word >> 21;
        beginsNextFrame = !bad && (frameBegun || preamble == PREAMBLE_TO || preamble == PREAMBLE_THRU);
        frameBegun = false;
        AleRx_OnWord(rec);
        if (historyCount < kCmdRunMax) history[historyCount++] = word;
        break;
      }
    }
    if (g_endSeen && AleRx_GetParserState() != 0 && !beginsNextFrame)
      Fail("parser not idle after the end of a frame");
    CheckBounds();
  }
  // An input always ends with the end of its frame.
  g_endSeen = false;
  AleRx_ParseWord(kRxEndOfFrame);
  if (AleRx_GetParserState() != 0) Fail("parser not idle after the final end of frame");
  CheckBounds();
  return 0;
}
