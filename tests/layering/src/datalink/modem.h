// Fixture of the layering test: the data link runs over the modem (allowed).
#pragma once
#include "audio/m110a/modem110a.h"
