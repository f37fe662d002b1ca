/*
 * Binds the dialogs' table of operations to the station's functions and keeps the pointer that
 * decides which table DialogEngine_Get hands out.
 */
#include "ui/dialogs/dialog_engine.h"

#include "ale/frame/aqc_call_req.h"
#include "ale/frame/ale_frame.h"
#include "ale/link/calls.h"
#include "ale/link/link_sm.h"
#include "radio/radio.h"

namespace {
void MarkOperatorCall() { individualCallPlaced = 1; }

// Filled by position, so the order must match the fields of DialogEngine; swapping two entries of
// the same signature, such as the terminator setters, would still compile.
const DialogEngine kStation = {
    AleFrame_SetTerminatorThisIs,
    AleFrame_SetTerminatorThisWas,
    MarkOperatorCall,
    Ale_PlaceCall,
    Ale_ClearLink,
    Calls_GlobalAllcall,
    Calls_GlobalAnycall,
    Calls_SelectiveAllcall,
    Calls_SelectiveAnycall,
    Ale_AttachMessage,
    AleFrame_QueueCallSection,
    CallReq_SetTransactionCode,
    CallReq_SetInlinkFlag,
    CallReq_SetAckRequestFlag,
    Ale_CallAddress,
    Ale_LinkedCallAddress,
    AleFrame_SetDataAddress,
    Calls_SendText,
    Ale_SetClearAfterMessage,
    Ale_SetAqcTextMode,
    CallReq_ListCall,
    LinkSm_IsNotInCall,
};
const DialogEngine *g_engine = &kStation;
}  // namespace

const DialogEngine &DialogEngine_Station() { return kStation; }
const DialogEngine &DialogEngine_Get() { return *g_engine; }
// Only the pointer is kept, and a reference fetched earlier still names the previous table.
void DialogEngine_SetForTest(const DialogEngine *engine) { g_engine = engine != nullptr ? engine : &kStation; }
