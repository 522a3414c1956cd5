/*
 * A hand-written SQL tokenizer, and the table lookup TableNameFromSQL built on it. Scanner wraps
 * the text and a reference to the caller's position, so each step moves the caller's index
 * directly. Scan gathers characters into a word until a delimiter, quote, dot, comment or end of
 * text, then Classify maps the upper-cased word to a token kind. Classify looks ahead with
 * TakeWord for two-word keywords and restores the position when the lookahead fails.
 * TableNameFromSQL calls NextSQLToken until it reaches the FROM at parenthesis depth 0. It keeps
 * that depth itself, because the scanner skips parentheses silently. It then takes the next name
 * and any dotted parts after it.
 */
#include "mysql/engine/sql_scanner.h"

#include <algorithm>

#include "platform/text_case.h"

namespace {

// Marks that no word has started yet.
constexpr std::size_t kUnset = std::string_view::npos;

// Reading past the end gives '\0', so the text ends at its size or at a zero character, and
// lookahead needs no bounds checks.
char At(std::string_view text, std::size_t i) { return i < text.size() ? text[i] : '\0'; }

bool IsDelimiter(char c) {
  // Delimiters end a word and are skipped between tokens; parentheses and commas never become
  // tokens themselves.
  return c == '\n' || c == '\r' || c == ' ' || c == '(' || c == ')' || c == ',' || c == ';';
}

bool IsQuote(char c) { return c == '"' || c == '\'' || c == '`'; }

bool IsOperatorChar(char c) { return c == '<' || c == '=' || c == '>'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Position of the quote closing the one at open (a doubled quote is part of the text), or kUnset.
std::size_t FindClosingQuote(std::string_view text, std::size_t open) {
  const char quote = text[open];
  for (std::size_t i = open + 1; i < text.size() && text[i] != '\0'; ++i) {
    if (text[i] != quote) continue;
    // A doubled quote is skipped as text, so in 'it''s' the close is the last quote.
    if (At(text, i + 1) != quote) return i;
    ++i;
  }
  return kUnset;
}

// Outer quotes removed and doubled quotes reduced; text not starting with a quote is kept.
std::string Unquote(std::string_view text) {
  if (text.empty() || !IsQuote(text[0])) return std::string(text);
  const char quote = text[0];
  std::string result;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == quote) {
      // Text after the first lone closing quote is dropped; for example, 'it''s' becomes it's.
      if (At(text, i + 1) != quote) break;
      ++i;
    }
    result += text[i];
  }
  return result;
}

class Scanner {
 public:
  // pos_ refers to the caller's variable, so the Scanner must not outlive it.
  Scanner(std::string_view sql, std::size_t& position) : sql_(sql), pos_(position) {}

  // With classify off, words come back unclassified (kind FieldName) and nothing after
  // them is consumed: used to peek at the next word without recursion.
  TSQLTokenKind Scan(std::string& token, TSQLTokenKind previous, bool classify);

 private:
  TSQLTokenKind Classify(std::string& token, TSQLTokenKind previous, bool leadingDot);
  bool TakeWord(std::string& token, std::string_view word);
  void SkipArguments();

  std::string_view sql_;
  std::size_t& pos_;
};

TSQLTokenKind Scanner::Scan(std::string& token, TSQLTokenKind previous, bool classify) {
  std::size_t start = kUnset;
  bool leadingDot = false;

  const auto finishWord = [&]() {
    // The word runs from start to the character that ended it, which is not consumed.
    token.assign(sql_.substr(start, pos_ - start));
    if (!classify) return TSQLTokenKind::FieldName;
    const TSQLTokenKind kind = Classify(token, previous, leadingDot);
    // The argument list is skipped only after classifying, so a function name never swallows the
    // tokens after its call.
    if (kind == TSQLTokenKind::Function) SkipArguments();
    return kind;
  };

  for (;;) {
    const char c = At(sql_, pos_);
    if (c == '\0') {
      if (start != kUnset) return finishWord();
      token.clear();
      return TSQLTokenKind::End;
    }
    if (IsDelimiter(c)) {
      // A delimiter right after a word ends that word and stays for the next call; otherwise the
      // whole run is skipped.
      if (start != kUnset) return finishWord();
      while (IsDelimiter(At(sql_, pos_))) ++pos_;
      continue;
    }
    if (IsQuote(c)) {
      // A quote inside a word keeps the word's start, so the token covers the word as written, and
      // Unquote leaves it as it is.
      if (start == kUnset) start = pos_;
      const std::size_t close = FindClosingQuote(sql_, pos_);
      if (close == kUnset) {
        ++pos_;  // an unmatched quote is an ordinary character
        continue;
      }
      token = Unquote(sql_.substr(start, close - start + 1));
      pos_ = close + 1;
      if (leadingDot) return TSQLTokenKind::FieldName;
      // For `db`.`t`, the first name is TableName because "." follows it; the second comes back
      // FieldName through leadingDot.
      return At(sql_, pos_) == '.' ? TSQLTokenKind::TableName : TSQLTokenKind::Value;
    }
    if (c == '.') {
      if (start != kUnset) {
        token.assign(sql_.substr(start, pos_ - start));
        // The position is left on the ".", so the next call sees it and marks a leading dot.
        return TSQLTokenKind::TableName;
      }
      leadingDot = true;
      ++pos_;
      continue;
    }
    if (c == '/' && (At(sql_, pos_ + 1) == '*' || At(sql_, pos_ + 1) == '/')) {
      if (start == kUnset) start = pos_;
      std::size_t end = pos_ + 2;
      if (At(sql_, pos_ + 1) == '*') {
        while (At(sql_, end) != '\0' && !(sql_[end] == '*' && At(sql_, end + 1) == '/')) ++end;
        token.assign(sql_.substr(start, end - start));
        pos_ = At(sql_, end) == '\0' ? end : end + 2;
      } else {
        while (At(sql_, end) != '\0' && sql_[end] != '\r' && sql_[end] != '\n') ++end;
        token.assign(sql_.substr(start, end - start));
        pos_ = end;
      }
      return TSQLTokenKind::Comment;
    }
    // Numbers start only at a word's start, so "a1" stays a name; "1.2.3" is a single Number.
    if (start == kUnset && IsDigit(c)) {
      start = pos_;
      while (IsDigit(At(sql_, pos_)) || At(sql_, pos_) == '.') ++pos_;
      token.assign(sql_.substr(start, pos_ - start));
      return TSQLTokenKind::Number;
    }
    if (start == kUnset && IsOperatorChar(c)) {
      // A run such as "<>" or ">=" becomes one Operator token.
      start = pos_;
      while (IsOperatorChar(At(sql_, pos_))) ++pos_;
      token.assign(sql_.substr(start, pos_ - start));
      return TSQLTokenKind::Operator;
    }
    // Every other character, "*" and "-" included, joins the current word.
    if (start == kUnset) start = pos_;
    ++pos_;
  }
}

// Consumes the next token when it is the given word, appending it to token after a space.
bool Scanner::TakeWord(std::string& token, std::string_view word) {
  const std::size_t saved = pos_;
  std::string next;
  // Classification is off, so peeking never recurses into Classify. The position is restored when
  // the word does not match.
  Scan(next, TSQLTokenKind::None, false);
  if (SameText(next, word)) {
    token += ' ';
    token += next;
    return true;
  }
  pos_ = saved;
  return false;
}

TSQLTokenKind Scanner::Classify(std::string& token, TSQLTokenKind previous, bool leadingDot) {
  using K = TSQLTokenKind;
  const std::string word = AnsiUpperCase(token);
  if (word.empty()) return K::End;
  // "*" is AllFields only directly after SELECT; anywhere else it falls through to a field name.
  if (word == "*" && previous == K::Select) return K::AllFields;
  // This sits ahead of the keyword tests, so a keyword after a dot, as in t.from, is a field name.
  if (leadingDot) return K::FieldName;
  if (word == "DISTINCT" && previous == K::Select) return K::Distinct;
  if (word == "ASC" || word == "ASCENDING") return K::Ascending;
  if (word == "DESC" || word == "DESCENDING") return K::Descending;
  if (word == "SELECT") return K::Select;
  if (word == "SHOW") return K::Show;
  if (word == "AND") return K::And;
  if (word == "FOR") return K::For;
  if (word == "OR") return K::Or;
  if (word == "LIKE") return K::Like;
  if (word == "IS") {
    // On a match, the token grows to "IS NULL" or "IS NOT NULL", with single spaces.
    if (TakeWord(token, "NULL")) return K::IsNull;
    const std::size_t saved = pos_;
    const std::string original = token;
    if (TakeWord(token, "NOT") && TakeWord(token, "NULL")) return K::IsNotNull;
    // After "IS NOT" without NULL, both the position and the token are restored, and a lone IS is
    // a Value.
    pos_ = saved;
    token = original;
    return K::Value;
  }
  if (word == "FROM") return K::From;
  if (word == "JOIN") return K::Join;
  if (word == "WHERE") return K::Where;
  // GROUP or ORDER without BY falls through to the name rule at the end.
  if (word == "GROUP" && TakeWord(token, "BY")) return K::GroupBy;
  if (word == "HAVING") return K::Having;
  if (word == "UNION") return K::Union;
  if (word == "PLAN") return K::Plan;
  if (word == "ORDER" && TakeWord(token, "BY")) return K::OrderBy;
  if (word == "NULL") return K::Value;
  if (word == "CREATE") return K::Create;
  if (word == "INSERT") return K::Insert;
  if (word == "UPDATE") return K::Update;
  if (word == "SUBSTRING" || word == "TRIM" || word == "EXTRACT") return K::Function;
  // The caller passes the current clause as previous, so every unquoted name in a FROM list is a
  // TableName.
  return previous == K::From ? K::TableName : K::FieldName;
}

// Skips a function's argument list, leaving the position on its closing parenthesis.
// Only a "(" right after the name (blanks allowed) opens a list, and parentheses inside
// quoted strings do not count, so nothing after the call is swallowed.
void Scanner::SkipArguments() {
  std::size_t i = pos_;
  while (At(sql_, i) == ' ' || At(sql_, i) == '\r' || At(sql_, i) == '\n') ++i;
  // Without a "(" right after the name, nothing is consumed.
  if (At(sql_, i) != '(') return;
  int depth = 1;
  for (++i; At(sql_, i) != '\0'; ++i) {
    const char c = sql_[i];
    if (IsQuote(c)) {
      const std::size_t close = FindClosingQuote(sql_, i);
      // A quoted string is skipped whole. An unmatched quote counts as an ordinary character.
      if (close != kUnset) i = close;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      break;
    }
  }
  // The position is left on the closing parenthesis, or at the end of the text when the list never
  // closes.
  pos_ = i;
}

bool IsClause(TSQLTokenKind kind) {
  const int k = static_cast<int>(kind);
  // Kinds 5 to 13 run from Select to ForUpdate in the enum's numbering, so renumbering the enum
  // changes this test.
  return (k >= 5 && k <= 13) || kind == TSQLTokenKind::Show || kind == TSQLTokenKind::Join;
}

std::string QuoteName(const std::string& name, int serverVersion) {
  // 32307 is the same number as kBackquoteVersion. A name that already holds a backquote is
  // returned unchanged.
  if (serverVersion >= 32307 && name.find('`') == std::string::npos) return '`' + name + '`';
  return name;
}

}  // namespace

TSQLTokenKind NextSQLToken(std::string_view sql, std::size_t& position, std::string& token,
                           TSQLTokenKind previous) {
  // A new Scanner is made on each call; only the caller's position carries over between calls.
  return Scanner(sql, position).Scan(token, previous, true);
}

// Parentheses opened minus closed in the blanks and separators before the next token,
// where the scanner skips them.
int ParenthesesBefore(std::string_view sql, std::size_t pos) {
  int delta = 0;
  // For example, in "SELECT (SELECT a FROM t) FROM u", the "(" before the inner SELECT gives +1,
  // so its FROM is passed over. The ")" after t gives -1, so the outer FROM ends the loop.
  for (; IsDelimiter(At(sql, pos)); ++pos) {
    if (sql[pos] == '(') ++delta;
    if (sql[pos] == ')') --delta;
  }
  return delta;
}

std::string TableNameFromSQL(std::string_view sql, int serverVersion) {
  std::size_t pos = 0;
  std::string token;
  TSQLTokenKind clause = TSQLTokenKind::None;
  // The FROM of a subquery in the column list names another table than the statement's.
  int depth = 0;
  for (;;) {
    // Clamping at 0 keeps stray closing parentheses from hiding a later top-level FROM.
    depth = std::max(0, depth + ParenthesesBefore(sql, pos));
    const TSQLTokenKind kind = NextSQLToken(sql, pos, token, clause);
    // A function's argument list is skipped up to its closing parenthesis, which stays.
    if (kind == TSQLTokenKind::Function && At(sql, pos) == ')') ++pos;
    if (IsClause(kind)) clause = kind;
    // A SHOW anywhere before FROM, or text with no top-level FROM, gives an empty name.
    if (clause == TSQLTokenKind::Show || kind == TSQLTokenKind::End) return {};
    if (kind == TSQLTokenKind::From && depth == 0) break;
  }
  for (;;) {
    const TSQLTokenKind kind = NextSQLToken(sql, pos, token, clause);
    if (kind == TSQLTokenKind::End) return {};
    if (IsClause(kind) && kind != TSQLTokenKind::From) return {};
    // Comments, numbers and operators are passed over. A clause keyword, as in "FROM (SELECT",
    // means there is no table name. A quoted name not followed by "." arrives as a Value.
    if (kind == TSQLTokenKind::TableName || kind == TSQLTokenKind::Value) break;
  }
  std::string name = QuoteName(token, serverVersion);
  // Each "." is read as a leading dot, so the following part comes back unquoted. For example,
  // db.t becomes `db`.`t` at version 32307 or later.
  while (At(sql, pos) == '.') {
    std::string part;
    NextSQLToken(sql, pos, part, clause);
    if (part.empty()) break;
    name += '.';
    name += QuoteName(part, serverVersion);
  }
  return name;
}
