#include "datalink/gps.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/tod.h"

GpsReceiver g_gpsReceiver;

namespace {

// A decimal number at the start of the field, trailing text ignored; false
// for an empty field or one that does not start with a number. Independent
// of the process locale (the desktop sets one whose decimal mark may be ',').
bool ReadNumber(const char *field, double *out) {
  const char *end = field + std::strlen(field);
  double v = 0;
  const auto r = std::from_chars(field, end, v, std::chars_format::fixed);
  if (r.ec != std::errc() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Integer part of v x scale. The small bias keeps a value written with
// exactly that many decimals (123519.07, 0.06 minutes) from losing its last
// unit to binary rounding.
long long Truncated(double v, double scale) {
  return static_cast<long long>(std::floor(v * scale + 1e-6));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void CopyCut(char *to, int max, const char *from) {
  int n = 0;
  if (from)
    for (; n < max && from[n]; ++n) to[n] = from[n];
  to[n] = '\0';
}

}  // namespace

void GpsReceiver::Reset() {
  fix_ = Fix{};
  fixValid_.store(0, std::memory_order_relaxed);
  newFix_ = 0;
  dateKnown_.store(false, std::memory_order_relaxed);
  length_ = 0;
  discarding_ = false;
  sentence_[0] = '\0';
  report_[0] = '\0';
  object_[0] = '\0';
  comment_[0] = '\0';
}

void GpsReceiver::OnByte(uint8_t byte) {
  const char c = static_cast<char>(byte);
  if (c == '$') {
    length_ = 0;
    discarding_ = false;
  }
  if (discarding_) {
    // A line end closes the over-long sentence; what follows is new.
    if (c == '\n') discarding_ = false;
    return;
  }
  if (length_ >= kSentenceSize - 1) {
    // Longer than any sentence: none of it is taken.
    length_ = 0;
    discarding_ = c != '\n';
    return;
  }
  sentence_[length_++] = c;
  sentence_[length_] = '\0';
  if (c == '\n') {
    ParseNmea(sentence_, length_);
    length_ = 0;
    sentence_[0] = '\0';
  }
}

void GpsReceiver::ParseNmea(const char *sentence, int length) {
  if (!sentence || length <= 0 || sentence[0] != '$') return;
  // The body runs from after the '$' to the '*' or the line end.
  int end = length;
  while (end > 1 && (sentence[end - 1] == '\n' || sentence[end - 1] == '\r')) --end;
  const char *star = static_cast<const char *>(std::memchr(sentence, '*', static_cast<size_t>(end)));
  int bodyEnd = end;
  if (star) {
    bodyEnd = static_cast<int>(star - sentence);
    // A checksum, when there, is two hex digits and nothing else to the line end.
    if (end - bodyEnd != 3) return;
    const int hi = HexDigit(star[1]), lo = HexDigit(star[2]);
    if (hi < 0 || lo < 0) return;
    unsigned sum = 0;
    for (int i = 1; i < bodyEnd; ++i) sum ^= static_cast<unsigned char>(sentence[i]);
    if (sum != static_cast<unsigned>(hi * 16 + lo)) return;
  } else if (!std::memchr(sentence, ',', static_cast<size_t>(end))) {
    return;
  }

  char fields[kFieldCount][kFieldChars + 1];
  int count = 0, n = 0;
  for (int i = 0; i <= bodyEnd; ++i) {
    const bool last = i == bodyEnd;
    if (last || sentence[i] == ',') {
      if (count < kFieldCount) fields[count][n] = '\0';
      ++count;
      n = 0;
      if (last) break;
      continue;
    }
    if (count >= kFieldCount) continue;  // dropped unread
    if (n == kFieldChars) return;        // no field is this long
    fields[count][n++] = sentence[i];
  }
  if (count > kFieldCount) count = kFieldCount;
  if (std::strcmp(fields[0], "$GPGGA") == 0)
    TakeGga(fields, count);
  else if (std::strcmp(fields[0], "$GPRMC") == 0)
    TakeRmc(fields, count);
}

void GpsReceiver::TakeTime(const char *field) {
  double v;
  if (!ReadNumber(field, &v) || v < 0 || v >= 240000) return;
  const long long t = Truncated(v, 100);
  const int hour = static_cast<int>(t / 1000000), minute = static_cast<int>(t % 1000000 / 10000);
  const int second = static_cast<int>(t % 10000 / 100);
  if (minute > 59 || second > 60) return;  // 60: a leap second
  fix_.hour = hour;
  fix_.minute = minute;
  fix_.second = second;
  fix_.hundredths = static_cast<int>(t % 100);
}

void GpsReceiver::TakePosition(const char *number, const char *letter, bool longitude) {
  double v;
  if (ReadNumber(number, &v) && v >= 0 && v <= (longitude ? 18000 : 9000)) {
    double degrees = std::floor(v / 100);
    double minutes = v - degrees * 100;  // exact: both near v
    if (minutes < 0) {
      degrees -= 1;
      minutes += 100;
    }
    if (minutes < 60) {
      double &d = longitude ? fix_.lonDegrees : fix_.latDegrees;
      double &f = longitude ? fix_.lonFraction : fix_.latFraction;
      d = degrees;
      f = minutes / 60;
      (longitude ? fix_.longitude : fix_.latitude) = d + f;
    }
  }
  int &hemisphere = longitude ? fix_.lonHemisphere : fix_.latHemisphere;
  if (std::strcmp(letter, longitude ? "E" : "N") == 0) hemisphere = 0;
  if (std::strcmp(letter, longitude ? "W" : "S") == 0) hemisphere = 1;
}

void GpsReceiver::TakeGga(char fields[][kFieldChars + 1], int count) {
  // Fields the sentence does not have are empty.
  auto f = [&](int i) -> const char * { return i < count ? fields[i] : ""; };
  TakeTime(f(1));
  TakePosition(f(2), f(3), false);
  TakePosition(f(4), f(5), true);
  double q;
  if (ReadNumber(f(6), &q)) {
    if (q == 0) fixValid_.store(0, std::memory_order_relaxed);
    if (q == 1 || q == 2) fixValid_.store(1, std::memory_order_relaxed);
  }
  double alt;
  if (ReadNumber(f(9), &alt) && std::fabs(alt) < 100000) fix_.altitude = alt;
  if (std::strcmp(f(10), "M") == 0) fix_.altitudeUnit = 0;
  newFix_ = 1;
}

void GpsReceiver::TakeRmc(char fields[][kFieldChars + 1], int count) {
  auto f = [&](int i) -> const char * { return i < count ? fields[i] : ""; };
  TakeTime(f(1));
  if (std::strcmp(f(2), "A") == 0) fixValid_.store(1, std::memory_order_relaxed);
  if (std::strcmp(f(2), "V") == 0) fixValid_.store(0, std::memory_order_relaxed);
  TakePosition(f(3), f(4), false);
  TakePosition(f(5), f(6), true);
  double v;
  if (ReadNumber(f(9), &v) && v >= 0 && v < 1000000) {
    const int d = static_cast<int>(v);
    const int day = d / 10000, month = d % 10000 / 100, year = d % 100;
    // A day the month does not have (31 February) would put the station
    // clock, its logs and the report on a date that never was.
    if (month >= 1 && month <= 12 && day >= 1 && day <= Tod_DaysInMonth(month, 2000 + year)) {
      fix_.day = day;
      fix_.month = month;
      fix_.year = year;
      dateKnown_.store(true, std::memory_order_relaxed);
    }
  }
  newFix_ = 1;
}

int GpsReceiver::TakeNewFix() {
  const int taken = newFix_ && dateKnown_.load(std::memory_order_relaxed) ? 1 : 0;
  newFix_ = 0;
  return taken;
}

void GpsReceiver::GetUtcTime(int out[7]) const {
  out[0] = fix_.year;
  out[1] = fix_.month;
  out[2] = fix_.day;
  out[3] = fix_.hour;
  out[4] = fix_.minute;
  out[5] = fix_.second;
  out[6] = fix_.hundredths * 10;
}

void GpsReceiver::SetReportObject(const char *text) { CopyCut(object_, kObjectChars, text); }
void GpsReceiver::SetReportComment(const char *text) { CopyCut(comment_, kCommentChars, text); }

void GpsReceiver::FormatReport() {
  // A position needs no date: a receiver sending $GPGGA alone still reports.
  if (!fixValid_.load(std::memory_order_relaxed)) return;
  // Millionths of a degree; 59.9999999 minutes must not spill into a seventh digit.
  auto millionths = [](double fraction) {
    const long long m = Truncated(fraction, 1e6);
    return static_cast<int>(m > 999999 ? 999999 : m < 0 ? 0 : m);
  };
  // The hemisphere letter stands where the reader expects the decimal point.
  std::snprintf(report_, sizeof report_,
                "GPR*%s*%.2d%c%.6d*%.3d%c%.6d*%d%c*20%.2d%.2d%.2dZ%.2d%.2d%.2d*%s", object_,
                static_cast<int>(fix_.latDegrees), fix_.latHemisphere ? 'S' : 'N',
                millionths(fix_.latFraction), static_cast<int>(fix_.lonDegrees),
                fix_.lonHemisphere ? 'W' : 'E', millionths(fix_.lonFraction),
                static_cast<int>(fix_.altitude), fix_.altitudeUnit ? 'F' : 'M', fix_.year,
                fix_.month, fix_.day, fix_.hour, fix_.minute, fix_.second, comment_);
}

const char *GpsReceiver::GetReport() {
  FormatReport();
  return report_;
}
