// The ALE engine: the state of every layer (ale/session/engine_state.h) and
// the context it works in, with the layers' upward ports connected (the word
// decoders to linking protection, protection to the frame parser, the call
// interpreter to the link state machine and the monitor, the data-message
// coders to the message queues), so no layer names one above it.
//
// The station makes its engine when it starts and installs it for every
// thread (station/ale_context.h); a test or a tool makes as many as it likes,
// each with a context of its own, and steps one by putting it in charge of
// its thread (Scope). The free functions of every layer work on the engine
// in charge.
#pragma once
#include "ale/session/context.h"
#include "ale/session/engine_state.h"

class AleEngine {
 public:
  // A fresh engine working in `context`, its layers connected.
  explicit AleEngine(AleContext &context);
  // Destroying the installed engine leaves none installed.
  ~AleEngine();
  AleEngine(const AleEngine &) = delete;
  AleEngine &operator=(const AleEngine &) = delete;

  AleEngineState &State() { return state_; }
  AleContext &Context() { return *state_.context; }

  // The engine as new: every layer's state and the link session; the ports
  // connected again. No other thread may be using it.
  void Reset();

  // Makes this the engine of every thread that names none.
  void Install() { Ale_InstallEngine(&state_); }

  // Puts the engine in charge of this thread while the scope lives.
  class Scope : public AleEngineScope {
   public:
    explicit Scope(AleEngine &engine) : AleEngineScope(engine.state_) {}
  };

 private:
  AleEngineState state_;
};
