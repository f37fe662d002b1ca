/*
 * Turns the configuration, channel, address, net and key records into operator text, and the link
 * state into the status display's texts. Small lookup functions map stored codes to short words,
 * and the row and list functions combine these and print piece by piece through Display_Print.
 * List mode steers much of the output: 0 gives readable tables, while other modes give bracketed
 * records in several listings. Records are read through the Db getters at the moment of printing.
 * What lasts between calls is the last link state shown and two per-thread text buffers, each
 * overwritten by the next call of its formatter on that thread.
 */
#include "core/display/listings.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/ale_chars.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/display/event_lines.h"
#include "core/version.h"

namespace {

// Starts at 0, so a first call of Display_ShowState with state 0 reports no change.
std::atomic<int> lastShownState{0};

// Record names are bounded by their field: a damaged file may lack the NUL.
std::string Name(const char (&field)[kDbNameSize]) {
  return std::string(field, strnlen(field, sizeof field));
}

// Gives an empty string when the book has no record for the slot. The inUse mark is not consulted,
// so callers that care must test it themselves.
std::string OwnName(int slot) {
  const OwnAddressRecord *own = Db_GetOwnAddress(slot);
  return own ? Name(own->name) : std::string();
}

std::string OtherName(int slot) {
  const OtherAddressRecord *other = Db_GetOtherAddress(slot);
  return other ? Name(other->name) : std::string();
}

// Only the value 1 counts as on; every other stored value prints as off, here and in Yn.
const char *Ed(int field) { return field == 1 ? "E" : "D"; }
const char *Yn(int field) { return field == 1 ? "Y" : "N"; }

// Caps the stored count so that loops over the members stay inside the member slots. The entry at
// members[kDbNetMembers] is no member: Display_PrintNet prints it as the number of the Self line.
int MemberCount(const NetAddressRecord *net) {
  return net->memberCount > kDbNetMembers ? kDbNetMembers : net->memberCount;
}

// The human "slot name" grid of the own, other and net books.
void GridCell(int slot, bool inUse, const std::string &name) {
  // Both forms are 19 characters wide for a two-digit slot, so used and empty cells line up. The
  // caller ends the line after every fourth cell.
  if (inUse)
    Display_Print("%.2d %-15s ", slot, name.c_str());
  else
    Display_Print("%.2d ............... ", slot);
}

}  // namespace

// Two-letter names carry a trailing blank to match the three-letter ones. Codes without a name,
// such as 11 to 20, show as question marks.
const char *Display_ModeName(int mode) {
  switch (mode) {
    case 0: return "LSB";
    case 1: return "USB";
    case 2: return "CW ";
    case 3: return "FM ";
    case 4: return "FMW";
    case 5: return "AM ";
    case 6: return "FSK";
    case 7: return "RTTY";
    case 8: return "CWR";
    case 9: return "TUNE";
    case 10: return "FSKR";
    case 21: return "LSB-D";
    case 22: return "USB-D";
    default: return "???";
  }
}

const char *Display_UsageName(int usage) {
  switch (usage) {
    case 0: return "RX ";
    case 1: return "TX ";
    case 3: return "BX ";
    default: return "???";
  }
}

// Unlike the two functions above, an unlisted code gets a regular letter, U, and not question
// marks.
const char *Display_ChannelUseName(int use) {
  switch (use) {
    case 0: return "B";
    case 1: return "V";
    case 2: return "D";
    default: return "U";
  }
}

// The result lives in a per-thread buffer, so it must be used or copied before the next call on
// the same thread; two calls within one print would show the same text twice.
const char *Display_FormatFlags(int bits) {
  thread_local char buf[9];
  // Bit 0 comes first, as A: bits = 5 has bits 0 and 2 set and gives "A.C.....". Bits above 7 are
  // ignored.
  for (int i = 0; i < 8; ++i) buf[i] = (bits >> i) & 1 ? static_cast<char>('A' + i) : '.';
  buf[8] = '\0';
  return buf;
}

// Splits minutes into days, hours and minutes: 1500 is 1 day (1440) with 60 left, which makes 1
// hour and 0 minutes, so "01:01:00". kDbNever is tested first because it marks a missing time and
// must not be divided up. The buffer is shared per thread, as in Display_FormatFlags.
const char *Display_FormatAge(int minutes) {
  thread_local char buf[48];
  if (minutes == kDbNever)
    std::snprintf(buf, sizeof buf, "??:??:??");
  else
    std::snprintf(buf, sizeof buf, "%.2d:%.2d:%.2d", minutes / 1440, (minutes % 1440) / 60,
                  minutes % 60);
  return buf;
}

// Several codes share one text, so a move from 7 to 19 leaves the shown words unchanged although
// Display_ShowState still returns true for it.
const char *Display_LinkStateShortText(int state) {
  switch (state) {
    case 0: case 1: return "STOPPED    ";
    case 2: return "SCANNING   ";
    case 3: return "PAUSING    ";
    case 4: return "PAUSING ";
    case 5: return "LISTEN CHAN";
    case 6: return "RESPONDING ";
    case 7: case 19: return "CALLING    ";
    case 8: return "ACKING    ";
    case 20: return "ACKING     ";
    case 9: return "WAIT ACK  ";
    case 21: return "WAIT ACK   ";
    case 10: case 18: case 22: return "WAIT RESP  ";
    case 11: return "LINKED     ";
    case 12: case 13: case 14: case 15: case 16:
    case 23: case 24: case 25: case 26: case 27: return "HANDSHAKING ";
    case 17: return "CLEARING   ";
    case 28: case 29: case 31: case 32: return "SOUNDING    ";
    case 30: case 33: return "REPORTING   ";
    default: return "ERROR       ";
  }
}

// Returns true when the state differs from the one shown by the previous successful call. With no
// channel record it returns false and leaves lastShownState alone, so the change is still reported
// by the next call that succeeds.
bool Display_ShowState(int linkState) {
  const ChannelRecord *rec = Db_GetChannel(Db_GetCurrentChannel());
  if (!rec) {
    Display_Print("Invalid channel %s %d\n", "listings.cpp", 1360);
    return false;
  }
  const int state = linkState;
  char channelText[64];
  std::snprintf(channelText, sizeof channelText, "%s %s", Display_ChannelLabel(rec->number),
                Display_ModeName(rec->rxMode));
  Display_SetStatusTexts(channelText, Display_LinkStateShortText(state));
  Status_PostUpdate();
  // The exchange stores and compares in one atomic step: if two threads show the same new state at
  // once, only one of them gets true.
  return lastShownState.exchange(state) != state;
}

void Display_PrintStatus() {
  const ConfigRecord *c = Db_GetConfig();
  if (Display_GetListMode() == 0) {
    int dwell = Db_GetScanDwellMs();
    Display_Print("VERSION       %-8s", Version_Text());
    Display_Print("CURRENT GROUP %-2X\n", static_cast<unsigned>(c->currentScanGroup));
    // Channels per second by whole-number division: a dwell of 300 ms shows 3, and one above 1000
    // ms shows 0. The test keeps a zero dwell from dividing by zero.
    Display_Print("SCAN RATE     %dc/s   ", dwell > 0 ? 1000 / dwell : 0);
    // Whole minutes only; 90 seconds shows as 1m.
    Display_Print("INACT (TWA)   %-2dm    ", c->twaSeconds / 60);
    Display_Print("PTTD PERIOD   %-3dms  ", c->pttDelayMs);
    Display_Print("SCL           %-2d\n", c->scanCallLength);
    Display_Print("SYNC  ERRORS  %-1d      ", c->syncErrors);
    Display_Print("SYNC  VOTES   %-2d     ", c->syncVotes);
    Display_Print("FRAME ERRORS  %-1d      ", c->frameErrors);
    Display_Print("FRAME VOTES   %-2d\n", c->frameVotes);
    Display_Print("SOUND EVERY   %-3dm   ", c->soundIntervalMinutes);
    Display_Print("RESOUND AFTER %-2dm    ", c->resoundMinutes);
    Display_Print("LQA TIMEOUT   %-3dm\n", c->lqaTimeoutMinutes);
    Display_Print("DBM RETRIES   %-2d     ", c->dbmRetries);
    Display_Print("DTM RETRIES   %-2d\n", c->dtmRetries);
    Display_Print("SCANNING      %s      ", Ed(c->scanningActive));
    Display_Print("VOICE DETECT  %s      ", Ed(c->voiceDetectEnabled));
    Display_Print("LQA           %s\n", Ed(c->lqaEnabled));
    Display_Print("POLLING       %s      ", Ed(c->pollingEnabled));
    Display_Print("GPS           %s      ", Ed(c->gpsEnabled));
    Display_Print("ECHO          %s      ", Ed(c->echoEnabled));
    Display_Print("BELLS         %s\n", Ed(c->bellsEnabled));
    Display_Print("ALLCALLS      %s      ", Ed(c->allcallsEnabled));
    Display_Print("ANYCALLS      %s      ", Ed(c->anycallsEnabled));
    Display_Print("MOTD          %s\n", Ed(c->motdEnabled));
    Display_Print("LP            %s      ", Ed(c->lpEnabled));
    Display_Print("TIME QUALITY  %-1d\n", Db_GetTimeQuality());
    Display_Print("TXAL          %-3d    ", c->txAudioLevel);
    Display_Print("RXAL          %-3d    ", c->rxAudioLevel);
    Display_Print("MXAL          %-3d\n", c->mxAudioLevel);
    // The precision stops the print at the end of the field, so a text that fills it without a NUL
    // is not read past its end.
    Display_Print("MOTD          \"%.*s\"\n", static_cast<int>(sizeof c->motdText), c->motdText);
    Display_Print("RADIO TYPE    ");
    switch (c->radioType) {
      case 6: Display_Print("ICOM IC706\n"); break;
      case 53: Display_Print("KENWOOD TS850\n"); break;
      case 63: Display_Print("SG2000\n"); break;
      default: Display_Print("UNKNOWN RADIO\n"); break;
    }
    return;
  }
  // The compact record carries no labels, so a reader can tell the values apart only by position;
  // adding, dropping or moving one changes the format. The scan rate here is the stored field,
  // whereas the table works it out from the dwell time.
  Display_Print("[ P 00 ");
  Display_Print("%d ", c->currentScanGroup);
  Display_Print("%d ", c->scanRate);
  Display_Print("%ld ", static_cast<long>(c->twaSeconds / 60));
  Display_Print("%d ", c->syncErrors);
  Display_Print("%d ", c->syncVotes);
  Display_Print("%d ", c->frameErrors);
  Display_Print("%d ", c->frameVotes);
  Display_Print("%d ", c->soundIntervalMinutes);
  Display_Print("%s ", Ed(c->scanningActive));
  Display_Print("%s ", Yn(c->voiceDetectEnabled));
  Display_Print("%s ", Yn(c->lqaEnabled));
  Display_Print("%s ", Yn(c->pollingEnabled));
  Display_Print("%s ", Yn(c->gpsEnabled));
  Display_Print("%.*s ", static_cast<int>(sizeof c->motdText), c->motdText);
  switch (c->radioType) {
    case 6: Display_Print("IC706 "); break;
    case 53: Display_Print("TS850 "); break;
    case 63: Display_Print("SG2000 "); break;
    default: Display_Print("UNKNOWN "); break;
  }
  Display_Print(" ]\n");
}

// Silent outside list mode 0, so callers can call it without testing the mode themselves.
void Display_ChannelHeader() {
  if (Display_GetListMode() != 0) return;
  Display_Print("ID RX FREQ    MODE TX FREQ    MODE T/R GRPS SND SELF            ANT PWR USE KEY SND\n");
  Display_Print("-- --------------- --------------- --- ---- --- --------------- --- --- --- --- ---\n");
}

void Display_ChannelRow(const ChannelRecord *r) {
  if (!r) return;
  if (r->inUse != 1) {
    Display_NotInUse();
    return;
  }
  if (Display_GetListMode() == 2) {
    Display_Print("[ C %.2d ", r->number);
    return;
  }
  // The groups print as a hexadecimal mask in which bit n stands for group n: 0005 means groups 0
  // and 2. The casts to long make the arguments match %ld whatever integer type the record uses.
  Display_Print("%.2d %-9ldHz %s %-9ldHz %s %s %.4X %.3d %-15s %.3d %.3d  %s  %.3X %c\n", r->number,
                static_cast<long>(r->rxFrequency), Display_ModeName(r->rxMode),
                static_cast<long>(r->txFrequency), Display_ModeName(r->txMode),
                Display_UsageName(r->usage), static_cast<unsigned>(r->scanGroups), r->soundCountdown,
                OwnName(r->selfAddress).c_str(), r->antenna, r->power, Display_ChannelUseName(r->use),
                static_cast<unsigned>(r->lpKey), ' ');
}

// Prints one page of at most 16 used channels, beginning at start. Nothing is returned, so a
// caller that wants the next page has to choose the next start itself.
void Display_ListChannels(int start) {
  // Numbers from outside are checked as unsigned: a negative one is too large.
  if (static_cast<unsigned>(start) > 100) return;
  Display_ChannelHeader();
  int rows = 0;
  for (int ch = start; ch <= 100 && rows < 16; ++ch) {
    const ChannelRecord *r = Db_GetChannel(ch);
    // Unused channels are skipped here because Display_ChannelRow would print a notice for each of
    // them. They do not count towards the 16 rows.
    if (!r || r->inUse != 1) continue;
    Display_ChannelRow(r);
    ++rows;
  }
  Display_Print("\n");
}

void Display_ListGroupChannels() {
  Display_ChannelHeader();
  // Keeps the shift below 32, since shifting a 32-bit value by its width or more is undefined. The
  // cast comes first so that a negative group cannot give a negative remainder.
  unsigned bit = static_cast<unsigned>(Db_GetConfig()->currentScanGroup) % 32;
  for (int ch = 1; ch <= 100; ++ch) {
    const ChannelRecord *r = Db_GetChannel(ch);
    if (!r || r->inUse != 1) continue;
    if ((static_cast<uint32_t>(r->scanGroups) >> bit) & 1u) Display_ChannelRow(r);
  }
}

void Display_OtherAddressHeader() {
  Display_Print("ID OTHER ADDRESS   TYPE TWR(ms) TT(ms)  DD:HH:MM  CH\n");
  Display_Print("-- --------------- ---- ------- ------- --------  --\n");
}

// Each reading packs three values into one integer: BER code in bits 0 to 5, SINAD in bits 6 to 11
// and MP in bits 12 to 14. For example 0x23C5 gives BER code 5, SINAD 15 and MP 2.
void Display_LqaCell(const LqaEntry *e) {
  if (!e) return;
  Display_Print("\n        BER    SINAD    MP    AGE\n");
  // Both formats are used by the same print call below, so each must keep taking four strings in
  // the same order. The OWN row shows the reported pair, the OTHER row the measured pair.
  struct Reading {
    const char *format;
    int32_t value;
    int32_t age;
  } readings[] = {
      {"OWN     %.2s       %.2s     %.2s    %s\n", e->reported, e->reportedAge},
      {"OTHER   %.2s       %.2s     %.2s    %s\n", e->measured, e->measuredAge},
  };
  for (const Reading &r : readings) {
    int sinad = (r.value >> 6) & 0x3F, mp = (r.value >> 12) & 0x7;
    // The blank after each number pads single digits, and %.2s in the row format then cuts the
    // text to two characters: "5 " stays as it is and "15 " becomes "15". SINAD 49 and MP 7 print
    // as a dash instead of a number.
    char sinadText[16], mpText[16];
    if (sinad == 49)
      std::snprintf(sinadText, sizeof sinadText, "- ");
    else
      std::snprintf(sinadText, sizeof sinadText, "%d ", sinad);
    if (mp == 7)
      std::snprintf(mpText, sizeof mpText, "- ");
    else
      std::snprintf(mpText, sizeof mpText, "%d ", mp);
    std::string ber = AleUtil_BerText(r.value & 0x3F);
    Display_Print(r.format, ber.c_str(), sinadText, mpText, Display_FormatAge(r.age));
  }
}

// The token count selects the form: 1 prints the grid of all slots, 3 prints one station's details
// with its link quality on one channel, and other counts print nothing. tokens[1] is the address
// and tokens[2] the channel; tokens[0] is not read.
void Display_ListOtherAddresses(const char *const *tokens, int count) {
  if (count == 1) {
    for (int slot = 0; slot < kDbOtherCount; ++slot) {
      const OtherAddressRecord *o = Db_GetOtherAddress(slot);
      if (o && o->inUse == 1) {
        Display_Print("%.2d ", slot);
        Display_Print("%-15s ", Name(o->name).c_str());
      } else {
        Display_Print("%.2d ............... ", slot);
      }
      if (slot % 4 == 3) Display_Print("\n");
    }
    Display_Print("\n");
    return;
  }
  if (count != 3 || !tokens || !tokens[1] || !tokens[2]) return;
  const OtherAddressRecord *o = Db_FindOtherAddress(tokens[1]);
  if (!o) {
    Display_UnknownOtherAddress(tokens[1]);
    return;
  }
  // Tested after the lookup, so an unknown address is still reported in mode 2 while a known one
  // prints nothing.
  if (Display_GetListMode() == 2) return;
  char *end = nullptr;
  long channel = std::strtol(tokens[2], &end, 10);
  // Rejects text without leading digits and keeps the channel within 0 to 100. The same number
  // indexes o->lqa further down, so this check must stay ahead of that use.
  if (end == tokens[2] || channel < 0 || channel > 100) return;
  const ChannelRecord *ch = Db_GetChannel(static_cast<int>(channel));
  if (!ch) return;
  if (ch->inUse != 1) {
    Display_ChannelNotInUse();
    return;
  }
  Display_OtherAddressHeader();
  // The slot index, not the record's one-byte number, which repeats above 255.
  Display_Print("%.2d ", static_cast<int>(o - Db_GetOtherAddressTable()));
  Display_Print("%-15s ", Name(o->name).c_str());
  Display_Print("%s ", o->learned == 1 ? "  D " : "  S ");
  Display_Print("%-7d ", o->twrMs);
  Display_Print("%-7d ", o->twrtMs);
  Display_Print("%s  ", Display_FormatAge(o->heardMinutes));
  Display_Print("%.2d\n", o->lastChannel);
  Display_Print("\n");
  Display_ChannelHeader();
  Display_ChannelRow(ch);
  Display_Print("\n");
  Display_LqaCell(&o->lqa[channel]);
}

// Mode 0 shows every slot, empty ones included; the other modes print one record for each used
// slot and leave the rest out.
void Display_ListOwnAddresses() {
  int mode = Display_GetListMode();
  for (int slot = 0; slot < kDbOwnCount; ++slot) {
    const OwnAddressRecord *own = Db_GetOwnAddress(slot);
    bool inUse = own && own->inUse == 1;
    if (mode == 0) {
      GridCell(slot, inUse, inUse ? Name(own->name) : std::string());
      if (slot % 4 == 3) Display_Print("\n");
    } else if (inUse) {
      Display_Print("[ S %.2d %s ]\n", own->number, Name(own->name).c_str());
    }
  }
}

void Display_PrintNet(const NetAddressRecord *net) {
  if (!net) return;
  if (net->inUse != 1) {
    Display_NotInUse();
    return;
  }
  int members = MemberCount(net);
  if (Display_GetListMode() == 2) {
    Display_Print("[ N %.2d ", net->number);
    Display_Print("%s ", Name(net->name).c_str());
    // The record has kDbNetMembers member places whatever the count, with "!" filling the unused
    // ones: a net of two members prints two names and then marks. The entry at selfPosition is
    // looked up in the own address book, the others in the other address book.
    for (int i = 0; i < kDbNetMembers; ++i) {
      if (i >= members)
        Display_Print("! ");
      else if (i == net->selfPosition)
        Display_Print("%s ", OwnName(net->members[i]).c_str());
      else
        Display_Print("%s ", OtherName(net->members[i]).c_str());
    }
    Display_Print("]\n");
    return;
  }
  Display_Print("NET  [%-.2d] : %-15s \n", net->number, Name(net->name).c_str());
  Display_Print("Slot [00] : \n");
  // Becomes true only if selfPosition falls among the listed members. The Self line below depends
  // on it, since it uses selfPosition as an index into members.
  bool selfListed = false;
  for (int i = 0; i < members; ++i) {
    bool self = i == net->selfPosition;
    selfListed = selfListed || self;
    std::string name = self ? OwnName(net->members[i]) : OtherName(net->members[i]);
    // Member slots are numbered from 1 for the operator, because slot 00 is the blank line printed
    // above.
    Display_Print("Slot [%-.2d] : %-15s\n", i + 1, name.c_str());
  }
  if (selfListed)
    Display_Print("Self [%-.2d] : %-15s\n", net->members[kDbNetMembers],
                  OwnName(net->members[net->selfPosition]).c_str());
}

// Outside mode 0 the used nets go through Display_PrintNet, which prints the long form in mode 1
// and the compact record in mode 2.
void Display_ListNets() {
  int mode = Display_GetListMode();
  for (int slot = 0; slot < kDbNetCount; ++slot) {
    const NetAddressRecord *net = Db_GetNetAddress(slot);
    bool inUse = net && net->inUse == 1;
    if (mode == 0) {
      GridCell(slot, inUse, inUse ? Name(net->name) : std::string());
      if (slot % 4 == 3) Display_Print("\n");
    } else if (inUse) {
      Display_PrintNet(net);
    }
  }
}

void Display_ListLpKeys() {
  Display_Print("ID   KEY            APP LEVEL\n");
  Display_Print("--   ---            ---------\n");
  static const char *const kLevels[] = {"AL0 ", "AL1 ", "AL2 ", "AL3 ", "AL4 "};
  for (int slot = 0; slot < kDbLpKeyCount; ++slot) {
    const LpKeySlot *key = Db_GetLpKey(slot);
    Display_Print("%.2d   ", slot);
    // The key itself is never shown.
    Display_Print("**************");
    // Bit n of levels stands for level ALn: a value of 5 prints AL0 and AL2. An unset level, or a
    // slot without a record, still prints the separating blank.
    for (int level = 0; level < 5; ++level)
      Display_Print(" %s", key && ((key->levels >> level) & 1) ? kLevels[level] : "");
    Display_Print("\n");
  }
}

void Display_ListAll() {
  // Stands for the command word; passed with a count of 1, it selects the grid form of
  // Display_ListOtherAddresses.
  static const char *const kOther[] = {"OTHER"};
  Display_PrintStatus();
  Display_ListGroupChannels();
  Display_ListOtherAddresses(kOther, 1);
  Display_ListOwnAddresses();
  Display_ListNets();
}

// Restores the starting value, so each test sees the change reports of a fresh process.
void Display_ListingsResetForTest() { lastShownState.store(0); }
