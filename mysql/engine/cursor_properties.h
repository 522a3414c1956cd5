// Records the cursor exchanges with its callers besides the record buffer itself:
// the cursor properties block, the per-record numbers of a read, and the bookmark.
#pragma once

#include <cstdint>
#include <cstring>

#pragma pack(push, 1)

// Zero-filled before use; the reserved stretches stay zero.
struct TCursorProperties {
  std::uint8_t Reserved1[327];
  std::uint16_t FieldCount;
  std::uint16_t RecordSize;
  std::uint16_t RecordBufferSize;
  std::uint16_t KeySize;
  std::uint16_t IndexCount;
  std::uint16_t ValidityCheckCount;
  std::uint16_t Reserved2;
  std::uint16_t BookmarkSize;
  std::uint16_t BookmarkStable;
  std::uint32_t OpenMode;
  std::uint8_t Reserved3[6];
  std::uint16_t RecordNumbering;
  std::uint16_t Reserved4;
  std::uint8_t Reserved5[4];
  std::uint32_t Reserved6;
  std::uint8_t Reserved7[2];
  std::uint16_t ConstantAllOnes;  // 0xFFFF
  std::uint16_t ConstantLowByte;  // 0x00FF
  std::uint8_t Reserved8[82];
  std::uint16_t FilterCount;
  // The dataset component reads the first word as a second read-only indicator.
  std::uint8_t Reserved9[34];
};

// Both numbers are the 1-based number of the row just read.
struct TRecordProperties {
  std::uint32_t SequenceNumber;
  std::uint32_t RecordNumber;
};

#pragma pack(pop)

static_assert(sizeof(TCursorProperties) == 327 + 12 + 2 + 4 + 4 + 6 + 4 + 4 + 4 + 2 + 4 + 82 + 2 + 34);

// A bookmark: the 0-based row index as 32 bits, then its sign extension. A negative
// second word stands for no row.
inline constexpr std::size_t kBookmarkSize = 8;

inline void WriteBookmark(std::uint8_t* bookmark, std::int32_t rowIndex) {
  const std::int32_t words[2] = {rowIndex, rowIndex < 0 ? -1 : 0};
  std::memcpy(bookmark, words, sizeof words);
}

inline std::int32_t BookmarkRowIndex(const std::uint8_t* bookmark) {
  std::int32_t index = 0;
  std::memcpy(&index, bookmark, sizeof index);
  return index;
}

inline bool BookmarkIsNoRow(const std::uint8_t* bookmark) {
  std::int32_t high = 0;
  std::memcpy(&high, bookmark + 4, sizeof high);
  return high < 0;
}
