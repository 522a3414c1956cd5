/*
 * Builds the index list of a cursor from SHOW INDEX rows. AddRow is called once for each row: it
 * finds the index by name, ignoring case, or appends a new one, then sets the flags and appends
 * the row's column to the key. Index numbers follow the order in which names first appear, which
 * matches the 1-based positions that Index reads back. Clear empties the list and resets Loaded.
 */
#include "mysql/engine/index_descriptors.h"

#include <algorithm>
#include <cstring>

#include "platform/text_case.h"

namespace {

constexpr std::uint16_t Flag(bool on) { return on ? 0xFFFF : 0; }

}  // namespace

TmySQLIndex* TmySQLIndexes::Index(int number) {
  // Numbers are 1-based, so number 1 is items_[0]; 0, negatives and numbers past Count() give
  // nullptr.
  if (number < 1 || number > Count()) return nullptr;
  return items_[static_cast<std::size_t>(number - 1)].get();
}

const TmySQLIndex* TmySQLIndexes::Index(int number) const {
  if (number < 1 || number > Count()) return nullptr;
  return items_[static_cast<std::size_t>(number - 1)].get();
}

void TmySQLIndexes::Clear() {
  items_.clear();
  Loaded = false;
}

bool IsPrimaryKeyName(std::string_view keyName) {
  constexpr std::string_view kPrimary = "PRIMARY";
  if (keyName.empty()) return false;
  const std::size_t length = std::min(keyName.size(), kPrimary.size());
  return SameText(keyName.substr(0, length), kPrimary.substr(0, length));
}

TmySQLIndex& TmySQLIndexes::AddRow(const TIndexRow& row, const TKeyColumnLookup& lookup) {
  const bool unique = row.NonUnique == "0";
  const bool primary = unique && IsPrimaryKeyName(row.KeyName);
  const bool descending = !row.Collation || *row.Collation != "A";
  // Every primary row belongs to the one index without a name.
  const std::string name = primary ? std::string() : row.KeyName.substr(0, kIndexNameSize - 1);

  auto found = std::find_if(items_.begin(), items_.end(),
                            [&](const auto& index) { return SameText(index->Descriptor.Name, name); });
  if (found == items_.end()) {
    auto index = std::make_unique<TmySQLIndex>();
    index->Descriptor.IndexNumber = static_cast<std::uint16_t>(items_.size() + 1);
    // Descriptor{} starts zeroed and the name is cut to 260 characters, so the last byte stays as
    // the terminator.
    std::memcpy(index->Descriptor.Name, name.data(), name.size());
    items_.push_back(std::move(index));
    found = std::prev(items_.end());
  }
  TIndexDescriptor& d = (*found)->Descriptor;
  // The flags are rewritten from every row, so an index keeps the values of its latest row.
  d.Primary = Flag(primary);
  d.Unique = Flag(unique);
  d.Descending = Flag(descending);
  d.Maintained = Flag(true);

  const std::optional<TKeyColumn> column = lookup ? lookup(row.ColumnName) : std::nullopt;
  if (column && d.FldsInKey < kMaxKeyFields) {
    d.KeyFieldNumbers[d.FldsInKey] = column->FieldNumber;
    ++d.FldsInKey;
    d.BlockSize = static_cast<std::uint16_t>(d.BlockSize + column->FieldLength);
    // Example: columns of lengths 4 and then 10 give BlockSize 4, then 14. FldsInKey ends at 2, so
    // KeyLen ends at 16.
    d.KeyLen = static_cast<std::uint16_t>(d.BlockSize + d.FldsInKey);
  }
  return **found;
}
