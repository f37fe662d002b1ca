// Classes of received addresses (allcall, anycall, selective forms, inlink,
// "@@@", wildcards) and their matching against the own addresses.
#pragma once

enum AddressClass : int {
  ADDR_WILDCARD = 0,
  ADDR_WILDCARD_NO_MATCH = 1,
  ADDR_PLAIN = 2,
  ADDR_GLOBAL_ALLCALL = 3,
  ADDR_SELECTIVE_ALLCALL = 4,
  ADDR_GLOBAL_ANYCALL = 5,
  ADDR_SELECTIVE_ANYCALL = 6,
  ADDR_SPECIAL = 7,
  ADDR_INLINK = 8,
  ADDR_INVALID = 10,
};

constexpr int kAddrMaxChars = 15;

// The own addresses in slot order (in-use slots only), the name of the
// current channel's self address, and the wildcard switch.
struct AddrMatchContext {
  const char *own[20];
  int ownCount;
  const char *selfName;
  int wildcardsEnabled;
};
// Fills the context from the station database.
void AddrMatch_LoadContext(AddrMatchContext *ctx);

AddressClass AddrMatch_AddressClass(const char *address);

// `address` must hold at least 16 bytes; it may be replaced by the own
// address it stands for.
AddressClass AddrMatch_Classify(char *address);
AddressClass AddrMatch_ClassifyWith(char *address, const AddrMatchContext *ctx);

int AddrMatch_MatchWildcard(char *address, int prefixOnly);
int AddrMatch_MatchWildcardWith(char *address, int prefixOnly, const AddrMatchContext *ctx);
int AddrMatch_PrefixMatches(const char *pattern, const char *name);
int AddrMatch_WildcardMatches(const char *pattern, const char *name);
int AddrMatch_SelectiveAllcallOwn(char *address);
int AddrMatch_SelectiveAnycallOwn(char *address);
// The same against own addresses loaded beforehand (the classification's).
int AddrMatch_SelectiveAllcallOwn(char *address, const AddrMatchContext *ctx);
int AddrMatch_SelectiveAnycallOwn(char *address, const AddrMatchContext *ctx);

// AQC-ALE short addresses (at most 6 characters).
bool AddrMatch_AqcOwnByLastChar(char c, char *out);
bool AddrMatch_IsAqcOwnAddress(const char *text);
