// Input masks for edit boxes, without any toolkit: the parsed mask and the text being edited
// under it (typing, backspace, delete, paste, selections), as plain Unicode characters.
//
// A mask is "text;save;blank": the mask text, then "0" when literal characters are left out of
// the stored value (anything else keeps them; "1" when absent), then the character shown in a
// blank position ("_" when absent). In the mask text:
//   0 digit, required        9 digit, optional        # digit, + or -, optional
//   L letter, required       l letter, optional
//   A letter or digit, req.  a letter or digit, opt.
//   C any character, req.    c any character, optional
//   > upper case from here   < lower case from here   <> no case conversion from here
//   \ the next character is a literal
//   ! (leading) blank optional positions are moved to the start of their run in the stored text
//   _ a literal space; any other character is a literal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class TMaskCase { None, Upper, Lower };

enum class TMaskClass { Digit, DigitOrSign, Letter, LetterOrDigit, Any };

struct TMaskPosition {
  bool isLiteral = true;
  char32_t literal = 0;  // for a literal position
  TMaskClass cls = TMaskClass::Any;
  bool required = false;
  TMaskCase charCase = TMaskCase::None;
};

class TEditMask {
 public:
  TEditMask() = default;
  // An empty mask text gives an empty mask (IsEmpty), meaning free text.
  explicit TEditMask(std::u32string_view mask);

  bool IsEmpty() const { return positions_.empty(); }
  std::size_t Length() const { return positions_.size(); }
  const TMaskPosition& At(std::size_t index) const { return positions_[index]; }
  bool SavesLiterals() const { return saveLiterals_; }
  char32_t Blank() const { return blank_; }
  bool LeadingBlanks() const { return leadingBlanks_; }

  // The character as it goes into the position (case applied), or 0 when it does not fit.
  char32_t Accept(std::size_t index, char32_t c) const;

 private:
  std::vector<TMaskPosition> positions_;
  bool saveLiterals_ = true;
  char32_t blank_ = U'_';
  bool leadingBlanks_ = false;
};

// The text of one edit box under a mask: one cell per mask position, a cursor and a selection.
// Every editing call leaves the cursor on a position the next typed character can use.
class TMaskedText {
 public:
  explicit TMaskedText(TEditMask mask);

  const TEditMask& Mask() const { return mask_; }

  // Blank positions show the mask's blank character.
  std::u32string DisplayText() const;
  // Literals in place (or left out when the mask does not save them), blank positions as spaces;
  // under "!" the blanks of each run of optional positions come first.
  std::u32string StoredText() const;
  // Shows a stored value: position by position when it has the mask's layout, otherwise its
  // characters are poured into the positions as a paste would (right-aligned under "!").
  void SetStoredText(std::u32string_view value);
  void Clear();

  // True when no position holds a character.
  bool IsBlank() const;
  // The first required position left blank, or -1 when all are filled.
  int FirstMissingRequired() const;

  std::size_t Cursor() const { return cursor_; }
  std::size_t SelStart() const { return selStart_; }
  std::size_t SelLength() const { return selLength_; }
  // Cursor and selection as the box reports them (clamped to the text).
  void SetSelection(std::size_t start, std::size_t length);
  void SetCursor(std::size_t pos) { SetSelection(pos, 0); }

  // Each returns whether the text changed or the cursor moved as asked; a refused key changes nothing.
  bool Type(char32_t c);
  bool Backspace();
  bool Delete();
  bool Paste(std::u32string_view text);

 private:
  bool IsSlot(std::size_t index) const { return !mask_.At(index).isLiteral; }
  // The first input position at or after index, or Length() when none is left.
  std::size_t NextSlot(std::size_t index) const;
  bool ClearSelection();
  // Writes characters from index on, skipping literals and dropping characters that fit nowhere.
  // Returns the position after the last character written.
  std::size_t Pour(std::size_t index, std::u32string_view text);
  void PourBackwards(std::u32string_view text);

  TEditMask mask_;
  std::vector<char32_t> cells_;  // 0 for a blank input position; the literal for a literal one
  std::size_t cursor_ = 0;
  std::size_t selStart_ = 0;
  std::size_t selLength_ = 0;
};
