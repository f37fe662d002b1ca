// The TCP remote-control interface: its listener and the notices the engine
// sends its client.
#pragma once
#include <atomic>
#include <cstdint>

// Start-up and shut-down.
void Remote_StartIfEnabled();
void Remote_Stop();

// A line to the remote-control client.
void Remote_SendLine(const char *text);
// Remote-control interface trace switch (set from its trace option).
extern std::atomic<uint8_t> remoteTraceEnabled;

void Remote_NotifyLinkedAsCaller(const char *text);
void Remote_NotifyLinkedAsCalled(const char *address);
void Remote_NotifyAmdSent(const char *text);
void Remote_MarkAmdQueued();
void Remote_NotifyAmd(const char *called, const char *caller, const char *text);
void Remote_NotifyResumedScanning();
void Remote_NotifyCallAbandoned(const char *text);
void Remote_NotifyUnlinked(const char *address);
