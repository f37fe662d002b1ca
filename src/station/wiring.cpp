#include "station/wiring.h"

#include "ale/ale_frame.h"
#include "ale/calls.h"
#include "ale/link_sm.h"
#include "datalink/remote.h"
#include "radio/serial_ports.h"
#include "station/link_scripts.h"
#include "station/mmi/mmi_line.h"
#include "station/voice_id.h"

void Wiring_Install() {
  LinkSmHooks link;
  link.linkUpScript = LinkScripts_RunLinkUp;
  link.linkDownScript = LinkScripts_RunLinkDown;
  link.playVoiceId = VoiceId_Play;
  link.playVoiceIdIfDue = VoiceId_PlayIfDue;
  LinkSm_SetHooks(&link);

  RemoteHooks remote;
  // Lines from the client are outside the operator's control: refused when
  // too long, and any file they name stays in the station folder.
  remote.executeLine = MmiLine_RunFromOutside;
  remote.callAddress = Ale_CallAddress;
  remote.callOne = Ale_CallOne;
  remote.clearAddress = Ale_ClearAddress;
  remote.isLinkedAndQuiet = LinkSm_IsLinkedAndQuiet;
  remote.setTerminatorThisIs = AleFrame_SetTerminatorThisIs;
  remote.setTerminatorThisWas = AleFrame_SetTerminatorThisWas;
  remote.openCatPort = Radio_OpenCatPort;
  Remote_SetHooks(remote);
}
