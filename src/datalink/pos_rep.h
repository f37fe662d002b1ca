// Position reports heard from other stations: "GPR*" texts of received AMDs
// read into a table of up to 100 stations, written as the KML file
// "stations.kml" and shown by the desktop's viewer. The entry points the
// station calls (PosRep_Parse, PosRep_ClearStations, PosRep_SetKmlPath) are
// in datalink/gps.h.
#pragma once

// One report as read.
struct PosRepRecord {
  char sender[16];  // ALE address of the station that sent the AMD
  char object[16];  // the report's object name, '#' read as '/'
  double longitude; // degrees, east positive; 180 when the field was empty
  double latitude;  // degrees, north positive; 180 when the field was empty
  double altitude;  // whole units of the report
  int year, month, day, hour, minute, second;  // -1 where absent
  char text[16];    // the report's last field
};

struct PosRepStation {
  int inUse;
  PosRepRecord record;
};

constexpr int kPosRepStationCount = 100;

// Reads a report text. False when the text is no "GPR*" report or a field is
// malformed (a number field too long for its kind, a date-time out of form,
// a field missing); *out is then unspecified.
bool PosRep_ReadReport(const char *text, const char *sender, PosRepRecord *out);

// The entry of the record's sender gets the record, else the first free
// entry; the index used, or -1 when all 100 are taken by others.
int PosRep_StoreStation(const PosRepRecord &record);
const PosRepStation *PosRep_Stations();  // kPosRepStationCount entries
// Writes the table to the KML file and asks the viewer to show it; 0, or -1
// when the file could not be written (tried again on the next report).
int PosRep_WriteKml();

// The full path the file is written to.
const char *PosRep_KmlPath();

// The program that shows the file, run with the file's full path as its one
// argument when a desktop display exists: "xdg-open" from PATH unless set
// (tests set a script of their own; an empty text asks no viewer).
void PosRep_SetViewer(const char *script);
// Everything back to start: table, path, viewer.
void PosRep_ResetForTest();
