// The mail gateway: its listening sockets.
#pragma once

void Mail_StartIfEnabled();
void Mail_StopSockets();
