/*
 * Finds the local file names a SQL text may ask the server to load. TScanner turns the text into
 * tokens, skipping blanks and comments: upper-cased words, decoded string literals, semicolons,
 * and single other characters. LocalInfileNames pulls tokens one by one and matches each
 * statement's leading tokens against LOAD DATA|XML [LOW_PRIORITY|CONCURRENT] LOCAL INFILE
 * 'literal'. A semicolon starts a new statement; once the head stops fitting, the rest of the
 * statement is skipped. Quoted text is consumed whole, so a semicolon inside it never splits a
 * statement.
 */
#include "mysql/client/local_infile.h"

#include <cstddef>
#include <optional>

namespace {

struct TToken {
  enum Kind { Word, Literal, Semicolon, Other } kind;
  std::string text;  // upper-cased word, or the decoded literal
};

// Bytes at or above 0x80 count as word characters, so multi-byte UTF-8 text stays inside one word.
bool IsWordChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c >= 0x80;
}

// Reads SQL text token by token, skipping blanks and comments.
class TScanner {
 public:
  TScanner(std::string_view sql, bool backslashEscapes) : sql_(sql), backslashEscapes_(backslashEscapes) {}

  std::optional<TToken> Next() {
    SkipBlanksAndComments();
    if (pos_ >= sql_.size()) return std::nullopt;
    const unsigned char c = static_cast<unsigned char>(sql_[pos_]);
    if (c == ';') {
      ++pos_;
      return TToken{TToken::Semicolon, ";"};
    }
    // Single and double quotes both give a Literal, so "a.txt" names a file just as 'a.txt' does.
    if (c == '\'' || c == '"') return TToken{TToken::Literal, ReadLiteral(static_cast<char>(c))};
    if (c == '`') {
      // A backquoted name is read to its closing backquote, so quotes or semicolons inside it are
      // not seen. Its token is Other, which never fits the pattern.
      ReadLiteral('`');
      return TToken{TToken::Other, "`"};
    }
    if (IsWordChar(c)) {
      std::string word;
      while (pos_ < sql_.size() && IsWordChar(static_cast<unsigned char>(sql_[pos_]))) {
        char w = sql_[pos_++];
        // Words are upper-cased so keyword matching ignores case: "load data" fits like "LOAD
        // DATA".
        if (w >= 'a' && w <= 'z') w = static_cast<char>(w - 'a' + 'A');
        word += w;
      }
      return TToken{TToken::Word, word};
    }
    // Any other character becomes a one-character Other token.
    ++pos_;
    return TToken{TToken::Other, std::string(1, static_cast<char>(c))};
  }

 private:
  void SkipBlanksAndComments() {
    while (pos_ < sql_.size()) {
      const char c = sql_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (c == '#' || (c == '-' && At(pos_ + 1) == '-' && IsBlankOrEnd(pos_ + 2))) {
        while (pos_ < sql_.size() && sql_[pos_] != '\n') ++pos_;
      } else if (c == '/' && At(pos_ + 1) == '*') {
        const std::size_t end = sql_.find("*/", pos_ + 2);
        pos_ = end == std::string_view::npos ? sql_.size() : end + 2;
      } else {
        return;
      }
    }
  }

  // Returns '\0' past the end, so lookahead near the end needs no bounds check.
  char At(std::size_t i) const { return i < sql_.size() ? sql_[i] : '\0'; }
  bool IsBlankOrEnd(std::size_t i) const {
    if (i >= sql_.size()) return true;
    const char c = sql_[i];
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  }

  // From the opening quote to past the closing one (or the end of the text).
  std::string ReadLiteral(char quote) {
    std::string value;
    ++pos_;
    while (pos_ < sql_.size()) {
      const char c = sql_[pos_++];
      // A doubled quote stands for one quote: 'it''s' decodes to it's.
      if (c == quote) {
        if (At(pos_) != quote) return value;
        value += quote;
        ++pos_;
      } else if (c == '\\' && backslashEscapes_ && quote != '`' && pos_ < sql_.size()) {
        // Escapes are decoded only when backslashEscapes is on and never inside backquotes. A
        // backslash at the very end of the text is kept as a plain character.
        const char e = sql_[pos_++];
        switch (e) {
          case '0': value += '\0'; break;
          case 'b': value += '\b'; break;
          case 'n': value += '\n'; break;
          case 'r': value += '\r'; break;
          case 't': value += '\t'; break;
          case 'Z': value += '\x1A'; break;
          // \% and \_ keep their backslash: 'a\%b' decodes to a\%b.
          case '%':
          case '_':
            value += '\\';
            value += e;
            break;
          // Any other escaped character stands for itself: '\q' gives q and '\\' gives one
          // backslash.
          default: value += e;
        }
      } else {
        value += c;
      }
    }
    // An unterminated literal yields everything up to the end of the text.
    return value;
  }

  std::string_view sql_;
  bool backslashEscapes_;
  std::size_t pos_ = 0;
};

}  // namespace

std::vector<std::string> LocalInfileNames(std::string_view sql, bool backslashEscapes) {
  std::vector<std::string> names;
  TScanner scanner(sql, backslashEscapes);
  // The statement's leading tokens, up to its file name literal.
  std::vector<TToken> head;
  // Set once the current statement can no longer be a LOCAL INFILE load; cleared by the next
  // semicolon.
  bool skipToEnd = false;
  while (std::optional<TToken> token = scanner.Next()) {
    if (token->kind == TToken::Semicolon) {
      head.clear();
      skipToEnd = false;
      continue;
    }
    if (skipToEnd) continue;
    head.push_back(*token);
    const auto isWord = [&](std::size_t i, std::string_view word) {
      return head[i].kind == TToken::Word && head[i].text == word;
    };
    const std::size_t n = head.size();
    // Example: LOAD DATA LOCAL INFILE 'a.txt' fits at n=1..3. At n=4 local is 2, so INFILE fits at
    // n=4. At n=5 the Literal is taken as the name "a.txt".
    bool fits = false;
    if (n == 1) fits = isWord(0, "LOAD");
    if (n == 2) fits = isWord(1, "DATA") || isWord(1, "XML");
    if (n == 3) fits = isWord(2, "LOW_PRIORITY") || isWord(2, "CONCURRENT") || isWord(2, "LOCAL");
    if (n >= 4) {
      // Optional priority word, then LOCAL INFILE and the literal.
      const std::size_t local = isWord(2, "LOCAL") ? 2 : 3;
      // With a priority word, local is 3: LOAD DATA CONCURRENT LOCAL INFILE 'f' takes its name at
      // n=6.
      if (n == local + 1) fits = isWord(local, "LOCAL");
      if (n == local + 2) fits = isWord(local + 1, "INFILE");
      if (n == local + 3 && head[local + 2].kind == TToken::Literal) {
        names.push_back(head[local + 2].text);
        // A name ends the statement's match; the remaining tokens up to the semicolon are skipped.
        fits = false;
      }
    }
    if (!fits) skipToEnd = true;
  }
  return names;
}
