// Row packets unpacked into the packed-row block; the first two bytes give the column
// count. The block is exactly as large as PackedRowWords promises, so any write past
// it, and any value that reads outside it, is caught.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "mysql/client/row_values.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int columns = (data[0] | (data[1] << 8)) & 0x0FFF;
  const std::uint8_t* packet = data + 2;
  const std::size_t length = size - 2;

  const std::size_t words = PackedRowWords(columns, length);
  std::unique_ptr<std::uint32_t[]> block(new std::uint32_t[words]);
  std::vector<std::uint32_t> maxLengths(static_cast<std::size_t>(columns), 0);
  const std::size_t used = PackRowValues(packet, length, columns, block.get(), maxLengths.data());
  if (used == 0) return 0;
  if (used > words) __builtin_trap();

  TRowValues row(block.get());
  if (row.ColumnCount() != columns) __builtin_trap();
  volatile std::size_t sum = 0;
  for (int c = 0; c < columns; ++c) {
    const char* value = row.ValueAt(c);
    if (!value) continue;
    const std::uint32_t n = row.LengthAt(c);
    if (n > maxLengths[static_cast<std::size_t>(c)]) __builtin_trap();
    for (std::uint32_t i = 0; i < n; ++i) sum = sum + static_cast<unsigned char>(value[i]);
    if (value[n] != 0) __builtin_trap();  // every value is zero-terminated
  }
  return 0;
}
