// Byte-level text helpers shared by the validator's checks.
// Text is treated as bytes: only ASCII digits count as digits and only a-z are upper-cased,
// so non-ASCII bytes (UTF-8 or cp1252) pass through unchanged and never crash a check.
#pragma once

#include <string>
#include <string_view>

namespace validation::texto {

inline bool EhDigito(char c) { return c >= '0' && c <= '9'; }
inline int ValorDigito(char c) { return EhDigito(c) ? c - '0' : 0; }

// True when every byte of s is an ASCII digit (true for "").
inline bool SoDigitos(std::string_view s) {
  for (char c : s)
    if (!EhDigito(c)) return false;
  return true;
}

// A byte that Trim drops: space and the control characters (0x00-0x1F, 0x7F).
inline bool EhBrancoOuControle(char c) {
  auto u = static_cast<unsigned char>(c);
  return u <= 0x20 || u == 0x7F;
}

inline std::string Trim(std::string_view s) {
  size_t i = 0, j = s.size();
  while (i < j && EhBrancoOuControle(s[i])) ++i;
  while (j > i && EhBrancoOuControle(s[j - 1])) --j;
  return std::string(s.substr(i, j - i));
}

// Removes only the blank (0x20) at both ends.
inline std::string TrimEspacos(std::string_view s) {
  size_t i = 0, j = s.size();
  while (i < j && s[i] == ' ') ++i;
  while (j > i && s[j - 1] == ' ') --j;
  return std::string(s.substr(i, j - i));
}

// Pads on the left with `c` up to `n` bytes, or keeps the first `n` bytes.
inline std::string AjustaEsquerda(std::string_view s, size_t n, char c = '0') {
  if (s.size() >= n) return std::string(s.substr(0, n));
  return std::string(n - s.size(), c) + std::string(s);
}

// Pads on the right with `c` up to `n` bytes, or keeps the first `n` bytes.
inline std::string AjustaDireita(std::string_view s, size_t n, char c = '0') {
  if (s.size() >= n) return std::string(s.substr(0, n));
  return std::string(s) + std::string(n - s.size(), c);
}

}  // namespace validation::texto
