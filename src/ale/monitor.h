// Monitor of calls between other stations: dwells longer on each further
// frame, then listens or records the channel.
#pragma once

int MonitorSm_OnEvent(int event);
int MonitorSm_GetState();   // 0 idle, 1 first dwell, 2 second dwell, 3 listening
void MonitorSm_SetState(int state);
void MonitorSm_ResetForTest();
