/*
 * Implements the field classes, which read and write the current record's value through the bound
 * dataset as fixed-size binary slots and convert between those slots and strings, integers,
 * doubles, booleans and date-times. The base TField raises an access error for every typed
 * accessor; each subclass overrides only the conversions it supports, often by routing one
 * accessor through another, as a string field does when it stores an integer as its decimal text.
 * Display text passes through GetTextValue, where OnGetText may rewrite it, and typed text comes
 * in through SetText, where OnSetText may take over. Blob fields use the dataset's blob streams
 * instead of slots. TFields owns the field objects and binds each one to its dataset when it is
 * added.
 */
#include "platform/data/field.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/data/dataset.h"
#include "platform/text_case.h"

namespace {

std::string Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

bool ParseInt64(std::string_view text, std::int64_t& value) {
  const std::string t = Trimmed(text);
  if (t.empty()) return false;
  std::size_t i = 0;
  bool negative = false;
  if (t[0] == '+' || t[0] == '-') {
    negative = t[0] == '-';
    i = 1;
  }
  if (i == t.size()) return false;
  unsigned long long magnitude = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    const unsigned digit = static_cast<unsigned>(t[i] - '0');
    // Checks for overflow before multiplying, so a string of any length fails here rather than
    // wrapping the unsigned accumulator.
    if (magnitude > (std::numeric_limits<unsigned long long>::max() - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  // The negative limit is one larger because the lowest int64 has no positive counterpart. For
  // "-9223372036854775808", the magnitude is 2^63, which passes, and 0 - magnitude converts to
  // INT64_MIN.
  const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
  if (magnitude > limit) return false;
  value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

bool ParseDouble(std::string_view text, double& value) {
  std::string t = Trimmed(text);
  if (t.empty()) return false;
  // Accepts a decimal comma as well as a point, so "3,5" parses as 3.5.
  for (char& c : t)
    if (c == ',') c = '.';
  char* end = nullptr;
  value = std::strtod(t.c_str(), &end);
  // The whole text must be consumed and the result finite. "12abc" is refused, and so is "1e999",
  // which overflows to infinity.
  return end == t.c_str() + t.size() && std::isfinite(value);
}

bool HasDigit(std::string_view text) {
  for (char c : text)
    if (c >= '0' && c <= '9') return true;
  return false;
}

std::string Two(int n) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", n);
  return b;
}

// Reads up to maxDigits digits; false when none.
bool Digits(std::string_view text, std::size_t& pos, std::size_t maxDigits, int& value) {
  std::size_t start = pos;
  value = 0;
  // Stops at the first non-digit or after maxDigits digits. With maxDigits 4, "20240" yields 2024
  // and leaves pos on the final "0".
  while (pos < text.size() && pos - start < maxDigits && text[pos] >= '0' && text[pos] <= '9')
    value = value * 10 + (text[pos++] - '0');
  return pos > start;
}

bool Expect(std::string_view text, std::size_t& pos, char c) {
  if (pos < text.size() && text[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

bool ParseTimePart(std::string_view text, std::size_t& pos, TDateTime& time) {
  int h = 0, n = 0, s = 0, ms = 0;
  if (!Digits(text, pos, 2, h) || !Expect(text, pos, ':') || !Digits(text, pos, 2, n)) return false;
  if (Expect(text, pos, ':')) {
    if (!Digits(text, pos, 2, s)) return false;
    if (Expect(text, pos, '.')) {
      int frac = 0;
      const std::size_t start = pos;
      if (!Digits(text, pos, 3, frac)) return false;
      // Scales a short fraction to milliseconds. ".5" reads 5 and is multiplied twice to give 500,
      // and ".05" reads 5 and is multiplied once to give 50.
      for (std::size_t k = pos - start; k < 3; ++k) frac *= 10;
      ms = frac;
    }
  }
  return TryEncodeTime(h, n, s, ms, time);
}

std::int32_t ReadI32(const std::uint8_t* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

std::string DateToText(TDateTime value) {
  const TDateParts d = DecodeDate(value);
  char b[16];
  std::snprintf(b, sizeof b, "%02d/%02d/%04d", d.Day, d.Month, d.Year);
  return b;
}

std::string TimeToText(TDateTime value) {
  const TTimeParts t = DecodeTime(value);
  return Two(t.Hour) + ":" + Two(t.Minute) + ":" + Two(t.Second);
}

std::string DateTimeToText(TDateTime value) {
  const TTimeParts t = DecodeTime(value);
  // A value at exactly midnight prints as the date alone, so date-only values round-trip as plain
  // dates.
  if (t.Hour == 0 && t.Minute == 0 && t.Second == 0 && t.MilliSecond == 0) return DateToText(value);
  return DateToText(value) + " " + TimeToText(value);
}

bool TryTextToDateTime(std::string_view raw, TDateTime& value) {
  const std::string text = Trimmed(raw);
  std::size_t pos = 0;
  int a = 0, b = 0, c = 0;
  TDateTime date = 0;
  // Reads up to four digits before knowing the format. This is a day in dd/mm/yyyy, a year in
  // yyyy-mm-dd, or an hour when a colon follows.
  if (!Digits(text, pos, 4, a)) return false;
  if (pos < text.size() && text[pos] == ':') {  // a time alone
    // Restarts from the beginning because ParseTimePart takes at most two hour digits. Up to four
    // may already have been consumed, and with "123:00" the reparse fails on the '3'.
    pos = 0;
    TDateTime time = 0;
    if (!ParseTimePart(text, pos, time) || pos != text.size()) return false;
    value = time;
    return true;
  }
  if (Expect(text, pos, '/')) {  // dd/mm/yyyy
    if (!Digits(text, pos, 2, b) || !Expect(text, pos, '/') || !Digits(text, pos, 4, c)) return false;
    if (!TryEncodeDate(c, b, a, date)) return false;
  } else if (Expect(text, pos, '-')) {  // yyyy-mm-dd
    if (!Digits(text, pos, 2, b) || !Expect(text, pos, '-') || !Digits(text, pos, 2, c)) return false;
    if (!TryEncodeDate(a, b, c, date)) return false;
  } else {
    return false;
  }
  if (pos == text.size()) {
    value = date;
    return true;
  }
  // Date and time are separated by a space or 'T', and further spaces are skipped.
  // "2024-03-05T14:30" becomes the date composed with 14:30.
  if (!Expect(text, pos, ' ') && !Expect(text, pos, 'T')) return false;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  TDateTime time = 0;
  if (!ParseTimePart(text, pos, time) || pos != text.size()) return false;
  value = ComposeDateTime(date, time);
  return true;
}

// --- TField ---

TField::~TField() = default;

// Returns -1 while the field is bound to no dataset.
int TField::Index() const { return dataSet_ ? dataSet_->Fields().IndexOf(this) : -1; }

bool TField::CanModify() const {
  if (ReadOnly || !dataSet_) return false;
  // While the dataset is entering key values, the field is writable even when the dataset itself
  // reports it cannot modify.
  if (dataSet_->State() == dsSetKey) return true;
  return dataSet_->CanModify();
}

bool TField::GetData(void* buffer) const {
  if (!dataSet_) DatabaseError("Field '" + FieldName + "' has no dataset");
  // The dataset's interface takes a non-const field, hence the const_cast.
  return dataSet_->GetFieldData(const_cast<TField*>(this), buffer);
}

void TField::SetData(const void* buffer) {
  if (!dataSet_) DatabaseError("Field '" + FieldName + "' has no dataset");
  dataSet_->SetFieldData(this, buffer);
}

void TField::Validate(const void*) {
  if (OnValidate) OnValidate(*this);
}

void TField::Change() {
  if (OnChange) OnChange(*this);
}

bool TField::IsNull() const {
  // A blob written in this edit is judged by its new bytes; otherwise by the stored value.
  if (IsBlob() && static_cast<const TBlobField*>(this)->Modified) return static_cast<const TBlobField*>(this)->BlobSize() == 0;
  return !GetData(nullptr);
}

std::int32_t TField::AsInteger() const {
  const std::int64_t v = GetAsLargeInt();
  // Narrows the 64-bit value with a range check. For example, 3000000000 read from a largeint
  // raises a range error naming the int32 limits.
  if (v < INT32_MIN || v > INT32_MAX) RangeError(std::to_string(v), std::to_string(INT32_MIN), std::to_string(INT32_MAX));
  return static_cast<std::int32_t>(v);
}

TVariant TField::AsVariant() const {
  if (IsNull()) return TVariant::Null();
  return GetAsVariantValue();
}

void TField::SetAsVariant(const TVariant& value) {
  switch (value.Type()) {
    case TVariantType::Empty:
    // Both an empty and a null variant clear the field.
    case TVariantType::Null: Clear(); break;
    case TVariantType::Boolean: SetAsBooleanValue(value.AsBoolean()); break;
    case TVariantType::Int64: SetAsLargeIntValue(value.AsInt64()); break;
    case TVariantType::UInt64: SetAsLargeIntValue(static_cast<std::int64_t>(value.AsUInt64())); break;
    case TVariantType::Double: SetAsFloatValue(value.AsDouble()); break;
    case TVariantType::DateTime: SetAsDateTimeValue(value.AsDateTime()); break;
    case TVariantType::String: SetAsStringValue(value.AsString()); break;
    // Arrays have no field representation and always raise.
    case TVariantType::Array: AccessError("array");
  }
}

std::string TField::GetTextValue(bool displayText) const {
  std::string text;
  // A null non-blob field gives empty text. Blobs always reach GetTextOf because their display
  // text shows a placeholder even when null. OnGetText then sees the text and may replace it
  // either way.
  if (!IsNull() || IsBlob()) text = GetTextOf(displayText);
  if (OnGetText) OnGetText(const_cast<TField&>(*this), text, displayText);
  return text;
}

void TField::SetText(const std::string& text) {
  // An assigned OnSetText replaces the field's own parsing entirely, so the handler must store the
  // value itself.
  if (OnSetText) OnSetText(*this, text);
  else SetTextValue(text);
}

void TField::FocusControl() {
  if (dataSet_) dataSet_->DataEvent(deFocusControl, this);
}

// The base accessors raise an access error for every type. Subclasses override only the
// conversions they support.
std::string TField::GetAsString() const { AccessError("string"); }
void TField::SetAsStringValue(const std::string&) { AccessError("string"); }
std::int64_t TField::GetAsLargeInt() const { AccessError("integer"); }
void TField::SetAsLargeIntValue(std::int64_t) { AccessError("integer"); }
double TField::GetAsFloat() const { AccessError("float"); }
void TField::SetAsFloatValue(double) { AccessError("float"); }
bool TField::GetAsBoolean() const { AccessError("boolean"); }
void TField::SetAsBooleanValue(bool) { AccessError("boolean"); }
TDateTime TField::GetAsDateTime() const { AccessError("date-time"); }
void TField::SetAsDateTimeValue(TDateTime) { AccessError("date-time"); }
// Unless overridden, a field's variant is its string form.
TVariant TField::GetAsVariantValue() const { return TVariant(GetAsString()); }

void TField::AccessError(std::string_view typeName) const {
  DatabaseError("Field '" + DisplayName() + "' cannot be accessed as " + std::string(typeName));
}

void TField::RangeError(const std::string& value, const std::string& min, const std::string& max) const {
  DatabaseError(FormatMessage(DataMessages::FieldRangeError, {value, DisplayName(), min, max}));
}

// --- TStringField ---

std::string TStringField::GetAsString() const {
  // The buffer has one byte more than the slot, and that byte is forced to zero, so the value is
  // always terminated even if the dataset fills the whole slot.
  std::vector<char> slot(static_cast<std::size_t>(DataSize()) + 1, '\0');
  if (!GetData(slot.data())) return {};
  slot.back() = '\0';
  std::string value(slot.data());
  // Converts from the dataset's code page. The output has the same length as the input.
  if (Transliterate && DataSet() && !value.empty()) {
    std::string out(value.size(), '\0');
    DataSet()->Translate(value.data(), out.data(), static_cast<int>(value.size()), false);
    return out;
  }
  return value;
}

void TStringField::SetAsStringValue(const std::string& value) {
  // Measuring with strlen means text after an embedded zero byte is neither counted nor stored.
  const std::size_t length = std::strlen(value.c_str());  // a zero byte ends the text
  // With Size 20, a 21-character value raises FieldTooLong.
  if (length > static_cast<std::size_t>(Size()))
    DatabaseError(FormatMessage(DataMessages::FieldTooLong,
                                {DisplayName(), std::to_string(length), std::to_string(Size())}));
  // The zero-filled slot supplies the terminator and pads the unused tail.
  std::vector<char> slot(static_cast<std::size_t>(DataSize()), '\0');
  if (Transliterate && DataSet() && length > 0)
    DataSet()->Translate(value.data(), slot.data(), static_cast<int>(length), true);
  else
    std::memcpy(slot.data(), value.data(), length);
  SetData(slot.data());
}

std::int64_t TStringField::GetAsLargeInt() const {
  const std::string s = GetAsString();
  std::int64_t v = 0;
  // Blank text reads as 0 rather than as an error, while "12.5" raises InvalidValue.
  if (Trimmed(s).empty()) return 0;
  if (!ParseInt64(s, v)) DatabaseError(FormatMessage(DataMessages::InvalidValue, {s, DisplayName()}));
  return v;
}

double TStringField::GetAsFloat() const {
  const std::string s = GetAsString();
  double v = 0;
  if (Trimmed(s).empty()) return 0;
  if (!ParseDouble(s, v)) DatabaseError(FormatMessage(DataMessages::InvalidValue, {s, DisplayName()}));
  return v;
}

// Stores the number in its variant string form.
void TStringField::SetAsFloatValue(double value) { SetAsStringValue(TVariant(value).AsString()); }

bool TStringField::GetAsBoolean() const {
  const std::string s = AnsiUpperCase(Trimmed(GetAsString()));
  // True when the upper-cased text starts with T, Y or S, or is exactly "1". "yes" reads true,
  // while "0" and "10" read false.
  return !s.empty() && (s[0] == 'T' || s[0] == 'Y' || s[0] == 'S' || s == "1");
}

TDateTime TStringField::GetAsDateTime() const {
  const std::string s = GetAsString();
  TDateTime v = 0;
  if (!TryTextToDateTime(s, v)) DatabaseError(FormatMessage(DataMessages::InvalidValue, {s, DisplayName()}));
  return v;
}

// Through DateTimeToText, a midnight value is stored as the date alone.
void TStringField::SetAsDateTimeValue(TDateTime value) { SetAsStringValue(DateTimeToText(value)); }

// --- TNumericField ---

std::string TNumericField::GetTextOf(bool displayText) const {
  // Editing uses EditFormat and falls back to DisplayFormat when EditFormat is empty.
  const std::string& format = displayText ? DisplayFormat : (EditFormat.empty() ? DisplayFormat : EditFormat);
  if (format.empty()) return GetAsString();
  char b[128];
  // The value is passed as a double for float and currency types or when the pattern contains f,
  // e, E, g or G; otherwise it is passed as a long long. Output longer than the 128-byte buffer is
  // truncated.
  if (DataType() == ftFloat || DataType() == ftCurrency || format.find_first_of("feEgG") != std::string::npos)
    std::snprintf(b, sizeof b, format.c_str(), GetAsFloat());
  else
    std::snprintf(b, sizeof b, format.c_str(), static_cast<long long>(GetAsLargeInt()));
  return b;
}

void TNumericField::SetTextValue(const std::string& text) {
  // Blank text clears the field instead of being parsed.
  if (Trimmed(text).empty()) Clear();
  else SetAsStringValue(text);
}

// --- TIntegerField ---

std::int64_t TIntegerField::ReadSlot(const std::uint8_t* slot) const {
  // Chooses the width from DataSize. The same two bytes 0xFFFF read as 65535 for a word and as -1
  // for a smallint, and memcpy avoids unaligned reads.
  switch (DataSize()) {
    case 2: {
      if (DataType() == ftWord) {
        std::uint16_t v;
        std::memcpy(&v, slot, 2);
        return v;
      }
      std::int16_t v;
      std::memcpy(&v, slot, 2);
      return v;
    }
    case 4: return ReadI32(slot);
    default: {
      std::int64_t v;
      std::memcpy(&v, slot, 8);
      return v;
    }
  }
}

void TIntegerField::WriteSlot(std::uint8_t* slot, std::int64_t value) const {
  switch (DataSize()) {
    case 2: {
      // SetAsLargeIntValue has already checked the range, so truncating to 16 bits gives the right
      // bytes for both smallint (-1 becomes 0xFFFF) and word.
      const auto v = static_cast<std::uint16_t>(value);
      std::memcpy(slot, &v, 2);
      break;
    }
    case 4: {
      const auto v = static_cast<std::int32_t>(value);
      std::memcpy(slot, &v, 4);
      break;
    }
    default: std::memcpy(slot, &value, 8);
  }
}

std::int64_t TIntegerField::GetAsLargeInt() const {
  std::uint8_t slot[8] = {};
  // A null value reads as 0.
  if (!GetData(slot)) return 0;
  return ReadSlot(slot);
}

void TIntegerField::SetAsLargeIntValue(std::int64_t value) {
  // Each subclass has its own limits. A smallint refuses 40000 with a range error.
  if (value < min_ || value > max_) RangeError(std::to_string(value), std::to_string(min_), std::to_string(max_));
  std::uint8_t slot[8] = {};
  WriteSlot(slot, value);
  SetData(slot);
}

std::string TIntegerField::GetAsString() const {
  std::uint8_t slot[8] = {};
  if (!GetData(slot)) return {};
  return std::to_string(ReadSlot(slot));
}

void TIntegerField::SetAsStringValue(const std::string& value) {
  // Blank text clears the field. Otherwise the text must be a whole integer, so "1.5" raises
  // InvalidValue.
  if (Trimmed(value).empty()) {
    Clear();
    return;
  }
  std::int64_t v = 0;
  if (!ParseInt64(value, v)) DatabaseError(FormatMessage(DataMessages::InvalidValue, {value, DisplayName()}));
  SetAsLargeIntValue(v);
}

void TIntegerField::SetAsFloatValue(double value) {
  // The ±9.2e18 bound keeps llround within long long. Rounding is half away from zero, so 2.5
  // stores 3 and -2.5 stores -3, and the subclass range check still follows.
  if (!std::isfinite(value) || value < -9.2e18 || value > 9.2e18)
    RangeError(TVariant(value).AsString(), std::to_string(min_), std::to_string(max_));
  SetAsLargeIntValue(static_cast<std::int64_t>(std::llround(value)));
}

// --- TFloatField ---

double TFloatField::GetAsFloat() const {
  double v = 0;
  // A null value reads as 0.
  if (!GetData(&v)) return 0;
  return v;
}

void TFloatField::SetAsFloatValue(double value) {
  // NaN and infinities are never stored.
  if (!std::isfinite(value)) DatabaseError(FormatMessage(DataMessages::InvalidValue, {"NaN/Inf", DisplayName()}));
  SetData(&value);
}

// Rounds to the nearest integer, so 1.5 gives 2.
std::int64_t TFloatField::GetAsLargeInt() const { return static_cast<std::int64_t>(std::llround(GetAsFloat())); }

std::string TFloatField::GetAsString() const {
  double v = 0;
  if (!GetData(&v)) return {};
  return TVariant(v).AsString();
}

void TFloatField::SetAsStringValue(const std::string& value) {
  if (Trimmed(value).empty()) {
    Clear();
    return;
  }
  double v = 0;
  if (!ParseDouble(value, v)) DatabaseError(FormatMessage(DataMessages::InvalidValue, {value, DisplayName()}));
  SetAsFloatValue(v);
}

// --- TBooleanField ---

bool TBooleanField::GetAsBoolean() const {
  // The slot is 16 bits, and any nonzero value reads as true.
  std::int16_t v = 0;
  if (!GetData(&v)) return false;
  return v != 0;
}

void TBooleanField::SetAsBooleanValue(bool value) {
  const std::int16_t v = value ? 1 : 0;
  SetData(&v);
}

std::string TBooleanField::GetAsString() const {
  std::int16_t v = 0;
  if (!GetData(&v)) return {};
  // DisplayValues is split at its first ';'. Without one, the false text is empty. With "Yes;No",
  // a true value shows "Yes".
  const std::size_t semi = DisplayValues.find(';');
  const std::string yes = DisplayValues.substr(0, semi);
  const std::string no = semi == std::string::npos ? std::string() : DisplayValues.substr(semi + 1);
  return v != 0 ? yes : no;
}

void TBooleanField::SetAsStringValue(const std::string& value) {
  const std::string t = Trimmed(value);
  if (t.empty()) {
    Clear();
    return;
  }
  const std::size_t semi = DisplayValues.find(';');
  const std::string yes = DisplayValues.substr(0, semi);
  const std::string no = semi == std::string::npos ? std::string() : DisplayValues.substr(semi + 1);
  // Accepts the configured words and "true" or "false" ignoring case, plus "1" and "0". With
  // "Yes;No", "YES" stores true, and anything unrecognised raises InvalidValue.
  if (SameText(t, yes) || SameText(t, "true") || t == "1") SetAsBooleanValue(true);
  else if (SameText(t, no) || SameText(t, "false") || t == "0") SetAsBooleanValue(false);
  else DatabaseError(FormatMessage(DataMessages::InvalidValue, {value, DisplayName()}));
}

// --- TDateTimeField and descendants ---

TDateTime TDateTimeField::GetAsDateTime() const {
  std::uint8_t slot[8] = {};
  if (!GetData(slot)) return 0;
  // A date slot holds a day number, where zero or less reads as 0. A time slot holds milliseconds
  // since midnight, so 43200000 gives 0.5. A date-time slot holds total milliseconds as a double,
  // where zero or less reads as 0.
  switch (DataType()) {
    case ftDate: {
      const std::int32_t day = ReadI32(slot);
      if (day <= 0) return 0;
      return TimeStampToDateTime(TTimeStamp{0, day});
    }
    case ftTime: {
      const std::int32_t ms = ReadI32(slot);
      return static_cast<double>(ms) / static_cast<double>(MSecsPerDay);
    }
    default: {
      double ms = 0;
      std::memcpy(&ms, slot, 8);
      if (ms <= 0) return 0;
      return TimeStampToDateTime(MSecsToTimeStamp(ms));
    }
  }
}

void TDateTimeField::SetAsDateTimeValue(TDateTime value) {
  std::uint8_t slot[8] = {};
  const TTimeStamp stamp = DateTimeToTimeStamp(value);  // raises outside years 1..9999
  switch (DataType()) {
    // A date keeps only the stamp's day number and a time keeps only its milliseconds; the other
    // part is dropped.
    case ftDate: std::memcpy(slot, &stamp.Date, 4); break;
    case ftTime: std::memcpy(slot, &stamp.Time, 4); break;
    default: {
      const double ms = TimeStampToMSecs(stamp);
      std::memcpy(slot, &ms, 8);
    }
  }
  SetData(slot);
}

std::string TDateTimeField::GetAsString() const {
  // Null returns empty text before decoding, so it does not print the text of a zero date.
  if (IsNull()) return {};
  const TDateTime v = GetAsDateTime();
  switch (DataType()) {
    case ftDate: return DateToText(v);
    case ftTime: return TimeToText(v);
    default: return DateTimeToText(v);
  }
}

void TDateTimeField::SetAsStringValue(const std::string& value) {
  if (!HasDigit(value)) {
    Clear();
    return;
  }
  TDateTime v = 0;
  if (!TryTextToDateTime(value, v)) DatabaseError(FormatMessage(DataMessages::InvalidValue, {value, DisplayName()}));
  SetAsDateTimeValue(v);
}

// --- TBlobField ---

std::int64_t TBlobField::BlobSize() const {
  auto stream = DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
  // When the dataset provides no stream, the size is 0.
  return stream ? stream->Size() : 0;
}

std::string TBlobField::GetAsString() const {
  auto stream = DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
  return stream ? stream->ReadAll() : std::string();
}

void TBlobField::SetAsStringValue(const std::string& value) {
  auto stream = DataSet()->CreateBlobStream(this, bmWrite);
  // When the dataset provides no stream, nothing is written.
  if (stream) stream->WriteString(value);
}

void TBlobField::LoadFromStream(TStream& source) {
  auto stream = DataSet()->CreateBlobStream(this, bmWrite);
  if (stream) stream->CopyFrom(source, 0);
}

void TBlobField::SaveToStream(TStream& target) const {
  auto stream = DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
  // Reads the whole blob into memory before writing it to the target.
  if (stream) target.WriteString(stream->ReadAll());
}

std::string TBlobField::GetTextOf(bool displayText) const {
  if (!displayText) return GetAsString();
  // Editing text is the content itself. Display text is a placeholder, lower-case when the blob is
  // null or empty and upper-case when it has content.
  return IsNull() ? "(blob)" : "(BLOB)";
}

std::string TMemoField::GetTextOf(bool displayText) const {
  // Same as for blobs, with memo placeholders.
  if (!displayText) return GetAsString();
  return IsNull() ? "(memo)" : "(MEMO)";
}

// --- TFields ---

TField* TFields::Add(std::unique_ptr<TField> field) {
  // Binds the field to the owning dataset before storing it, so Index, GetData and SetData work
  // from then on.
  field->dataSet_ = owner_;
  items_.push_back(std::move(field));
  return items_.back().get();
}

void TFields::Remove(TField* field) {
  for (auto it = items_.begin(); it != items_.end(); ++it)
    if (it->get() == field) {
      // Erasing destroys the field, so the caller's pointer dangles afterwards. An unknown pointer
      // is ignored.
      items_.erase(it);
      return;
    }
}

// Destroys every owned field.
void TFields::Clear() { items_.clear(); }

int TFields::IndexOf(const TField* field) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == field) return static_cast<int>(i);
  return -1;
}

TField* TFields::FindField(std::string_view name) const {
  for (auto& f : items_)
    if (SameText(f->FieldName, name)) return f.get();
  return nullptr;
}

TField* TFields::FieldByNumber(int fieldNo) const {
  for (auto& f : items_)
    if (f->FieldNo() == fieldNo) return f.get();
  return nullptr;
}
