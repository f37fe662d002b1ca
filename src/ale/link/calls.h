// The operator call interface: classifies targets, prepares the next frame
// and hands the request to the link state machine (mostly as a 100 ms soft
// timer, so the transition runs on the engine worker thread).
#pragma once

struct PayloadRequest;
struct FrameSection;

int Calls_ClassifyTarget(int *count, char **list);   // CallType

int Ale_PlaceCall(char **list, int count, const char *amdText);
int Ale_PlaceLinkedCall(char **list, int count, const char *amdText);
int Ale_Call(char **list, int count, const char *amdText);
// The operator's CALL: as Ale_Call with no text; on a link an individual call
// prints CALLING when it goes and LINKED or FAILED when it ends.
int Ale_OperatorCall(char **list, int count);
int Ale_CallAddress(const char *address, const char *amdText);
int Ale_LinkedCallAddress(const char *address, const char *amdText);
int Ale_CallOne(const char *address, const char *amdText);
int Ale_RapidCall();
int Ale_ClearLink(char **list, int count, const char *amdText);
int Ale_ClearAddress(const char *address, const char *amdText);
// The operator's clear waits while an exchange of the link is on the air (its
// frame would be lost), the linked table untouched, and goes when the link is
// idle again. For the link state machine, link lock held:
void Calls_HoldClear();    // it cannot go now: the table back as it was, it waits
int Calls_RunHeldClear();  // the link is idle: a waiting clear starts again (1 when it does)
void Calls_ClearGoes();    // its frame is being keyed
void Calls_DropClear();    // the link has ended: nothing left to clear
int Calls_IsClearHeld();
// The last call asked for on the link (an AMD among them) until its frame goes.
// For the link state machine, link lock held:
int Calls_IsLinkedCallEvent(int event);  // 1 for the event its timer posts
// 0 once its text has left with a frame on the link (any frame on the link takes
// the sections waiting for one); 1 while it waits, and for a call without text.
int Calls_LinkedTextWaits();
// Its timer came when no link is up any more (it went down meanwhile, or while the
// frame waited for a busy channel): it is placed again as a call from scanning
// that carries its text, not sent as a bare call. 1 when `event` was its own.
int Calls_PlaceLeftLinkedCall(int event);
// A frame on the link is being keyed for `event`: its own, or another that takes
// its text along.
void Calls_LinkedCallGoes(int event);
void Ale_Poll(const char *address, int channel);
const char *Ale_GetPollAddress();
void Calls_GlobalAllcall(int channel, const char *amdText);
void Calls_SelectiveAllcall(int channel, const char *character, const char *amdText);
void Calls_GlobalAnycall(int channel, const char *amdText);
void Calls_SelectiveAnycall(int channel, const char *characters, const char *amdText);
int Calls_SendText(PayloadRequest *request);

int Ale_StartThisWasSound(int channel);
int Ale_StartThisIsSound(int channel);
int Ale_StartReport(int channel);
void Ale_ManualSounding();

void Ale_Kill();
void Ale_ToggleScan();
void Ale_ResetModem();
// Wraps text as a section for one of the AleFrame_Queue*Section functions.
int Ale_AttachMessage(const char *text, int (*queue)(FrameSection *));
// An LQA section for the polled station on the acknowledgement sections.
void Ale_QueuePollAck();
// The record standing for "@?@", "@@?", "@@@" and "?@?".
struct OtherAddressRecord *Calls_GetSpecialRecord();
