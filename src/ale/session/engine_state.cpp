#include "ale/session/engine_state.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The engine an AleEngineScope put in charge of this thread (null: the installed one).
thread_local AleEngineState *t_current = nullptr;
// The engine of every thread that names none: the station's, once it has started.
std::atomic<AleEngineState *> g_installed{nullptr};

}  // namespace

void Ale_InstallEngine(AleEngineState *engine) { g_installed.store(engine, std::memory_order_release); }

AleEngineState *Ale_InstalledEngine() { return g_installed.load(std::memory_order_acquire); }

AleEngineState &Ale_Current() {
  if (t_current != nullptr) return *t_current;
  if (AleEngineState *installed = g_installed.load(std::memory_order_acquire)) return *installed;
  std::fputs("ALE engine used before one was made: none in charge of this thread, none installed\n", stderr);
  std::abort();
}

AleEngineScope::AleEngineScope(AleEngineState &engine) : previous_(t_current) { t_current = &engine; }
AleEngineScope::~AleEngineScope() { t_current = previous_; }
