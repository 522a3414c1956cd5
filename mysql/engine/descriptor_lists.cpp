/*
 * Serves a table's field or index descriptors as read-only cursors. The descriptors are read from
 * the table's open cursor or a temporary one, packed byte for byte into one buffer, and handed out
 * one per GetNextRecord call, in order. TFieldList reuses the index list's reading by passing its
 * own descriptor size.
 */
#include "mysql/engine/descriptor_lists.h"

#include <cstring>

#include "mysql/engine/engine_errors.h"
#include "mysql/engine/native_connect.h"

namespace {

template <typename Descriptor>
std::vector<std::uint8_t> BytesOf(const std::vector<Descriptor>& descriptors) {
  // A raw copy of the descriptor array: three descriptors of size S give 3*S bytes.
  std::vector<std::uint8_t> bytes(descriptors.size() * sizeof(Descriptor));
  if (!bytes.empty()) std::memcpy(bytes.data(), descriptors.data(), bytes.size());
  return bytes;
}

// Reads from the table's open cursor, else from a temporary cursor that fetches no rows.
template <typename Read>
auto ReadTableCursor(TNativeConnect& connection, std::string_view tableName, Read read) {
  TNativeDataSet* open = nullptr;
  try {
    // A failure while looking for an open cursor counts as none, so the temporary cursor is used
    // instead.
    open = dynamic_cast<TNativeDataSet*>(connection.FindOpenCursor(tableName));
  } catch (const EmySQLException&) {
  }
  if (open) return read(*open);
  // The temporary cursor is freed when read returns, so the list built inside read copies the
  // descriptors first.
  std::unique_ptr<TNativeDataSet> temporary(connection.CreateTableCursor(tableName, "", 0, 0));
  return read(*temporary);
}

}  // namespace

TIndexList::TIndexList(TNativeConnect* connection, std::vector<std::uint8_t> descriptors, std::size_t descriptorSize,
                       std::int64_t count)
    : TNativeDataSet(connection, "", "", 0, -1, nullptr),
      descriptors_(std::move(descriptors)),
      descriptorSize_(descriptorSize),
      count_(count) {}

TIndexList::TIndexList(TNativeConnect* connection, const std::vector<TIndexDescriptor>& descriptors)
    : TIndexList(connection, BytesOf(descriptors), sizeof(TIndexDescriptor),
                 static_cast<std::int64_t>(descriptors.size())) {}

void TIndexList::GetNextRecord(int, std::uint8_t* record, TRecordProperties* properties) {
  // Past the last descriptor the read fails with at-end-of-table and the position stays put.
  if (position_ >= count_) throw EmySQLException(engAtEndOfTable);
  if (!record) throw EmySQLException(engInvalidParameter);
  std::memcpy(record, descriptors_.data() + static_cast<std::size_t>(position_) * descriptorSize_, descriptorSize_);
  ++position_;
  if (properties) {
    // The numbers are 1-based: after descriptor 0 is copied, the position and both numbers are 1.
    properties->SequenceNumber = static_cast<std::uint32_t>(position_);
    properties->RecordNumber = static_cast<std::uint32_t>(position_);
  }
}

// Any bookmark rewinds to the first descriptor; the list keeps no per-row bookmarks.
void TIndexList::SetToBookmark(const std::uint8_t*) { position_ = 0; }

void TIndexList::SetToBegin() { position_ = 0; }

TFieldList::TFieldList(TNativeConnect* connection, const std::vector<TFieldDescriptor>& descriptors)
    : TIndexList(connection, BytesOf(descriptors), sizeof(TFieldDescriptor),
                 static_cast<std::int64_t>(descriptors.size())) {}

std::unique_ptr<TFieldList> TNativeConnect::OpenFieldList(std::string_view tableName) {
  return ReadTableCursor(*this, tableName, [this](TNativeDataSet& cursor) {
    std::vector<TFieldDescriptor> descriptors(static_cast<std::size_t>(cursor.FieldCount()));
    if (!descriptors.empty()) cursor.GetFieldDescriptors(descriptors.data());
    return std::make_unique<TFieldList>(this, descriptors);
  });
}

std::unique_ptr<TIndexList> TNativeConnect::OpenIndexList(std::string_view tableName) {
  return ReadTableCursor(*this, tableName, [this](TNativeDataSet& cursor) {
    std::vector<TIndexDescriptor> descriptors(static_cast<std::size_t>(cursor.LoadIndexes()));
    // Index numbers in the cursor's list start at 1, hence k + 1.
    for (std::size_t k = 0; k < descriptors.size(); ++k) descriptors[k] = cursor.Indexes.Index(static_cast<int>(k + 1))->Descriptor;
    return std::make_unique<TIndexList>(this, descriptors);
  });
}
