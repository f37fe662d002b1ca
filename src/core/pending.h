// Station-core services of other issues that are not built yet. Each has an
// interim body in core/pending.cpp; delete both when the real one lands.
#pragma once
#include <cstdint>

// Now real: kept here so that earlier callers keep compiling.
#include "core/tod.h"
#include "core/ale_chars.h"
#include "core/db.h"
#include "core/soft_timer.h"
#include "core/mmi.h"           // Mmi_ExecuteLine, Mmi_ResetMessageMode
#include "core/command_file.h"  // CommandFile_Run

// ---- station database: the "Linked Batch File" switch --------------------
int Db_IsLinkBatchFiles();
// ---- Configuration ----------------------------------------------------------
// The antenna port the tuner selects while scanning (1 or 2; others none).
int Db_GetScanAntenna();

// ---- MMI radio and tuner verbs (handlers built; wired by the interpreter) --
// The word list with the verb as word 0; 0, or the MMI error number.
int Mmi_SendRadioCommand(char **words, int count);
int Mmi_SendHexRadioCommand(char **words, int count);
int Mmi_TunerCommand(char **words, int count);
