// The KML 2.0 document of heard stations, and writing it so that a viewer
// never reads a half-written file.
#pragma once
#include <string>

#include "datalink/pos_rep.h"

// Element text: '&', '<', '>', '"' and '\'' as entities; characters outside
// printable ASCII (which XML 1.0 cannot carry, or which would not be UTF-8)
// as '?'.
std::string Kml_Escape(const char *text);

// The whole file: styles, then one placemark per used entry in table order,
// named by the sender, described by the report's text, at the longitude and
// latitude with six decimals and a height of 1000.
std::string Kml_StationsDocument(const PosRepStation *stations, int count);

// Writes the text to a new file beside path and renames it onto path.
// 0, or -1 with errno set (path is then untouched).
int Kml_WriteFile(const char *path, const std::string &text);
