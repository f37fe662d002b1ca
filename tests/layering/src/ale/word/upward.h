// Fixture of the layering test: the word layer may not reach the link layer.
#pragma once
#include "ale/link/link_sm.h"
#include "ale/session/session.h"
