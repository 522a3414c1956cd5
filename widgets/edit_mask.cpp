#include "widgets/edit_mask.h"

#include <algorithm>
#include <utility>

#include "platform/ansi_text.h"

namespace {

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Letters of the Latin, Greek and Cyrillic scripts; the edge refuses what the code page lacks anyway.
bool IsLetter(char32_t c) {
  if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) return true;
  if (c == 0xAA || c == 0xB5 || c == 0xBA) return true;
  if (c >= 0xC0 && c <= 0xFF) return c != 0xD7 && c != 0xF7;
  return (c >= 0x100 && c <= 0x24F) || (c >= 0x370 && c <= 0x3FF && c != 0x37E && c != 0x387) ||
         (c >= 0x400 && c <= 0x52F && !(c >= 0x482 && c <= 0x489));
}

bool Fits(TMaskClass cls, char32_t c) {
  switch (cls) {
    case TMaskClass::Digit: return IsDigit(c);
    case TMaskClass::DigitOrSign: return IsDigit(c) || c == U'+' || c == U'-';
    case TMaskClass::Letter: return IsLetter(c);
    case TMaskClass::LetterOrDigit: return IsLetter(c) || IsDigit(c);
    // A space is no character here: in an optional position it blanks it (see Type), as a
    // stored value shows blank positions as spaces.
    case TMaskClass::Any: return c > 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0);
  }
  return false;
}

// The mask text and its two trailing fields, split at the separators a backslash does not escape.
struct MaskFields {
  std::u32string_view text, save, blank;
  bool hasSave = false, hasBlank = false;
};

MaskFields SplitFields(std::u32string_view mask) {
  std::vector<std::size_t> separators;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] == U'\\') {
      ++i;
    } else if (mask[i] == U';') {
      separators.push_back(i);
    }
  }
  MaskFields fields;
  fields.text = mask;
  if (separators.empty()) return fields;
  // The last two separators mark the fields; an earlier one is part of the mask text.
  const std::size_t count = separators.size();
  if (count >= 2) {
    const std::size_t first = separators[count - 2], second = separators[count - 1];
    fields.text = mask.substr(0, first);
    fields.save = mask.substr(first + 1, second - first - 1);
    fields.blank = mask.substr(second + 1);
    fields.hasSave = fields.hasBlank = true;
  } else {
    fields.text = mask.substr(0, separators[0]);
    fields.save = mask.substr(separators[0] + 1);
    fields.hasSave = true;
  }
  return fields;
}

}  // namespace

TEditMask::TEditMask(std::u32string_view mask) {
  const MaskFields fields = SplitFields(mask);
  if (fields.hasSave && !fields.save.empty()) saveLiterals_ = fields.save[0] != U'0';
  if (fields.hasBlank && !fields.blank.empty()) blank_ = fields.blank[0];

  TMaskCase charCase = TMaskCase::None;
  const std::u32string_view text = fields.text;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    TMaskPosition position;
    switch (c) {
      case U'!':
        leadingBlanks_ = true;
        continue;
      case U'>':
        charCase = TMaskCase::Upper;
        continue;
      case U'<':
        if (i + 1 < text.size() && text[i + 1] == U'>') {
          charCase = TMaskCase::None;
          ++i;
        } else {
          charCase = TMaskCase::Lower;
        }
        continue;
      case U'\\':
        if (i + 1 >= text.size()) continue;  // a trailing backslash escapes nothing
        position.literal = text[++i];
        break;
      case U'_': position.literal = U' '; break;
      case U'0': position = {false, 0, TMaskClass::Digit, true}; break;
      case U'9': position = {false, 0, TMaskClass::Digit, false}; break;
      case U'#': position = {false, 0, TMaskClass::DigitOrSign, false}; break;
      case U'L': position = {false, 0, TMaskClass::Letter, true}; break;
      case U'l': position = {false, 0, TMaskClass::Letter, false}; break;
      case U'A': position = {false, 0, TMaskClass::LetterOrDigit, true}; break;
      case U'a': position = {false, 0, TMaskClass::LetterOrDigit, false}; break;
      case U'C': position = {false, 0, TMaskClass::Any, true}; break;
      case U'c': position = {false, 0, TMaskClass::Any, false}; break;
      default: position.literal = c; break;
    }
    position.charCase = charCase;
    positions_.push_back(position);
  }
}

char32_t TEditMask::Accept(std::size_t index, char32_t c) const {
  if (index >= positions_.size()) return 0;
  const TMaskPosition& position = positions_[index];
  if (position.isLiteral || !Fits(position.cls, c)) return 0;
  switch (position.charCase) {
    case TMaskCase::Upper: return AnsiUpperCharOf(c);
    case TMaskCase::Lower: return AnsiLowerCharOf(c);
    case TMaskCase::None: break;
  }
  return c;
}

TMaskedText::TMaskedText(TEditMask mask) : mask_(std::move(mask)), cells_(mask_.Length(), 0) {
  Clear();
}

void TMaskedText::Clear() {
  for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i] = IsSlot(i) ? 0 : mask_.At(i).literal;
  cursor_ = selStart_ = selLength_ = 0;
}

std::u32string TMaskedText::DisplayText() const {
  std::u32string out;
  out.reserve(cells_.size());
  for (char32_t cell : cells_) out.push_back(cell ? cell : mask_.Blank());
  return out;
}

std::u32string TMaskedText::StoredText() const {
  std::vector<char32_t> cells = cells_;
  // Justify each run of optional positions: blanks first under "!", last otherwise. A run takes
  // positions of one class and case only, so no character lands where it would not be accepted.
  for (std::size_t i = 0; i < cells.size();) {
    if (!IsSlot(i) || mask_.At(i).required) {
      ++i;
      continue;
    }
    const TMaskPosition& first = mask_.At(i);
    std::size_t end = i;
    while (end < cells.size() && IsSlot(end) && !mask_.At(end).required && mask_.At(end).cls == first.cls &&
           mask_.At(end).charCase == first.charCase)
      ++end;
    std::u32string filled;
    for (std::size_t k = i; k < end; ++k)
      if (cells[k]) filled.push_back(cells[k]);
    const std::size_t blanks = (end - i) - filled.size();
    const std::size_t start = mask_.LeadingBlanks() ? i + blanks : i;
    for (std::size_t k = i; k < end; ++k) cells[k] = 0;
    for (std::size_t k = 0; k < filled.size(); ++k) cells[start + k] = filled[k];
    i = end;
  }
  std::u32string out;
  out.reserve(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (!IsSlot(i)) {
      if (mask_.SavesLiterals()) out.push_back(cells[i]);
    } else {
      out.push_back(cells[i] ? cells[i] : U' ');
    }
  }
  return out;
}

void TMaskedText::SetStoredText(std::u32string_view value) {
  Clear();
  std::size_t slots = 0;
  for (std::size_t i = 0; i < cells_.size(); ++i) slots += IsSlot(i);

  bool laidOut;
  if (mask_.SavesLiterals()) {
    laidOut = value.size() == cells_.size();
    for (std::size_t i = 0; laidOut && i < cells_.size(); ++i)
      laidOut = IsSlot(i) || value[i] == cells_[i];
  } else {
    laidOut = value.size() == slots;
  }

  if (laidOut) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      if (!IsSlot(i)) {
        from += mask_.SavesLiterals();
        continue;
      }
      const char32_t c = value[from++];
      cells_[i] = c == U' ' ? 0 : mask_.Accept(i, c);
    }
  } else if (mask_.LeadingBlanks()) {
    PourBackwards(value);
  } else {
    Pour(0, value);
  }
}

bool TMaskedText::IsBlank() const {
  for (std::size_t i = 0; i < cells_.size(); ++i)
    if (IsSlot(i) && cells_[i]) return false;
  return true;
}

int TMaskedText::FirstMissingRequired() const {
  for (std::size_t i = 0; i < cells_.size(); ++i)
    if (IsSlot(i) && mask_.At(i).required && !cells_[i]) return static_cast<int>(i);
  return -1;
}

void TMaskedText::SetSelection(std::size_t start, std::size_t length) {
  start = std::min(start, cells_.size());
  length = std::min(length, cells_.size() - start);
  selStart_ = start;
  selLength_ = length;
  cursor_ = start + length;
}

std::size_t TMaskedText::NextSlot(std::size_t index) const {
  while (index < cells_.size() && !IsSlot(index)) ++index;
  return index;
}

bool TMaskedText::ClearSelection() {
  if (selLength_ == 0) return false;
  for (std::size_t i = selStart_; i < selStart_ + selLength_; ++i)
    if (IsSlot(i)) cells_[i] = 0;
  cursor_ = selStart_;
  selLength_ = 0;
  return true;
}

bool TMaskedText::Type(char32_t c) {
  const bool cleared = ClearSelection();
  std::size_t pos = cursor_;

  // A literal typed where literals stand moves past it, as the user reads the punctuation.
  for (std::size_t i = pos; i < cells_.size() && !IsSlot(i); ++i) {
    if (cells_[i] == c) {
      cursor_ = NextSlot(i + 1);
      selStart_ = cursor_;
      return true;
    }
  }
  pos = NextSlot(pos);
  if (pos >= cells_.size()) {
    selStart_ = cursor_;
    return cleared;
  }

  const char32_t value = mask_.Accept(pos, c);
  // A space blanks an optional position; anything else that does not fit is refused.
  if (!value && (c != U' ' || mask_.At(pos).required)) {
    // The literal that closes a run of optional positions ends the run early ("1/2/2020" in a date).
    for (std::size_t i = pos; i < cells_.size(); ++i) {
      if (IsSlot(i)) {
        if (mask_.At(i).required) break;
        continue;
      }
      if (cells_[i] != c) break;
      cursor_ = selStart_ = NextSlot(i + 1);
      return true;
    }
    // The cursor skips literals after each character, so the punctuation typed next is already behind it.
    const bool literalBehind = pos > 0 && !IsSlot(pos - 1) && cells_[pos - 1] == c;
    selStart_ = cursor_;
    return cleared || literalBehind;
  }
  cells_[pos] = value;
  cursor_ = NextSlot(pos + 1);
  selStart_ = cursor_;
  return true;
}

bool TMaskedText::Backspace() {
  if (ClearSelection()) return true;
  std::size_t pos = cursor_;
  while (pos > 0 && !IsSlot(pos - 1)) --pos;
  if (pos == 0) return false;
  --pos;
  cells_[pos] = 0;
  cursor_ = selStart_ = pos;
  return true;
}

bool TMaskedText::Delete() {
  if (ClearSelection()) return true;
  const std::size_t pos = NextSlot(cursor_);
  if (pos >= cells_.size()) return false;
  cells_[pos] = 0;
  cursor_ = selStart_ = pos;
  return true;
}

bool TMaskedText::Paste(std::u32string_view text) {
  const bool cleared = ClearSelection();
  if (text.empty()) return cleared;
  const std::vector<char32_t> before = cells_;
  const std::size_t end = Pour(cursor_, text);
  cursor_ = selStart_ = NextSlot(end);
  return cleared || cells_ != before;
}

std::size_t TMaskedText::Pour(std::size_t index, std::u32string_view text) {
  std::size_t lastWritten = index;
  for (char32_t c : text) {
    if (index >= cells_.size()) break;
    // A literal of the value meets the same literal of the mask, possibly a few literals on.
    bool matchedLiteral = false;
    for (std::size_t i = index; i < cells_.size() && !IsSlot(i); ++i) {
      if (cells_[i] == c) {
        index = i + 1;
        matchedLiteral = true;
        break;
      }
    }
    if (matchedLiteral) continue;
    index = NextSlot(index);
    if (index >= cells_.size()) break;
    if (const char32_t value = mask_.Accept(index, c)) {
      cells_[index++] = value;
      lastWritten = index;
    }
    // Anything else, spaces between groups included, fits nowhere here and is dropped.
  }
  return lastWritten;
}

void TMaskedText::PourBackwards(std::u32string_view text) {
  std::size_t index = cells_.size();  // one past the position to fill next
  for (auto it = text.rbegin(); it != text.rend() && index > 0; ++it) {
    const char32_t c = *it;
    bool matchedLiteral = false;
    for (std::size_t i = index; i > 0 && !IsSlot(i - 1); --i) {
      if (cells_[i - 1] == c) {
        index = i - 1;
        matchedLiteral = true;
        break;
      }
    }
    if (matchedLiteral) continue;
    while (index > 0 && !IsSlot(index - 1)) --index;
    if (index == 0) break;
    if (const char32_t value = mask_.Accept(index - 1, c)) {
      cells_[--index] = value;
    }
  }
}
