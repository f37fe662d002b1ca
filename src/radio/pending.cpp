#include "radio/pending.h"

void Radio_OnChannelStored(const ChannelRecord *) {}
