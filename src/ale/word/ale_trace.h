// ALE trace: events, states, words and frame boundaries on the console.
// Word texts go into buffers owned by the caller.
#pragma once
#include <cstddef>

constexpr size_t kTraceTextSize = 64;

const char *Trace_EventName(int id);   // "Unknown" when the id has none
const char *Trace_StateName(int state);  // "UNKNOWN STATE" outside the table

void Trace_LinkEvent(int event);
void Trace_MonitorEvent(int event);
void Trace_LinkState();
void Trace_EndOfFrame();
void Trace_ResumeScan();
void Trace_FrameStart(int aqc);
void Trace_TxStart();
void Trace_TxEnd();

// Text of a 24-bit word, e.g. "[TO  ABC]"; characters outside the printable
// range are shown as '.'. Returns `buf`.
char *Trace_WordText(int word, char *buf, size_t size);
char *Trace_AqcTxText(int word, char *buf, size_t size);
char *Trace_AqcRxText(int preamble, int word, const char *address, int de1, int de2, char *buf,
                      size_t size);

void Trace_RxWord(int word);
void Trace_TxWord(int word);
void Trace_AqcRxWord(int preamble, int word, const char *address, int de1, int de2);
