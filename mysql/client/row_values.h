// The values of one result row packed into a single block, the unpacking of a
// row packet into that form, and TMysqlRow, one row of a stored result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

// Read-only view of a packed row. The block is 32-bit words, then bytes:
//   word 0        column count n
//   words 1 .. n  per column, the offset just past its value's terminating
//                 zero in the data area; bit 31 marks NULL
//   data area     the values back to back, each followed by a zero byte
// A value starts where the previous column's ends (the first at 0), so values
// may hold zero bytes of their own: their lengths are kept, not searched.
class TRowValues {
 public:
  static constexpr std::uint32_t kNullBit = 0x80000000u;

  TRowValues() = default;
  explicit TRowValues(const std::uint32_t* block) : block_(block) {}

  bool Present() const { return block_ != nullptr; }
  int ColumnCount() const { return block_ ? static_cast<int>(block_[0]) : 0; }

  // The zero-terminated value; nullptr for NULL or a column outside the row.
  const char* ValueAt(int column) const {
    if (!InRange(column) || (block_[1 + column] & kNullBit)) return nullptr;
    return Data() + Start(column);
  }
  // Byte length of the value; 0 for NULL or a column outside the row.
  std::uint32_t LengthAt(int column) const {
    if (!InRange(column)) return 0;
    const std::uint32_t end = block_[1 + column];
    return (end & kNullBit) ? 0 : end - Start(column) - 1;
  }
  bool IsNull(int column) const { return !InRange(column) || (block_[1 + column] & kNullBit); }

 private:
  bool InRange(int column) const { return block_ && column >= 0 && static_cast<std::uint32_t>(column) < block_[0]; }
  std::uint32_t Start(int column) const { return column == 0 ? 0 : block_[column] & ~kNullBit; }
  const char* Data() const { return reinterpret_cast<const char*>(block_ + 1 + block_[0]); }

  const std::uint32_t* block_ = nullptr;
};

// Words a packed row needs at most for a packet of `packetLength` bytes: every
// value's length prefix takes at least one byte, enough for its terminator.
inline std::size_t PackedRowWords(int columnCount, std::size_t packetLength) {
  return 1 + static_cast<std::size_t>(columnCount) + (packetLength + 3) / 4;
}

// Unpacks a row packet (one length-coded value per column) into `block`, which
// has room for PackedRowWords words. Answers the words used, or 0 when the
// packet does not hold exactly `columnCount` values. When `maxLengths` is
// given, each column's entry is raised to the longest value seen.
std::size_t PackRowValues(const unsigned char* packet, std::size_t length, int columnCount, std::uint32_t* block,
                          std::uint32_t* maxLengths);

// Writes a row of `columnCount` NULLs into `block` (1 + columnCount words).
void PackNullRow(int columnCount, std::uint32_t* block);

// One row of a stored result. Rows can exchange their values, which is how a
// stored result is reordered in place without copying values.
class TMysqlRow {
 public:
  TMysqlRow() = default;
  explicit TMysqlRow(TRowValues values) : values_(values) {}

  const TRowValues& Values() const { return values_; }
  const char* ValueAt(int column) const { return values_.ValueAt(column); }
  std::uint32_t LengthAt(int column) const { return values_.LengthAt(column); }
  bool IsNull(int column) const { return values_.IsNull(column); }

  void ExchangeValues(TMysqlRow& other) noexcept { std::swap(values_, other.values_); }

 private:
  TRowValues values_;
};
