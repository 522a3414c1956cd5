// Field descriptors of a cursor: the packed TFieldDescriptor and TValidityCheck records,
// the engine's logical field types, the mapping from MySQL column types to them, and
// TmySQLField/TmySQLFields, which keep one descriptor per column with its attachment
// to a record buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mysql/client/mysql_field.h"

// Logical field types.
enum : std::uint16_t {
  fldUNKNOWN = 0,
  fldZSTRING = 1,
  fldDATE = 2,
  fldBLOB = 3,
  fldBOOL = 4,
  fldINT16 = 5,
  fldINT32 = 6,
  fldFLOAT = 7,
  fldTIME = 10,
  fldTIMESTAMP = 11,
  fldUINT16 = 12,
  fldUINT32 = 13,
  fldINT64 = 18,
  fldUINT64 = 19,
};

// Field sub-types.
enum : std::uint16_t {
  fldstNONE = 0,
  fldstMEMO = 22,
  fldstAUTOINC = 29,
};

// Long VARCHAR and CHAR columns beyond this size are treated as text BLOBs.
inline constexpr std::uint32_t kLongStringSize = 8191;
inline constexpr std::size_t kFieldNameSize = 64;
inline constexpr std::size_t kValidityCheckSize = 1219;
inline constexpr std::uint16_t kTrueWord = 0xFFFF;

#pragma pack(push, 1)

struct TFieldDescriptor {
  std::uint16_t FieldNumber;  // 1-based
  char FieldName[kFieldNameSize];
  std::uint16_t FieldType;
  std::uint16_t FieldSubType;
  std::uint16_t FieldUnits1;
  std::uint16_t FieldUnits2;
  std::uint16_t FieldOffset;  // sum of the preceding fields' FieldLength
  std::uint16_t FieldLength;
  std::uint16_t NullOffset;
  std::uint32_t ValidityCheckKind;  // always 2
  std::uint32_t Rights;
  std::uint16_t Calculated;  // 0xFFFF for an expression column
  std::uint16_t NativeType;
  std::uint16_t Spare;
  std::uint8_t Unsigned;
};

struct TValidityCheck {
  std::uint16_t FieldNumber;
  std::uint16_t Required;  // 0xFFFF for NOT NULL, primary and unique key columns
  std::uint16_t Spare1;
  std::uint16_t Spare2;
  std::uint16_t HasDefault;  // 0xFFFF when the column has a default
  std::uint8_t Reserved[kValidityCheckSize - 10];
};

#pragma pack(pop)

static_assert(sizeof(TValidityCheck) == kValidityCheckSize);

// What the server's column listing tells about one column.
struct TColumnListing {
  std::string TypeText;  // e.g. "enum('y','n')"
  bool HasDefault = false;
};

// The member list of an ENUM or SET type text: between the first "(" and the next ")",
// every "'" removed.
std::string MemberListFromType(std::string_view typeText);
// The bit count of a BIT type text, in bytes rounded up; 0 without a number.
std::uint32_t BitBytesFromType(std::string_view typeText);

// The native type after the boolean ENUM, SET and long-string adjustments; the sized BLOB
// codes (249-251) become BLOB.
std::uint8_t AdjustedNativeType(const TMysqlField& column, std::string_view enumValue);

class TmySQLField {
 public:
  TFieldDescriptor Descriptor{};
  TValidityCheck ValidityCheck{};
  std::string Enum_Value;
  std::uint32_t NativeSize = 0;
  // Room the record's data area keeps for the value; never less than FieldLength.
  std::uint64_t ReserveSize = 0;

  std::uint16_t FieldNumber() const { return Descriptor.FieldNumber; }
  std::string FieldName() const { return Descriptor.FieldName; }
  // Keeps at most 63 characters.
  void SetFieldName(std::string_view name);
  std::uint16_t FieldType() const { return Descriptor.FieldType; }
  std::uint16_t FieldSubType() const { return Descriptor.FieldSubType; }
  std::uint16_t FieldUnits1() const { return Descriptor.FieldUnits1; }
  std::uint16_t FieldUnits2() const { return Descriptor.FieldUnits2; }
  std::uint16_t FieldLength() const { return Descriptor.FieldLength; }
  std::uint16_t NativeType() const { return Descriptor.NativeType; }
  bool IsUnsigned() const { return Descriptor.Unsigned != 0; }

  // Points the field at its parts of a record buffer (none detaches it).
  void Attach(std::uint8_t* record);
  std::uint8_t* Record() const { return record_; }
  std::uint8_t* Presence() const { return presence_; }
  std::uint8_t* Value() const { return presence_ ? presence_ + 1 : nullptr; }
  std::uint8_t* NullSlot() const { return nullSlot_; }

 private:
  std::uint8_t* record_ = nullptr;
  std::uint8_t* presence_ = nullptr;
  std::uint8_t* nullSlot_ = nullptr;
};

// Builds one descriptor from a column of a result. n is the size base (longest value or
// declared length); the listing is consulted for ENUM/SET members, defaults and old
// servers' BIT sizes.
void DescribeColumn(TmySQLField& field, std::uint16_t fieldNumber, const TMysqlField& column,
                    const std::optional<TColumnListing>& listing, bool bitBytesFromListing);

class TmySQLFields {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  // Field n (1-based); nullptr outside 1 .. Count().
  TmySQLField* Field(int number);
  const TmySQLField* Field(int number) const;
  TmySQLField& Add();
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TmySQLField>> items_;
};
