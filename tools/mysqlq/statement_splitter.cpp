/*
 * Splits SQL text into statements in one forward scan that tracks where the current statement
 * starts and whether it has content yet. At each position it tries a DELIMITER line, then quotes,
 * then comments, then the delimiter. A DELIMITER line changes the delimiter for the rest of the
 * text.
 */
#include "tools/mysqlq/statement_splitter.h"

#include <cctype>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// "DELIMITER x" at the start of a statement: the new delimiter, else empty.
std::string_view DelimiterCommand(std::string_view line) {
  constexpr std::string_view keyword = "delimiter";
  // The keyword must be followed by a blank, so "DELIMITER" alone or "delimiters;" gives empty.
  if (line.size() <= keyword.size() || !IsBlank(line[keyword.size()])) return {};
  for (std::size_t i = 0; i < keyword.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != keyword[i]) return {};
  std::string_view rest = Trim(line.substr(keyword.size()));
  const std::size_t blank = rest.find_first_of(" \t");
  // Only the first word is taken: "DELIMITER // x" gives "//".
  return rest.substr(0, blank);
}

}  // namespace

std::vector<std::string> SplitStatements(std::string_view text) {
  std::vector<std::string> statements;
  std::string delimiter = ";";
  std::size_t start = 0;    // where the current statement begins
  bool hasContent = false;  // seen something besides blanks and comments
  std::size_t i = 0;

  auto finish = [&](std::size_t end) {
    // Pieces that hold only blanks or comments are dropped; a kept piece is trimmed at both ends
    // but keeps its inner comments.
    if (hasContent) statements.emplace_back(Trim(text.substr(start, end - start)));
    hasContent = false;
  };

  while (i < text.size()) {
    const char c = text[i];
    // DELIMITER is the client's own command, taken where a statement begins.
    if (!hasContent && !IsBlank(c)) {
      const std::size_t lineEnd = text.find('\n', i);
      const std::string_view line =
          text.substr(i, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - i);
      const std::string_view newDelimiter = DelimiterCommand(Trim(line));
      if (!newDelimiter.empty()) {
        delimiter = std::string(newDelimiter);
        // The whole DELIMITER line is consumed, and start moves past it so none of it reaches the
        // next statement.
        i = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
        start = i;
        continue;
      }
    }
    if (c == '\'' || c == '"' || c == '`') {
      hasContent = true;
      ++i;
      while (i < text.size() && text[i] != c) {
        // A quote that never closes takes the rest of the text into the current statement.
        if (text[i] == '\\' && c != '`') ++i;  // backslash escapes inside string literals
        ++i;
      }
      ++i;
      continue;
    }
    // "--" is a comment only when a blank, a control character or the end of the text follows it,
    // so "a--b" stays ordinary text.
    if (c == '#' ||
        (c == '-' && text.substr(i, 2) == "--" &&
         (i + 2 >= text.size() || IsBlank(text[i + 2]) || std::iscntrl(static_cast<unsigned char>(text[i + 2]))))) {
      const std::size_t end = text.find('\n', i);
      i = end == std::string_view::npos ? text.size() : end + 1;
      continue;
    }
    if (c == '/' && text.substr(i, 2) == "/*") {
      // Executable comments (/*! ... */) are statements' text for the server.
      if (text.substr(i, 3) == "/*!") hasContent = true;
      const std::size_t end = text.find("*/", i + 2);
      i = end == std::string_view::npos ? text.size() : end + 2;
      continue;
    }
    // This test runs only after quotes and comments are skipped, so a delimiter inside them never
    // ends a statement.
    if (text.compare(i, delimiter.size(), delimiter) == 0) {
      finish(i);
      i += delimiter.size();
      start = i;
      continue;
    }
    if (!IsBlank(c)) hasContent = true;
    ++i;
  }
  finish(text.size());
  return statements;
}
