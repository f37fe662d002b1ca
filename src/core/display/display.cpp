#include "core/display/display.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

#include "core/ale_chars.h"
#include "core/db/db.h"
#include "core/notify.h"
#include "core/tod.h"
#include "core/display/event_lines.h"
#include "core/display/log.h"

namespace {

// The console texts. The event text is kept in a deque of its bytes, so that putting
// a text in front costs the size of that text, not of everything printed before, and
// a line costs its bytes (a string per piece cost about as much again); the sizes of
// its pieces tell where a trim may cut.
struct Console {
  std::mutex lock;
  std::deque<char> eventText;            // its top first
  std::deque<uint32_t> eventPieceSizes;  // the pieces' sizes, the top one first
  std::string dataText;
  std::string statusChannelText;
  std::string statusStateText;
  std::string statusTxRxText;
  std::string recorderText;
  std::string modemText;
  std::string aleModeText;
  std::string transferText;
  int transferPercent = -1;
  bool feedOn = false;
  std::deque<DisplayPiece> feed;
};

// The most either text keeps in memory. Past it the oldest part goes to the
// day's log (when logging is on) and leaves memory, so a station that runs for
// weeks does not grow; the desktop view shows the same bounded text. The event
// text keeps its last thousand lines or so (a station calling again and again prints
// some 80 kB an hour), the data text (received messages) more.
constexpr size_t kEventTextLimit = 64u << 10;
constexpr size_t kDataTextLimit = 512u << 10;
// Trimming takes a text down to this share of its limit, so it does not run on
// every line.
constexpr size_t TrimTo(size_t limit) { return limit - limit / 4; }

// Never destroyed: the signal and audio threads may still print while the
// program's static objects go at exit.
Console &TheConsole() {
  static Console *console = new Console;
  return *console;
}

struct EchoQueue {
  std::mutex lock;
  std::condition_variable ready;
  std::deque<std::string> lines;
  size_t bytes = 0;
  size_t dropped = 0;
};

EchoQueue &TheEcho() {
  static EchoQueue *echo = new EchoQueue;
  return *echo;
}

std::atomic<int> echoToRemote{0};
std::atomic<bool> echoTaken{true};
std::atomic<bool> echoHeld{false};
std::atomic<void (*)()> echoListener{nullptr};
std::atomic<void (*)(TodRecord *)> clockFn{nullptr};

// Set while a thread is inside the echo sender: what it prints is not echoed.
thread_local bool insideEchoSend = false;

void Now(TodRecord *tod) {
  void (*fn)(TodRecord *) = clockFn.load(std::memory_order_relaxed);
  if (fn)
    fn(tod);
  else
    Tod_Now(tod);
}

// Formats into the caller's bounded buffer; a text that does not fit is
// formatted again into *big so that nothing is cut or overrun.
const char *FormatText(char (&line)[kDisplayLineChars + 1], std::string *big, int *length,
                       const char *format, va_list args) {
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(line, sizeof line, format, args);
  if (n < 0) {
    line[0] = '\0';
    n = 0;
  } else if (n > kDisplayLineChars) {
    big->resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(big->data(), big->size(), format, again);
    big->resize(static_cast<size_t>(n));
    va_end(again);
    *length = n;
    return big->c_str();
  }
  va_end(again);
  *length = n;
  return line;
}

void PushFeed(Console &c, DisplayPane pane, const char *text, size_t length) {
  if (!c.feedOn) return;
  if (c.feed.size() >= kConsoleFeedLimit) c.feed.pop_front();
  c.feed.push_back(DisplayPiece{pane, std::string(text, length)});
}

void QueueEcho(const char *text, size_t length) {
  if (insideEchoSend || !(echoTaken.load(std::memory_order_relaxed) || echoHeld.load(std::memory_order_relaxed)))
    return;
  EchoQueue &q = TheEcho();
  {
    std::lock_guard<std::mutex> g(q.lock);
    // The client's line protocol takes at most one buffer per send.
    size_t pos = 0;
    do {
      size_t take = length - pos < static_cast<size_t>(kDisplayLineChars)
                        ? length - pos
                        : static_cast<size_t>(kDisplayLineChars);
      while (!q.lines.empty() && (q.lines.size() >= kEchoQueueLimit || q.bytes + take > kEchoQueueBytes)) {
        q.bytes -= q.lines.front().size();
        q.lines.pop_front();
        ++q.dropped;
      }
      q.lines.emplace_back(text + pos, take);
      q.bytes += take;
      pos += take;
    } while (pos < length);
  }
  q.ready.notify_one();
  if (void (*listener)() = echoListener.load()) listener();
}

void StoreEvent(const char *text, size_t length, bool inFront) {
  if (length == 0) return;
  Console &c = TheConsole();
  std::string trimmed;
  {
    std::lock_guard<std::mutex> g(c.lock);
    if (inFront) {
      c.eventText.insert(c.eventText.begin(), text, text + length);
      c.eventPieceSizes.push_front(static_cast<uint32_t>(length));
    } else {
      c.eventText.insert(c.eventText.end(), text, text + length);
      c.eventPieceSizes.push_back(static_cast<uint32_t>(length));
    }
    PushFeed(c, inFront ? DISPLAY_EVENT_FRONT : DISPLAY_EVENT_END, text, length);
    // The newest text is in front: the oldest pieces are at the back.
    if (c.eventText.size() > kEventTextLimit) {
      size_t keep = c.eventText.size(), cut = c.eventPieceSizes.size();
      while (keep > TrimTo(kEventTextLimit) && cut > 1) keep -= c.eventPieceSizes[--cut];
      trimmed.assign(c.eventText.begin() + static_cast<std::ptrdiff_t>(keep), c.eventText.end());
      c.eventText.erase(c.eventText.begin() + static_cast<std::ptrdiff_t>(keep), c.eventText.end());
      c.eventPieceSizes.erase(c.eventPieceSizes.begin() + static_cast<std::ptrdiff_t>(cut), c.eventPieceSizes.end());
    }
  }
  if (!trimmed.empty()) Log_WriteEvent(trimmed.c_str());
  Notify_TextChanged(NOTIFY_EVENT_TEXT, text, inFront);
}

void StoreData(const char *text, size_t length) {
  if (length == 0) return;
  Console &c = TheConsole();
  std::string trimmed;
  {
    std::lock_guard<std::mutex> g(c.lock);
    c.dataText.append(text, length);
    PushFeed(c, DISPLAY_DATA, text, length);
    // The oldest data text is at the start; cut after a line end where there is one.
    if (c.dataText.size() > kDataTextLimit) {
      size_t cut = c.dataText.size() - TrimTo(kDataTextLimit);
      const size_t eol = c.dataText.find('\n', cut);
      if (eol != std::string::npos && eol + 1 < c.dataText.size()) cut = eol + 1;
      trimmed = c.dataText.substr(0, cut);
      c.dataText.erase(0, cut);
    }
  }
  if (!trimmed.empty()) Log_WriteData(trimmed.c_str());
  Notify_TextChanged(NOTIFY_DATA_TEXT, text, false);
}

std::string Copy(const std::string &s) {
  std::lock_guard<std::mutex> g(TheConsole().lock);
  return s;
}

void TraceHex(const char *header, int perLine, const uint8_t *bytes, int count) {
  if (!Db_IsTraceSerial()) return;
  if (count < 0) count = 0;
  int pos = 0;
  do {
    char line[kDisplayLineChars + 1];
    int n = std::snprintf(line, sizeof line, "%s", header);
    int take = count - pos < perLine ? count - pos : perLine;
    for (int i = 0; i < take; ++i)
      n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "%.2X ", bytes[pos + i]);
    std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "\n");
    Display_Print("%s", line);
    pos += take;
  } while (pos < count);
}

}  // namespace

namespace {
thread_local std::string *t_block = nullptr;
thread_local DisplayCapture *t_capture = nullptr;

// Kept for the capturing line instead of echoed; false when nobody captures.
bool Captured(const char *text, size_t length) {
  DisplayCapture *c = t_capture;
  if (c == nullptr) return false;
  if (c->bytes + length > kDisplayCaptureBytes) {
    c->cut = true;
  } else {
    c->texts.emplace_back(text, length);
    c->bytes += length;
  }
  return true;
}
}  // namespace

DisplayCaptureScope::DisplayCaptureScope(DisplayCapture *into) : outer_(t_capture) { t_capture = into; }
DisplayCaptureScope::~DisplayCaptureScope() { t_capture = outer_; }
DisplayCapture *Display_CurrentCapture() { return t_capture; }

DisplayEchoSendScope::DisplayEchoSendScope() : outer_(insideEchoSend) { insideEchoSend = true; }
DisplayEchoSendScope::~DisplayEchoSendScope() { insideEchoSend = outer_; }

// The pane and the console get the block as one text when it ends; the
// remote client gets each print as it is made, as without a block, so its
// stream (one send per print) does not depend on how the station groups them.
DisplayBlockScope::DisplayBlockScope(bool endLine) : outer_(t_block), endLine_(endLine) {
  if (outer_ != nullptr && !outer_->empty()) {
    StoreEvent(outer_->data(), outer_->size(), true);
    outer_->clear();
  }
  t_block = &text_;
}

DisplayBlockScope::~DisplayBlockScope() {
  t_block = outer_;
  if (text_.empty()) return;
  // A carriage return after the line end (the help topics end so) is no text.
  const size_t last = text_.find_last_not_of('\r');
  const bool ended = last != std::string::npos && text_[last] == '\n';
  if (endLine_ && !ended && last != std::string::npos && Display_GetListMode() == 0) text_ += '\n';
  StoreEvent(text_.data(), text_.size(), true);
}

void Display_FlushBlocks() {
  if (t_block == nullptr || t_block->empty()) return;
  StoreEvent(t_block->data(), t_block->size(), true);
  t_block->clear();
}

int Display_Print(const char *format, ...) {
  char line[kDisplayLineChars + 1];
  std::string big;
  int n = 0;
  va_list args;
  va_start(args, format);
  const char *text = FormatText(line, &big, &n, format, args);
  va_end(args);
  // Queued for the remote client before the console shows it: a client that
  // connects after a line appeared (its queue is emptied then) never gets it.
  if (!Captured(text, static_cast<size_t>(n)) && echoToRemote.load(std::memory_order_relaxed))
    QueueEcho(text, static_cast<size_t>(n));
  if (t_block != nullptr) t_block->append(text, static_cast<size_t>(n));
  else StoreEvent(text, static_cast<size_t>(n), true);
  return n;
}

int Display_PrintAppend(const char *format, ...) {
  char line[kDisplayLineChars + 1];
  std::string big;
  int n = 0;
  va_list args;
  va_start(args, format);
  const char *text = FormatText(line, &big, &n, format, args);
  va_end(args);
  if (!Captured(text, static_cast<size_t>(n)) && echoToRemote.load(std::memory_order_relaxed))
    QueueEcho(text, static_cast<size_t>(n));
  if (t_block != nullptr) t_block->append(text, static_cast<size_t>(n));
  else StoreEvent(text, static_cast<size_t>(n), false);
  return n;
}

int Display_PrintData(const char *format, ...) {
  char line[kDisplayLineChars + 1];
  std::string big;
  int n = 0;
  va_list args;
  va_start(args, format);
  const char *text = FormatText(line, &big, &n, format, args);
  va_end(args);
  StoreData(text, static_cast<size_t>(n));
  return n;
}

std::atomic<uint8_t> remoteTraceEnabled{0};

int Display_PrintIfTrace(const char *format, ...) {
  char line[kDisplayLineChars + 1];
  std::string big;
  int n = 0;
  va_list args;
  va_start(args, format);
  const char *text = FormatText(line, &big, &n, format, args);
  va_end(args);
  if (remoteTraceEnabled.load(std::memory_order_relaxed)) StoreEvent(text, static_cast<size_t>(n), false);
  return n;
}

const char *Display_TimeStamp() {
  thread_local char buf[32];
  TodRecord t;
  Now(&t);
  std::snprintf(buf, sizeof buf, "%.2d:%.2d:%.2d", t.hours, t.minutes, t.seconds);
  return buf;
}

const char *Display_ChannelLabel(int channel) {
  thread_local char buf[32];
  const ChannelRecord *rec = Db_IsFrequencyDisplay() ? Db_GetChannel(channel) : nullptr;
  if (rec)
    std::snprintf(buf, sizeof buf, "FRQ %-.8d", static_cast<int>(rec->rxFrequency));
  else
    std::snprintf(buf, sizeof buf, "CHN %.2d", channel);
  return buf;
}

const char *Display_FormatDateTime(const TodRecord &t) {
  thread_local char buf[64];
  std::snprintf(buf, sizeof buf, "%.2d-%.2d-%.4d %.2d:%.2d:%.2d", t.month, t.day, t.year, t.hours,
                t.minutes, t.seconds);
  return buf;
}

const char *Display_DateTimeStamp() {
  TodRecord t;
  Now(&t);
  return Display_FormatDateTime(t);
}

const char *Display_FormatBer(int value) {
  thread_local char buf[32];
  buf[0] = '\0';
  if (value >= 0) std::snprintf(buf, sizeof buf, "BER %d", value);
  return buf;
}

const char *Display_FormatSinad(float value) {
  thread_local char buf[32];
  buf[0] = '\0';
  if (value > 0.0f) std::snprintf(buf, sizeof buf, "SINAD %.1f", 3.0f * 20.0f * std::log10(value));
  return buf;
}

void Display_TraceSerialTx(const uint8_t *bytes, int count) {
  TraceHex("SERIAL TX: ", kTraceSerialBytesPerLine, bytes, count);
}

void Display_TraceEmulationTx(const uint8_t *bytes, int count) {
  TraceHex("CAT EMULATION TX: ", kTraceEmulationBytesPerLine, bytes, count);
}

void Display_TraceSerialRx(const uint8_t *bytes, int count) {
  TraceHex("SERIAL RX: ", kTraceSerialBytesPerLine, bytes, count);
}

void Display_TraceEmulationRx(const uint8_t *bytes, int count) {
  TraceHex("CAT EMULATION RX: ", kTraceEmulationBytesPerLine, bytes, count);
}

void Display_TraceEmulationRxText(const char *text, int count) {
  if (!Db_IsTraceSerial()) return;
  if (count < 0) count = 0;
  // The other program's text is shown escaped: it is outside input.
  int pos = 0;
  do {
    int take = count - pos < kDisplayLineChars ? count - pos : kDisplayLineChars;
    std::string piece = Display_Escape(text + pos, static_cast<size_t>(take), false);
    Display_Print("%s%s%s", "CAT EMULATION RX: ", piece.c_str(), "\n");
    pos += take;
  } while (pos < count);
}

void Status_PostUpdate() { Notify_StatusChanged(STATUS_PANE_STATUS, 0); }

void Status_PostMeterUpdate(int meter) { Notify_StatusChanged(STATUS_PANE_TUNE_BAR, meter); }

void Status_PostRecorderText(const char *text) {
  Console &c = TheConsole();
  {
    std::lock_guard<std::mutex> g(c.lock);
    c.recorderText = text ? text : "";
  }
  Notify_StatusChanged(STATUS_PANE_RECORDER, 0);
}

void Status_PostModemText(const char *fallback, const char *text) {
  Console &c = TheConsole();
  {
    std::lock_guard<std::mutex> g(c.lock);
    if (text && text[0])
      c.modemText = text;
    else if (fallback && fallback[0])
      c.modemText = fallback;
    else
      c.modemText.clear();
  }
  Notify_StatusChanged(STATUS_PANE_MODEM, 0);
}

void Status_PostAleModeText(const char *text) {
  Console &c = TheConsole();
  {
    std::lock_guard<std::mutex> g(c.lock);
    c.aleModeText = text ? text : "";
  }
  Notify_StatusChanged(STATUS_PANE_ALE_MODE, 0);
}

static void SetTxRx(const char *text) {
  Console &c = TheConsole();
  {
    std::lock_guard<std::mutex> g(c.lock);
    c.statusTxRxText = text;
  }
  Status_PostUpdate();
}

void Display_ShowTx() { SetTxRx("TX"); }
void Display_ShowRx() { SetTxRx("RX"); }

void Display_EnableEcho() { echoToRemote.store(1); }
void Display_SetEchoTaken(bool taken) { echoTaken.store(taken); }
void Display_HoldEcho() { echoHeld.store(true); }
void Display_DisableEcho() { echoToRemote.store(0); }
int Display_IsEchoEnabled() { return echoToRemote.load(); }

std::string Display_GetEventText() {
  Console &c = TheConsole();
  std::lock_guard<std::mutex> g(c.lock);
  return std::string(c.eventText.begin(), c.eventText.end());
}

std::string Display_GetDataText() { return Copy(TheConsole().dataText); }

bool Display_DataAtLineStart() {
  Console &c = TheConsole();
  std::lock_guard<std::mutex> g(c.lock);
  return c.dataText.empty() || c.dataText.back() == '\n';
}
std::string Display_GetStatusChannelText() { return Copy(TheConsole().statusChannelText); }
std::string Display_GetStatusStateText() { return Copy(TheConsole().statusStateText); }
std::string Display_GetStatusTxRxText() { return Copy(TheConsole().statusTxRxText); }
std::string Status_GetRecorderText() { return Copy(TheConsole().recorderText); }
std::string Status_GetModemText() { return Copy(TheConsole().modemText); }
std::string Status_GetAleModeText() { return Copy(TheConsole().aleModeText); }

void Status_PostTransferProgress(int percent, const char *text) {
  Console &c = TheConsole();
  {
    std::lock_guard<std::mutex> g(c.lock);
    const int p = percent < 0 ? -1 : percent > 100 ? 100 : percent;
    const std::string t = p < 0 || !text ? std::string() : std::string(text);
    if (p == c.transferPercent && t == c.transferText) return;  // nothing to redraw
    c.transferPercent = p;
    c.transferText = t;
  }
  Notify_StatusChanged(STATUS_PANE_TRANSFER, 0);
}

int Status_GetTransferProgress(std::string *text) {
  Console &c = TheConsole();
  std::lock_guard<std::mutex> g(c.lock);
  if (text) *text = c.transferText;
  return c.transferPercent;
}

void Display_SetStatusTexts(const char *channelText, const char *stateText) {
  Console &c = TheConsole();
  std::lock_guard<std::mutex> g(c.lock);
  c.statusChannelText = channelText;
  c.statusStateText = stateText;
}

void Display_TakeTexts(std::string *eventText, std::string *dataText) {
  Console &c = TheConsole();
  {
    std::lock_guard<std::mutex> g(c.lock);
    if (eventText) {
      eventText->assign(c.eventText.begin(), c.eventText.end());
      std::deque<char>().swap(c.eventText);
      c.eventPieceSizes.clear();
    }
    if (dataText) {
      dataText->swap(c.dataText);
      c.dataText.clear();
    }
  }
  // An empty addition asks the window to repaint the emptied texts.
  Notify_TextChanged(NOTIFY_EVENT_TEXT, "", true);
}

int Display_PumpEcho(void (*send)(const char *text), int timeoutMs) {
  EchoQueue &q = TheEcho();
  std::deque<std::string> batch;
  {
    std::unique_lock<std::mutex> g(q.lock);
    if (q.lines.empty() && timeoutMs > 0)
      q.ready.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return !q.lines.empty(); });
    batch.swap(q.lines);
    q.bytes = 0;
  }
  insideEchoSend = true;
  for (const std::string &line : batch) send(line.c_str());
  insideEchoSend = false;
  return static_cast<int>(batch.size());
}

bool Display_TakeEcho(std::string *text) {
  EchoQueue &q = TheEcho();
  std::lock_guard<std::mutex> g(q.lock);
  if (q.lines.empty()) return false;
  text->swap(q.lines.front());
  q.lines.pop_front();
  q.bytes -= text->size();
  return true;
}

void Display_SetEchoListener(void (*listener)()) { echoListener.store(listener); }

size_t Display_EchoDropped() {
  EchoQueue &q = TheEcho();
  std::lock_guard<std::mutex> g(q.lock);
  return q.dropped;
}

void Display_EnableConsoleFeed(int on) {
  Console &c = TheConsole();
  std::lock_guard<std::mutex> g(c.lock);
  c.feedOn = on != 0;
  if (!c.feedOn) c.feed.clear();
}

size_t Display_TakeConsoleFeed(std::vector<DisplayPiece> *out) {
  Console &c = TheConsole();
  std::lock_guard<std::mutex> g(c.lock);
  size_t n = c.feed.size();
  for (DisplayPiece &p : c.feed) out->push_back(std::move(p));
  c.feed.clear();
  return n;
}

std::string Display_Escape(const char *text, size_t length, bool keepLineBreaks) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    unsigned char ch = static_cast<unsigned char>(text[i]);
    bool keep = (ch >= 0x20 && ch < 0x7F) ||
                (keepLineBreaks && (ch == '\n' || ch == '\r' || ch == '\t'));
    if (keep) {
      out += static_cast<char>(ch);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%.2X", ch);
      out += hex;
    }
  }
  return out;
}

std::string Display_Shown(const char *text, size_t length, size_t maxChars) {
  if (text == nullptr) return std::string();
  if (length <= maxChars) return Display_Escape(text, length, false);
  return Display_Escape(text, maxChars, false) + "...";
}

namespace {
thread_local std::string currentLine;
}  // namespace

DisplayLineScope::DisplayLineScope(std::string shown) : outer_(std::move(currentLine)) {
  currentLine = std::move(shown);
}

DisplayLineScope::~DisplayLineScope() { currentLine = std::move(outer_); }

const std::string &Display_CurrentLine() { return currentLine; }

void Display_SetClockForTest(void (*now)(TodRecord *tod)) { clockFn.store(now); }

void Display_ResetForTest() {
  echoTaken.store(true);
  echoHeld.store(false);
  Console &c = TheConsole();
  {
    std::lock_guard<std::mutex> g(c.lock);
    std::deque<char>().swap(c.eventText);
    c.eventPieceSizes.clear();
    c.dataText.clear();
    c.statusChannelText.clear();
    c.statusStateText.clear();
    c.statusTxRxText.clear();
    c.recorderText.clear();
    c.modemText.clear();
    c.aleModeText.clear();
    c.transferText.clear();
    c.transferPercent = -1;
    c.feedOn = false;
    c.feed.clear();
  }
  {
    EchoQueue &q = TheEcho();
    std::lock_guard<std::mutex> g(q.lock);
    q.lines.clear();
    q.bytes = 0;
    q.dropped = 0;
  }
  echoToRemote.store(0);
  echoListener.store(nullptr);
  clockFn.store(nullptr);
}
