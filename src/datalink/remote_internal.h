// Shared between the remote interface's connection side (remote.cpp) and its
// line protocol (remote_commands.cpp).
#pragma once
#include <string>

#include "datalink/remote.h"

// Queues one line for the client (nothing while stopped).
void RemoteOut_Queue(std::string text);
// Queues "EXIT", the last line the client gets.
void RemoteOut_QueueExit();
bool RemoteOut_IsStarted();
const RemoteHooks &Remote_Hooks();
void Remote_ResetProtocolState();
