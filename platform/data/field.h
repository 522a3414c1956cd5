// The TField family: one object per column of a dataset, reading and writing the value of the
// current record through its dataset, with its text forms, label, width, mask and flags.
//
// Values cross between a field and its dataset as fixed-size binary slots:
//   string        Size + 1 bytes, zero-terminated
//   smallint      16-bit signed      word      16-bit unsigned
//   integer       32-bit signed (also auto-increment)
//   largeint      64-bit signed
//   float         8-byte double (also currency)
//   boolean       16-bit, 0 or 1
//   date          32-bit day number, day 1 = 0001-01-01
//   time          32-bit milliseconds since midnight
//   date-time     8-byte double, milliseconds since 0001-01-01 00:00 counted from day 1
// Blob fields have no slot; they are read and written through the dataset's blob streams.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/db_types.h"
#include "platform/data/stream.h"
#include "platform/date_time.h"
#include "platform/object.h"
#include "platform/variant.h"

class TDataSet;
class TField;

using TFieldNotifyEvent = std::function<void(TField& sender)>;
using TFieldGetTextEvent = std::function<void(TField& sender, std::string& text, bool displayText)>;
using TFieldSetTextEvent = std::function<void(TField& sender, const std::string& text)>;

class TField : public TObject {
 public:
  ~TField() override;

  std::string FieldName;
  TFieldKind FieldKind = fkData;
  std::string EditMask;
  // "table.column" where the value comes from.
  std::string Origin;
  bool ReadOnly = false;
  bool Required = false;
  bool Visible = true;
  // Text passes the dataset's code-page translation.
  bool Transliterate = false;
  int Tag = 0;

  TFieldNotifyEvent OnChange;
  // May raise to refuse the value about to be written (it is readable through the field's
  // dataset as the old value only; the new one is being validated).
  TFieldNotifyEvent OnValidate;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

  TDataSet* DataSet() const { return dataSet_; }
  TFieldType DataType() const { return dataType_; }
  void SetDataType(TFieldType type) { dataType_ = type; }
  int Size() const { return size_; }
  virtual void SetSize(int size) { size_ = size; }
  // 1-based column number for data fields, -1 for calculated ones; 0 until bound.
  int FieldNo() const { return fieldNo_; }
  void SetFieldNo(int no) { fieldNo_ = no; }
  // Position inside the calculated-fields area of a record buffer.
  int Offset() const { return offset_; }
  void SetOffset(int offset) { offset_ = offset; }
  // Position in the dataset's field list.
  int Index() const;
  bool Calculated() const { return FieldKind == fkCalculated || FieldKind == fkLookup; }

  // The label a grid column title shows; FieldName until one is set.
  std::string DisplayLabel() const { return displayLabel_.empty() ? FieldName : displayLabel_; }
  void SetDisplayLabel(std::string label) { displayLabel_ = std::move(label); }
  std::string DisplayName() const { return DisplayLabel(); }
  // Width in characters a control gives the field by default.
  int DisplayWidth() const { return displayWidth_ > 0 ? displayWidth_ : DefaultWidth(); }
  void SetDisplayWidth(int width) { displayWidth_ = width; }

  // Bytes of the value slot exchanged with the dataset.
  virtual int DataSize() const { return 0; }
  virtual bool IsBlob() const { return false; }
  // Writable now: not read-only, and the dataset can modify.
  bool CanModify() const;

  // Reads the value of the current record into buffer (when given); false when it is null.
  bool GetData(void* buffer) const;
  // Writes the value (nullptr for null) through the dataset.
  void SetData(const void* buffer);
  // Called by the dataset before it stores a value.
  void Validate(const void* buffer);
  // Called by the dataset after a value changed.
  void Change();

  bool IsNull() const;
  void Clear() { SetData(nullptr); }

  std::string AsString() const { return GetAsString(); }
  void SetAsString(const std::string& value) { SetAsStringValue(value); }
  std::int32_t AsInteger() const;
  void SetAsInteger(std::int32_t value) { SetAsLargeIntValue(value); }
  std::int64_t AsLargeInt() const { return GetAsLargeInt(); }
  void SetAsLargeInt(std::int64_t value) { SetAsLargeIntValue(value); }
  double AsFloat() const { return GetAsFloat(); }
  void SetAsFloat(double value) { SetAsFloatValue(value); }
  double AsCurrency() const { return GetAsFloat(); }
  void SetAsCurrency(double value) { SetAsFloatValue(value); }
  bool AsBoolean() const { return GetAsBoolean(); }
  void SetAsBoolean(bool value) { SetAsBooleanValue(value); }
  TDateTime AsDateTime() const { return GetAsDateTime(); }
  void SetAsDateTime(TDateTime value) { SetAsDateTimeValue(value); }
  // Null for a null field.
  TVariant AsVariant() const;
  void SetAsVariant(const TVariant& value);
  TVariant Value() const { return AsVariant(); }
  void SetValue(const TVariant& value) { SetAsVariant(value); }

  // The text of the value for editing; DisplayText for showing; OnGetText may replace both.
  std::string Text() const { return GetTextValue(false); }
  std::string DisplayText() const { return GetTextValue(true); }
  std::string EditText() const { return GetTextValue(false); }
  // Text typed by a user: through OnSetText when assigned, otherwise the field's parsing.
  void SetText(const std::string& text);
  void SetEditText(const std::string& text) { SetText(text); }

  // Asks the controls bound to the field to take the focus.
  void FocusControl();

 protected:
  TField(TFieldType type, int size) : dataType_(type), size_(size) {}

  virtual int DefaultWidth() const { return 10; }
  virtual std::string GetAsString() const;
  virtual void SetAsStringValue(const std::string& value);
  virtual std::int64_t GetAsLargeInt() const;
  virtual void SetAsLargeIntValue(std::int64_t value);
  virtual double GetAsFloat() const;
  virtual void SetAsFloatValue(double value);
  virtual bool GetAsBoolean() const;
  virtual void SetAsBooleanValue(bool value);
  virtual TDateTime GetAsDateTime() const;
  virtual void SetAsDateTimeValue(TDateTime value);
  virtual TVariant GetAsVariantValue() const;
  // Text of a non-null value; the null value's text is always empty.
  virtual std::string GetTextOf(bool displayText) const { return GetAsString(); }
  virtual void SetTextValue(const std::string& text) { SetAsStringValue(text); }

  [[noreturn]] void AccessError(std::string_view typeName) const;
  [[noreturn]] void RangeError(const std::string& value, const std::string& min, const std::string& max) const;

 private:
  friend class TFields;
  friend class TDataSet;
  std::string GetTextValue(bool displayText) const;

  TDataSet* dataSet_ = nullptr;
  TFieldType dataType_;
  int size_;
  int fieldNo_ = 0;
  int offset_ = 0;
  std::string displayLabel_;
  int displayWidth_ = 0;
};

class TStringField : public TField {
 public:
  explicit TStringField(int size = 20) : TField(ftString, size) { Transliterate = true; }
  int DataSize() const override { return Size() + 1; }
  std::string Value() const { return AsString(); }

 protected:
  int DefaultWidth() const override { return Size(); }
  std::string GetAsString() const override;
  // An overlong value is refused, never cut.
  void SetAsStringValue(const std::string& value) override;
  std::int64_t GetAsLargeInt() const override;
  void SetAsLargeIntValue(std::int64_t value) override { SetAsStringValue(std::to_string(value)); }
  double GetAsFloat() const override;
  void SetAsFloatValue(double value) override;
  bool GetAsBoolean() const override;
  void SetAsBooleanValue(bool value) override { SetAsStringValue(value ? "T" : "F"); }
  TDateTime GetAsDateTime() const override;
  void SetAsDateTimeValue(TDateTime value) override;
  TVariant GetAsVariantValue() const override { return TVariant(GetAsString()); }
};

// Display and edit formats are printf patterns for the number ("%d", "%.2f"); empty: plain.
class TNumericField : public TField {
 public:
  std::string DisplayFormat;
  std::string EditFormat;

 protected:
  using TField::TField;
  std::string GetTextOf(bool displayText) const override;
  void SetTextValue(const std::string& text) override;
};

class TIntegerField : public TNumericField {
 public:
  TIntegerField() : TIntegerField(ftInteger, -2147483648LL, 2147483647LL) {}
  int DataSize() const override { return 4; }

 protected:
  TIntegerField(TFieldType type, std::int64_t min, std::int64_t max) : TNumericField(type, 0), min_(min), max_(max) {}
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& value) override;
  std::int64_t GetAsLargeInt() const override;
  void SetAsLargeIntValue(std::int64_t value) override;
  double GetAsFloat() const override { return static_cast<double>(GetAsLargeInt()); }
  void SetAsFloatValue(double value) override;
  TVariant GetAsVariantValue() const override { return TVariant(GetAsLargeInt()); }
  // Slot size and signedness come from the type.
  virtual std::int64_t ReadSlot(const std::uint8_t* slot) const;
  virtual void WriteSlot(std::uint8_t* slot, std::int64_t value) const;

 private:
  std::int64_t min_, max_;
};

class TSmallintField : public TIntegerField {
 public:
  TSmallintField() : TIntegerField(ftSmallint, -32768, 32767) {}
  int DataSize() const override { return 2; }
};

class TWordField : public TIntegerField {
 public:
  TWordField() : TIntegerField(ftWord, 0, 65535) {}
  int DataSize() const override { return 2; }
};

class TAutoIncField : public TIntegerField {
 public:
  TAutoIncField() { SetDataType(ftAutoInc); }
};

class TLargeintField : public TIntegerField {
 public:
  TLargeintField() : TIntegerField(ftLargeint, INT64_MIN, INT64_MAX) {}
  int DataSize() const override { return 8; }

 protected:
  int DefaultWidth() const override { return 15; }
};

class TFloatField : public TNumericField {
 public:
  TFloatField() : TNumericField(ftFloat, 0) {}
  int DataSize() const override { return 8; }

 protected:
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& value) override;
  std::int64_t GetAsLargeInt() const override;
  void SetAsLargeIntValue(std::int64_t value) override { SetAsFloatValue(static_cast<double>(value)); }
  double GetAsFloat() const override;
  void SetAsFloatValue(double value) override;
  TVariant GetAsVariantValue() const override { return TVariant(GetAsFloat()); }
};

class TCurrencyField : public TFloatField {
 public:
  TCurrencyField() { SetDataType(ftCurrency); }
};

class TBooleanField : public TField {
 public:
  TBooleanField() : TField(ftBoolean, 0) {}
  int DataSize() const override { return 2; }
  // "true text;false text"
  std::string DisplayValues = "True;False";

 protected:
  int DefaultWidth() const override { return 5; }
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& value) override;
  bool GetAsBoolean() const override;
  void SetAsBooleanValue(bool value) override;
  std::int64_t GetAsLargeInt() const override { return GetAsBoolean() ? 1 : 0; }
  void SetAsLargeIntValue(std::int64_t value) override { SetAsBooleanValue(value != 0); }
  TVariant GetAsVariantValue() const override { return TVariant(GetAsBoolean()); }
};

// Dates show as dd/mm/yyyy, times as hh:nn:ss, date-times as both (the time left out at
// midnight). Text is read back in those forms and as yyyy-mm-dd[ hh:nn[:ss]]; text without
// a digit (an empty box, or an input mask's punctuation alone) clears the field.
class TDateTimeField : public TField {
 public:
  TDateTimeField() : TDateTimeField(ftDateTime) {}
  int DataSize() const override { return 8; }

 protected:
  explicit TDateTimeField(TFieldType type) : TField(type, 0) {}
  int DefaultWidth() const override { return 18; }
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& value) override;
  double GetAsFloat() const override { return GetAsDateTime(); }
  void SetAsFloatValue(double value) override { SetAsDateTimeValue(value); }
  TDateTime GetAsDateTime() const override;
  void SetAsDateTimeValue(TDateTime value) override;
  TVariant GetAsVariantValue() const override { return TVariant::FromDateTime(GetAsDateTime()); }
};

class TDateField : public TDateTimeField {
 public:
  TDateField() : TDateTimeField(ftDate) {}
  int DataSize() const override { return 4; }

 protected:
  int DefaultWidth() const override { return 10; }
};

class TTimeField : public TDateTimeField {
 public:
  TTimeField() : TDateTimeField(ftTime) {}
  int DataSize() const override { return 4; }

 protected:
  int DefaultWidth() const override { return 8; }
};

class TBlobField : public TField {
 public:
  TBlobField() : TField(ftBlob, 0) {}
  bool IsBlob() const override { return true; }
  // Something was written to the value during the current edit.
  bool Modified = false;

  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;
  std::int64_t BlobSize() const;

 protected:
  TBlobField(TFieldType type) : TField(type, 0) {}
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& value) override;
  TVariant GetAsVariantValue() const override { return TVariant(GetAsString()); }
  std::string GetTextOf(bool displayText) const override;
};

class TMemoField : public TBlobField {
 public:
  TMemoField() : TBlobField(ftMemo) { Transliterate = true; }

 protected:
  std::string GetTextOf(bool displayText) const override;
};

// The fields of a dataset, in order. Owns them.
class TFields {
 public:
  explicit TFields(TDataSet* owner) : owner_(owner) {}
  int Count() const { return static_cast<int>(items_.size()); }
  TField& operator[](int index) const { return *items_.at(static_cast<std::size_t>(index)); }
  TField* Add(std::unique_ptr<TField> field);
  void Remove(TField* field);
  void Clear();
  int IndexOf(const TField* field) const;
  // By name ignoring letter case, or nullptr.
  TField* FindField(std::string_view name) const;
  // By 1-based column number, or nullptr.
  TField* FieldByNumber(int fieldNo) const;

 private:
  TDataSet* owner_;
  std::vector<std::unique_ptr<TField>> items_;
};

// Text forms of dates and times used by the fields.
std::string DateToText(TDateTime value);
std::string TimeToText(TDateTime value);
std::string DateTimeToText(TDateTime value);
// False when the text is neither dd/mm/yyyy nor yyyy-mm-dd with an optional time, or a time.
bool TryTextToDateTime(std::string_view text, TDateTime& value);
