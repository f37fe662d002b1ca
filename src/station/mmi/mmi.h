// The MMI command language: one command per line, a verb followed by words,
// every keyword abbreviable to a unique prefix. Lines run at once on the
// caller's thread; errors are printed by the interpreter after the handler.
#pragma once
#include <cstddef>
#include <thread>

enum MmiKeywordCode {
  MMI_NONE = 0,
  MMI_LIST = 1, MMI_QUIT = 2, MMI_OWN = 3, MMI_OTHER = 4, MMI_CHANNELS = 5, MMI_ADD = 6,
  MMI_DELETE = 7, MMI_CALL = 8, MMI_CLEAR = 9, MMI_HELP = 10, MMI_SAVE = 11, MMI_KILL = 12,
  MMI_NET = 13, MMI_SET = 14, MMI_GROUP = 15, MMI_ICOM = 16, MMI_SGC2000 = 17, MMI_KENWOOD = 18,
  MMI_RADIO = 19, MMI_EXIT = 20, MMI_AMD = 21, MMI_MYADDRESS = 22, MMI_OPTIONS = 23,
  MMI_LOAD = 24, MMI_SERRORS = 25, MMI_SVOTES = 26, MMI_FERRORS = 27, MMI_FVOTES = 28,
  MMI_DATABASE = 29, MMI_CONFIG = 30, MMI_STOP = 31, MMI_START = 32, MMI_SCANNING = 33,
  MMI_RESET = 34, MMI_INACTIVITY = 35, MMI_LQA = 36, MMI_DWELL = 37, MMI_SOUNDING = 38,
  MMI_AMBIGUOUS = 39, MMI_ALLCALL = 40, MMI_ANYCALL = 41, MMI_SELECTIVE = 42, MMI_GLOBAL = 43,
  MMI_LINKED = 44, MMI_STATUS = 45, MMI_KEYS = 46, MMI_ON = 47, MMI_OFF = 48, MMI_VOICE = 49,
  MMI_MANUAL = 50, MMI_AUTO = 51, MMI_ENABLE = 52, MMI_DISABLE = 53, MMI_POLL = 54,
  MMI_GPS = 55, MMI_SELF = 56, MMI_DISPLAY = 57, MMI_ECHO = 58, MMI_BELLS = 59, MMI_IS = 60,
  MMI_PTTD = 61, MMI_MOTD = 62, MMI_SCL = 63, MMI_TRACE = 64, MMI_DATE = 65, MMI_DTM = 66,
  MMI_DBM = 67, MMI_ARQ = 68, MMI_BROADCAST = 69, MMI_RETRIES = 70, MMI_MODE = 71,
  MMI_TIMEOUT = 72, MMI_RESOUND = 73, MMI_UPLOAD = 74, MMI_RXMODE = 75, MMI_TXMODE = 76,
  MMI_RXFREQ = 77, MMI_TXFREQ = 78, MMI_LP = 79, MMI_AL0 = 80, MMI_AL1 = 81, MMI_AL2 = 82,
  MMI_AL3 = 83, MMI_AL4 = 84, MMI_DCD = 85, MMI_TXAL = 86, MMI_RXAL = 87, MMI_MXAL = 88,
  MMI_SCANGROUP = 89, MMI_REPORT = 90, MMI_TWS = 91, MMI_TIS = 92, MMI_RPT = 93,
  MMI_TEXT = 94, MMI_ADR = 95, MMI_TCPECHO = 96, MMI_TRANSMIT = 97, MMI_LDG = 98,
  MMI_ANT1 = 99, MMI_ANT2 = 100, MMI_BYPASS = 101, MMI_VSWR11 = 102, MMI_VSWR12 = 103,
  MMI_VSWR13 = 104, MMI_VSWR15 = 105, MMI_VSWR17 = 106, MMI_VSWR20 = 107, MMI_VSWR25 = 108,
  MMI_VSWR30 = 109, MMI_ACTIVE = 110, MMI_LOZ = 111, MMI_HIZ = 112, MMI_INDDN = 113,
  MMI_INDUP = 114, MMI_CAPDN = 115, MMI_CAPUP = 116, MMI_MEMTUNE = 117, MMI_FULLTUNE = 118,
  MMI_ALLUPDATE = 119, MMI_VER = 120, MMI_REQ_ARM_CLEAR = 121, MMI_REQ_CLEAR_MEM = 122,
  MMI_STORE = 123, MMI_FWDPWR = 124, MMI_REFPWR = 125, MMI_VSWR = 126, MMI_UPDATEON = 127,
  MMI_UPDATEOFF = 128, MMI_INDSET = 129, MMI_CAPSET = 130, MMI_REQ_MEM_DUMP = 131,
  MMI_FREQ = 132, MMI_RADCMD = 133, MMI_HEXRADCMD = 134, MMI_LF1 = 135, MMI_CR1 = 136,
  MMI_LF2 = 137, MMI_CR2 = 138, MMI_LFCR = 139, MMI_MACRO = 140, MMI_DELAY = 141,
  MMI_XCVR_SWITCH_TX = 142, MMI_XCVR_SWITCH_RX = 143, MMI_RMSBLOCK = 144,
  MMI_RADIOSERVER = 145, MMI_RELEASERADIO1 = 146, MMI_RELEASERADIO2 = 147,
  MMI_RELEASEALTPTT = 148, MMI_RELEASEOSPREY = 149, MMI_RESOURCES = 150,
};

struct MmiKeyword {
  char text[16];
  int code;  // MmiKeywordCode
};
constexpr int MMI_KEYWORD_COUNT = 149;
// The keywords in lookup order, then an end entry with code MMI_NONE.
extern const MmiKeyword MmiKeywordTable[MMI_KEYWORD_COUNT + 1];

enum MmiError {
  MMI_ERR_NONE = 0,
  MMI_ERR_SYNTAX = 1,
  MMI_ERR_NOT_ENOUGH_PARAMETERS = 2,
  MMI_ERR_AMBIGUOUS = 3,
  MMI_ERR_UNKNOWN_OTHER_ADDRESS = 4,
  MMI_ERR_TOO_MANY_PARAMETERS = 5,
};

constexpr int MMI_MAX_TOKENS = 50;
constexpr int MMI_MAX_ADDRESS = 15;   // characters of one address
constexpr int MMI_MAX_TEXT = 90;      // characters of an AMD or report text
constexpr int MMI_MESSAGE_SIZE = 4096;
constexpr int MMI_MODE_UNKNOWN = 25;

// ---- the interpreter ----
void Mmi_ExecuteLine(char *line);
int Mmi_LookupKeyword(const char *token);
// Splits line (length characters) into words in place; tokens has room for
// max entries. Returns the number of words, or max + 1 when there are more.
int Mmi_SplitWords(char *line, size_t length, char **tokens, int max);
// Sets the error of the line being executed; token is the word it names.
void Mmi_SetError(int error, const char *token);
// The same with the reason, printed after the error's text ("SYNTAX ERROR
// -ABC-: <why>"), so the operator knows what the word should have been.
void Mmi_SetErrorWhy(int error, const char *token, const char *why);
// The word as it was typed, before the interpreter upper-cased it: file and
// macro names keep their case. token must be a word of the line being run;
// any other text comes back unchanged. Valid until the next call.
const char *Mmi_WordAsTyped(const char *token);
int Mmi_GetLastError();  // the error the last finished line of this thread ended with
// For a line carried out on the worker on behalf of a reading thread: the
// reader takes the line's error as its own.
void Mmi_SetLastError(int error);
// The source a line belongs to (the message text after DTM or DBM collects
// only the lines of the source that started it): the calling thread, or the
// reading thread set here while the worker runs a line for it. Returns the
// origin it replaces; a default id means the calling thread.
std::thread::id Mmi_SetLineOrigin(std::thread::id origin);
std::thread::id Mmi_LineOrigin();

// ---- message entry after DTM and DBM ----
void Mmi_ResetMessageMode();
void Mmi_SendMessageText(const char *text, int length);
int Mmi_GetMessageMode();        // 0 off, 1 DTM, 2 DBM
void Mmi_SetMessageArq(int on);  // SET DTM/DBM MODE ARQ
int Mmi_GetMessageArq();

// ---- EXIT ----
// The host's shutdown: it runs the normal close-down and ends the process.
// Without a host EXIT saves the database and says goodbye (which ends it).
void Mmi_SetExitHandler(void (*handler)());
// Counts the EXIT lines run so far; command files stop reading after one.
int Mmi_GetExitCount();

// ---- verbs ----
void Mmi_Call(char **tokens, int count);
void Mmi_Clear(char **tokens, int count);
void Mmi_Amd(char **tokens, int count);
void Mmi_Global(char **tokens, int count);
void Mmi_Selective(char **tokens, int count);
void Mmi_Add(char **tokens, int count);
void Mmi_AddChannel(char **tokens, int count);
void Mmi_Delete(char **tokens, int count);
void Mmi_Reset(char **tokens, int count);
void Mmi_Save(char **tokens, int count);
void Mmi_Load(char **tokens, int count);
void Mmi_ScanGroupLabel(char **tokens, int count);
void Mmi_Delay(char **tokens, int count);
void Mmi_TransmitTest(char **tokens, int count);
void Mmi_ReceiveTest(char **tokens, int count);
int Mmi_ParseMode(const char *word);  // ModeCode, or MMI_MODE_UNKNOWN with error 1

void Mmi_Set(char **tokens, int count);
void Mmi_SetChannel(char **tokens, int count);
void Mmi_SetSounding(const char *word);
void Mmi_SetReport(char **tokens, int count);
void Mmi_Enable(char **tokens, int count);
void Mmi_Disable(char **tokens, int count);

// Decimal value from the start of a word (0 without leading digits).
int Mmi_Number(const char *word);

// ---- argument checks of ADD and SET ----
// Each takes a word, and on a word that does not fit sets a syntax error
// naming it with the reason (the range, the letters allowed, the modes
// known) and returns false.
bool Mmi_TakeNumber(const char *word, int min, int max, const char *what, int *out);
bool Mmi_TakeFrequency(const char *word, int *out);
bool Mmi_TakeAddress(const char *word);
bool Mmi_TakeAudioLevel(const char *word, int *out);
// Words after the last one a form takes: the first of them is named.
bool Mmi_NoMoreWords(char **tokens, int count, int most);

// Sleeps of DELAY go here in tests; null restores the real sleep.
void Mmi_SetSleepForTest(void (*sleepMs)(int ms));
void Mmi_ResetForTest();
