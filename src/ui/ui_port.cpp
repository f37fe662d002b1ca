/*
 * Keeps the one current UiPort and forwards the free functions to it. The pointer starts at a port
 * that ignores calls and returns there when null is set, so callers need no check of their own.
 */
#include "ui/ui_port.h"

#include <atomic>

namespace {
// Drops everything: the engine may print before any window or console exists.
class NullPort final : public UiPort {
 public:
  void TextChanged(UiText, const char *, bool) override {}
  void PostFrameMessage(int, long, long) override {}
  void WarningBox(const char *) override {}
  void PromptOwnAddress() override {}
  void Beep(int, int) override {}
  int ShellOpen(const char *) override { return -1; }
};

NullPort nullPort;
std::atomic<UiPort *> current{&nullPort};
}  // namespace

UiPort *Ui_GetPort() { return current.load(); }
// The swap does not wait for calls still running in the old port, so that one must outlive them.
void Ui_SetPort(UiPort *port) { current.store(port != nullptr ? port : &nullPort); }

void Ui_TextChanged(UiText which, const char *added, bool atFront) {
  Ui_GetPort()->TextChanged(which, added != nullptr ? added : "", atFront);
}
void Ui_PostFrameMessage(int message, long wParam, long lParam) {
  Ui_GetPort()->PostFrameMessage(message, wParam, lParam);
}
void Ui_WarningBox(const char *text) { Ui_GetPort()->WarningBox(text != nullptr ? text : ""); }
void Ui_PromptOwnAddress() { Ui_GetPort()->PromptOwnAddress(); }
void Ui_Beep(int frequencyHz, int durationMs) { Ui_GetPort()->Beep(frequencyHz, durationMs); }
// A null path gives -1 without reaching the port.
int Ui_ShellOpen(const char *path) { return path != nullptr ? Ui_GetPort()->ShellOpen(path) : -1; }
