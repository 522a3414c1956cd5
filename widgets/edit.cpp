/*
 * Implements the one-line edit box in two modes chosen by SetEditMask. In the plain mode QLineEdit
 * edits the text and TEditValidator passes every insertion through FilterFor. In the masked mode a
 * TMaskedText holds the value, and every editing key, input-method commit, paste, cut and
 * context-menu action goes through it; QLineEdit only shows its display text. In both modes
 * CanModify is asked before a user change, and UserChanged and userEdited follow it. In the masked
 * mode SyncSelection must copy QLineEdit's cursor and selection into the mask before each edit,
 * and ShowMasked writes the result back.
 */
#include "widgets/edit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QValidator>

#include "platform/ansi_text.h"
#include "widgets/ansi_edge.h"
#include "widgets/dialogs.h"

namespace {

// toUcs4 joins surrogate pairs, so each element of the result is one whole code point.
std::u32string ToU32(const QString& text) {
  const QList<uint> wide = text.toUcs4();
  return std::u32string(wide.begin(), wide.end());
}

QString FromU32(const std::u32string& text) {
  return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

// Key sequences that would change the text behind the mask's back.
bool IsOtherEditingSequence(QKeyEvent* event) {
  for (QKeySequence::StandardKey key :
       {QKeySequence::Undo, QKeySequence::Redo, QKeySequence::DeleteEndOfLine, QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord, QKeySequence::DeleteCompleteLine})
    if (event->matches(key)) return true;
  return false;
}

// Decides whether a key would alter a plain box's text, so that CanModify can be asked first.
// Ctrl+letter keys carry control characters below 0x20 and are not counted unless they are an
// editing sequence.
bool ChangesPlainText(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) || IsOtherEditingSequence(event))
    return true;
  if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) return true;
  const QString text = event->text();
  return !text.isEmpty() && text.front() >= QChar(0x20) && text.front() != QChar(0x7F);
}

}  // namespace

// Case conversion and the code-page check for free text, applied by Qt to typing, pastes and drops.
class TEditValidator final : public QValidator {
 public:
  explicit TEditValidator(TEdit* edit) : QValidator(edit), edit_(edit) {}

  // Refused characters are dropped (so a paste keeps the rest); the cursor stays after the
  // characters it followed.
  State validate(QString& input, int& pos) const override {
    QString result;
    int newPos = 0;
    for (qsizetype i = 0; i < input.size();) {
      char32_t c = input[i].unicode();
      qsizetype width = 1;
      if (input[i].isHighSurrogate() && i + 1 < input.size() && input[i + 1].isLowSurrogate()) {
        c = QChar::surrogateToUcs4(input[i], input[i + 1]);
        width = 2;
      }
      // A surrogate pair is handled as one code point, and code points the box refuses are
      // dropped.
      const char32_t kept = edit_->FilterFor(c);
      if (kept) result += QChar(static_cast<char16_t>(kept));  // Windows-1252 lies in the first plane
      // newPos counts the kept characters that came before the old cursor. For "a", U+0001, "b"
      // with pos 2, the control character is dropped and the cursor lands at 1, still after "a".
      if (i < pos) newPos = static_cast<int>(result.size());
      i += width;
    }
    input = result;
    pos = newPos;
    return Acceptable;
  }

 private:
  TEdit* edit_;
};

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
  setValidator(new TEditValidator(this));
  // textChanged fires on every change, including setText by the program; textEdited fires only for
  // user edits, so only user edits reach UserChanged and userEdited.
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (OnChange) CallEventHandler(OnChange);
  });
  connect(this, &QLineEdit::textEdited, this, [this] {
    UserChanged();
    emit userEdited();
  });
}

TEdit::~TEdit() = default;

// Converts text already in a plain box at once. A character FilterFor refuses is kept unchanged,
// so the conversion never shortens the text. A masked box's text is not converted.
void TEdit::SetCharCase(TEditCharCase charCase) {
  charCase_ = charCase;
  if (!masked_) {
    const QString current = QLineEdit::text();
    QString converted;
    for (char32_t c : ToU32(current)) {
      const char32_t kept = FilterFor(c);
      converted += FromU32(std::u32string(1, kept ? kept : c));
    }
    if (converted != current) QLineEdit::setText(converted);
  }
}

void TEdit::SetMaxLength(int length) {
  length = length > 0 ? length : 0;
  // Qt sets the text again on every change of the limit, losing cursor and selection.
  if (length == maxLength_) return;
  maxLength_ = length;
  // A masked box keeps Qt's limit at 32767, so the mask alone bounds its length; 0 likewise maps
  // to 32767 for a plain box.
  if (!masked_) setMaxLength(maxLength_ ? maxLength_ : 32767);
}

void TEdit::SetEditMask(const QString& mask) {
  // The value is read in the old mode and set again in the new one, so switching masks keeps the
  // stored text.
  const QString value = Text();
  editMask_ = mask;
  TEditMask parsed(ToU32(mask));
  if (parsed.IsEmpty()) {
    masked_.reset();
    setMaxLength(maxLength_ ? maxLength_ : 32767);
  } else {
    masked_ = std::make_unique<TMaskedText>(std::move(parsed));
    setMaxLength(32767);
  }
  // Text in a masked box arrives only through the mask, never by dragging.
  setDragEnabled(!masked_);
  setAcceptDrops(!masked_);
  SetText(value);
}

QString TEdit::Text() const { return masked_ ? FromU32(masked_->StoredText()) : QLineEdit::text(); }

void TEdit::SetText(const QString& text) {
  if (!masked_) {
    QLineEdit::setText(text);
    return;
  }
  masked_->SetStoredText(ToU32(text));
  QLineEdit::setText(FromU32(masked_->DisplayText()));
  // A program-set value puts the cursor at the start of the mask.
  setCursorPosition(0);
}

QColor TEdit::Color() const { return palette().color(QPalette::Base); }

void TEdit::SetColor(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::Base, color);
  setPalette(p);
  // Without auto-fill the Base colour may not be painted behind the box.
  setAutoFillBackground(true);
}

char32_t TEdit::FilterFor(char32_t c) const {
  // AnsiByteOf being negative means Windows-1252 has no byte for the character; control characters
  // and DEL are refused as well.
  if (c < 0x20 || c == 0x7F || AnsiByteOf(c) < 0) return 0;
  switch (charCase_) {
    case TEditCharCase::UpperCase: return AnsiUpperCharOf(c);
    case TEditCharCase::LowerCase: return AnsiLowerCharOf(c);
    case TEditCharCase::Normal: break;
  }
  return c;
}

// Maps Qt keys to the workstation's codes. Qt's codes for digits and letters already equal those
// codes, and F-keys count up from 112, so F1 gives 112 and F12 gives 123.
int VirtualKeyOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: break;
  }
  if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) return qtKey;
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
  return qtKey;
}

// Keys whose Qt text may be empty or differ get their control character explicitly; Shift+Tab
// (Backtab) is not among them and falls back to the event text.
QChar KeyCharOf(const QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return: case Qt::Key_Enter: return QChar(13);
    case Qt::Key_Escape: return QChar(27);
    case Qt::Key_Backspace: return QChar(8);
    case Qt::Key_Tab: return QChar(9);
    default: break;
  }
  return event->text().isEmpty() ? QChar() : event->text().front();
}

void TEdit::keyPressEvent(QKeyEvent* event) {
  if (OnKeyDown) {
    int key = VirtualKeyOf(event->key());
    const int asked = key;
    // The handler may rewrite the key. A key it sets to 0 is swallowed before OnKeyPress, the mask
    // or Qt see it; other rewrites do not change what Qt does.
    CallEventHandler([&] { OnKeyDown(key); });
    if (key == 0 && asked != 0) {
      event->accept();
      return;
    }
  }
  if (OnKeyPress && !KeyCharOf(event).isNull()) {
    QChar key = KeyCharOf(event);
    CallEventHandler([&] { OnKeyPress(key); });
    if (key.isNull()) {
      event->accept();
      return;
    }
  }
  if (masked_) {
    MaskedKey(event);
    return;
  }
  // A plain box asks CanModify only for keys that would change the text, so moving the cursor or
  // copying never puts a data-aware box into edit mode.
  if (!isReadOnly() && ChangesPlainText(event) && !event->matches(QKeySequence::Copy)) {
    if (!CanModify()) {
      event->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

void TEdit::inputMethodEvent(QInputMethodEvent* event) {
  const QString committed = event->commitString();
  // A pre-edit string without a commit only updates the composition display in a plain box; a
  // masked box ignores it.
  if (committed.isEmpty()) {
    if (!masked_) QLineEdit::inputMethodEvent(event);
    event->accept();
    return;
  }
  if (isReadOnly() || !CanModify()) {
    event->accept();
    return;
  }
  if (!masked_) {
    QLineEdit::inputMethodEvent(event);
    return;
  }
  SyncSelection();
  bool changed = false;
  for (char32_t c : ToU32(committed))
    if (const char32_t kept = FilterFor(c)) changed |= masked_->Type(kept);
  if (changed) ShowMasked();
  event->accept();
}

void TEdit::SyncSelection() {
  // QLineEdit may have moved the cursor or selection itself through keys passed on to it, so the
  // mask's position must be refreshed from it before each edit.
  if (hasSelectedText()) {
    masked_->SetSelection(static_cast<std::size_t>(selectionStart()),
                          static_cast<std::size_t>(selectedText().size()));
  } else {
    masked_->SetCursor(static_cast<std::size_t>(cursorPosition()));
  }
}

void TEdit::MaskedKey(QKeyEvent* event) {
  SyncSelection();
  const bool editable = !isReadOnly();
  if (event->matches(QKeySequence::Paste)) {
    if (editable) MaskedPaste(QApplication::clipboard()->text());
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Cut)) {
    if (editable) MaskedCut();
    event->accept();
    return;
  }
  // Undo, redo and word or line deletions are swallowed because they would bypass the mask.
  if (IsOtherEditingSequence(event)) {
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
    if (editable && CanModify()) {
      const bool changed = event->key() == Qt::Key_Backspace ? masked_->Backspace() : masked_->Delete();
      if (changed) ShowMasked();
    }
    event->accept();
    return;
  }
  const QString text = event->text();
  const bool printable = !text.isEmpty() && text.front() >= QChar(0x20) && text.front() != QChar(0x7F) &&
                         !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
  if (!printable) {
    QLineEdit::keyPressEvent(event);  // moving, selecting, copying, Enter and Tab
    return;
  }
  event->accept();
  if (!editable) return;
  bool changed = false;
  for (char32_t c : ToU32(text)) {
    const char32_t kept = FilterFor(c);
    // CanModify is asked only when a character survives the filter, so a refused keystroke never
    // starts an edit; if CanModify says no, nothing is typed.
    if (!kept) continue;  // refused as typed
    if (!CanModify()) return;
    changed |= masked_->Type(kept);
  }
  if (changed) ShowMasked();
}

void TEdit::MaskedPaste(const QString& text) {
  if (!CanModify()) return;
  std::u32string kept;
  for (char32_t c : ToU32(text))
    if (const char32_t k = FilterFor(c)) kept.push_back(k);
  if (masked_->Paste(kept)) ShowMasked();
}

void TEdit::MaskedCut() {
  if (!hasSelectedText()) return;
  // The selection is copied to the clipboard even when CanModify then refuses the deletion; it is
  // copied as shown, with the mask's blank characters.
  QApplication::clipboard()->setText(selectedText());
  if (!CanModify()) return;
  SyncSelection();
  if (masked_->Delete()) ShowMasked();
}

void TEdit::ShowMasked() {
  // setText clears QLineEdit's modified flag and does not emit textEdited, so both are restored by
  // hand to match a user edit in a plain box.
  QLineEdit::setText(FromU32(masked_->DisplayText()));
  setCursorPosition(static_cast<int>(masked_->Cursor()));
  setModified(true);
  UserChanged();
  emit userEdited();
}

void TEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (OnEnter) CallEventHandler(OnEnter);
}

void TEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Leaving the box means the focus moved on inside its window. Another window taking over (a
  // message box, another program, the window closing) leaves the box where it was; otherwise the
  // error box of a refused value would itself trigger the check again.
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
  CallEventHandler([this] { Leaving(); });
  if (OnExit) CallEventHandler(OnExit);
}

void TEdit::contextMenuEvent(QContextMenuEvent* event) {
  // The menu is owned here and deleted after exec returns.
  std::unique_ptr<QMenu> menu(createStandardContextMenu());
  // The standard actions edit the text directly; route the editing ones through the box.
  for (QAction* action : menu->actions()) {
    const QString name = action->objectName();
    if (name == QLatin1String("edit-undo") || name == QLatin1String("edit-redo")) {
      // Undo and redo are hidden in a masked box because QLineEdit's history does not follow the
      // mask.
      action->setVisible(!masked_);
      if (masked_) continue;
    }
    if (name == QLatin1String("edit-paste") || name == QLatin1String("edit-cut") ||
        name == QLatin1String("edit-delete") || name == QLatin1String("edit-undo") ||
        name == QLatin1String("edit-redo")) {
      // Qt's own slots are disconnected so that the rerouted action alone runs, through the mask
      // and CanModify. In a masked box, Delete removes the selection synchronised just before.
      action->disconnect();
      connect(action, &QAction::triggered, this, [this, name] {
        if (isReadOnly()) return;
        if (masked_) {
          SyncSelection();
          if (name == QLatin1String("edit-paste")) {
            MaskedPaste(QApplication::clipboard()->text());
          } else if (name == QLatin1String("edit-cut")) {
            MaskedCut();
          } else if (CanModify() && masked_->Delete()) {
            ShowMasked();
          }
          return;
        }
        // In a plain box CanModify is asked before Qt performs the action.
        if (!CanModify()) return;
        if (name == QLatin1String("edit-paste")) paste();
        else if (name == QLatin1String("edit-cut")) cut();
        else if (name == QLatin1String("edit-delete")) del();
        else if (name == QLatin1String("edit-undo")) undo();
        else redo();
      });
    }
  }
  menu->exec(event->globalPos());
}
