// Fixture of the layering test: the link layer reads the words below it (allowed).
#pragma once
#include "ale/word/ale_word.h"
