// The state of one ALE engine, kept in one place: the link session and each
// module's own state, created on first use and destroyed together. Every
// module reaches its state through the engine in charge on its thread: the
// one an AleEngineScope names (a test's, or one of two engines in a test),
// else the one installed for the whole process (the station's, which the
// station makes and installs when it starts). A module's state type stays
// private to its file.
#pragma once
#include <atomic>
#include <new>

#include "ale/session/session.h"

class AleContext;

// One slot per module that keeps state.
enum AleModule : int {
  ALE_MODULE_WORD_DECODER,
  ALE_MODULE_WORD_TX,
  ALE_MODULE_WORD_MODES,
  ALE_MODULE_CMD_TRACE,
  ALE_MODULE_TRACE,
  ALE_MODULE_AQC_TEXT,
  ALE_MODULE_LP,
  ALE_MODULE_LP_TIME,
  ALE_MODULE_WORD_BUILDER,
  ALE_MODULE_FRAME,
  ALE_MODULE_TIMING,
  ALE_MODULE_AQC_CALL_REQ,
  ALE_MODULE_AQC_RX,
  ALE_MODULE_PARSER,
  ALE_MODULE_ORDERWIRE,
  ALE_MODULE_RX_CALL,
  ALE_MODULE_RX_MESSAGE,
  ALE_MODULE_DTM,
  ALE_MODULE_DBM,
  ALE_MODULE_DATA_MESSAGE,
  ALE_MODULE_DATA_MSG,
  ALE_MODULE_LINK_SM,
  ALE_MODULE_CALLS,
  ALE_MODULE_MONITOR,
  ALE_MODULE_COUNT
};

class AleEngineState {
 public:
  AleEngineState() = default;
  AleEngineState(const AleEngineState &) = delete;
  AleEngineState &operator=(const AleEngineState &) = delete;
  ~AleEngineState() { Clear(); }

  AleSession session;
  // The services the engine uses (database, soft timers, console), given
  // when the engine is made.
  AleContext *context = nullptr;

  // The state of module `id`, made on first use (from any thread: the first
  // one made is kept).
  template <class T>
  T &Module(AleModule id) {
    if (Holder *h = slots_[id].load(std::memory_order_acquire)) return static_cast<Box<T> *>(h)->value;
    auto *fresh = new Box<T>;
    Holder *expected = nullptr;
    if (slots_[id].compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) return fresh->value;
    delete fresh;
    return static_cast<Box<T> *>(expected)->value;
  }
  // Destroys one module's state (its next use makes it afresh), or all and
  // the session: the engine as new. No other thread may use the engine then.
  void ClearModule(AleModule id) { delete slots_[id].exchange(nullptr, std::memory_order_acq_rel); }
  void Clear() {
    for (int i = 0; i < ALE_MODULE_COUNT; ++i) ClearModule(static_cast<AleModule>(i));
    session = AleSession{};
  }

 private:
  struct Holder {
    virtual ~Holder() = default;
  };
  template <class T>
  struct Box : Holder {
    T value{};
  };
  std::atomic<Holder *> slots_[ALE_MODULE_COUNT] = {};
};

// The engine in charge on this thread. With none named and none installed
// the caller has run the engine before anything made one: that is told on
// stderr and the program stops.
AleEngineState &Ale_Current();
// Puts `engine` in charge of every thread that names none (null: no engine),
// for as long as it stays installed; the station installs its own at start.
void Ale_InstallEngine(AleEngineState *engine);
// The installed engine (null: none yet).
AleEngineState *Ale_InstalledEngine();

// Makes `engine` the one in charge on this thread while the scope lives.
class AleEngineScope {
 public:
  explicit AleEngineScope(AleEngineState &engine);
  ~AleEngineScope();
  AleEngineScope(const AleEngineScope &) = delete;
  AleEngineScope &operator=(const AleEngineScope &) = delete;

 private:
  AleEngineState *previous_;
};

// A module's state in the engine in charge.
template <class T>
T &Ale_ModuleState(AleModule id) {
  return Ale_Current().Module<T>(id);
}
