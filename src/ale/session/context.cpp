/*
 * Finds the services of the engine in charge on this thread and prints formatted text through its
 * console; an engine lacking a context stops the program.
 */
#include "ale/session/context.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ale/session/engine_state.h"

AleContext &Ale_Context() {
  if (AleContext *c = Ale_Current().context) return *c;
  std::fputs("ALE engine without a context\n", stderr);
  std::abort();
}

void Ale_Print(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  va_list copy;
  // The measuring pass uses up its argument list, so the real pass needs its own.
  va_copy(copy, ap);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, ap);
  va_end(ap);
  Ale_Console().Print(text.c_str());
}
