#include "station/console_port.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/display/display.h"
#include "station/alarms.h"

ConsolePort::~ConsolePort() {
  // Only the thread: at process exit the console texts may already be gone.
  if (writer_ != nullptr) Stop();
}

bool ConsolePort::Start() {
  if (writer_ != nullptr) return true;
  Display_EnableConsoleFeed(1);
  stop_.store(false);
  // A station in audio time takes its next block once its output is written.
  writer_ = Platform_StartThread(&ConsolePort::Writer, this, THREAD_PRIORITY_NORMAL_LEVEL, THREAD_STATION_CLOCK);
  return writer_ != nullptr;
}

void ConsolePort::Stop() {
  if (writer_ != nullptr) {
    stop_.store(true);
    wake_.Signal();
    Platform_JoinThread(writer_);
    writer_ = nullptr;
  }
  Flush();
}

void ConsolePort::Write(std::FILE *f, const char *text) {
  // Lines end in "\r\n" or "\n" inside the texts; a terminal wants "\n".
  for (const char *p = text; *p; ++p) {
    if (*p == '\r') continue;
    std::fputc(*p, f);
    if (f == out_) outAtLineStart_ = *p == '\n';
  }
}

void ConsolePort::Flush() {
  std::lock_guard<std::mutex> hold(writeLock_);
  FlushLocked();
}

void ConsolePort::FlushToLineStart() {
  std::lock_guard<std::mutex> hold(writeLock_);
  FlushLocked();
  if (outAtLineStart_) return;
  Write(out_, "\n");
  std::fflush(out_);
}

void ConsolePort::FlushLocked() {
  // A console cannot put text in front of what it already printed: pieces
  // are written in call order, so the output reads oldest first. The feed is
  // taken under the write lock too, or a second flusher (a warning, Stop)
  // could take later pieces and write them before the earlier ones.
  std::vector<DisplayPiece> pieces;
  Display_TakeConsoleFeed(&pieces);
  if (pieces.empty()) return;
  for (const DisplayPiece &p : pieces) {
    // The two panes share one stream here: a text of one that did not end
    // its line (a received text, an error) is not joined by the other's.
    const bool data = p.pane == DISPLAY_DATA;
    if (data != lastWasData_ && !outAtLineStart_) Write(out_, "\n");
    lastWasData_ = data;
    Write(out_, p.text.c_str());
  }
  std::fflush(out_);
}

void ConsolePort::Writer(void *self) {
  ConsolePort *port = static_cast<ConsolePort *>(self);
  while (!port->stop_.load()) {
    if (!port->changed_.load()) port->wake_.Wait();
    const bool changed = port->changed_.exchange(false);
    {
      // Held while the descriptor is used, so that it is not closed under us.
      std::lock_guard<std::mutex> hold(port->notifyLock_);
      if (port->notifyFd_ >= 0) {
        const uint64_t one = 1;
        if (changed) (void)!write(port->notifyFd_, &one, sizeof one);
        continue;
      }
    }
    port->Flush();
  }
}

void ConsolePort::SetFlushNotify(int fd) {
  {
    std::lock_guard<std::mutex> hold(notifyLock_);
    notifyFd_ = fd;
  }
  // Output that came in meanwhile is not left waiting.
  changed_.store(true);
  wake_.Signal();
}

void ConsolePort::TextChanged(NotifyText, const char *, bool) {
  // Only a wake-up: the writer thread takes the text from the feed. No lock
  // is taken here, so a print from the audio thread never waits.
  changed_.store(true);
  wake_.Signal();
}

void ConsolePort::StatusChanged(StatusPane, int) {}

void ConsolePort::WarningBox(const char *text) {
  std::lock_guard<std::mutex> hold(writeLock_);
  FlushLocked();  // the lines that led to the warning come first
  Write(err_, text);
  const size_t n = std::strlen(text);
  if (n == 0 || text[n - 1] != '\n') Write(err_, "\n");
  std::fflush(err_);
}

void ConsolePort::PromptOwnAddress() {
  // The console does not block start-up on a dialog: App_StartEngine names
  // the MMI line once the start-up file has run, so a CONFIG.DAT that adds
  // the address is not told there is none.
}

void ConsolePort::Beep(int, int) {
  if (!isatty(fileno(out_))) return;
  std::lock_guard<std::mutex> hold(writeLock_);
  std::fputc('\a', out_);
  std::fflush(out_);
}

// Tones on the alarm device when one is chosen, else the bell above.
void ConsolePort::IncomingCallAlarm() { Alarm_IncomingCall(); }
void ConsolePort::IncomingAmdAlarm() { Alarm_IncomingAmd(); }

int ConsolePort::ShellOpen(const char *path) {
  std::lock_guard<std::mutex> hold(writeLock_);
  Write(err_, "Cannot open ");
  Write(err_, path);
  Write(err_, " without a desktop\n");
  std::fflush(err_);
  return -1;
}
