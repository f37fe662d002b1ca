#include "ale/session/engine_state.h"

namespace {

// The engine an AleEngineScope put in charge of this thread (null: the station's).
thread_local AleEngineState *t_current = nullptr;

}  // namespace

AleEngineState &Ale_StationEngine() {
  static AleEngineState *const station = new AleEngineState;  // lives as long as the program
  return *station;
}

AleEngineState &Ale_Current() { return t_current ? *t_current : Ale_StationEngine(); }

AleEngineScope::AleEngineScope(AleEngineState &engine) : previous_(t_current) { t_current = &engine; }
AleEngineScope::~AleEngineScope() { t_current = previous_; }
