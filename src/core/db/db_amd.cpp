// The ring of the last 100 received AMD messages.
#include <cstring>

#include "core/db/db.h"
#include "core/db/db_private.h"
#include "core/display/display.h"
#include "core/display/event_lines.h"

using db_detail::Image;

void Db_StoreAmd(const AmdStoreEntry *entry) {
  if (!entry) return;
  DatabaseImage &img = Image();
  // The index comes from the file; a damaged one restarts the ring.
  if (static_cast<unsigned>(img.amdNextIndex) >= static_cast<unsigned>(kDbAmdCount))
    img.amdNextIndex = 0;
  AmdStoreEntry &slot = img.amd[img.amdNextIndex];
  slot.valid = 1;
  slot.received = entry->received;
  memcpy(slot.reserved, entry->reserved, sizeof(slot.reserved));
  slot.crcState = entry->crcState;
  db_detail::CopyText(slot.sender, sizeof(slot.sender), sizeof(slot.sender) - 1, entry->sender);
  memcpy(slot.text, entry->text, sizeof(slot.text));
  slot.text[sizeof(slot.text) - 1] = '\0';
  slot.channel = entry->channel;
  img.amdNextIndex = (img.amdNextIndex + 1) % kDbAmdCount;
}

void Db_ListAmd() {
  // The event text stays on screen: the listing goes on top of it.
  int shown = 0;
  for (const auto &e : Image().amd) {
    if (e.valid != 1) continue;
    Display_AmdReceived(&e);
    ++shown;
  }
  if (shown == 0) Display_Print(" NO AMD HAS BEEN RECEIVED\n");
}

void Db_ClearAmdStore() {
  DatabaseImage &img = Image();
  for (auto &e : img.amd) e.valid = 0;
  img.amdNextIndex = 0;
}

AmdStoreEntry *Db_GetAmdStore() { return Image().amd; }

int Db_GetAmdNextIndex() { return Image().amdNextIndex; }
