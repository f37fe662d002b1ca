// Protocol timing: TWT, TWR, TWRT, TWA, SWT, TWAN, TWRN and the slotted
// response mode of group calls. Lengths are counted in word periods.
#pragma once

struct FrameSection;

constexpr double kWordPeriodMs = 130.666666;  // one third of a redundant word

int AleTiming_GetTwtPeriod();
int Ale_TwrPeriod();
int Ale_TwrtPeriod();
int AleTiming_GetTwaPeriod();
int AleTiming_GetSwtPeriod();
int AleTiming_GetTwanPeriod();
int AleTiming_GetTwrnPeriod();
void AleTiming_StartTwaTimer();

// Answering station.
void AleTiming_SetNetSwt(const char *netName, const char *caller);
void AleTiming_SetGroupSwt(const char *const *toList, int count, const char *caller);
void AleTiming_SetAnycallSwt();
void AleTiming_SetSlotSwt(int slot);
void AleTiming_SetNetTwan(const char *netName, const char *caller);
void AleTiming_SetGroupTwan(const char *const *toList, int count, const char *caller);
void AleTiming_SetAnycallTwan();
void AleTiming_SetSlotTwan(int slot);

// Calling station.
void AleTiming_SetAnycallTwrn();
void AleTiming_SetNetTwrn(const char *netName, int lqa);
void AleTiming_SetGroupTwrn(const char *const *list, int count, const char *own, int lqa);

// Slotted-response mode.
void AleTiming_SetGroupSlot(int fromWords, int maxToWords);
void AleTiming_ClearSlotMode();
void AleTiming_SetSlotMode(int on);
int AleTiming_IsSlotMode();
int AleTiming_GetSlotValue();
int AleTiming_GetSlotTime();
// Encoding stores the decoded value (n rounded up to the code's step).
int AleTiming_EncodeSlotValue(int n);
// Stores the slot value and time of a code; returns the slot time in ms.
int AleTiming_DecodeSlotCode(int code);
int AleTiming_SlotCmdWord(int n);
// A control section holding the one slot command word of slot value n.
FrameSection *AleTiming_NewSlotSection(int n);
// In slotted-response mode, queues the slot command of the current slot value
// on the operator-call sections, so the next call frame announces the slots.
void AleTiming_QueueSlotSection();

// Raw values (ms) for tests and the trace.
double AleTiming_GetSwtValue();
double AleTiming_GetTwanValue();
double AleTiming_GetTwrnValue();
