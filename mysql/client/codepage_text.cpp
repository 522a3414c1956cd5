/*
 * Converts between the bytes of a built-in code page and UTF-8. CodePageToUtf8 maps each byte
 * through the page's table and encodes the result. Utf8ToCodePage decodes one character at a time
 * and finds its byte through a reverse table, which is built once per code page on first use. An
 * id without a table maps code points up to 0xFF straight to bytes.
 */
#include "mysql/client/codepage_text.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

#include "mysql/client/charsets.h"

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// The defined entries of one table ordered by code point, lowest byte first among equals.
struct ReverseTable {
  std::array<std::pair<char16_t, unsigned char>, 256> entries{};
  std::size_t size = 0;
};

// Called only for ids that CodePageTable resolves, so the index derived from the low seven bits
// lands inside the table arrays.
const ReverseTable& ReverseOf(int id) {
  static std::array<std::once_flag, kCodePageTableCount> built;
  static std::array<ReverseTable, kCodePageTableCount> tables;
  const int index = (id & 0x7F) - 1;
  // call_once makes concurrent first lookups wait for a single build instead of filling the same
  // table twice.
  std::call_once(built[index], [index] {
    const CodePageMap& map = kCodePageMaps[index];
    ReverseTable& reverse = tables[index];
    for (int byte = 0; byte < 256; ++byte) {
      if (map[byte] != kUndefinedCodePoint)
        reverse.entries[reverse.size++] = {map[byte], static_cast<unsigned char>(byte)};
    }
    // The stable sort keeps equal code points in ascending byte order, so lower_bound in
    // CodePageByteOf finds the lowest byte for a character.
    std::stable_sort(reverse.entries.begin(), reverse.entries.begin() + reverse.size,
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  });
  return tables[index];
}

// For example, U+00E9 takes the two-byte branch: 0xC0 | 3 gives 0xC3 and 0x80 | 0x29 gives 0xA9.
void AppendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {  // code-page characters all lie in the Basic Multilingual Plane
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

// Reads one character at pos and moves past it. A malformed sequence gives U+FFFD and is
// skipped as its longest valid-looking prefix (at least one byte), so what follows survives.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;

  int continuations;
  char32_t codePoint;
  unsigned char secondLow = 0x80, secondHigh = 0xBF;  // narrowed to rule out overlongs and surrogates
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuations = 1;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuations = 2;
    codePoint = lead & 0x0F;
    // Narrowing the second byte's range rejects overlong forms after E0 and F0, surrogates after
    // ED, and code points above U+10FFFF after F4.
    if (lead == 0xE0) secondLow = 0xA0;
    if (lead == 0xED) secondHigh = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuations = 3;
    codePoint = lead & 0x07;
    if (lead == 0xF0) secondLow = 0x90;
    if (lead == 0xF4) secondHigh = 0x8F;
  } else {
    // C0, C1, F5 to FF and stray continuation bytes are consumed as a single byte.
    return kReplacementCharacter;
  }

  for (int i = 0; i < continuations; ++i) {
    if (pos >= text.size()) return kReplacementCharacter;
    const auto next = static_cast<unsigned char>(text[pos]);
    const unsigned char low = i == 0 ? secondLow : 0x80;
    const unsigned char high = i == 0 ? secondHigh : 0xBF;
    // The offending byte is left unread, so the next call starts a fresh character from it.
    if (next < low || next > high) return kReplacementCharacter;
    codePoint = (codePoint << 6) | (next & 0x3F);
    ++pos;
  }
  return codePoint;
}

}  // namespace

int CodePageByteOf(char32_t codePoint, int charsetId) {
  const CodePageMap* table = CodePageTable(charsetId);
  // Without a table the page is ISO 8859-1, so anything above 0xFF has no byte.
  if (!table) return codePoint <= 0xFF ? static_cast<int>(codePoint) : -1;
  // Fast path for ASCII characters the page maps to themselves; the reverse table is not touched.
  if (codePoint < 0x80 && (*table)[codePoint] == codePoint) return static_cast<int>(codePoint);
  // The reverse keys are 16-bit, so code points beyond the Basic Multilingual Plane cannot match,
  // and the undefined marker must never be looked up as a character.
  if (codePoint > 0xFFFF || codePoint == kUndefinedCodePoint) return -1;

  const ReverseTable& reverse = ReverseOf(charsetId);
  const auto end = reverse.entries.begin() + reverse.size;
  const auto found = std::lower_bound(reverse.entries.begin(), end, static_cast<char16_t>(codePoint),
                                      [](const auto& entry, char16_t key) { return entry.first < key; });
  return found != end && found->first == codePoint ? found->second : -1;
}

std::string CodePageToUtf8(std::string_view bytes, int charsetId) {
  const CodePageMap* table = CodePageTable(charsetId);
  std::string out;
  // Reserving the input size is only a lower bound, because each byte at or above 0x80 grows to
  // two or three UTF-8 bytes.
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    AppendUtf8(out, table ? (*table)[byte] : byte);
  }
  return out;
}

std::string Utf8ToCodePage(std::string_view utf8, int charsetId, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const int byte = CodePageByteOf(DecodeUtf8(utf8, pos), charsetId);
    out.push_back(byte < 0 ? replacement : static_cast<char>(byte));
  }
  return out;
}
