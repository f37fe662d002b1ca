// The command trace: CMD word runs, sent or received, printed readably when
// the command trace is on.
#pragma once
#include <cstdint>

constexpr int kCmdRunMax = 300;

// Every word sent or received goes through here.
void CmdWord_Collect(int word);
void CmdWord_PrintMessage(const uint32_t *words, int count);
const char *CmdWord_GetWaveformName(int code);
