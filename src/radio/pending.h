// Interim declarations of radio-control services whose owners have not
// landed yet; bodies in radio/pending.cpp do nothing.
#pragma once

struct ChannelRecord;

// A channel record was stored in the channel table.
void Radio_OnChannelStored(const ChannelRecord *record);
