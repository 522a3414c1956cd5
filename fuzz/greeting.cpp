// The server's first packet: protocol version, version text, scrambles, capabilities.
#include <cstddef>
#include <cstdint>

#include "mysql/client/wire_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TServerGreeting greeting;
  if (ParseGreeting(data, size, greeting)) {
    // The texts must be real strings the parser owns: reading them shows a bad copy.
    volatile std::size_t sum = 0;
    for (char c : greeting.serverVersion) sum = sum + static_cast<unsigned char>(c);
    for (char c : greeting.scramble) sum = sum + static_cast<unsigned char>(c);
  }
  return 0;
}
