// The GPS receiver on its serial port, and position reports.
#pragma once
#include <cstdint>

class GpsReceiver {
 public:
  int HasFix();
  // The last decoded UTC time: two-digit year, month, day, hours, minutes,
  // seconds, milliseconds.
  void GetUtcTime(int out[7]);
  void OnByte(uint8_t byte);
  int TakeNewFix();
  void SetReportObject(const char *text);
  void SetReportComment(const char *text);
  const char *GetReport();
};
extern GpsReceiver g_gpsReceiver;

void PosRep_ClearStations();
// Folder and name of the heard-station KML file.
void PosRep_SetKmlPath(const char *folder, const char *name);
void PosRep_Parse(const char *text, const char *sender);
