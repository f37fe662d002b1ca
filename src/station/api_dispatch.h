// Executes API events on the engine worker thread: each type and each
// soft-timer id goes to the module that owns it.
#pragma once

struct ApiEvent;

// Executes ev and frees it. Engine worker thread only.
void Api_DispatchEvent(ApiEvent *ev);
// A soft-timer expiry: link events to the link state machine, the others to
// their owners (status tick, voice identification, radio, ageing, tuner).
void Api_DispatchTimer(int timerId);
