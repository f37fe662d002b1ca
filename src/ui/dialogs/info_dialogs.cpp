/*
 * Turns records of the station database into fixed-column text and shows it in read-only dialogs.
 * Each dialog's BuildText calls one of the InfoDlg functions, which read the database and return a
 * string with CR LF line ends, without touching a widget. CInfoTextDlg::OnInitDialog fetches that
 * string once, drops the carriage returns and puts the rest into the edit, so later database
 * changes do not appear in an open dialog. An address dialog shows the whole book unless
 * SetAddress was called before it opens.
 */
#include "ui/dialogs/info_dialogs.h"

#ifdef KESTREL_HAVE_QT
#include <QFont>
#include <QPlainTextEdit>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ale/word/aqc_text.h"
#include "ale/link/link_sm.h"
#include "ale/link/lqa_rank.h"
#include "core/ale_chars.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/display/listings.h"
#include "ui/dialogs/channel_dialogs.h"

namespace {
constexpr char kEol[] = "\r\n";

// The constructor passes the row count as a literal 2, so a row added here needs that number
// changed too.
const fw::ControlSpec kInfo[] = {
    {IDC_INFO_TEXT, fw::CTL_MULTIEDIT, "", 8, 8, 620, 380, fw::CTL_READONLY},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 282, 396, 72, 24, fw::CTL_DEFAULT},
};

// Formats into a fixed buffer, so one call appends at most 255 characters and silently cuts the
// rest. Text that may be longer has to be appended with += instead. The attribute lets the
// compiler check the arguments against the format.
void Add(std::string *out, const char *format, ...) __attribute__((format(printf, 2, 3)));
void Add(std::string *out, const char *format, ...) {
  char buf[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  out->append(buf);
}

// The length is bounded because a name may fill its field without a terminating zero.
std::string Name(const char *field) { return std::string(field, strnlen(field, kDbNameSize)); }

// A reading packs three values: bits 0 to 5, bits 6 to 11 and bits 12 to 14. For example 13573
// gives BER 5, SINAD 20 and multipath 3.
int Ber(int reading) { return reading & 0x3F; }
int Sinad(int reading) { return (reading >> 6) & 0x3F; }
int Multipath(int reading) { return (reading >> 12) & 0x7; }

// "%d " of a value, or "- " when the reading holds none.
std::string ValueOrDash(int value, int none) { return value == none ? "- " : std::to_string(value) + " "; }

// Four slots to a line, a free slot shown as dots.
std::string SlotListing(int count, const char *(*nameOf)(int)) {
  // The result of nameOf is used up before the next call, because the callers return a pointer
  // into a string they reuse. The line break follows slots 3, 7, 11 and so on, so a count that is
  // not a multiple of four leaves the last line without an end.
  std::string out;
  for (int i = 0; i < count; ++i) {
    const char *name = nameOf(i);
    if (name != nullptr) Add(&out, "%.2d %-15s ", i, name);
    else Add(&out, "%.2d ............... ", i);
    if (i % 4 == 3) out += kEol;
  }
  return out;
}

void LqaMatrix(std::string *out, const OtherAddressRecord &o) {
  // The 53 characters are a three-character row label and ten cells of five. The cells stay
  // aligned as long as the SINAD text is two characters wide.
  const std::string rule(53, '-');
  *out += rule + kEol;
  *out += "     0    1    2    3    4    5    6    7    8    9  ";
  *out += kEol;
  *out += rule + kEol;
  for (int r = 0; r < 10; ++r) {
    std::string cells;
    for (int c = 0; c < 10; ++c) {
      // Rows are the tens and columns the units of the channel number: channel 37 stands in row 3,
      // column 7.
      const int ch = 10 * r + c;
      const ChannelRecord *rec = Db_GetChannel(ch);
      // The order of the tests matters: A marks a channel without a record in use, N one in use
      // but outside the scan group. A value is printed for the remaining channels.
      if (rec == nullptr || rec->inUse != 1) cells += "  A  ";
      else if (Db_ChannelInScanGroup(ch)) cells += std::string(" ") + AleUtil_LqaValueText(Sinad(o.lqa[ch].measured)) + "  ";
      else cells += "  N  ";
    }
    Add(out, "%d  %s ", r, cells.c_str());
    *out += kEol;
  }
  *out += rule + kEol;
}

void Rankings(std::string *out, const OtherAddressRecord &o) {
  char name[kDbNameSize];
  // The ranking call takes non-const pointers, so it gets a local copy with a forced terminator
  // rather than the record's own field.
  std::memcpy(name, o.name, sizeof name);
  name[kDbNameSize - 1] = '\0';
  char *addresses[1] = {name};
  ScanListEntry list[kScanListSize] = {};
  int size = 0;
  // On failure or an empty ranking nothing is added, not even the heading.
  if (Lqa_RankChannelsForCall(addresses, 1, list, &size) != 0 || size <= 0) return;
  *out += "Channel Rankings";
  *out += kEol;
  *out += "----------------";
  *out += kEol;
  for (int i = 0; i < size && i < kScanListSize; ++i) {
    Add(out, "%.2d ", list[i].channel);
    if (i % 20 == 19) *out += kEol;
  }
  *out += kEol;
}

// The caller must have checked the channel, which indexes the readings directly.
void LqaCell(std::string *out, const OtherAddressRecord &o, int channel) {
  const LqaEntry &e = o.lqa[channel];
  Add(out, "%sLQA Cell for Channel %d%s%s", kEol, channel, kEol, kEol);
  *out += "        BER    SINAD    MP    AGE";
  *out += kEol;
  // The %.2s fields cut each text to two characters, which keeps the columns in place: a SINAD of
  // 23 arrives as "23 " and prints as "23", while 5 keeps its blank. SINAD 49 and multipath 7
  // count as no reading and print as a dash.
  const struct {
    const char *format;
    int reading, age;
  } rows[] = {{"OWN     %.2s       %.2s     %.2s    %s", e.reported, e.reportedAge},
              {"OTHER   %.2s       %.2s     %.2s    %s", e.measured, e.measuredAge}};
  for (const auto &row : rows) {
    const std::string ber = AleUtil_BerText(Ber(row.reading));
    const std::string sinad = ValueOrDash(Sinad(row.reading), 49);
    const std::string mp = ValueOrDash(Multipath(row.reading), 7);
    Add(out, row.format, ber.c_str(), sinad.c_str(), mp.c_str(), Display_FormatAge(row.age));
    *out += kEol;
  }
}
}  // namespace

std::string InfoDlg_AddressText(int slot, int channel) {
  if (slot < 0) {
    return SlotListing(kDbOtherCount, [](int i) -> const char * {
      // Static, so that the returned pointer stays valid after the lambda ends; the next call on
      // the same thread overwrites it.
      static thread_local std::string name;
      const OtherAddressRecord *o = Db_GetOtherAddress(i);
      if (o == nullptr || o->inUse != 1) return nullptr;
      name = Name(o->name);
      return name.c_str();
    });
  }
  const OtherAddressRecord *o = Db_GetOtherAddress(slot);
  if (o == nullptr) return std::string();
  std::string out;
  out += "ID OTHER ADDRESS   TYPE TWR(ms) TT(ms)  DD:HH:MM  CH";
  out += kEol;
  out += "-- --------------- ---- ------- ------- --------  --";
  out += kEol;
  Add(&out, "%.2d %-15s %s %-7d %-7d %s  %.2d", slot, Name(o->name).c_str(), o->learned == 1 ? "  D " : "  S ",
      static_cast<int>(o->twrMs), static_cast<int>(o->twrtMs), Display_FormatAge(o->heardMinutes), o->lastChannel);
  out += kEol;
  LqaMatrix(&out, *o);
  Rankings(&out, *o);
  // The range test comes first because the channel goes on to index the readings.
  if (channel >= 0 && channel < kDbChannelCount && Db_ChannelInScanGroup(channel)) LqaCell(&out, *o, channel);
  return out;
}

std::string InfoDlg_AmdText() {
  const AmdStoreEntry *store = Db_GetAmdStore();
  if (store == nullptr) return " ERROR!";
  std::string out;
  const int next = Db_GetAmdNextIndex();
  // Printing starts at the next index and wraps round, so the slot just before it comes last: with
  // next at 3 the order is 3, 4 up to the end, then 0, 1, 2. An index out of range falls back to
  // 0.
  const int start = next >= 0 && next < kDbAmdCount ? next : 0;
  for (int i = 0; i < kDbAmdCount; ++i) {
    const AmdStoreEntry &e = store[(start + i) % kDbAmdCount];
    if (e.valid != 1) continue;
    const size_t length = strnlen(e.text, sizeof e.text);
    // The cast is needed because a plain char may be signed, and 0x80 would then compare as -128.
    // Coded texts get no CRC mark below.
    const bool coded = length > 0 && static_cast<unsigned char>(e.text[0]) == 0x80;
    const std::string message = AqcText_AmdText(e.text, length);
    const std::string when = Display_FormatDateTime(e.received);
    Add(&out, "[%s][CH %.2d][%-15s][%s]", when.c_str(), static_cast<int>(e.channel), Name(e.sender).c_str(),
        message.c_str());
    if (!coded && e.crcState == 3) out += "[CRC BAD]";
    out += kEol;
  }
  return out.empty() ? " NO AMD HAS BEEN RECEIVED" : out;
}

std::string InfoDlg_OwnText() {
  return SlotListing(kDbOwnCount, [](int i) -> const char * {
    static thread_local std::string name;
    const OwnAddressRecord *o = Db_GetOwnAddress(i);
    if (o == nullptr || o->inUse != 1) return nullptr;
    name = Name(o->name);
    return name.c_str();
  });
}

CInfoTextDlg::CInfoTextDlg(int resourceId, const char *caption, QWidget *parent)
    : fw::Dialog(resourceId, caption, kInfo, 2, 636, 428, parent) {
  // Fixed pitch, so that the columns line up.
  Ctl().Get(IDC_INFO_TEXT)->setFont(Dialogs_FixedFont());
  if (auto *edit = qobject_cast<QPlainTextEdit *>(Ctl().Get(IDC_INFO_TEXT)))
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
}

// The text is built here and not in the constructor, where the derived class's BuildText could not
// yet be called.
bool CInfoTextDlg::OnInitDialog() {
  std::string text = BuildText();
  // The edit shows lines without their carriage returns.
  std::string shown;
  shown.reserve(text.size());
  for (char ch : text)
    if (ch != '\r') shown += ch;
  Ctl().SetText(IDC_INFO_TEXT, shown);
  return fw::Dialog::OnInitDialog();
}

CAddressInformationDlg::CAddressInformationDlg(QWidget *parent)
    : CInfoTextDlg(IDD_ADDRESS_INFORMATION, "Address Information", parent) {}

CAmdReceivedDlg::CAmdReceivedDlg(QWidget *parent) : CInfoTextDlg(IDD_AMD_RECEIVED, "AMD Received ", parent) {}

COwnAddressesDlg::COwnAddressesDlg(QWidget *parent) : CInfoTextDlg(IDD_OWN_ADDRESSES, "Own Addresses ", parent) {}

void InfoDialogs_Register() {
  fw::RegisterDialog(IDD_ADDRESS_INFORMATION, [](QWidget *p) -> fw::Dialog * { return new CAddressInformationDlg(p); });
  fw::RegisterDialog(IDD_AMD_RECEIVED, [](QWidget *p) -> fw::Dialog * { return new CAmdReceivedDlg(p); });
  fw::RegisterDialog(IDD_OWN_ADDRESSES, [](QWidget *p) -> fw::Dialog * { return new COwnAddressesDlg(p); });
}
#endif
