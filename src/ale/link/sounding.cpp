/*
 * Turns the mode the database reports into at most one start call per tick.
 */
#include "ale/link/sounding.h"

#include "ale/link/calls.h"
#include "ale/session/context.h"
#include "core/db/db.h"

void Sounding_Tick() {
  const DbSoundingDue due = Ale_Db().SoundingTick();
  switch (due.mode) {
    case 1: Ale_StartThisWasSound(due.channel); break;
    case 2: Ale_StartThisIsSound(due.channel); break;
    case 3: Ale_StartReport(due.channel); break;
    // Any other mode starts nothing and leaves due.channel unread.
    default: break;
  }
}
