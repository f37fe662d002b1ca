// Station-core services of other issues that are not built yet. Each has an
// interim body in core/pending.cpp; delete both when the real one lands.
#pragma once
#include <cstdint>

// Now real: kept here so that earlier callers keep compiling.
#include "core/tod.h"
#include "core/ale_chars.h"
#include "core/db.h"
#include "core/soft_timer.h"

// ---- MMI and command files --------------------------------------------------
void Mmi_ResetMessageMode();
void Mmi_ExecuteLine(char *line);   // interim: prints "unknown command"
void CommandFile_Run(const char *path);

// ---- station database: the "Linked Batch File" switch --------------------
int Db_IsLinkBatchFiles();
// ---- Configuration ----------------------------------------------------------
// The antenna port the tuner selects while scanning (1 or 2; others none).
int Db_GetScanAntenna();
