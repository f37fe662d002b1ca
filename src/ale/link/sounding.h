// Soundings and reports on the minute: the database names the channel due,
// the link state machine sends it.
#pragma once

// Runs the database's sounding step and starts what it names (TWS, TIS or a
// report on that channel) when the link state machine is scanning.
void Sounding_Tick();
