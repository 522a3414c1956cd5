/*
 * Converts, compares and computes on TVariant values. Numbers read from operands go through
 * TNumber, an exact 128-bit integer or a double. Integer results return to the narrowest of int64,
 * uint64 or double through FromInteger. Text is read by ParseNumber and ParseDateTimeText and
 * written by FormatDouble and FormatDateTime, all independent of the locale. Calculate serves all
 * five arithmetic entry points. VarCompare serves VarRelate, and Truth serves the three-valued
 * logic.
 */
#include "platform/variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/text_case.h"

namespace {

using Int128 = __int128;

// A value on the way through arithmetic: an exact integer wider than any operand, or a double.
struct TNumber {
  // Says which of Integer and Real holds the value; the other stays zero.
  bool IsInteger = true;
  // 128 bits hold any int64 or uint64 operand and the sum or difference of two of them exactly;
  // products are checked for overflow.
  Int128 Integer = 0;
  double Real = 0;

  // Integers beyond 2^53 may round here.
  double AsReal() const { return IsInteger ? static_cast<double>(Integer) : Real; }
};

constexpr Int128 kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr Int128 kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr Int128 kUInt64Max = std::numeric_limits<std::uint64_t>::max();
// 2^126: doubles below it in magnitude convert to Int128 without overflow.
constexpr double kInt128Safe = 85070591730234615865843651857942052864.0;

// Only spaces and tabs are trimmed, so "5\n" is no number.
std::string_view Trim(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The sign is taken off first. Up to 20 plain digits are read exactly as an integer when they fit
// uint64, e.g. "-12" gives integer -12. Anything else goes to from_chars as a double, e.g. "1e3"
// gives 1000.0 and "99999999999999999999", above uint64's maximum, gives 1e20.
std::optional<TNumber> ParseNumber(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  bool negative = false;
  std::string_view unsignedPart = text;
  if (unsignedPart.front() == '+' || unsignedPart.front() == '-') {
    negative = unsignedPart.front() == '-';
    unsignedPart.remove_prefix(1);
  }
  // Twenty digits stay below 10^20, far inside Int128, so the accumulation cannot overflow.
  if (AllDigits(unsignedPart) && unsignedPart.size() <= 20) {
    Int128 value = 0;
    for (char c : unsignedPart) value = value * 10 + (c - '0');
    if (value <= kUInt64Max) return TNumber{true, negative ? -value : value, 0};
  }
  double real = 0;
  const char* end = unsignedPart.data() + unsignedPart.size();
  const auto [stop, error] = std::from_chars(unsignedPart.data(), end, real);
  // from_chars would take a second sign ("--5") and "inf" or "nan"; these checks refuse them, as
  // they do a lone sign.
  if (error != std::errc() || stop != end || !std::isfinite(real) || unsignedPart.empty() ||
      unsignedPart.front() == '-' || unsignedPart.front() == '+') {
    return std::nullopt;
  }
  return TNumber{false, 0, negative ? -real : real};
}

// Reads digits at pos (between minDigits and maxDigits of them) and advances pos.
std::optional<int> ReadDigits(std::string_view text, std::size_t& pos, std::size_t minDigits,
                              std::size_t maxDigits) {
  std::size_t count = 0;
  int value = 0;
  // At most maxDigits are read, so a digit run is cut rather than refused, and value stays within
  // int.
  while (pos < text.size() && count < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos++] - '0');
    ++count;
  }
  if (count < minDigits) return std::nullopt;
  return value;
}

bool Expect(std::string_view text, std::size_t& pos, char c) {
  if (pos < text.size() && text[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

// "hh:nn[:ss[.zzz]]" from pos to the end of text.
std::optional<TDateTime> ParseTimeText(std::string_view text, std::size_t pos) {
  // Hour takes one or two digits, minutes exactly two.
  const auto hour = ReadDigits(text, pos, 1, 2);
  if (!hour || !Expect(text, pos, ':')) return std::nullopt;
  const auto minute = ReadDigits(text, pos, 2, 2);
  if (!minute) return std::nullopt;
  int second = 0, milliSecond = 0;
  if (Expect(text, pos, ':')) {
    const auto s = ReadDigits(text, pos, 2, 2);
    if (!s) return std::nullopt;
    second = *s;
    if (Expect(text, pos, '.')) {
      const std::size_t start = pos;
      const auto ms = ReadDigits(text, pos, 1, 3);
      if (!ms) return std::nullopt;
      milliSecond = *ms;
      // Scales the fraction by its digit count: ".5" gives 500 ms, ".05" 50, ".005" 5.
      for (std::size_t digits = pos - start; digits < 3; ++digits) milliSecond *= 10;
    }
  }
  // Trailing text refuses the whole time.
  if (pos != text.size()) return std::nullopt;
  TDateTime time;
  // The range check happens here, so "24:00" is refused.
  if (!TryEncodeTime(*hour, *minute, second, milliSecond, time)) return std::nullopt;
  return time;
}

std::optional<TDateTime> ParseDateTimeText(std::string_view text) {
  text = Trim(text);
  std::size_t pos = 0;
  // Reads up to four digits. A ":" right after them means a time only, reparsed from the start.
  // E.g. "123:45" reads 123, then ParseTimeText takes "12" as the hour, meets "3" instead of ":"
  // and fails.
  const auto first = ReadDigits(text, pos, 1, 4);
  if (!first) return std::nullopt;
  if (pos < text.size() && text[pos] == ':') return ParseTimeText(text, 0);
  if (!Expect(text, pos, '-')) return std::nullopt;
  const auto month = ReadDigits(text, pos, 1, 2);
  if (!month || !Expect(text, pos, '-')) return std::nullopt;
  const auto day = ReadDigits(text, pos, 1, 2);
  TDateTime date;
  // Refuses dates outside the calendar, e.g. 2023-02-30.
  if (!day || !TryEncodeDate(*first, *month, *day, date)) return std::nullopt;
  if (pos == text.size()) return date;
  if (text[pos] != ' ' && text[pos] != 'T') return std::nullopt;
  const auto time = ParseTimeText(text, pos + 1);
  if (!time) return std::nullopt;
  // ComposeDateTime keeps the sign convention for days before 1899-12-30.
  return ComposeDateTime(date, *time);
}

// to_chars without a format gives the shortest text that reads back to the same double, with '.',
// e.g. 0.1 gives "0.1".
std::string FormatDouble(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

// The time is left out at midnight and the milliseconds when zero, e.g. 0.5 gives "1899-12-30
// 12:00:00". Decoding rounds to the millisecond first.
std::string FormatDateTime(TDateTime value) {
  try {
    const TDateParts date = DecodeDate(value);
    const TTimeParts time = DecodeTime(value);
    char buffer[40];
    int length = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.Year, date.Month,
                               date.Day);
    if (time.Hour != 0 || time.Minute != 0 || time.Second != 0 || time.MilliSecond != 0) {
      length += std::snprintf(buffer + length, sizeof buffer - length, " %02d:%02d:%02d",
                              time.Hour, time.Minute, time.Second);
      if (time.MilliSecond != 0) {
        length += std::snprintf(buffer + length, sizeof buffer - length, ".%03d", time.MilliSecond);
      }
    }
    return std::string(buffer, length);
  } catch (const EConvertError&) {
    throw EVariantError("Date-time value out of range: " + FormatDouble(value));
  }
}

// A double rounded half to even, as an exact integer.
Int128 RoundToInteger(double value) {
  // nearbyint under the default rounding mode rounds half to even: 2.5 gives 2, 3.5 gives 4. The
  // bound keeps the cast to Int128 defined.
  const double rounded = std::nearbyint(value);
  if (!std::isfinite(rounded) || std::fabs(rounded) >= kInt128Safe) {
    throw EVariantError("Number out of range: " + FormatDouble(value));
  }
  return static_cast<Int128>(rounded);
}

[[noreturn]] void RaiseNoConversion(const TVariant& value, const char* target) {
  // Indexed by TVariantType's order; both integer kinds print "integer".
  static const char* const kTypeNames[] = {"empty", "null",   "Boolean", "integer", "integer",
                                           "double", "date-time", "text", "array"};
  std::string message = "Cannot convert ";
  message += kTypeNames[static_cast<int>(value.Type())];
  if (value.Type() == TVariantType::String) message += " '" + value.AsString() + "'";
  message += " to ";
  message += target;
  throw EVariantError(message);
}

// Booleans become 1 or 0 and date-times their day count as a double. Blank and array values raise.
TNumber ToNumber(const TVariant& value) {
  switch (value.Type()) {
    case TVariantType::Boolean:
      return {true, value.AsBoolean() ? 1 : 0, 0};
    case TVariantType::Int64:
      return {true, value.AsInt64(), 0};
    case TVariantType::UInt64:
      return {true, value.AsUInt64(), 0};
    case TVariantType::Double:
    case TVariantType::DateTime:
      return {false, 0, value.AsDouble()};
    case TVariantType::String:
      if (auto number = ParseNumber(value.AsString())) return *number;
      break;
    default:
      break;
  }
  RaiseNoConversion(value, "a number");
}

// Picks the narrowest type: 2^63 does not fit int64 and becomes UInt64; -2^63 - 1 fits neither and
// becomes a double.
TVariant FromInteger(Int128 value) {
  if (value >= kInt64Min && value <= kInt64Max) return TVariant(static_cast<std::int64_t>(value));
  if (value >= 0 && value <= kUInt64Max) return TVariant(static_cast<std::uint64_t>(value));
  return TVariant(static_cast<double>(value));
}

int CompareNumbers(const TNumber& a, const TNumber& b) {
  if (a.IsInteger && b.IsInteger) return a.Integer < b.Integer ? -1 : (a.Integer > b.Integer ? 1 : 0);
  const double x = a.AsReal(), y = b.AsReal();
  // NaN has no order, so it raises instead of reading as equal.
  if (std::isnan(x) || std::isnan(y)) throw EVariantError("NaN cannot be compared");
  // An integer against an integral double compares exactly, beyond 2^53 too.
  if (a.IsInteger != b.IsInteger) {
    const TNumber& integer = a.IsInteger ? a : b;
    const double real = a.IsInteger ? y : x;
    // E.g. the integer 2^53 + 1 against the double 2^53 is equal as doubles but greater here.
    // Doubles with a fraction fall through to the double comparison.
    if (real == std::trunc(real) && std::fabs(real) < kInt128Safe) {
      const Int128 other = static_cast<Int128>(real);
      const int order = integer.Integer < other ? -1 : (integer.Integer > other ? 1 : 0);
      // The order was taken from the integer's side, so it flips when the integer is the right
      // operand.
      return a.IsInteger ? order : -order;
    }
  }
  return x < y ? -1 : (x > y ? 1 : 0);
}

std::optional<bool> Truth(const TVariant& value) {
  // AsBoolean may raise, e.g. for the text "yes".
  if (value.IsBlank()) return std::nullopt;
  return value.AsBoolean();
}

enum class TArithmetic { Add, Subtract, Multiply, Divide, Modulus };

// The order of cases decides the result: blank, then arrays, then text concatenation, then
// date-time addition and subtraction, then numbers.
TVariant Calculate(TArithmetic operation, const TVariant& left, const TVariant& right) {
  if (left.IsBlank() || right.IsBlank()) return TVariant::Null();
  if (left.IsArray() || right.IsArray()) throw EVariantError("Arrays take no arithmetic");
  if (operation == TArithmetic::Add && left.Type() == TVariantType::String &&
      right.Type() == TVariantType::String) {
    // Only two texts concatenate: "1" + "2" gives "12", but "1" + 2 gives 3.
    return TVariant(left.AsString() + right.AsString());
  }
  const bool leftDate = left.Type() == TVariantType::DateTime;
  const bool rightDate = right.Type() == TVariantType::DateTime;
  if ((leftDate || rightDate) &&
      (operation == TArithmetic::Add || operation == TArithmetic::Subtract)) {
    // The other operand is read as a day count or as date text, so a date-time of 10.0 plus 0.25
    // gives the date-time 10.25.
    const double a = left.AsDateTime(), b = right.AsDateTime();
    if (operation == TArithmetic::Add) return TVariant::FromDateTime(a + b);
    // Only two date-times give a plain double; a number minus a date-time stays a date-time.
    if (leftDate && rightDate) return TVariant(a - b);
    return TVariant::FromDateTime(a - b);
  }
  const TNumber a = ToNumber(left), b = ToNumber(right);
  switch (operation) {
    case TArithmetic::Divide:
      // 7 / 2 gives 3.5; both operands are divided as doubles.
      if (b.AsReal() == 0) throw EVariantError("Division by zero");
      return TVariant(a.AsReal() / b.AsReal());
    case TArithmetic::Modulus: {
      // Reals are rounded half to even first: 7.5 mod 2 is 8 mod 2, giving 0. The % operator
      // truncates, so -7 mod 3 gives -1.
      const Int128 x = a.IsInteger ? a.Integer : RoundToInteger(a.Real);
      const Int128 y = b.IsInteger ? b.Integer : RoundToInteger(b.Real);
      if (y == 0) throw EVariantError("Division by zero");
      return FromInteger(x % y);
    }
    default:
      break;
  }
  if (a.IsInteger && b.IsInteger) {
    Int128 result = 0;
    bool overflow = false;
    // Reaches this only for Add, Subtract and Multiply. On overflow, e.g. a product of two values
    // near the uint64 maximum, the result falls through to doubles. INT64_MAX + 1 fits and becomes
    // UInt64.
    if (operation == TArithmetic::Add) overflow = __builtin_add_overflow(a.Integer, b.Integer, &result);
    if (operation == TArithmetic::Subtract) overflow = __builtin_sub_overflow(a.Integer, b.Integer, &result);
    if (operation == TArithmetic::Multiply) overflow = __builtin_mul_overflow(a.Integer, b.Integer, &result);
    if (!overflow) return FromInteger(result);
  }
  // Reached when either operand is a double or the integer operation overflowed.
  const double x = a.AsReal(), y = b.AsReal();
  if (operation == TArithmetic::Add) return TVariant(x + y);
  if (operation == TArithmetic::Subtract) return TVariant(x - y);
  return TVariant(x * y);
}

}  // namespace

TVariant::TVariant(double value) : type_(TVariantType::Double), double_(value) {}
TVariant::TVariant(std::string text) : type_(TVariantType::String), text_(std::move(text)) {}
TVariant::TVariant(std::string_view text) : type_(TVariantType::String), text_(text) {}
// A null pointer gives empty text.
TVariant::TVariant(const char* text) : type_(TVariantType::String), text_(text ? text : "") {}

// Distinct from the default empty value, though IsBlank treats both alike.
TVariant TVariant::Null() {
  TVariant value;
  value.type_ = TVariantType::Null;
  return value;
}

TVariant TVariant::FromDateTime(TDateTime value) {
  TVariant result;
  result.type_ = TVariantType::DateTime;
  result.double_ = value;
  return result;
}

TVariant TVariant::FromArray(std::vector<TVariant> elements) {
  TVariant result;
  result.type_ = TVariantType::Array;
  result.elements_ = std::move(elements);
  return result;
}

const std::vector<TVariant>& TVariant::Elements() const {
  if (type_ != TVariantType::Array) RaiseNoConversion(*this, "an array");
  return elements_;
}

// Text is trimmed and matched against "true" and "false" before being read as a number, so "0.0"
// gives false. Date-times, blank values and arrays raise.
bool TVariant::AsBoolean() const {
  switch (type_) {
    case TVariantType::Boolean: return bool_;
    case TVariantType::Int64: return int_ != 0;
    case TVariantType::UInt64: return uint_ != 0;
    case TVariantType::Double: return double_ != 0;
    case TVariantType::String:
      if (SameText(Trim(text_), "true")) return true;
      if (SameText(Trim(text_), "false")) return false;
      if (const auto number = ParseNumber(text_)) {
        return number->IsInteger ? number->Integer != 0 : number->Real != 0;
      }
      break;
    default:
      break;
  }
  RaiseNoConversion(*this, "a Boolean");
}

// Each case leaves an Int128 and the range is checked once at the end; e.g. "2.5" gives 2 and
// "9.5" gives 10.
std::int64_t TVariant::AsInt64() const {
  Int128 value = 0;
  switch (type_) {
    case TVariantType::Boolean: return bool_ ? 1 : 0;
    case TVariantType::Int64: return int_;
    case TVariantType::UInt64: value = uint_; break;
    case TVariantType::Double:
    case TVariantType::DateTime: value = RoundToInteger(double_); break;
    case TVariantType::String: {
      const auto number = ParseNumber(text_);
      if (!number) RaiseNoConversion(*this, "an integer");
      value = number->IsInteger ? number->Integer : RoundToInteger(number->Real);
      break;
    }
    default:
      RaiseNoConversion(*this, "an integer");
  }
  // Catches a UInt64 above INT64_MAX as well as oversized doubles.
  if (value < kInt64Min || value > kInt64Max) throw EVariantError("Integer out of range");
  return static_cast<std::int64_t>(value);
}

std::uint64_t TVariant::AsUInt64() const {
  Int128 value = 0;
  switch (type_) {
    case TVariantType::UInt64: return uint_;
    case TVariantType::Double:
    case TVariantType::DateTime: value = RoundToInteger(double_); break;
    case TVariantType::String: {
      const auto number = ParseNumber(text_);
      if (!number) RaiseNoConversion(*this, "an integer");
      value = number->IsInteger ? number->Integer : RoundToInteger(number->Real);
      break;
    }
    // Booleans and Int64 go through AsInt64, so a negative value reaches the check below and
    // raises; blank and array values raise there.
    default: value = AsInt64(); break;
  }
  if (value < 0 || value > kUInt64Max) throw EVariantError("Integer out of range");
  return static_cast<std::uint64_t>(value);
}

double TVariant::AsDouble() const {
  switch (type_) {
    case TVariantType::Boolean: return bool_ ? 1 : 0;
    case TVariantType::Int64: return static_cast<double>(int_);
    // Large integers may round to the nearest double.
    case TVariantType::UInt64: return static_cast<double>(uint_);
    case TVariantType::Double:
    case TVariantType::DateTime: return double_;
    case TVariantType::String:
      if (const auto number = ParseNumber(text_)) return number->AsReal();
      break;
    default:
      break;
  }
  RaiseNoConversion(*this, "a double");
}

// Booleans are refused. Text is tried as a date-time first and then as a number: "45000" reads
// four digits with no ":" or "-" after them, fails as a date and gives 45000.0; "12:00" gives 0.5.
TDateTime TVariant::AsDateTime() const {
  switch (type_) {
    case TVariantType::Int64:
    case TVariantType::UInt64:
    case TVariantType::Double:
    case TVariantType::DateTime:
      return AsDouble();
    case TVariantType::String:
      if (const auto dateTime = ParseDateTimeText(text_)) return *dateTime;
      if (const auto number = ParseNumber(text_)) return number->AsReal();
      break;
    default:
      break;
  }
  RaiseNoConversion(*this, "a date-time");
}

std::string TVariant::AsString() const {
  switch (type_) {
    case TVariantType::Empty:
    case TVariantType::Null: return {};
    case TVariantType::Boolean: return bool_ ? "True" : "False";
    case TVariantType::Int64: return std::to_string(int_);
    case TVariantType::UInt64: return std::to_string(uint_);
    case TVariantType::Double: return FormatDouble(double_);
    case TVariantType::DateTime: return FormatDateTime(double_);
    case TVariantType::String: return text_;
    case TVariantType::Array: break;
  }
  RaiseNoConversion(*this, "text");
}

// No conversion: Int64 1 and UInt64 1 differ, and so do a double and a date-time with the same
// value.
bool TVariant::Identical(const TVariant& other) const {
  if (type_ != other.type_) return false;
  switch (type_) {
    case TVariantType::Empty:
    case TVariantType::Null: return true;
    case TVariantType::Boolean: return bool_ == other.bool_;
    case TVariantType::Int64: return int_ == other.int_;
    case TVariantType::UInt64: return uint_ == other.uint_;
    case TVariantType::Double:
    case TVariantType::DateTime: return double_ == other.double_;
    case TVariantType::String: return text_ == other.text_;
    case TVariantType::Array:
      if (elements_.size() != other.elements_.size()) return false;
      for (std::size_t i = 0; i < elements_.size(); ++i) {
        if (!elements_[i].Identical(other.elements_[i])) return false;
      }
      return true;
  }
  return false;
}

std::optional<int> VarCompare(const TVariant& left, const TVariant& right) {
  if (left.IsBlank() || right.IsBlank()) return std::nullopt;
  if (left.IsArray() || right.IsArray()) throw EVariantError("Arrays cannot be compared");
  const TVariantType l = left.Type(), r = right.Type();
  if (l == TVariantType::String && r == TVariantType::String) {
    // A byte-wise, case-sensitive order, so "10" sorts before "9".
    const int order = left.AsString().compare(right.AsString());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
  }
  if (l == TVariantType::Boolean || r == TVariantType::Boolean) {
    // The other side is read as a Boolean, so 5 equals true and "abc" raises.
    const bool a = left.AsBoolean(), b = right.AsBoolean();
    return a == b ? 0 : (a ? 1 : -1);
  }
  if (l == TVariantType::DateTime || r == TVariantType::DateTime) {
    // Both sides go through CompareNumbers as doubles so that NaN still raises.
    return CompareNumbers({false, 0, left.AsDateTime()}, {false, 0, right.AsDateTime()});
  }
  return CompareNumbers(ToNumber(left), ToNumber(right));
}

TVariant VarRelate(TVarRelation relation, const TVariant& left, const TVariant& right) {
  const std::optional<int> order = VarCompare(left, right);
  // A blank operand gives null, which no filter accepts.
  if (!order) return TVariant::Null();
  switch (relation) {
    case TVarRelation::Equal: return TVariant(*order == 0);
    case TVarRelation::NotEqual: return TVariant(*order != 0);
    case TVarRelation::Greater: return TVariant(*order > 0);
    case TVarRelation::Less: return TVariant(*order < 0);
    case TVarRelation::GreaterOrEqual: return TVariant(*order >= 0);
    case TVarRelation::LessOrEqual: return TVariant(*order <= 0);
  }
  return TVariant::Null();
}

TVariant VarNot(const TVariant& value) {
  const std::optional<bool> truth = Truth(value);
  return truth ? TVariant(!*truth) : TVariant::Null();
}

TVariant VarAnd(const TVariant& left, const TVariant& right) {
  // Both operands are always read, so an unreadable right side raises even when the left is false.
  // False is tested before unknown so that it wins.
  const std::optional<bool> a = Truth(left), b = Truth(right);
  if ((a && !*a) || (b && !*b)) return TVariant(false);
  if (!a || !b) return TVariant::Null();
  return TVariant(true);
}

TVariant VarOr(const TVariant& left, const TVariant& right) {
  const std::optional<bool> a = Truth(left), b = Truth(right);
  // True is tested before unknown so that it wins.
  if ((a && *a) || (b && *b)) return TVariant(true);
  if (!a || !b) return TVariant::Null();
  return TVariant(false);
}

TVariant VarNegate(const TVariant& value) {
  if (value.IsBlank()) return TVariant::Null();
  // Negating a date-time gives a plain double, not a date-time.
  if (value.Type() == TVariantType::DateTime) return TVariant(-value.AsDouble());
  const TNumber number = ToNumber(value);
  // Negation goes through Int128, so negating INT64_MIN gives UInt64 2^63 and negating the uint64
  // maximum gives a double.
  return number.IsInteger ? FromInteger(-number.Integer) : TVariant(-number.Real);
}

TVariant VarAdd(const TVariant& left, const TVariant& right) {
  // The five arithmetic functions differ only in the operation handed to Calculate.
  return Calculate(TArithmetic::Add, left, right);
}
TVariant VarSubtract(const TVariant& left, const TVariant& right) {
  return Calculate(TArithmetic::Subtract, left, right);
}
TVariant VarMultiply(const TVariant& left, const TVariant& right) {
  return Calculate(TArithmetic::Multiply, left, right);
}
TVariant VarDivide(const TVariant& left, const TVariant& right) {
  return Calculate(TArithmetic::Divide, left, right);
}
TVariant VarModulus(const TVariant& left, const TVariant& right) {
  return Calculate(TArithmetic::Modulus, left, right);
}
