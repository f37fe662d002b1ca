// The Yaesu ";" ASCII family: the FT-450, FT-2000, FTDX-9000, FT-950 and
// FTDX-5000 (and their RTS/CTS variants) take two-letter commands closed by
// ";". Every command of the family's library, the five that radio control
// reaches among them, is one line of data (name, layout, the copies that
// hold it) run by one formatter; the copies differ only in what they hold
// and in the FT-450's mode table.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "radio/radio_ops.h"

// The family table of the Yaesu ASCII rows.
extern const FamilyOps kYaesuAsciiOps;

// The library copies the rows point at (DriverParams::family); an RTS/CTS
// type shares its plain twin's.
namespace yaesu_ascii {
struct Copy;
}
extern const yaesu_ascii::Copy kYaesuAsciiFt450, kYaesuAsciiFt2000, kYaesuAsciiFtdx9000, kYaesuAsciiFt950,
    kYaesuAsciiFtdx5000;

// Builds library command `name` of the radio type's copy in slot (a fresh
// one when null) and queues it. Fixed commands are named by their text
// ("BY01;"), the others by their builder name ("FB", "MD1", "DA", "DA char",
// "MW" ...; the reached ones are "FA", "MD0", "AG0", "TX1;", "TX0;"), with
// their arguments in order. False, and nothing sent, when the copy does not
// hold the command or an argument lies outside what its field can carry.
bool YaesuAscii_Send(int radioType, uint8_t* slot, const char* name, std::initializer_list<long long> args = {});

// The commands the type's copy holds (0 outside the family), and the name
// of command i of them, for listing.
int YaesuAscii_CommandCount(int radioType);
const char* YaesuAscii_CommandName(int radioType, int index);
