// The TCP remote-control interface: one client drives the station with short
// text lines (calls, AMD, disconnect, a few settings, the radio port, any MMI
// line) and hears back a reply to each line, unprompted notices (link up, AMD
// sent or received, scanning resumed, exit) and, while echo is on, every
// console line. Each line to the client is its text and one CR.
//
// Everything the client gets goes through one sender thread, one line per
// 100 ms: replies and notices first, console echo when none waits (echo is
// bounded and drops what does not fit). Callers (the engine, the GUI, any
// printing thread) only queue and never wait. Lines queued while no client is
// connected are dropped. The client's lines run one after the other on a
// thread of their own; what they read or change of the station runs on the
// engine worker. One client is served at a time: another is told so at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the interface asks of the layers above it; station/ installs them.
// A missing hook makes the command that needs it answer "ERROR\n".
struct RemoteHooks {
  void (*executeLine)(char *line) = nullptr;                            // one MMI line
  int (*callAddress)(const char *address, const char *amdText) = nullptr;  // place a call
  int (*callOne)(const char *address, const char *amdText) = nullptr;      // call or send over the link
  int (*clearAddress)(const char *address, const char *amdText) = nullptr;
  int (*isLinkedAndQuiet)() = nullptr;
  int (*anyLink)() = nullptr;  // non-zero while linked, idle or not
  void (*setTerminatorThisIs)() = nullptr;
  void (*setTerminatorThisWas)() = nullptr;
  int (*openCatPort)(int port) = nullptr;  // -1 on failure
  int (*lineError)() = nullptr;  // non-zero when the MMI refused the line just run
};
void Remote_SetHooks(const RemoteHooks &hooks);

// Start-up and shut-down. Remote_Start listens on the configured listen
// address (127.0.0.1 when none) and remote port; Remote_Stop tells the client
// "EXIT", gives it up to a second to get it, and closes.
void Remote_StartIfEnabled();
void Remote_Start();
void Remote_Stop();
bool Remote_IsStarted();
uint16_t Remote_GetPort();  // the port listened on, 0 while stopped

// A line to the client (queued; the CR is added when it is sent).
void Remote_SendLine(const char *text);
void Remote_SendPair(const char *a, const char *b);
// Its trace switch is remoteTraceEnabled (core/display/display.h).

// Notices from the engine; each does nothing while the interface is stopped.
void Remote_NotifyLinkedAsCaller(const char *address);
void Remote_NotifyLinkedAsCalled(const char *address);
void Remote_NotifyAmdSent(const char *text);
void Remote_MarkAmdQueued();
void Remote_ClearAmdQueued();
void Remote_NotifyAmd(const char *called, const char *caller, const char *text);
void Remote_NotifyResumedScanning();
void Remote_NotifyExit();
void Remote_NotifyCallAbandoned(const char *text);
void Remote_NotifyUnlinked(const char *address);

// The line protocol. CR, LF and CR LF each end a line. A line is at most
// kRemoteLineChars characters with its end; a longer one is discarded up to
// its end and answered "ERROR\n". The pending AMD holds at most
// kRemoteAmdChars characters.
constexpr size_t kRemoteLineChars = 179;
constexpr size_t kRemoteAmdChars = 99;
constexpr int kRemoteLinePacingMs = 100;

// Collects client bytes into lines; onLine gets each whole line (with the
// character that ended it), or an empty string for a line that was too long.
class RemoteLineReader {
 public:
  template <typename OnLine>
  void Feed(const char *bytes, size_t count, OnLine &&onLine) {
    for (size_t i = 0; i < count; ++i) {
      const char c = bytes[i];
      // The LF of a CR LF: its line has gone already.
      const bool afterCr = afterCr_;
      afterCr_ = c == '\r';
      if (c == '\n' && afterCr) continue;
      if (!discarding_) {
        if (line_.size() < kRemoteLineChars) line_ += c;
        else discarding_ = true;
      }
      if (c != '\n' && c != '\r') continue;
      if (discarding_) onLine(std::string());
      else onLine(line_);
      line_.clear();
      discarding_ = false;
    }
  }
  void Reset() {
    line_.clear();
    discarding_ = false;
    afterCr_ = false;
  }

 private:
  std::string line_;
  bool discarding_ = false;
  bool afterCr_ = false;
};

// Runs one line (with or without its line end) and returns its reply: for
// CMD what the MMI line printed, then "OK\n" or "ERROR\n" when the MMI refused
// it; one text per line to the client. All but CMD run on the engine worker.
std::vector<std::string> Remote_RunLine(const std::string &line);
// The same, the texts joined.
std::string Remote_ParseCommand(const std::string &line);

// Protocol state, for tests.
std::string Remote_GetCurrentAddress();
std::string Remote_GetPendingAmd();
void Remote_ResetForTest();
// Tests: the pause after each line sent (kRemoteLinePacingMs) ends when the
// test gives a step (on), or after its time again (off); a step given ends
// the pause under way or the next one. The replies queued and not yet sent.
void Remote_SetPacingStepsForTest(bool on);
void Remote_PacingStepForTest();
size_t Remote_QueuedRepliesForTest();
