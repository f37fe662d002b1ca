// Own, other and net address books, and the linking-protection key slots.
#include <cstring>

#include "core/ale_chars.h"
#include "core/db/db.h"
#include "core/db/db_private.h"
#include "core/display/event_lines.h"

using db_detail::CopyText;
using db_detail::Image;
using db_detail::NameEquals;
using db_detail::NameValid;

namespace {

// Keeps three address books (own, other and net) as fixed arrays inside the shared database image,
// where inUse == 1 marks a live entry and deletion only clears that flag. Look-ups scan in slot
// order and return pointers into the image, so a caller's writes change the stored record. Nets
// refer to stations by slot number, not by name, so a slot that is reused changes what a net
// means. Db_DefineNet ties the books together: it resolves names to slots, adds unknown stations
// to the other book and stores the finished net. Slot numbers are compared as unsigned, so a
// negative one fails like one past the end.
bool Below(int slot, int count) {
  return static_cast<unsigned>(slot) < static_cast<unsigned>(count);
}

// Names taken from a record field may lack their NUL; at most 15 count.
void CopyName(char *field, const char *src) { CopyText(field, kDbNameSize, kDbNameSize - 1, src); }

// Overwrites a whole entry for a new station. The name comes separately because the caller has
// already cut and terminated it, and from must not alias o, whose fields are replaced one by one.
void FillOther(OtherAddressRecord &o, const char *name, const OtherAddressRecord &from) {
  CopyName(o.name, name);
  o.inUse = 1;
  o.learned = from.learned;
  // A learned station counts as heard just now. While the value is 0 the replacement scan in
  // Db_AddOtherAddress passes over it.
  o.heardMinutes = from.learned ? 0 : kDbNever;
  o.lastChannel = 0;
  // Zero means no time was supplied and selects the default; other values are kept unchanged.
  o.twrMs = from.twrMs ? from.twrMs : kDbDefaultTwrMs;
  o.twrtMs = from.twrtMs ? from.twrtMs : kDbDefaultTwrtMs;
  Db_ResetLqaTable(o.lqa);
}

}  // namespace

namespace db_detail {

bool NameValid(const char *name) { return AleUtil_AddressValid(name) != 0; }

// Fills the whole field: at most maxChars characters, then zeros to the end. With width 17,
// maxChars 15 and "GPR", 3 characters and 14 zero bytes are written. A null source empties the
// field.
void CopyText(char *field, size_t width, size_t maxChars, const char *src) {
  if (width == 0) return;
  // Keeps room for the NUL. The subtraction cannot wrap because width 0 has already returned.
  if (maxChars > width - 1) maxChars = width - 1;
  size_t n = 0;
  // The count stops at maxChars, so a source without a NUL is not read further than that.
  if (src)
    while (n < maxChars && src[n]) ++n;
  // memmove, because src may lie inside the field itself; the tail is zeroed only after the text
  // has been moved.
  if (src && n) memmove(field, src, n);
  memset(field + n, 0, width - n);
}

// The test of field[len] rejects a mere prefix: "ABC" does not equal a field holding "ABCD". A
// name as long as the field is refused first, which keeps that index in range.
bool NameEquals(const char *field, size_t width, const char *name) {
  const size_t len = strlen(name);
  if (len >= width) return false;
  return memcmp(field, name, len) == 0 && field[len] == '\0';
}

}  // namespace db_detail

// ---- Look-ups ----

OwnAddressRecord *Db_FindOwnAddress(const char *name) {
  if (!NameValid(name)) return nullptr;
  for (auto &o : Image().own)
    if (o.inUse == 1 && NameEquals(o.name, kDbNameSize, name)) return &o;
  return nullptr;
}

OtherAddressRecord *Db_FindOtherAddress(const char *name) {
  if (!NameValid(name)) return nullptr;
  for (auto &o : Image().other)
    if (o.inUse == 1 && NameEquals(o.name, kDbNameSize, name)) return &o;
  return nullptr;
}

NetAddressRecord *Db_FindNetAddress(const char *name) {
  if (!NameValid(name)) return nullptr;
  for (auto &n : Image().nets)
    if (n.inUse == 1 && NameEquals(n.name, kDbNameSize, name)) return &n;
  return nullptr;
}

// Returns the first live net, in slot order, that shares the leading characters: "ABCDEF" finds a
// net named "ABC1", and "AB" compares two characters only.
NetAddressRecord *Db_FindNetByPrefix(const char *name) {
  if (!name) return nullptr;
  const size_t len = strlen(name);
  // An empty name is let through. Its prefix length is 0, so it matches the first net in use.
  if (len > 0 && !NameValid(name)) return nullptr;
  const size_t prefix = len < 3 ? len : 3;  // the 3-character AQC-ALE net address
  for (auto &n : Image().nets)
    if (n.inUse == 1 && strncmp(n.name, name, prefix) == 0) return &n;
  return nullptr;
}

// The slot is returned whether or not it is in use, so the caller has to test inUse.
OwnAddressRecord *Db_GetOwnAddress(int slot) {
  return Below(slot, kDbOwnCount) ? &Image().own[slot] : nullptr;
}

OtherAddressRecord *Db_GetOtherAddress(int slot) {
  return Below(slot, kDbOtherCount) ? &Image().other[slot] : nullptr;
}

NetAddressRecord *Db_GetNetAddress(int slot) {
  return Below(slot, kDbNetCount) ? &Image().nets[slot] : nullptr;
}

OwnAddressRecord *Db_GetOwnAddressTable() { return Image().own; }
OtherAddressRecord *Db_GetOtherAddressTable() { return Image().other; }
NetAddressRecord *Db_GetNetTable() { return Image().nets; }

// Copies the configured address into a terminated buffer first, because the look-up needs a C
// string and the stored field may fill its full width.
OwnAddressRecord *Db_GetMyAddressRecord() {
  char name[sizeof(ConfigRecord::myAddress)];
  CopyText(name, sizeof(name), sizeof(name) - 1, Image().config.myAddress);
  return Db_FindOwnAddress(name);
}

// Tells whether a live channel from 1 up, or a live net, still refers to this own slot. Channel 0
// is not examined.
int Db_OwnAddressInUse(int ownSlot) {
  for (int n = 1; n < kDbChannelCount; ++n) {
    const ChannelRecord &ch = Image().channels[n];
    if (ch.inUse == 1 && ch.selfAddress == ownSlot) return 1;
  }
  for (const auto &net : Image().nets)
    if (net.inUse == 1 && net.selfSlot == ownSlot) return 1;
  return 0;
}

int Db_OtherAddressInUse(int otherSlot) {
  for (const auto &net : Image().nets) {
    if (net.inUse != 1) continue;
    // The stored count is held to the array size so that a bad value cannot lead the loop past
    // members.
    const int count = net.memberCount <= kDbNetMembers ? net.memberCount : kDbNetMembers;
    // The entry at selfPosition is a slot of the own book. Without the skip, own slot 3 would be
    // taken for other slot 3.
    for (int p = 0; p < count; ++p)
      if (p != net.selfPosition && net.members[p] == otherSlot) return 1;
  }
  return 0;
}

LpKeySlot *Db_GetLpKeyTable() { return Image().lpKeys; }

LpKeySlot *Db_GetLpKey(int slot) {
  return Below(slot, kDbLpKeyCount) ? &Image().lpKeys[slot] : nullptr;
}

// ---- Own addresses ----

OwnAddressRecord *Db_AddOwnAddress(const OwnAddressRecord *record) {
  if (!record) return nullptr;
  char name[kDbNameSize];
  // Working from a terminated copy lets the record's name field be full width or belong to the
  // table itself.
  CopyName(name, record->name);
  // A name already present is returned as it stands, so adding twice makes no second entry.
  for (auto &o : Image().own)
    if (o.inUse == 1 && NameEquals(o.name, kDbNameSize, name)) return &o;
  for (auto &o : Image().own) {
    if (o.inUse == 1) continue;
    CopyName(o.name, name);
    o.inUse = 1;
    return &o;
  }
  return nullptr;
}

// Writes the given slot directly, replacing what it held, with no check for validity or for the
// same name elsewhere.
void Db_SetOwnAddress(const char *name, int slot) {
  if (!name || !Below(slot, kDbOwnCount)) return;
  OwnAddressRecord &o = Image().own[slot];
  CopyName(o.name, name);
  o.number = static_cast<uint8_t>(slot);
  o.inUse = 1;
}

void Db_DeleteOwnAddress(int slot) {
  if (Below(slot, kDbOwnCount)) Image().own[slot].inUse = 0;
}

void Db_ClearOwnAddresses() {
  for (auto &o : Image().own) o.inUse = 0;
}

// Only a name found in the own book is adopted; otherwise the configured address stays as it was
// and null is returned.
OwnAddressRecord *Db_SetMyAddress(const char *name) {
  OwnAddressRecord *o = Db_FindOwnAddress(name);
  if (!o) return nullptr;
  CopyText(Image().config.myAddress, sizeof(ConfigRecord::myAddress), kDbNameSize - 1, o->name);
  return o;
}

// ---- Other addresses ----

OtherAddressRecord *Db_AddOtherAddress(const OtherAddressRecord *record) {
  if (!record) return nullptr;
  char name[kDbNameSize];
  CopyName(name, record->name);
  if (!name[0]) return nullptr;
  OtherAddressRecord *book = Image().other;
  for (int i = 0; i < kDbOtherCount; ++i) {
    OtherAddressRecord &o = book[i];
    // A known station keeps its slot and timing, but its link quality is cleared and its learned
    // state follows the record. Db_DefineNet uses this to turn a learned station into a static
    // one.
    if (o.inUse == 1 && NameEquals(o.name, kDbNameSize, name)) {
      Db_ResetLqaTable(o.lqa);
      o.learned = record->learned;
      return &o;
    }
  }
  const OtherAddressRecord from = *record;  // the record may be a slot of the book
  for (int i = 0; i < kDbOtherCount; ++i) {
    if (book[i].inUse == 1) continue;
    FillOther(book[i], name, from);
    return &book[i];
  }
  // Full: give up the learned entry heard longest ago (never-heard-0 stays).
  OtherAddressRecord *oldest = nullptr;
  // Static entries are never candidates. With ages 30, 90 and 90 the first 90 wins, since only a
  // strictly greater age replaces the choice.
  for (int i = 0; i < kDbOtherCount; ++i) {
    OtherAddressRecord &o = book[i];
    if (o.inUse != 1 || o.learned != 1 || o.heardMinutes == 0) continue;
    if (!oldest || o.heardMinutes > oldest->heardMinutes) oldest = &o;
  }
  if (!oldest) return nullptr;
  FillOther(*oldest, name, from);
  return oldest;
}

void Db_DeleteOtherAddress(int slot) {
  if (Below(slot, kDbOtherCount)) Image().other[slot].inUse = 0;
}

void Db_DeleteLearnedAddresses() {
  for (auto &o : Image().other)
    if (o.learned == 1) o.inUse = 0;
}

// Free slots are written too; Db_AddOtherAddress sets the time anew when it fills one.
void Db_SetAllTwr(int ms) {
  for (auto &o : Image().other) o.twrMs = ms;
}

// ---- Nets ----

NetAddressRecord *Db_AddNetAddress(const NetAddressRecord *record) {
  if (!record) return nullptr;
  // Copied first because the record may be a slot of the table.
  const NetAddressRecord from = *record;
  char name[kDbNameSize];
  CopyName(name, from.name);
  NetAddressRecord *target = nullptr;
  // A net of the same name is replaced in its own slot before a free one is sought, so names stay
  // unique here.
  for (auto &n : Image().nets)
    if (n.inUse == 1 && NameEquals(n.name, kDbNameSize, name)) {
      target = &n;
      break;
    }
  if (!target)
    for (auto &n : Image().nets)
      if (n.inUse != 1) {
        target = &n;
        break;
      }
  if (!target) return nullptr;
  *target = from;
  CopyName(target->name, name);
  // The number is the position in the table, which is where Db_StoreNet will write a record
  // carrying it.
  target->number = static_cast<uint8_t>(target - Image().nets);
  target->inUse = 1;
  return target;
}

// Replaces the slot named by record->number with the entire record, inUse included, so the caller
// decides whether the net is live.
void Db_StoreNet(const NetAddressRecord *record) {
  if (!record || !Below(record->number, kDbNetCount)) return;
  NetAddressRecord &n = Image().nets[record->number];
  memmove(&n, record, sizeof(n));
  n.name[kDbNameSize - 1] = '\0';
}

void Db_DeleteNet(int slot) {
  if (Below(slot, kDbNetCount)) Image().nets[slot].inUse = 0;
}

void Db_ClearNets() {
  for (auto &n : Image().nets) n.inUse = 0;
}

// names[0] is the net and the rest are members in calling order. Returns 1 when stored and 0 when
// refused; stations entered in the other book before a refusal remain there.
int Db_DefineNet(const char *const *names, int count) {
  if (!names || count < 1 || !names[0] || !names[0][0]) {
    Display_MissingNetAddress();
    return 0;
  }
  const char *netName = names[0];
  // A name that is no ALE address could never be called; refuse it the same way.
  if (!NameValid(netName) || Db_FindOwnAddress(netName) || Db_FindOtherAddress(netName) ||
      Db_FindNetAddress(netName)) {
    Display_InvalidNetAddress(netName);
    return 0;
  }
  NetAddressRecord net{};
  CopyName(net.name, netName);
  bool haveOwn = false;
  // Members beyond the table size are dropped without a message. A count of 4 gives last = 3.
  const int last = count - 1 < kDbNetMembers ? count - 1 : kDbNetMembers;
  for (int i = 1; i <= last; ++i) {
    const char *member = names[i];
    if (!NameValid(member)) continue;  // cannot be entered in the book either
    int slot = -1;
    if (OwnAddressRecord *own = Db_FindOwnAddress(member)) {
      if (haveOwn) {
        Display_OnlyOneOwnAddress(member);
        return 0;
      }
      haveOwn = true;
      const int ownSlot = static_cast<int>(own - Image().own);
      // Taken before memberCount rises, so it is this member's own index: an own address listed
      // second gets position 1.
      net.selfPosition = net.memberCount;
      net.selfSlot = static_cast<uint8_t>(ownSlot);
      slot = ownSlot;
    } else {
      OtherAddressRecord *other = Db_FindOtherAddress(member);
      if (!other || other->learned != 0) {
        // Unknown names enter the book as static; learned members become static.
        OtherAddressRecord add{};
        CopyName(add.name, member);
        add.learned = 0;
        // For a learned station this returns the same slot, now static, which keeps it from being
        // given up later while it stays static.
        other = Db_AddOtherAddress(&add);
      }
      if (!other) continue;  // book full and nothing learned to give up
      slot = static_cast<int>(other - Image().other);
    }
    net.members[net.memberCount] = slot;
    ++net.memberCount;
  }
  if (!haveOwn) {
    Display_MissingOwnAddress();
    return 0;
  }
  // A full net table also gives 0, with no message from here.
  return Db_AddNetAddress(&net) ? 1 : 0;
}
