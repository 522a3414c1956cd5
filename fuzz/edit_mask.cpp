// The input-mask engine: a mask, then a script of edits (typing, backspace, delete, paste,
// selections, stored values) played against it, checking the invariants after every step.
//
// Input: the mask text up to the first newline (bytes as Latin-1 characters), then op bytes:
// the low 3 bits pick the operation and the byte after it, when needed, is its argument.
#include <cstddef>
#include <cstdint>
#include <string>

#include "widgets/edit_mask.h"

namespace {

std::u32string Latin1(const std::uint8_t* data, std::size_t size) {
  return std::u32string(data, data + size);
}

std::size_t SlotCount(const TEditMask& mask) {
  std::size_t slots = 0;
  for (std::size_t i = 0; i < mask.Length(); ++i) slots += !mask.At(i).isLiteral;
  return slots;
}

void Check(const TMaskedText& text) {
  const TEditMask& mask = text.Mask();
  if (text.DisplayText().size() != mask.Length()) __builtin_trap();
  const std::u32string stored = text.StoredText();
  if (stored.size() != (mask.SavesLiterals() ? mask.Length() : SlotCount(mask))) __builtin_trap();
  if (text.Cursor() > mask.Length()) __builtin_trap();
  if (text.SelStart() + text.SelLength() > mask.Length()) __builtin_trap();
  // A stored value read back gives the same stored value.
  TMaskedText again(mask);
  again.SetStoredText(stored);
  if (again.StoredText() != stored) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t newline = 0;
  while (newline < size && data[newline] != '\n') ++newline;
  TMaskedText text{TEditMask(Latin1(data, newline))};
  Check(text);

  std::size_t pos = newline < size ? newline + 1 : size;
  while (pos < size) {
    const std::uint8_t op = data[pos++];
    const std::uint8_t arg = pos < size ? data[pos] : 0;
    switch (op & 7) {
      case 0: text.Type(arg); ++pos; break;
      case 1: text.Backspace(); break;
      case 2: text.Delete(); break;
      case 3: text.SetSelection(arg & 0x3F, op >> 3); ++pos; break;
      case 4: {  // paste the next arg bytes
        const std::size_t n = std::min<std::size_t>(arg, size - std::min(size, pos + 1));
        text.Paste(Latin1(data + pos + 1, n));
        pos += 1 + n;
        break;
      }
      case 5: {  // show a stored value of the next arg bytes
        const std::size_t n = std::min<std::size_t>(arg, size - std::min(size, pos + 1));
        text.SetStoredText(Latin1(data + pos + 1, n));
        pos += 1 + n;
        break;
      }
      case 6: text.SetCursor(arg); ++pos; break;
      default: text.Type(static_cast<char32_t>(0x100 + arg)); ++pos; break;
    }
    Check(text);
  }
  return 0;
}
