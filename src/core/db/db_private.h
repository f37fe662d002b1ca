// Helpers shared by the database's own source files; not for other modules.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/db/db.h"

namespace db_detail {

DatabaseImage &Image();
int64_t Now();  // seconds since 1970, through the test clock when set
// True for an ALE address (1..15 basic characters); null is no address.
bool NameValid(const char *name);
// Copies at most maxChars characters of src into a field of width bytes,
// always terminated, the rest of the field zeroed.
void CopyText(char *field, size_t width, size_t maxChars, const char *src);
// Exact comparison of a terminated name with a fixed-width name field.
bool NameEquals(const char *field, size_t width, const char *name);
void ResetChannelState();
// Saturating add for minute counters, so a damaged file cannot overflow them.
int32_t AddMinutes(int32_t value, int64_t minutes);

}  // namespace db_detail
