#include "radio/drivers/yaesu_ascii.h"

#include <cstring>
#include <iterator>

#include "core/db/db.h"
#include "core/display/display.h"
#include "radio/command_queue.h"
#include "radio/drivers/driver_frame.h"
#include "radio/models.h"

namespace yaesu_ascii {

// The copies, as bits of a command's holder mask.
enum : uint8_t { kFt2000 = 1, kFt950 = 2, kFtdx9000 = 4, kFtdx5000 = 8, kFt450 = 16 };
constexpr uint8_t kAll = kFt2000 | kFt950 | kFtdx9000 | kFtdx5000 | kFt450;
constexpr uint8_t kNotFt450 = kAll & ~kFt450;
constexpr uint8_t kFt2000Like = kFt2000 | kFt950 | kFt450;  // the FT-2000, FT-950 and FT-450 forms
constexpr uint8_t kFt2000Only = kFt2000 | kFt950;
constexpr uint8_t kFtdx = kFtdx9000 | kFtdx5000;

// One mode character per mode code 0..22; codes beyond send LSB's.
using ModeChars = char[23];

struct Copy {
  uint8_t bit;
  const ModeChars* modes;  // of "MD0"
};

// The "MD0" mode characters: the FT-2000 column (FT-2000, FT-950, FTDX-9000,
// FTDX-5000, and "MD1" of every copy) and the FT-450's. The data modes go
// out as their sideband where a column has no data mode of its own.
constexpr ModeChars kFt2000Modes = {'1', '2', '3', '4', '1', '5', '6', '1', '7', '1', '9', '1',
                                    '1', 'D', '1', '1', '8', 'B', '1', '1', '1', '1', '2'};
constexpr ModeChars kFt450Modes = {'1', '2', '3', '4', '1', '5', '6', '1', '7', '1', '9', '1',
                                   '1', 'D', '1', '1', '1', 'B', '1', '1', '1', '8', 'C'};

// A command: its builder name, its layout and the copies that hold it.
// Layout: the text to send, with one field per argument in braces:
// {<argument><kind>[<width>]}. Kinds: d digits (width n, value below 10^n),
// f frequency (8 digits, below 100 MHz), F frequency of 9 digits, l level
// (3 digits, 0..255), m and M mode character (the copy's "MD0" column, the
// FT-2000 column), b flag, i inverted flag, c a printable character, k a
// choice 0..width, L filter code, w memory mode code, o "0" for 1 else "1".
struct Command {
  const char* name;
  const char* layout;
  uint8_t copies;
};

constexpr Command Fixed(const char* text, uint8_t copies) { return {text, text, copies}; }

constexpr Command kCommands[] = {
    // Reached by radio control.
    {"FA", "FA{1f};", kAll},
    {"MD0", "MD0{1m};", kAll},
    {"AG0", "AG0{1l};", kAll},
    Fixed("TX1;", kAll),
    Fixed("TX0;", kAll),
    // Without arguments, in all five copies.
    Fixed("FA;", kAll), Fixed("FB;", kAll), Fixed("AG0;", kAll), Fixed("AG0000;", kAll), Fixed("BC;", kAll),
    Fixed("BC01;", kAll), Fixed("BC00;", kAll), Fixed("BD0;", kAll), Fixed("BU0;", kAll), Fixed("BY;", kAll),
    Fixed("BY01;", kAll), Fixed("BY00;", kAll), Fixed("BY11;", kAll), Fixed("BY10;", kAll), Fixed("AM;", kAll),
    Fixed("CH0;", kAll), Fixed("DA;", kAll), Fixed("DN;", kAll), Fixed("FT;", kAll), Fixed("GT0;", kAll),
    Fixed("GT00;", kAll), Fixed("GT01;", kAll), Fixed("GT03;", kAll), Fixed("GT02;", kAll), Fixed("GT04;", kAll),
    Fixed("IF;", kAll), Fixed("AI;", kAll), Fixed("AI1;", kAll), Fixed("AI0;", kAll), Fixed("FL;", kAll),
    Fixed("FL009007;", kAll), Fixed("FL007010;", kAll), Fixed("DL100;", kAll), Fixed("DL101;", kAll),
    Fixed("DL102;", kAll), Fixed("DL000;", kAll), Fixed("DT1;", kAll), Fixed("DT0;", kAll), Fixed("ID;", kAll),
    Fixed("LK;", kAll), Fixed("NB01;", kAll), Fixed("NB00;", kAll), Fixed("NR0;", kAll), Fixed("AM0;", kAll),
    Fixed("AM1;", kAll), Fixed("MX;", kAll), Fixed("MX1;", kAll), Fixed("MX0;", kAll), Fixed("BC1;", kAll),
    Fixed("BC2;", kAll), Fixed("BC0;", kAll), Fixed("PT;", kAll), Fixed("PA;", kAll), Fixed("PA1;", kAll),
    Fixed("PA0;", kAll), Fixed("SH;", kAll), Fixed("SL;", kAll), Fixed("FW;", kAll), Fixed("IS;", kAll),
    Fixed("PS1;", kAll), Fixed("PS0;", kAll), Fixed("RG1;", kAll), Fixed("PC;", kAll), Fixed("RT1;", kAll),
    Fixed("RT0;", kAll), Fixed("RC;", kAll), Fixed("RD;", kAll), Fixed("RU;", kAll), Fixed("SP1;", kAll),
    Fixed("SP0;", kAll), Fixed("SC1;", kAll), Fixed("SC0;", kAll), Fixed("SH00;", kAll), Fixed("SL00;", kAll),
    Fixed("SB1;", kAll), Fixed("SB0;", kAll), Fixed("PR;", kAll), Fixed("PR1;", kAll), Fixed("PR0;", kAll),
    Fixed("PL;", kAll), Fixed("VB00;", kAll), Fixed("SM;", kAll), Fixed("VR;", kAll), Fixed("XT1;", kAll),
    Fixed("XT0;", kAll), Fixed("RG;", kAll), Fixed("RG0125;", kAll), Fixed("RG0255;", kAll), Fixed("UP;", kAll),
    Fixed("EQ1;", kAll), Fixed("EQ0;", kAll),
    // Without arguments, not in the FT-450 copy.
    Fixed("AG1;", kNotFt450), Fixed("AG1000;", kNotFt450), Fixed("BC11;", kNotFt450), Fixed("BC10;", kNotFt450),
    Fixed("BD1;", kNotFt450), Fixed("BU1;", kNotFt450), Fixed("FR;", kNotFt450), Fixed("GT1;", kNotFt450),
    Fixed("GT10;", kNotFt450), Fixed("GT11;", kNotFt450), Fixed("GT13;", kNotFt450), Fixed("GT12;", kNotFt450),
    Fixed("GT14;", kNotFt450), Fixed("NB0;", kNotFt450), Fixed("NB1;", kNotFt450), Fixed("NB02;", kNotFt450),
    Fixed("NB11;", kNotFt450), Fixed("NB10;", kNotFt450), Fixed("NL0;", kNotFt450), Fixed("NL1;", kNotFt450),
    Fixed("NR1;", kNotFt450),
    // The FT-2000 forms (FT-2000, FT-950, FT-450) and the FTDX ones.
    Fixed("AC001;", kFt2000Like), Fixed("AC000;", kFt2000Like), Fixed("AC002;", kFt2000Like),
    Fixed("BP00;", kFt2000Like), Fixed("BP01;", kFt2000Like), Fixed("EK;", kFt2000Like), Fixed("NR01;", kFt2000Like),
    Fixed("NR00;", kFt2000Like), Fixed("NR11;", kFt2000Only), Fixed("NR10;", kFt2000Only), Fixed("AC1;", kFtdx),
    Fixed("AC0;", kFtdx), Fixed("AC2;", kFtdx), Fixed("BP0;", kFtdx), Fixed("BP1;", kFtdx), Fixed("NR;", kFtdx),
    Fixed("NB;", kFt450),
    // With arguments.
    {"FB", "FB{1f};", kAll},
    {"MD1", "MD1{1M};", kNotFt450},
    {"AG1", "AG1{1d3};", kNotFt450},
    {"BP01", "BP01{1d3};", kFt2000Like},
    {"BP0", "BP0{1d3};", kFtdx},
    {"BP1", "BP1{1d3};", kFtdx},
    {"BS", "BS{1c}{2c};", kFt2000Like},
    {"DA", "DA{1d2}{2d2};", kAll},
    {"DA char", "DA{1c};", kAll},
    {"DS", "DS{1c};", kFt2000Like},
    {"ED", "ED{1c}{2d2};", kFt2000Like},
    {"EU", "EU{1c}{2d2};", kFt2000Like},
    {"FK", "FK{1c};", kFt2000Like},
    {"FS", "FS{1c};", kFt2000Like},
    {"FR", "FR{1k2};", kNotFt450},
    {"FT", "FT{1k2};", kAll},
    {"RM", "RM{1k3};", kAll},
    {"FL", "FL{1L}{2L};", kAll},
    {"IS0+", "IS0+{1d4};", kAll},
    {"IS0-", "IS0-{1d4};", kAll},
    {"IS1+", "IS1+{1d4};", kFtdx},
    {"IS1-", "IS1-{1d4};", kFtdx},
    {"IS", "IS{1d4};", kAll},
    {"FW", "FW{1d4};", kAll},
    {"NL0", "NL0{1d3};", kNotFt450},
    {"NL1", "NL1{1d3};", kNotFt450},
    {"RG0", "RG0{1d3};", kAll},
    {"PC", "PC{1d3};", kAll},
    {"PR", "PR{1d3};", kAll},
    {"PT", "PT{1d2};", kAll},
    {"SH", "SH{1d2};", kAll},
    {"SL", "SL{1d2};", kAll},
    {"VB", "VB{1d2};", kAll},
    {"TN", "TN{1d2};", kAll},
    {"MC", "MC {1d2};", kAll},
    {"MR", "MR{2b} {1d2};", kAll},
    {"LK", "LK{1i};", kAll},
    {"MX", "MX{1i};", kAll},
    {"RT", "RT{1i};", kAll},
    {"SC", "SC{1i};", kAll},
    {"XT", "XT{1i};", kAll},
    // Memory write: flag, blank, channel, "00", frequency, mode, flag, the
    // inverted "is 1" of argument 6, two digits, blank.
    {"MW", "MW{1b} {2d2}00{3F}{4w}{5b}{6o}{7d2} ;", kAll},
};

}  // namespace yaesu_ascii

using namespace yaesu_ascii;

constexpr Copy kYaesuAsciiFt450 = {kFt450, &kFt450Modes};
constexpr Copy kYaesuAsciiFt2000 = {kFt2000, &kFt2000Modes};
constexpr Copy kYaesuAsciiFtdx9000 = {kFtdx9000, &kFt2000Modes};
constexpr Copy kYaesuAsciiFt950 = {kFt950, &kFt2000Modes};
constexpr Copy kYaesuAsciiFtdx5000 = {kFtdx5000, &kFt2000Modes};

namespace {

constexpr int kMaxCommand = 49;  // a command slot's payload

const Copy* CopyOf(const RadioModel& row) {
  return row.family == FAMILY_YAESU_ASCII ? static_cast<const Copy*>(row.driver.family) : nullptr;
}

char ModeChar(const ModeChars& column, long long mode) {
  return mode >= 0 && mode < static_cast<long long>(std::size(column)) ? column[mode] : '1';
}

// The memory write's mode codes; no other code has a character there.
char MemoryModeChar(long long mode) {
  switch (mode) {
    case MODE_LSB: return '1';
    case MODE_USB: return '2';
    case MODE_CW: return '3';
    case MODE_FM: return '4';
    case MODE_AM: return '5';
    case MODE_FSK: return '6';
    case MODE_CWR: return '7';
    case MODE_FSKR: return '9';
    default: return 0;
  }
}

constexpr const char* kFilterCodes[] = {"000", "002", "003", "005", "007", "009", "010"};

// A value the command's field cannot carry is not sent; with command
// tracing on the console says so.
void Refused(const RadioModel& row, const char* name, bool frequency, int argument, long long value) {
  if (!Db_IsTraceCommands()) return;
  const char* who = row.prefix ? row.prefix : "?";
  if (frequency)
    Display_Print("[%s][%s][%s frequency %lld Hz does not fit the radio's field: not sent]\n", Display_TimeStamp(),
                  Display_ChannelLabel(Db_GetCurrentChannel()), who, value);
  else
    Display_Print("[%s][%s][%s %s argument %d (%lld) does not fit the radio's field: not sent]\n",
                  Display_TimeStamp(), Display_ChannelLabel(Db_GetCurrentChannel()), who, name, argument + 1, value);
}

// Writes the command's bytes into out; its length, or -1 with the refused
// argument's position in bad.
int Format(const Copy& copy, const Command& cmd, const long long* args, int count, uint8_t* out, int* bad) {
  int n = 0;
  auto put = [&](char c) {
    if (n < kMaxCommand) out[n] = static_cast<uint8_t>(c);
    ++n;
  };
  for (const char* p = cmd.layout; *p; ++p) {
    if (*p != '{') {
      put(*p);
      continue;
    }
    const int index = p[1] - '1';
    const char kind = p[2];
    int width = 0;
    p += 3;
    while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
    // *p is the closing brace.
    *bad = index;
    if (index < 0 || index >= count) return -1;
    const long long v = args[index];
    uint8_t digits[12];
    switch (kind) {
      case 'd':
      case 'f':
      case 'F':
      case 'l': {
        const int w = kind == 'f' ? 8 : kind == 'F' ? 9 : kind == 'l' ? 3 : width;
        const long long limit = kind == 'l' ? 256 : [&] {
          long long l = 1;
          for (int i = 0; i < w; ++i) l *= 10;
          return l;
        }();
        if (v < 0 || v >= limit) return -1;
        DriverFrame_PutDecimal(digits, static_cast<uint32_t>(v), w);
        for (int i = 0; i < w; ++i) put(static_cast<char>(digits[i]));
        break;
      }
      case 'm': put(ModeChar(*copy.modes, v)); break;
      case 'M': put(ModeChar(kFt2000Modes, v)); break;
      case 'b': put(v != 0 ? '1' : '0'); break;
      case 'i': put(v != 0 ? '0' : '1'); break;
      case 'o': put(v == 1 ? '0' : '1'); break;
      case 'c': {
        // Only a printable character other than the terminator keeps the
        // command one command.
        const unsigned char c = static_cast<unsigned char>(v & 0xFF);
        if (c < 0x20 || c > 0x7E || c == ';') return -1;
        put(static_cast<char>(c));
        break;
      }
      case 'k':
        if (v < 0 || v > width) return -1;
        put(static_cast<char>('0' + v));
        break;
      case 'L':
        if (v < 0 || v >= static_cast<long long>(std::size(kFilterCodes))) return -1;
        for (const char* f = kFilterCodes[v]; *f; ++f) put(*f);
        break;
      case 'w': {
        const char c = MemoryModeChar(v);
        if (!c) return -1;
        put(c);
        break;
      }
      default: return -1;
    }
  }
  *bad = -1;
  return n <= kMaxCommand ? n : -1;
}

// The kind of the field of argument index (frequencies of both widths as 'f').
char FieldKind(const Command& cmd, int index) {
  for (const char* p = std::strchr(cmd.layout, '{'); p; p = std::strchr(p + 1, '{'))
    if (p[1] - '1' == index) return p[2] == 'F' ? 'f' : p[2];
  return 0;
}

const Command* Find(const Copy& copy, const char* name) {
  for (const Command& c : kCommands)
    if ((c.copies & copy.bit) && std::strcmp(c.name, name) == 0) return &c;
  return nullptr;
}

bool Send(const RadioModel& row, uint8_t* slot, const char* name, const long long* args, int count) {
  const Copy* copy = CopyOf(row);
  const Command* cmd = copy ? Find(*copy, name) : nullptr;
  if (!cmd) return false;
  uint8_t bytes[kMaxCommand];
  int bad = -1;
  const int n = Format(*copy, *cmd, args, count, bytes, &bad);
  if (n < 0) {
    const bool known = bad >= 0 && bad < count;
    const bool frequency = known && FieldKind(*cmd, bad) == 'f';
    Refused(row, name, frequency, bad, known ? args[bad] : 0);
    return false;
  }
  if (!slot) slot = Radio_NextCommandSlot();
  std::memcpy(slot, bytes, static_cast<size_t>(n));
  Radio_SendCommand(slot, n);
  return true;
}

template <const char* Name>
void Plain(const OpCall& c) {
  if (c.model) Send(*c.model, c.slot, Name, nullptr, 0);
}

template <const char* Name>
void WithValue(const OpCall& c) {
  const long long v = c.arg[0].value;
  if (c.model) Send(*c.model, c.slot, Name, &v, 1);
}

constexpr char kFa[] = "FA", kMd0[] = "MD0", kAg0[] = "AG0", kTx1[] = "TX1;", kTx0[] = "TX0;";

}  // namespace

bool YaesuAscii_Send(int radioType, uint8_t* slot, const char* name, std::initializer_list<long long> args) {
  if (!name) return false;
  return Send(Radio_Model(radioType), slot, name, args.begin(), static_cast<int>(args.size()));
}

int YaesuAscii_CommandCount(int radioType) {
  const Copy* copy = CopyOf(Radio_Model(radioType));
  if (!copy) return 0;
  int n = 0;
  for (const Command& c : kCommands) n += (c.copies & copy->bit) != 0;
  return n;
}

const char* YaesuAscii_CommandName(int radioType, int index) {
  const Copy* copy = CopyOf(Radio_Model(radioType));
  if (!copy) return nullptr;
  for (const Command& c : kCommands)
    if ((c.copies & copy->bit) && index-- == 0) return c.name;
  return nullptr;
}

constexpr FamilyOps kYaesuAsciiOps = MakeFamilyOps(
    "Yaesu ASCII",
    {
        {RadioOp::SetFrequency, WithValue<kFa>},
        {RadioOp::SetMode, WithValue<kMd0>},
        {RadioOp::SetVolume, WithValue<kAg0>},
        {RadioOp::PttOn, Plain<kTx1>},
        {RadioOp::PttOff, Plain<kTx0>},
        // Any reply releases the command in flight; none is read.
        {RadioOp::OnReply, [](const OpCall&) { Radio_CommandAcknowledged(); }},
    });
