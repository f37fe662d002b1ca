/*
 * Holds the help of the command language as constant tables and builds three texts from them: the
 * summary printed by HELP alone, the page of one verb, and a Markdown reference. Each verb entry
 * points to its list of forms, and the forms use placeholder words explained in the value table.
 * The words of a form changed here change in all three texts. The tables do not drive the
 * interpreter, though: a form added or changed in a verb's handler has to be changed here as well.
 * The functions read constants and keep no state between calls.
 */
#include "station/mmi/mmi_help.h"

#include <algorithm>
#include <cstring>

#include "core/display/display.h"
#include "core/display/event_lines.h"

namespace {

// In the forms below a lower-case word stands for one of these names, and an upper-case word is
// typed as it is. Putting in the examples gives a line to type: the ADD form OTHER address ms ms
// becomes ADD OTHER W1AW 100 100. A new lower-case word in a form needs an entry here, or the
// reference leaves it unexplained. The mask example 4 is bit 2, that is scan group 2. The strings
// land in cells of a Markdown table, so they must not hold a | character.
constexpr MmiHelpValue kValues[] = {
    {"address", "a station's address: 1 to 15 of A-Z 0-9 @ ?", "W1AW"},
    {"own", "one of this station's own addresses (ADD OWN)", "K1ABC"},
    {"net", "a net's address (ADD NET)", "NET1"},
    {"chars", "the one or two characters of a selective call", "A"},
    {"channel", "a channel number (CHANNELS lists them)", "1"},
    {"freq", "a frequency in Hz, 100000 to 60000000", "7100000"},
    {"mode", "LSB USB LSB-D USB-D CW FM FMW AM FSK RTTY CW_R TUNE FSK_R", "USB"},
    {"n", "a whole number (the help of the verb gives its range)", "3"},
    {"mask", "scan groups as a number, bit g for group g", "4"},
    {"ms", "milliseconds", "100"},
    {"seconds", "seconds", "300"},
    {"minutes", "minutes", "30"},
    {"level", "an audio level in percent, 0 to 100", "50"},
    {"text", "a text; in double quotes it keeps blanks and lower case", "HELLO"},
    {"file", "a file name or path (its case is kept)", "cfg.txt"},
    {"name", "a macro name: MACRO/<name>.MAC in the station folder", "TEST"},
    {"verb", "a verb of this list", "ADD"},
    {"command", "a radio command text; in double quotes it keeps blanks and case", "FA;"},
    {"byte", "a byte in hexadecimal", "FE"},
};

// ---- the verbs ----

constexpr MmiHelpForm kAdd[] = {
    {"CHANNELS freq", "a channel on freq, USB, in scan group 1"},
    {"CHANNELS freq mode freq mode", "receive frequency and mode, then transmit frequency and mode"},
    {"OTHER address", "a station to call"},
    {"OTHER address ms ms", "with its reply times TWR and TT"},
    {"OWN address", "an address of this station"},
    {"NET net own address", "a net: its address, then its members"},
};
// Channels go by number here, where ADD takes a frequency.
constexpr MmiHelpForm kDelete[] = {
    {"CHANNELS channel", "removes the channel"},
    {"OTHER address", "removes the station"},
    {"OWN own", "removes an own address"},
    {"NET net", "removes the net"},
};
// Follows Net in mmi.cpp, which looks at no more than the first word after the verb.
constexpr MmiHelpForm kNet[] = {{"", "lists the nets"}, {"net", "shows one net with its members"}};
// A form with empty words stands for the verb typed alone. The interpreter hands OTHER on with all
// its words, so telling the two forms apart is left to the listing.
constexpr MmiHelpForm kOther[] = {{"", "lists the other stations"},
                                  {"address channel", "one station and its link quality on a channel"}};
// Shared by OWN and SELF, which the interpreter sends to the same listing.
constexpr MmiHelpForm kOwn[] = {{"", "lists this station's own addresses"}};
// The interpreter chooses between these by the number of words and reads n with Mmi_Number, so
// CHANNELS 20X counts as CHANNELS 20.
constexpr MmiHelpForm kChannels[] = {{"", "lists the channels of the current scan group"},
                                     {"n", "lists up to 16 channels from channel n"}};
// Shared by ENABLE and DISABLE, so a text names the option and not the direction. Where the two
// verbs are not plain opposites the text has to say so itself, as for AUTO and RESOURCES.
constexpr MmiHelpForm kSwitches[] = {
    {"SCANNING", "scanning"},
    {"SOUNDING", "soundings (TWS)"},
    {"IS", "soundings of the THIS IS kind (TIS)"},
    {"VOICE", "voice detection"},
    {"GPS", "the GPS receiver"},
    {"ALLCALL", "answering allcalls"},
    {"ANYCALL", "answering anycalls"},
    {"POLL", "polling stations whose link quality went stale"},
    {"LQA", "link-quality exchange"},
    {"ECHO", "echo"},
    {"BELLS", "the bell at a link"},
    {"MOTD", "the message of the day"},
    {"LP", "linking protection"},
    {"AUTO", "the compact listings of a remote client (ENABLE also lists everything)"},
    {"TCPECHO", "the console echo to the remote client"},
    {"CHANNELS", "the radio's memory channels"},
    {"RMSBLOCK", "the RMS block of the CAT emulation port"},
    {"RADIOSERVER", "the radio server mode of the CAT emulation port"},
    {"RELEASERADIO1", "releasing radio 1's port with RESOURCES"},
    {"RELEASERADIO2", "releasing radio 2's port with RESOURCES"},
    {"RELEASEALTPTT", "releasing the PTT port with RESOURCES"},
    {"RELEASEOSPREY", "releasing the sound card with RESOURCES"},
    {"RESOURCES", "releases the resources chosen, or takes them back (both verbs)"},
};
constexpr MmiHelpForm kCall[] = {{"address", "calls one station, a net or a group"},
                                 {"address address", "calls several stations as a group"}};
// The text is one word to the scanner: AMD W1AW "MEET ON 7100" has three words, and without the
// quotes it would have five.
constexpr MmiHelpForm kAmd[] = {{"", "lists the AMD messages received"},
                                {"address text", "calls with the AMD text (the last word)"}};
constexpr MmiHelpForm kClear[] = {{"address", "takes the link with the station down"}};
// The text is optional for ALLCALL; ANYCALL has no form with one, here or under SELECTIVE.
constexpr MmiHelpForm kGlobal[] = {{"ALLCALL channel", "an allcall on the channel"},
                                   {"ALLCALL channel text", "with an AMD text"},
                                   {"ANYCALL channel", "an anycall on the channel"}};
// The characters come before the channel: with the example values the second form is SELECTIVE
// ALLCALL A 1 HELLO.
constexpr MmiHelpForm kSelective[] = {{"ALLCALL chars channel", "a selective allcall"},
                                      {"ALLCALL chars channel text", "with an AMD text"},
                                      {"ANYCALL chars channel", "a selective anycall"}};
// For verbs that take no words. One empty form is kept rather than none, so the topic text and the
// reference still show a line to type; the summary shows it as {}.
constexpr MmiHelpForm kAlone[] = {{"", ""}};
// CHANNELS followed by a number tunes, while CHANNELS followed by a word changes a setting of the
// channel named after it: SET CHANNELS 1 against SET CHANNELS RXFREQ 1 7100000. Where 0 has a
// meaning of its own the text gives it in brackets. DTM MODE and DBM MODE describe one shared
// flag, the one Mmi_SendMessageText reads for both kinds of message.
constexpr MmiHelpForm kSet[] = {
    {"GROUP n", "the scan group scanned, 0 to 15"},
    {"CHANNELS channel", "tunes to the channel and stops scanning"},
    {"CHANNELS GROUP channel mask", "adds the channel to scan groups"},
    {"CHANNELS KEYS channel n", "the channel's linking-protection key slot, 0 to 4"},
    {"CHANNELS SELF channel own", "the own address the channel calls with"},
    {"CHANNELS RXMODE channel mode", "the channel's receive mode"},
    {"CHANNELS TXMODE channel mode", "the channel's transmit mode"},
    {"CHANNELS RXFREQ channel freq", "the channel's receive frequency"},
    {"CHANNELS TXFREQ channel freq", "the channel's transmit frequency"},
    {"MYADDRESS own", "the own address used"},
    {"OTHER address", "the TO addresses of the next frame (up to 15)"},
    {"RADIO ICOM", "the radio type IC-706"},
    {"RADIO KENWOOD", "the radio type TS-850"},
    {"RADIO SGC2000", "the radio type SG-2000"},
    {"SERRORS n", "sync errors allowed, 0 to 3"},
    {"SVOTES n", "sync votes, 0 to 48"},
    {"FERRORS n", "frame errors allowed, 0 to 3"},
    {"FVOTES n", "frame votes, 0 to 48"},
    {"SCANNING n", "5: two channels a second, any other number: one"},
    {"INACTIVITY seconds", "the link's inactivity limit TWA (0 none)"},
    {"LQA TIMEOUT minutes", "how long link-quality readings are kept (0 gives 180)"},
    {"SOUNDING minutes", "the sounding interval"},
    {"SOUNDING OFF", "no soundings"},
    {"SOUNDING TWS", "soundings of the THIS WAS kind"},
    {"SOUNDING TIS", "soundings of the THIS IS kind"},
    {"SOUNDING RPT", "position-report soundings"},
    {"PTTD ms", "the delay from PTT to the first tone"},
    {"MOTD text", "the message of the day, up to 90 characters"},
    {"SCL n", "the scanning call length (above 100 taken as 100)"},
    {"DTM RETRIES n", "DTM retries (0 gives 7)"},
    {"DTM MODE ARQ", "DTM and DBM with acknowledgement"},
    {"DTM MODE BROADCAST", "DTM and DBM without"},
    {"DBM RETRIES n", "DBM retries (0 gives 7)"},
    {"DBM MODE ARQ", "the same flag as DTM MODE"},
    {"DBM MODE BROADCAST", "the same flag as DTM MODE"},
    {"RESOUND minutes", "resound after (0 gives 4)"},
    {"TXAL level", "the transmit audio level"},
    {"RXAL level", "the receive audio level"},
    {"MXAL level", "the mixer level"},
    {"REPORT TEXT text", "the manual position-report text"},
    {"REPORT ADR address", "where position reports go"},
    {"TRANSMIT ON", "keys the transmitter (voice)"},
    {"TRANSMIT OFF", "unkeys it"},
};
// Mmi_ExecuteLine answers the first form with MmiHelp_PrintSummary and passes the word of the
// second to Display_HelpTopic.
constexpr MmiHelpForm kHelp[] = {{"", "this summary"}, {"verb", "more on one verb"}};
constexpr MmiHelpForm kSave[] = {{"DATABASE", "writes ALE.DAT now"}};
constexpr MmiHelpForm kLoad[] = {{"DATABASE", "reads ALE.DAT again"},
                                 {"CONFIG file", "runs the MMI lines of the file"}};
// There is no empty form, so the help offers no reset of everything at once.
constexpr MmiHelpForm kReset[] = {
    {"OWN", "empties the own addresses"},
    {"OTHER", "forgets the stations learned (keeps those entered)"},
    {"CHANNELS", "empties the channel table"},
    {"NET", "empties the nets"},
    {"AMD", "empties the AMD store"},
    {"LQA", "forgets every link-quality reading"},
    {"OPTIONS", "every setting back to its default"},
    {"RADIO", "sets the radio up again"},
    {"DISPLAY", "turns the console echo to the remote client on"},
};
// Shared by DTM and DBM. The message lines are gathered by CollectMessageLine in mmi.cpp and are
// no words of the verb, so the one form is empty.
constexpr MmiHelpForm kDtm[] = {{"", "the next lines are a message; a line of a single . sends it"}};
// FS1052 and FTP are not in MmiKeywordTable, so Mmi_ExecuteLine ends such a line with a syntax
// error. The console has to take them itself before a line goes to the interpreter.
constexpr MmiHelpForm kFs1052[] = {
    {"ARQ address", "a text for the station over the FS-1052 data link, acknowledged"},
    {"BRD address", "the same as a broadcast, not acknowledged"},
};
// DBM and FS1052 name the way the file travels here; they are not used as verbs.
constexpr MmiHelpForm kFtp[] = {
    {"DBM address file", "sends the file to the station in DBM messages"},
    {"FS1052 address file", "sends the file over the FS-1052 data link"},
};
// Groups are counted from 1 to 16 here, while SET GROUP takes 0 to 15. The label is one word, so
// 40 m needs its quotes.
constexpr MmiHelpForm kScanGroup[] = {{"n LABEL text", "names scan group n (1 to 16)"}};
// These words are entries of MmiKeywordTable too, so adding one can make a shortened verb
// elsewhere ambiguous. The threshold words carry the ratio times ten: VSWR17 is 1.7:1. The range
// given for FREQ is narrower than that of the freq value, 1800000 to 54000000 against 100000 to
// 60000000, and the example 7100000 fits both.
constexpr MmiHelpForm kLdg[] = {
    {"RESET", "all relays reset"},      {"MANUAL", "manual tuning"},
    {"AUTO", "automatic tuning"},       {"ANT1", "antenna port 1"},
    {"ANT2", "antenna port 2"},         {"BYPASS", "tuner bypassed"},
    {"ACTIVE", "tuner active"},         {"VSWR11", "VSWR threshold 1.1:1"},
    {"VSWR12", "VSWR threshold 1.2:1"}, {"VSWR13", "VSWR threshold 1.3:1"},
    {"VSWR15", "VSWR threshold 1.5:1"}, {"VSWR17", "VSWR threshold 1.7:1"},
    {"VSWR20", "VSWR threshold 2.0:1"}, {"VSWR25", "VSWR threshold 2.5:1"},
    {"VSWR30", "VSWR threshold 3.0:1"}, {"LOZ", "low impedance"},
    {"HIZ", "high impedance"},          {"INDUP", "inductor up"},
    {"INDDN", "inductor down"},         {"CAPUP", "capacitor up"},
    {"CAPDN", "capacitor down"},        {"MEMTUNE", "memory tune"},
    {"FULLTUNE", "full tune"},          {"ALLUPDATE", "report all relay settings"},
    {"VER", "firmware version"},        {"REQ_ARM_CLEAR", "request arm clear"},
    {"REQ_CLEAR_MEM", "request clear memory"}, {"STORE", "store to memory"},
    {"FWDPWR", "forward power"},        {"REFPWR", "reflected power"},
    {"VSWR", "VSWR"},                   {"UPDATEON", "automatic updates on"},
    {"UPDATEOFF", "automatic updates off"}, {"INDSET", "set the inductor"},
    {"CAPSET", "set the capacitor"},    {"REQ_MEM_DUMP", "memory dump"},
    {"FREQ freq", "tunes from memory for freq (1800000 to 54000000)"},
};
// The line ending is a word of its own after the command: with the example value the second form
// is RADCMD FA; CR1.
constexpr MmiHelpForm kRadcmd[] = {
    {"command", "sends the text"},
    {"command CR1", "with a carriage return"},
    {"command LF1", "with a line feed"},
    {"command CR2", "with two carriage returns"},
    {"command LF2", "with two line feeds"},
    {"command LFCR", "with a line feed and a carriage return"},
};
// The second form shows the pattern for more bytes. Each byte is a separate word, so FE FE 66 E0
// 03 FD is six of the 30 allowed.
constexpr MmiHelpForm kHexRadcmd[] = {{"byte", "sends one byte"}, {"byte byte", "sends the bytes (up to 30)"}};
constexpr MmiHelpForm kMacro[] = {{"name", "runs MACRO/<name>.MAC of the station folder"}};
// The example value of ms, 100, has to stay inside this range for the form to give a usable line.
constexpr MmiHelpForm kDelay[] = {{"ms", "waits, 10 to 1000 ms (between lines of a command file)"}};

// Fills two fields of a verb entry at once, the pointer to the forms and their number, so the
// count cannot drift from the list: FORMS(kDelete) gives kDelete, 4. It needs the array itself;
// for a pointer the division would give a wrong number.
#define FORMS(a) a, static_cast<int>(sizeof a / sizeof a[0])

// The order here is the order of the summary and of the reference. The fields are the verb, what
// it does in a few words, its forms with their number, and the notes. The short text carries no
// full stop, because the Markdown adds one. Notes are either empty or end in a newline, because
// nothing is added after them. A verb without notes needs "" and not null, since the first
// character is read.
const MmiHelpVerb kVerbs[] = {
    {"ADD", "adds a channel, a station, an own address or a net", FORMS(kAdd),
     "ADD CHANNELS takes up to 13 fields in this order: receive frequency, receive mode,\n"
     "transmit frequency, transmit mode, scan-group mask, usage (0 RX, 1 TX, 3 both),\n"
     "self (an own address, or - for none), antenna, power, use (0 B, 1 V, 2 D),\n"
     "LP key slot (0 to 4), flags, associated channel. The channel takes the first free slot.\n"
     "A field that does not fit is named in the error and nothing is added.\n"
     "Example: ADD CHANNELS 7100000 USB 7100000 USB 1 3 K1ABC\n"},
    {"DELETE", "removes a channel, a station, an own address or a net", FORMS(kDelete),
     "A name that is not in the book changes nothing.\n"},
    {"CALL", "places a call", FORMS(kCall),
     "The call goes out on the channels the link-quality readings rank best; the console\n"
     "says when it starts on a channel, and LINKED or FAILED at the end.\n"
     "Without a working sound card output the call fails at once, saying why.\n"},
    {"AMD", "lists AMD messages or calls with one", FORMS(kAmd),
     "The text is the last word: quote it to keep its blanks (it is sent in upper case).\n"
     "Example: AMD W1AW \"MEET ON 7100\"\n"},
    {"CLEAR", "takes a link down", FORMS(kClear), ""},
    {"GLOBAL", "an allcall or anycall on one channel", FORMS(kGlobal), ""},
    {"SELECTIVE", "a selective allcall or anycall on one channel", FORMS(kSelective), ""},
    {"KILL", "stops what the station is sending and resets the link", FORMS(kAlone), ""},
    {"STOP", "stops scanning", FORMS(kAlone), "The console says SCANNING STOPPED.\n"},
    {"START", "starts scanning", FORMS(kAlone), "The console says SCANNING STARTED.\n"},
    {"ENABLE", "switches an option on", FORMS(kSwitches), ""},
    {"DISABLE", "switches an option off", FORMS(kSwitches), ""},
    {"SET", "changes one setting", FORMS(kSet),
     "A value out of range, or a word the setting does not know, is named in the error\n"
     "and the setting is left as it was.\n"
     "Example: SET CHANNELS RXFREQ 1 14109000\n"},
    {"CHANNELS", "lists channels", FORMS(kChannels), ""},
    {"OTHER", "lists the other stations", FORMS(kOther), ""},
    {"OWN", "lists the own addresses", FORMS(kOwn), ""},
    {"SELF", "lists the own addresses (as OWN)", FORMS(kOwn), ""},
    {"NET", "lists nets", FORMS(kNet), ""},
    {"LINKED", "lists the stations linked now", FORMS(kAlone), ""},
    {"STATUS", "shows the channel, the link state and TX/RX", FORMS(kAlone), ""},
    {"OPTIONS", "prints the settings", FORMS(kAlone), ""},
    {"KEYS", "lists the linking-protection key slots (never the keys)", FORMS(kAlone), ""},
    {"MYADDRESS", "shows the own address in use", FORMS(kAlone), ""},
    {"TIMEOUT", "prints the date and time", FORMS(kAlone), ""},
    {"SAVE", "saves the database", FORMS(kSave), ""},
    {"LOAD", "loads the database or runs a command file", FORMS(kLoad),
     "A relative file name is taken in the station folder. Example: LOAD CONFIG /home/me/qrg.txt\n"},
    {"RESET", "empties a table or resets settings", FORMS(kReset), ""},
    {"SCANGROUP", "names a scan group", FORMS(kScanGroup), "Example: SCANGROUP 2 LABEL \"40 m\"\n"},
    {"DTM", "types a DTM message", FORMS(kDtm), "Example: DTM, then HELLO, then .\n"},
    {"DBM", "types a DBM message", FORMS(kDtm), "As DTM.\n"},
    {"FS1052", "types a text for the FS-1052 data link (the console's message dialog)", FORMS(kFs1052),
     "The text is typed on the following lines and ended by a line holding only \".\";\n"
     "the station is called first when it is not linked. With the modem in its\n"
     "asynchronous mode the text is one broadcast, to no station. It needs the 110A\n"
     "modem on.\n"
     "Typed at the console only: a command file, a macro or a remote line\n"
     "cannot send one.\n"
     "Example: FS1052 ARQ W1AW, then HELLO, then .\n"},
    {"FTP", "sends a file to a station (the console's file transfer dialog)", FORMS(kFtp),
     "The path is the rest of the line and may hold blanks. FS1052 needs the 110A modem on.\n"
     "A file that cannot be read is named with the reason.\n"
     "Typed at the console only: a command file, a macro or a remote line\n"
     "cannot send one.\n"
     "Example: FTP DBM W1AW /home/me/report.txt\n"},
    {"MACRO", "runs a macro", FORMS(kMacro), "The name keeps its case; MACRO/<NAME>.MAC is used when only it exists.\n"},
    {"DELAY", "waits", FORMS(kDelay), ""},
    {"RADCMD", "sends a text command to the radio's CAT port", FORMS(kRadcmd),
     "Up to four words; quote a command with lower case or blanks. Example: RADCMD \"FA00014070000;\"\n"},
    {"HEXRADCMD", "sends bytes to the radio's CAT port", FORMS(kHexRadcmd), "Example: HEXRADCMD FE FE 66 E0 03 FD\n"},
    {"LDG", "commands the LDG AT-200PC antenna tuner", FORMS(kLdg),
     "Nothing happens while the tuner's port is closed.\n"},
    {"XCVR=SWITCH:TX", "keys the transmitter for a voice test", FORMS(kAlone), ""},
    {"XCVR=SWITCH:RX", "unkeys it", FORMS(kAlone), ""},
    {"MANUAL", "listings for people (after UPLOAD or ENABLE AUTO)", FORMS(kAlone), ""},
    {"UPLOAD", "compact listings for a remote client", FORMS(kAlone), ""},
    {"HELP", "help", FORMS(kHelp), "Any unique beginning of a verb works: HELP OPT is HELP OPTIONS.\n"},
    {"QUIT", "does nothing (EXIT ends the station)", FORMS(kAlone), ""},
    {"EXIT", "saves and ends the station", FORMS(kAlone), ""},
};

// Width of the verb column and the indent of continued lines.
constexpr size_t kIndent = 8;
// The newline is not counted.
constexpr size_t kWidth = 78;

// "{form}" for each form, in lines of at most kWidth characters; the first
// carries the verb, the others start with blanks.
std::string SummaryOf(const MmiHelpVerb &v) {
  std::string out, line = v.verb;
  // ADD is filled up to 8 characters. CHANNELS already has 8 and gets one blank, so its forms
  // start after 9 characters and its continued lines after 8.
  if (line.size() < kIndent) line.resize(kIndent, ' ');
  else line += ' ';
  bool first = true;
  for (int i = 0; i < v.formCount; ++i) {
    const std::string piece = std::string("{") + v.forms[i].words + "}";
    // The 1 is the comma. For ADD the line grows from 8 to 23, 54 and 70 characters; the fourth
    // form has 21 with its braces, and 70 + 1 + 21 = 92 is over 78, so it opens a new line. The
    // first form of a line is taken without this test, so a form too long for the width is neither
    // cut nor able to leave an empty line behind.
    if (!first && line.size() + 1 + piece.size() > kWidth) {
      out += line + "\n";
      line = std::string(kIndent, ' ');
      // Set again so that a continued line does not start with a comma.
      first = true;
    }
    if (!first) line += ',';
    line += piece;
    first = false;
  }
  return out + line + "\n";
}

}  // namespace

// The table has static storage: the pointer stays good for the life of the program and is not to
// be freed. count must not be null.
const MmiHelpVerb *MmiHelp_Verbs(int *count) {
  *count = static_cast<int>(sizeof kVerbs / sizeof kVerbs[0]);
  return kVerbs;
}

// Takes the whole verb in upper case and knows no short forms: OPTIONS is found, OPT gives null. A
// null verb gives null too.
const MmiHelpVerb *MmiHelp_Find(const char *verb) {
  if (verb == nullptr) return nullptr;
  for (const MmiHelpVerb &v : kVerbs)
    if (std::strcmp(v.verb, verb) == 0) return &v;
  return nullptr;
}

// The same terms as MmiHelp_Verbs: static storage, and count must point to an int.
const MmiHelpValue *MmiHelp_Values(int *count) {
  *count = static_cast<int>(sizeof kValues / sizeof kValues[0]);
  return kValues;
}

// Each verb adds one or more whole lines, so the text ends in a newline. MmiHelp_PrintSummary and
// the code block of the Markdown rely on that.
std::string MmiHelp_SummaryText() {
  std::string out;
  for (const MmiHelpVerb &v : kVerbs) out += SummaryOf(v);
  return out;
}

void MmiHelp_PrintSummary() {
  // List mode 2 gets no summary at all. MANUAL sets mode 0 and UPLOAD mode 1, and both print it.
  if (Display_GetListMode() == 2) return;
  const std::string text = MmiHelp_SummaryText();
  size_t at = 0;
  while (at < text.size()) {
    // Finds a newline each time because the text ends in one. Without it end would be npos, at
    // would wrap round to 0 and the loop would start over without end.
    const size_t end = text.find('\n', at);
    // Handed over one line at a time, through "%s" so that a percent sign in a help text is not
    // taken as a format.
    Display_Print("%s", text.substr(at, end - at + 1).c_str());
    at = end + 1;
  }
}

// Gives the page of one verb: a heading line, the forms with their descriptions in a second
// column, then the notes. v must have non-null strings throughout, as the entries of kVerbs have.
std::string MmiHelp_TopicText(const MmiHelpVerb &v) {
  std::string out = std::string(v.verb) + ": " + v.about + "\n";
  size_t width = 0;
  // A first pass over the forms, since the column of the descriptions depends on the longest one.
  for (int i = 0; i < v.formCount; ++i) width = std::max(width, std::strlen(v.verb) + 1 + std::strlen(v.forms[i].words));
  for (int i = 0; i < v.formCount; ++i) {
    // The blank after the verb is left out for an empty form, so a verb that stands alone gets no
    // trailing blank.
    std::string form = std::string("  ") + v.verb + (v.forms[i].words[0] ? " " : "") + v.forms[i].words;
    if (v.forms[i].what[0] != '\0') {
      // The 4 is two blanks of indent plus at least two between the columns. For DELETE the
      // longest form, DELETE CHANNELS channel, has 23 characters, so the descriptions start after
      // 27; the line for DELETE NET net has 16 and gets 11 blanks. The resize can only lengthen
      // the line, so no form is cut.
      form.resize(width + 4, ' ');
      form += v.forms[i].what;
    }
    out += form + "\n";
  }
  out += v.notes;
  return out;
}

// Builds the whole reference as one string and writes no file itself. The opening text is fixed
// and repeats facts held elsewhere, such as the 799 characters of COMMAND_FILE_LINE, the names of
// the command files and the error texts, so it has to be changed together with them.
std::string MmiHelp_Markdown() {
  std::string out =
      "# The MMI command language\n\n"
      "Made by `build/tools/mmi_help` from `src/station/mmi/mmi_help.cpp`, the same table as\n"
      "the station's HELP summary and its topic files (`HELP verb`); a test checks that this\n"
      "file matches it and that every form below runs.\n\n"
      "One command per line: a verb and its words. Words are upper-cased unless they are in\n"
      "double quotes; any unique beginning of a keyword works (`SET GR 3`). A line that\n"
      "starts with `#` is a comment. Lines come from the console, the desktop's command\n"
      "field, command files (`CONFIG.DAT` at start-up, `LINKED.DAT`, `UNLINKED.DAT`,\n"
      "`SHUTDOWN.DAT`, macros) and the remote-control client. A line may hold 799\n"
      "characters; a longer one is refused whole.\n\n"
      "Errors: `SYNTAX ERROR -word-` (a word that does not fit, with the reason after it),\n"
      "`AMBIGUOUS COMMAND -word-` (a beginning of several keywords), `NOT ENOUGH PARAMETERS`.\n\n"
      "## Values\n\n| word | what | example |\n|---|---|---|\n";
  // One table row for each value, directly below the heading rows that end the text above; a blank
  // line between them would break the table.
  for (const MmiHelpValue &v : kValues)
    out += std::string("| ") + v.name + " | " + v.meaning + " | `" + v.example + "` |\n";
  // The closing fence must start a line of its own, which holds because the summary ends in a
  // newline. The code block also keeps the summary's columns.
  out += "\n## Summary (HELP)\n\n```\n" + MmiHelp_SummaryText() + "```\n";
  for (const MmiHelpVerb &v : kVerbs) {
    // The section starts with a newline of its own, which sets its heading apart from the table or
    // notes of the verb before.
    out += std::string("\n## ") + v.verb + "\n\n" + v.about + ".\n\n| form | what it does |\n|---|---|\n";
    // Forms are put in backticks so that Markdown leaves their characters alone. A verb that
    // stands alone gives a row with an empty second cell, as in the case of KILL.
    for (int i = 0; i < v.formCount; ++i)
      out += std::string("| `") + v.verb + (v.forms[i].words[0] ? " " : "") + v.forms[i].words + "` | " +
             v.forms[i].what + " |\n";
    // The extra newline closes the table; without it the first line of the notes would be read as
    // another row.
    if (v.notes[0] != '\0') out += std::string("\n") + v.notes;
  }
  return out;
}
