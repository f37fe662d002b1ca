// Interim bodies: neutral values until the owners land the real ones.
#include "ui/pending.h"

void Ui_TextChanged(UiText, const char *, bool) {}
void Ui_PostFrameMessage(int, long, long) {}
void Ui_WarningBox(const char *) {}
