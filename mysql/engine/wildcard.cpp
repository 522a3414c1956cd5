#include "mysql/engine/wildcard.h"

#include "platform/text_case.h"

bool WildcardMatch(std::string_view value, std::string_view pattern, bool caseSensitive,
                   char anySequence, char oneChar) {
  const auto same = [caseSensitive](char a, char b) {
    return caseSensitive ? a == b : AnsiUpperChar(a) == AnsiUpperChar(b);
  };
  constexpr std::size_t kNone = std::string_view::npos;
  std::size_t v = 0, p = 0;
  // Where the last any-run wildcard stood, and the value position it is tried from;
  // a mismatch retries it one character further on.
  std::size_t anyAt = kNone, anyFrom = 0;
  while (v < value.size()) {
    if (p < pattern.size() && pattern[p] == anySequence) {
      anyAt = p++;
      anyFrom = v;
    } else if (p < pattern.size() && (pattern[p] == oneChar || same(pattern[p], value[v]))) {
      ++p;
      ++v;
    } else if (anyAt != kNone) {
      p = anyAt + 1;
      v = ++anyFrom;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == anySequence) ++p;
  return p == pattern.size();
}
