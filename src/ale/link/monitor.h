// Monitor of calls between other stations: dwells longer on each further
// frame, then listens or records the channel.
#pragma once

int MonitorSm_OnEvent(int event);
// A new received frame: the next frame for others may step the monitor.
void MonitorSm_OnFrameBegin();
// The link state machine left the wait after a word sync: a recording ends.
void MonitorSm_OnLinkStateLeft();
int MonitorSm_GetState();   // 0 idle, 1 first dwell, 2 second dwell, 3 listening
void MonitorSm_SetState(int state);
