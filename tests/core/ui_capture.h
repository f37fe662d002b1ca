// A user-interface port that records what the print family hands it, for
// tests that look at console output.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "core/notify.h"

// Registers itself for its own lifetime. The destructor sets no port rather than the previous one,
// so two of these must not overlap.
class CapturePort final : public NotifyPort {
 public:
  CapturePort() { Notify_SetPort(this); }
  ~CapturePort() override { Notify_SetPort(nullptr); }

  void TextChanged(NotifyText which, const char *added, bool) override {
    std::lock_guard<std::mutex> hold(lock);
    // Stores a copy of the added text only, one entry per call; other text kinds are dropped.
    if (which == NOTIFY_EVENT_TEXT) events.emplace_back(added);
  }
  void StatusChanged(StatusPane, int) override {}
  void WarningBox(const char *text) override {
    std::lock_guard<std::mutex> hold(lock);
    warnings.emplace_back(text);
  }
  void PromptOwnAddress() override {
    std::lock_guard<std::mutex> hold(lock);
    ++prompts;
  }
  void Beep(int, int) override {}
  int ShellOpen(const char *) override { return -1; }

  // Returns a copy, so the caller can walk it while another thread still prints.
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> hold(lock);
    return events;
  }
  // Counts whole entries: "abc" does not match "abc\n".
  int Count(const std::string &text) {
    std::lock_guard<std::mutex> hold(lock);
    int n = 0;
    for (const std::string &e : events) n += e == text ? 1 : 0;
    return n;
  }

  // Guards the three members below.
  std::mutex lock;
  std::vector<std::string> events;
  std::vector<std::string> warnings;
  int prompts = 0;
};
