/*
 * Tests a masked text box model: TEditMask parses a mask string of the form "text;save-literals
 * flag;blank character", and TMaskedText holds the filled positions and reports the displayed
 * text, the stored text and the cursor. Each test builds a new box, usually through Play, which
 * replays keystrokes, and then compares DisplayText, StoredText and Cursor with expected strings.
 * The display shows blank positions with the mask's blank character, while the stored text keeps
 * them as spaces and holds literals only when the second field is 1. Narrow turns results into
 * plain strings for the comparisons and the failure labels.
 */
#include "widgets/edit_mask.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// These masks share the ";1;_" tail, so literals are saved and "_" is the blank; kPhone and kDate
// start with "!", which the cases below show right-aligns a short field in the stored text.
constexpr std::u32string_view kCnpj = U"00.000.000/0000-00;1;_";
constexpr std::u32string_view kCep = U"00.000-000;1;_";
constexpr std::u32string_view kCpf = U"000.000.000-00;1;_";
constexpr std::u32string_view kPhone = U"!\\(99\\)0000-0000;1;_";
constexpr std::u32string_view kDate = U"!99/99/0000;1;_";

// Code points below 0x80 map to their char and everything else maps to '?', so non-ASCII results
// cannot be told apart through it; the case test compares u32strings directly for that reason.
std::string Narrow(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Plays keys into a fresh box: \b is Backspace, \x7f is Delete, anything else is typed.
TMaskedText Play(std::u32string_view mask, std::u32string_view keys) {
  // Each call starts from an empty box, so no case inherits contents, cursor or selection from
  // another.
  TMaskedText text{TEditMask(mask)};
  for (char32_t key : keys) {
    if (key == U'\b') {
      text.Backspace();
    } else if (key == U'\x7f') {
      text.Delete();
    } else {
      text.Type(key);
    }
  }
  return text;
}

struct TypingCase {
  std::u32string_view mask, keys;
  std::string display, stored;
  // An index into the display text. After a typed character it moves past any literals that
  // follow, so "123" under kCpf leaves it at 4, beyond the dot at 3.
  std::size_t cursor;
};

TEST(EditMask, TypingFillsPositionsSkipsLiteralsAndRefusesWhatDoesNotFit) {
  // Trace of "12345\b\b9" under kCep: the digits fill indexes 0, 1, 3, 4 and 5, skipping the dot
  // at 2, and the cursor ends at 6. The two backspaces clear 5 and then 4, leaving the cursor at
  // 4, and the 9 fills 4 and moves the cursor to 5. In "12a.3x" the letters are refused and the
  // typed dot adds no position of its own.
  const TypingCase cases[] = {
      // the empty box keeps its punctuation, blank positions stored as spaces
      {kCnpj, U"", "__.___.___/____-__", "  .   .   /    -  ", 0},
      {kCnpj, U"12345678000195", "12.345.678/0001-95", "12.345.678/0001-95", 18},
      {kCnpj, U"12a.3x", "12.3__.___/____-__", "12.3  .   /    -  ", 4},
      {kCnpj, U"12.345.678/0001-95", "12.345.678/0001-95", "12.345.678/0001-95", 18},
      {kCnpj, U"123456780001959", "12.345.678/0001-95", "12.345.678/0001-95", 18},
      {kCep, U"60000000", "60.000-000", "60.000-000", 10},
      {kCep, U"", "__.___-___", "  .   -   ", 0},
      {kCpf, U"12345678909", "123.456.789-09", "123.456.789-09", 14},
      {kCpf, U"123", "123.___.___-__", "123.   .   -  ", 4},
      {kPhone, U"", "(__)____-____", "(  )    -    ", 0},
      {kPhone, U"8532221111", "(85)3222-1111", "(85)3222-1111", 13},
      {kPhone, U"(85)3222-1111", "(85)3222-1111", "(85)3222-1111", 13},
      // one digit of the optional area code: under "!" its blank goes first
      {kPhone, U"8)32221111", "(8_)3222-1111", "( 8)3222-1111", 13},
      {kDate, U"01022020", "01/02/2020", "01/02/2020", 10},
      {kDate, U"1/2/2020", "1_/2_/2020", " 1/ 2/2020", 10},
      {kDate, U"", "__/__/____", "  /  /    ", 0},
      // backspace jumps back over literals; delete clears the position under the cursor
      {kCnpj, U"123\b", "12.___.___/____-__", "12.   .   /    -  ", 3},
      {kCnpj, U"123\b\b", "1_.___.___/____-__", "1 .   .   /    -  ", 1},
      {kCnpj, U"\b\b", "__.___.___/____-__", "  .   .   /    -  ", 0},
      {kPhone, U"85\b\b\b", "(__)____-____", "(  )    -    ", 1},
      {kCep, U"12345\b\b9", "12.39_-___", "12.39 -   ", 5},
      {kCep, U"12\x7f", "12.___-___", "12.   -   ", 3},
  };
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(Narrow(std::u32string(c.mask)) + " keys " + Narrow(std::u32string(c.keys)));
    const TMaskedText text = Play(c.mask, c.keys);
    EXPECT_EQ(Narrow(text.DisplayText()), c.display);
    EXPECT_EQ(Narrow(text.StoredText()), c.stored);
    EXPECT_EQ(text.Cursor(), c.cursor);
  }
}

TEST(EditMask, CaseSwitchesAndCharacterClasses) {
  struct Case {
    std::u32string_view mask, keys;
    std::u32string display;
  };
  // In these masks ">" upper-cases the letters that follow, "<" lower-cases them and "<>" stops
  // the change. L takes letters only, A letters and digits, and # also takes "+" and "-". C and c
  // take any character, but only c accepts a space, which leaves that position blank.
  const Case cases[] = {
      {U">LL<ll<>ll", U"abCDeF", U"ABcdeF"},
      {U">LL", U"1çã", U"ÇÃ"},          // digits refused, accented letters folded
      {U"LLL", U"a1b", U"ab_"},
      {U"AAA", U"a1-b", U"a1b"},
      {U"###", U"+-5x", U"+-5"},
      {U"CCC", U"-/ ", U"-/_"},          // a space only blanks an optional position
      {U"ccc", U"- /", U"-_/"},
      {U"c_c", U"xy", U"x y"},           // "_" is a literal space, skipped
      {U"0\\00", U"12", U"102"},       // an escaped mask character is a literal
      {U"99;1;*", U"", U"**"},           // the blank character comes from the third field
      {U"00\\;0;1;#", U"12", U"12;#"},   // an escaped separator is part of the mask text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(std::u32string(c.mask)));
    // Compared as u32string because the expected displays hold accented letters, which Narrow
    // would turn into '?'.
    EXPECT_EQ(Play(c.mask, c.keys).DisplayText(), c.display);
  }
}

TEST(EditMask, MaskFieldsDefaultToSavedLiteralsAndUnderscore) {
  const TEditMask bare(U"00-00");
  EXPECT_TRUE(bare.SavesLiterals());
  EXPECT_EQ(bare.Blank(), U'_');
  EXPECT_FALSE(bare.LeadingBlanks());
  // Length counts every mask position, literals included: "00-00" has five.
  EXPECT_EQ(bare.Length(), 5u);
  const TEditMask noSave(U"00-00;0");
  EXPECT_FALSE(noSave.SavesLiterals());
  EXPECT_TRUE(TEditMask(U"").IsEmpty());
  // The mask text before the first separator is empty, so the mask is empty whatever the other
  // fields say.
  EXPECT_TRUE(TEditMask(U";1;_").IsEmpty());
  EXPECT_TRUE(TEditMask(kPhone).LeadingBlanks());
  EXPECT_EQ(TEditMask(U"0\\").Length(), 1u);  // a trailing backslash escapes nothing
}

TEST(EditMask, LiteralsLeftOutOfTheStoredValueWhenTheMaskSaysSo) {
  // With 0 in the second field the stored text drops the dot and the dash: five typed digits plus
  // three blanks stored as spaces give eight characters.
  TMaskedText text = Play(U"00.000-000;0;_", U"60000");
  EXPECT_EQ(Narrow(text.DisplayText()), "60.000-___");
  EXPECT_EQ(Narrow(text.StoredText()), "60000   ");
  text.SetStoredText(U"12345678");
  EXPECT_EQ(Narrow(text.DisplayText()), "12.345-678");
  text.SetStoredText(U"12.345-678");  // a formatted value is poured all the same
  EXPECT_EQ(Narrow(text.DisplayText()), "12.345-678");
}

struct StoredCase {
  std::u32string_view mask, value;
  std::string display, stored;
};

TEST(EditMask, StoredValueShownAgainAndReadBackUnchanged) {
  const StoredCase cases[] = {
      {kCnpj, U"12.345.678/0001-95", "12.345.678/0001-95", "12.345.678/0001-95"},
      {kCnpj, U"  .   .   /    -  ", "__.___.___/____-__", "  .   .   /    -  "},
      {kCnpj, U"", "__.___.___/____-__", "  .   .   /    -  "},
      {kCnpj, U"12345678000195", "12.345.678/0001-95", "12.345.678/0001-95"},  // unformatted
      {kCnpj, U"12.345", "12.345.___/____-__", "12.345.   /    -  "},
      {kCep, U"60.000-000", "60.000-000", "60.000-000"},
      {kCpf, U"123.456.789-09", "123.456.789-09", "123.456.789-09"},
      {kPhone, U"(85)3222-1111", "(85)3222-1111", "(85)3222-1111"},
      {kPhone, U"( 8)3222-1111", "(_8)3222-1111", "( 8)3222-1111"},
      {kPhone, U"(  )3222-1111", "(__)3222-1111", "(  )3222-1111"},
      // a value without the layout is right-aligned under "!"
      {kPhone, U"3222-1111", "(__)3222-1111", "(  )3222-1111"},
      {kPhone, U"85 32221111", "(85)3222-1111", "(85)3222-1111"},
      {kDate, U"01/02/2020", "01/02/2020", "01/02/2020"},
      {kDate, U" 1/ 2/2020", "_1/_2/2020", " 1/ 2/2020"},
      // a laid-out value keeps its positions; a character of the wrong class leaves its position blank
      {kCep, U"6a.000-000", "6_.000-000", "6 .000-000"},
      {kCep, U"60.0x0-000", "60.0_0-000", "60.0 0-000"},
  };
  for (const StoredCase& c : cases) {
    SCOPED_TRACE(Narrow(std::u32string(c.mask)) + " value '" + Narrow(std::u32string(c.value)) + "'");
    TMaskedText text{TEditMask(c.mask)};
    text.SetStoredText(c.value);
    EXPECT_EQ(Narrow(text.DisplayText()), c.display);
    EXPECT_EQ(Narrow(text.StoredText()), c.stored);
    // Pouring the stored text into a second box must give it back unchanged, so every stored value
    // these cases produce has to survive a second pass.
    TMaskedText again{TEditMask(c.mask)};
    again.SetStoredText(text.StoredText());
    EXPECT_EQ(again.StoredText(), text.StoredText());
  }
}

TEST(EditMask, PasteFormattedAndUnformattedValuesAtTheCursorOrOverASelection) {
  struct Case {
    std::u32string_view mask, before;
    std::size_t selStart, selLength;
    std::u32string_view pasted;
    std::string display;
    std::size_t cursor;
  };
  // The cursor ends just after the last filled position. A selection of 11 and 4 covers "0001":
  // the paste blanks all four, puts the 1 at 11 and leaves the cursor at 12. Pasting at 4 in
  // kPhone starts after the area code, which stays blank.
  const Case cases[] = {
      {kCnpj, U"", 0, 0, U"12.345.678/0001-95", "12.345.678/0001-95", 18},
      {kCnpj, U"", 0, 0, U"12345678000195", "12.345.678/0001-95", 18},
      {kCnpj, U"", 0, 0, U" 12.345.678/0001-95\n", "12.345.678/0001-95", 18},
      {kCnpj, U"12345678000195", 0, 18, U"99", "99.___.___/____-__", 3},
      {kCnpj, U"12345678000195", 11, 4, U"1", "12.345.678/1___-95", 12},
      {kPhone, U"", 0, 0, U"(85) 3222-1111", "(85)3222-1111", 13},
      {kPhone, U"", 4, 0, U"32221111", "(__)3222-1111", 13},
      {kCep, U"", 0, 0, U"abc", "__.___-___", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(std::u32string(c.mask)) + " paste '" + Narrow(std::u32string(c.pasted)) + "'");
    TMaskedText text = Play(c.mask, c.before);
    text.SetSelection(c.selStart, c.selLength);
    text.Paste(c.pasted);
    EXPECT_EQ(Narrow(text.DisplayText()), c.display);
    EXPECT_EQ(text.Cursor(), c.cursor);
    EXPECT_EQ(text.SelLength(), 0u);
  }
}

TEST(EditMask, SelectionOverLiteralsClearsOnlyInputPositions) {
  TMaskedText text = Play(kCnpj, U"12345678000195");
  // Indexes 1 to 5 hold 2, a dot, 3, 4 and 5. Typing 9 fills index 1, blanks 3 to 5 and keeps the
  // dot, so the cursor lands at 3, past the dot.
  text.SetSelection(1, 5);  // "2.345"
  EXPECT_TRUE(text.Type(U'9'));
  EXPECT_EQ(Narrow(text.DisplayText()), "19.___.678/0001-95");
  EXPECT_EQ(text.Cursor(), 3u);

  text.SetSelection(0, 18);
  EXPECT_TRUE(text.Backspace());
  EXPECT_TRUE(text.IsBlank());
  EXPECT_EQ(Narrow(text.DisplayText()), "__.___.___/____-__");

  text = Play(kCnpj, U"12345678000195");
  // Indexes 10 to 15 are the slash, "0001" and the dash, so Delete blanks only the four digits.
  text.SetSelection(10, 6);
  EXPECT_TRUE(text.Delete());
  EXPECT_EQ(Narrow(text.StoredText()), "12.345.678/    -95");
  // a refused character over a selection still clears it, as the user replaced the selection
  text.SetSelection(0, 2);
  EXPECT_TRUE(text.Type(U'x'));
  EXPECT_EQ(Narrow(text.DisplayText()), "__.345.678/____-95");
}

TEST(EditMask, RefusedKeysLeaveTextAndCursorAlone) {
  TMaskedText full = Play(kCep, U"60000000");
  EXPECT_FALSE(full.Type(U'1'));  // no position left
  EXPECT_EQ(Narrow(full.DisplayText()), "60.000-000");
  TMaskedText empty{TEditMask(kCep)};
  EXPECT_FALSE(empty.Type(U'a'));
  EXPECT_FALSE(empty.Backspace());
  EXPECT_EQ(empty.Cursor(), 0u);
  EXPECT_FALSE(empty.Paste(U""));
  // Index 10 is the end of the ten-character CEP display, so nothing lies under the cursor to
  // delete.
  empty.SetCursor(10);
  EXPECT_FALSE(empty.Delete());
  empty.SetSelection(50, 50);  // clamped to the text
  // The start is clamped to 10, the text length, and the length to 0.
  EXPECT_EQ(empty.SelStart(), 10u);
  EXPECT_EQ(empty.SelLength(), 0u);
}

TEST(EditMask, RequiredPositionsReportTheFirstOneLeftBlank) {
  // Reports the display index of the first required position left blank, or -1 if there is none.
  // With thirteen CNPJ digits, only the last position, at index 17, is missing.
  EXPECT_EQ(Play(kCnpj, U"").FirstMissingRequired(), 0);
  EXPECT_EQ(Play(kCnpj, U"1234567800019").FirstMissingRequired(), 17);
  EXPECT_EQ(Play(kCnpj, U"12345678000195").FirstMissingRequired(), -1);
  EXPECT_EQ(Play(kPhone, U")32221111").FirstMissingRequired(), -1);  // the area code is optional
  // Day and month use optional 9 positions, so the first required blank is the year at index 6.
  // IsBlank is still true because no position holds anything.
  EXPECT_EQ(Play(kDate, U"").FirstMissingRequired(), 6);
  EXPECT_TRUE(Play(kDate, U"").IsBlank());
  EXPECT_FALSE(Play(kDate, U"1").IsBlank());
}

}  // namespace
