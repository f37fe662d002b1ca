// Monitor of calls between other stations. It runs only while the link state
// machine waits after a word sync, with the link lock held.
#include "ale/link/monitor.h"
#include "ale/session/context.h"
#include "ale/session/engine_state.h"

#include "ale/link/link_sm.h"
#include "ale/word/ale_trace.h"
#include "audio/recorder.h"
#include "audio/vad.h"
#include "core/db/db.h"
#include "core/soft_timer.h"

namespace {

// This module's state in the engine in charge (ale/session/engine_state.h).
struct ModuleState {
  int state = 0;
  // A frame for other stations steps the monitor once, however many of its
  // words say so (the TO word mid-frame and the conclusion).
  int frameStepped = 0;
};
ModuleState &S() { return Ale_ModuleState<ModuleState>(ALE_MODULE_MONITOR); }

void Dwell(int seconds) { Ale_Timers().Start(EV_DWELL_TIMER, static_cast<unsigned>(seconds > 0 ? seconds : 0) * 1000u); }

void Back() {
  S().state = 0;
  LinkSm_Reset();
}

void Transition(int event) {
  const bool notForMe = event == EV_FRAME_NOT_FOR_ME || event == EV_AQC_NOT_FOR_ME;
  if (notForMe) {
    if (S().frameStepped) return;
    S().frameStepped = 1;
  }
  switch (S().state) {
    case 0:
      if (notForMe) {
        Ale_Timers().Start(EV_DWELL_TIMER, 10000);
        S().state = 1;
      } else if (event == EV_RX_THIS_WAS || event == EV_RX_THIS_IS_SOUND ||
                 event == EV_RX_THIS_WAS_SOUND || event == EV_RX_FRAME_END || event == EV_DWELL_TIMER ||
                 event == EV_AQC_CALL_HANDSHAKE || event == EV_AQC_INLINK ||
                 event == EV_AQC_TIS_SOUND_PROBE || event == EV_AQC_TWS_SOUND_PROBE) {
        Back();
      }
      break;
    case 1:
    case 2:
      if (notForMe) {
        if (S().state == 1) {
          Ale_Timers().Start(EV_DWELL_TIMER, 15000);
        } else if (Ale_Db().IsRecorderEnabled()) {
          Dwell(Ale_Db().GetRecordLimit());
          MonitorRecording_Start();
        } else {
          Dwell(Ale_Db().GetListenTime());
        }
        ++S().state;
      } else if (event == EV_RX_THIS_WAS || event == EV_RX_FRAME_END || event == EV_DWELL_TIMER) {
        Back();
      }
      break;
    case 3:
      if (event == EV_VOICE_DETECTED || event == EV_FRAME_NOT_FOR_ME) {
        Ale_Timers().Extend(EV_DWELL_TIMER, 5000);
        VoiceDet_Reset();
      } else if (event == EV_FRAME_NOT_FOR_ME_CLEAR || event == EV_INITIATE_KILL ||
                 event == EV_DWELL_TIMER) {
        if (Ale_Db().IsRecorderEnabled()) MonitorRecording_Stop();
        Back();
      }
      break;
    default: S().state = 0; break;
  }
}

}  // namespace

int MonitorSm_OnEvent(int event) {
  LinkSm_Lock();
  // A kill ends a listening period whatever the link state; otherwise the
  // monitor follows only the wait after a word sync.
  const bool active = Ale_Db().IsListenCalls() == 1 &&
                      (LinkSm_GetState() == LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL_AFTER_WORD_SYNC ||
                       (event == EV_INITIATE_KILL && S().state == 3));
  if (active) {
    Trace_MonitorEvent(event);
    Transition(event);
  }
  LinkSm_Unlock();
  return 0;
}

void MonitorSm_OnFrameBegin() { S().frameStepped = 0; }

void MonitorSm_OnLinkStateLeft() {
  if (S().state == 3 && Ale_Db().IsRecorderEnabled()) MonitorRecording_Stop();
}

int MonitorSm_GetState() { return S().state; }
void MonitorSm_SetState(int state) { S().state = state; }
