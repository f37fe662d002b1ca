// One rule per kind of value the station takes from outside: an address, a
// channel frequency, an audio level, a byte in hexadecimal, a TCP port, an
// IPv4 address. The console, the desktop's dialogs, tools/config_set and the
// remote-control interface read such values only through these functions, so
// the same text is taken or refused everywhere, and every refusal names the
// rule with Rule_Text.
#pragma once
#include <cstdint>
#include <string>

enum ValueRule {
  RULE_ADDRESS,
  RULE_FREQUENCY,
  RULE_AUDIO_LEVEL,
  RULE_HEX_BYTE,
  RULE_PORT,
  RULE_IPV4,
};

// The rule in words, as refusals print it (upper case, as the console's
// errors are): "AN ADDRESS IS 1 TO 15 OF THE CHARACTERS A-Z 0-9 @ ?" ...
const char *Rule_Text(ValueRule rule);

constexpr int kRuleAddressChars = 15;
constexpr int kRuleFrequencyMinHz = 100000;
constexpr int kRuleFrequencyMaxHz = 60000000;
constexpr int kRuleAudioLevelMax = 100;  // percent of the sound card's range
constexpr int kRulePortMin = 1;
constexpr int kRulePortMax = 65535;

// Each Rule_Take* reads a whole text (no blanks around it): true, with the
// value, when the text follows the rule; false, the value left as it was,
// when it does not.
//
// An address: 1 to 15 of A-Z 0-9 @ ?. Lower case is no address: where an
// operator types one, the input is upper-cased as it is typed (the console's
// words, the desktop's address fields), but a quoted "k1abc" is refused.
bool Rule_TakeAddress(const char *text, std::string *address);
// A frequency: a whole number of Hz from 100000 to 60000000.
bool Rule_TakeFrequency(const char *text, int *hz);
// An audio level: a whole number of percent from 0 to 100.
bool Rule_TakeAudioLevel(const char *text, int *percent);
// A byte: one or two hexadecimal digits (either case), 0 to FF.
bool Rule_TakeHexByte(const char *text, uint8_t *byte);
// A TCP port: a whole number from 1 to 65535.
bool Rule_TakePort(const char *text, int *port);
// An IPv4 address: four whole numbers from 0 to 255 with dots between
// ("127.0.0.1"); the four bytes in network order, first number first.
bool Rule_TakeIpv4(const char *text, uint8_t bytes[4]);

// The same rules for values that are already numbers (a dialog's field).
bool Rule_IsFrequency(long long hz);
bool Rule_IsAudioLevel(long long percent);
bool Rule_IsPort(long long port);
