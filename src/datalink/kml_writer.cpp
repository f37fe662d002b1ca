/*
 * Builds the heard-station KML text in memory, then puts it on disk in one step.
 * Kml_StationsDocument starts with the fixed head lines, adds a placemark for each entry in use
 * and closes the elements the head opened; station texts pass through Field, which bounds them,
 * and then Kml_Escape. Kml_WriteFile takes any text and replaces the target by rename only after
 * the data has been written and closed.
 */
#include "datalink/kml_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <vector>

namespace {

// The kml and Document elements opened here are closed at the end of Kml_StationsDocument, and
// each placemark's styleUrl names the id myGndStyles, so a change here needs its match there.
const char *const kHead[] = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
    "<kml xmlns=\"http://earth.google.com/kml/2.0\">",
    "<Document>",
    "<!-- Begin Style Definitions -->",
    "<Style id=\"myGndStyles\">",
    "<IconStyle id=\"khIconStyle792\">",
    "<color>ffffffff</color>",
    "<scale>1.0</scale>",
    "<Icon>",
    "<href>root://icons/palette-4.png</href>",
    "<x>160</x>",
    "<y>0</y>",
    "<w>32</w>",
    "<h>32</h>",
    "</Icon>",
    "</IconStyle>",
    "<LabelStyle id=\"gndLabelStyle\">",
    "<color>ffffffff</color>",
    "<scale>1.5</scale>",
    "</LabelStyle>",
    "<LineStyle id=\"gndLineStyle\">",
    "<color>ff0000ff</color>",
    "<width>15</width>",
    "</LineStyle>",
    "<PolyStyle id=\"gndPolyStyle\">",
    "<color>7f7faaaa</color>",
    "<colorMode>standard</colorMode>",
    "</PolyStyle>",
    "<BalloonStyle>",
    "<text>",
    "<![CDATA[<b>$[name]</b><br /><br/>$[description]]]>",
    "</text>",
    "</BalloonStyle>",
    "</Style>",
    "<!-- End Style Definitions -->",
};

void Line(std::string &out, const char *text) {
  out += text;
  out += '\n';
}

// "%f" without the process locale, whose decimal mark may be a comma.
void Fixed6(std::string &out, double v) {
  // Large enough for any finite double: 309 digits, a sign, the point and six decimals come to 317
  // characters.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  if (r.ec == std::errc())
    out.append(buf, r.ptr);
  else
    out += "0.000000";
}

// Bounded: the table's texts are 16-byte fields.
std::string Field(const char *text, size_t size) {
  // The size is tested before the byte is read, so a field filled to its last byte needs no
  // terminator.
  size_t n = 0;
  while (n < size && text[n]) ++n;
  return std::string(text, n);
}

}  // namespace

std::string Kml_Escape(const char *text) {
  std::string out;
  // A null text gives an empty string. Escaping goes byte by byte, so a two-byte UTF-8 character
  // becomes two question marks.
  for (const char *p = text; p && *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?'; break;
    }
  }
  return out;
}

std::string Kml_StationsDocument(const PosRepStation *stations, int count) {
  std::string out;
  for (const char *line : kHead) Line(out, line);
  for (int i = 0; i < count; ++i) {
    if (!stations[i].inUse) continue;
    const PosRepRecord &r = stations[i].record;
    Line(out, "<Placemark>");
    Line(out, "<name>");
    Line(out, Kml_Escape(Field(r.sender, sizeof r.sender).c_str()).c_str());
    Line(out, "</name>");
    Line(out, "<description>");
    Line(out, Kml_Escape(Field(r.text, sizeof r.text).c_str()).c_str());
    Line(out, "</description>");
    Line(out, "<styleUrl>#myGndStyles</styleUrl>");
    Line(out, "<Point>");
    out += "<coordinates>";
    // KML puts the longitude before the latitude.
    Fixed6(out, r.longitude);
    out += ',';
    Fixed6(out, r.latitude);
    out += ",1000</coordinates>\n";
    Line(out, "</Point>");
    Line(out, "</Placemark>");
  }
  Line(out, "</Document>");
  Line(out, "</kml>");
  return out;
}

int Kml_WriteFile(const char *path, const std::string &text) {
  // The same folder means the same file system, which rename needs to swap the file in as one
  // step.
  std::string temp = std::string(path) + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return -1;
  // mkstemp makes the file private; the file is for other programs to read.
  fchmod(fd, 0644);
  const char *p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so EIO is used; the value is saved because close and
      // unlink may overwrite errno.
      const int e = n < 0 ? errno : EIO;
      close(fd);
      unlink(name.data());
      errno = e;
      return -1;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // close can report a late write error, and the rename is then not tried.
  if (close(fd) != 0 || std::rename(name.data(), path) != 0) {
    const int e = errno;
    unlink(name.data());
    errno = e;
    return -1;
  }
  return 0;
}
