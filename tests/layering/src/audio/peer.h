// Fixture of the layering test: the sound card may not key the radio itself.
#pragma once
#include "radio/radio.h"
