// The headless console's stand-ins for the desktop's data-transfer dialogs,
// typed as lines (the command language has no verb for them):
//   FS1052 ARQ|BRD ADDRESS   a text for the station over the serial-tone
//                            modem, typed on the following lines and ended
//                            by a line holding only "."
//   FTP DBM|FS1052 ADDRESS PATH
//                            the file at PATH to the station, by ALE DBM or
//                            over the FS-1052 data link, as the desktop's
//                            file transfer dialog does
// The words are taken in any case; the address is upper-cased.
#pragma once
#include <string>

// True when the line was taken: one of the commands above, or a line of a
// text being typed.
bool ConsoleData_TakeLine(const std::string &line);
// The verbs above, as the console takes them (the help covers each).
constexpr const char *kConsoleDataVerbs[] = {"FS1052", "FTP"};
// Drops a text being typed (tests).
void ConsoleData_ResetForTest();
