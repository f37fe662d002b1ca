// The engine below the user interface: one start, one worker thread, one stop.
#pragma once

struct AleEventRecord;

constexpr int ENGINE_MAX_SWITCHES = 20;

void Engine_Start();
void Engine_WorkerThread(void *unused);
void Engine_DispatchModemEvent(const AleEventRecord *record);
void Engine_ParseCommandLine();
void Engine_PromptOwnAddress();
// True when the station has an own address in use (no prompt is needed).
bool Engine_HasOwnAddress();
void Engine_Stop();   // clears the running flag, joins the worker, stops listeners

// The command-line parameters as the application collects them: switch
// parameters (arguments beginning with '-' or '/', without that character),
// in order, at most ENGINE_MAX_SWITCHES (further ones are dropped), and the
// first plain argument. args excludes the program name and the host's own
// "--" options.
void Engine_SetCommandLine(int count, const char *const *args);
// The remote port a "P" switch gives ("P4000" -> 4000): the digits after the
// letter under the port rule (1 to 65535), 0 for "P0" (any free port), -1
// for anything else.
int Engine_RemotePortFromSwitch(const char *text);
bool Engine_IsRunning();
// True on the engine's worker thread (where the API events are executed).
bool Engine_OnWorkerThread();

// Start-up step hook for tests: when set, Engine_Start names each step to it
// before running it, and runs the step only when the hook returns true.
using EngineStepHook = bool (*)(const char *step);
void Engine_SetStepHook(EngineStepHook hook);
void Engine_ResetForTest();
