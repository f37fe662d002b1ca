// libFuzzer target of the GPS and position-report parsers: the input goes
// byte by byte to a receiver (as from its serial port) and whole as a received
// AMD text to the report reader and the KML document. Checks beyond the
// sanitizers: a report fits an AMD and reads back at the fix's position, and
// no markup from the text reaches the document unescaped.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "datalink/gps.h"
#include "datalink/kml_writer.h"
#include "datalink/pos_rep.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  GpsReceiver gps;
  gps.SetReportObject("UNIT1");
  gps.SetReportComment("C");
  for (size_t i = 0; i < size; ++i) gps.OnByte(data[i]);
  gps.TakeNewFix();
  const std::string report = gps.GetReport();
  Check(report.size() <= 90);
  if (gps.HasFix()) {  // formatted just now from this fix
    PosRepRecord r;
    Check(PosRep_ReadReport(report.c_str(), "AAA", &r));
    const GpsReceiver::Fix &f = gps.GetFix();
    const double lat = f.latHemisphere ? -f.latitude : f.latitude;
    const double lon = f.lonHemisphere ? -f.longitude : f.longitude;
    Check(std::fabs(r.latitude - lat) < 2e-6 && std::fabs(r.longitude - lon) < 2e-6);
    Check(std::strcmp(r.text, "C") == 0 && std::strcmp(r.object, "UNIT1") == 0);
  }

  // The same bytes as a received text, its first 15 as the sender.
  const std::string text(reinterpret_cast<const char *>(data), size);
  const std::string asText(text.c_str());  // up to the first NUL, as an AMD text is
  PosRepStation station{};
  const std::string sender = asText.substr(0, 15);
  if (PosRep_ReadReport(asText.c_str(), sender.c_str(), &station.record)) {
    station.inUse = 1;
    const std::string doc = Kml_StationsDocument(&station, 1);
    // Between "<name>\n" and "\n</name>" stands only escaped text; so too
    // in the description.
    for (const char *tag : {"name", "description"}) {
      const std::string open = std::string("<") + tag + ">\n", close = std::string("\n</") + tag + ">";
      const size_t a = doc.find(open), b = doc.find(close);
      Check(a != std::string::npos && b != std::string::npos && a + open.size() <= b);
      const std::string inner = doc.substr(a + open.size(), b - a - open.size());
      Check(inner.find('<') == std::string::npos && inner.find('\n') == std::string::npos);
    }
  }
  return 0;
}
