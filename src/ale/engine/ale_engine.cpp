/*
 * Joins the layers of an engine by giving lower ones callbacks into higher ones, so that frame
 * ends, call events and message acknowledgements travel upwards. The connecting calls take no
 * engine argument and act on the one in charge of the thread, so construction and reset open a
 * Scope on their own engine before connecting.
 */
#include "ale/engine/ale_engine.h"

#include "ale/frame/data_message.h"
#include "ale/frame/rx_call.h"
#include "ale/frame/rx_parser.h"
#include "ale/link/link_sm.h"
#include "ale/link/monitor.h"
#include "ale/lp/lp.h"
#include "ale/msg/data_msg.h"
#include "ale/word/ale_word.h"
#include "ale/word/word_decoder.h"

namespace {

void PostLinkEvent(int event) { LinkSm_PostEvent(event); }
void PostMonitorEvent(int event) { (void)MonitorSm_OnEvent(event); }
void ParserEndOfFrame() { AleRx_ParseWord(kRxEndOfFrame); }

// Connects the layers of the engine in charge.
void Connect() {
  WordProtection protection;
  protection.rxTime = Lp_RxTimeNow;
  protection.searchReading = Lp_SearchReading;
  protection.isEnabledForSearch = Lp_IsEnabledForSearch;
  protection.resetRx = Lp_ResetRx;
  AleModem_SetProtection(protection);
  AleTx_SetProtection(Lp_ProtectTxWord);

  Lp_SetFrameEnd(ParserEndOfFrame);

  CallSink calls;
  calls.postLinkEvent = PostLinkEvent;
  calls.postMonitorEvent = PostMonitorEvent;
  AleRx_SetCallSink(calls);

  MessageAcks acks;
  acks.dtmAcked = DataMsg_AckDtm;
  acks.dbmAcked = DataMsg_AckDbm;
  DataMessage_SetAcks(acks);
  DataMsg_SetSentHook(Ale_AfterMessageSent);
}

}  // namespace

AleEngine::AleEngine(AleContext &context) {
  state_.context = &context;
  Scope scope(*this);
  Connect();
}

AleEngine::~AleEngine() {
  // An engine that is not the installed one goes away without disturbing the installed one.
  if (Ale_InstalledEngine() == &state_) Ale_InstallEngine(nullptr);
}

void AleEngine::Reset() {
  state_.Clear();
  Scope scope(*this);
  Connect();
}
