/*
 * Converts text from the workstation's OEM code page (IBM 850) to Windows-1252 through a 256-entry
 * byte table. The table is built once, on the first call, from the code page maps, and each byte
 * is then replaced by its table entry in place.
 */
#include "mysql/client/oem_to_ansi.h"

#include <array>
#include <cstring>

#include "mysql/client/charsets.h"
#include "mysql/client/codepage_text.h"

namespace {

using ByteMap = std::array<unsigned char, 256>;

// Looks up each IBM 850 character's byte in Windows-1252. A negative answer means Windows-1252 has
// no such character, and the byte maps to '?'.
ByteMap BuildOemToAnsiMap() {
  const CodePageMap& oem = kCodePageMaps[kCodePageIbm850 - 1];
  ByteMap map{};
  for (int byte = 0; byte < 256; ++byte) {
    const int ansi = CodePageByteOf(oem[byte], kCodePageWindows1252);
    map[byte] = static_cast<unsigned char>(ansi < 0 ? '?' : ansi);
  }
  return map;
}

}  // namespace

void OemToAnsi(const char* source, char* destination, std::size_t count) {
  // A function-local static, so the table is built once, on the first call.
  static const ByteMap map = BuildOemToAnsiMap();
  if (count == 0) return;
  // memmove copies correctly even when the two ranges overlap. When source and destination are the
  // same buffer, the bytes are converted where they lie.
  if (source != destination) std::memmove(destination, source, count);
  auto* byte = reinterpret_cast<unsigned char*>(destination);
  for (auto* const end = byte + count; byte != end; ++byte) *byte = map[*byte];
}

std::string OemToAnsi(std::string_view oemText) {
  std::string result(oemText);
  // The copy is converted in place. Passing size() rather than stopping at a zero byte keeps
  // embedded zeros.
  OemToAnsi(result.data(), result.data(), result.size());
  return result;
}
