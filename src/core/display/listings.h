// What the operator asks to see: the options printout, the channel table,
// the address books, the nets, the key table and the command summary, in the
// human form (list mode 0) or as compact bracketed records for a remote client
// (modes 1 and 2). Every line and field is one Display_Print of its own, so a
// remote client receives them in call order while the event text shows each
// line's pieces newest first. Also the status-bar texts and the short texts
// the listings and dialogs share.
#pragma once

// Short shared texts (static tables, or a buffer of the calling thread).
const char *Display_ModeName(int mode);
const char *Display_UsageName(int usage);
const char *Display_ChannelUseName(int use);
const char *Display_FormatFlags(int bits);
const char *Display_FormatAge(int minutes);
const char *Display_LinkStateShortText(int state);

// Status bar: channel, mode and the text of linkState; true when the state
// differs from the one shown last (the link layer traces it then).
bool Display_ShowState(int linkState);

void Display_PrintStatus();
void Display_ListChannels(int start);
void Display_ListGroupChannels();
void Display_ListOtherAddresses(const char *const *tokens, int count);
void Display_ListOwnAddresses();
void Display_ListNets();
struct NetAddressRecord;
void Display_PrintNet(const NetAddressRecord *net);
void Display_ListLpKeys();
void Display_ListAll();

// Pieces of the listings that other printers share.
struct ChannelRecord;
void Display_ChannelHeader();
void Display_ChannelRow(const ChannelRecord *record);
void Display_OtherAddressHeader();
struct LqaEntry;
void Display_LqaCell(const LqaEntry *entry);

void Display_ListingsResetForTest();  // forgets the last shown link state
