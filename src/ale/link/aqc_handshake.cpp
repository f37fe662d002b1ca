/*
 * Applies one received AQC handshake record to the link, then prepares the answer. The order is
 * link departure, message handling, directed terminate, acknowledgement display and finally the
 * reply. The reply isn't sent here: its address, transaction code and flags are left in the frame
 * and call request state, and the return value tells the caller what kind to send.
 */
#include "ale/link/aqc_handshake.h"

#include <cstring>

#include "ale/frame/ale_frame.h"
#include "ale/frame/aqc_call_req.h"
#include "ale/frame/aqc_rx.h"
#include "ale/frame/rx_call.h"
#include "ale/link/link_sm.h"
#include "ale/session/context.h"
#include "core/display/event_lines.h"
#include "core/events.h"
#include "core/soft_timer.h"

int Ale_ProcessHandshakeResult(const AqcEventRecord &r) {
  if (!r.inlink) {
    LinkedTable_RemoveAddress(r.caller);
    Ale_Console().EventCleared(r.caller);
    if (LinkedTable_Count() == 0) LinkSm_Reset();
  }
  if (r.transactionCode != AQC_TC_OPERATOR_ACK_NAK) {
    AleRx_StoreReceivedAqcAmds();
  } else if (r.messageExpected) {
    const char *text = AleRx_GetLastAmd();
    // A REQ that doesn't ask for an acknowledgement matches no branch and is ignored.
    if (text && std::strcmp(text, "REQ") == 0 && r.ackThis) {
      Ale_Console().EventSendOperatorAck(r.caller);
      Ale_Timers().Start(EV_TWACK_TIMER, 15000);
    } else if (text && std::strcmp(text, "ACK") == 0) {
      Ale_Console().EventOperatorAck(r.caller);
      Ale_Timers().Stop(EV_TWACK_RESP_TIMER);
    } else if (text && std::strcmp(text, "NAK") == 0) {
      Ale_Console().EventOperatorNak(r.caller);
      Ale_Timers().Stop(EV_TWACK_RESP_TIMER);
    }
  }
  // Needs inlink set, since a caller with it clear was already removed above.
  if (r.transactionCode == AQC_TC_DIRECTED_TERMINATE && r.inlink) {
    // This station is told to leave the caller's link: the caller goes from the
    // table as on a clear (which has said CLEARED above when the caller left).
    LinkedTable_RemoveAddress(r.caller);
    Ale_Console().EventCleared(r.caller);
    if (LinkedTable_Count() == 0) LinkSm_Reset();
  }
  if (r.transactionCode == AQC_TC_NAK_LAST) Ale_Console().EventNak(r.caller);
  if (r.transactionCode == AQC_TC_ACK_LAST) Ale_Console().EventAck(r.caller);
  int result;
  if (r.ackThis) {
    if (r.transactionCode == AQC_TC_OPERATOR_ACK_NAK) {
      // The operator's answer comes later, so no automatic reply goes out.
      result = 0;
    } else {
      CallReq_SetAckRequestFlag(0);
      CallReq_SetCommandCount(0);
      // For example, addressNumber 0 without a net gives 1, while addressNumber 1 gives 2.
      result = (r.isNet || r.addressNumber > 0) ? 2 : 1;
      // Only status 1 is acknowledged; any other value returns from the AQC channel and answers
      // NAK.
      if (r.messageStatus == 1) {
        Ale_CancelAqcChannelMove();
        CallReq_SetTransactionCode(AQC_TC_ACK_LAST);
      } else {
        Ale_ReturnFromAqcChannel();
        CallReq_SetTransactionCode(AQC_TC_NAK_LAST);
      }
    }
  } else {
    // With no acknowledgement asked for, a reply goes only to carry sections already queued.
    result = AleFrame_AnySectionQueued() ? 1 : 0;
  }
  AleFrame_SetToAddress(r.caller);
  AleFrame_SetNoReplyExpected(1);
  CallReq_SetInlinkFlag(1);
  return result;
}
