// Fixture of the layering test: the database may not reach the link layer.
#pragma once
#include "ale/link/link_sm.h"
#include "core/db/db.h"
