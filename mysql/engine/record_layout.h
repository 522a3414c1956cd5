// Where a field's parts lie in a record buffer: the presence byte and value in the data
// area, the null indicator and changed flag in the null/changed area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mysql/engine/field_descriptors.h"

// Per field, in the null/changed area: null indicator (16 bits), 2 spare bytes,
// changed flag (32 bits).
inline constexpr std::size_t kNullSlotSize = 8;
// The largest record buffer a descriptor's 16-bit offsets and sizes can describe.
inline constexpr std::size_t kMaxRecordBufferSize = 0xFFFF;

// Offset of the field's presence byte; its value follows.
inline std::size_t FieldStart(const TFieldDescriptor& d) {
  return static_cast<std::size_t>(d.FieldOffset) + (d.FieldNumber - 1u);
}

inline bool NullIndicatorSet(const std::uint8_t* nullSlot) {
  std::int16_t indicator = 0;
  std::memcpy(&indicator, nullSlot, sizeof indicator);
  return indicator == -1;
}

inline void SetNullIndicator(std::uint8_t* nullSlot, bool isNull) {
  const std::int16_t indicator = isNull ? -1 : 0;
  std::memcpy(nullSlot, &indicator, sizeof indicator);
}

inline bool ChangedFlagSet(const std::uint8_t* nullSlot) {
  std::int32_t changed = 0;
  std::memcpy(&changed, nullSlot + 4, sizeof changed);
  return changed == -1;
}

inline void SetChangedFlag(std::uint8_t* nullSlot, bool changed) {
  const std::int32_t flag = changed ? -1 : 0;
  std::memcpy(nullSlot + 4, &flag, sizeof flag);
}
