// The packet layer reading server bytes without a socket: compressed frames (7-byte
// headers, zlib bodies, packets split across frames or packed several to a frame) when
// bit 0 of the first byte is set, plain packets otherwise; bit 1 reads through SafeRead,
// which also parses error packets.
#include <cstddef>
#include <cstdint>
#include <string>

#include "mysql/client/client_flags.h"
#include "mysql/client/mysql_net.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool compressed = data[0] & 1;
  const bool safeRead = data[0] & 2;
  TMysqlNet net;
  net.NetOpenOnBytes(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  net.SetCompress(compressed);
  volatile std::size_t sum = 0;
  // Ends at the end of the input or at the first bad frame; a reader that loops is
  // reported by libFuzzer's time limit.
  for (;;) {
    const long length = safeRead ? net.SafeRead(CLIENT_PROTOCOL_41) : net.ReadPacket();
    if (length < 0) return 0;
    const unsigned char* payload = net.ReadPosition();
    for (long i = 0; i < length; ++i) sum = sum + payload[i];
    if (payload[length] != 0) __builtin_trap();  // the payload is followed by a zero byte
  }
}
