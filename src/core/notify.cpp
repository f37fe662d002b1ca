/*
 * Passes user-interface requests to the installed port. Each free function loads the current
 * pointer from one atomic and calls through it, turning null texts into empty ones first.
 */
#include "core/notify.h"

#include <atomic>

namespace {
// Drops everything: the engine may print before any window or console exists.
class NullPort final : public NotifyPort {
 public:
  // The data bar switch and the alarms are not overridden, as their base versions already do
  // nothing.
  void TextChanged(NotifyText, const char *, bool) override {}
  void StatusChanged(StatusPane, int) override {}
  void WarningBox(const char *) override {}
  void PromptOwnAddress() override {}
  void Beep(int, int) override {}
  int ShellOpen(const char *) override { return -1; }
};

NullPort nullPort;
std::atomic<NotifyPort *> current{&nullPort};
}  // namespace

NotifyPort *Notify_GetPort() { return current.load(); }
// The swap does not wait for calls still running in the old port, so that port must outlive them.
void Notify_SetPort(NotifyPort *port) { current.store(port != nullptr ? port : &nullPort); }

void Notify_TextChanged(NotifyText which, const char *added, bool atFront) {
  Notify_GetPort()->TextChanged(which, added != nullptr ? added : "", atFront);
}
void Notify_StatusChanged(StatusPane pane, int meter) { Notify_GetPort()->StatusChanged(pane, meter); }
void Notify_WarningBox(const char *text) { Notify_GetPort()->WarningBox(text != nullptr ? text : ""); }
void Notify_PromptOwnAddress() { Notify_GetPort()->PromptOwnAddress(); }
void Notify_Beep(int frequencyHz, int durationMs) { Notify_GetPort()->Beep(frequencyHz, durationMs); }
// A null path gives the same -1 as a failed start and never reaches the port.
int Notify_ShellOpen(const char *path) { return path != nullptr ? Notify_GetPort()->ShellOpen(path) : -1; }
void Notify_EnableDataBar(bool on) { Notify_GetPort()->EnableDataBar(on); }
void Notify_IncomingCallAlarm() { Notify_GetPort()->IncomingCallAlarm(); }
void Notify_IncomingAmdAlarm() { Notify_GetPort()->IncomingAmdAlarm(); }
