// The MMI interpreter: keyword table, word scanner, verb dispatch and the
// message entry that follows the DTM and DBM verbs.
#include "station/mmi/mmi.h"

#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <atomic>
#include <chrono>

#include "ale/frame/rx_call.h"
#include "ale/link/calls.h"
#include "ale/link/link_sm.h"
#include "core/api_queue.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/display/event_lines.h"
#include "core/display/listings.h"
#include "core/events.h"
#include "datalink/payload.h"
#include "platform/clock.h"
#include "radio/radio.h"
#include "station/mmi/command_file.h"
#include "station/mmi/mmi_help.h"
#include "station/mmi/mmi_line.h"
#include "station/mmi/mmi_radio.h"

// Takes one command line at a time, splits it in place into upper-cased words, finds the verb in
// this table and calls its handler on the calling thread. A handler reports trouble through
// Mmi_SetError into a per-thread record, which Mmi_ExecuteLine prints and keeps as the last error
// once the handler is back. After DTM or DBM, lines of the same source and command-file depth
// bypass the table and gather as message text until a line of a single "." sends them as one
// event. The message's text, mode and owner are shared between threads under messageLock. The
// codes repeat MmiKeywordCode and must change with it.
const MmiKeyword MmiKeywordTable[MMI_KEYWORD_COUNT + 1] = {
    {"LIST", 1}, {"XCVR=SWITCH:TX", 142}, {"XCVR=SWITCH:RX", 143}, {"DELAY", 141},
    {"MACRO", 140}, {"CR1", 136}, {"CR2", 138}, {"LFCR", 139}, {"LF1", 135}, {"LF2", 137},
    {"QUIT", 2}, {"EXIT", 20}, {"CHANNELS", 5}, {"OWN", 3}, {"OTHER", 4}, {"NET", 13},
    {"RESOURCES", 150}, {"RELEASERADIO1", 146}, {"RELEASERADIO2", 147},
    {"RELEASEALTPTT", 148}, {"RELEASEOSPREY", 149}, {"ADD", 6}, {"DELETE", 7}, {"CALL", 8},
    {"CLEAR", 9}, {"HELP", 10}, {"SAVE", 11}, {"LOAD", 24}, {"KILL", 12}, {"SET", 14},
    {"GROUP", 15}, {"RADIO", 19}, {"ICOM", 16}, {"SGC2000", 17}, {"KENWOOD", 18},
    {"TRANSMIT", 97}, {"RADCMD", 133}, {"HEXRADCMD", 134}, {"AMD", 21}, {"MYADDRESS", 22},
    {"OPTIONS", 23}, {"SERRORS", 25}, {"SVOTES", 26}, {"FERRORS", 27}, {"FVOTES", 28},
    {"DATABASE", 29}, {"CONFIG", 30}, {"STOP", 31}, {"START", 32}, {"SCANNING", 33},
    {"RESET", 34}, {"INACTIVITY", 35}, {"DWELL", 37}, {"SOUNDING", 38}, {"ALLCALL", 40},
    {"ANYCALL", 41}, {"SELECTIVE", 42}, {"GLOBAL", 43}, {"LINKED", 44}, {"STATUS", 45},
    {"KEYS", 46}, {"ON", 47}, {"OFF", 48}, {"VOICE", 49}, {"MANUAL", 50}, {"AUTO", 51},
    {"ENABLE", 52}, {"DISABLE", 53}, {"POLL", 54}, {"GPS", 55}, {"SELF", 56}, {"LQA", 36},
    {"DISPLAY", 57}, {"ECHO", 58}, {"BELLS", 59}, {"IS", 60}, {"MOTD", 62}, {"PTTD", 61},
    {"SCL", 63}, {"TRACE", 64}, {"DATE", 65}, {"DTM", 66}, {"DBM", 67}, {"ARQ", 68},
    {"BROADCAST", 69}, {"RETRIES", 70}, {"MODE", 71}, {"TIMEOUT", 72}, {"RESOUND", 73},
    {"UPLOAD", 74}, {"RXMODE", 75}, {"TXMODE", 76}, {"RXFREQ", 77}, {"TXFREQ", 78},
    {"LP", 79}, {"AL0", 80}, {"AL1", 81}, {"AL2", 82}, {"AL3", 83}, {"AL4", 84},
    {"DCD", 85}, {"TXAL", 86}, {"RXAL", 87}, {"MXAL", 88}, {"SCANGROUP", 89},
    {"REPORT", 90}, {"TWS", 91}, {"TIS", 92}, {"RPT", 93}, {"TEXT", 94}, {"ADR", 95},
    {"TCPECHO", 96}, {"LDG", 98}, {"ANT1", 99}, {"ANT2", 100}, {"INDDN", 113},
    {"INDUP", 114}, {"CAPDN", 115}, {"CAPUP", 116}, {"MEMTUNE", 117}, {"FULLTUNE", 118},
    {"ALLUPDATE", 119}, {"VER", 120}, {"REQ_ARM_CLEAR", 121}, {"REQ_CLEAR_MEM", 122},
    {"STORE", 123}, {"FWDPWR", 124}, {"REFPWR", 125}, {"VSWR", 126}, {"UPDATEON", 127},
    {"UPDATEOFF", 128}, {"INDSET", 129}, {"CAPSET", 130}, {"REQ_MEM_DUMP", 131},
    {"FREQ", 132}, {"ACTIVE", 110}, {"BYPASS", 101}, {"LOZ", 111}, {"HIZ", 112},
    {"VSWR11", 102}, {"VSWR12", 103}, {"VSWR13", 104}, {"VSWR15", 105}, {"VSWR17", 106},
    {"VSWR20", 107}, {"VSWR25", 108}, {"VSWR30", 109}, {"RMSBLOCK", 144},
    {"RADIOSERVER", 145}, {"", MMI_NONE},
};

namespace {
// The error of the line being executed on this thread; a nested line saves
// and restores the outer one, so each line reports only its own.
struct LineError {
  int error = MMI_ERR_NONE;
  std::string token;
  std::string why;
  // The line as it came, to give words back as typed.
  const char *base = nullptr;
  size_t length = 0;
  // Filled before Mmi_SplitWords changes the line, since the upper-casing cannot be undone
  // afterwards.
  std::string typed;
};
thread_local LineError lineError;
thread_local int lastError = MMI_ERR_NONE;
// A default id means no origin is set; Mmi_LineOrigin then answers with the calling thread.
thread_local std::thread::id lineOrigin;

// Message entry: the lines of the source that gave DTM or DBM are the text.
std::mutex messageLock;
int mmiMessageMode = 0;
std::string mmiMessageText;
int mmiMessageArq = 0;
std::thread::id messageThread;
// Command-file depth of the line that gave DTM or DBM; -1 while no message is open.
int messageDepth = -1;

std::atomic<void (*)()> exitHandler{nullptr};
std::atomic<int> exitCount{0};

constexpr size_t kShownMessageChars = 32;

// The cast matters for bytes above 127: where char is signed they would reach isspace as negative
// values, which it does not accept.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// MMI_ERR_NONE and numbers without a case here print nothing.
void PrintError(const LineError &e) {
  switch (e.error) {
    case MMI_ERR_SYNTAX: Display_SyntaxError(e.token.c_str(), e.why.c_str()); break;
    case MMI_ERR_NOT_ENOUGH_PARAMETERS: Display_NotEnoughParameters(); break;
    case MMI_ERR_AMBIGUOUS: Display_AmbiguousCommand(e.token.c_str()); break;
    case MMI_ERR_UNKNOWN_OTHER_ADDRESS: Display_UnknownOtherAddress(e.token.c_str()); break;
    default: break;
  }
}

// The count goes up before anything else, so a command file still being read can see that EXIT was
// run even when the handler returns. With a handler set, saving is left to it; without one the
// database is saved here, and a failed save gives the goodbye status 1 instead of 0.
void Exit() {
  exitCount.fetch_add(1);
  if (void (*handler)() = exitHandler.load()) {
    handler();
    return;
  }
  // A station that could not keep its database does not end as if it had.
  Display_Goodbye(Db_Save() == 1 ? 0 : 1);
}

// An unknown net is answered here directly, so the line still ends with MMI_ERR_NONE.
void Net(char **tokens, int count) {
  if (count == 1) {
    Display_ListNets();
    return;
  }
  if (NetAddressRecord *net = Db_FindNetAddress(tokens[1]))
    Display_PrintNet(net);
  else
    Display_UnknownNetAddress(tokens[1]);
}

void MyAddress() {
  if (OwnAddressRecord *own = Db_GetMyAddressRecord())
    Display_MyAddress(own->name);
  else
    Display_MyAddressNotSet();
}

// Collects one line of a message; a line of just "." sends it.
void CollectMessageLine(const char *line) {
  std::string raw(line);
  while (!raw.empty() && (raw.back() == '\r' || raw.back() == '\n')) raw.pop_back();
  std::string text;
  int mode;
  {
    std::lock_guard<std::mutex> hold(messageLock);
    // The end of the text is a line of a single ".", blanks around it allowed.
    const size_t dot = raw.find_first_not_of(" \t");
    const bool end = dot != std::string::npos && raw[dot] == '.' && raw.find_first_not_of(" \t", dot + 1) == std::string::npos;
    // The 1 in the sum below stands for the joining newline: with 4000 characters held, a line of
    // 94 gives 4095 and fits, one of 95 gives 4096 and is refused. A refusal leaves the entry open
    // with the text gathered so far.
    if (!end) {
      // A line that does not fit is refused whole rather than cut.
      if (mmiMessageText.size() + raw.size() + 1 >= static_cast<size_t>(MMI_MESSAGE_SIZE)) {
        // Named by its first characters: an error never echoes a whole text.
        lineError.error = MMI_ERR_SYNTAX;
        lineError.token = raw.size() > kShownMessageChars ? raw.substr(0, kShownMessageChars) + "..." : raw;
        return;
      }
      if (!mmiMessageText.empty()) mmiMessageText += '\n';
      mmiMessageText += raw;
      return;
    }
    // Copied so that the lock can be let go first: Mmi_SendMessageText and Mmi_ResetMessageMode
    // lock messageLock themselves, and one thread must not lock a std::mutex twice.
    text = mmiMessageText;
    mode = mmiMessageMode;
  }
  (void)mode;
  // Sent before the reset, because the mode still set decides between a DTM and a DBM event; in
  // mode 0 nothing would be posted.
  Mmi_SendMessageText(text.data(), static_cast<int>(text.size()));
  Mmi_ResetMessageMode();
}

// A DTM given in a command file at depth 1 takes just the lines run at depth 1 for the same
// source. A line at another depth, or from another source, still runs as a command while the
// message is open.
bool LineBelongsToMessage(int depth) {
  std::lock_guard<std::mutex> hold(messageLock);
  return mmiMessageMode != 0 && messageThread == Mmi_LineOrigin() &&
         messageDepth == depth;
}

// There is one message entry for all sources: a start from another source or depth drops the text
// held and takes the entry over. At the same source and depth a second DTM is message text and
// does not get here.
void StartMessage(int mode, int depth) {
  std::lock_guard<std::mutex> hold(messageLock);
  mmiMessageMode = mode;
  mmiMessageText.clear();
  messageThread = Mmi_LineOrigin();
  messageDepth = depth;
}

void (*sleepForTest)(int) = nullptr;

// MMI_ERR_NONE leaves the record alone, so an error the verb set by itself with Mmi_SetError is
// kept.
void RadioVerbError(int error) {
  if (error != MMI_ERR_NONE) {
    lineError.error = error;
    lineError.token.clear();
  }
}
}  // namespace

// Lines read from command files run at a depth above 0 (command_file.cpp).
extern thread_local int commandFileDepth;

// Walks the line once as a small state machine and writes zeros over the blanks and quotes that
// end words, so the tokens point into line and live as long as it does. Unquoted words are
// upper-cased, quoted ones kept: amd w1aw "Meet at 7" gives AMD, W1AW and Meet at 7. line[length]
// must be the terminating zero, because the last word may have no other end.
int Mmi_SplitWords(char *line, size_t length, char **tokens, int max) {
  enum { kBetween, kInWord, kInQuotes } state = kBetween;
  int count = 0;
  for (size_t i = 0; i < length; ++i) {
    char &c = line[i];
    switch (state) {
      case kBetween:
        if (IsSpace(c)) break;
        if (c == '"') {
          c = '\0';
          if (count >= max) return max + 1;
          // The character after the quote is taken without being examined.
          tokens[count++] = &line[i + 1];
          // A quote that is the last character gives an empty word: the token is then the
          // terminator of the line.
          if (i + 1 < length) ++i;
          state = kInQuotes;
          break;
        }
        if (count >= max) return max + 1;
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        tokens[count++] = &c;
        state = kInWord;
        break;
      case kInWord:
        if (IsSpace(c))
          c = '\0', state = kBetween;
        else
          c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        break;
      case kInQuotes:
        // Goes to kInWord and not to kBetween: characters stuck to the closing quote start no word
        // of their own, and a blank must come before the next word.
        if (c == '"') c = '\0', state = kInWord;
        break;
    }
  }
  return count;
}

// Compares with case, so the token must already be in upper case. An exact match wins over longer
// keywords: VSWR is found although VSWR11 begins the same way. Otherwise the beginning must fit
// one entry of the whole table, verbs and plain words alike: OPT gives OPTIONS, while STO fits
// both STOP and STORE and is ambiguous. A new keyword can therefore break a short form in use.
int Mmi_LookupKeyword(const char *token) {
  if (token == nullptr) return MMI_NONE;
  const size_t n = std::strlen(token);
  int found = MMI_NONE, matches = 0;
  for (int i = 0; i < MMI_KEYWORD_COUNT; ++i) {
    const MmiKeyword &k = MmiKeywordTable[i];
    if (std::strcmp(k.text, token) == 0) return k.code;
    if (std::strncmp(k.text, token, n) == 0) {
      found = k.code;
      ++matches;
    }
  }
  if (matches == 1) return found;
  return matches > 1 ? MMI_AMBIGUOUS : MMI_NONE;
}

// Copies the token, which may point into the line buffer, and clears the reason of an earlier
// error of the same line.
void Mmi_SetError(int error, const char *token) {
  lineError.error = error;
  lineError.token = token ? token : "";
  lineError.why.clear();
}

void Mmi_SetErrorWhy(int error, const char *token, const char *why) {
  // Must come first, since it clears the reason set below.
  Mmi_SetError(error, token);
  lineError.why = why ? why : "";
}

const char *Mmi_WordAsTyped(const char *token) {
  const LineError &e = lineError;
  if (token == nullptr || e.base == nullptr || token < e.base || token >= e.base + e.length) return token;
  // The scan only upper-cases and ends words in place: the word typed lies
  // at the same place of the copy, with the same length.
  const size_t at = static_cast<size_t>(token - e.base);
  // Kept per thread so that the returned pointer outlives the call. In LOAD CONFIG Qrg.txt the
  // third word starts at offset 12 and has 7 characters, so the copy gives back Qrg.txt where the
  // line now holds QRG.TXT.
  thread_local std::string word;
  word = e.typed.substr(at, std::strlen(token));
  return word.c_str();
}

int Mmi_GetLastError() { return lastError; }
void Mmi_SetLastError(int error) { lastError = error; }

std::thread::id Mmi_SetLineOrigin(std::thread::id origin) {
  const std::thread::id was = lineOrigin;
  lineOrigin = origin;
  return was;
}

std::thread::id Mmi_LineOrigin() {
  return lineOrigin == std::thread::id() ? std::this_thread::get_id() : lineOrigin;
}

// Stops at the first character that is no digit and sets no error: 12AB gives 12, while -5 and a
// null word give 0. Checking after each digit keeps the long long far from its own limit.
int Mmi_Number(const char *word) {
  if (word == nullptr) return 0;
  long long v = 0;
  for (const char *p = word; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    if (v > 0x7fffffff) return 0x7fffffff;  // saturate instead of wrapping
  }
  return static_cast<int>(v);
}

// Mode 0 is what ends the entry. The ARQ flag is left alone and holds for the next message too.
void Mmi_ResetMessageMode() {
  std::lock_guard<std::mutex> hold(messageLock);
  mmiMessageText.clear();
  mmiMessageMode = 0;
  messageDepth = -1;
}

int Mmi_GetMessageMode() {
  std::lock_guard<std::mutex> hold(messageLock);
  return mmiMessageMode;
}
void Mmi_SetMessageArq(int on) { mmiMessageArq = on ? 1 : 0; }
int Mmi_GetMessageArq() { return mmiMessageArq; }

// Needs an open message entry, whose mode gives the event its type; the ARQ flag then picks the
// sub-code for DTM and DBM alike. A negative length counts as an empty text.
void Mmi_SendMessageText(const char *text, int length) {
  if (length < 0) length = 0;
  ApiEvent *ev = Api_AllocEvent(length);
  if (ev == nullptr) return;
  std::memset(ev, 0, sizeof(ApiEvent));
  if (length > 0) std::memcpy(ev->payload, text, static_cast<size_t>(length));
  ev->payload[length] = '\0';
  ev->length = length;
  const int mode = Mmi_GetMessageMode();
  // Without a mode there is no type for the event, so it is given back instead of posted.
  if (mode != 1 && mode != 2) {
    Api_FreeEvent(ev);
    return;
  }
  ev->type = mode == 1 ? API_EV_SEND_DTM : API_EV_SEND_DBM;
  ev->subCode = mmiMessageArq == 1 ? API_SUB_TEXT_ACK : API_SUB_TEXT;
  Api_PostEvent(ev);
}

void Mmi_SetExitHandler(void (*handler)()) { exitHandler.store(handler); }
int Mmi_GetExitCount() { return exitCount.load(); }

// Changes the buffer it is given, so the caller must pass writable text. A null line returns at
// once and leaves the last error as it was; an empty line or a comment counts as a line that ended
// without error.
void Mmi_ExecuteLine(char *line) {
  if (line == nullptr) return;
  LineError outer = std::move(lineError);
  lineError = LineError{};
  const size_t length = std::strlen(line);
  char *tokens[MMI_MAX_TOKENS + 1];  // one more, to name the first word too many
  // Declared ahead of the first goto, because C++ allows no jump past an initialised variable into
  // its scope.
  int count = 0;
  // Asked before the # test and the scan, so message text keeps its case and blanks, and a line
  // that starts with # or names a verb is text as well.
  if (LineBelongsToMessage(commandFileDepth)) {
    CollectMessageLine(line);
    goto done;
  }
  if (line[0] == '#') goto done;
  lineError.base = line;
  lineError.length = length;
  lineError.typed.assign(line, length);
  count = Mmi_SplitWords(line, length, tokens, MMI_MAX_TOKENS + 1);
  if (count > MMI_MAX_TOKENS) {
    // Words past the fiftieth have nowhere to go: the line is refused.
    Mmi_SetError(MMI_ERR_SYNTAX, tokens[MMI_MAX_TOKENS]);
    goto done;
  }
  if (count == 0) goto done;
  // Handlers get the verb itself as tokens[0], so count is at least 1 and the first argument is
  // tokens[1].
  switch (Mmi_LookupKeyword(tokens[0])) {
    // Needs its own case to do nothing: the default would call it a syntax error.
    case MMI_QUIT: break;
    case MMI_OWN:
    case MMI_SELF: Display_ListOwnAddresses(); break;
    case MMI_OTHER: Display_ListOtherAddresses(tokens, count); break;
    case MMI_CHANNELS:
      if (count == 1)
        Display_ListGroupChannels();
      else
        Display_ListChannels(Mmi_Number(tokens[1]));
      break;
    case MMI_ADD: Mmi_Add(tokens, count); break;
    case MMI_DELETE: Mmi_Delete(tokens, count); break;
    case MMI_CALL: Mmi_Call(tokens, count); break;
    case MMI_CLEAR: Mmi_Clear(tokens, count); break;
    case MMI_HELP:
      if (count == 1)
        MmiHelp_PrintSummary();
      else
        Display_HelpTopic(tokens[1]);
      break;
    case MMI_SAVE: Mmi_Save(tokens, count); break;
    case MMI_KILL: Ale_Kill(); break;
    case MMI_NET: Net(tokens, count); break;
    case MMI_SET: Mmi_Set(tokens, count); break;
    case MMI_EXIT: Exit(); break;
    case MMI_AMD:
      if (count == 1)
        Db_ListAmd();
      else
        Mmi_Amd(tokens, count);
      break;
    case MMI_MYADDRESS: MyAddress(); break;
    case MMI_OPTIONS: Display_PrintStatus(); break;
    case MMI_LOAD: Mmi_Load(tokens, count); break;
    case MMI_STOP: LinkSm_PostEvent(EV_STOP_SCAN); break;
    case MMI_START:
      Db_SetForceModeUpdate();
      Radio_ScanStart();
      LinkSm_PostEvent(EV_START_SCAN);
      break;
    case MMI_RESET: Mmi_Reset(tokens, count); break;
    case MMI_SELECTIVE: Mmi_Selective(tokens, count); break;
    case MMI_GLOBAL: Mmi_Global(tokens, count); break;
    case MMI_LINKED: LinkedList_Show(); break;
    case MMI_STATUS:
      LinkSm_ShowState();
      // A remote client has no status bar: it gets the bar's texts as a line,
      // as the headless console does (console_host.cpp).
      if (MmiLine_FromOutside())
        Display_Print("[%s][%s][%s]\n", Display_GetStatusChannelText().c_str(), Display_GetStatusStateText().c_str(),
                      Display_GetStatusTxRxText().c_str());
      break;
    case MMI_KEYS: Display_ListLpKeys(); break;
    case MMI_MANUAL: Display_SetListMode(0); break;
    case MMI_UPLOAD: Display_SetListMode(1); break;
    case MMI_ENABLE: Mmi_Enable(tokens, count); break;
    case MMI_DISABLE: Mmi_Disable(tokens, count); break;
    case MMI_DTM: StartMessage(1, commandFileDepth); break;
    case MMI_DBM: StartMessage(2, commandFileDepth); break;
    case MMI_TIMEOUT: Display_PrintDateTime(); break;
    case MMI_SCANGROUP: Mmi_ScanGroupLabel(tokens, count); break;
    // The radio verbs answer with the error number; it names no word.
    case MMI_LDG: RadioVerbError(Mmi_TunerCommand(tokens, count)); break;
    case MMI_RADCMD: RadioVerbError(Mmi_SendRadioCommand(tokens, count)); break;
    case MMI_HEXRADCMD: RadioVerbError(Mmi_SendHexRadioCommand(tokens, count)); break;
    case MMI_MACRO: Mmi_RunMacro(tokens, count); break;
    case MMI_DELAY: Mmi_Delay(tokens, count); break;
    case MMI_XCVR_SWITCH_TX: Mmi_TransmitTest(tokens, count); break;
    case MMI_XCVR_SWITCH_RX: Mmi_ReceiveTest(tokens, count); break;
    case MMI_AMBIGUOUS: Mmi_SetError(MMI_ERR_AMBIGUOUS, tokens[0]); break;
    // Reached by unknown words and also by keywords that are no verbs, such as VOICE or GPS at the
    // start of a line.
    default: Mmi_SetError(MMI_ERR_SYNTAX, tokens[0]); break;
  }
done:
  // The gotos meet here so that the error is printed and stored before the outer line's record
  // goes back; after that this line's error would be gone.
  PrintError(lineError);
  lastError = lineError.error;
  lineError = std::move(outer);
}

void Mmi_SetSleepForTest(void (*sleepMs)(int ms)) { sleepForTest = sleepMs; }

// lastError is thread-local, so the value is cleared for the calling thread and no other.
void Mmi_ResetForTest() {
  Mmi_ResetMessageMode();
  mmiMessageArq = 0;
  sleepForTest = nullptr;
  exitHandler.store(nullptr);
  exitCount.store(0);
  lastError = MMI_ERR_NONE;
}

// Shared with the verbs: the sleep of DELAY.
void Mmi_SleepMs(int ms);
// The reader's case is tested first: a line carried out on a reader's behalf hands its sleep over
// instead of sleeping here, even when a test sleep is set.
void Mmi_SleepMs(int ms) {
  if (MmiLine_OnBehalfOfReader())
    MmiLine_LeaveSleepToReader(ms);
  else if (sleepForTest)
    sleepForTest(ms);
  else
    Clock_SleepMs(ms);
}
