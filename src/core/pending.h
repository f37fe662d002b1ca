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
#include "core/mmi_radio.h"     // Mmi_SendRadioCommand, Mmi_SendHexRadioCommand, Mmi_TunerCommand

// ---- station database: the "Linked Batch File" switch --------------------
int Db_IsLinkBatchFiles();
// ---- Configuration ----------------------------------------------------------
// The antenna port the tuner selects while scanning (1 or 2; others none).
int Db_GetScanAntenna();
