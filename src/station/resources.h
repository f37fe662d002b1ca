// RESOURCES: releases the sound card and the serial ports chosen in the
// options to other programs, or takes them back. The main window's button
// and the MMI verb run the same rule; only their texts differ.
#pragma once

// The option lines each caller prints (without the brackets).
struct ResourcesTexts {
  const char *released;    // a release with something selected
  const char *noneChosen;  // a release with nothing selected
  const char *reclaimed;   // a reclaim with something selected
};
// The button's texts and the MMI verb's.
extern const ResourcesTexts kResourcesWindowTexts;
extern const ResourcesTexts kResourcesMmiTexts;

// Releases when the resources are held, takes them back otherwise. The TWA
// is put aside while they are released (kept in the record, so a save
// meanwhile keeps it) and comes back with them.
void Resources_Toggle(const ResourcesTexts &texts);
// The TWA put aside while the resources are released.
int &Resources_SavedTwaSeconds();
// Saves the database at exit. While the resources are released the file
// gets the held state and the TWA put aside, so the next start holds its
// resources with the operator's TWA; the record in memory is left as it is.
int Resources_SaveAtExit();
// Forgets that a TWA was put aside in this run.
void Resources_ResetForTest();
