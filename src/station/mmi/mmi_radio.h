// MMI verbs that talk to the equipment below the drivers: RADCMD (text to
// the radio's CAT port), HEXRADCMD (raw bytes) and LDG (tuner commands).
#pragma once

// Each takes the line's word list with the verb as word 0 and returns 0, or
// the interpreter's error number (2 not enough parameters, 5 too many) for
// the interpreter to print.
int Mmi_SendRadioCommand(char **words, int count);
int Mmi_SendHexRadioCommand(char **words, int count);
int Mmi_TunerCommand(char **words, int count);
