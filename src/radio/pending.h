// Interim declarations of radio-control services whose owners have not
// landed yet; bodies in radio/pending.cpp do nothing.
#pragma once

struct ChannelRecord;

// A channel record was stored in the channel table.
void Radio_OnChannelStored(const ChannelRecord *record);
// Interim declarations of radio-control functions not built yet; bodies in pending.cpp.

// Keying for ALE and data transmissions.
void Radio_PttOn();
void Radio_PttOff();
