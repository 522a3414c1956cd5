// TVariant, a small tagged value (empty, null, Boolean, 64-bit integers, double, date-time,
// text, array), with the conversions, comparisons and arithmetic expression evaluation needs.
// Nothing here depends on the process locale: numbers read and print with '.'.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"
#include "platform/db_errors.h"

enum class TVariantType { Empty, Null, Boolean, Int64, UInt64, Double, DateTime, String, Array };

// A value that cannot take part in a conversion or an operation (text that is no number,
// an array in arithmetic, division by zero, ...).
class EVariantError : public EConvertError {
 public:
  using EConvertError::EConvertError;
};

class TVariant {
 public:
  TVariant() = default;  // empty
  // A template, so that pointers do not slip in as Booleans.
  template <std::same_as<bool> T>
  TVariant(T value) : type_(TVariantType::Boolean), bool_(value) {}
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  TVariant(T value) {
    if constexpr (std::is_signed_v<T>) {
      type_ = TVariantType::Int64;
      int_ = value;
    } else {
      type_ = TVariantType::UInt64;
      uint_ = value;
    }
  }
  TVariant(double value);
  TVariant(std::string text);
  TVariant(std::string_view text);
  TVariant(const char* text);

  static TVariant Null();
  static TVariant FromDateTime(TDateTime value);
  static TVariant FromArray(std::vector<TVariant> elements);

  TVariantType Type() const { return type_; }
  bool IsEmpty() const { return type_ == TVariantType::Empty; }
  bool IsNull() const { return type_ == TVariantType::Null; }
  // Empty and null both mean "no value".
  bool IsBlank() const { return IsEmpty() || IsNull(); }
  bool IsArray() const { return type_ == TVariantType::Array; }

  // Raise EVariantError when not an array.
  const std::vector<TVariant>& Elements() const;

  // Conversions; each raises EVariantError when the value has no such reading.
  // Boolean: numbers are true when not zero, text reads "true"/"false" (any case) or a number.
  bool AsBoolean() const;
  // Integers: doubles and date-times are rounded half to even.
  std::int64_t AsInt64() const;
  std::uint64_t AsUInt64() const;
  double AsDouble() const;
  // Text: "yyyy-mm-dd[ hh:nn:ss[.zzz]]", "hh:nn[:ss[.zzz]]" or a number of days.
  TDateTime AsDateTime() const;
  // Blank values give "", Booleans "True"/"False", date-times "yyyy-mm-dd hh:nn:ss[.zzz]"
  // ("yyyy-mm-dd" at midnight), doubles their shortest exact form.
  std::string AsString() const;

  // Same type and same content (arrays element by element); no conversions.
  bool Identical(const TVariant& other) const;

 private:
  TVariantType type_ = TVariantType::Empty;
  bool bool_ = false;
  std::int64_t int_ = 0;
  std::uint64_t uint_ = 0;
  double double_ = 0;  // also the date-time
  std::string text_;
  std::vector<TVariant> elements_;
};

// Ordering of two values: text with text byte by byte, Booleans with Booleans (false first),
// date-times with anything readable as a date-time, otherwise as numbers (text read as a
// number). nullopt when either side is blank; EVariantError when they cannot be compared.
std::optional<int> VarCompare(const TVariant& left, const TVariant& right);

// Relational operators with SQL's rule for missing values: a blank operand makes the
// result null ("unknown"), which no filter accepts.
enum class TVarRelation { Equal, NotEqual, Greater, Less, GreaterOrEqual, LessOrEqual };
TVariant VarRelate(TVarRelation relation, const TVariant& left, const TVariant& right);

// Logic with three values: a blank operand is unknown; false AND unknown is false,
// true OR unknown is true; NOT unknown stays unknown.
TVariant VarNot(const TVariant& value);
TVariant VarAnd(const TVariant& left, const TVariant& right);
TVariant VarOr(const TVariant& left, const TVariant& right);

// Arithmetic; a blank operand gives null. Integers stay integers while the result fits
// 64 bits (signed, else unsigned) and become doubles beyond. Text + text concatenates,
// other text is read as a number. A date-time plus or minus a number stays a date-time;
// the difference of two date-times is a day count. Division always gives a double.
// Division or modulus by zero raises EVariantError. Modulus works on integers and takes
// the sign of the dividend.
TVariant VarNegate(const TVariant& value);
TVariant VarAdd(const TVariant& left, const TVariant& right);
TVariant VarSubtract(const TVariant& left, const TVariant& right);
TVariant VarMultiply(const TVariant& left, const TVariant& right);
TVariant VarDivide(const TVariant& left, const TVariant& right);
TVariant VarModulus(const TVariant& left, const TVariant& right);
