// TIndexList and TFieldList: a table's index or field descriptors served as small cursors
// of their own, one descriptor per record.
#pragma once

#include <cstdint>
#include <vector>

#include "mysql/engine/field_descriptors.h"
#include "mysql/engine/index_descriptors.h"
#include "mysql/engine/native_dataset.h"

class TIndexList : public TNativeDataSet {
 public:
  TIndexList(TNativeConnect* connection, const std::vector<TIndexDescriptor>& descriptors);

  // A record is one descriptor.
  std::int32_t RecordSize() override { return static_cast<std::int32_t>(descriptorSize_); }
  std::int32_t RecordBufferSize() override { return static_cast<std::int32_t>(descriptorSize_); }
  std::int64_t GetRecordCount() override { return count_; }
  // Copies the next descriptor into record; 8706 after the last.
  void GetNextRecord(int lock, std::uint8_t* record, TRecordProperties* properties) override;
  // Both go back to the first descriptor.
  void SetToBookmark(const std::uint8_t* bookmark) override;
  void SetToBegin() override;

 protected:
  TIndexList(TNativeConnect* connection, std::vector<std::uint8_t> descriptors, std::size_t descriptorSize,
             std::int64_t count);

 private:
  std::vector<std::uint8_t> descriptors_;
  std::size_t descriptorSize_;
  std::int64_t count_;
  std::int64_t position_ = 0;
};

class TFieldList : public TIndexList {
 public:
  TFieldList(TNativeConnect* connection, const std::vector<TFieldDescriptor>& descriptors);
};
