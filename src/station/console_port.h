// The user-interface port of the console host. The console texts reach the
// output stream through the print family's console feed, written oldest first
// by a writer thread of this port, so that a print never waits for the
// stream. Warning boxes go to the error stream.
#pragma once
#include <atomic>
#include <cstdio>
#include <mutex>

#include "core/notify.h"
#include "platform/wake.h"
#include "platform/thread.h"

class ConsolePort final : public NotifyPort {
 public:
  ConsolePort(std::FILE *out, std::FILE *err) : out_(out), err_(err) {}
  ~ConsolePort() override;  // stops a writer still running

  // Turns the console feed on and starts the writer thread.
  bool Start();
  // Writes what is still in the feed, then stops and joins the writer.
  void Stop();
  // Writes what is in the feed now, on the calling thread.
  void Flush();
  // Writes what is in the feed, then a line end when the output so far does
  // not end with one: the line editor draws its prompt on a line of its own,
  // so its redraw never wipes the end of a text.
  void FlushToLineStart();
  // With fd >= 0 the writer thread no longer writes: it signals fd (an
  // eventfd) when there is output, and the line editor writes it between
  // keystrokes with Flush. -1 gives the writing back to the thread; once it
  // returns the thread no longer touches the old fd.
  void SetFlushNotify(int fd);

  void TextChanged(NotifyText which, const char *added, bool atFront) override;
  void StatusChanged(StatusPane pane, int meter) override;
  void WarningBox(const char *text) override;
  void PromptOwnAddress() override;
  // The console bell, at a terminal only (not into a file or a pipe).
  void Beep(int frequencyHz, int durationMs) override;
  int ShellOpen(const char *path) override;
  void IncomingCallAlarm() override;
  void IncomingAmdAlarm() override;

 private:
  static void Writer(void *self);
  void Write(std::FILE *f, const char *text);
  void FlushLocked();

  std::mutex writeLock_;   // one writer of the streams at a time
  WakeFd wake_;            // the writer sleeps here until there is output (or Stop)
  std::atomic<bool> changed_{false};
  std::atomic<bool> stop_{false};
  std::mutex notifyLock_;
  int notifyFd_ = -1;  // guarded by notifyLock_
  PlatformThread *writer_ = nullptr;
  std::FILE *out_;
  std::FILE *err_;
  bool outAtLineStart_ = true;  // guarded by writeLock_
  bool lastWasData_ = false;    // the last piece written was of the data text
};
