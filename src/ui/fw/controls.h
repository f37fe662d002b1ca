// Controls addressed by id, built from a table: what dialogs, property pages
// and dialog bars are made of, and the data exchange between a window's
// controls and its members with the standard validation messages.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QWidget;

namespace fw {

enum ControlKind {
  CTL_STATIC,    // a label
  CTL_EDIT,      // one-line edit
  CTL_MULTIEDIT, // multi-line edit
  CTL_CHECK,     // check box
  CTL_RADIO,     // radio button; CTL_GROUP starts a group
  CTL_COMBO,     // editable combo box
  CTL_DROPLIST,  // combo box without an edit field
  CTL_LIST,      // list box
  CTL_BUTTON,    // push button
  CTL_GROUPBOX,  // frame with a title
};

enum ControlFlags {
  CTL_GROUP = 1,     // first radio button of a group
  CTL_PASSWORD = 2,  // characters shown masked
  CTL_READONLY = 4,
  CTL_DEFAULT = 8,   // default button (Enter)
  CTL_HIDDEN = 16,
  CTL_DISABLED = 32,
};

// One control: id, kind, text (combo and list items separated by '\n'),
// place and size in pixels, flags.
struct ControlSpec {
  int id;
  ControlKind kind;
  const char *text;
  int x, y, w, h;
  int flags;
};

class Controls {
 public:
  // Creates the controls as children of parent. onCommand gets the id of a
  // pressed button; onChange the id of a control the user changed.
  void Create(QWidget *parent, const ControlSpec *specs, int count, std::function<void(int)> onCommand,
              std::function<void(int)> onChange);

  QWidget *Get(int id) const;
  ControlKind Kind(int id) const;
  bool Has(int id) const { return widgets_.count(id) != 0; }

  void SetText(int id, const std::string &text);
  std::string Text(int id) const;
  void SetCheck(int id, int checked);
  int Check(int id) const;
  void Enable(int id, bool on);
  bool IsEnabled(int id) const;
  void Show(int id, bool on);
  void SetLimit(int id, int maxChars);
  // Letters typed into the edit (or editable combo box) show as capitals.
  void SetUpperCase(int id);
  // Combo and list boxes.
  void ResetContent(int id);
  void AddString(int id, const std::string &item);
  int Count(int id) const;
  int CurSel(int id) const;
  void SetCurSel(int id, int index);
  // Exact text match; -1 when no item has it.
  int FindExact(int id, const std::string &item) const;
  // The ids of the radio group that starts at firstId, in table order.
  std::vector<int> RadioGroup(int firstId) const;
  // Acts as a user would: presses a button, checks a radio button, toggles a
  // check box (the change and command callbacks run).
  void Click(int id);
  void Focus(int id);
  int FocusedId() const;

 private:
  std::map<int, QWidget *> widgets_;
  std::map<int, ControlSpec> specs_;
  std::vector<int> order_;
};

class Dialog;

// The standard data-exchange messages.
extern const char kDdxInteger[];           // "Please enter an integer."
extern const char kDdxUnsigned[];          // "Please enter a positive integer."
extern const char kDdxIntegerRange[];      // "Please enter an integer between %lld and %lld."
extern const char kDdxTextLength[];        // "Please enter no more than %d characters."
extern const char kDdxSelectButton[];      // "Please select a button."

// One exchange in one direction. In the saving direction every field is read
// and checked first; the members are written only when all fields passed,
// so a failure leaves every member as it was.
class DataExchange {
 public:
  DataExchange(Controls *controls, bool save) : c_(controls), save_(save) {}
  bool Saving() const { return save_; }
  bool Failed() const { return failed_; }
  int FailedId() const { return failedId_; }
  const std::string &Message() const { return message_; }

  void Int(int id, int *value);
  void Int(int id, int *value, int lo, int hi);
  void UInt(int id, unsigned *value);
  void UInt(int id, unsigned *value, unsigned lo, unsigned hi);
  void Long(int id, long *value);
  void Long(int id, long *value, long lo, long hi);
  // maxChars 0: no limit; otherwise also the most that can be typed.
  void Text(int id, std::string *value, int maxChars = 0);
  void Text(int id, char *buffer, int size, int maxChars);
  void Check(int id, int *value);
  // Index of the checked button of the group starting at firstId, -1 none.
  void Radio(int firstId, int *value);
  // Combo text: loading selects the item with exactly that text (an
  // editable combo takes any text); saving reads the shown text.
  void ComboExact(int id, std::string *value, int maxChars = 0);

  // A field checked by one of the station's value rules: `take` reads the
  // whole text (the blanks around it dropped) and gives the value; a text it
  // refuses fails the exchange with the rule's words as the message.
  using TextRule = bool (*)(const char *text, std::string *out);
  using IntRule = bool (*)(const char *text, int *out);
  void Ruled(int id, std::string *value, TextRule take, const char *rule, int maxChars = 0);
  void Ruled(int id, int *value, IntRule take, const char *rule);
  void Ruled(int id, long *value, IntRule take, const char *rule);

  // Writes the members read in the saving direction (nothing after a failure).
  void Commit();

 private:
  bool Begin();
  void Fail(int id, const std::string &message);
  bool ReadInteger(int id, bool isUnsigned, long long lo, long long hi, bool ranged, long long *out);

  Controls *c_;
  bool save_;
  bool failed_ = false;
  int failedId_ = 0;
  std::string message_;
  std::vector<std::function<void()>> writes_;
};

}  // namespace fw
#endif
