/*
 * Finds the station for a recipient by comparing domains component by component. Mail_LookupRoute
 * reads the route file afresh on each call, so edits to it count from the next lookup, and hands
 * its text to Mail_LookupRouteIn, which splits the recipient's domain once and each pattern as it
 * reaches it. The first pair that matches and has a valid address ends the search.
 */
#include "datalink/mail_route.h"

#include <strings.h>

#include <fstream>
#include <sstream>

#include "core/ale_chars.h"
#include "core/db/db.h"
#include "core/display/display.h"

std::string Mail_ExtractDomain(const std::string &line) {
  const size_t at = line.find('@');
  if (at == std::string::npos) return std::string();
  const size_t end = line.find_first_of("> \t\r\n", at + 1);
  return line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

// Empty components are kept: "a..b" gives three parts, the middle one empty. After a false return
// the parts hold what was split up to then.
bool Mail_SplitDomain(const std::string &domain, std::vector<std::string> *parts) {
  parts->clear();
  if (domain.empty()) return false;
  size_t start = 0;
  for (;;) {
    const size_t dot = domain.find('.', start);
    const std::string part = domain.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (part.size() > static_cast<size_t>(kMailDomainPartChars) ||
        parts->size() >= static_cast<size_t>(kMailDomainParts))
      return false;
    parts->push_back(part);
    if (dot == std::string::npos) return true;
    start = dot + 1;
  }
}

bool Mail_MatchDomain(const std::vector<std::string> &pattern, const std::vector<std::string> &domain) {
  if (pattern.size() != domain.size() || pattern.empty()) return false;
  // A star stands for exactly one component: "*.b.c" matches "a.b.c" but not "x.a.b.c".
  for (size_t i = 0; i < pattern.size(); ++i)
    if (pattern[i] != "*" && strcasecmp(pattern[i].c_str(), domain[i].c_str()) != 0) return false;
  return true;
}

bool Mail_LookupRouteIn(const std::string &routeText, const std::string &line, std::string *address,
                        std::vector<std::string> *skipped) {
  std::vector<std::string> domain;
  if (!Mail_SplitDomain(Mail_ExtractDomain(line), &domain)) return false;
  std::istringstream in(routeText);
  std::string pattern, station;
  while (in >> pattern >> station) {
    std::vector<std::string> parts;
    if (!Mail_SplitDomain(pattern, &parts) || !Mail_MatchDomain(parts, domain)) continue;
    // The address is checked only after the pattern has matched, so a bad pair for another domain
    // is not reported, and a later pair may still supply the route.
    if (!AleUtil_AddressValid(station.c_str())) {
      if (skipped) skipped->push_back(pattern + " " + station);
      continue;
    }
    *address = station;
    return true;
  }
  return false;
}

bool Mail_LookupRoute(const std::string &line, std::string *address) {
  std::ifstream in(kMailRouteFile, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<std::string> skipped;
  const bool found = Mail_LookupRouteIn(text.str(), line, address, &skipped);
  for (const std::string &s : skipped)
    Display_Print("[%s][%s][%s: %s is not a valid ALE address]\n", Display_TimeStamp(),
                  Display_ChannelLabel(Db_GetCurrentChannel()), kMailRouteFile,
                  Display_Escape(s.c_str(), s.size(), false).c_str());
  return found;
}
