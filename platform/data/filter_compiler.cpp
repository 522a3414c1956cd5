/*
 * Compiles a filter expression text into a filter block by recursive descent with one token of
 * lookahead. Advance reads the next token into token_. The grammar methods, from Expression down
 * to Primary, go from the loosest binding to the tightest: OR, AND, NOT, a single relation, + and
 * -, then *, / and MOD, then unary minus, then literals, fields, parentheses and UPPER/LOWER. Each
 * method returns a TOperand; text literals and NULL stay pending until Materialize turns them into
 * nodes, and a text becomes a date or time when its partner is date-typed. All nodes go into one
 * TFilterBlockBuilder, which is built from the root at the end. Any error raises EDatabaseError
 * with a 1-based position.
 */
#include "platform/data/filter_compiler.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "platform/date_time.h"
#include "platform/db_errors.h"
#include "platform/text_case.h"

namespace {

using Id = TFilterBlockBuilder::Id;

enum class TTokenKind { End, Name, BracketName, Text, Number, Symbol };

struct TToken {
  TTokenKind Kind = TTokenKind::End;
  std::string Value;
  std::size_t Position = 0;  // 0-based offset in the text
};

bool IsNameStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// Any byte from 0x80 up counts as a letter, so names may hold non-ASCII characters. '$' may appear
// inside a name but cannot start one.
bool IsNamePart(unsigned char c) { return IsNameStart(c) || IsDigit(c) || c == '$'; }

// What an operand is while the relation around it is still being read: text literals and
// NULL wait for their partner, which decides their type.
struct TOperand {
  enum class Kind { Node, Text, Null } Kind = Kind::Node;
  Id Node = -1;
  // The type of a field operand; fdtString also for other text-valued nodes.
  std::optional<TFilterDataType> Type;
  // True when the operand yields text: text literals, string fields, UPPER/LOWER results, and sums
  // or differences of two such operands.
  bool Textual = false;
  // Fields, and values computed from them, can be NULL; literals cannot.
  bool MayBeNull = false;
  std::string Text;
  // The 0-based offset of a text, NULL or field token, used in error messages.
  std::size_t Position = 0;
};

bool IsDateType(std::optional<TFilterDataType> type) {
  // An absent type compares unequal to all three, so it never counts as a date.
  return type == fdtDate || type == fdtTime || type == fdtTimestamp;
}

// "yyyy-mm-dd", "dd/mm/yyyy", each optionally followed by " hh:nn[:ss]", or "hh:nn[:ss]".
std::optional<double> ParseDayCount(std::string_view text) {
  // Reads at least minDigits and at most maxDigits digits at pos and moves past them; finding
  // fewer than minDigits fails.
  const auto number = [&](std::size_t& pos, std::size_t minDigits, std::size_t maxDigits) -> std::optional<int> {
    const std::size_t start = pos;
    int value = 0;
    while (pos < text.size() && IsDigit(static_cast<unsigned char>(text[pos])) && pos - start < maxDigits) {
      value = value * 10 + (text[pos] - '0');
      ++pos;
    }
    if (pos - start < minDigits) return std::nullopt;
    return value;
  };
  const auto expect = [&](std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
  };
  std::size_t pos = 0;
  const auto timeOfDay = [&]() -> std::optional<double> {
    // Hours take one or two digits, minutes and seconds exactly two: "9:05" is read, but "9:5"
    // fails.
    const auto hour = number(pos, 1, 2);
    if (!hour || !expect(pos, ':')) return std::nullopt;
    const auto minute = number(pos, 2, 2);
    if (!minute) return std::nullopt;
    int second = 0;
    if (pos < text.size() && text[pos] == ':') {
      ++pos;
      const auto s = number(pos, 2, 2);
      if (!s) return std::nullopt;
      second = *s;
    }
    TDateTime value = 0;
    if (!TryEncodeTime(*hour, *minute, second, 0, value)) return std::nullopt;
    return value;
  };
  // A colon with no '-' or '/' anywhere means a time of day alone, and that time must fill the
  // whole text.
  if (text.find(':') != std::string_view::npos && text.find_first_of("-/") == std::string_view::npos) {
    const auto value = timeOfDay();
    if (!value || pos != text.size()) return std::nullopt;
    return value;
  }
  int year = 0, month = 0, day = 0;
  // Any '-' in the text selects year-month-day with a four-digit year; otherwise the order is
  // day/month/year.
  if (text.find('-') != std::string_view::npos) {
    const auto y = number(pos, 4, 4);
    if (!y || !expect(pos, '-')) return std::nullopt;
    const auto m = number(pos, 1, 2);
    if (!m || !expect(pos, '-')) return std::nullopt;
    const auto d = number(pos, 1, 2);
    if (!d) return std::nullopt;
    year = *y, month = *m, day = *d;
  } else {
    const auto d = number(pos, 1, 2);
    if (!d || !expect(pos, '/')) return std::nullopt;
    const auto m = number(pos, 1, 2);
    if (!m || !expect(pos, '/')) return std::nullopt;
    const auto y = number(pos, 4, 4);
    if (!y) return std::nullopt;
    year = *y, month = *m, day = *d;
  }
  TDateTime date = 0;
  if (!TryEncodeDate(year, month, day, date)) return std::nullopt;
  // A date may end here, or continue with exactly one space and a time of day.
  if (pos == text.size()) return date;
  if (!expect(pos, ' ')) return std::nullopt;
  const auto time = timeOfDay();
  if (!time || pos != text.size()) return std::nullopt;
  // Day counts before 1899-12-30 carry the time of day with the sign of the date.
  return date < 0 ? date - *time : date + *time;
}

class TFilterCompiler {
 public:
  TFilterCompiler(std::string_view text, TFilterOptions options, const TFilterFieldLookup& fields)
      : text_(text), options_(options), fields_(fields) {
    // The first token is read here, so Compile starts with token_ already set.
    Advance();
  }

  std::vector<std::uint8_t> Compile() {
    // Text holding only whitespace also ends up here, because its first token is End.
    if (token_.Kind == TTokenKind::End) Fail(token_.Position, "the expression is empty");
    // A pending root is materialised without a partner: a bare text literal becomes a text node,
    // and NULL becomes an empty node.
    const Id root = Materialize(Expression(), std::nullopt);
    // Each grammar level stops at a token it does not know, so leftovers such as the second '=' in
    // "a = b = c" are caught here.
    if (token_.Kind != TTokenKind::End) Fail(token_.Position, "unexpected '" + token_.Value + "'");
    return builder_.Build(root);
  }

 private:
  // TDepth counts calls to Expression, Negation and Unary. Each level of parentheses passes
  // through all three, so 65 nested parentheses compile and 66 fail.
  static constexpr int kMaxDepth = 200;

  [[noreturn]] void Fail(std::size_t position, const std::string& what) const {
    // The stored 0-based position is reported 1-based.
    throw EDatabaseError("Invalid filter expression at position " + std::to_string(position + 1) + ": " + what);
  }

  // --- Tokens ---

  void Advance() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' || text_[pos_] == '\n')) {
      ++pos_;
    }
    token_ = TToken{};
    // An End token keeps the offset of the end of the text, so its messages point just past the
    // last character.
    token_.Position = pos_;
    if (pos_ >= text_.size()) return;
    const unsigned char c = static_cast<unsigned char>(text_[pos_]);
    if (c == '\'') {
      token_.Kind = TTokenKind::Text;
      for (++pos_;; ++pos_) {
        if (pos_ >= text_.size()) Fail(token_.Position, "text without its closing quote");
        if (text_[pos_] == '\'') {
          // A doubled quote inside text stands for one quote: 'it''s' reads as it's.
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
            token_.Value += '\'';
            ++pos_;
            continue;
          }
          ++pos_;
          break;
        }
        token_.Value += text_[pos_];
      }
      return;
    }
    if (c == '[') {
      // Bracketed names have no escape. The first ']' ends them, so they may contain spaces and
      // operator characters.
      const std::size_t close = text_.find(']', pos_ + 1);
      if (close == std::string_view::npos) Fail(token_.Position, "field name without its closing ']'");
      token_.Kind = TTokenKind::BracketName;
      token_.Value = std::string(text_.substr(pos_ + 1, close - pos_ - 1));
      pos_ = close + 1;
      return;
    }
    if (IsDigit(c) || (c == '.' && pos_ + 1 < text_.size() && IsDigit(static_cast<unsigned char>(text_[pos_ + 1])))) {
      const std::size_t start = pos_;
      while (pos_ < text_.size() && (IsDigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.')) ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        std::size_t exponent = pos_ + 1;
        if (exponent < text_.size() && (text_[exponent] == '+' || text_[exponent] == '-')) ++exponent;
        // An exponent is consumed only when digits follow it. In "2e", the 'e' is left to start a
        // name.
        if (exponent < text_.size() && IsDigit(static_cast<unsigned char>(text_[exponent]))) {
          pos_ = exponent;
          while (pos_ < text_.size() && IsDigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        }
      }
      token_.Kind = TTokenKind::Number;
      token_.Value = std::string(text_.substr(start, pos_ - start));
      return;
    }
    if (IsNameStart(c)) {
      const std::size_t start = pos_;
      while (pos_ < text_.size() && IsNamePart(static_cast<unsigned char>(text_[pos_]))) ++pos_;
      token_.Kind = TTokenKind::Name;
      token_.Value = std::string(text_.substr(start, pos_ - start));
      return;
    }
    static constexpr std::string_view kTwoCharacterSymbols[] = {"<>", "<=", ">=", "!="};
    // Two-character symbols are tried before single ones, so "<=" is not split into "<" and "=".
    // "!=" is stored as "<>".
    for (const std::string_view symbol : kTwoCharacterSymbols) {
      if (text_.substr(pos_, 2) == symbol) {
        token_.Kind = TTokenKind::Symbol;
        token_.Value = symbol == "!=" ? "<>" : std::string(symbol);
        pos_ += 2;
        return;
      }
    }
    if (std::string_view("=<>()+-*/,").find(static_cast<char>(c)) != std::string_view::npos) {
      token_.Kind = TTokenKind::Symbol;
      token_.Value = std::string(1, static_cast<char>(c));
      ++pos_;
      return;
    }
    Fail(pos_, std::string("unexpected character '") + static_cast<char>(c) + "'");
  }

  // Only Name tokens are keywords, so a bracketed [AND] is a field name. Letter case is ignored.
  bool IsKeyword(std::string_view word) const { return token_.Kind == TTokenKind::Name && SameText(token_.Value, word); }
  bool IsSymbol(std::string_view symbol) const { return token_.Kind == TTokenKind::Symbol && token_.Value == symbol; }

  void Expect(std::string_view symbol) {
    if (!IsSymbol(symbol)) {
      Fail(token_.Position, token_.Kind == TTokenKind::End ? "'" + std::string(symbol) + "' expected at the end"
                                                           : "'" + std::string(symbol) + "' expected");
    }
    Advance();
  }

  // --- Grammar ---

  class TDepth {
   public:
    // The counter stays raised for the object's lifetime and is lowered by the destructor, also
    // when a deeper call throws.
    explicit TDepth(TFilterCompiler& compiler) : compiler_(compiler) {
      if (++compiler_.depth_ > kMaxDepth) compiler_.Fail(compiler_.token_.Position, "nested too deeply");
    }
    ~TDepth() { --compiler_.depth_; }
    TDepth(const TDepth&) = delete;
    TDepth& operator=(const TDepth&) = delete;

   private:
    TFilterCompiler& compiler_;
  };

  TOperand Expression() {
    const TDepth depth(*this);
    // OR and AND associate to the left: "a OR b OR c" becomes Or(Or(a, b), c).
    TOperand left = Conjunction();
    while (IsKeyword("OR")) {
      Advance();
      TOperand right = Conjunction();
      left = NodeOperand(builder_.Binary(TFilterOperator::Or, Materialize(left, std::nullopt),
                                         Materialize(right, std::nullopt)));
    }
    return left;
  }

  TOperand Conjunction() {
    TOperand left = Negation();
    while (IsKeyword("AND")) {
      Advance();
      TOperand right = Negation();
      left = NodeOperand(builder_.Binary(TFilterOperator::And, Materialize(left, std::nullopt),
                                         Materialize(right, std::nullopt)));
    }
    return left;
  }

  TOperand Negation() {
    const TDepth depth(*this);
    if (IsKeyword("NOT")) {
      Advance();
      // NOT binds looser than a relation, so "NOT a = b" negates the comparison. Repeated NOT
      // recurses.
      return NodeOperand(builder_.Unary(TFilterOperator::Not, Materialize(Negation(), std::nullopt)));
    }
    return Relation();
  }

  TOperand Relation() {
    TOperand left = Sum();
    // A symbol that is not a comparison, such as ')' or ',', ends the relation with the left
    // operand unchanged.
    if (token_.Kind == TTokenKind::Symbol) {
      static constexpr std::pair<std::string_view, TFilterOperator> kOperators[] = {
          {"=", TFilterOperator::Equal},        {"<>", TFilterOperator::NotEqual},
          {"<", TFilterOperator::Less},         {">", TFilterOperator::Greater},
          {"<=", TFilterOperator::LessOrEqual}, {">=", TFilterOperator::GreaterOrEqual},
      };
      for (const auto& [symbol, op] : kOperators) {
        if (token_.Value != symbol) continue;
        Advance();
        // Only one comparison is read. Its right side is a Sum, so "a = NOT b" is rejected.
        return NodeOperand(Comparison(op, left, Sum()));
      }
      return left;
    }
    if (IsKeyword("IS")) {
      Advance();
      bool negated = false;
      if (IsKeyword("NOT")) {
        negated = true;
        Advance();
      }
      if (!IsKeyword("NULL")) Fail(token_.Position, "NULL expected after IS");
      Advance();
      return NodeOperand(
          builder_.Unary(negated ? TFilterOperator::NotNull : TFilterOperator::IsNull, Materialize(left, std::nullopt)));
    }
    bool negated = false;
    if (IsKeyword("NOT")) {
      negated = true;
      Advance();
      // NOT after an operand is valid only before LIKE or IN.
      if (!IsKeyword("LIKE") && !IsKeyword("IN")) Fail(token_.Position, "LIKE or IN expected after NOT");
    }
    Id node = -1;
    if (IsKeyword("LIKE")) {
      Advance();
      const TOperand pattern = Sum();
      // Both sides are materialised as strings. fdtString is not a date type, so a text pattern
      // stays text even beside a date field.
      const Id l = Materialize(left, fdtString);
      const Id r = Materialize(pattern, fdtString);
      node = UnknownWhenNull(builder_.Compare(TFilterOperator::Like, CaseInsensitive(), 0, l, r),
                             {{left, l}, {pattern, r}});
    } else if (IsKeyword("IN")) {
      Advance();
      Expect("(");
      std::vector<Id> elements;
      if (!IsSymbol(")")) {
        for (;;) {
          // Elements take the left operand's type as partner, so text items tested against a date
          // field become day counts. "x IN ()" gives the Empty list.
          elements.push_back(Materialize(Sum(), left.Type));
          if (!IsSymbol(",")) break;
          Advance();
        }
      }
      Expect(")");
      const Id value = Materialize(left, std::nullopt);
      // Only the tested value can make the result unknown; NULL elements in the list cannot.
      node = UnknownWhenNull(builder_.Binary(TFilterOperator::In, value, builder_.List(elements)), {{left, value}});
    } else {
      return left;
    }
    return NodeOperand(negated ? builder_.Unary(TFilterOperator::Not, node) : node);
  }

  TOperand Sum() {
    TOperand left = Term();
    for (;;) {
      TFilterOperator op;
      if (IsSymbol("+")) op = TFilterOperator::Add;
      else if (IsSymbol("-")) op = TFilterOperator::Subtract;
      else return left;
      Advance();
      TOperand right = Term();
      // The result is textual only when both sides are, as with a string field + 'x'. NodeOperand
      // drops the type, so a date field plus 1 has no type, and a text compared with it stays
      // text.
      const bool textual = left.Textual && right.Textual;
      const bool mayBeNull = left.MayBeNull || right.MayBeNull;
      left = NodeOperand(builder_.Binary(op, Materialize(left, right.Type), Materialize(right, left.Type)));
      left.Textual = textual;
      left.MayBeNull = mayBeNull;
    }
  }

  TOperand Term() {
    TOperand left = Unary();
    for (;;) {
      TFilterOperator op;
      if (IsSymbol("*")) op = TFilterOperator::Multiply;
      else if (IsSymbol("/")) op = TFilterOperator::Divide;
      else if (IsKeyword("MOD")) op = TFilterOperator::Modulus;
      else return left;
      Advance();
      TOperand right = Unary();
      const bool mayBeNull = left.MayBeNull || right.MayBeNull;
      left = NodeOperand(builder_.Binary(op, Materialize(left, right.Type), Materialize(right, left.Type)));
      // Products, quotients and moduli are never textual.
      left.MayBeNull = mayBeNull;
    }
  }

  TOperand Unary() {
    const TDepth depth(*this);
    if (!IsSymbol("-")) return Primary();
    const std::size_t at = token_.Position;
    Advance();
    // A minus directly before a number is folded into the literal, so -2147483648 still fits
    // Int32.
    if (token_.Kind == TTokenKind::Number) return Number(true);
    TOperand operand = Unary();
    // Text literals and NULL cannot be negated.
    if (operand.Kind != TOperand::Kind::Node) Fail(at, "'-' before a value that is no number");
    TOperand negated = NodeOperand(builder_.Unary(TFilterOperator::Negate, operand.Node));
    negated.MayBeNull = operand.MayBeNull;
    return negated;
  }

  TOperand Primary() {
    const TToken token = token_;
    switch (token.Kind) {
      // Fail never returns, so no case falls through to the next.
      case TTokenKind::End:
        Fail(token.Position, "the expression ends too early");
      case TTokenKind::Text: {
        Advance();
        TOperand operand;
        operand.Kind = TOperand::Kind::Text;
        operand.Text = token.Value;
        operand.Textual = true;
        operand.Position = token.Position;
        return operand;
      }
      case TTokenKind::Number:
        return Number(false);
      case TTokenKind::BracketName:
        Advance();
        return FieldOperand(token);
      case TTokenKind::Symbol:
        if (token.Value == "(") {
          Advance();
          TOperand inner = Expression();
          Expect(")");
          return inner;
        }
        Fail(token.Position, "unexpected '" + token.Value + "'");
      case TTokenKind::Name:
        break;
    }
    if (SameText(token.Value, "NULL")) {
      Advance();
      TOperand operand;
      operand.Kind = TOperand::Kind::Null;
      operand.Position = token.Position;
      return operand;
    }
    if (SameText(token.Value, "TRUE") || SameText(token.Value, "FALSE")) {
      Advance();
      return NodeOperand(builder_.Boolean(SameText(token.Value, "TRUE")));
    }
    const bool upper = SameText(token.Value, "UPPER");
    // UPPER and LOWER act as functions only when '(' follows, so a field with either name still
    // works without one.
    if ((upper || SameText(token.Value, "LOWER")) && NextIsOpeningParenthesis()) {
      Advance();
      Expect("(");
      TOperand inner = Expression();
      Expect(")");
      TOperand operand =
          NodeOperand(builder_.Unary(upper ? TFilterOperator::Upper : TFilterOperator::Lower, Materialize(inner, fdtString)));
      operand.Textual = true;
      operand.Type = fdtString;
      // UPPER(NULL) is marked as possibly NULL too.
      operand.MayBeNull = inner.MayBeNull || inner.Kind == TOperand::Kind::Null;
      return operand;
    }
    static constexpr std::string_view kReserved[] = {"AND", "OR", "NOT", "IS", "LIKE", "IN", "MOD"};
    for (const std::string_view word : kReserved) {
      // Reserved words can be used as field names only inside brackets.
      if (SameText(token.Value, word)) Fail(token.Position, "unexpected '" + token.Value + "'");
    }
    Advance();
    return FieldOperand(token);
  }

  bool NextIsOpeningParenthesis() const {
    // Looks past the current token in the raw text without moving pos_.
    std::size_t i = pos_;
    while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\t' || text_[i] == '\r' || text_[i] == '\n')) ++i;
    return i < text_.size() && text_[i] == '(';
  }

  TOperand Number(bool negative) {
    const TToken token = token_;
    Advance();
    const std::string& digits = token.Value;
    const char* first = digits.data();
    const char* last = digits.data() + digits.size();
    // Integers go through int64 first. A value beyond int64 range fails here and is read as a
    // double below: 3000000000 becomes Int64, and 99999999999999999999 becomes Float.
    if (digits.find_first_of(".eE") == std::string::npos) {
      std::int64_t value = 0;
      const auto [end, error] = std::from_chars(first, last, value);
      if (error == std::errc() && end == last) {
        if (negative) value = -value;
        if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max()) {
          return NodeOperand(builder_.Int32(static_cast<std::int32_t>(value)));
        }
        return NodeOperand(builder_.Int64(value));
      }
    }
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // Malformed numbers and values beyond double range are rejected.
    if (error != std::errc() || end != last || !std::isfinite(value)) Fail(token.Position, "'" + digits + "' is no number");
    return NodeOperand(builder_.Float(negative ? -value : value));
  }

  TOperand FieldOperand(const TToken& token) {
    // An empty lookup function finds nothing, so every field name then fails.
    const std::optional<TFilterFieldRef> field = fields_ ? fields_(token.Value) : std::nullopt;
    if (!field) Fail(token.Position, "field '" + token.Value + "' not found");
    TOperand operand = NodeOperand(builder_.Field(field->Number));
    operand.Type = field->DataType;
    operand.Textual = field->DataType == fdtString;
    // Field values are always treated as possibly NULL, which UnknownWhenNull relies on.
    operand.MayBeNull = true;
    operand.Position = token.Position;
    return operand;
  }

  static TOperand NodeOperand(Id node) {
    // A fresh operand has no type, is not textual and cannot be NULL. Callers set these afterwards
    // where they apply.
    TOperand operand;
    operand.Node = node;
    return operand;
  }

  bool CaseInsensitive() const { return options_.Contains(foCaseInsensitive); }

  // The node of an operand; a text literal becomes a date when its partner is a date field.
  Id Materialize(const TOperand& operand, std::optional<TFilterDataType> partner) {
    switch (operand.Kind) {
      case TOperand::Kind::Node:
        return operand.Node;
      case TOperand::Kind::Null:
        // Each materialisation of NULL adds its own Empty node.
        return builder_.Empty();
      case TOperand::Kind::Text:
        if (IsDateType(partner)) {
          const std::optional<double> dayCount = ParseDayCount(operand.Text);
          // With a date partner, a text that is not a valid date or time is an error rather than a
          // text constant.
          if (!dayCount) Fail(operand.Position, "'" + operand.Text + "' is no valid date or time");
          return builder_.DayCount(*partner, *dayCount);
        }
        return builder_.Text(operand.Text);
    }
    return builder_.Empty();
  }

  // Text compares and IN lists treat a NULL operand as an empty text or an absent value and
  // answer true or false; as in SQL, a NULL operand makes them unknown instead, so that NOT
  // around them keeps the row out too. "x = x" is true, or unknown when x is NULL, and
  // (known AND result) OR NOT known is the result, or unknown.
  Id UnknownWhenNull(Id result, std::initializer_list<std::pair<const TOperand&, Id>> operands) {
    Id known = -1;
    for (const auto& [operand, node] : operands) {
      if (!operand.MayBeNull) continue;
      // The comparison refers to the same node twice rather than copying it. With two possibly
      // NULL fields, known is (l = l) AND (r = r).
      const Id self = builder_.Binary(TFilterOperator::Equal, node, node);
      known = known < 0 ? self : builder_.Binary(TFilterOperator::And, known, self);
    }
    // When only literals are involved, nothing can be NULL, and the result is returned unchanged.
    if (known < 0) return result;
    return builder_.Binary(TFilterOperator::Or, builder_.Binary(TFilterOperator::And, known, result),
                           builder_.Unary(TFilterOperator::Not, known));
  }

  Id Comparison(TFilterOperator op, const TOperand& left, const TOperand& right) {
    const bool equality = op == TFilterOperator::Equal || op == TFilterOperator::NotEqual;
    // "= NULL" and "<> NULL" become IS NULL and IS NOT NULL. Other comparisons with NULL compare
    // against an Empty node.
    if (equality && (left.Kind == TOperand::Kind::Null || right.Kind == TOperand::Kind::Null)) {
      const TOperand& other = left.Kind == TOperand::Kind::Null ? right : left;
      return builder_.Unary(op == TFilterOperator::Equal ? TFilterOperator::IsNull : TFilterOperator::NotNull,
                            Materialize(other, std::nullopt));
    }
    const bool textual = left.Textual && right.Textual && !IsDateType(left.Type) && !IsDateType(right.Type);
    if (textual && equality) {
      TOperand l = left, r = right;
      std::uint16_t partial = 0;
      if (!options_.Contains(foNoPartialCompare)) {
        // The right side is tried first, and only one trailing '*' is taken. With [Name] = 'Sm*',
        // the literal becomes 'Sm' and partial is 2, so only the first two characters are
        // compared.
        for (TOperand* literal : {&r, &l}) {
          if (literal->Kind != TOperand::Kind::Text || literal->Text.empty() || literal->Text.back() != '*') continue;
          literal->Text.pop_back();
          // "*" alone matches every value, present or not.
          if (literal->Text.empty()) return builder_.Boolean(op == TFilterOperator::Equal);
          // The partial length is capped at the 16-bit maximum a word can hold.
          partial = static_cast<std::uint16_t>(std::min<std::size_t>(literal->Text.size(), 0xFFFF));
          break;
        }
      }
      const Id leftNode = Materialize(l, fdtString);
      const Id rightNode = Materialize(r, fdtString);
      return UnknownWhenNull(builder_.Compare(op, CaseInsensitive(), partial, leftNode, rightNode),
                             {{l, leftNode}, {r, rightNode}});
    }
    Id l = Materialize(left, right.Type);
    Id r = Materialize(right, left.Type);
    // Only equality tests reach Compare and its case flag; ordering comparisons of text are built
    // as plain Binary nodes, so both sides are upper-cased instead.
    if (textual && CaseInsensitive()) {
      l = builder_.Unary(TFilterOperator::Upper, l);
      r = builder_.Unary(TFilterOperator::Upper, r);
    }
    return builder_.Binary(op, l, r);
  }

  // text_ views the caller's text and fields_ refers to the caller's lookup. Both stay alive for
  // the compiler's single use in CompileFilter.
  std::string_view text_;
  TFilterOptions options_;
  const TFilterFieldLookup& fields_;
  std::size_t pos_ = 0;
  TToken token_;
  int depth_ = 0;
  TFilterBlockBuilder builder_;
};

}  // namespace

std::vector<std::uint8_t> CompileFilter(std::string_view text, TFilterOptions options,
                                        const TFilterFieldLookup& fields) {
  // A new compiler is made for each call, so depth, position and builder never carry over between
  // filters.
  return TFilterCompiler(text, options, fields).Compile();
}
