// MMI verbs that change the station: calls and clears, AMD, allcalls and
// anycalls, the address books, channels, scan-group labels, save and load,
// resets, DELAY and the voice keying test.
#include <cstdio>
#include <cstring>
#include <string>

#include "ale/frame/aqc_rx.h"
#include "ale/frame/rx_call.h"
#include "ale/link/calls.h"
#include "ale/link/link_sm.h"
#include "ale/frame/timing.h"
#include "core/ale_chars.h"
#include "core/value_rules.h"
#include "core/api_queue.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/display/event_lines.h"
#include "datalink/payload.h"
#include "radio/radio.h"
#include "platform/folders.h"
#include "station/mmi/command_file.h"
#include "station/mmi/mmi.h"

void Mmi_SleepMs(int ms);

namespace {
// Gives a request with cleared fields and an empty text. The memset must come before the type is
// set, and the zero it leaves in addressCount is where CopyAddresses starts to append. On null the
// callers return without setting an error.
ApiEvent *NewRequest(int type, int payloadLength) {
  ApiEvent *ev = Api_AllocEvent(payloadLength);
  if (ev == nullptr) return nullptr;
  std::memset(ev, 0, sizeof(ApiEvent));
  ev->type = type;
  ev->payload[0] = '\0';
  return ev;
}

// Copies words [first, last) into the request's address slots. An address
// that does not fit is refused, never cut into another station's address.
bool CopyAddresses(ApiEvent *ev, char **tokens, int first, int last) {
  // With first at 1 and one address too many, the word named is the first that has no slot. The
  // test comes before the loop, so addressCount cannot run past the slots of a fresh request.
  if (last - first > API_MAX_ADDRESSES) {
    Mmi_SetError(MMI_ERR_SYNTAX, tokens[first + API_MAX_ADDRESSES]);
    return false;
  }
  for (int i = first; i < last; ++i) {
    // strcpy below does not check length, so this test must stay ahead of it. A failure here can
    // leave earlier addresses in the request, which is why the caller must free it through Post
    // instead of sending it.
    if (std::strlen(tokens[i]) > static_cast<size_t>(MMI_MAX_ADDRESS)) {
      Mmi_SetError(MMI_ERR_SYNTAX, tokens[i]);
      return false;
    }
    std::strcpy(ev->addresses[ev->addressCount++], tokens[i]);
  }
  return true;
}

// Puts an upper-cased text of at most 90 characters into the payload.
bool CopyText(ApiEvent *ev, const char *text) {
  const size_t n = std::strlen(text);
  // The limit equals the payload length the callers ask for. A longer text is refused whole
  // instead of being cut.
  if (n > static_cast<size_t>(MMI_MAX_TEXT)) {
    Mmi_SetError(MMI_ERR_SYNTAX, text);
    return false;
  }
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char above 127 can have.
  for (size_t i = 0; i < n; ++i)
    ev->payload[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
  ev->payload[n] = '\0';
  ev->length = static_cast<int>(n);
  return true;
}

// Ends the caller's ownership either way: a good request goes to the queue, a failed one is freed.
// The request must not be touched after this call.
void Post(ApiEvent *ev, bool ok) {
  if (ok)
    Api_PostEvent(ev);
  else
    Api_FreeEvent(ev);
}

void CallOrClear(int type, char **tokens, int count) {
  if (count < 2) {
    Mmi_SetError(MMI_ERR_NOT_ENOUGH_PARAMETERS, nullptr);
    return;
  }
  ApiEvent *ev = NewRequest(type, 0);
  if (ev == nullptr) return;
  // Every word after the verb is an address, so the range runs from word 1 to the end of the line.
  Post(ev, CopyAddresses(ev, tokens, 1, count));
}

// Word 1 of GLOBAL and SELECTIVE: ALLCALL or ANYCALL, else an error.
int AllOrAny(char **tokens) {
  const int code = Mmi_LookupKeyword(tokens[1]);
  if (code == MMI_ALLCALL || code == MMI_ANYCALL) return code;
  Mmi_SetError(code == MMI_AMBIGUOUS ? MMI_ERR_AMBIGUOUS : MMI_ERR_SYNTAX, tokens[1]);
  return MMI_NONE;
}

// Word 1 of RESET, SAVE, LOAD, ADD, DELETE: the sub-keyword, or 0 with the
// error set.
int SubKeyword(char **tokens, int count) {
  if (count < 2) {
    Mmi_SetError(MMI_ERR_NOT_ENOUGH_PARAMETERS, nullptr);
    return MMI_NONE;
  }
  const int code = Mmi_LookupKeyword(tokens[1]);
  if (code == MMI_AMBIGUOUS) {
    Mmi_SetError(MMI_ERR_AMBIGUOUS, tokens[1]);
    return MMI_NONE;
  }
  // An unknown word comes back as MMI_NONE with no error set, unlike the two cases above. Callers
  // therefore look the word up a second time: MMI_NONE again means unknown and they refuse it,
  // while MMI_AMBIGUOUS means the error is already there.
  return code;
}

// Reads tokens[1], so callers must first make sure that the line has at least two words.
void Refuse(char **tokens) { Mmi_SetError(MMI_ERR_SYNTAX, tokens[1]); }

}  // namespace

// Strict parse: digits alone, so a sign, a blank or a trailing letter is refused, and so are null
// and empty words. On failure the error text states the permitted range and *out keeps its old
// value.
bool Mmi_TakeNumber(const char *word, int min, int max, const char *what, int *out) {
  long long v = 0;
  bool ok = word != nullptr && word[0] != '\0';
  for (const char *p = word; ok && *p != '\0'; ++p) {
    // The test on v comes before the multiplication and keeps it from overflowing: v is at most
    // 1000000000 there, so the result is at most 10000000009, which fits a long long. A further
    // digit after that is refused, however long the word is.
    if (*p < '0' || *p > '9' || v > 1000000000LL) ok = false;
    else v = v * 10 + (*p - '0');
  }
  if (ok && v >= min && v <= max) {
    *out = static_cast<int>(v);
    return true;
  }
  char why[96];
  std::snprintf(why, sizeof why, "%s: A WHOLE NUMBER FROM %d TO %d", what, min, max);
  Mmi_SetErrorWhy(MMI_ERR_SYNTAX, word, why);
  return false;
}

bool Mmi_TakeFrequency(const char *word, int *out) {
  if (Rule_TakeFrequency(word, out)) return true;
  Mmi_SetErrorWhy(MMI_ERR_SYNTAX, word, Rule_Text(RULE_FREQUENCY));
  return false;
}

// Judges the word and sets the error; the address the rule returns is dropped, so callers go on
// using the word itself.
bool Mmi_TakeAddress(const char *word) {
  std::string address;
  if (Rule_TakeAddress(word, &address)) return true;
  Mmi_SetErrorWhy(MMI_ERR_SYNTAX, word, Rule_Text(RULE_ADDRESS));
  return false;
}

bool Mmi_TakeAudioLevel(const char *word, int *out) {
  if (Rule_TakeAudioLevel(word, out)) return true;
  Mmi_SetErrorWhy(MMI_ERR_SYNTAX, word, Rule_Text(RULE_AUDIO_LEVEL));
  return false;
}

// The limit counts the verb as word 0, so tokens[most] is the first surplus word. With a limit of
// 3 and four words, tokens[3] is the one named.
bool Mmi_NoMoreWords(char **tokens, int count, int most) {
  if (count <= most) return true;
  Mmi_SetErrorWhy(MMI_ERR_SYNTAX, tokens[most], "MORE WORDS THAN THIS COMMAND TAKES");
  return false;
}

void Mmi_Call(char **tokens, int count) { CallOrClear(API_EV_CALL, tokens, count); }
void Mmi_Clear(char **tokens, int count) { CallOrClear(API_EV_CLEAR, tokens, count); }

void Mmi_Amd(char **tokens, int count) {
  if (count < 3) {
    Mmi_SetError(MMI_ERR_NOT_ENOUGH_PARAMETERS, nullptr);
    return;
  }
  ApiEvent *ev = NewRequest(API_EV_CALL_WITH_MESSAGE, MMI_MAX_TEXT);
  if (ev == nullptr) return;
  // The last word is the text and those between it and the verb are addresses: with four words,
  // words 1 and 2 are called and word 3 is sent. The && skips the text when an address failed, so
  // the first error stands and Post frees the request.
  Post(ev, CopyAddresses(ev, tokens, 1, count - 1) && CopyText(ev, tokens[count - 1]));
}

void Mmi_Global(char **tokens, int count) {
  if (count < 3) {
    Mmi_SetError(MMI_ERR_NOT_ENOUGH_PARAMETERS, nullptr);
    return;
  }
  const int which = AllOrAny(tokens);
  if (which == MMI_NONE) return;
  ApiEvent *ev = NewRequest(which == MMI_ALLCALL ? API_EV_GLOBAL_ALLCALL : API_EV_GLOBAL_ANYCALL,
                            MMI_MAX_TEXT);
  if (ev == nullptr) return;
  ev->arg = Mmi_Number(tokens[2]);
  bool ok = true;
  // The text is optional and belongs to ALLCALL. Without it the payload stays the empty string set
  // by NewRequest.
  if (which == MMI_ALLCALL && count == 4) ok = CopyText(ev, tokens[3]);
  Post(ev, ok);
}

void Mmi_Selective(char **tokens, int count) {
  if (count < 4) {
    Mmi_SetError(MMI_ERR_NOT_ENOUGH_PARAMETERS, nullptr);
    return;
  }
  const int which = AllOrAny(tokens);
  if (which == MMI_NONE) return;
  // The length test also protects the strcpy into the address slot below, which has no check of
  // its own.
  if (std::strlen(tokens[2]) > 2 || !AleUtil_AddressValid(tokens[2])) {
    Mmi_SetError(MMI_ERR_NOT_ENOUGH_PARAMETERS, nullptr);
    return;
  }
  ApiEvent *ev = NewRequest(
      which == MMI_ALLCALL ? API_EV_SELECTIVE_ALLCALL : API_EV_SELECTIVE_ANYCALL, MMI_MAX_TEXT);
  if (ev == nullptr) return;
  std::strcpy(ev->addresses[0], tokens[2]);
  ev->addressCount = 1;
  ev->arg = Mmi_Number(tokens[3]);
  bool ok = true;
  if (which == MMI_ALLCALL && count == 5) ok = CopyText(ev, tokens[4]);
  Post(ev, ok);
}

// Matches the name exactly, so a shortened mode name is refused, unlike an ambiguous keyword which
// has its own error. Some modes have two spellings: CW_R and CWR both give 8. On failure the error
// is already set, and callers just stop on MMI_MODE_UNKNOWN.
int Mmi_ParseMode(const char *word) {
  static const struct {
    const char *name;
    int mode;
  } kModes[] = {
      {"LSB", 0},  {"USB", 1}, {"LSB-D", 21},  {"USB-D", 22}, {"CW", 2},
      {"FM", 3},   {"FMW", 4}, {"AM", 5},      {"FSK", 6},    {"RTTY", 7},
      {"CW_R", 8}, {"TUNE", 9}, {"FSK_R", 10},
      // The names the listings and the QRG dump write, so that a dump reloads.
      {"CWR", 8},  {"FSKR", 10},
  };
  for (const auto &m : kModes)
    if (std::strcmp(word, m.name) == 0) return m.mode;
  Mmi_SetErrorWhy(MMI_ERR_SYNTAX, word, "MODE IS ONE OF LSB USB LSB-D USB-D CW FM FMW AM FSK RTTY CW_R TUNE FSK_R");
  return MMI_MODE_UNKNOWN;
}

void Mmi_AddChannel(char **tokens, int count) {
  // Fields start at word 2; the receive frequency is required.
  if (count < 3) {
    Mmi_SetError(MMI_ERR_NOT_ENOUGH_PARAMETERS, nullptr);
    return;
  }
  // Every field is checked before anything is posted: a channel with a
  // field that was mistyped is not added at all.
  if (!Mmi_NoMoreWords(tokens, count, 15)) return;
  ChannelRecord rec{};
  rec.attenuator = 0;
  // Defaults for fields left off the line: usage 3 (both), mode 1 (USB) in both directions and
  // scan group mask 1, which is bit 0. The remaining fields start at zero from the initializer.
  rec.usage = 3;
  rec.selfAddress = 0;
  rec.scanGroups = 1;
  rec.rxMode = rec.txMode = 1;
  if (!Mmi_TakeFrequency(tokens[2], &rec.rxFrequency)) return;
  // The transmit frequency follows the receive frequency unless field 3 replaces it, so this copy
  // must come after the receive frequency is read and before field 3 is.
  rec.txFrequency = rec.rxFrequency;
  // Fields count from 1 at word 2, so field n is word n + 1: field 2, the receive mode, is word 3,
  // and field 13 is word 14, the last of the 15 allowed. Null means the field was left off and its
  // default stays.
  auto field = [&](int n) -> const char * { return n + 1 < count ? tokens[n + 1] : nullptr; };
  if (const char *w = field(2)) {
    rec.rxMode = Mmi_ParseMode(w);
    if (rec.rxMode == MMI_MODE_UNKNOWN) return;
  }
  if (const char *w = field(3); w != nullptr && !Mmi_TakeFrequency(w, &rec.txFrequency)) return;
  if (const char *w = field(4)) {
    rec.txMode = Mmi_ParseMode(w);
    if (rec.txMode == MMI_MODE_UNKNOWN) return;
  }
  if (const char *w = field(5); w != nullptr && !Mmi_TakeNumber(w, 0, 0xFFFF, "SCAN GROUP MASK", &rec.scanGroups))
    return;
  if (const char *w = field(6)) {
    if (!Mmi_TakeNumber(w, 0, 3, "USAGE (0 RX, 1 TX, 3 BOTH)", &rec.usage)) return;
    // The range check lets 2 through because the permitted values have a gap, so it is refused
    // separately.
    if (rec.usage == 2) {
      Mmi_SetErrorWhy(MMI_ERR_SYNTAX, w, "USAGE (0 RX, 1 TX, 3 BOTH): 0, 1 OR 3");
      return;
    }
  }
  if (const char *w = field(7); w != nullptr && std::strcmp(w, "-") != 0) {
    // "-" names no own address (the QRG dump writes it for a channel without one).
    OwnAddressRecord *own = Db_FindOwnAddress(w);
    if (own == nullptr) {
      Mmi_SetErrorWhy(MMI_ERR_SYNTAX, w, "SELF IS AN OWN ADDRESS (ADD OWN FIRST), OR - FOR NONE");
      return;
    }
    rec.selfAddress = own->number;
  }
  // The remaining fields are plain numbers from 0 to a limit, so a table drives them: field
  // number, limit, error text and the member of rec to fill. Adding a field here also means
  // raising the word limit checked at the top.
  const struct {
    int field;
    int max;
    const char *what;
    int32_t *to;
  } kNumbers[] = {
      {8, 999, "ANTENNA", &rec.antenna},          {9, 999, "POWER", &rec.power},
      {10, 2, "USE (0 B, 1 V, 2 D)", &rec.use},    {11, 4, "LP KEY SLOT", &rec.lpKey},
      {12, 255, "FLAGS", &rec.flags},              {13, kDbChannelCount - 1, "ASSOCIATED CHANNEL", &rec.associatedChannel},
  };
  for (const auto &n : kNumbers)
    if (const char *w = field(n.field); w != nullptr && !Mmi_TakeNumber(w, 0, n.max, n.what, n.to)) return;
  // Allocated after the last check, so none of the returns above has a request to free. The record
  // is copied into the payload because rec is a local that ends with this function.
  ApiEvent *ev = NewRequest(API_EV_CHANNEL, static_cast<int>(sizeof(ChannelRecord)));
  if (ev == nullptr) return;
  ev->subCode = API_SUB_ADD;
  std::memcpy(ev->payload, &rec, sizeof rec);
  ev->length = static_cast<int>(sizeof rec);
  Api_PostEvent(ev);
}

// Word 1 picks the table. Own, other and net addresses are written to the database directly, while
// a channel goes out as a queued request.
void Mmi_Add(char **tokens, int count) {
  const int table = SubKeyword(tokens, count);
  switch (table) {
    case MMI_NONE:
      if (count >= 2 && Mmi_LookupKeyword(tokens[1]) == MMI_NONE) Refuse(tokens);
      return;
    case MMI_OWN: {
      if (count < 3) {
        Mmi_SetError(MMI_ERR_NOT_ENOUGH_PARAMETERS, nullptr);
        return;
      }
      // The address check has to come before the strcpy, which copies whatever length it is given.
      if (!Mmi_NoMoreWords(tokens, count, 3) || !Mmi_TakeAddress(tokens[2])) return;
      OwnAddressRecord rec{};
      std::strcpy(rec.name, tokens[2]);
      Db_AddOwnAddress(&rec);
      return;
    }
    case MMI_OTHER: {
      // The two times come as a pair, so the line has three or five words. Four words get the
      // not-enough error, and with more than five the sixth word is named as surplus.
      if (count != 3 && count != 5) {
        if (count > 5) Mmi_NoMoreWords(tokens, count, 5);
        else Mmi_SetError(MMI_ERR_NOT_ENOUGH_PARAMETERS, nullptr);
        return;
      }
      // "CCC,7000000" is no address: said, not dropped without a word.
      if (!Mmi_TakeAddress(tokens[2])) return;
      OtherAddressRecord rec{};
      std::strcpy(rec.name, tokens[2]);
      rec.learned = 0;
      if (count == 5 && (!Mmi_TakeNumber(tokens[3], 0, 60000, "TWR IN MS", &rec.twrMs) ||
                         !Mmi_TakeNumber(tokens[4], 0, 60000, "TT IN MS", &rec.twrtMs)))
        return;
      Db_AddOtherAddress(&rec);
      return;
    }
    case MMI_NET: {
      if (count < 4) {
        Mmi_SetError(MMI_ERR_NOT_ENOUGH_PARAMETERS, nullptr);
        return;
      }
      // Each address is checked before the net is defined, so a mistyped one does not leave a net
      // with part of its members.
      for (int i = 2; i < count; ++i)
        if (!Mmi_TakeAddress(tokens[i])) return;
      Db_DefineNet(tokens + 2, count - 2);
      return;
    }
    case MMI_CHANNELS: Mmi_AddChannel(tokens, count); return;
    default: Refuse(tokens); return;
  }
}

// Removes one entry by name, or a channel by number. An address or net name that is not found
// changes nothing and gives no error.
void Mmi_Delete(char **tokens, int count) {
  const int table = SubKeyword(tokens, count);
  if (table == MMI_NONE) {
    if (count >= 2 && Mmi_LookupKeyword(tokens[1]) == MMI_NONE) Refuse(tokens);
    return;
  }
  // Runs before the word count is checked, so a keyword that names no table is reported as a
  // syntax error even when the name is left off too.
  if (table != MMI_OWN && table != MMI_SELF && table != MMI_OTHER && table != MMI_NET &&
      table != MMI_CHANNELS) {
    Refuse(tokens);
    return;
  }
  if (count < 3) {
    Mmi_SetError(MMI_ERR_NOT_ENOUGH_PARAMETERS, nullptr);
    return;
  }
  const char *name = tokens[2];
  switch (table) {
    case MMI_OWN:
    case MMI_SELF:
      // The delete functions take a slot index, found by subtracting the table's start from the
      // record pointer. The other-address and net cases do the same with their own tables.
      if (OwnAddressRecord *r = Db_FindOwnAddress(name))
        Db_DeleteOwnAddress(static_cast<int>(r - Db_GetOwnAddressTable()));
      break;
    case MMI_OTHER:
      // The slot comes from the record's place in the table, so slots above
      // 255 are found too.
      if (OtherAddressRecord *r = Db_FindOtherAddress(name))
        Db_DeleteOtherAddress(static_cast<int>(r - Db_GetOtherAddressTable()));
      break;
    case MMI_NET:
      if (NetAddressRecord *r = Db_FindNetAddress(name))
        Db_DeleteNet(static_cast<int>(r - Db_GetNetTable()));
      break;
    case MMI_CHANNELS: {
      // A channel is deleted through the event queue, as it is added, so the request may still be
      // waiting when this returns.
      ApiEvent *ev = NewRequest(API_EV_CHANNEL, 0);
      if (ev == nullptr) return;
      ev->subCode = API_SUB_DELETE;
      ev->arg = Mmi_Number(name);
      Api_PostEvent(ev);
      break;
    }
    default: break;
  }
}

// Most words clear one table. OPTIONS puts the configuration defaults back, RADIO repeats the
// setup that SET RADIO ends with, and DISPLAY makes the same call as ENABLE TCPECHO.
void Mmi_Reset(char **tokens, int count) {
  const int what = SubKeyword(tokens, count);
  switch (what) {
    case MMI_OWN:
    case MMI_SELF: Db_ClearOwnAddresses(); break;
    case MMI_OTHER: Db_DeleteLearnedAddresses(); break;
    case MMI_CHANNELS: Db_ClearChannels(); break;
    case MMI_NET: Db_ClearNets(); break;
    case MMI_AMD: Db_ClearAmdStore(); break;
    case MMI_LQA: Db_ResetAllLqa(); break;
    case MMI_OPTIONS: Db_SetConfigDefaults(); break;
    case MMI_RADIO: Radio_Setup(); break;
    case MMI_DISPLAY: Display_EnableEcho(); break;
    case MMI_NONE:
      if (count >= 2 && Mmi_LookupKeyword(tokens[1]) == MMI_NONE) Refuse(tokens);
      break;
    default: Refuse(tokens); break;
  }
}

void Mmi_Save(char **tokens, int count) {
  const int what = SubKeyword(tokens, count);
  if (what == MMI_DATABASE)
    Db_Save();
  else if (what != MMI_NONE || (count >= 2 && Mmi_LookupKeyword(tokens[1]) == MMI_NONE))
    Refuse(tokens);
}

void Mmi_Load(char **tokens, int count) {
  const int what = SubKeyword(tokens, count);
  if (what == MMI_DATABASE) {
    Db_Load();
  } else if (what == MMI_CONFIG) {
    if (count < 3) {
      Mmi_SetError(MMI_ERR_NOT_ENOUGH_PARAMETERS, nullptr);
      return;
    }
    // A Linux path keeps its case; a file that is only there under the
    // upper-cased name (as older command files were written) is still run.
    const std::string typed = Mmi_WordAsTyped(tokens[2]);
    // The upper-cased name is used just when the typed one differs, is not there, and the
    // upper-cased one is. If neither file exists, the typed name is passed on.
    if (typed != tokens[2] && !Platform_FileExists(typed.c_str()) && Platform_FileExists(tokens[2]))
      CommandFile_Run(tokens[2]);
    else
      CommandFile_Run(typed.c_str());
  } else if (what != MMI_NONE || (count >= 2 && Mmi_LookupKeyword(tokens[1]) == MMI_NONE)) {
    Refuse(tokens);
  }
}

void Mmi_ScanGroupLabel(char **tokens, int count) {
  // Without a label there is nothing to store.
  if (count < 4) {
    Mmi_SetError(MMI_ERR_NOT_ENOUGH_PARAMETERS, nullptr);
    return;
  }
  // Groups are numbered 1 to 16 on the line but 0 to 15 in the database, hence the subtraction
  // below: group 1 is stored at index 0. A number outside that range, or a label of 40 characters
  // or more, is dropped without an error.
  const int group = Mmi_Number(tokens[1]);
  if (group < 1 || group > 16 || std::strlen(tokens[3]) >= 40) return;
  Db_SetGroupLabel(group - 1, tokens[3]);
}

void Mmi_Delay(char **tokens, int count) {
  if (count < 2) {
    Mmi_SetError(MMI_ERR_NOT_ENOUGH_PARAMETERS, nullptr);
    return;
  }
  if (count > 2) {
    Mmi_SetError(MMI_ERR_TOO_MANY_PARAMETERS, nullptr);
    return;
  }
  int ms = Mmi_Number(tokens[1]);
  // Out-of-range times are clamped, not refused: 5 waits 10 ms and 5000 waits 1000 ms, so one
  // DELAY asks for at most a second.
  if (ms < 10) ms = 10;
  if (ms > 1000) ms = 1000;
  Mmi_SleepMs(ms);
}

void Mmi_TransmitTest(char **, int) {
  Display_Print("[%s][%s][MMI CHANGE: MULTIPSK TX TEST]\n", Display_TimeStamp(),
                Display_ChannelLabel(Db_GetCurrentChannel()));
  // Same order as SET TRANSMIT ON: the receiver state is tested and the timer started before the
  // transmitter is keyed. Mmi_ReceiveTest releases the keying again.
  if (Radio_IsReceiverUnmuted() == 1) AleTiming_StartTwaTimer();
  Radio_VoicePttOn();
}

void Mmi_ReceiveTest(char **, int) {
  Display_Print("[%s][%s][MMI CHANGE: MULTIPSK RX TEST]\n", Display_TimeStamp(),
                Display_ChannelLabel(Db_GetCurrentChannel()));
  Radio_VoicePttOff();
}
