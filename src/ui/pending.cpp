// Interim bodies: neutral values until the owners land the real ones.
#include "ui/pending.h"

void Alarm_IncomingCall() {}
void Alarm_IncomingAmd() {}
