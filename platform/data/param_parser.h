// The parameter parser of statement texts: finds the :name markers, replaces each by "?"
// and lists the names in order of appearance.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct TParsedSQL {
  // The text with every marker replaced by "?" and "::" outside quotes reduced to ":".
  std::string Text;
  // One entry per marker, duplicates included.
  std::vector<std::string> ParamNames;
};

// Whether c opens quoted text in a statement: ', " or `.
bool IsSQLQuote(char c);

// The position just past the quoted text opening at open (its closing quote, or the end of
// the text): a backslash escapes the next character (except between backquotes) and a
// doubled quote stands for itself.
std::size_t SkipSQLQuoted(std::string_view text, std::size_t open);

// Quoted text ('...', "..." or `...`, where a backslash escapes the next character and a
// doubled quote stands for itself) holds no markers. A marker is ":" followed by a name
// that runs to the next CR, LF, space, ")", ",", ";" or the end; quotes inside the name
// let it hold those characters, and a name that opens with a quote loses that quote and
// its closing one. A ":" right before such a delimiter, or at the end, is plain text.
TParsedSQL ParseSQLParams(std::string_view text);
