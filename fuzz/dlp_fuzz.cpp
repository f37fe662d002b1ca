// The data link's receive path under arbitrary input: raw bytes and frames
// that pass the CRC (so the fuzzer gets past it) into the parser and the
// three state machines, with ticks, lost signals, transmission ends,
// submissions and resets in between. A fresh link per input; a state out
// of its range or more slots than exist stops the run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "datalink/fs1052/dlp_frame.h"
#include "datalink/fs1052/fs1052_dlp.h"
#include "fuzz/dlp_input.h"

namespace {

using namespace dlp_fuzz;

// abort() is what makes libFuzzer report a crash and keep the input, so a broken rule is saved
// like a memory error.
void Check(bool ok, const char *what) {
  if (ok) return;
  fprintf(stderr, "dlp fuzz: %s\n", what);
  abort();
}

// Runs after each operation on a snapshot of the link. The message state may be 0, 2 or 3 but not
// 1, unlike the link and data states, which may take any value from 0 to 3.
void CheckStatus(const FS1052Dlp &d) {
  const FS1052Dlp::Status s = d.GetStatus();
  Check(s.lsmState >= 0 && s.lsmState <= 3, "link state");
  Check(s.dsmState >= 0 && s.dsmState <= 3, "data state");
  Check(s.msmState == 0 || s.msmState == 2 || s.msmState == 3, "message state");
  Check(s.parserState >= 0 && s.parserState <= 9, "parser state");
  Check(s.txSlotsInUse <= 20 && s.rxSlotsInUse <= 20, "slots");
  Check(s.activeTimers <= 10, "timers");
  Check(s.messageCounter >= 0 && s.messageCounter < 256, "message counter");
}

void Feed(FS1052Dlp &d, const uint8_t *b, size_t n) {
  for (size_t i = 0; i < n; ++i) d.OnRxByte(b[i]);
}

// Takes four bytes from the input, zeros once it has run out, so any input gives a usable set of
// options.
DlpOptions OptionsFrom(Reader &r) {
  const uint8_t a = r.Byte(), b = r.Byte(), c = r.Byte(), e = r.Byte();
  DlpOptions o;
  o.immediateMode = a & 1;
  o.negotiateEverySeries = (a >> 1) & 1;
  o.trace = (a >> 2) & 1;
  // A multiple of 4 gives the wide range, 1 to 1009 in steps of 16; other values give 2 to 120.
  // Byte 99 gives 100, byte 100 gives 401.
  o.frameSize = 1 + (b % 4 == 0 ? b * 4 : b % 120);
  o.retryCount = c % 12;
  o.broadcastTransmissions = 1 + (c >> 4) % 3;
  o.broadcastRate = e % 16;
  o.arqDefaultRate = (e >> 4) % 15;
  o.arqMinimumBps = (a & 8) ? 75 : 300;
  o.arqMaximumBps = (a & 16) ? 4800 : 1200;
  return o;
}

// Builds the frame from fields and lets the encoder add the CRC, so odd field values get past the
// parser's check and reach the state machines.
void Control(FS1052Dlp &d, Reader &r) {
  const uint8_t k = r.Byte(), fl = r.Byte();
  DlpControlFrame f;
  f.type = 1 + (k & 3);
  f.controlMode = (k >> 2) & 3;
  f.negotiationMode = (k >> 4) & 1;
  f.addressMode = (k >> 5) & 1;
  const bool forMe = !(k & 0x40);
  // "DE" is the tail of the link's own address "ABCDE", used when the address mode bit is clear.
  // The other two destinations do not match it.
  const char *dst = forMe ? (f.addressMode ? "ABCDE" : "DE") : (k & 0x80 ? "@?@" : "QQ");
  strcpy(f.destination, dst);
  f.destinationLength = static_cast<int>(strlen(dst));
  strcpy(f.source, (fl & 1) ? "XYZ" : "LONGERSOURCE123456");
  f.sourceLength = static_cast<int>(strlen(f.source));
  f.linkState = (fl >> 1) & 3;
  f.timeoutCode = (fl >> 3) & 15;
  f.ackType = (fl >> 6) & 3;
  f.ackSeq = r.Byte() & 1;
  // Eight input bytes fill bitmap bytes 0, 4, ... 28, which keeps the operation short.
  for (int i = 0; i < 32; i += 4) f.bitmap[i] = r.Byte();
  f.relative = r.Byte() & 1;
  f.rateCode = r.Byte() & 7;
  f.bytesPerFrame = r.Word() & 1023;
  f.framesInNextSeries = r.Byte();
  f.txMessageId = r.Byte() & 7;  // few ids, so that they meet again
  f.txMessageSizeBits = r.Word() * (1 + (fl & 7));
  f.txNextBytePosition = r.Word();
  f.rxNextBytePosition = r.Word();
  f.txPriority = r.Byte() & 7;
  uint8_t buf[kDlpControlMaxBytes + 3] = {0x5C, 0x5C, 0x5C};
  const int n = DlpFrame_EncodeControl(f, buf + 3);
  // The three leading 0x5C bytes are sent too, hence n + 3.
  Feed(d, buf, static_cast<size_t>(n) + 3);
}

// Only the size and header fields come from the input; the contents are a counting pattern that
// wraps at 256, so a large frame costs few input bytes.
void Data(FS1052Dlp &d, Reader &r) {
  DlpDataFrame f;
  const int size = r.Word() & 1023;
  f.sequenceNumber = r.Byte();
  f.byteOffset = r.Word() | ((r.Byte() & 0x1F) << 16);
  f.rateCode = r.Byte() & 7;
  f.length = size;
  for (int i = 0; i < size; ++i) f.data[i] = static_cast<uint8_t>(i);
  // Two leading 0x5C bytes, then size + 9 bytes for the encoded frame.
  std::vector<uint8_t> buf(static_cast<size_t>(size) + 11);
  buf[0] = buf[1] = 0x5C;
  DlpFrame_EncodeData(f, size, buf.data() + 2);
  Feed(d, buf.data(), buf.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Reader r(data, size);
  FS1052Dlp d;
  int64_t now = 0;
  uint32_t seed = 1;
  bool onAir = false;
  int64_t onAirSince = 0;
  size_t txBytes = 0;
  // Time is simulated and moves only in TICKS, so a run does not depend on the machine's clock.
  d.SetClock([&] { return now; });
  // A fixed seed, wrapping at 32 bits, makes the same input replay identically.
  d.SetRandom([&] { return seed = seed * 1664525u + 1013904223u; });
  d.SetTransmitCallback([&](DlpTransmission t) {
    // One at a time, unless the end was never reported and the link gave
    // the modem up (after half a minute at least).
    Check(!onAir || now - onAirSince >= 30000, "a second transmission while one is on air");
    onAirSince = now;
    Check(t.bytes.size() <= static_cast<size_t>(kDlpMaxTransmission), "transmission size");
    onAir = true;
    txBytes += t.bytes.size();
  });
  size_t traced = 0;
  d.SetTraceCallback([&](const std::string &t) {
    Check(t.size() < 10000, "trace text size");
    traced += t.size();
  });
  d.SetRxResetCallback([] {});
  d.Configure(OptionsFrom(r));
  d.SetOwnAddress("ABCDE", 5);
  d.SetRemoteAddress("XYZ", 3);
  d.SetLinkAvailable();
  std::vector<uint8_t> msg(4096);
  for (size_t i = 0; i < msg.size(); ++i) msg[i] = static_cast<uint8_t>(i * 11);
  if (r.Byte() & 1) d.SubmitMessage(msg.data(), 1 + r.Word() % 4000, 1, 1, r.Byte() & 1);

  // An operation cut short by the end of the input still completes, reading zeros. The cap bounds
  // the run time, since one TICKS alone can make 2560 ticks.
  for (int ops = 0; !r.Empty() && ops < 400; ++ops) {
    switch (r.Byte() % kOps) {
      case RAW: {
        const int n = r.Byte();
        for (int i = 0; i < n && !r.Empty(); ++i) d.OnRxByte(r.Byte());
        break;
      }
      case CONTROL: Control(d, r); break;
      case DATA: Data(d, r); break;
      case TICKS: {
        // A byte of 2 gives 30 ticks, or 300 ms of link time; 255 gives 25.6 s.
        const int n = 10 * (1 + r.Byte());
        for (int i = 0; i < n; ++i) {
          now += 10;
          d.Tick();
        }
        break;
      }
      case LOST: d.OnRxLost(); break;
      case PLAYED:
        // Cleared before the call, so that a transmission started from inside it is not taken for
        // a second one on air.
        onAir = false;
        d.OnTransmissionComplete();
        break;
      case SUBMIT: {
        // 0 to 4096 bytes: the empty message is included, and the longest just fits msg.
        const int n = r.Word() % 4097;
        const uint8_t p = r.Byte(), b = r.Byte();
        d.SubmitMessage(msg.data(), n, p & 7, p, b & 1);
        break;
      }
      case LIFE:
        switch (r.Byte() % 4) {
          case 0: d.Reset(); break;
          case 1: d.Stop(); break;
          case 2: d.SetLinkAvailable(); break;
          default: d.Configure(OptionsFrom(r)); break;
        }
        break;
    }
    // Events are drained after each operation, and each is handed back to the link by move.
    while (auto e = d.NextEvent()) {
      Check(e->length == static_cast<int>(e->data.size()), "event length");
      d.FreeEvent(std::move(e));
    }
    CheckStatus(d);
  }
  return 0;
}
