/*
 * Helpers shared by dialogs: they collect names and channels from the database and the linked
 * table for list controls, and turn typed text into checked values. The Take functions accept an
 * empty field themselves and leave all other text to the shared value rules, returning whether the
 * text was accepted.
 */
#include "ui/dialogs/dialog_support.h"

#ifdef KESTREL_HAVE_QT
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ale/link/link_sm.h"
#include "core/db/db.h"
#include "core/value_rules.h"

namespace {
// Stops at kDbNameSize, so a name that fills its field needs no terminating zero.
std::string Name(const char *field) { return std::string(field, strnlen(field, kDbNameSize)); }
}  // namespace

std::vector<std::string> Dlg_OtherAddressNames() {
  std::vector<std::string> names;
  for (int slot = 0; slot < kDbOtherCount; ++slot) {
    const OtherAddressRecord *o = Db_GetOtherAddress(slot);
    if (o != nullptr && o->inUse == 1 && o->name[0] != '\0') names.push_back(Name(o->name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Dlg_NetNames() {
  std::vector<std::string> names;
  for (int slot = 0; slot < kDbNetCount; ++slot) {
    const NetAddressRecord *n = Db_GetNetAddress(slot);
    if (n != nullptr && n->inUse == 1 && n->name[0] != '\0') names.push_back(Name(n->name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Unlike the two lists above, this one keeps the slot order of the linked table.
std::vector<std::string> Dlg_LinkedNames() {
  std::vector<std::string> names;
  for (int slot = 0; slot < kLinkedTableSize; ++slot) {
    const char *name = LinkedTable_GetName(slot);
    if (name != nullptr && name[0] != '\0') names.emplace_back(name);
  }
  return names;
}

void Dlg_FillList(fw::Controls &c, int id, const std::vector<std::string> &names) {
  c.ResetContent(id);
  for (const std::string &n : names) c.AddString(id, n);
}

// Starts at channel 1, leaving slot 0 out. Channel 7 on 7102000 Hz both ways gives "07  RX
// 7102000Hz - TX   7102000Hz", from which Dlg_LeadingNumber reads back 7.
void Dlg_FillChannels(fw::Controls &c, int id) {
  c.ResetContent(id);
  for (int channel = 1; channel < kDbChannelCount; ++channel) {
    const ChannelRecord *r = Db_GetChannel(channel);
    if (!Db_ChannelUsableForCall(r)) continue;
    char line[64];
    std::snprintf(line, sizeof line, "%.2d  RX %9ldHz - TX %9ldHz", channel, static_cast<long>(r->rxFrequency),
                  static_cast<long>(r->txFrequency));
    c.AddString(id, line);
  }
}

bool Dlg_TakeAddressOrEmpty(const char *text, std::string *address) {
  if (text[0] == '\0') {
    address->clear();
    return true;
  }
  return Rule_TakeAddress(text, address);
}

// Only an empty text or exactly "0" means zero here; "00" goes to the frequency rule.
bool Dlg_TakeFrequencyOrZero(const char *text, int *hz) {
  if (text[0] == '\0' || std::strcmp(text, "0") == 0) {
    *hz = 0;
    return true;
  }
  return Rule_TakeFrequency(text, hz);
}

bool Dlg_TakePortOrZero(const char *text, int *port) {
  if (text[0] == '\0' || std::strcmp(text, "0") == 0) {
    *port = 0;
    return true;
  }
  return Rule_TakePort(text, port);
}

// Text without a leading number gives 0. Larger values are cut to one million either way, so
// "5000000000" gives 1000000 and the cast to int cannot overflow.
int Dlg_LeadingNumber(const std::string &text) {
  // As atoi reads it, but without its undefined result on overflow.
  const long v = std::strtol(text.c_str(), nullptr, 10);
  if (v > 1000000) return 1000000;
  if (v < -1000000) return -1000000;
  return static_cast<int>(v);
}

// Stores the name as writable, zero-terminated characters and rebuilds all pointers, so a pointer
// array fetched before an Add must be fetched again.
void TargetList::Add(const std::string &name) {
  texts_.emplace_back(name.begin(), name.end());
  texts_.back().push_back('\0');
  ptrs_.clear();
  for (auto &t : texts_) ptrs_.push_back(t.data());
}
#endif
