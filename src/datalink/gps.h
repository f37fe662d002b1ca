// The GPS receiver on its serial port (NMEA 0183 sentences in; the fix, the
// station clock's UTC time and the station's own "GPR*" position report out),
// and the entry points of the position reports heard from other stations
// (their table and file: datalink/pos_rep.h).
#pragma once
#include <atomic>
#include <cstdint>

class GpsReceiver {
 public:
  static constexpr int kSentenceSize = 1024;  // buffer, terminator included
  static constexpr int kFieldChars = 19;      // a longer field voids the sentence
  static constexpr int kFieldCount = 50;      // fields past these are dropped
  static constexpr int kReportChars = 92;
  static constexpr int kObjectChars = 15;
  static constexpr int kCommentChars = 25;

  // What the sentences said last. Numbers a sentence did not carry (or carried
  // out of range) keep their earlier values.
  struct Fix {
    int year;  // two digits
    int month;
    int day;
    int hour;
    int minute;
    int second;
    int hundredths;
    int latHemisphere;  // 0 north, 1 south
    double latDegrees;  // whole degrees
    double latFraction; // minutes / 60
    double latitude;    // degrees + fraction, no sign
    int lonHemisphere;  // 0 east, 1 west
    double lonDegrees;
    double lonFraction;
    double longitude;
    double altitude;
    int altitudeUnit;   // 0 metres, 1 feet
  };

  GpsReceiver() { Reset(); }
  // No fix, empty report, object, comment and sentence.
  void Reset();

  // One byte from the GPS port.
  void OnByte(uint8_t byte);
  // One whole sentence, '$' to line end.
  void ParseNmea(const char *sentence, int length);

  // 1 once after a $GPGGA or $GPRMC sentence that carried a time, when a
  // date is known too (a clock is not set without one); clears the flag.
  int TakeNewFix();
  // 1 while the last sentence that spoke of validity said the fix is valid
  // and a date has been read: the station clock and the status bar's '+'
  // take the GPS time only then. Read by any thread.
  int HasFix() const { return fixValid_.load(std::memory_order_relaxed) && dateKnown_.load(std::memory_order_relaxed) ? 1 : 0; }
  // The last UTC time: two-digit year, month, day, hours, minutes, seconds,
  // milliseconds.
  void GetUtcTime(int out[7]) const;
  const Fix &GetFix() const { return fix_; }

  void SetReportObject(const char *text);   // at most 15 characters kept
  void SetReportComment(const char *text);  // at most 25
  // Formats the report from a valid fix; without one the last report stays
  // (empty before the first valid fix).
  void FormatReport();
  // FormatReport, then the report's text.
  const char *GetReport();

 private:
  void TakeGga(char fields[][kFieldChars + 1], int count);
  void TakeRmc(char fields[][kFieldChars + 1], int count);
  void TakeTime(const char *field);
  void TakePosition(const char *number, const char *letter, bool longitude);

  Fix fix_;
  std::atomic<int> fixValid_{0};
  int newFix_;
  std::atomic<bool> dateKnown_{false};
  int length_;
  bool discarding_;  // the sentence outgrew the buffer: dropped up to the next '$'
  char sentence_[kSentenceSize];
  char report_[kReportChars + 1];
  char object_[kObjectChars + 1];
  char comment_[kCommentChars + 1];
};

extern GpsReceiver g_gpsReceiver;

// Every received AMD: with the Google Earth option on, a "GPR*" report
// updates the heard-station table and rewrites the KML file; anything else is
// left alone.
void PosRep_Parse(const char *text, const char *sender);
// All entries of the table free (engine start-up).
void PosRep_ClearStations();
// Folder and name of the heard-station KML file. Until set, "stations.kml"
// in the working folder at the time of writing.
void PosRep_SetKmlPath(const char *folder, const char *name);
