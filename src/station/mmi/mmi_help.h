// The help of the MMI language, from one table: the summary HELP prints, the
// topic file of every verb (help/<VERB>.hlp, shipped beside the program) and
// the reference docs/mmi.md are all made from it, so they say the same, and a
// test runs every form they show through the interpreter.
//
// A form is the words after the verb: upper-case words are typed as they
// stand, lower-case words are values (address, channel, freq, mode, n ...,
// named in MmiHelp_Values), an empty form is the verb alone.
#pragma once
#include <string>

struct MmiHelpForm {
  const char *words;  // "GROUP n"; "" for the verb alone
  const char *what;   // one line on what it does
};

struct MmiHelpVerb {
  const char *verb;  // as in the keyword table
  const char *about;  // one line
  const MmiHelpForm *forms;
  int formCount;
  const char *notes;  // more lines, each ended by "\n"; may be empty
};

// The verbs in the order HELP shows them.
const MmiHelpVerb *MmiHelp_Verbs(int *count);
// The verb of that name (exact), or null.
const MmiHelpVerb *MmiHelp_Find(const char *verb);

struct MmiHelpValue {
  const char *name;     // "freq"
  const char *meaning;  // "a frequency in Hz, 100000 to 60000000"
  const char *example;  // "7100000"
};
// The value words the forms use, with a sample of each.
const MmiHelpValue *MmiHelp_Values(int *count);

// HELP: "VERB    {form},{form}" per verb, wrapped, one print per line;
// nothing in list mode 2 (the remote client's compact records).
void MmiHelp_PrintSummary();
// The summary as text, in reading order.
std::string MmiHelp_SummaryText();
// The text of help/<VERB>.hlp.
std::string MmiHelp_TopicText(const MmiHelpVerb &verb);
// docs/mmi.md.
std::string MmiHelp_Markdown();
