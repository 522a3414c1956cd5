// The client's description of one result column, its type codes and flag tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Column type codes as carried in column descriptions. The numbering jumps from 16 to 246, and
// codes in between have no name here.
enum TMysqlFieldType : std::uint8_t {
  FIELD_TYPE_DECIMAL = 0,
  FIELD_TYPE_TINY = 1,
  FIELD_TYPE_SHORT = 2,
  FIELD_TYPE_LONG = 3,
  FIELD_TYPE_FLOAT = 4,
  FIELD_TYPE_DOUBLE = 5,
  FIELD_TYPE_NULL = 6,
  FIELD_TYPE_TIMESTAMP = 7,
  FIELD_TYPE_LONGLONG = 8,
  FIELD_TYPE_INT24 = 9,
  FIELD_TYPE_DATE = 10,
  FIELD_TYPE_TIME = 11,
  FIELD_TYPE_DATETIME = 12,
  FIELD_TYPE_YEAR = 13,
  FIELD_TYPE_NEWDATE = 14,
  FIELD_TYPE_VARCHAR = 15,
  FIELD_TYPE_BIT = 16,
  FIELD_TYPE_NEWDECIMAL = 246,
  FIELD_TYPE_ENUM = 247,
  FIELD_TYPE_SET = 248,
  FIELD_TYPE_TINY_BLOB = 249,
  FIELD_TYPE_MEDIUM_BLOB = 250,
  FIELD_TYPE_LONG_BLOB = 251,
  FIELD_TYPE_BLOB = 252,
  FIELD_TYPE_VAR_STRING = 253,
  FIELD_TYPE_STRING = 254,
  FIELD_TYPE_GEOMETRY = 255,
};

// Each column flag is a single bit, so flags combine by OR: 0x0003 is NOT_NULL_FLAG together with
// PRI_KEY_FLAG.
enum : std::uint32_t {
  NOT_NULL_FLAG = 0x0001,
  PRI_KEY_FLAG = 0x0002,
  UNIQUE_KEY_FLAG = 0x0004,
  MULTIPLE_KEY_FLAG = 0x0008,
  BLOB_FLAG = 0x0010,
  UNSIGNED_FLAG = 0x0020,
  ZEROFILL_FLAG = 0x0040,
  BINARY_FLAG = 0x0080,
  ENUM_FLAG = 0x0100,
  AUTO_INCREMENT_FLAG = 0x0200,
  TIMESTAMP_FLAG = 0x0400,
  SET_FLAG = 0x0800,
  NUM_FLAG = 0x8000,  // set by the client for numeric columns
};

// A column description. Texts absent on the wire are empty optionals.
struct TMysqlField {
  std::string name;
  std::string table;
  std::optional<std::string> defaultValue;
  // Holds a TMysqlFieldType code as a plain byte, so a code without a name here is still kept.
  std::uint8_t type = 0;
  std::uint32_t length = 0;
  std::uint32_t maxLength = 0;
  // A set of the bits above, read by the Is* tests below.
  std::uint32_t flags = 0;
  std::uint32_t decimals = 0;
  std::optional<std::string> physicalName;
  std::optional<std::string> physicalTable;
  std::optional<std::string> database;
  std::optional<std::string> catalog;
  std::uint32_t charsetNumber = 0;
};

// Each test returns false for a null pointer and checks one bit. For example, flags 0x0021 make
// IsNotNull and IsUnsigned true and every other test false.
inline bool IsNotNull(const TMysqlField* f) { return f && (f->flags & NOT_NULL_FLAG); }
inline bool IsPrimaryKey(const TMysqlField* f) { return f && (f->flags & PRI_KEY_FLAG); }
inline bool IsUniqueKey(const TMysqlField* f) { return f && (f->flags & UNIQUE_KEY_FLAG); }
inline bool IsBlob(const TMysqlField* f) { return f && (f->flags & BLOB_FLAG); }
inline bool IsUnsigned(const TMysqlField* f) { return f && (f->flags & UNSIGNED_FLAG); }
inline bool IsZeroFill(const TMysqlField* f) { return f && (f->flags & ZEROFILL_FLAG); }
inline bool IsBinary(const TMysqlField* f) { return f && (f->flags & BINARY_FLAG); }
inline bool IsEnum(const TMysqlField* f) { return f && (f->flags & ENUM_FLAG); }
inline bool IsAutoIncrement(const TMysqlField* f) { return f && (f->flags & AUTO_INCREMENT_FLAG); }
inline bool IsSet(const TMysqlField* f) { return f && (f->flags & SET_FLAG); }
