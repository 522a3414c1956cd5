/*
 * Sorts the held rows of a stored result in place, by a list of columns given as text.
 * ParseSortFieldNames turns the text into two parallel lists: 0-based column positions and
 * descending marks. SortStoredRows picks a comparison kind for each column from its field type. It
 * then stable-sorts the rows with a comparator that walks the columns in order until one differs.
 * Values are parsed from the rows' raw text on every comparison.
 */
#include "mysql/engine/local_sort.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/text_case.h"

namespace {

// Only spaces are trimmed; ParseSortFieldNames turns tabs into spaces before it calls this.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool EndsWithWord(std::string_view text, std::string_view word) {
  return text.size() >= word.size() && SameText(text.substr(text.size() - word.size()), word);
}

int FindColumn(const TMysqlResult& result, std::string_view name) {
  for (int k = 0; k < result.FieldCount(); ++k) {
    // An exact name wins, so a real column called id_1 is found before the base_n form is tried.
    if (result.FieldAt(k)->name == name) return k;
  }
  // base_n: the (n + 1)-th column called base.
  const std::size_t underscore = name.rfind('_');
  // A name without an underscore, or one ending in it such as id_, has no base_n form.
  if (underscore == std::string_view::npos || underscore + 1 == name.size()) return -1;
  const std::string_view digits = name.substr(underscore + 1);
  int n = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // The whole suffix must be digits, so id_1x gives -1. id_0 is the first column called id, and
  // id_1 the second.
  if (error != std::errc() || end != digits.data() + digits.size()) return -1;
  const std::string_view base = name.substr(0, underscore);
  int seen = 0;
  for (int k = 0; k < result.FieldCount(); ++k) {
    if (result.FieldAt(k)->name == base && seen++ == n) return k;
  }
  return -1;
}

enum class TCompareKind { None, Integer, Text, Float, Time };

// Any type not listed maps to None. None compares every pair as equal, so such columns never
// change the order.
TCompareKind KindOf(std::uint8_t type) {
  switch (type) {
    case FIELD_TYPE_DECIMAL: case FIELD_TYPE_FLOAT: case FIELD_TYPE_DOUBLE: case FIELD_TYPE_NEWDECIMAL:
      return TCompareKind::Float;
    case FIELD_TYPE_TIMESTAMP: case FIELD_TYPE_DATE: case FIELD_TYPE_DATETIME: case FIELD_TYPE_NEWDATE:
    case FIELD_TYPE_ENUM: case FIELD_TYPE_VAR_STRING: case FIELD_TYPE_STRING:
      return TCompareKind::Text;
    case FIELD_TYPE_TIME:
      return TCompareKind::Time;
    case FIELD_TYPE_TINY: case FIELD_TYPE_SHORT: case FIELD_TYPE_LONG: case FIELD_TYPE_LONGLONG:
    case FIELD_TYPE_INT24: case FIELD_TYPE_YEAR: case FIELD_TYPE_BIT:
      return TCompareKind::Integer;
    default:
      return TCompareKind::None;
  }
}

template <typename T>
std::optional<T> ReadNumber(std::string_view text) {
  text = Trim(text);
  // from_chars takes no leading plus, so it is dropped here. The rest must be read whole, so empty
  // or partly numeric text gives nullopt.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// h:m:s as h * 10000 + sign * (m * 100 + s), the sign negative for a negative time.
std::int64_t TimeKey(std::string_view text) {
  // Example: -12:30:15.5 reads the parts -12, 30 and 15, with the fraction dropped. The text has a
  // minus, so the key is -120000 - 3015 = -123015.
  std::int64_t parts[3] = {0, 0, 0};
  std::size_t part = 0;
  std::string_view rest = text;
  while (part < 3) {
    const std::size_t colon = rest.find(':');
    std::string_view piece = rest.substr(0, colon);
    if (const std::size_t dot = piece.find('.'); dot != std::string_view::npos) piece = piece.substr(0, dot);
    parts[part++] = ReadNumber<std::int64_t>(piece).value_or(0);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  const std::int64_t sign = text.find('-') != std::string_view::npos ? -1 : 1;
  return parts[0] * 10000 + sign * (parts[1] * 100 + parts[2]);
}

template <typename T>
int Order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareValues(TCompareKind kind, const char* a, std::uint32_t aLength, const char* b, std::uint32_t bLength) {
  // A null value is a missing pointer: it orders before any value, and two nulls are equal.
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  const std::string_view x(a, aLength), y(b, bLength);
  switch (kind) {
    case TCompareKind::Integer:
      return Order(ReadNumber<std::int64_t>(x).value_or(0), ReadNumber<std::int64_t>(y).value_or(0));
    case TCompareKind::Text:
      return x.compare(y) < 0 ? -1 : (x == y ? 0 : 1);
    case TCompareKind::Float: {
      const std::optional<double> p = ReadNumber<double>(x), q = ReadNumber<double>(y);
      return p && q ? Order(*p, *q) : 0;
    }
    case TCompareKind::Time:
      return Order(TimeKey(x), TimeKey(y));
    default:
      return 0;
  }
}

}  // namespace

TSortColumns ParseSortFieldNames(std::string_view text, const TMysqlResult& result) {
  TSortColumns columns;
  std::string spaced(text);
  std::replace(spaced.begin(), spaced.end(), '\t', ' ');
  // Blank text, even text made only of tabs, gives no columns rather than an error.
  if (Trim(spaced).empty()) return columns;

  std::string_view rest = spaced;
  for (;;) {
    const std::size_t comma = rest.find(',');
    // An empty item, as in a,,b, looks up an empty name and throws unless a column has that name.
    const std::string_view item = Trim(rest.substr(0, comma));
    std::string_view name = item;
    bool descending = false;
    if (EndsWithWord(name, " DESC")) {
      descending = true;
      // The suffix tests need a blank before the word, so an item that is only DESC is taken as a
      // column name.
      name.remove_suffix(5);
    } else if (EndsWithWord(name, " ASC")) {
      name.remove_suffix(4);
    }
    name = Trim(name);
    const int position = FindColumn(result, name);
    if (position < 0) throw std::runtime_error("Field \"" + std::string(item) + "\" is not found in current dataset");
    columns.Positions.push_back(position);
    // Positions and Descending grow together, so the comparator can index both with the same i.
    columns.Descending.push_back(descending);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return columns;
}

void SortStoredRows(TMysqlResult& result, const TSortColumns& columns) {
  // An unstored result, fewer than two rows or an empty column list leaves the rows as they are.
  if (!result.Stored() || result.RowCount() < 2 || columns.Positions.empty()) return;
  std::vector<TCompareKind> kinds;
  for (const int position : columns.Positions) {
    const TMysqlField* column = result.FieldAt(position);
    // A position with no field gets None, so that column always compares equal.
    kinds.push_back(column ? KindOf(column->type) : TCompareKind::None);
  }
  const auto before = [&](const TMysqlRow& a, const TMysqlRow& b) {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      const int column = columns.Positions[i];
      const int order = CompareValues(kinds[i], a.ValueAt(column), a.LengthAt(column), b.ValueAt(column), b.LengthAt(column));
      // The first column that differs decides; for a descending column the greater value goes
      // first.
      if (order != 0) return columns.Descending[i] ? order > 0 : order < 0;
    }
    // Rows that are equal on every column are not ordered before each other, so stable_sort keeps
    // their order.
    return false;
  };
  const std::span<TMysqlRow> rows = result.RowList();
  std::stable_sort(rows.begin(), rows.end(), before);
}
