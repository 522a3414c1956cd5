/*
 * Turns one MySQL result column into the engine's field descriptor and validity check, and keeps
 * those descriptors by 1-based number. DescribeColumn first takes ENUM/SET members from the
 * server's column listing. AdjustedNativeType then folds boolean ENUMs, SETs, long strings and
 * sized BLOB codes into one native type. That type is mapped to a logical type and length, and
 * from those the record room and native size are derived. TmySQLField::Attach later points a
 * described field at its presence byte and null slot in a record buffer, and TmySQLFields owns the
 * fields.
 */
#include "mysql/engine/field_descriptors.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "mysql/engine/record_layout.h"

// Returns everything after the first "(" up to the following ")", or to the text's end when no ")"
// follows; no "(" gives an empty string. For "enum('y','n')" the result is "y,n", which
// IsBooleanEnum then splits on its comma.
std::string MemberListFromType(std::string_view typeText) {
  const std::size_t open = typeText.find('(');
  if (open == std::string_view::npos) return {};
  const std::size_t close = typeText.find(')', open + 1);
  const std::string_view inner =
      typeText.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
  std::string members;
  for (const char c : inner) {
    if (c != '\'') members += c;
  }
  return members;
}

// An unterminated "(" leaves no digits, so from_chars fails and the result is 0, as it is for any
// text after the number. For "bit(10)" bits is 10 and (10 + 7) / 8 gives 2 bytes.
std::uint32_t BitBytesFromType(std::string_view typeText) {
  const std::size_t open = typeText.find('(');
  if (open == std::string_view::npos) return 0;
  const std::size_t close = typeText.find(')', open + 1);
  const std::string_view digits = typeText.substr(open + 1, close == std::string_view::npos ? 0 : close - open - 1);
  std::uint32_t bits = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  return (bits + 7) / 8;
}

namespace {

// Two single-letter members starting with f, n, t or y make a boolean. The members'
// length stands for the column length in characters, which the wire gives in bytes.
bool IsBooleanEnum(std::string_view members) {
  const std::size_t comma = members.find(',');
  if (comma == std::string_view::npos || members.find(',', comma + 1) != std::string_view::npos) return false;
  const std::string_view first = members.substr(0, comma), second = members.substr(comma + 1);
  if (first.size() != 1 || second.size() != 1) return false;
  const auto letter = [](char c) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c == 'f' || c == 'n' || c == 't' || c == 'y';
  };
  return letter(first[0]) && letter(second[0]);
}

// Wide enough that n + 1 never wraps, whatever length a server declares.
std::uint64_t SizeBase(const TMysqlField& column) { return std::max(column.maxLength, column.length); }

bool IsFloatType(std::uint8_t type) {
  return type == FIELD_TYPE_DECIMAL || type == FIELD_TYPE_FLOAT || type == FIELD_TYPE_DOUBLE ||
         type == FIELD_TYPE_NEWDECIMAL;
}

struct TLogicalType {
  std::uint16_t type = fldUNKNOWN, subType = fldstNONE;
  std::uint64_t length = 0;
};

// Only the string-like codes use n, as n + 1 bytes for the terminating zero. Unsigned LONG widens
// to INT64 because its range exceeds INT32's, while unsigned TINY and SHORT become UINT16. An
// unlisted code gives fldUNKNOWN with length 0.
TLogicalType LogicalType(std::uint8_t nativeType, const TMysqlField& column, std::uint64_t n) {
  const bool unsignedColumn = IsUnsigned(&column);
  const std::uint16_t autoInc = IsAutoIncrement(&column) ? fldstAUTOINC : fldstNONE;
  switch (nativeType) {
    case FIELD_TYPE_DECIMAL:
    case FIELD_TYPE_FLOAT:
    case FIELD_TYPE_DOUBLE:
    case FIELD_TYPE_NEWDECIMAL:
      return {fldFLOAT, fldstNONE, 8};
    case FIELD_TYPE_TINY:
    case FIELD_TYPE_SHORT:
      return {unsignedColumn ? fldUINT16 : fldINT16, fldstNONE, 2};
    case FIELD_TYPE_LONG:
      return unsignedColumn ? TLogicalType{fldINT64, autoInc, 8} : TLogicalType{fldINT32, autoInc, 4};
    case FIELD_TYPE_INT24:
    case FIELD_TYPE_YEAR:
      return {fldINT32, autoInc, 4};
    case FIELD_TYPE_LONGLONG:
    case FIELD_TYPE_BIT:
      return {unsignedColumn ? fldUINT64 : fldINT64, autoInc, 8};
    case FIELD_TYPE_TIMESTAMP:
    case FIELD_TYPE_DATETIME:
      return {fldTIMESTAMP, fldstNONE, 8};
    case FIELD_TYPE_DATE:
    case FIELD_TYPE_NEWDATE:
      return {fldDATE, fldstNONE, 8};
    case FIELD_TYPE_TIME:
      return {fldTIME, fldstNONE, 8};
    case FIELD_TYPE_NULL:
    case FIELD_TYPE_VAR_STRING:
    case FIELD_TYPE_STRING:
    case FIELD_TYPE_SET:
      return {fldZSTRING, fldstNONE, n + 1};
    case FIELD_TYPE_ENUM:
      return {fldBOOL, fldstNONE, 2};
    // column.type is the server's code before adjustment, so a VARCHAR or CHAR turned into BLOB by
    // its size stays a memo even when flagged binary.
    case FIELD_TYPE_BLOB: {
      // Text BLOBs and long strings are memos; byte strings are binary.
      const bool adjustedString = column.type == FIELD_TYPE_VAR_STRING || column.type == FIELD_TYPE_STRING;
      const bool text = adjustedString || !IsBinary(&column);
      return {fldBLOB, text ? fldstMEMO : fldstNONE, 4};
    }
    default:
      return {};
  }
}

// The room the layout gives a column. The BLOB flag and the type code come from the
// server independently, so this may be less than the value the type needs; the caller
// never reserves less than that.
std::uint64_t LayoutReserveSize(std::uint8_t nativeType, const TMysqlField& column, std::uint64_t n) {
  if (IsBlob(&column)) return 4;
  switch (nativeType) {
    case FIELD_TYPE_TINY:
    case FIELD_TYPE_SHORT:
    case FIELD_TYPE_ENUM:
      return 2;
    case FIELD_TYPE_LONG:
    case FIELD_TYPE_INT24:
    case FIELD_TYPE_YEAR:
      return IsUnsigned(&column) ? 8 : 4;
    case FIELD_TYPE_DECIMAL:
    case FIELD_TYPE_FLOAT:
    case FIELD_TYPE_DOUBLE:
    case FIELD_TYPE_NEWDECIMAL:
    case FIELD_TYPE_TIMESTAMP:
    case FIELD_TYPE_LONGLONG:
    case FIELD_TYPE_DATE:
    case FIELD_TYPE_TIME:
    case FIELD_TYPE_DATETIME:
    case FIELD_TYPE_BIT:
      return 8;
    default:
      return n + 1;
  }
}

}  // namespace

// The checks run in order: a boolean ENUM wins over SET, and a SET keeps its code however long it
// is, because the long-string test comes after it.
std::uint8_t AdjustedNativeType(const TMysqlField& column, std::string_view enumValue) {
  if (IsEnum(&column) && IsBooleanEnum(enumValue)) return FIELD_TYPE_ENUM;
  if (IsSet(&column)) return FIELD_TYPE_SET;
  if ((column.type == FIELD_TYPE_VAR_STRING || column.type == FIELD_TYPE_STRING) && SizeBase(column) > kLongStringSize)
    return FIELD_TYPE_BLOB;
  // MariaDB describes long text results (CAST(x AS CHAR(2000000))) with the sized BLOB
  // codes; they hold what a BLOB holds.
  if (column.type == FIELD_TYPE_TINY_BLOB || column.type == FIELD_TYPE_MEDIUM_BLOB ||
      column.type == FIELD_TYPE_LONG_BLOB)
    return FIELD_TYPE_BLOB;
  return column.type;
}

// Zero-fills the whole name first, so a name cut at 63 characters, or any shorter one, ends in a
// zero byte.
void TmySQLField::SetFieldName(std::string_view name) {
  std::memset(Descriptor.FieldName, 0, sizeof Descriptor.FieldName);
  const std::size_t length = std::min(name.size(), sizeof Descriptor.FieldName - 1);
  std::memcpy(Descriptor.FieldName, name.data(), length);
}

// The pointers are computed once from the descriptor's offsets, so a later change to them needs
// another Attach; a null record clears all three.
void TmySQLField::Attach(std::uint8_t* record) {
  record_ = record;
  if (!record) {
    presence_ = nullptr;
    nullSlot_ = nullptr;
    return;
  }
  presence_ = record + FieldStart(Descriptor);
  nullSlot_ = record + Descriptor.NullOffset;
}

void DescribeColumn(TmySQLField& field, std::uint16_t fieldNumber, const TMysqlField& column,
                    const std::optional<TColumnListing>& listing, bool bitBytesFromListing) {
  // The member list must be in Enum_Value before the native type is chosen, because IsBooleanEnum
  // reads it; without a listing Enum_Value keeps what it held.
  if ((IsEnum(&column) || IsSet(&column)) && listing) field.Enum_Value = MemberListFromType(listing->TypeText);
  const std::uint8_t nativeType = AdjustedNativeType(column, field.Enum_Value);
  const std::uint64_t n = SizeBase(column);
  const TLogicalType logical = LogicalType(nativeType, column, n);

  TFieldDescriptor& d = field.Descriptor;
  // Resetting zeroes every member not set below, FieldOffset and NullOffset included.
  d = TFieldDescriptor{};
  d.FieldNumber = fieldNumber;
  field.SetFieldName(column.name);
  d.FieldType = logical.type;
  d.FieldSubType = logical.subType;
  // The length field is 16 bits, so a SET with n of 70000 gets 65535.
  d.FieldLength = static_cast<std::uint16_t>(std::min<std::uint64_t>(logical.length, 0xFFFF));
  if (IsFloatType(nativeType)) {
    d.FieldUnits1 = 32;
  } else if (logical.type == fldZSTRING) {
    // A string's units exclude its terminating zero: n = 100 gives FieldLength 101 and FieldUnits1
    // 100.
    d.FieldUnits1 = static_cast<std::uint16_t>(d.FieldLength - 1);
  } else {
    d.FieldUnits1 = d.FieldLength;
  }
  d.ValidityCheckKind = 2;
  d.Calculated = column.table.empty() ? kTrueWord : 0;
  d.NativeType = nativeType;
  d.Unsigned = IsUnsigned(&column) ? 1 : 0;

  // Every write into the record stays within FieldLength bytes after the presence byte.
  field.ReserveSize = std::max<std::uint64_t>(LayoutReserveSize(nativeType, column, n), d.FieldLength);
  const auto saturated = [](std::uint64_t size) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, UINT32_MAX));
  };
  // BLOBs and SETs record their full size base, saturated to 32 bits; other types reuse the
  // reserved room.
  if (IsBlob(&column)) {
    field.NativeSize = saturated(n);
  } else if (nativeType == FIELD_TYPE_BIT) {
    // With bitBytesFromListing the size comes from the listing's type text and is 0 without a
    // listing; otherwise column.length counts bits, rounded up to bytes, so 10 bits give 2.
    field.NativeSize =
        bitBytesFromListing ? (listing ? BitBytesFromType(listing->TypeText) : 0) : column.length / 8 + (column.length % 8 != 0);
  } else if (nativeType == FIELD_TYPE_SET) {
    field.NativeSize = saturated(n);
  } else {
    field.NativeSize = saturated(field.ReserveSize);
  }

  TValidityCheck& v = field.ValidityCheck;
  v = TValidityCheck{};
  v.FieldNumber = fieldNumber;
  // Primary and unique key columns are required even without the NOT NULL flag.
  if (IsNotNull(&column) || IsPrimaryKey(&column) || IsUniqueKey(&column)) v.Required = kTrueWord;
  // A default only counts for NOT NULL columns that are not auto-increment, and only when the
  // listing reports one.
  if (IsNotNull(&column) && !IsAutoIncrement(&column) && listing && listing->HasDefault) v.HasDefault = kTrueWord;
}

// number - 1 turns the 1-based number into the vector index; 0, negatives and numbers past Count()
// give nullptr.
TmySQLField* TmySQLFields::Field(int number) {
  return number >= 1 && number <= Count() ? items_[static_cast<std::size_t>(number - 1)].get() : nullptr;
}

const TmySQLField* TmySQLFields::Field(int number) const {
  return number >= 1 && number <= Count() ? items_[static_cast<std::size_t>(number - 1)].get() : nullptr;
}

// Each field lives in its own heap block, so pointers from Field stay valid while the vector
// grows, until Clear.
TmySQLField& TmySQLFields::Add() { return *items_.emplace_back(std::make_unique<TmySQLField>()); }
