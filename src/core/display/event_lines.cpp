/*
 * Formats the operator's lines for link events, soundings, calls, received messages and command
 * errors, and prints them to the event text, while address table warnings go to a notification
 * box. The wrappers pass a format string down to Event, Sounding, AqcSounding or Call, which add
 * the time stamp, the current channel and the escaped addresses. Received message text also goes
 * to the data text. Shared state is the hook set, the list mode and the exit hook; until hooks are
 * set, position reports are not passed on unless the default set carries one.
 */
#include "core/display/event_lines.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "core/ale_chars.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/display/listings.h"
#include "core/display/log.h"
#include "core/notify.h"

namespace {

// Only the value 2 changes anything here: it lets Display_LqaRecord print.
std::atomic<int> listMode{0};
// While null, Display_Goodbye ends the process itself.
std::atomic<void (*)(int)> exitHook{nullptr};

// Off-air text, escaped and bounded by its field.
std::string Air(const char *text, size_t maxLength = 4095) {
  // strnlen stops at maxLength, so a field without its NUL is not read past that bound. Line
  // breaks are escaped too, which keeps one event on one line.
  if (!text) return std::string();
  return Display_Escape(text, strnlen(text, maxLength), false);
}

const char *Time() { return Display_TimeStamp(); }
const char *Chan() { return Display_ChannelLabel(Db_GetCurrentChannel()); }

// "[time][channel][TAG][address]" lines of the operation events.
void Event(const char *format, const char *address) {
  // The format must take exactly three strings, in the order time, channel, address. The escaped
  // copy is a temporary that lives until the end of this statement, so its pointer is good for the
  // print but must not be kept.
  Display_Print(format, Time(), Chan(), Air(address).c_str());
}

void Bells() {
  // A print of its own, made after the event line. As the event text holds the newest first, the
  // bell characters land in front of that line.
  if (Db_IsBellsEnabled()) Display_Print("\a\a\a");
}

EventLineHooks g_lineHooks;

// Without a hook the level is 0, so the lines show AL0.
int LpLevel() { return g_lineHooks.lpLevel != nullptr ? g_lineHooks.lpLevel() : 0; }

void Sounding(const char *format, const char *from, int ber, int sn) {
  // The switch silences sounding lines alone; call lines are printed whatever it says.
  if (!Db_IsDisplaySoundings()) return;
  Display_Print(format, Time(), Chan(), Air(from).c_str(), Display_LpLevelName(LpLevel()),
                AleUtil_BerText(ber), sn);
}

void AqcSounding(const char *format, const char *from, int ber, int sn, int noise) {
  if (!Db_IsDisplaySoundings()) return;
  Display_Print(format, Time(), Chan(), Air(from).c_str(), Display_LpLevelName(LpLevel()),
                AleUtil_BerText(ber), sn, noise);
}

// Takes formats with eight arguments, the message last. A null amdText leaves that field empty.
// The limit of 90 counts bytes before escaping, and one byte can become four characters, so the
// shown message can reach 360.
void Call(const char *format, const char *to, const char *from, int ber, int sn, const char *amdText) {
  std::string amd;
  if (amdText) amd = "[AMD]" + Air(amdText, 90);
  Display_Print(format, Time(), Chan(), Air(to).c_str(), Air(from).c_str(),
                Display_LpLevelName(LpLevel()), AleUtil_BerText(ber), sn, amd.c_str());
}

void Warning(const char *text) { Notify_WarningBox(text); }

}  // namespace

// The set is copied, so the caller's struct need not outlive the call. Null puts the default set
// back.
void Display_SetEventLineHooks(const EventLineHooks *hooks) {
  g_lineHooks = hooks != nullptr ? *hooks : EventLineHooks{};
}

// The field is padded to 15 characters but not cut, so a longer address pushes the closing bracket
// to the right.
void Display_EventFailed(const char *addresses) { Event("[%s][%s][FAILED  ][%-15s]\n", addresses); }
void Display_EventCalling(const char *addresses) { Event("[%s][%s][CALLING ][%-15s]\n", addresses); }
void Display_ScanningStarted() {
  Display_Print("[%s][%s][SCANNING STARTED]\n", Time(), Display_ChannelLabel(Db_GetCurrentChannel()));
}
void Display_ScanningStopped() {
  Display_Print("[%s][%s][SCANNING STOPPED]\n", Time(), Display_ChannelLabel(Db_GetCurrentChannel()));
}
void Display_NoSoundCardForCall(const char *why) {
  Display_Print("[%s][%s][CALL NOT SENT: NO SOUND CARD OUTPUT (%s)]\n", Time(),
                Display_ChannelLabel(Db_GetCurrentChannel()), why);
}

void Display_EventUnknownAddress(const char *address) {
  // This line has no channel field, so it cannot go through Event, whose format expects one.
  Display_Print("[%s][FAILED  ] - UNKNOWN ADDRESS %s\n", Time(), Air(address).c_str());
}

void Display_EventLinked(const char *address) {
  Event("[%s][%s][LINKED  ][%-15s]\n", address);
  Bells();
}

void Display_EventAqcLinked(const char *address) {
  Event("[%s][%s][AQC LINKED  ][%-6s]\n", address);
  Bells();
}

void Display_EventCleared(const char *address) { Event("[%s][%s][CLEARED ][%-15s]\n", address); }
void Display_EventTimeOut(const char *address) { Event("[%s][%s][TIME OUT][%-15s]\n", address); }
void Display_EventPolled(const char *address) { Event("[%s][%s][POLLED  ][%-15s]\n", address); }
void Display_EventAmbushed(const char *address) { Event("[%s][%s][AMBUSHED][%-15s]\n", address); }
void Display_EventRespond(const char *address) { Event("[%s][%s][RESPOND ][%-15s]\n", address); }
void Display_EventMsgSent(const char *address) { Event("[%s][%s][MSG SENT][%-15s]\n", address); }
void Display_EventDbmFail() { Display_Print("[%s][%s][DBM FAIL]\n", Time(), Chan()); }
void Display_EventDtmFail() { Display_Print("[%s][%s][DTM FAIL]\n", Time(), Chan()); }
void Display_NoHandshake() { Display_Print("[%s] * NO HANDSHAKE RECEIVED\n", Time()); }
void Display_EventNak(const char *address) { Event("[%s][%s][NAK][%-6s]\n", address); }
void Display_EventAck(const char *address) { Event("[%s][%s][ACK][%-6s]\n", address); }
void Display_EventOperatorNak(const char *address) { Event("[%s][%s][OPERATOR NAK][%-6s]\n", address); }
void Display_EventOperatorAck(const char *address) { Event("[%s][%s][OPERATOR ACK][%-6s]\n", address); }
void Display_EventSendOperatorAck(const char *address) {
  Event("[%s][%s][SEND OPERATOR ACK NOW][%-6s]\n", address);
}

// %.2d gives at least two digits: 5 prints as 05 and -3 as -03.
void Display_SoundingTwsLine(const char *from, int ber, int sn) {
  Sounding("[%s][%s][SND][               ][TWS][%-15s][%s] BER %s SN %.2d\n", from, ber, sn);
}

void Display_SoundingTisLine(const char *from, int ber, int sn) {
  Sounding("[%s][%s][SND][               ][TIS][%-15s][%s] BER %s SN %.2d\n", from, ber, sn);
}

void Display_AqcSoundingTwsLine(const char *from, int ber, int sn, int noise) {
  AqcSounding("[%s][%s][AQC SND][               ][TWS][%-15s][%s] BER %s SN %.2d NOISE %.2d\n", from,
              ber, sn, noise);
}

void Display_AqcSoundingTisLine(const char *from, int ber, int sn, int noise) {
  AqcSounding("[%s][%s][AQC SND][               ][TIS][%-15s][%s] BER %s SN %.2d NOISE %.2d\n", from,
              ber, sn, noise);
}

void Display_CallTisLine(const char *to, const char *from, int ber, int sn, const char *amdText) {
  Call("[%s][%s][TO ][%-15s][TIS][%-15s][%s] BER %s SN %.2d %s\n", to, from, ber, sn, amdText);
}

void Display_CallTwsLine(const char *to, const char *from, int ber, int sn, const char *amdText) {
  Call("[%s][%s][TO ][%-15s][TWS][%-15s][%s] BER %s SN %.2d %s\n", to, from, ber, sn, amdText);
}

void Display_AmdReceived(const AmdStoreEntry *entry) {
  if (!entry) return;
  // Here 2 means a good check and 3 a bad one, and other values print no mark.
  // Display_AqcAmdReceived numbers its states differently, so the two mappings must not be merged.
  const char *mark = entry->crcState == 2 ? "[CRC OK]" : entry->crcState == 3 ? "[CRC BAD]" : "";
  // Stored fields are bounded here: a damaged file may lack their NULs.
  std::string sender(entry->sender, strnlen(entry->sender, sizeof entry->sender));
  std::string text(entry->text, strnlen(entry->text, sizeof entry->text));
  // The hook gets the bounded but unescaped text, ahead of the prints; escaping is for display
  // only.
  if (g_lineHooks.positionReport != nullptr) g_lineHooks.positionReport(text.c_str(), sender.c_str());
  std::string shownSender = Air(sender.c_str());
  std::string shownText = Air(text.c_str());
  // Taken once, so the event line and the data line carry the same time even when the second
  // changes between the two prints.
  const char *time = Time();
  Display_Print("[%s][%s][AMD][%-15s][%s]%s\n", time, Display_ChannelLabel(entry->channel),
                shownSender.c_str(), shownText.c_str(), mark);
  Display_PrintData("[%s]<<[%s]%s%s\n", time, shownSender.c_str(), shownText.c_str(), mark);
}

// The text comes from shown, not from the entry, which supplies only the sender and channel; a
// null shown prints as an empty message. In crcState 1 is good, 2 is bad and anything else prints
// NO CRC.
void Display_AqcAmdReceived(const AmdStoreEntry *entry, const char *shown, int crcState) {
  if (!entry) return;
  std::string sender(entry->sender, strnlen(entry->sender, sizeof entry->sender));
  const std::string text = shown != nullptr ? shown : "";
  const char *mark = crcState == 1 ? "[CRC OK]" : crcState == 2 ? "[CRC BAD]" : "[NO CRC]";
  if (g_lineHooks.positionReport != nullptr) g_lineHooks.positionReport(text.c_str(), sender.c_str());
  std::string shownText = Air(text.c_str());
  Display_Print("[%s][%s][AMD][%-6s][%s]%s\n", Time(), Display_ChannelLabel(entry->channel),
                Air(sender.c_str()).c_str(), shownText.c_str(), mark);
  Display_PrintData("%s\n", shownText.c_str());
}

void Display_PrintDateTime() { Display_Print("%s\n", Display_DateTimeStamp()); }
void Display_NotInUse() { Display_Print("* NOT IN USE\n"); }
void Display_ChannelNotInUse() { Display_Print("* CHANNEL NOT IN USE\n"); }
void Display_ChannelTableFull(int rxFrequency, int rxMode) {
  std::string mode = Display_ModeName(rxMode);
  // Trims trailing blanks: for a name such as "USB " the last other character is at index 2, so
  // erasing starts at 3. With nothing but blanks the search returns npos, which plus one wraps to
  // 0 and empties the string.
  mode.erase(mode.find_last_not_of(' ') + 1);
  Display_Print("* CHANNEL TABLE FULL (100 CHANNELS): %d Hz %s NOT ADDED\n", rxFrequency, mode.c_str());
}
// The word an error names, as typed or received: control characters escaped,
// so that an escape sequence cannot reach the operator's terminal.
static std::string Word(const char *word) { return word ? Display_Escape(word, std::strlen(word), false) : std::string(); }

void Display_SyntaxError(const char *token, const char *why) {
  // A null or empty reason gives the short form, without a dangling colon.
  if (why != nullptr && why[0] != '\0')
    Display_Print("SYNTAX ERROR -%s-: %s\n", Word(token).c_str(), why);
  else
    Display_Print("SYNTAX ERROR -%s-\n", Word(token).c_str());
}
void Display_NotEnoughParameters() { Display_Print("NOT ENOUGH PARAMETERS\n"); }
void Display_AmbiguousCommand(const char *token) {
  Display_Print("AMBIGUOUS COMMAND -%s-\n", Word(token).c_str());
}
void Display_UnknownOtherAddress(const char *name) {
  Display_Print("UNKNOWN OTHER ADDRESS -%s-\n", Word(name).c_str());
}
void Display_FileNotFound(const char *path) { Display_Print(" FILE NOT FOUND %s\n", Word(path).c_str()); }
void Display_UnknownOwnAddress(const char *name) {
  Display_Print("* UNKNOWN OWN ADDRESS %s\n", Word(name).c_str());
}
void Display_UnknownNetAddress(const char *name) {
  Display_Print("* UNKNOWN NET ADDRESS %s\n", Word(name).c_str());
}
void Display_InvalidNetAddress(const char *name) {
  Display_Print("* INVALID NET ADDRESS %s\n", Word(name).c_str());
}
void Display_MyAddressNotSet() { Display_Print("* MY ADDRESS NOT SET\n"); }
void Display_MyAddress(const char *name) { Display_Print("* MY ADDRESS %s\n", name ? name : ""); }

void Display_Goodbye(int status) {
  Display_Print("Goodbye......");
  // The process may end here, inside the line that said EXIT.
  Display_FlushBlocks();
  // Loaded once, so the pointer tested is the one called even if another thread replaces it
  // meanwhile.
  void (*hook)(int) = exitHook.load();
  if (hook) {
    // With a hook this function returns to its caller, and the wait, the log writing and the
    // process end below are left out.
    hook(status);
    return;
  }
  // Printing only queues the remote echo, so this second is the time other threads have to send
  // the farewell before the process ends.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  // The process ends at once, without the window's close-down: keep what the
  // console holds in the day's logs instead of losing it.
  Display_WriteLogsAtExit();
  // _Exit runs no destructors or atexit handlers and need not flush stdio, so buffered output of
  // all open streams is pushed out first.
  std::fflush(nullptr);
  std::_Exit(status);
}

void Display_OnlyOneOwnAddress(const char *name) {
  // The fixed words take 29 characters, which leaves 230 for the name; snprintf cuts the rest.
  char text[260];
  std::snprintf(text, sizeof text, "Only One OWN Address Allowed %s", name ? name : "");
  Warning(text);
}
void Display_MissingOwnAddress() { Warning("Missing OWN Address"); }
void Display_MissingNetAddress() { Warning("Missing NET Address"); }
void Display_OtherAddressInUse() { Warning("OTHER Address In Use"); }
void Display_OwnAddressInUse() { Warning("OWN Address In Use"); }

void Display_PrintDataBlock(const uint8_t *bytes, int count) {
  if (!bytes) return;
  // Walks the block in pieces: 5000 bytes print as 4095 and then 905. After a zero byte the rest
  // of that piece is skipped, and output resumes at the next piece boundary. A count of zero or
  // less prints nothing.
  for (int pos = 0; pos < count; pos += kDisplayLineChars) {
    int take = count - pos < kDisplayLineChars ? count - pos : kDisplayLineChars;
    const char *piece = reinterpret_cast<const char *>(bytes + pos);
    // A zero byte ends its piece early, as "%.*s" would.
    size_t length = strnlen(piece, static_cast<size_t>(take));
    // Line breaks are kept, since this is running text and not a field of an event line. Escaping
    // can make the piece up to four times longer.
    std::string shown = Display_Escape(piece, length, true);
    Display_PrintData("%s", shown.c_str());
  }
}

void Display_ReceivedTextHeader(const char *kind, const char *sender) {
  const char *from = sender ? sender : "";
  // The length is measured up to kDbNameSize but shown only to one less, so a sender filling the
  // whole field without a NUL is cut and marked with dots.
  const std::string who = Display_Shown(from, strnlen(from, kDbNameSize), kDbNameSize - 1);
  // The data text may stop in the middle of a line; this makes the header start on its own.
  if (!Display_DataAtLineStart()) Display_PrintData("\n");
  Display_PrintData("[%s][%s][%s][%-15s]\n", Display_TimeStamp(), Display_ChannelLabel(Db_GetCurrentChannel()),
                    kind ? kind : "", who.c_str());
}

void Display_ReceivedText(const char *kind, const char *sender, const uint8_t *bytes, int count) {
  // Empty input prints no header either.
  if (!bytes || count <= 0) return;
  Display_ReceivedTextHeader(kind, sender);
  Display_PrintDataBlock(bytes, count);
  // What the pieces printed ended with (a zero byte ends its piece).
  char last = '\n';
  // Repeats the walk of Display_PrintDataBlock to find the last byte it printed, so both must use
  // the same piece size and the same stop at a zero byte. For the bytes A, B, 0 the length is 2
  // and last becomes B, so a line end is added. A piece starting with zero leaves last alone; if
  // every piece does, it keeps its initial line end and nothing is added after the header's own.
  for (int pos = 0; pos < count; pos += kDisplayLineChars) {
    const int take = count - pos < kDisplayLineChars ? count - pos : kDisplayLineChars;
    const size_t length = strnlen(reinterpret_cast<const char *>(bytes + pos), static_cast<size_t>(take));
    if (length > 0) last = static_cast<char>(bytes[pos + length - 1]);
  }
  if (last != '\n') Display_PrintData("\n");
}

void Display_LqaRecord(int station, int channel, const LqaEntry *e) {
  if (listMode.load() != 2 || !e) return;
  // Each packed value holds three fields: bits 0 to 5, 6 to 11 and 12 to 14. For example 0x2345
  // prints as 5 13 2. The age follows its own value, first for measured and then for reported.
  Display_Print("[ L %.2d %d %d %d %d %d %d %d %d %d ]\n", station, channel, e->measured & 0x3F,
                (e->measured >> 6) & 0x3F, (e->measured >> 12) & 0x7, e->measuredAge,
                e->reported & 0x3F, (e->reported >> 6) & 0x3F, (e->reported >> 12) & 0x7,
                e->reportedAge);
}

void Display_SetListMode(int mode) { listMode.store(mode); }
int Display_GetListMode() { return listMode.load(); }

const char *Display_LpLevelName(int level) {
  static const char *const kNames[] = {"AL0", "AL1", "AL2", "AL3", "AL4"};
  return level >= 0 && level <= 4 ? kNames[level] : "???";
}

// Null brings back the real process end in Display_Goodbye.
void Display_SetExitForTest(void (*exitFn)(int code)) { exitHook.store(exitFn); }
