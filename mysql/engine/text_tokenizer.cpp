/*
 * Splits text into tokens, one per call, consuming them from the front of the caller's view or
 * string. Spaces and tabs before a token are skipped. A quoted string is kept with its quotes, and
 * a backslash escapes the next character. A listed punctuation character, space or line break
 * stands alone. Anything else forms a word that runs up to the next such character, quote or tab.
 */
#include "mysql/engine/text_tokenizer.h"

namespace {

bool IsSingleCharToken(char c) {
  switch (c) {
    case ' ': case '\n': case '\r': case '@': case '`': case '\\':
    case '.': case ':': case ';': case ',': case '+': case '-': case '<': case '>':
    case '/': case '*': case '%': case '^': case '=': case '(': case ')': case '[':
    case ']': case '|': case '&': case '~': case '#': case '$': case '{': case '}':
    case '!': case '?':
      return true;
    default:
      return false;
  }
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string_view NextTextToken(std::string_view& text) {
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  if (start == text.size()) {
    // When only blanks remain, the text is emptied and the token is empty.
    text = {};
    return {};
  }
  const char first = text[start];
  std::size_t end = start + 1;
  if (IsQuote(first)) {
    while (end < text.size() && text[end] != first) end += text[end] == '\\' ? 2 : 1;
    end = end < text.size() ? end + 1 : text.size();
  } else if (!IsSingleCharToken(first)) {
    // A tab ends a word too, so a parameter name followed by a tab stays a name.
    while (end < text.size() && !IsSingleCharToken(text[end]) && !IsQuote(text[end]) &&
           text[end] != '\t') {
      ++end;
    }
  }
  const std::string_view token = text.substr(start, end - start);
  text.remove_prefix(end);
  return token;
}

std::string NextTextToken(std::string& text) {
  std::string_view rest = text;
  std::string token(NextTextToken(rest));
  // The consumed length is what the view gave up: the original size minus what remains.
  text.erase(0, text.size() - rest.size());
  return token;
}
