// User-interface services that the engine calls and that are not built yet.
// Interim bodies in ui/pending.cpp; delete each when its real one lands.
#pragma once

// Now real: kept here so that earlier callers keep compiling.
#include "ui/main_frame.h"
#include "ui/ui_port.h"
#include "ale/link_sm.h"  // LinkSm_RunLinkUpScript, LinkSm_RunLinkDownScript

// Alarms on an incoming call or AMD (short beep thread when enabled).
void Alarm_IncomingCall();
void Alarm_IncomingAmd();
