// Interim bodies: neutral values until the owners land the real ones.
#include "ui/pending.h"

void UiPort_TextChanged() {}
void UiPort_PostMessage(unsigned, uintptr_t, intptr_t) {}
void UiPort_WarningBox(const char *) {}
