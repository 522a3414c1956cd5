/*
 * Turns field values taken from a record buffer into SQL literal text, for statements and for
 * finding rows again. ValueLiteral switches on the field's logical type and reads the raw bytes
 * through Read. Dates and times go to FormatSQLDateTime, floats to FloatToSQL or
 * FloatLiteralToSQL, and strings and BLOBs to EscapeString. Boolean ENUMs and SET masks go through
 * BooleanMember and SetBitMask, which both split member lists with Members. QuoteIdentifier stands
 * apart from the rest: for example, a`b becomes `a``b`.
 */
#include "mysql/engine/sql_generation.h"

#include <cstring>

#include "mysql/client/escape_string.h"
#include "mysql/engine/sql_values.h"
#include "platform/text_case.h"

std::string QuoteIdentifier(std::string_view name) {
  std::string quoted = "`";
  for (const char c : name) {
    quoted += c;
    if (c == '`') quoted += '`';
  }
  return quoted + "`";
}

namespace {

// memcpy lets the value sit at any byte offset in the record buffer, with no alignment needed for
// T.
template <typename T>
T Read(const std::uint8_t* value) {
  T result;
  std::memcpy(&result, value, sizeof result);
  return result;
}

// Comma-separated members with surrounding blanks and quotes removed.
std::vector<std::string> Members(std::string_view list) {
  std::vector<std::string> members;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    // The last item runs to the end of the list through npos. An empty list still yields one empty
    // member, and "a,,b" yields an empty middle member.
    std::string_view item = list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    while (!item.empty() && (item.front() == ' ' || item.front() == '"' || item.front() == '\'')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '"' || item.back() == '\'')) item.remove_suffix(1);
    // Both ends are stripped of any mix of blanks and both quote kinds, so "'a', 'b'" gives a and
    // b.
    members.emplace_back(item);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return members;
}

bool TrueLetter(char c) {
  const char lower = AnsiLowerChar(c);
  return lower == 't' || lower == 'y';
}

std::string Wrapped(const std::string& text, TLiteralStyle style) {
  return style.Quoted ? "'" + text + "'" : text;
}

std::string TextOf(const std::uint8_t* value, std::size_t maxLength) {
  const auto* text = reinterpret_cast<const char*>(value);
  const void* zero = std::memchr(text, 0, maxLength);
  // Text ends at the first zero byte, or at maxLength when a full-width value has no terminator.
  return std::string(text, zero ? static_cast<const char*>(zero) - text : maxLength);
}

}  // namespace

std::string BooleanMember(bool value, std::string_view members) {
  const std::vector<std::string> list = Members(members);
  // The first branch needs exactly one of the two letters to mean true. For example, with
  // "'Y','N'" and false, TrueLetter('Y') is true, which is not equal to false, so "N" is picked
  // and "n" is returned.
  if (list.size() == 2 && list[0].size() == 1 && list[1].size() == 1 && TrueLetter(list[0][0]) != TrueLetter(list[1][0])) {
    const std::string& member = TrueLetter(list[0][0]) == value ? list[0] : list[1];
    return AnsiLowerCase(member);
  }
  // The fallback compares the whole lower-cased list text. For example, "yes,no" gives "y" for
  // true and "f" for false.
  const std::string lower = AnsiLowerCase(members);
  if (value) return lower == "t,f" || lower == "f,t" ? "t" : "y";
  return lower == "y,n" || lower == "n,y" ? "n" : "f";
}

std::uint64_t SetBitMask(std::string_view value, std::string_view members) {
  const std::vector<std::string> list = Members(members);
  std::uint64_t mask = 0;
  for (const std::string& member : Members(value)) {
    // Positions stop at 64 because a shift by 64 or more does not fit in a 64-bit mask.
    for (std::size_t p = 0; p < list.size() && p < 64; ++p) {
      if (SameText(member, list[p])) {
        // For example, value "b,c" against members "a,b,c" gives 2|4 = 6. A repeated member sets
        // the same bit again.
        mask |= std::uint64_t{1} << p;
        break;
      }
    }
  }
  return mask;
}

std::optional<std::string> ValueLiteral(const TmySQLField& field, const std::uint8_t* value, TLiteralStyle style,
                                        const std::vector<std::uint8_t>* blobCopy, bool setAsMask) {
  const bool sql = style.Quoted;
  switch (field.FieldType()) {
    case fldZSTRING: {
      const std::string text = TextOf(value, field.FieldLength());
      // The bit mask is written only when the caller asks for it and the native type is SET;
      // otherwise a SET is written as its text.
      if (setAsMask && field.NativeType() == FIELD_TYPE_SET) return std::to_string(SetBitMask(text, field.Enum_Value));
      return sql ? "'" + EscapeString(text, style.Escape) + "'" : text;
    }
    case fldDATE:
      return Wrapped(FormatSQLDateTime(TSQLDateTimeKind::Date, Read<double>(value)), style);
    case fldTIME:
      return Wrapped(FormatSQLDateTime(TSQLDateTimeKind::Time, Read<double>(value)), style);
    case fldTIMESTAMP:
      return Wrapped(FormatSQLDateTime(TSQLDateTimeKind::DateTime, Read<double>(value)), style);
    case fldBLOB: {
      // In plain style a BLOB's text is always empty.
      if (!sql) return std::string();
      std::string bytes;
      // Without a record copy, the literal is the empty quoted string ''.
      if (blobCopy) bytes.assign(blobCopy->begin(), blobCopy->end());
      return "'" + EscapeString(bytes, style.Escape) + "'";
    }
    case fldBOOL:
      // The boolean is held in 16 bits, and any nonzero value counts as true.
      return Wrapped(BooleanMember(Read<std::uint16_t>(value) != 0, field.Enum_Value), style);
    case fldINT16: return std::to_string(Read<std::int16_t>(value));
    case fldUINT16: return std::to_string(Read<std::uint16_t>(value));
    case fldINT32: return std::to_string(Read<std::int32_t>(value));
    case fldUINT32: return std::to_string(Read<std::uint32_t>(value));
    case fldINT64: return std::to_string(Read<std::int64_t>(value));
    case fldUINT64: return std::to_string(Read<std::uint64_t>(value));
    // In quoted style FloatLiteralToSQL throws on NaN and infinities; plain text keeps NAN and
    // INF.
    case fldFLOAT: return sql ? FloatLiteralToSQL(Read<double>(value)) : FloatToSQL(Read<double>(value));
    default: return std::nullopt;
  }
}
