// Readable dumps of control and data frames for the trace.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "datalink/fs1052/fs1052_dlp.h"

namespace {

// Each table is indexed by the raw field value, so its order is the encoding on the wire: two-bit
// fields have four names, one-bit fields two, the three-bit rate code eight. The count passed to
// Pick must change together with the table.
constexpr const char *kControlModes[4] = {"VARIABLE ARQ", "BROADCAST", "CIRCUIT", "FIXED ARQ"};
constexpr const char *kNegotiation[2] = {"ONLY NEGOTIATE CHANGES", "NEGOTIATE EVERY SERIES"};
constexpr const char *kAddressModes[2] = {"2 BYTE ADDRESS", "18 BYTE ADDRESS"};
constexpr const char *kLinkStates[4] = {"CALLING STATE", "CALL ACK STATE", "LINK UP STATE", "DROPPING STATE"};
constexpr const char *kAckTypes[4] = {"NULL ACK", "DATA ACK", "DATA ACK REQUEST", "HERALD ACK"};
constexpr const char *kAbsolute[8] = {"75bps",   "150bps",  "300bps",  "600bps",
                                      "1200bps", "2400bps", "4800bps", "NO RECOMENDATION"};
// Shares its index with kAbsolute: rate code 3 reads as "600bps" in an absolute frame and as
// "SAME" in a relative one.
constexpr const char *kRelative[8] = {"DIV 8", "DIV 4", "DIV 2", "SAME", "MUL 2", "MUL 4", "MUL 8", "NO RECOMENDATION"};

// Appends one "label value\r\n" line, the label padded to its column.
class Dump {
 public:
  explicit Dump(int column) : column_(column) {}
  void Text(const std::string &s) { out_ += s; }
  void Label(const char *label) {
    std::string l = label;
    // The test comes before the subtraction because the unsigned difference would wrap for a label
    // longer than the column. Such a label is followed directly by its value.
    if (static_cast<int>(l.size()) < column_) l.append(static_cast<size_t>(column_) - l.size(), ' ');
    out_ += l;
  }
  // The attribute counts the implicit this as argument 1, so the format is 3 and the values start
  // at 4.
  void Line(const char *label, const char *fmt, ...) __attribute__((format(printf, 3, 4))) {
    Label(label);
    char buf[128];
    va_list ap;
    va_start(ap, fmt);
    // Cuts a value at 127 characters. The label is appended separately and does not count against
    // the buffer.
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    out_ += buf;
    out_ += "\r\n";
  }
  std::string &Str() { return out_; }

 private:
  int column_;
  std::string out_;
};

// Gives "?" for a value outside the table, so a frame with odd fields can still be dumped.
const char *Pick(const char *const *names, int count, int v) { return v >= 0 && v < count ? names[v] : "?"; }

}  // namespace

void FS1052Dlp::TraceControlFrame(const DlpControlFrame &f, bool transmitted) {
  // Tested first so that no text is built while tracing is off.
  if (!Tracing()) return;
  Dump d(33);
  d.Text(transmitted ? "\r\nTX **** \r\n" : "\r\nRX **** \r\n");
  d.Line("FRAME TYPE", "CONTROL TYPE %d", f.type);
  d.Line("PROTOCOL VERSION", "%d", f.version);
  d.Line("CONTROL MODE", "%s", Pick(kControlModes, 4, f.controlMode));
  d.Line("NEGOTIATION MODE", "%s", Pick(kNegotiation, 2, f.negotiationMode));
  d.Line("ADDRESS MODE", "%s", Pick(kAddressModes, 2, f.addressMode));
  d.Line("SOURCE ADDRESS LENGTH", "%d", f.sourceLength);
  d.Label("SOURCE ADDRESS");
  // Built from pointer and length, so no terminator is needed. The length is held to 0..18 here,
  // while the line above prints it as it stands.
  d.Text(std::string(f.source, static_cast<size_t>(f.sourceLength < 0 ? 0 : f.sourceLength > 18 ? 18 : f.sourceLength)));
  d.Text("\r\n");
  d.Line("DESTINATION ADDRESS LENGTH", "%d", f.destinationLength);
  d.Label("DESTINATION ADDRESS");
  d.Text(std::string(f.destination, static_cast<size_t>(f.destinationLength < 0 ? 0
                                                        : f.destinationLength > 18 ? 18
                                                                                   : f.destinationLength)));
  d.Text("\r\n");
  d.Line("LINK STATE", "%s", Pick(kLinkStates, 4, f.linkState));
  // The code counts steps of 30 seconds from 30: 0 gives 30, 15 gives 480.
  d.Line("LINK TIMEOUT SECS", "%d", f.timeoutCode * 30 + 30);
  d.Line("ACK NAK TYPE", "%s - %s", Pick(kAckTypes, 4, f.ackType),
         f.framesInNextSeries != 0 ? "HERALD" : "NULL HERALD");
  // The types are cumulative: 2 adds the series fields, 3 the message fields, 4 the user fields,
  // as in the frame coder.
  if (f.type >= 2) {
    d.Line("FLOW CONTROL", "%d", f.flowControl ? 1 : 0);
    // With 18 byte addresses the same frame bytes carry the remaining address characters, so there
    // is no bitmap to show.
    if (f.addressMode == DLP_ADDRESS_2_BYTE) {
      d.Text("BIT MAP \n");
      char hex[8];
      for (int row = 0; row < 4; ++row) {
        for (int i = 0; i < 8; ++i) {
          snprintf(hex, sizeof hex, "%.2X ", f.bitmap[row * 8 + i]);
          d.Text(hex);
        }
        d.Text("\r\n");
      }
    }
    d.Line("ACK SEQ", "%d", f.ackSeq);
    if (f.relative) d.Line("DATA RATE RELATIVE", "%s", Pick(kRelative, 8, f.rateCode));
    else d.Line("DATA RATE ABSOLUTE", "%s", Pick(kAbsolute, 8, f.rateCode));
    d.Line("INTERLEAVER LENGTH", "%s", f.longInterleave ? "LONG" : "SHORT");
    d.Line("NUMBER OF BYTES IN DATA FRAMES", "%d", f.bytesPerFrame);
    d.Line("NUMBER OF FRAMES IN NEXT SERIES", "%d", f.framesInNextSeries);
  }
  if (f.type >= 3) {
    d.Line("TX MESSAGE ID", "%d", f.txMessageId);
    d.Line("TX CONNECTION ID", "%d", f.txConnectionId);
    d.Line("TX MESSAGE SIZE (BITS)", "%d", f.txMessageSizeBits);
    d.Line("TX MESSAGE NEXT BYTE POSITION", "%d", f.txNextBytePosition);
    d.Line("RESERVED A", "%d", f.reservedA);
    d.Line("TX MESSAGE PRIORITY", "%d", f.txPriority);
    d.Line("RX MESSAGE NEXT BYTE POSITION", "%d", f.rxNextBytePosition);
    d.Line("RESERVED B", "%d", f.reservedB);
  }
  if (f.type == 4) {
    d.Line("USERD ID", "%.4X", f.userId);
    // Shows A before B, although the frame carries the B bits first.
    d.Line("FUNCTION BITS", "%.8X  %.8X", f.functionBitsA, f.functionBitsB);
  }
  TraceText(std::move(d.Str()));
}

void FS1052Dlp::TraceDataFrame(const DlpDataFrame &f, int length, bool transmitted) {
  if (!Tracing()) return;
  Dump d(24);
  d.Text(transmitted ? "\r\nTX **** \r\n" : "\r\nRX **** \r\n");
  d.Line("FRAME TYPE", "DATA");
  if (f.relative) d.Line("DATA RATE RELATIVE", "%s", Pick(kRelative, 8, f.rateCode));
  else d.Line("DATA RATE ABSOLUTE", "%s", Pick(kAbsolute, 8, f.rateCode));
  d.Line("INTERLEAVER LENGTH", "%s", f.longInterleave ? "LONG" : "SHORT");
  d.Line("RESERVED A", "%d", f.reservedA);
  d.Line("SEQUENCE NUMBER", "%d", f.sequenceNumber);
  d.Line("MESSAGE BYTE OFFSET", "%d", f.byteOffset);
  d.Line("RESERVED B", "%d", f.reservedB);
  d.Line("DATA LENGTH", "%d", length);
  char hex[8];
  // Caps only the hex dump; the DATA LENGTH line has already shown the length as passed in.
  if (length > 1024) length = 1024;
  for (int i = 0; i < length; ++i) {
    // Also true at 0, so the dump starts on its own line; 45 bytes give rows of 20, 20 and 5.
    if (i % 20 == 0) d.Text("\r\n");
    snprintf(hex, sizeof hex, "%.2X ", f.data[i]);
    d.Text(hex);
  }
  d.Text("\r\n\r\n");
  TraceText(std::move(d.Str()));
}
