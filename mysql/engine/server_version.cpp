#include "mysql/engine/server_version.h"

#include <charconv>
#include <string>

namespace {

// A one-digit group gets a leading zero, so every group after the first takes two places.
void PadSingleDigitGroup(std::string& digits, int groupLength) {
  if (groupLength == 1) digits.insert(digits.size() - 1, 1, '0');
}

}  // namespace

std::int32_t ParseServerVersion(std::string_view versionText) {
  std::string digits;
  int groupLength = 0;
  for (const char c : versionText) {
    if (c >= '0' && c <= '9') {
      digits.push_back(c);
      ++groupLength;
      continue;
    }
    PadSingleDigitGroup(digits, groupLength);
    groupLength = 0;
    if (c == '-') break;
  }
  PadSingleDigitGroup(digits, groupLength);

  std::int32_t version = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), version);
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  return version;
}
