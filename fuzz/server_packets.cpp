// OK, error and EOF packets, under the capability and client flags the first eight
// bytes choose (server capabilities, then client flags, little-endian).
#include <cstddef>
#include <cstdint>

#include "mysql/client/wire_format.h"

// Passes the bytes after the first eight to the OK, error and EOF parsers, and reads the OK info
// and error message byte by byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  auto word = [&](std::size_t at) {
    // Little-endian, so bytes 01 02 00 00 give 0x201. The top byte is widened before the 24-bit
    // shift so that a byte of 0x80 or more does not shift into the sign bit of int.
    return static_cast<std::uint32_t>(data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) |
                                      (static_cast<std::uint32_t>(data[at + 3]) << 24));
  };
  const std::uint32_t serverCapabilities = word(0);
  const std::uint32_t clientFlags = word(4);
  const std::uint8_t* packet = data + 8;
  const std::size_t length = size - 8;

  TOkPacket ok;
  if (ParseOkPacket(packet, length, serverCapabilities, clientFlags, ok)) {
    volatile std::size_t sum = 0;
    for (char c : ok.info) sum = sum + static_cast<unsigned char>(c);
  }
  // Every input is parsed as an error packet under both protocol versions 9 and 10.
  for (int protocolVersion : {9, 10}) {
    TServerError error = ParseErrorPacket(packet, length, protocolVersion, clientFlags);
    volatile std::size_t sum = 0;
    for (char c : error.message) sum = sum + static_cast<unsigned char>(c);
  }
  if (IsEofPacket(packet, length)) {
    int warnings = 0;
    std::uint32_t status = 0;
    ParseEofPacket(packet, length, warnings, status);
  }
  return 0;
}
