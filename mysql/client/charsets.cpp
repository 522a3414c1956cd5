/*
 * Maps server character-set names and Windows ANSI code pages to ids of built-in single-byte
 * code-page tables, and converts text between two such tables. Each table gives the Unicode value
 * of every byte. A pair of tables becomes a 256-entry byte map by matching those values, and one
 * map is cached per ordered pair, built only once even when first used by several threads at the
 * same time.
 */
#include "mysql/client/charsets.h"

#include <array>
#include <cstring>
#include <mutex>
#include <string>

#include "mysql/client/workstation_code_page.h"

// Masking first means 0x81 and 1 select the same table; masked values 1..kCodePageTableCount index
// the array from zero.
const CodePageMap* CodePageTable(int id) {
  const int masked = id & 0x7F;
  if (masked < 1 || masked > kCodePageTableCount) return nullptr;
  return &kCodePageMaps[masked - 1];
}

namespace {

struct NamePrefix {
  std::string_view prefix;
  int id;
};

// Tried in order; the first prefix that matches decides. "latin5" is Latin alphabet No. 5,
// i.e. ISO 8859-9 (Turkish).
constexpr std::array kNamePrefixes{
    NamePrefix{"LATIN1", kCodePageIso8859_1},      NamePrefix{"CZECH", kCodePageIso8859_1},
    NamePrefix{"GERMAN1", kCodePageIso8859_1},     NamePrefix{"LATIN2", kCodePageIso8859_2},
    NamePrefix{"HUNGARIAN", kCodePageIso8859_2},   NamePrefix{"CROAT", kCodePageIso8859_2},
    NamePrefix{"ESTONIA", kCodePageIso8859_4},     NamePrefix{"LATIN5", kCodePageIso8859_9},
    NamePrefix{"GREEK", kCodePageIso8859_7},       NamePrefix{"HEBREW", kCodePageIso8859_8},
    NamePrefix{"DANISH", kCodePageIso8859_10},     NamePrefix{"SWE7", kCodePageIso8859_10},
    NamePrefix{"WIN1250", kCodePageWindows1250},   NamePrefix{"CP1251", kCodePageWindows1251},
    NamePrefix{"WIN1251", kCodePageWindows1251},   NamePrefix{"WIN1251UKR", kCodePageWindows1251},
    NamePrefix{"CP1257", kCodePageWindows1257},    NamePrefix{"KOI8-RU", kCodePageKoi8R},
    NamePrefix{"KOI8-UKR", kCodePageKoi8R},        NamePrefix{"KOI8_RU", kCodePageKoi8R},
};

using ByteMap = std::array<unsigned char, 256>;

ByteMap BuildConversionMap(const CodePageMap& from, const CodePageMap& to) {
  ByteMap map{};
  // Bytes below 0x80 map to themselves. An upper byte whose source value is ASCII maps to that
  // ASCII byte, and an upper byte with no equal value in the target keeps its own byte.
  for (int byte = 0; byte < 0x80; ++byte) map[byte] = static_cast<unsigned char>(byte);
  for (int byte = 0x80; byte < 0x100; ++byte) {
    const char16_t codePoint = from[byte];
    map[byte] = static_cast<unsigned char>(byte);
    if (codePoint <= 0x7F) {
      map[byte] = static_cast<unsigned char>(codePoint);
      continue;
    }
    // An undefined source byte (U+FFFD) lands on the target's first undefined byte, if any.
    for (int candidate = 0x80; candidate < 0x100; ++candidate) {
      if (to[candidate] == codePoint) {
        map[byte] = static_cast<unsigned char>(candidate);
        break;
      }
    }
  }
  return map;
}

// Field values go through here one by one, so each pair's byte map is built once, on first use.
const ByteMap& ConversionMap(int fromId, int toId) {
  constexpr std::size_t kPairs = std::size_t{kCodePageTableCount} * kCodePageTableCount;
  static std::array<std::once_flag, kPairs> built;
  static std::array<ByteMap, kPairs> maps;
  // There is one slot per ordered pair, in rows by source: fromId 2 and toId 3 give slot
  // kCodePageTableCount + 2. Both ids must already lie in 1..kCodePageTableCount.
  const std::size_t slot = std::size_t(fromId - 1) * kCodePageTableCount + std::size_t(toId - 1);
  std::call_once(built[slot], [&] {
    maps[slot] = BuildConversionMap(kCodePageMaps[fromId - 1], kCodePageMaps[toId - 1]);
  });
  return maps[slot];
}

}  // namespace

int CharsetIdFromName(std::string_view serverCharsetName) {
  std::string upper(serverCharsetName);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  for (const NamePrefix& entry : kNamePrefixes) {
    // This is a plain prefix test: "latin1_swedish_ci" upper-cased to "LATIN1_SWEDISH_CI" gives
    // kCodePageIso8859_1.
    if (upper.starts_with(entry.prefix)) return entry.id;
  }
  return kNoCodePageTable;
}

int CharsetIdFromCodePage(int ansiCodePage) {
  if (ansiCodePage < 1250 || ansiCodePage > 1258) return kNoCodePageTable;
  // The Windows ids are taken as consecutive from kCodePageWindows1250, so code page 1252 gives
  // kCodePageWindows1250 + 2.
  return kCodePageWindows1250 + (ansiCodePage - 1250);
}

int CharsetIdFromCodePage() { return CharsetIdFromCodePage(WorkstationAnsiCodePage()); }

void ConvertCharset(const char* source, char* destination, std::size_t count, int fromId, int toId) {
  if (count == 0) return;
  // The copy is made before the ids are checked, so an unknown id still leaves destination holding
  // the source bytes.
  if (source != destination) std::memmove(destination, source, count);
  if (!CodePageTable(fromId) || !CodePageTable(toId)) return;

  const ByteMap& map = ConversionMap(fromId & 0x7F, toId & 0x7F);
  auto* byte = reinterpret_cast<unsigned char*>(destination);
  // Conversion stops at the first zero byte or after count bytes; any bytes after a zero stay as
  // copied.
  for (auto* const end = byte + count; byte != end && *byte != 0; ++byte) *byte = map[*byte];
}
