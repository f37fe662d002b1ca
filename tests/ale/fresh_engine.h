// Each test of the ALE engine starts on an engine of its own: made afresh in
// the fixture, in charge of the test's thread while the test runs, destroyed
// after it, so nothing one test leaves in a layer reaches the next. Tests
// whose engine code also runs on other threads (the sound card's, a
// queueing thread) use the station's engine, made as new the same way. A
// test that makes no engine stops at its first use of one.
//
// Either also gives the test fresh station modules, the ones the engine's
// context reads (the database, the console, the soft timers, the API queue
// and, when asked, the sound card), so a fixture has one line.
#pragma once
#include "ale/engine/ale_engine.h"
#include "audio/sound_card.h"
#include "core/api_queue.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/soft_timer.h"
#include "platform/audio.h"
#include "station/ale_context.h"

namespace aletest {

// What a test asks of the station modules around its engine.
enum StationParts : unsigned {
  kEmptyDatabase = 0,           // the database as first opened, no defaults
  kDatabaseDefaults = 1u << 0,  // the database with its defaults
  kSoundCard = 1u << 1,         // the sound card and the simulated sound device as new too
};

// The station modules an engine's context reads, as new while a test runs
// (no soft timer tick running, an empty API queue made), and as new again
// when it ends.
class FreshStation {
 public:
  explicit FreshStation(unsigned parts) : parts_(parts) {
    Clear();
    if (parts_ & kDatabaseDefaults) Db_SetDefaults();
    Api_CreateQueue();
  }
  ~FreshStation() { Clear(); }
  FreshStation(const FreshStation &) = delete;
  FreshStation &operator=(const FreshStation &) = delete;

 private:
  void Clear() {
    // The card's threads first: they read what follows.
    if (parts_ & kSoundCard) {
      Audio_ResetForTest();
      AudioSim_ResetForTest();
    }
    Timer_ResetForTest();
    Api_ResetForTest();
    Db_ResetForTest();
    Display_ResetForTest();
  }
  unsigned parts_;
};

// A fresh engine in the station's context (the test process's database,
// soft timers and console, made as new) or in a test's own context.
class FreshEngine {
 public:
  explicit FreshEngine(unsigned parts = kDatabaseDefaults)
      : station_(parts), engine_(Station_AleContext()), scope_(engine_) {}
  explicit FreshEngine(AleContext &context, unsigned parts = kDatabaseDefaults)
      : station_(parts), engine_(context), scope_(engine_) {}
  AleEngine &Engine() { return engine_; }

 private:
  FreshStation station_;
  AleEngine engine_;
  AleEngine::Scope scope_;
};

// An engine of its own for one trial of a test that runs many, in charge of
// the test's thread while it lives; the station modules stay as the test
// set them.
class TrialEngine {
 public:
  explicit TrialEngine(AleContext &context = Station_AleContext()) : engine_(context), scope_(engine_) {}
  AleEngine &Engine() { return engine_; }

 private:
  AleEngine engine_;
  AleEngine::Scope scope_;
};

// The station's engine (started if it was not) as new, with the station
// modules, for tests that run it on more than one thread.
class FreshStationEngine {
 public:
  explicit FreshStationEngine(unsigned parts = kDatabaseDefaults) : station_(parts) {
    Station_AleEngine().Reset();
  }
  ~FreshStationEngine() { Station_AleEngine().Reset(); }
  AleEngine &Engine() { return Station_AleEngine(); }

 private:
  FreshStation station_;
};

}  // namespace aletest
