// Interim declarations of ALE engine functions owned by other work in
// progress. Each entry goes away when its real header lands.
#pragma once
#include <cstdint>

#include "ale/ale_trace.h"
#include "ale/ale_word.h"
#include "ale/word_decoder.h"

// Now real: kept here so that earlier callers keep compiling.
#include "ale/ale_event.h"
#include "ale/aqc_rx.h"    // Ale_GetSlotStart, Ale_GetSlotWidth
#include "ale/aqc_text.h"  // AqcText_DecodeString, AqcText_Init
#include "ale/aqc_word.h"  // Aqc_CheckWord, Aqc_UnpackAddress3
#include "ale/lp.h"        // Lp_ProtectTxWord, Lp_OnRxWord, Lp_ResetRx, Lp_GetLevel, Lp_Init
#include "ale/rx_parser.h"
#include "ale/rx_call.h"
#include "ale/orderwire_cmd.h"
#include "ale/rx_message.h"
#include "datalink/pending.h"
#include "ale/link_sm.h"
#include "ale/ale_frame.h"
#include "ale/calls.h"
#include "ale/monitor.h"
#include "ale/ambush.h"
#include "ale/dbm.h"       // Dbm_Init, Dbm_ResetFill, Dbm_StartReceive, Dbm_ReceiveBlock, Dbm_SendControl
#include "ale/data_msg.h"
#include "ale/dtm.h"
