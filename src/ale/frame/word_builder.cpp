/*
 * Builds the words of an outgoing frame, from the scanning call through the TO addresses and
 * message words to the terminator, and sends them with AleTx_SendWord or returns them in a
 * caller's buffer. Address words take their kind from a sequencer in the module state, which each
 * phase sets before its first word. The CRC is restarted after the TO or FROM addresses, the
 * message builders add their words to it, and AleTx_BuildCrcWord closes and restarts it, so
 * messages must be built in the order they are sent. Senders return 0 or -1, builders the number
 * of words written.
 */
#include "ale/frame/word_builder.h"

#include <cstring>

#include "ale/frame/rx_call.h"
#include "ale/session/context.h"
#include "ale/session/engine_state.h"
#include "ale/session/session.h"
#include "ale/word/ale_word.h"
#include "core/ale_chars.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "datalink/gps.h"
#include "datalink/remote.h"

namespace {

// This module's state in the engine in charge (ale/session/engine_state.h).
struct ModuleState {
  int kindSequencer = TXKIND_PLAIN;
};
ModuleState &S() { return Ale_ModuleState<ModuleState>(ALE_MODULE_WORD_BUILDER); }

bool AddressValid(const char *a) { return a && AleUtil_AddressValid(a); }

int WordsFor(const char *a) { return AleUtil_WordsForAddress(a); }

// Each call hands out one kind and advances the state: 1 and 2 alternate for pairs, 3 gives the
// frame's first word and then moves to 4, and 4 and 5 stay as they are.
int NextKind() {
  switch (S().kindSequencer) {
    case 1: S().kindSequencer = 2; return TXKIND_PAIR_FIRST;
    case 2: S().kindSequencer = 1; return TXKIND_PAIR_SECOND;
    case 3: S().kindSequencer = 4; return TXKIND_FRAME_FIRST;
    case 4: return TXKIND_NEXT;
    case 5: return TXKIND_MESSAGE;
    default: return TXKIND_PLAIN;
  }
}

// Length limit of a calling or sounding phase in words, when enabled.
int ClampWords(int w) {
  if (!Ale_Db().IsScanCallLimitEnabled()) return w;
  // One redundant word lasts 0.392 s, so a limit of 10 s allows 25 words. The minimum is applied
  // last and wins if the two limits contradict each other.
  double maxW = Ale_Db().GetScanCallMaxSeconds() / 0.392;
  double minW = Ale_Db().GetScanCallMinSeconds() / 0.392;
  if (w > maxW) w = int(maxW);
  if (w < minW) w = int(minW);
  return w;
}

int SendTerminator(uint32_t preamble, const char *address) {
  // Set anew because the sequencer still holds whatever the previous phase left in it.
  AleTx_SetKindSequencer(TXKIND_NEXT);
  return AleTx_SendAddress(preamble, address);
}

// Addresses kept for a multi-address scanning call: distinct first three
// characters, "@@@" left out, from the first 15 given.
int KeepScanningGroups(int count, const char *const *addresses, char kept[15][4]) {
  int n = 0;
  if (count > 15) count = 15;
  for (int i = 0; i < count; ++i) {
    if (!addresses[i] || !addresses[i][0]) continue;
    char g[4] = {0};
    // The zeroed fourth byte keeps the group terminated. "ABC", "ABCDEF" and "XYZ" leave "ABC" and
    // "XYZ", in the order of first appearance.
    std::strncpy(g, addresses[i], 3);
    if (std::strcmp(g, "@@@") == 0) continue;
    bool seen = false;
    for (int k = 0; k < n && !seen; ++k) seen = std::strcmp(kept[k], g) == 0;
    if (!seen) std::memcpy(kept[n++], g, 4);
  }
  return n;
}

const char *ReportText() {
  if (Ale_Db().IsPosReportGps() != 1) return Ale_Db().GetPosReportText();
  // The settings may have changed since the GPS port was opened.
  g_gpsReceiver.SetReportObject(Ale_Db().GetPosReportObject());
  g_gpsReceiver.SetReportComment(Ale_Db().GetPosReportComment());
  return g_gpsReceiver.GetReport();
}

}  // namespace

void AleTx_SetKindSequencer(int kind) { S().kindSequencer = kind; }
int AleTx_GetKindSequencer() { return S().kindSequencer; }

int AleTx_SendAddressWord(uint32_t preambleValue, const char *chars, int count) {
  if (count < 0) count = 0;
  if (count > 3) count = 3;
  // Missing characters stay '@', so "AB" goes out as "AB@".
  int c[3] = {'@', '@', '@'};
  for (int i = 0; i < count && chars && chars[i]; ++i) c[i] = static_cast<unsigned char>(chars[i]);
  uint32_t word = (preambleValue & 0xE00000) | AleTx_PackChars(c[0], c[1], c[2]);
  return AleTx_SendWord(AleTx_WithKind(word, NextKind()));
}

int AleTx_SendAddress(uint32_t preambleValue, const char *address) {
  if (!AddressValid(address)) {
    // Sending a malformed address would put a frame on air that no station
    // can answer; the caller is told instead.
    Ale_Print("INVALID ADDRESS\n");
    return -1;
  }
  int words = WordsFor(address);
  // Room for the whole address is checked first, so that a full queue does not cut it off halfway.
  if (!AleTx_CheckRoom(words)) return -1;
  size_t n = std::strlen(address);
  for (int w = 0; w < words; ++w) {
    uint32_t pre = preambleValue;
    // Later words alternate DATA and REP, so neighbouring words never share a preamble: a
    // three-word address with TO goes out as TO, DATA, REP.
    if (w > 0) pre = AleWord_PreambleValue((w % 2) ? PREAMBLE_DATA : PREAMBLE_REP);
    int left = int(n) - 3 * w;
    if (AleTx_SendAddressWord(pre, address + 3 * w, left > 3 ? 3 : left) != 0) return -1;
  }
  return 0;
}

int AleTx_SendToAddresses(int count, const char *const *addresses) {
  if (count < 1 || count > kMaxToAddresses || !addresses) {
    Ale_Print("ERROR %d TO addresses: 1 to %d allowed\n", count, kMaxToAddresses);
    return -1;
  }
  int words = 0;
  // The whole list is checked before the first word is sent; a bad last address would otherwise
  // leave part of a call behind.
  for (int i = 0; i < count; ++i) {
    if (!AddressValid(addresses[i])) {
      Ale_Print("INVALID ADDRESS\n");
      return -1;
    }
    // Doubled because the address list is sent twice.
    words += 2 * WordsFor(addresses[i]);
  }
  if (!AleTx_CheckRoom(words)) return -1;
  AleTx_SetKindSequencer(TXKIND_FRAME_FIRST);
  const uint32_t to = AleWord_PreambleValue(PREAMBLE_TO);
  const uint32_t rep = AleWord_PreambleValue(PREAMBLE_REP);
  if (count == 1) {
    if (AleTx_SendAddress(to, addresses[0]) != 0 || AleTx_SendAddress(to, addresses[0]) != 0)
      return -1;
  } else {
    uint32_t prevPre = rep;
    size_t prevLen = 0;
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < count; ++i) {
        size_t len = std::strlen(addresses[i]);
        // REP can stand in for TO only between two one-word addresses and only right after a TO.
        // Three such addresses go out as TO, REP, TO and, since the previous preamble carries over
        // into the second pass, then REP, TO, REP. A longer address always starts with TO.
        uint32_t pre = (len <= 3 && prevLen <= 3 && prevLen > 0 && prevPre == to) ? rep : to;
        if (AleTx_SendAddress(pre, addresses[i]) != 0) return -1;
        prevPre = pre;
        prevLen = len;
      }
    }
  }
  // Starts the CRC for the message that follows, leaving the address words out of it.
  AleTx_CrcInit();
  return 0;
}

int AleTx_SendFrom(const char *address) {
  int rc = SendTerminator(AleWord_PreambleValue(PREAMBLE_FROM), address);
  AleTx_CrcInit();
  return rc;
}

int AleTx_SendTis(const char *address) {
  return SendTerminator(AleWord_PreambleValue(PREAMBLE_TIS), address);
}

int AleTx_SendTws(const char *address) {
  return SendTerminator(AleWord_PreambleValue(PREAMBLE_TWAS), address);
}

int AleTx_ScanningCallWords(int channels) {
  // Ten channels give 31 words at a dwell of 1000 ms and 21 at any other dwell, before the limits
  // apply.
  int w = (Ale_Db().GetScanDwellMs() == 1000) ? 3 * channels + 1 : 2 * channels + 1;
  return ClampWords(w);
}

int AleTx_SoundingRepeats(int channels, const char *address) {
  if (!address || !address[0]) return 0;
  int a = WordsFor(address);
  int k = (Ale_Db().GetScanDwellMs() == 1000) ? 3 : 2;
  // The limit is in words; only then is it turned into whole addresses.
  int words = ClampWords(channels * k + 2);
  // Rounds down to whole addresses: ten channels at two words each make 22 words, which is 11
  // repeats of a two-word address but 7 of a three-word one.
  return words / a;
}

int AleTx_SendScanningCall(int count, const char *const *addresses, int channels) {
  return AleTx_SendScanningCallWords(count, addresses, AleTx_ScanningCallWords(channels));
}

int AleTx_SendScanningCallWords(int count, const char *const *addresses, int w) {
  if (count < 1 || !addresses) return 0;
  if (w <= 0) return 0;
  // An odd w starts with the second half of a pair, so that a call of w words still ends on a
  // complete pair: 21 words are one single and ten pairs.
  AleTx_SetKindSequencer((w % 2) ? TXKIND_PAIR_SECOND : TXKIND_PAIR_FIRST);
  if (count == 1) {
    const char *a = addresses[0];
    if (!AddressValid(a)) {
      Ale_Print("INVALID ADDRESS\n");
      return -1;
    }
    if (!AleTx_CheckRoom(w)) return -1;
    int n = int(std::strlen(a));
    // Only the first three characters are repeated while the called station scans; the full
    // address follows in AleTx_SendToAddresses.
    for (int i = 0; i < w; ++i)
      if (AleTx_SendAddressWord(AleWord_PreambleValue(PREAMBLE_TO), a, n > 3 ? 3 : n) != 0)
        return -1;
    return 0;
  }
  // Checks no more than 15 because KeepScanningGroups reads no further.
  for (int i = 0; i < count && i < 15; ++i) {
    if (!AddressValid(addresses[i])) {
      Ale_Print("INVALID ADDRESS\n");
      return -1;
    }
  }
  char kept[15][4];
  int k = KeepScanningGroups(count, addresses, kept);
  // With nothing but "@@@" groups there is no word to send, which counts as success.
  if (k == 0) return 0;
  const uint32_t thru = AleWord_PreambleValue(PREAMBLE_THRU);
  const uint32_t rep = AleWord_PreambleValue(PREAMBLE_REP);
  // Several addresses can shrink to one group when they share their first three characters; it is
  // then sent under THRU throughout.
  if (k == 1) {
    if (!AleTx_CheckRoom(w)) return -1;
    int n = int(std::strlen(kept[0]));
    for (int i = 0; i < w; ++i)
      if (AleTx_SendAddressWord(thru, kept[0], n) != 0) return -1;
    return 0;
  }
  // 21 words with four groups become 24, so each group is sent equally often.
  int total = ((w + k - 1) / k) * k;  // whole passes only
  if (!AleTx_CheckRoom(total)) return -1;
  for (int sent = 0; sent < total; ++sent) {
    const char *g = kept[sent % k];
    // The preamble follows the word's position, not the group, so with an odd number of groups a
    // group changes preamble from pass to pass.
    if (AleTx_SendAddressWord((sent % 2) ? rep : thru, g, int(std::strlen(g))) != 0) return -1;
  }
  return 0;
}

int AleTx_SendScanningCallForGroup(int count, const char *const *addresses) {
  return AleTx_SendScanningCall(count, addresses, Ale_Db().CountGroupChannels());
}

static int SendSounding(uint32_t preamble, const char *own) {
  if (!AddressValid(own)) {
    Ale_Print("INVALID ADDRESS\n");
    return -1;
  }
  AleTx_SetKindSequencer(TXKIND_PAIR_FIRST);
  int r = AleTx_SoundingRepeats(Ale_Db().CountGroupChannels(), own);
  // All repeats must fit before the first is sent. Zero repeats send nothing and return 0.
  if (!AleTx_CheckRoom(r * WordsFor(own))) return -1;
  for (int i = 0; i < r; ++i)
    if (AleTx_SendAddress(preamble, own) != 0) return -1;
  return 0;
}

int AleTx_SendSoundTis(const char *ownAddress) {
  return SendSounding(AleWord_PreambleValue(PREAMBLE_TIS), ownAddress);
}

int AleTx_SendSoundTws(const char *ownAddress) {
  return SendSounding(AleWord_PreambleValue(PREAMBLE_TWAS), ownAddress);
}

int AleTx_BuildLqaWord(int request, const char *toAddress, uint32_t *out) {
  if (!out) return -1;
  // These values go out when there is no record for the station or the channel lies outside 0 to
  // 100.
  int m = 7, s = 31, b = 31;
  const OtherAddressRecord *rec = toAddress ? Ale_Db().FindOtherAddress(toAddress) : nullptr;
  int ch = Ale_Db().GetCurrentChannel();
  if (rec && ch >= 0 && ch <= 100) {
    // The measurement packs three fields: bits 0 to 5, 6 to 11 and 12 to 14. In the first two, 49
    // marks a missing value and is sent as 31.
    int v = rec->lqa[ch].measured;
    int mb = v & 63, ms = (v >> 6) & 63;
    m = (v >> 12) & 7;
    s = (ms == 49) ? 31 : (ms > 30 ? 30 : ms);
    // The scale is reversed here: 4 is sent as 26, and anything above 30 as 0.
    b = (mb == 49) ? 31 : (mb > 30 ? 0 : 30 - mb);
  }
  // Fields of 2, 12 and 4 give m = 2, s = 12 and b = 26, so the word is 0xD8499A, or 0xD8699A with
  // a request.
  uint32_t word = 0xD84000u | (request ? 0x2000u : 0u) | uint32_t(m << 10) | uint32_t(s << 5) |
                  uint32_t(b);
  AleTx_CrcUpdate(word);
  out[0] = AleTx_WithKind(word, TXKIND_MESSAGE);
  // The word counted in the CRC is also the word sent, in both modes.
  if (Ale_IsAqcMode()) return 1 + AleTx_BuildCrcWord(out + 1);
  return 1;
}

int AleTx_BuildAmdWords(const char *text, uint32_t *out) {
  if (!out) return -1;
  if (!text) text = "";
  size_t n = std::strlen(text);
  if (n > size_t(kAmdMaxChars)) {
    Ale_Print("ERROR AMD text of %zu characters refused: at most %d\n", n, kAmdMaxChars);
    return -1;
  }
  int count = 0;
  for (size_t i = 0; i < n; i += 3) {
    // The last word is filled up with spaces. Seven characters make three words with the preambles
    // CMD, DATA and REP; an empty text makes none.
    int c[3] = {' ', ' ', ' '};
    for (size_t j = 0; j < 3 && i + j < n; ++j) c[j] = static_cast<unsigned char>(text[i + j]) & 0x7F;
    int w = int(i / 3);
    int pre = (w == 0) ? PREAMBLE_CMD : ((w % 2) ? PREAMBLE_DATA : PREAMBLE_REP);
    uint32_t word = AleWord_PreambleValue(pre) | AleTx_PackChars(c[0], c[1], c[2]);
    // The CRC takes the bare word, before the kind is added to it.
    AleTx_CrcUpdate(word);
    out[count++] = AleTx_WithKind(word, w == 0 ? TXKIND_MESSAGE : TXKIND_PLAIN);
  }
  Remote_MarkAmdQueued();
  if (Ale_IsAqcMode()) count += AleTx_BuildCrcWord(out + count);
  return count;
}

int AleTx_BuildCrcWord(uint32_t *out) {
  if (!out) return 0;
  // The CRC is sent complemented in the low 16 bits. Restarting it afterwards means that a
  // following message gets a CRC of its own.
  uint32_t word = kCrcWordBase | (~AleTx_GetCrc() & 0xFFFF);
  out[0] = AleTx_WithKind(word, TXKIND_MESSAGE);
  AleTx_CrcInit();
  return 1;
}

int AleTx_CopySectionWords(const uint32_t *words, int count, uint32_t *out) {
  if (!words || !out || count <= 0) return 0;
  for (int i = 0; i < count; ++i) {
    out[i] = words[i];
    // Copied sections count into the running CRC too, so copy them in the order they will be sent
    // and before the CRC word is built.
    AleTx_CrcUpdate(words[i]);
  }
  return count;
}

int AleTx_SendCrcWord() {
  uint32_t w;
  AleTx_BuildCrcWord(&w);
  return AleTx_SendWord(w);
}

int AleTx_ValidateFrame(int toCount, const char *const *to, const char *from, const char *amd) {
  // A count of 0 passes even with a null list, and a null from or amd skips its check, so parts of
  // a frame can be checked alone.
  if (toCount < 0 || toCount > kMaxToAddresses || (toCount > 0 && !to)) {
    Ale_Print("ERROR %d TO addresses: 1 to %d allowed\n", toCount, kMaxToAddresses);
    return -1;
  }
  for (int i = 0; i < toCount; ++i) {
    if (!AddressValid(to[i])) {
      Ale_Print("INVALID ADDRESS\n");
      return -1;
    }
  }
  if (from && !AddressValid(from)) {
    Ale_Print("INVALID ADDRESS\n");
    return -1;
  }
  if (amd && std::strlen(amd) > size_t(kAmdMaxChars)) {
    Ale_Print("ERROR AMD text of %zu characters refused: at most %d\n", std::strlen(amd),
                  kAmdMaxChars);
    return -1;
  }
  return 0;
}

static int SendReportBody(const char *to, const char *own, bool scanning) {
  const char *text = ReportText();
  const char *list[1] = {to};
  // Everything is checked before the scanning call, since a bad own address would otherwise show
  // up only at the terminator, with the rest already sent.
  if (AleTx_ValidateFrame(1, list, own, text) != 0) return -1;
  uint32_t words[40];
  if (scanning && AleTx_SendScanningCallForGroup(1, list) != 0) return -1;
  if (AleTx_SendToAddresses(1, list) != 0) return -1;
  int n = AleTx_BuildAmdWords(text, words);
  if (n < 0) return -1;
  n += AleTx_BuildCrcWord(words + n);
  if (AleTx_SendWords(words, n) != 0) return -1;
  // The unlinked report ends with TWAS, which invites no answer; the linked one ends with TIS.
  return scanning ? AleTx_SendTws(own) : AleTx_SendTis(own);
}

int AleTx_SendReport(const char *ownAddress) {
  return SendReportBody(Ale_Db().GetPosReportAddress(), ownAddress, true);
}

int AleTx_SendLinkedReport(const char *toAddress, const char *ownAddress) {
  return SendReportBody(toAddress, ownAddress, false);
}
