/*
 * Sorts a received address into a class by its '@' and '?' characters and looks for an own address
 * that it stands for. The class comes from the text alone; the matching step may then write the
 * own address over the received one, in the caller's buffer. Functions without a context argument
 * load one from the database for a single call. A context holds pointers to the names in the
 * database records, not copies, so it should not outlive a change to them.
 */
#include "ale/frame/addr_match.h"

#include <cstdio>
#include <cstring>

#include "ale/session/context.h"
#include "core/ale_chars.h"
#include "core/db/db.h"
#include "core/display/display.h"

namespace {
void Replace(char *address, const char *own) { std::snprintf(address, kAddrMaxChars + 1, "%s", own); }
}  // namespace

// The character after the leading '@' is compared with the last character of the own addresses:
// "@C@" picks "ABC". The first fit in slot order wins, and without one the address stays as
// received.
int AddrMatch_SelectiveAllcallOwn(char *address, const AddrMatchContext *ctx) {
  char x = address[1];
  for (int i = 0; i < ctx->ownCount; ++i) {
    const char *o = ctx->own[i];
    size_t n = std::strlen(o);
    if (n > 0 && o[n - 1] == x) {
      Replace(address, o);
      return 1;
    }
  }
  return 0;
}

// Compares the last two characters, where '@' in the first of the two places fits anything: "@BC"
// and "@@C" both pick "ABC".
int AddrMatch_SelectiveAnycallOwn(char *address, const AddrMatchContext *ctx) {
  char x = address[2];
  for (int i = 0; i < ctx->ownCount; ++i) {
    const char *o = ctx->own[i];
    size_t n = std::strlen(o);
    if (n == 0 || o[n - 1] != x) continue;
    // Only the first own address ending in x is examined.
    if (address[1] == '@' || (n >= 2 && address[1] == o[n - 2])) {
      Replace(address, o);
      return 1;
    }
    return 0;
  }
  return 0;
}

void AddrMatch_LoadContext(AddrMatchContext *ctx) {
  std::memset(ctx, 0, sizeof *ctx);
  // The 20 slots equal the size of own, so the count cannot run past the array.
  for (int slot = 0; slot < 20; ++slot) {
    const OwnAddressRecord *r = Ale_Db().GetOwnAddress(slot);
    if (r && r->inUse) ctx->own[ctx->ownCount++] = r->name;
  }
  const ChannelRecord *ch = Ale_Db().GetChannel(Ale_Db().GetCurrentChannel());
  if (ch) {
    const OwnAddressRecord *self = Ale_Db().GetOwnAddress(ch->selfAddress);
    if (self && self->inUse) ctx->selfName = self->name;
  }
  ctx->wildcardsEnabled = Ale_Db().IsWildcardEnabled();
}

AddressClass AddrMatch_AddressClass(const char *a) {
  if (!a) return ADDR_INVALID;
  size_t n = std::strlen(a);
  if (n == 0 || n > size_t(kAddrMaxChars)) return ADDR_INVALID;
  // Compared ahead of the wildcard test, so that its question marks are not weighed there.
  if (std::strcmp(a, "?@?") == 0) return ADDR_INLINK;
  if (AleUtil_HasWildcard(a)) return ADDR_WILDCARD;
  if (a[0] != '@') return ADDR_PLAIN;
  // The exact forms come before the shape tests, because "@@@" and "@?@" would otherwise pass as
  // selective allcalls. After them "@A@" is a selective allcall and "@AB" a selective anycall.
  if (std::strcmp(a, "@@@") == 0) return ADDR_SPECIAL;
  if (std::strcmp(a, "@?@") == 0) return ADDR_GLOBAL_ALLCALL;
  if (std::strcmp(a, "@@?") == 0) return ADDR_GLOBAL_ANYCALL;
  if (n >= 3 && a[2] == '@') return ADDR_SELECTIVE_ALLCALL;
  return ADDR_SELECTIVE_ANYCALL;
}

AddressClass AddrMatch_ClassifyWith(char *address, const AddrMatchContext *ctx) {
  AddressClass c = AddrMatch_AddressClass(address);
  switch (c) {
    case ADDR_WILDCARD:
      if (!ctx->wildcardsEnabled) return ADDR_INVALID;
      return AddrMatch_MatchWildcardWith(address, 0, ctx) ? ADDR_WILDCARD : ADDR_WILDCARD_NO_MATCH;
    case ADDR_GLOBAL_ALLCALL:
    case ADDR_GLOBAL_ANYCALL:
      // If the channel has no usable self address, the received text stays and the class is the
      // same.
      if (ctx->selfName) Replace(address, ctx->selfName);
      return c;
    case ADDR_SELECTIVE_ALLCALL:
      return AddrMatch_SelectiveAllcallOwn(address, ctx) ? c : ADDR_INVALID;
    case ADDR_SELECTIVE_ANYCALL:
      return AddrMatch_SelectiveAnycallOwn(address, ctx) ? c : ADDR_INVALID;
    default:
      return c;
  }
}

AddressClass AddrMatch_Classify(char *address) {
  AddrMatchContext ctx;
  AddrMatch_LoadContext(&ctx);
  return AddrMatch_ClassifyWith(address, &ctx);
}

// Looks at no more than three characters, so "AB?XYZ" fits "ABCDEF". An empty pattern fits any
// name.
int AddrMatch_PrefixMatches(const char *pattern, const char *name) {
  size_t n = std::strlen(pattern);
  if (n > 3) n = 3;
  for (size_t i = 0; i < n; ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return 0;
  return 1;
}

// Lengths must agree: "A?C" fits "ABC" but not "ABCD".
int AddrMatch_WildcardMatches(const char *pattern, const char *name) {
  size_t n = std::strlen(pattern);
  if (n != std::strlen(name)) return 0;
  for (size_t i = 0; i < n; ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return 0;
  return 1;
}

int AddrMatch_MatchWildcardWith(char *address, int prefixOnly, const AddrMatchContext *ctx) {
  for (int i = 0; i < ctx->ownCount; ++i) {
    if (prefixOnly) {
      // A prefix match only reports the fit and leaves the address as it was; a full match
      // replaces it.
      if (AddrMatch_PrefixMatches(address, ctx->own[i])) return 1;
    } else if (AddrMatch_WildcardMatches(address, ctx->own[i])) {
      Replace(address, ctx->own[i]);
      return 1;
    }
  }
  return 0;
}

int AddrMatch_MatchWildcard(char *address, int prefixOnly) {
  AddrMatchContext ctx;
  AddrMatch_LoadContext(&ctx);
  return AddrMatch_MatchWildcardWith(address, prefixOnly, &ctx);
}

int AddrMatch_SelectiveAllcallOwn(char *address) {
  AddrMatchContext ctx;
  AddrMatch_LoadContext(&ctx);
  return AddrMatch_SelectiveAllcallOwn(address, &ctx);
}

int AddrMatch_SelectiveAnycallOwn(char *address) {
  AddrMatchContext ctx;
  AddrMatch_LoadContext(&ctx);
  return AddrMatch_SelectiveAnycallOwn(address, &ctx);
}

bool AddrMatch_AqcOwnByLastChar(char c, char *out) {
  AddrMatchContext ctx;
  AddrMatch_LoadContext(&ctx);
  for (int i = 0; i < ctx.ownCount; ++i) {
    size_t n = std::strlen(ctx.own[i]);
    // Own addresses longer than six characters are passed over. The copy includes the terminator,
    // so out needs room for 7 bytes, or may be null if the caller wants just the answer.
    if (n > 0 && n <= 6 && ctx.own[i][n - 1] == c) {
      if (out) std::memcpy(out, ctx.own[i], n + 1);
      return true;
    }
  }
  return false;
}

bool AddrMatch_IsAqcOwnAddress(const char *text) {
  if (!text) return false;
  AddrMatchContext ctx;
  AddrMatch_LoadContext(&ctx);
  for (int i = 0; i < ctx.ownCount; ++i)
    if (std::strlen(ctx.own[i]) <= 6 && std::strcmp(ctx.own[i], text) == 0) return true;
  return false;
}
