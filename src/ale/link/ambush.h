// Ambush list: stations to call as soon as they are heard sounding with
// THIS IS. Entries live in the configuration and are used once.
#pragma once

int Ambush_AddAddress(const char *address);
int Ambush_RemoveAddress(const char *address);
int Ambush_Contains(const char *address);
const char *Ambush_GetAmdText(const char *address);
void Ambush_SetAmdText(const char *address, const char *text);
int Ambush_GetTerminate(const char *address);
void Ambush_SetTerminate(const char *address, int on);
int Ambush_IsEnabled(const char *address);
void Ambush_StartCall(const char *address);
