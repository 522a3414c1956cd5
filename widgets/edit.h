// One-line edit box: letter case conversion, a maximum length, an optional input mask, characters
// limited to what Windows-1252 holds, a background colour the window sets, and the events a
// window attaches its handlers to.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QString>

#include <functional>
#include <memory>

#include "widgets/edit_mask.h"

enum class TEditCharCase { Normal, UpperCase, LowerCase };

// The workstation's virtual-key code of a Qt key (27 for Esc), the Qt code for keys it does not map.
int VirtualKeyOf(int qtKey);

class TEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TEdit(QWidget* parent = nullptr);
  ~TEdit() override;

  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase charCase);

  // 0 for no limit. Counts characters; typing beyond it is refused and a paste is cut short.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int length);

  // "mask;save;blank" as in edit_mask.h; "" for free text. The mask then decides every key.
  QString EditMask() const { return editMask_; }
  void SetEditMask(const QString& mask);
  bool IsMasked() const { return masked_ != nullptr; }

  // The value: under a mask the stored form (literals in place when the mask saves them, blank
  // positions as spaces); otherwise what the box shows.
  QString Text() const;
  void SetText(const QString& text);
  // What the box shows (under a mask, blank positions as the mask's blank character).
  QString EditText() const { return QLineEdit::text(); }

  QColor Color() const;
  void SetColor(const QColor& color);

  // Kept for the window's sake; hints are never shown.
  QString Hint() const { return hint_; }
  void SetHint(const QString& hint) { hint_ = hint; }

  // Handlers, each run through CallEventHandler so what they throw reaches the error report.
  std::function<void()> OnChange;             // every change of the text, by the user or the program
  std::function<void()> OnEnter;              // the box got the focus
  std::function<void()> OnExit;               // the focus moved to another control of the window
  // Key codes are the workstation's virtual-key codes (27 Esc, 13 Enter, 46 Delete, "A" for A ...);
  // setting the key to 0 swallows it.
  std::function<void(int& key)> OnKeyDown;
  std::function<void(QChar& key)> OnKeyPress; // a typed character (13 for Enter, 27 for Esc)

 signals:
  // A change the user made (typing, paste, cut, delete), not one the program made.
  void userEdited();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

  // Called before the user's first change is applied; returning false refuses the change
  // (a data-aware box puts its dataset into edit mode here).
  virtual bool CanModify() { return !isReadOnly(); }
  // Called after each change the user made.
  virtual void UserChanged() {}
  // Called when the box loses the focus, before OnExit.
  virtual void Leaving() {}


 public:
  // A typed or pasted character after the box's case conversion, or 0 when the box refuses it
  // (control characters, characters Windows-1252 lacks).
  char32_t FilterFor(char32_t c) const;

 private:
  void MaskedKey(QKeyEvent* event);
  void MaskedPaste(const QString& text);
  void MaskedCut();
  void ShowMasked();
  void SyncSelection();
  void ApplyValidator();

  TEditCharCase charCase_ = TEditCharCase::Normal;
  int maxLength_ = 0;
  QString editMask_;
  std::unique_ptr<TMaskedText> masked_;
  QString hint_;
};
