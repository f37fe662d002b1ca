// User-interface services that the engine calls and that are not built yet.
// Interim bodies in ui/pending.cpp; delete each when its real one lands.
#pragma once

// Now real: kept here so that earlier callers keep compiling.
#include "ui/ui_port.h"

// Main-window services (the desktop window implements them).
void MainFrame_RunLinkUpScript();    // "LINKED.DAT", then linkup.bat when enabled
void MainFrame_RunLinkDownScript();  // "UNLINKED.DAT", then linkdown.bat when enabled
void MainFrame_EnableDataBar(int on);

// Alarms on an incoming call or AMD (short beep thread when enabled).
void Alarm_IncomingCall();
void Alarm_IncomingAmd();
