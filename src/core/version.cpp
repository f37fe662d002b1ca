/*
 * Hands out the build's version text and the fixed product name.
 */
#include "core/version.h"

#ifndef KESTREL_VERSION
#error "the build defines KESTREL_VERSION from the project's version"
#endif

const char *Version_Text() { return KESTREL_VERSION; }
const char *Version_ProductName() { return "Kestrel"; }
