// The program's version: one text, set by the build from the project's
// version, for --version, the start-up banner, OPTIONS and the About box.
#pragma once

const char *Version_Text();        // "0.1"
const char *Version_ProductName();  // "Kestrel"
