// Console output: the event and data texts, the print family every subsystem
// reports through, the first fields of event lines, serial trace lines and the
// small status texts of the status bar and tuning bar.
//
// The event text holds the newest text first (Display_Print puts each call's
// text in front); the data text grows in arrival order. Both are guarded by one
// mutex held only for the in-memory change, so any thread (the audio thread
// included) may print: no print waits for I/O, a window or the remote client.
// Windows are never touched here: a change only notifies the NotifyPort, and the
// status functions post.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/tod.h"

// One formatted text holds at most this many characters plus its NUL; longer
// texts are kept whole in the console texts but echoed in pieces of this size.
constexpr int kDisplayLineChars = 4095;

#if defined(__GNUC__)
#define KESTREL_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define KESTREL_PRINTF(f, a)
#endif

// Print family; each returns the length of the formatted text.
int Display_Print(const char *format, ...) KESTREL_PRINTF(1, 2);        // in front of the event text, echoed
int Display_PrintAppend(const char *format, ...) KESTREL_PRINTF(1, 2);  // end of the event text, echoed
int Display_PrintData(const char *format, ...) KESTREL_PRINTF(1, 2);    // end of the data text
int Display_PrintIfTrace(const char *format, ...) KESTREL_PRINTF(1, 2); // end of the event text, remote trace only
// The remote-control interface's trace switch (set from its trace option):
// Display_PrintIfTrace prints only while it is on.
extern std::atomic<uint8_t> remoteTraceEnabled;

// Event-line fields and stamps. Each returns a buffer of the calling thread
// that stays valid until that thread calls the same function again.
const char *Display_TimeStamp();                       // "HH:MM:SS"
const char *Display_ChannelLabel(int channel);         // "FRQ nnnnnnnn" or "CHN nn"
const char *Display_DateTimeStamp();                   // "MM-DD-YYYY HH:MM:SS"
const char *Display_FormatDateTime(const TodRecord &tod);
const char *Display_FormatBer(int value);              // "BER n", empty for a negative value
const char *Display_FormatSinad(float value);          // "SINAD n.n" of 60 log10(value), empty at <= 0

// Serial trace lines (only while traceSerial is on). Frames longer than one
// line holds are traced as several lines, each with its header.
void Display_TraceSerialTx(const uint8_t *bytes, int count);
void Display_TraceEmulationTx(const uint8_t *bytes, int count);
void Display_TraceSerialRx(const uint8_t *bytes, int count);
void Display_TraceEmulationRx(const uint8_t *bytes, int count);
void Display_TraceEmulationRxText(const char *text, int count);
constexpr int kTraceSerialBytesPerLine = 63;
constexpr int kTraceEmulationBytesPerLine = 61;

// Status posts (never wait for the GUI thread): the pane's text is stored,
// then the notify port is told which pane changed.
void Status_PostUpdate();
// The tuning meter `meter` has a new reading to draw.
void Status_PostMeterUpdate(int meter);
void Status_PostRecorderText(const char *text);
void Status_PostModemText(const char *fallback, const char *text);
void Status_PostAleModeText(const char *text);
// The data transfer under way, for the status bar's progress bar: percent
// done (0..100) and a short text; a negative percent: no transfer.
void Status_PostTransferProgress(int percent, const char *text);
void Display_ShowTx();
void Display_ShowRx();

// Remote echo switch (on from engine start).
void Display_EnableEcho();
void Display_DisableEcho();
int Display_IsEchoEnabled();

// Readers for the user interface (copies taken under the lock).
std::string Display_GetEventText();
std::string Display_GetDataText();
std::string Display_GetStatusChannelText();
std::string Display_GetStatusStateText();
std::string Display_GetStatusTxRxText();
std::string Status_GetRecorderText();
std::string Status_GetModemText();
std::string Status_GetAleModeText();
int Status_GetTransferProgress(std::string *text);  // percent, -1 for none
void Display_SetStatusTexts(const char *channelText, const char *stateText);

// True when the data text is empty or ends with a line end.
bool Display_DataAtLineStart();

// Takes both console texts and leaves them empty, in one step, so that no
// print between reading and emptying is lost (the log flushes use it).
void Display_TakeTexts(std::string *eventText, std::string *dataText);

// Remote echo queue. Prints queue their text here instead of sending it;
// the remote interface's sender thread pumps it: up to timeoutMs it waits for
// texts and hands each, in call order, to send on its own thread. Texts that
// send prints are shown locally but not echoed again (no echo loop). The queue
// holds kEchoQueueLimit texts; when nobody pumps, the oldest are dropped.
// Small: the remote interface moves texts to its own outbox as they come, so
// this only fills while nobody listens, and then it is only a backlog to drop.
// It also holds at most kEchoQueueBytes bytes: a burst of console text (a
// long listing, a busy gateway) costs the client lines, never memory.
constexpr size_t kEchoQueueLimit = 4096;
constexpr size_t kEchoQueueBytes = 64u << 10;
int Display_PumpEcho(void (*send)(const char *text), int timeoutMs);
// Whether anybody takes the queue: the remote interface while it runs (true until
// told otherwise), or a program that reads it itself and holds it for good. While
// nobody does, texts are not queued at all.
void Display_SetEchoTaken(bool taken);
void Display_HoldEcho();
// Takes the oldest queued text, without waiting; false when there is none.
// What the caller prints while it sends the text is not echoed again as long
// as it does so inside a DisplayEchoSendScope.
bool Display_TakeEcho(std::string *text);
size_t Display_EchoDropped();
class DisplayEchoSendScope {
 public:
  DisplayEchoSendScope();
  ~DisplayEchoSendScope();
  DisplayEchoSendScope(const DisplayEchoSendScope &) = delete;
  DisplayEchoSendScope &operator=(const DisplayEchoSendScope &) = delete;

 private:
  bool outer_;
};
// Called (outside the queue's lock) after each text is queued for echo, so a
// pump that waits on more than this queue can be woken; null removes it.
void Display_SetEchoListener(void (*listener)());

// Console feed for hosts that show the console as a stream (the headless host
// writes it to stdout): every text in call order, oldest first, with the pane
// it went to. Off by default; kept to kConsoleFeedLimit entries (oldest dropped).
enum DisplayPane { DISPLAY_EVENT_FRONT = 0, DISPLAY_EVENT_END = 1, DISPLAY_DATA = 2 };
struct DisplayPiece {
  DisplayPane pane;
  std::string text;
};
constexpr size_t kConsoleFeedLimit = 65536;
void Display_EnableConsoleFeed(int on);
size_t Display_TakeConsoleFeed(std::vector<DisplayPiece> *out);

// Off-air and outside text shown on the console: printable ASCII is kept,
// every other byte becomes "\xNN", so control bytes cannot reach the logs or
// the remote client's line protocol. keepLineBreaks keeps \n, \r and \t.
std::string Display_Escape(const char *text, size_t length, bool keepLineBreaks);
// Outside text as an error shows it: escaped, and cut to its first maxChars
// characters with "..." after them when it is longer.
std::string Display_Shown(const char *text, size_t length, size_t maxChars);

// While one lives on a thread, that thread's Display_Print and
// Display_PrintAppend texts are kept and printed as one text when it ends: a
// listing printed field by field then reads in its own order in the
// newest-first event pane (the console, which writes in call order, sees the
// same text either way). A scope opened inside another first prints what the
// outer one holds, then prints its own text itself when it ends, so texts keep
// their call order and a long run of nested lines is not held back. The
// remote echo is not held: the client gets each print as it is made.
// With endLine, a text that does not end in a line end gets one (in the
// human list mode only: the compact records of a remote client are left as
// they are), so nothing printed after it joins its last line.
class DisplayBlockScope {
 public:
  explicit DisplayBlockScope(bool endLine = false);
  ~DisplayBlockScope();
  DisplayBlockScope(const DisplayBlockScope &) = delete;
  DisplayBlockScope &operator=(const DisplayBlockScope &) = delete;

 private:
  std::string text_;
  std::string *outer_;
  bool endLine_;
};

// What one line printed, for the remote client that sent it: while a
// DisplayCaptureScope lives on a thread, the texts that thread prints to the
// event text are also kept here (up to kDisplayCaptureBytes, then `cut`) and
// are not echoed: they go to the client as the reply to its line. A line the
// worker carries out for that thread collects into the same place.
constexpr size_t kDisplayCaptureBytes = 64u << 10;
struct DisplayCapture {
  std::vector<std::string> texts;
  size_t bytes = 0;
  bool cut = false;
};
class DisplayCaptureScope {
 public:
  explicit DisplayCaptureScope(DisplayCapture *into);
  ~DisplayCaptureScope();
  DisplayCaptureScope(const DisplayCaptureScope &) = delete;
  DisplayCaptureScope &operator=(const DisplayCaptureScope &) = delete;

 private:
  DisplayCapture *outer_;
};
// The calling thread's capture, null when none.
DisplayCapture *Display_CurrentCapture();

// Puts out at once what the calling thread's blocks hold (before the
// process ends inside a line, as EXIT without a host does).
void Display_FlushBlocks();

// The input line the calling thread is carrying out, as errors show it
// (Display_Shown). A queue that refuses a request names it, so the operator
// knows which line was not carried out. Scopes nest; "" outside any.
class DisplayLineScope {
 public:
  explicit DisplayLineScope(std::string shown);
  ~DisplayLineScope();
  DisplayLineScope(const DisplayLineScope &) = delete;
  DisplayLineScope &operator=(const DisplayLineScope &) = delete;

 private:
  std::string outer_;
};
const std::string &Display_CurrentLine();

// Clock used for the stamps: Tod_Now unless a test injects another.
void Display_SetClockForTest(void (*now)(TodRecord *tod));
void Display_ResetForTest();
