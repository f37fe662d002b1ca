// Pieces the dialogs share: address and channel lists from the station
// database, filling list boxes, and the target lists handed to the engine.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <string>
#include <vector>

#include "ui/fw/controls.h"

constexpr int kAddressChars = 15;   // an ALE address
constexpr int kAmdChars = 90;       // an AMD text
constexpr int kChannelChars = 50;   // a line of the channel list

// The names of the address book's other addresses and nets in use, sorted.
std::vector<std::string> Dlg_OtherAddressNames();
std::vector<std::string> Dlg_NetNames();
// The names of the linked-station table in table order, empty ones skipped.
std::vector<std::string> Dlg_LinkedNames();
// Empties the list of a combo or list box and fills it with names, in order.
void Dlg_FillList(fw::Controls &c, int id, const std::vector<std::string> &names);
// The channels usable for a call, one line each:
// "07  RX   7000000Hz - TX   7000000Hz".
void Dlg_FillChannels(fw::Controls &c, int id);
// The leading decimal number of a text (blanks and a sign allowed before it;
// 0 without one).
int Dlg_LeadingNumber(const std::string &text);

// The station's value rules as the dialogs' fields take them (with
// fw::DataExchange::Ruled and the rule's text): an address, where an empty
// field means "none given" and is taken as empty; a frequency, where a field
// of 0 (or empty) is taken as 0, "the same as the receive frequency".
bool Dlg_TakeAddressOrEmpty(const char *text, std::string *address);
bool Dlg_TakeFrequencyOrZero(const char *text, int *hz);
// A TCP port; 0 (or empty) is taken as 0, "none set".
bool Dlg_TakePortOrZero(const char *text, int *port);

// A target list as the engine takes it: pointers to texts that live as long
// as the list.
class TargetList {
 public:
  void Add(const std::string &name);
  char **Data() { return ptrs_.empty() ? nullptr : ptrs_.data(); }
  int Count() const { return static_cast<int>(ptrs_.size()); }

 private:
  std::vector<std::vector<char>> texts_;
  std::vector<char *> ptrs_;
};
#endif
