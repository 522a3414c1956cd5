/*
 * Unpacks a row packet of length-coded values into the packed block that TRowValues reads. The
 * block holds a count word, one end-offset word per column, and then the zero-terminated values. A
 * failed parse answers 0 so the caller can reject the packet.
 */
#include "mysql/client/row_values.h"

#include <cstring>

std::size_t PackRowValues(const unsigned char* packet, std::size_t length, int columnCount, std::uint32_t* block,
                          std::uint32_t* maxLengths) {
  const unsigned char* in = packet;
  const unsigned char* const end = packet + length;
  // Each column's end-offset word comes right after the count word, and the byte data area starts
  // after the last of them.
  std::uint32_t* ends = block + 1;
  char* const data = reinterpret_cast<char*>(ends + columnCount);
  char* out = data;
  block[0] = static_cast<std::uint32_t>(columnCount);

  for (int column = 0; column < columnCount; ++column) {
    if (in >= end) return 0;
    const unsigned first = *in++;
    std::size_t valueLength;
    if (first < 251) {
      valueLength = first;
    } else if (first == 251) {
      // A NULL records the current offset with the null bit set and writes no bytes. The next
      // column's Start masks off the bit, so that value begins exactly here.
      ends[column] = static_cast<std::uint32_t>(out - data) | TRowValues::kNullBit;
      continue;
    } else {
      // Prefix 252 is followed by 2 length bytes and 253 by 3. Any other prefix (254, 255) is
      // followed by 8 bytes, little-endian.
      const std::size_t bytes = first == 252 ? 2 : first == 253 ? 3 : 8;
      if (static_cast<std::size_t>(end - in) < bytes) return 0;
      std::uint64_t v = 0;
      for (std::size_t i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(in[i]) << (8 * i);
      in += bytes;
      // Checking the 64-bit length before narrowing it to size_t keeps a huge length from wrapping
      // around.
      if (v > static_cast<std::uint64_t>(end - in)) return 0;
      valueLength = static_cast<std::size_t>(v);
    }
    if (valueLength > static_cast<std::size_t>(end - in)) return 0;
    std::memcpy(out, in, valueLength);
    // The extra zero byte is the terminator ValueAt relies on, and its space comes from the length
    // prefix's own byte.
    out[valueLength] = 0;
    in += valueLength;
    out += valueLength + 1;
    ends[column] = static_cast<std::uint32_t>(out - data);
    if (maxLengths && valueLength > maxLengths[column]) maxLengths[column] = static_cast<std::uint32_t>(valueLength);
  }
  // Bytes after the last value mean the packet is not a row of this result.
  if (in != end) return 0;
  // Example: two columns "ab" and NULL use 3 data bytes, so the row takes 1 + 2 + (3 + 3) / 4 = 4
  // words.
  return 1 + static_cast<std::size_t>(columnCount) + (static_cast<std::size_t>(out - data) + 3) / 4;
}

void PackNullRow(int columnCount, std::uint32_t* block) {
  block[0] = static_cast<std::uint32_t>(columnCount);
  // Every end holds only the null bit, so each column reads as NULL with offset 0 and no data
  // bytes.
  for (int column = 0; column < columnCount; ++column) block[1 + column] = TRowValues::kNullBit;
}
