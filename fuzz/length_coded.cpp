// Length-coded integers and strings through the bounds-checked packet reader, and
// the writer's encoding read back.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mysql/client/wire_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TPacketReader in(data, size);
  volatile std::size_t sum = 0;
  while (in.ok() && !in.AtEnd()) {
    bool isNull = false;
    std::string_view text = in.LengthCodedString(&isNull);
    for (char c : text) sum = sum + static_cast<unsigned char>(c);
    if (in.Remaining() > size) __builtin_trap();
    sum = sum + static_cast<std::size_t>(in.NetFieldLength());
  }

  // Every value below 2^63 (a length-coded integer's range here) reads back as written.
  for (std::size_t at = 0; at + 8 <= size; at += 8) {
    std::uint64_t value;
    std::memcpy(&value, data + at, sizeof value);
    value &= 0x7FFFFFFFFFFFFFFFull;
    unsigned char encoded[9];
    const std::size_t n = StoreLengthCoded(encoded, value);
    TPacketReader back(encoded, n);
    if (back.NetFieldLength64() != static_cast<std::int64_t>(value) || !back.ok() || !back.AtEnd())
      __builtin_trap();
  }
  return 0;
}
