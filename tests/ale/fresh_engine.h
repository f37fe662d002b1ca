// Each test of the ALE engine starts on an engine of its own: made afresh in
// the fixture, in charge of the test's thread while the test runs, destroyed
// after it, so nothing one test leaves in a layer reaches the next. Tests
// whose engine code also runs on other threads (the sound card's, a
// queueing thread) use the station's engine, made as new the same way.
#pragma once
#include "ale/engine/ale_engine.h"
#include "station/ale_context.h"

namespace aletest {

// A fresh engine in the station's context (the test process's database,
// soft timers and console).
class FreshEngine {
 public:
  FreshEngine() : engine_(Station_AleContext()), scope_(engine_) {}
  explicit FreshEngine(AleContext &context) : engine_(context), scope_(engine_) {}
  AleEngine &Engine() { return engine_; }

 private:
  AleEngine engine_;
  AleEngine::Scope scope_;
};

// The station's engine as new, for tests that run it on more than one thread.
class FreshStationEngine {
 public:
  FreshStationEngine() { AleEngine_ResetStation(); }
  ~FreshStationEngine() { AleEngine_ResetStation(); }
};

}  // namespace aletest
