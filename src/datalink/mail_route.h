// Mail routes: which ALE station takes the mail for a recipient's domain.
// "email/mroute.txt" holds whitespace-separated pairs "pattern address", one
// pair per line; a pattern is a domain whose components may be "*". The first
// pattern that matches the domain gives the address.
#pragma once
#include <string>
#include <vector>

constexpr const char *kMailRouteFile = "email/mroute.txt";
constexpr int kMailDomainParts = 25;      // components of a domain at most
constexpr int kMailDomainPartChars = 39;  // characters of one component at most

// The domain of a command line: the text after its first '@' up to '>', a
// blank or the line end; empty when the line has no '@'.
std::string Mail_ExtractDomain(const std::string &line);
// Splits a domain at each '.'; false when it has more components or longer
// ones than the limits allow (such a domain matches nothing).
bool Mail_SplitDomain(const std::string &domain, std::vector<std::string> *parts);
// Same number of components, each equal (domains ignore case) or "*".
bool Mail_MatchDomain(const std::vector<std::string> &pattern, const std::vector<std::string> &domain);
// The route for the recipient on a command line, looked up in the text of a
// route file: true with the ALE address when a pattern matches. Pairs whose
// address is not a valid ALE address are skipped and named in *skipped.
bool Mail_LookupRouteIn(const std::string &routeText, const std::string &line, std::string *address,
                        std::vector<std::string> *skipped);
// The same with kMailRouteFile (missing: no route); skipped pairs are printed.
bool Mail_LookupRoute(const std::string &line, std::string *address);
