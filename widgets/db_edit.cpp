#include "widgets/db_edit.h"

#include <QKeyEvent>
#include <QTimer>

#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "widgets/ansi_edge.h"
#include "widgets/dialogs.h"

TDBEdit::TDBEdit(QWidget* parent) : TEdit(parent) {
  link_.OnDataChange = [this](TFieldDataLink&) { ShowField(); };
  link_.OnActiveChange = [this](TFieldDataLink&) { UpdateReadOnly(); };
  link_.OnEditingChange = [this](TFieldDataLink&) { UpdateReadOnly(); };
  link_.OnUpdateData = [this](TFieldDataLink&) { WriteField(); };
  link_.OnFocusControl = [this](TFieldDataLink&) {
    if (isEnabled() && isVisible()) setFocus();
  };
  ShowField();
}

// The link must leave its source before the box's members go.
TDBEdit::~TDBEdit() { link_.SetDataSource(nullptr); }

void TDBEdit::SetDataSource(TDataSource* source) {
  link_.SetDataSource(source);
  ShowField();
}

void TDBEdit::SetDataField(const std::string& name) {
  link_.SetFieldName(name);
  ShowField();
}

void TDBEdit::SetReadOnly(bool value) {
  readOnly_ = value;
  link_.SetReadOnly(value);
  UpdateReadOnly();
}

void TDBEdit::UpdateReadOnly() {
  // Typing into a browsing box is allowed as far as Qt is concerned: CanModify starts the edit.
  setReadOnly(readOnly_ || !link_.Field() || !link_.CanModify());
}

void TDBEdit::ShowField() {
  showing_ = true;
  TField* field = link_.Field();
  if (!field) {
    SetEditMask("");
    SetMaxLength(0);
    if (!Text().isEmpty()) SetText("");
  } else {
    const QString mask = AnsiToQString(field->EditMask);
    if (mask != EditMask()) SetEditMask(mask);
    // A string field holds at most its size; other fields take what their text needs.
    SetMaxLength(field->DataType() == ftString || field->DataType() == ftFixedChar ? field->Size() : 0);
    // The editable form while the box has the focus, the display form otherwise. The same text
    // is not set again, so starting an edit keeps the user's cursor and selection.
    const QString text = AnsiToQString(hasFocus() ? field->Text() : field->DisplayText());
    if (text != Text()) SetText(text);
  }
  setModified(false);
  UpdateReadOnly();
  showing_ = false;
}

void TDBEdit::WriteField() {
  if (TField* field = link_.Field()) field->SetText(QStringToAnsi(Text()));
}

bool TDBEdit::CanModify() {
  if (readOnly_ || !link_.Field()) return false;
  // Starts an edit when the source allows it; a refusal (a read-only dataset) is reported.
  bool editing = false;
  CallEventHandler([&] {
    link_.Edit();
    editing = link_.Editing();
  });
  return editing;
}

void TDBEdit::UserChanged() {
  if (!showing_) link_.Modified();
}

void TDBEdit::Leaving() {
  try {
    link_.UpdateRecord();
  } catch (...) {
    // The value stays in the box, selected and focused, for the user to correct.
    selectAll();
    QTimer::singleShot(0, this, [this] { setFocus(); });
    throw;
  }
  if (!link_.IsModified()) ShowField();
}

void TDBEdit::keyPressEvent(QKeyEvent* event) {
  // Esc throws away what was typed since the field was last shown.
  if (event->key() == Qt::Key_Escape && link_.IsModified()) {
    link_.Reset();
    selectAll();
  }
  TEdit::keyPressEvent(event);
}
