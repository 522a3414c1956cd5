/*
 * Rewrites statement text for positional binding. ParseSQLParams walks the text once and copies
 * quoted sections whole through SkipSQLQuoted. It turns each :name marker into "?" and passes the
 * name through NameOf into ParamNames. For example, "x = :id and y = '::z'" becomes "x = ? and y =
 * '::z'" with names ["id"].
 */
#include "platform/data/param_parser.h"

namespace {

// These characters end a marker's name; a colon directly followed by one of them stays plain text.
bool EndsName(char c) {
  return c == '\r' || c == '\n' || c == ' ' || c == ')' || c == ',' || c == ';';
}

// The name as written after the colon: a leading quote and its closing quote go.
std::string NameOf(std::string_view written) {
  if (written.empty() || !IsSQLQuote(written.front())) return std::string(written);
  const char quote = written.front();
  std::string_view inner = written.substr(1);
  const std::size_t close = inner.find(quote);
  // With no closing quote, the name keeps everything after the opening one.
  if (close == std::string_view::npos) return std::string(inner);
  return std::string(inner.substr(0, close)) + std::string(inner.substr(close + 1));
}

}  // namespace

bool IsSQLQuote(char c) { return c == '\'' || c == '"' || c == '`'; }

std::size_t SkipSQLQuoted(std::string_view text, std::size_t open) {
  const char quote = text[open];
  std::size_t i = open + 1;
  while (i < text.size()) {
    const char c = text[i];
    // Stepping two may pass the end; the loop then stops and returns the text size, just as for an
    // unclosed quote.
    if (c == '\\' && quote != '`') {
      i += 2;
      continue;
    }
    ++i;
    if (c == quote) {
      // A doubled quote stands for itself and the section goes on.
      if (i < text.size() && text[i] == quote) {
        ++i;
        continue;
      }
      return i;
    }
  }
  return text.size();
}

TParsedSQL ParseSQLParams(std::string_view text) {
  TParsedSQL parsed;
  parsed.Text.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (IsSQLQuote(c)) {
      const std::size_t end = SkipSQLQuoted(text, i);
      parsed.Text.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    if (c != ':') {
      parsed.Text += c;
      ++i;
      continue;
    }
    // Outside quotes "::" yields a single ":", so "a::int" stays a cast rather than becoming a
    // marker.
    if (i + 1 < text.size() && text[i + 1] == ':') {
      parsed.Text += ':';
      i += 2;
      continue;
    }
    if (i + 1 >= text.size() || EndsName(text[i + 1])) {
      parsed.Text += ':';
      ++i;
      continue;
    }
    // The name: quotes inside it let it run over delimiters.
    std::size_t end = i + 1;
    while (end < text.size() && !EndsName(text[end])) {
      end = IsSQLQuote(text[end]) ? SkipSQLQuoted(text, end) : end + 1;
    }
    parsed.ParamNames.push_back(NameOf(text.substr(i + 1, end - i - 1)));
    parsed.Text += '?';
    i = end;
  }
  return parsed;
}
