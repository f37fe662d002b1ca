// NMEA sentences byte by byte into the receiver, and the "GPR*" report it
// formats. Checksums of the sentences below were worked out by hand (XOR of
// the characters between '$' and '*').
#include "datalink/gps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

namespace {

// Feeds good, damaged and incomplete sentences to GpsReceiver and checks the fix flag, the report
// text, the UTC time and the new-fix mark. RMC brings the date but no altitude, and GGA brings the
// altitude but no date, so the order and choice of sentences decide which parts of a report are
// filled. A GGA alone already yields a report, with zeros for month and day, but HasFix and
// TakeNewFix stay 0 until a date has come. What a rejected sentence would have changed stays as it
// was, and later tests check this after bad dates, overlong input and lost reception.
const char *const kRmc = "$GPRMC,123519,A,4800.000,N,01100.000,E,022.4,084.4,230394,003.1,W*64\r\n";
const char *const kGga = "$GPGGA,123519,4800.000,N,01100.000,E,1,08,0.9,545.4,M,46.9,M,,*49\r\n";
// The date field 230394 is day, month, year and comes out as 20940323, with 20 put before the
// two-digit year. The altitude of 545.4 is cut to whole metres.
const char *const kExampleReport = "GPR*UNIT1*48N000000*011E000000*545M*20940323Z123519*";

class GpsReceiverTest : public ::testing::Test {
 protected:
  // Going through unsigned char keeps bytes above 0x7F from turning negative. The receiver holds a
  // partial sentence between calls, so one may be split over several Feed calls.
  void Feed(const std::string &bytes) {
    for (unsigned char c : bytes) gps.OnByte(c);
  }
  GpsReceiver gps;
};

TEST_F(GpsReceiverTest, ExampleSentencesGiveTheExampleReport) {
  gps.SetReportObject("UNIT1");
  gps.SetReportComment("");
  EXPECT_STREQ(gps.GetReport(), "");  // no fix yet
  Feed(kRmc);
  Feed(kGga);
  EXPECT_EQ(gps.HasFix(), 1);
  EXPECT_STREQ(gps.GetReport(), kExampleReport);
  int t[7];
  gps.GetUtcTime(t);
  // The order is year without century, month, day, hour, minute, second and milliseconds.
  EXPECT_EQ((std::vector<int>(t, t + 7)), (std::vector<int>{94, 3, 23, 12, 35, 19, 0}));
  // The fix keeps the fraction of the altitude that the report leaves out.
  EXPECT_DOUBLE_EQ(gps.GetFix().altitude, 545.4);
}

TEST_F(GpsReceiverTest, FixQualityZeroKeepsTheLastReport) {
  gps.SetReportObject("UNIT1");
  Feed(kRmc);
  Feed(kGga);
  ASSERT_STREQ(gps.GetReport(), kExampleReport);
  Feed("$GPGGA,123520,4807.038,N,01131.000,E,0,00,,,M,,M,,*58\r\n");
  // The date is already known from the RMC, so it is the quality field of 0 that takes the fix
  // away.
  EXPECT_EQ(gps.HasFix(), 0);
  EXPECT_STREQ(gps.GetReport(), kExampleReport);
  // The position was taken all the same; a valid fix reports it.
  Feed("$GPRMC,123519,A,4800.000,N,01100.000,E,022.4,084.4,230394,003.1,W*64\r\n");
  EXPECT_EQ(gps.HasFix(), 1);
  EXPECT_STREQ(gps.GetReport(), kExampleReport);
}

TEST_F(GpsReceiverTest, SmallFractionsKeepLeadingZerosAndHundredthsReachTheClock) {
  gps.SetReportObject("OBJ");
  gps.SetReportComment("HELLO");
  // 51 deg 0.06 min N = 51.001; 0 deg 7.5 min W = 0.125 W.
  Feed("$GPGGA,101500.07,5100.06,N,00007.5,W,1,05,1.2,12.9,M,47.0,M,,*73\r\n");
  Feed("$GPRMC,101500.07,A,5100.06,N,00007.5,W,0.0,0.0,010726,,*11\r\n");
  // The fraction is padded to six digits: 0.06 / 60 is 0.001 and must be written 001000, since
  // 1000 would read as 0.1. The altitude 12.9 is cut to 12, not rounded.
  EXPECT_STREQ(gps.GetReport(), "GPR*OBJ*51N001000*000W125000*12M*20260701Z101500*HELLO");
  int t[7];
  gps.GetUtcTime(t);
  // The .07 of the seconds field arrives as 70 milliseconds, while the report carries whole
  // seconds only.
  EXPECT_EQ((std::vector<int>(t, t + 7)), (std::vector<int>{26, 7, 1, 10, 15, 0, 70}));
}

TEST_F(GpsReceiverTest, SouthAndEastFromRmcAlone) {
  gps.SetReportObject("X");
  // 33 deg 51.5 min S = 33.858333; 151 deg 12.75 min E = 151.2125.
  Feed("$GPRMC,235959.99,A,3351.500,S,15112.750,E,0.0,0.0,311299,,*2B\r\n");
  // No GGA has come, so the altitude is still 0. The seconds 59.99 are cut to 59, as rounding
  // would give an impossible 60.
  EXPECT_STREQ(gps.GetReport(), "GPR*X*33S858333*151E212500*0M*20991231Z235959*");
}

TEST_F(GpsReceiverTest, LongestReportFitsAnAmd) {
  gps.SetReportObject("OBJECT-NAME-IS-TOO-LONG");           // 15 kept
  gps.SetReportComment("A COMMENT THAT IS FAR LONGER THAN ALLOWED");  // 25 kept
  // 59.99999999 minutes are just under a whole degree. Rounding to six digits would need a
  // seventh, so the expected 999999 shows that the fraction is cut and the field keeps its width.
  Feed("$GPGGA,123519,8959.99999999,N,17959.99999999,W,1,08,0.9,-99999.9,M,46.9,M,,*74\r\n");
  const std::string r = gps.GetReport();
  EXPECT_EQ(r, "GPR*OBJECT-NAME-IS-*89N999999*179W999999*-99999M*20000000Z123519*"
               "A COMMENT THAT IS FAR LON");
  // The parts add up to 90: GPR* 4, object 15 and star 1, latitude 9 and star 1, longitude 10 and
  // star 1, altitude 7 and star 1, date and time 15 and star 1, comment 25.
  EXPECT_EQ(r.size(), 90u);
}

// An empty expected report means the sentence was thrown away. For a GGA the report is the telling
// field, because hasFix is 0 without a date even when the sentence was taken.
struct SentenceCase {
  const char *name;
  const char *bytes;
  int hasFix;          // after the bytes, on a fresh receiver (needs a date)
  const char *report;  // with object UNIT1
};

class GpsSentenceTable : public ::testing::TestWithParam<SentenceCase> {};

TEST_P(GpsSentenceTable, Case) {
  const SentenceCase &c = GetParam();
  // Each case has a receiver of its own, so no date or position carries over from another.
  GpsReceiver gps;
  gps.SetReportObject("UNIT1");
  for (const char *p = c.bytes; *p; ++p) gps.OnByte(static_cast<unsigned char>(*p));
  EXPECT_EQ(gps.HasFix(), c.hasFix) << c.name;
  EXPECT_STREQ(gps.GetReport(), c.report) << c.name;
}

// A checksum may be missing altogether, but one that is present must have two digits and match, in
// either case of letters. A field that is too long voids the whole sentence, while surplus fields
// are merely dropped.
INSTANTIATE_TEST_SUITE_P(
    Sentences, GpsSentenceTable,
    ::testing::Values(
        SentenceCase{"gga alone: no date yet", kGga, 0,
                     "GPR*UNIT1*48N000000*011E000000*545M*20000000Z123519*"},
        SentenceCase{"no checksum",
                     "$GPGGA,123519,4800.000,N,01100.000,E,1,08,0.9,545.4,M,46.9,M,,\r\n", 0,
                     "GPR*UNIT1*48N000000*011E000000*545M*20000000Z123519*"},
        SentenceCase{"wrong checksum",
                     "$GPGGA,123519,4800.000,N,01100.000,E,1,08,0.9,545.4,M,46.9,M,,*48\r\n", 0,
                     ""},
        SentenceCase{"one bit changed under a right checksum",
                     "$GPGGA,123519,4800.000,N,01100.000,E,1,08,0.9,545.5,M,46.9,M,,*49\r\n", 0,
                     ""},
        SentenceCase{"checksum in lower case",
                     "$GPRMC,235959.99,A,3351.500,S,15112.750,E,0.0,0.0,311299,,*2b\r\n", 1,
                     "GPR*UNIT1*33S858333*151E212500*0M*20991231Z235959*"},
        SentenceCase{"one checksum digit",
                     "$GPGGA,123519,4800.000,N,01100.000,E,1,08,0.9,545.4,M,46.9,M,,*4\r\n", 0, ""},
        SentenceCase{"line feed alone",
                     "$GPGGA,123519,4800.000,N,01100.000,E,1,08,0.9,545.4,M,46.9,M,,*49\n", 0,
                     "GPR*UNIT1*48N000000*011E000000*545M*20000000Z123519*"},
        SentenceCase{"'$' lost", "GPGGA,123519,4800.000,N,01100.000,E,1,08,0.9,545.4,M,46.9,M,,\r\n", 0,
                     ""},
        SentenceCase{"other talker", "$GNGGA,123519,4900.000,N,01200.000,E,1,08,0.9,545.4,M,46.9,M,,*55\r\n",
                     0, ""},
        SentenceCase{"no comma", "$GPGGA\r\n", 0, ""},
        SentenceCase{"field of 19 characters is taken (altitude out of range, kept at 0)",
                     "$GPGGA,123519,4800.000,N,01100.000,E,1,08,0.9,1234567890123456789,M,46.9,M,,*57\r\n",
                     0, "GPR*UNIT1*48N000000*011E000000*0M*20000000Z123519*"},
        SentenceCase{"field of 20 characters voids the sentence",
                     "$GPGGA,123519,4800.000,N,01100.000,E,1,08,0.9,12345678901234567890,M,46.9,M,,*67\r\n",
                     0, ""},
        SentenceCase{"fields past fifty are dropped, the rest taken",
                     "$GPGGA,123519,4800.000,N,01100.000,E,1,08,0.9,545.4,M,46.9,M,,,x,x,x,x,x,x,x,x,x,"
                     "x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,"
                     "x*49\r\n",
                     0, "GPR*UNIT1*48N000000*011E000000*545M*20000000Z123519*"},
        SentenceCase{"status V", "$GPRMC,123521,V,,,,,,,,,*37\r\n", 0, ""}),
    [](const ::testing::TestParamInfo<SentenceCase> &info) {
      // GoogleTest allows only letters, digits and underscores in these names, so "no checksum"
      // becomes no_checksum. Two cases must not end up with the same name after this.
      std::string n;
      for (const char *p = info.param.name; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return n;
    });

// A GGA of total bytes (CR LF included), without checksum, whose fields are
// all short: only its length can void it.
std::string GgaOfLength(size_t total) {
  std::string s = "$GPGGA,123519,4800.000,N,01100.000,E,1,08,0.9,545.4,M,46.9,M,,";
  while (s.size() + 2 < total) s += s.size() + 4 <= total ? ",0" : "0";
  return s + "\r\n";
}

TEST_F(GpsReceiverTest, SentenceOf1023BytesIsTakenOneMoreIsDiscarded) {
  gps.SetReportObject("UNIT1");
  ASSERT_EQ(GgaOfLength(1023).size(), 1023u);
  Feed(GgaOfLength(1023));
  EXPECT_STREQ(gps.GetReport(), "GPR*UNIT1*48N000000*011E000000*545M*20000000Z123519*");

  GpsReceiver other;
  other.SetReportObject("UNIT1");
  ASSERT_EQ(GgaOfLength(1024).size(), 1024u);
  for (unsigned char c : GgaOfLength(1024)) other.OnByte(c);
  EXPECT_EQ(other.HasFix(), 0);
  // This is the check that shows the discard, since without a date HasFix would be 0 for an
  // accepted GGA as well.
  EXPECT_STREQ(other.GetReport(), "");
  // The next sentence is whole again (no altitude: the long GGA gave none).
  for (const char *p = kRmc; *p; ++p) other.OnByte(static_cast<unsigned char>(*p));
  EXPECT_STREQ(other.GetReport(), "GPR*UNIT1*48N000000*011E000000*0M*20940323Z123519*");
}

TEST_F(GpsReceiverTest, ReceiverWithoutFixKeepsTheLastPositionAndDate) {
  gps.SetReportObject("UNIT1");
  Feed(kRmc);
  Feed(kGga);
  // What a receiver sends when it loses the sky: empty fields.
  Feed("$GPGGA,123521,,,,,0,00,,,M,,M,,*60\r\n");
  Feed("$GPRMC,123521,V,,,,,,,,,*37\r\n");
  EXPECT_EQ(gps.HasFix(), 0);
  const GpsReceiver::Fix &f = gps.GetFix();
  EXPECT_DOUBLE_EQ(f.latitude, 48.0);
  EXPECT_DOUBLE_EQ(f.longitude, 11.0);
  EXPECT_DOUBLE_EQ(f.altitude, 545.4);
  int t[7];
  gps.GetUtcTime(t);
  // The time has moved on to 12:35:21 with the empty sentences, while the date is still the one
  // from the first RMC.
  EXPECT_EQ((std::vector<int>(t, t + 7)), (std::vector<int>{94, 3, 23, 12, 35, 21, 0}));
}

TEST_F(GpsReceiverTest, GgaAloneReportsButGivesTheClockNoTime) {
  gps.SetReportObject("UNIT1");
  Feed(kGga);
  // The quality field is 1, yet there is no fix to report to the clock until a date is known.
  EXPECT_EQ(gps.HasFix(), 0);
  EXPECT_STREQ(gps.GetReport(), "GPR*UNIT1*48N000000*011E000000*545M*20000000Z123519*");
  Feed(kRmc);
  EXPECT_EQ(gps.HasFix(), 1);
}

TEST_F(GpsReceiverTest, NewFixIsTakenOnceAndOnlyWithADate) {
  Feed(kGga);
  EXPECT_EQ(gps.TakeNewFix(), 0);  // a time without a date sets no clock
  Feed(kRmc);
  EXPECT_EQ(gps.TakeNewFix(), 1);
  // Taking the mark clears it, so the same fix is not handed out twice.
  EXPECT_EQ(gps.TakeNewFix(), 0);
  // The date from the RMC is remembered, so from here on a GGA alone is enough for a new fix.
  Feed(kGga);
  EXPECT_EQ(gps.TakeNewFix(), 1);
  Feed("$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74\r\n");
  EXPECT_EQ(gps.TakeNewFix(), 0);  // only the two sentences speak of the fix
}

TEST_F(GpsReceiverTest, ResetForgetsEverything) {
  gps.SetReportObject("UNIT1");
  Feed(kRmc);
  Feed(kGga);
  Feed("$GPGGA,1");  // half a sentence in the buffer
  gps.Reset();
  EXPECT_EQ(gps.HasFix(), 0);
  EXPECT_EQ(gps.TakeNewFix(), 0);
  EXPECT_STREQ(gps.GetReport(), "");
  // If the half sentence had survived the reset, these bytes would complete it to a GGA without
  // checksum, which the receiver accepts. With the buffer empty they have no '$' in front and are
  // ignored.
  Feed(",4800.000,N,01100.000,E,1,08,0.9,545.4,M,46.9,M,,\r\n");  // headless now
  EXPECT_EQ(gps.HasFix(), 0);
}

}  // namespace

namespace {

// The status bar and every thread that stamps a line read the fix while the
// worker feeds sentences.
TEST(GpsReceiverThreaded, FixIsReadWhileSentencesArrive) {
  GpsReceiver gps;
  std::atomic<bool> done{false};
  // The sum is not checked. It only gives the reader something to do with each value it reads.
  std::atomic<int> seen{0};
  std::thread reader([&] {
    while (!done.load()) seen.fetch_add(gps.HasFix());
  });
  for (int i = 0; i < 200; ++i) {
    // Odd rounds send a valid RMC and even ones a status V, so the flag keeps changing under the
    // reader. The last round is 199, which is odd, hence the fix expected at the end.
    for (const char *p = i % 2 ? kRmc : "$GPRMC,123521,V,,,,,,,,,*37\r\n"; *p; ++p)
      gps.OnByte(static_cast<unsigned char>(*p));
    gps.TakeNewFix();
  }
  // Must come before the join, or the reader would loop on and the join would never return.
  done.store(true);
  reader.join();
  EXPECT_EQ(gps.HasFix(), 1);  // the last sentence was valid
}

}  // namespace

// A date the calendar does not have is refused and the last good one kept;
// February has 29 days in leap years only (2000 was one: 400 divides it).
struct DateCase {
  const char *sentence;
  bool taken;
  int year, month, day;  // when taken
};

TEST(GpsDateCheck, DaysBeyondTheMonthsLengthAreRefused) {
  // The date field is day, month, year: 310226 is 31 February 2026, 001226 has day 0 and 011326
  // has month 13. The year is expected in two digits, so 2000 is 0.
  const DateCase cases[] = {
      {"$GPRMC,120000,A,4800.000,N,01100.000,E,0.0,0.0,310226,,*16\r\n", false, 0, 0, 0},
      {"$GPRMC,120000,A,4800.000,N,01100.000,E,0.0,0.0,290226,,*1F\r\n", false, 0, 0, 0},
      {"$GPRMC,120000,A,4800.000,N,01100.000,E,0.0,0.0,310426,,*10\r\n", false, 0, 0, 0},
      {"$GPRMC,120000,A,4800.000,N,01100.000,E,0.0,0.0,001226,,*15\r\n", false, 0, 0, 0},
      {"$GPRMC,120000,A,4800.000,N,01100.000,E,0.0,0.0,011326,,*15\r\n", false, 0, 0, 0},
      {"$GPRMC,120000,A,4800.000,N,01100.000,E,0.0,0.0,290224,,*1D\r\n", true, 24, 2, 29},
      {"$GPRMC,120000,A,4800.000,N,01100.000,E,0.0,0.0,290200,,*1B\r\n", true, 0, 2, 29},
      {"$GPRMC,120000,A,4800.000,N,01100.000,E,0.0,0.0,280226,,*1E\r\n", true, 26, 2, 28},
      {"$GPRMC,120000,A,4800.000,N,01100.000,E,0.0,0.0,300426,,*11\r\n", true, 26, 4, 30},
      {"$GPRMC,120000,A,4800.000,N,01100.000,E,0.0,0.0,311226,,*17\r\n", true, 26, 12, 31},
  };
  for (const DateCase &c : cases) {
    SCOPED_TRACE(c.sentence);
    GpsReceiver gps;
    // Gives the receiver a good date first, so that a refused one shows as 94, 3, 23 and not as an
    // empty date.
    for (const char *p = kRmc; *p; ++p) gps.OnByte(static_cast<unsigned char>(*p));  // 23 March 1994
    ASSERT_EQ(gps.TakeNewFix(), 1);
    for (const char *p = c.sentence; *p; ++p) gps.OnByte(static_cast<unsigned char>(*p));
    int t[7];
    gps.GetUtcTime(t);
    // The first three of the seven values are the year, month and day.
    const std::vector<int> date(t, t + 3);
    EXPECT_EQ(date, c.taken ? (std::vector<int>{c.year, c.month, c.day}) : (std::vector<int>{94, 3, 23}));
    EXPECT_EQ(t[3], 12);  // the time is taken either way
  }
}
