// Test side of the filters: a builder of expression blocks in the compiler's layout, and
// records laid out as the cursor lays them out, with a field reader over them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "mysql/engine/filter_expression.h"
#include "platform/date_time.h"

namespace filter_test {

enum : std::uint16_t {
  tString = 1,
  tDate = 2,
  tBlob = 3,
  tBoolean = 4,
  tInt16 = 5,
  tInt32 = 6,
  tFloat = 7,
  tTime = 10,
  tTimestamp = 11,
  tUInt16 = 12,
  tUInt32 = 13,
  tInt64 = 18,
  tUInt64 = 19,
};

template <typename T>
std::vector<unsigned char> BytesOf(T value) {
  std::vector<unsigned char> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

inline std::vector<unsigned char> TextBytes(const std::string& text) {
  std::vector<unsigned char> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

// The compiler's block builder, plus nodes of any class for the evaluator's edge cases.
class TBlockBuilder : public TFilterBlockBuilder {
 public:
  Id Raw(std::uint32_t nodeClass, std::uint32_t op, const std::vector<std::uint16_t>& words) {
    return AddPlain(static_cast<TFilterNodeClass>(nodeClass), static_cast<TFilterOperator>(op), words);
  }
};

inline void Put16(std::vector<unsigned char>& block, std::size_t at, std::uint16_t value) {
  block[at] = static_cast<unsigned char>(value & 0xFF);
  block[at + 1] = static_cast<unsigned char>(value >> 8);
}

// Records in the cursor's layout: per field a presence byte and its value, then 8 bytes per
// field whose first 16 bits are the null indicator (-1 = null).
class TFakeTable {
 public:
  struct Column {
    std::uint16_t Type;
    std::uint16_t Length;
  };

  explicit TFakeTable(std::vector<Column> columns) : columns_(std::move(columns)) {
    for (const Column& column : columns_) {
      offsets_.push_back(recordSize_);
      recordSize_ += column.Length;
    }
    dataSize_ = recordSize_ + static_cast<std::uint16_t>(columns_.size());
  }

  std::uint16_t NullOffset(int fieldNo) const {
    return static_cast<std::uint16_t>(dataSize_ + 8 * (fieldNo - 1));
  }

  // A record with every field null.
  std::vector<unsigned char> NewRecord() const {
    std::vector<unsigned char> record(dataSize_ + 8 * columns_.size() + 1 + 8, 0);
    for (int k = 1; k <= static_cast<int>(columns_.size()); ++k) SetNull(record, k);
    return record;
  }

  void SetNull(std::vector<unsigned char>& record, int fieldNo) const {
    const std::int16_t minusOne = -1;
    std::memcpy(&record[NullOffset(fieldNo)], &minusOne, 2);
    record[Presence(fieldNo)] = 0;
  }

  void Set(std::vector<unsigned char>& record, int fieldNo, const std::vector<unsigned char>& value) const {
    const std::size_t presence = Presence(fieldNo);
    std::memset(&record[presence + 1], 0, columns_[fieldNo - 1].Length);
    std::memcpy(&record[presence + 1], value.data(), std::min<std::size_t>(value.size(), columns_[fieldNo - 1].Length));
    record[presence] = 1;
    std::memset(&record[NullOffset(fieldNo)], 0, 2);
  }

  TFilterFieldReader Reader() const {
    return [this](int fieldNo, const unsigned char* record) {
      const Column& column = columns_.at(static_cast<std::size_t>(fieldNo - 1));
      return RecordFieldData(record, column.Type, static_cast<std::uint16_t>(fieldNo),
                             offsets_[fieldNo - 1], column.Length, NullOffset(fieldNo));
    };
  }

 private:
  std::size_t Presence(int fieldNo) const { return offsets_[fieldNo - 1] + (fieldNo - 1); }

  std::vector<Column> columns_;
  std::vector<std::uint16_t> offsets_;
  std::uint16_t recordSize_ = 0;
  std::uint16_t dataSize_ = 0;
};

}  // namespace filter_test
