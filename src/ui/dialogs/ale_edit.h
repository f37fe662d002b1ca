// An edit field that does not edit its own text: it passes each typed
// character of the 64-character ALE set (as a capital, followed by the
// hidden 0x80 marker) or a Backspace to its owner, which rebuilds the text
// the field shows. Every other character is dropped.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <QObject>

#include <string>

class QLineEdit;

class AleEditOwner {
 public:
  virtual ~AleEditOwner() = default;
  // The code string typed characters are appended to.
  virtual std::string &AleInputText() = 0;
  // Decodes the code string and fills the owner's controls again.
  virtual void AleRefresh() = 0;
  // Shortens the code string by one code.
  virtual void AleBackspace() = 0;
};

class CAleEdit final : public QObject {
 public:
  // Takes over the key handling of edit for owner.
  CAleEdit(QLineEdit *edit, AleEditOwner *owner);
  // One character message: key is the character code (8 for Backspace);
  // the repeat count is not used, each message is one character.
  void OnChar(int key, int repeat, int flags);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  QLineEdit *edit_;
  AleEditOwner *owner_;
};
#endif
