// Data-aware edit box: shows a field of its data source's current record and writes it back.
#pragma once

#include <string>

#include "platform/data/data_source.h"
#include "widgets/edit.h"

class TField;

// The box lends its field's mask (or, for free text, the field's size as the maximum length),
// puts the dataset into edit when the user types and the source allows it, and writes the
// field when the box is left and when the dataset posts, so the text being typed is never lost.
class TDBEdit : public TEdit {
  Q_OBJECT

 public:
  explicit TDBEdit(QWidget* parent = nullptr);
  ~TDBEdit() override;

  TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(TDataSource* source);
  std::string DataField() const { return link_.FieldName(); }
  void SetDataField(const std::string& name);
  TField* Field() const { return link_.Field(); }

  // A read-only box shows its field and never edits it.
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);

 protected:
  bool CanModify() override;
  void UserChanged() override;
  void Leaving() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowField();
  void WriteField();
  void UpdateReadOnly();

  TFieldDataLink link_;
  bool readOnly_ = false;
  bool showing_ = false;
};
