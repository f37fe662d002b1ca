#include "station/wiring.h"

#include "ale/link_sm.h"
#include "station/link_scripts.h"
#include "station/voice_id.h"

void Wiring_Install() {
  LinkSmHooks link;
  link.linkUpScript = LinkScripts_RunLinkUp;
  link.linkDownScript = LinkScripts_RunLinkDown;
  link.playVoiceId = VoiceId_Play;
  link.playVoiceIdIfDue = VoiceId_PlayIfDue;
  LinkSm_SetHooks(&link);
}
