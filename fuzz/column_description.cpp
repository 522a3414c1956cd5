// Column descriptions in the 4.1 and the older forms; the first byte picks the form
// (bit 0: 4.1 protocol, bit 1: two-byte flags).
#include <cstddef>
#include <cstdint>

#include "mysql/client/field_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool protocol41 = data[0] & 1;
  const bool longFlags = data[0] & 2;
  TMysqlField field;
  if (ParseFieldPacket(data + 1, size - 1, protocol41, longFlags, field)) {
    volatile std::size_t sum = field.name.size() + field.table.size();
    if (field.defaultValue) sum = sum + field.defaultValue->size();
  }
  return 0;
}
