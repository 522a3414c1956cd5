// Index descriptors of a cursor: the packed TIndexDescriptor record, TmySQLIndex and the
// collection TmySQLIndexes, and the building of the list from the rows of SHOW INDEX.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kIndexNameSize = 261;
inline constexpr std::size_t kMaxKeyFields = 16;

#pragma pack(push, 1)

struct TIndexDescriptor {
  char Name[kIndexNameSize];  // empty for the index taken as primary
  std::uint16_t IndexNumber;  // 1-based position in the list
  char TagName[64];
  char Format[64];
  std::uint16_t Primary;  // booleans: 0xFFFF true, 0 false
  std::uint16_t Unique;
  std::uint16_t Descending;
  std::uint16_t Maintained;
  std::uint16_t Subset;
  std::uint16_t ExpressionIndex;
  std::uint16_t Cost;
  std::uint16_t FldsInKey;
  std::uint16_t KeyLen;  // BlockSize + FldsInKey: the size of a key buffer
  std::uint16_t OutOfDate;
  std::uint16_t KeyExpressionType;
  std::uint16_t KeyFieldNumbers[kMaxKeyFields];
  char KeyExpression[221];
  char KeyCondition[221];
  std::uint16_t CaseInsensitive;
  std::uint16_t BlockSize;  // sum of the key fields' FieldLength
  std::uint16_t RestrictionNumber;
  std::uint16_t DescendingPerField[kMaxKeyFields];
  std::uint8_t Spare[32];
};

#pragma pack(pop)

static_assert(sizeof(TIndexDescriptor) == 957);

inline bool DescriptorFlag(std::uint16_t word) { return word != 0; }

// The first `count` key field numbers, read element by element: the packed array
// is not aligned, so it must not be walked through a plain pointer.
inline std::vector<int> KeyFieldNumberList(const TIndexDescriptor& d, int count) {
  std::vector<int> numbers;
  for (int i = 0; i < count && i < static_cast<int>(kMaxKeyFields); ++i) numbers.push_back(d.KeyFieldNumbers[i]);
  return numbers;
}

class TmySQLIndex {
 public:
  TIndexDescriptor Descriptor{};

  std::uint16_t IndexNumber() const { return Descriptor.IndexNumber; }
  std::string IndexName() const { return Descriptor.Name; }
  bool Primary() const { return DescriptorFlag(Descriptor.Primary); }
  bool Unique() const { return DescriptorFlag(Descriptor.Unique); }
  bool Descending() const { return DescriptorFlag(Descriptor.Descending); }
  std::uint16_t FldsInKey() const { return Descriptor.FldsInKey; }
  std::uint16_t KeyLen() const { return Descriptor.KeyLen; }
  std::uint16_t BlockSize() const { return Descriptor.BlockSize; }
};

// One row of SHOW INDEX, reduced to the columns the list is built from.
struct TIndexRow {
  std::string NonUnique;             // "0" for a unique index
  std::string KeyName;
  std::string ColumnName;
  std::optional<std::string> Collation;  // "A" ascending; null or anything else descending
};

// Field number and FieldLength of a column of the cursor (by name, ignoring letter case),
// or nullopt when the cursor does not have that column.
struct TKeyColumn {
  std::uint16_t FieldNumber = 0;
  std::uint16_t FieldLength = 0;
};
using TKeyColumnLookup = std::function<std::optional<TKeyColumn>(std::string_view columnName)>;

class TmySQLIndexes {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  // Index n (1-based); nullptr outside 1 .. Count().
  TmySQLIndex* Index(int number);
  const TmySQLIndex* Index(int number) const;
  void Clear();

  bool Loaded = false;

  // Adds one SHOW INDEX row: finds or appends its index and appends the key column.
  // Returns the index the row belongs to. A column the cursor lacks leaves the index with
  // the row's flags but without that key column; so does a key beyond 16 columns.
  TmySQLIndex& AddRow(const TIndexRow& row, const TKeyColumnLookup& lookup);

 private:
  std::vector<std::unique_ptr<TmySQLIndex>> items_;
};

// Key_name of the primary key: "PRIMARY" compared ignoring case over the length of the
// shorter text, so "PRI" is taken as primary too; an empty name matches only an empty name.
bool IsPrimaryKeyName(std::string_view keyName);
