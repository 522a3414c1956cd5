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

// Nodes get ids; Build lays the chosen root out first (offset 0) and the others after it.
class TBlockBuilder {
 public:
  using Id = int;

  Id Unary(TFilterOperator op, Id operand) {
    return Add(TFilterNodeClass::OneOperand, op, {Ref(operand)});
  }
  Id Binary(TFilterOperator op, Id left, Id right) {
    return Add(TFilterNodeClass::TwoOperands, op, {Ref(left), Ref(right)});
  }
  Id Compare(TFilterOperator op, bool ignoreCase, std::uint16_t partialLength, Id left, Id right) {
    return Add(TFilterNodeClass::Compare, op,
               {Plain(ignoreCase ? 1 : 0), Plain(partialLength), Ref(left), Ref(right)});
  }
  Id Field(std::uint16_t fieldNo) { return Add(TFilterNodeClass::Field, TFilterOperator::None, {Plain(fieldNo)}); }
  Id Constant(std::uint16_t type, std::vector<unsigned char> literal) {
    literals_.push_back(std::move(literal));
    return Add(TFilterNodeClass::Constant, TFilterOperator::None,
               {Plain(type), Plain(0), Literal(static_cast<int>(literals_.size()) - 1)});
  }
  Id Text(const std::string& text) { return Constant(tString, TextBytes(text)); }
  Id Int32(std::int32_t value) { return Constant(tInt32, BytesOf(value)); }
  Id Float(double value) { return Constant(tFloat, BytesOf(value)); }
  Id Boolean(bool value) { return Constant(tBoolean, BytesOf<std::uint16_t>(value ? 1 : 0)); }
  // A list-element chain; returns its first element.
  Id List(const std::vector<Id>& elements) {
    Id next = -1;
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
      next = Add(TFilterNodeClass::ListElement, TFilterOperator::None,
                 {Ref(*it), next < 0 ? Plain(0) : Ref(next)});
    }
    return next;
  }
  // Any class and operator with raw words, for classes the evaluator does not know.
  Id Raw(std::uint32_t nodeClass, std::uint32_t op, std::vector<std::uint16_t> words) {
    std::vector<Word> w;
    for (std::uint16_t value : words) w.push_back(Plain(value));
    return Add(static_cast<TFilterNodeClass>(nodeClass), static_cast<TFilterOperator>(op), w);
  }

  std::vector<unsigned char> Build(Id root) const {
    std::vector<Id> order{root};
    for (Id id = 0; id < static_cast<Id>(nodes_.size()); ++id) {
      if (id != root) order.push_back(id);
    }
    std::vector<std::uint16_t> offsetOf(nodes_.size());
    std::size_t nodeBytes = 0;
    for (Id id : order) {
      offsetOf[id] = static_cast<std::uint16_t>(nodeBytes);
      nodeBytes += 8 + 2 * nodes_[id].Words.size();
    }
    std::vector<std::uint16_t> literalOffsetOf;
    std::size_t literalBytes = 0;
    for (const auto& literal : literals_) {
      literalOffsetOf.push_back(static_cast<std::uint16_t>(literalBytes));
      literalBytes += literal.size();
    }
    const std::size_t nodeArea = kFilterHeaderSize;
    const std::size_t literalArea = nodeArea + nodeBytes;
    std::vector<unsigned char> block;
    const auto put16 = [&block](std::uint16_t v) {
      block.push_back(static_cast<unsigned char>(v & 0xFF));
      block.push_back(static_cast<unsigned char>(v >> 8));
    };
    const auto put32 = [&](std::uint32_t v) {
      put16(static_cast<std::uint16_t>(v & 0xFFFF));
      put16(static_cast<std::uint16_t>(v >> 16));
    };
    put16(1);
    put16(static_cast<std::uint16_t>(literalArea + literalBytes));
    put16(static_cast<std::uint16_t>(nodes_.size()));
    put16(static_cast<std::uint16_t>(nodeArea));
    put16(static_cast<std::uint16_t>(literalArea));
    for (Id id : order) {
      const Node& node = nodes_[id];
      put32(static_cast<std::uint32_t>(node.Class));
      put32(static_cast<std::uint32_t>(node.Op));
      for (const Word& word : node.Words) {
        if (word.Kind == WordKind::Node) put16(offsetOf[word.Value]);
        else if (word.Kind == WordKind::Literal) put16(literalOffsetOf[word.Value]);
        else put16(static_cast<std::uint16_t>(word.Value));
      }
    }
    for (const auto& literal : literals_) block.insert(block.end(), literal.begin(), literal.end());
    return block;
  }

 private:
  enum class WordKind { Plain, Node, Literal };
  struct Word {
    WordKind Kind;
    int Value;
  };
  struct Node {
    TFilterNodeClass Class;
    TFilterOperator Op;
    std::vector<Word> Words;
  };
  static Word Plain(int value) { return {WordKind::Plain, value}; }
  static Word Ref(Id id) { return {WordKind::Node, id}; }
  static Word Literal(int index) { return {WordKind::Literal, index}; }

  Id Add(TFilterNodeClass nodeClass, TFilterOperator op, std::vector<Word> words) {
    nodes_.push_back({nodeClass, op, std::move(words)});
    return static_cast<Id>(nodes_.size()) - 1;
  }

  std::vector<Node> nodes_;
  std::vector<std::vector<unsigned char>> literals_;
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
