#include "radio/pending.h"

void Radio_OnChannelStored(const ChannelRecord *) {}
void Radio_PttOn() {}
void Radio_PttOff() {}
