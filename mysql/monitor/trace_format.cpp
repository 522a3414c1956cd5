/*
 * Turns trace text into the form the shared blocks carry and picks the slice of it that a block
 * keeps.
 */
#include "mysql/monitor/trace_format.h"

#include "mysql/monitor/monitor_layout.h"

std::string EscapeTraceText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    const auto code = static_cast<unsigned char>(c);
    // The unsigned cast keeps bytes of 128 and up as they are; ESC (27) becomes "#$1B".
    if (code < 32 && code != '\n' && code != '\r') {
      escaped += "#$";
      escaped += kHex[code >> 4];
      escaped += kHex[code & 0x0F];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string_view LastTracePiece(std::string_view escaped, std::size_t piece) {
  if (escaped.empty() || piece == 0) return {};
  // For 10 bytes in pieces of 4 the tail is 2; for 8 bytes it is 0 and becomes a full 4.
  std::size_t tail = escaped.size() % piece;
  if (tail == 0) tail = piece;
  return escaped.substr(escaped.size() - tail);
}

std::string_view TitleForBlock(std::string_view escapedTitle) {
  return escapedTitle.substr(0, std::min(escapedTitle.size(), kMonitorTitleRoom));
}
