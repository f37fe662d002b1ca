/*
 * Lets a text file define the byte strings sent to a radio. Loading parses each line into one
 * global state holding a string per channel plus one for start and one for stop, and applies
 * serial settings to the CAT port on the way. Selecting a channel or switching remote on or off
 * then looks up the matching entry and queues its bytes. Nothing is sent until a load has met at
 * least one CHAN line.
 */
#include "radio/drivers/generic_radio.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/db/db.h"
#include "platform/folders.h"
#include "radio/command_queue.h"
#include "radio/radio_internal.h"
#include "radio/serial_ports.h"

namespace {

// Negative, so they cannot collide with a channel index in EntryOf.
constexpr int kStartEntry = -1, kStopEntry = -2;

struct GenericRadioState {
  std::vector<uint8_t> channel[kGenericChannels];
  std::vector<uint8_t> start, stop;
  // Set by the presence of a CHAN line, not by the file having been opened.
  bool loaded = false;
};
GenericRadioState g_generic;

// The pointer leads into g_generic, whose contents Load and Reset replace; null means no such
// entry.
std::vector<uint8_t>* EntryOf(int n) {
  if (n == kStartEntry) return &g_generic.start;
  if (n == kStopEntry) return &g_generic.stop;
  if (n >= 0 && n < kGenericChannels) return &g_generic.channel[n];
  return nullptr;
}

void Notice(int lineNo, const std::string& what) {
  const std::string text = "GENERIC.TXT line " + std::to_string(lineNo) + ": " + what;
  Radio_PrintEvent(text.c_str());
}

// The rest of the line from a fixed column; a line too short for it has
// nothing there.
const char* From(const std::string& line, size_t column) {
  // The result points into the line itself, so the line must outlive it.
  return line.size() > column ? line.c_str() + column : "";
}

// A string for one entry: kept when it fits a command, refused with a
// console line otherwise. A line that gives no bytes leaves the entry empty.
void Store(int lineNo, const char* name, std::vector<uint8_t>* entry, const char* text) {
  std::vector<uint8_t> bytes = GenericRadio_ParseBytes(text);
  const size_t limit = static_cast<size_t>(Radio_CatQueue().Payload());
  // Returning before the assignment keeps whatever an earlier line stored for this entry. Among
  // accepted lines for one entry, the last wins.
  if (bytes.size() > limit) {
    Notice(lineNo, std::string(name) + " has " + std::to_string(bytes.size()) + " bytes, more than a command holds (" +
                       std::to_string(limit) + "): not used");
    return;
  }
  *entry = std::move(bytes);
}

std::string Trimmed(const char* text) {
  std::string s = text;
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

void ApplySettings(int lineNo, const char* text) {
  const std::string settings = Trimmed(text);
  // Takes effect at once, while the file is still being read. A refusal is only reported and
  // loading goes on.
  if (CatPort.SetSettings(settings.c_str()) != SERIAL_OK)
    Notice(lineNo, "serial settings \"" + settings + "\" refused");
}

void ChannelLine(int lineNo, const std::string& line) {
  const char* number = From(line, 4);
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so a stale ERANGE would reject a good
  // number.
  errno = 0;
  const long n = std::strtol(number, &end, 10);
  if (end == number) {
    Notice(lineNo, "CHAN without a channel number");
    return;
  }
  if (errno == ERANGE || n < 0 || n >= kGenericChannels) {
    // Shows the number as written, since an overflowing one has been replaced by the limit of long
    // in n.
    const std::string written = Trimmed(std::string(number, static_cast<size_t>(end - number)).c_str());
    Notice(lineNo, "CHAN " + written + " is outside the channel table (0..99)");
    return;
  }
  // The text passed on still includes the number, which is harmless because parsing skips
  // everything before a "!". "CHAN 12 !AF!D13" stores 'F' and 13 for channel 12.
  Store(lineNo, ("CHAN " + std::to_string(n)).c_str(), &g_generic.channel[n], From(line, 5));
}

bool StartsWith(const std::string& line, const char* word) {
  return line.compare(0, std::strlen(word), word) == 0;
}

}  // namespace

// "!A" takes the next character as a byte, "!D" a decimal number, in either letter case. Text
// outside these marks is ignored, so separators and remarks add no bytes.
std::vector<uint8_t> GenericRadio_ParseBytes(const char* text) {
  std::vector<uint8_t> out;
  if (!text) return out;
  const size_t n = std::strlen(text);
  for (size_t j = 0; j < n; ++j) {
    if (text[j] != '!' || j + 1 >= n) continue;
    const char kind = text[j + 1];
    if (kind == 'A' || kind == 'a') {
      if (j + 2 < n) out.push_back(static_cast<uint8_t>(text[j + 2]));
    } else if (kind == 'D' || kind == 'd') {
      // atoi's reading, without its overflow: blanks, sign, digits.
      const long long v = std::strtoll(text + j + 2, nullptr, 10);
      // Only the low eight bits are kept: 300 becomes 44 and -1 becomes 255. "!D" without digits
      // yields a zero byte.
      out.push_back(static_cast<uint8_t>(static_cast<unsigned long long>(v) & 0xFF));
    }
  }
  return out;
}

// True means the file was opened and read, even if lines were refused. When it cannot be opened,
// the earlier tables are already gone.
bool GenericRadio_Load(const char* path) {
  // Fresh tables: what is sent is what this file says, not an earlier one.
  g_generic = GenericRadioState{};
  const std::string file = path ? std::string(path) : Platform_JoinPath(Platform_WorkingFolder(), "GENERIC.TXT");
  FILE* f = std::fopen(file.c_str(), "r");
  if (!f) {
    Radio_PrintEvent("Generic Radio Command file not found.");
    return false;
  }
  char* buf = nullptr;
  size_t cap = 0;
  int lineNo = 0;
  bool anyChannelLine = false;
  // Whole lines: the tail of a long line never becomes a line of its own.
  while (getline(&buf, &cap, f) >= 0) {
    ++lineNo;
    // Skipped only after counting, so that reported line numbers match the file.
    if (buf[0] == '#') continue;
    std::string line;
    // Line ends must go here: Trimmed strips only blanks and tabs, so a carriage return would
    // otherwise reach the serial settings.
    for (const char* p = buf; *p; ++p)
      if (*p != '\r' && *p != '\n') line += *p;
    // Each column passed to From below skips the keyword and one separator. Keywords are matched
    // in upper case at the start of the line.
    if (StartsWith(line, "CPARAMS")) {
      ApplySettings(lineNo, From(line, 8));
    } else if (StartsWith(line, "START")) {
      Store(lineNo, "START", &g_generic.start, From(line, 6));
    } else if (StartsWith(line, "STOP")) {
      Store(lineNo, "STOP", &g_generic.stop, From(line, 5));
    } else if (StartsWith(line, "CHAN")) {
      ChannelLine(lineNo, line);
      // Counts even when ChannelLine refused the line.
      anyChannelLine = true;
    }
  }
  // getline allocates buf and grows it as needed, reusing it for each line, so one free after the
  // loop is enough.
  std::free(buf);
  std::fclose(f);
  g_generic.loaded = anyChannelLine;
  return true;
}

bool GenericRadio_Loaded() { return g_generic.loaded; }

// Hands out a copy. An unknown number and an entry without bytes both come back empty.
std::vector<uint8_t> GenericRadio_Entry(int n) {
  const std::vector<uint8_t>* e = EntryOf(n);
  return e ? *e : std::vector<uint8_t>{};
}

void GenericRadio_Reset() { g_generic = GenericRadioState{}; }

namespace {

void SendEntry(int n) {
  const std::vector<uint8_t>* e = EntryOf(n);
  // The loaded test covers start and stop too: a file with a START line but no CHAN line sends
  // nothing.
  if (!g_generic.loaded || !e || e->empty()) return;
  Radio_SendCommand(e->data(), static_cast<int>(e->size()));
}

}  // namespace

void GenericRadio_SetChannel(const ChannelRecord* record) {
  // The channel table has a channel 100; the file has no string for it.
  if (record && record->number < kGenericChannels) SendEntry(record->number);
}

void GenericRadio_RemoteOn() { SendEntry(kStartEntry); }
void GenericRadio_RemoteOff() { SendEntry(kStopEntry); }

// Built in a lambda called on the spot, so that resetState can be added while the table stays
// constexpr. The Load operation passes no path and so reads GENERIC.TXT from the working folder.
constexpr FamilyOps kGenericRadioOps = [] {
  FamilyOps f = MakeFamilyOps(
      "GenericRadio", {
                          {RadioOp::Load, [](const OpCall&) { GenericRadio_Load(); }},
                          {RadioOp::SetChannel, [](const OpCall& c) { GenericRadio_SetChannel(c.arg[0].record); }},
                          {RadioOp::RemoteOn, [](const OpCall&) { GenericRadio_RemoteOn(); }},
                          {RadioOp::RemoteOff, [](const OpCall&) { GenericRadio_RemoteOff(); }},
                      });
  f.resetState = GenericRadio_Reset;
  return f;
}();
