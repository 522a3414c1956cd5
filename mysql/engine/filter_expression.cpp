/*
 * Evaluates a compiled filter block against one record and reduces the result to pass or fail.
 * TFilterExpression keeps a copy of the block cut to the size its header states. Each Evaluate
 * builds a fresh TBlockEvaluator, which checks the header and then walks the node tree recursively
 * from reference 0, reading fields through the caller's reader and constants through
 * FilterFieldValue. Bounds checks and depth, visit and list-length limits turn a block that breaks
 * its layout into EFilterExpressionError, and Passes folds every exception and every blank or
 * false result into false.
 */
#include "mysql/engine/filter_expression.h"

#include <algorithm>
#include <optional>
#include <string>

#include "mysql/client/oem_to_ansi.h"
#include "mysql/engine/wildcard.h"
#include "platform/text_case.h"

namespace {

// Compiled filter texts nest far less; the cap keeps a hostile block off the stack's end.
constexpr int kMaxDepth = 200;
// Type code of text constants, whose literal is cut at its zero byte; other types are read from
// the literal's start.
constexpr std::uint16_t kStringType = 1;
constexpr std::size_t kNodeHead = 8;      // class and operator

class TBlockEvaluator {
 public:
  // The header holds little-endian words: the block's total size at byte 2, the node area's start
  // at 6 and the literal area's start at 8. Node references and literal offsets are relative to
  // those starts.
  TBlockEvaluator(std::span<const unsigned char> block, const TFilterEvaluation& evaluation)
      : block_(block), evaluation_(evaluation) {
    if (block_.size() < kFilterHeaderSize) Malformed("block shorter than its header");
    if (Word(2) > block_.size()) Malformed("block shorter than its stated size");
    nodeArea_ = Word(6);
    literalArea_ = Word(8);
    if (nodeArea_ < kFilterHeaderSize || nodeArea_ >= block_.size()) Malformed("node area outside the block");
    if (literalArea_ > block_.size()) Malformed("literal area outside the block");
    // A tree visits each node once, and a node takes at least ten bytes; one visit per byte
    // leaves room for compilers that share nodes, yet stops blocks whose shared references
    // would multiply the work.
    visitBudget_ = block_.size();
  }

  // Reference 0 is the first node of the node area and the tree's root.
  TVariant Root() { return Node(0, 0); }

 private:
  [[noreturn]] static void Malformed(const std::string& what) {
    throw EFilterExpressionError("Malformed filter expression: " + what);
  }

  // Words are little-endian whatever the host: bytes 0x34, 0x12 read as 0x1234.
  std::uint16_t Word(std::size_t at) const {
    if (at + 2 > block_.size()) Malformed("read past the block's end");
    return static_cast<std::uint16_t>(block_[at] | (block_[at + 1] << 8));
  }

  std::uint32_t Long(std::size_t at) const { return Word(at) | (std::uint32_t{Word(at + 2)} << 16); }

  // Word number `index` after the class and operator of the node at `node`.
  std::uint16_t Operand(std::size_t node, int index) const { return Word(node + kNodeHead + 2 * index); }

  // A node starts with a 32-bit class and a 32-bit operator, followed by 16-bit operands whose
  // meaning the class decides. A class outside the known ones gives an empty variant.
  TVariant Node(std::uint16_t reference, int depth) {
    if (depth > kMaxDepth) Malformed("nested too deeply");
    if (visitBudget_-- == 0) Malformed("nodes referenced more than once");
    const std::size_t node = nodeArea_ + reference;
    const auto nodeClass = static_cast<TFilterNodeClass>(Long(node));
    const auto op = static_cast<TFilterOperator>(Long(node + 4));
    switch (nodeClass) {
      case TFilterNodeClass::OneOperand:
        return Operation(op, Operand(node, 0), std::nullopt, depth);
      case TFilterNodeClass::TwoOperands:
        return Operation(op, Operand(node, 0), Operand(node, 1), depth);
      case TFilterNodeClass::Compare:
        return Compare(op, node, depth);
      case TFilterNodeClass::Field:
        return Field(Operand(node, 0));
      case TFilterNodeClass::Constant:
        return Constant(Operand(node, 0), Operand(node, 2));
      case TFilterNodeClass::ListElement:
        return List(node, depth);
    }
    return {};
  }

  // Both the pointer and the std::function it points to must be set; the reader gets the field
  // number and record pointer unchanged.
  TVariant Field(std::uint16_t fieldNo) {
    if (!evaluation_.Fields || !*evaluation_.Fields) throw EFilterExpressionError("No field values to filter on");
    return FilterFieldValue((*evaluation_.Fields)(fieldNo, evaluation_.Record), evaluation_.Now);
  }

  // Operand 0 is the type and operand 2 the literal's offset within the literal area. A non-string
  // literal may run to the block's end; too few bytes for its type turn the conversion error into
  // a malformed-block error.
  TVariant Constant(std::uint16_t type, std::uint16_t literalOffset) {
    const std::size_t at = literalArea_ + literalOffset;
    if (at >= block_.size()) Malformed("literal outside the block");
    std::span<const unsigned char> bytes = block_.subspan(at);
    if (type == kStringType) {
      const auto zero = std::find(bytes.begin(), bytes.end(), 0);
      if (zero == bytes.end()) Malformed("text literal without its terminating zero");
      bytes = bytes.first(static_cast<std::size_t>(zero - bytes.begin()));
    }
    try {
      return FilterFieldValue(type, bytes, false, evaluation_.Now);
    } catch (const EConvertError&) {
      Malformed("literal runs past the block's end");
    }
  }

  // Operand 0 of each element is its value and operand 1 the next element's reference, 0 ending
  // the chain. Example: a 120-byte block allows 120 / 12 + 1 = 11 elements before the chain counts
  // as circular.
  TVariant List(std::size_t node, int depth) {
    std::vector<TVariant> elements;
    // A chain longer than the block can hold distinct nodes has a cycle.
    const std::size_t maxLength = block_.size() / (kNodeHead + 4) + 1;
    for (;;) {
      if (elements.size() >= maxLength) Malformed("circular list");
      elements.push_back(Node(Operand(node, 0), depth + 1));
      const std::uint16_t next = Operand(node, 1);
      if (next == 0) break;
      node = nodeArea_ + next;
      if (static_cast<TFilterNodeClass>(Long(node)) != TFilterNodeClass::ListElement) {
        Malformed("list continued by a node that is no list element");
      }
    }
    return TVariant::FromArray(std::move(elements));
  }

  // Blank values have no truth, so And and Or treat a blank left side as unsettled.
  static std::optional<bool> Truth(const TVariant& value) {
    if (value.IsBlank()) return std::nullopt;
    return value.AsBoolean();
  }

  TVariant Operation(TFilterOperator op, std::uint16_t leftRef, std::optional<std::uint16_t> rightRef,
                     int depth) {
    // Operands are evaluated lazily, left before right; unary operators never touch rightRef, and
    // a missing right side reads as an empty variant.
    const auto left = [&] { return Node(leftRef, depth + 1); };
    const auto right = [&] { return rightRef ? Node(*rightRef, depth + 1) : TVariant(); };
    switch (op) {
      case TFilterOperator::IsNull:
      case TFilterOperator::IsBlank:
        return TVariant(left().IsBlank());
      case TFilterOperator::NotNull:
        return TVariant(!left().IsBlank());
      case TFilterOperator::Equal: return VarRelate(TVarRelation::Equal, left(), right());
      case TFilterOperator::NotEqual: return VarRelate(TVarRelation::NotEqual, left(), right());
      case TFilterOperator::Greater: return VarRelate(TVarRelation::Greater, left(), right());
      case TFilterOperator::Less: return VarRelate(TVarRelation::Less, left(), right());
      case TFilterOperator::GreaterOrEqual: return VarRelate(TVarRelation::GreaterOrEqual, left(), right());
      case TFilterOperator::LessOrEqual: return VarRelate(TVarRelation::LessOrEqual, left(), right());
      case TFilterOperator::Not: return VarNot(left());
      case TFilterOperator::And: {
        // A settled left side spares the right one, and with it any error it would raise.
        const TVariant a = left();
        // Only a definite false settles it; a blank left side still evaluates the right.
        if (Truth(a) == false) return TVariant(false);
        return VarAnd(a, right());
      }
      case TFilterOperator::Or: {
        const TVariant a = left();
        if (Truth(a) == true) return TVariant(true);
        return VarOr(a, right());
      }
      case TFilterOperator::Negate: return VarNegate(left());
      case TFilterOperator::Add: return VarAdd(left(), right());
      case TFilterOperator::Subtract: return VarSubtract(left(), right());
      case TFilterOperator::Multiply: return VarMultiply(left(), right());
      case TFilterOperator::Divide: return VarDivide(left(), right());
      case TFilterOperator::Modulus:
      case TFilterOperator::Remainder: return VarModulus(left(), right());
      // Passes true where Compare passes !ignoreCase, so this form matches as a case-sensitive
      // Compare node would.
      case TFilterOperator::Like: {
        const std::string value = left().AsString();
        return TVariant(WildcardMatch(value, right().AsString(), true, '%', '?'));
      }
      case TFilterOperator::In: return In(left(), right());
      case TFilterOperator::Upper: {
        const TVariant value = left();
        return value.IsBlank() ? TVariant::Null() : TVariant(AnsiUpperCase(value.AsString()));
      }
      case TFilterOperator::Lower: {
        const TVariant value = left();
        return value.IsBlank() ? TVariant::Null() : TVariant(AnsiLowerCase(value.AsString()));
      }
      default:
        return {};
    }
  }

  // A scalar right side is a list of one; a blank one an empty list.
  static TVariant In(TVariant value, TVariant list) {
    // Either side may hold the list: 3 IN (1,3) and (1,3) IN 3 both give true after the swap. A
    // blank value or list never matches.
    if (value.IsArray() && !list.IsArray()) std::swap(value, list);
    if (value.IsBlank() || list.IsBlank()) return TVariant(false);
    if (!list.IsArray()) return TVariant(VarCompare(value, list) == 0);
    for (const TVariant& element : list.Elements()) {
      if (VarCompare(value, element) == 0) return TVariant(true);
    }
    return TVariant(false);
  }

  // Operand 0 is the case flag, operand 1 a prefix length and operands 2 and 3 the two sides, both
  // read as text. Like ignores the prefix length; any other operator but NotEqual tests equality.
  // With a prefix length of 3, "abcdef" and "abcxyz" both become "abc" and compare equal.
  TVariant Compare(TFilterOperator op, std::size_t node, int depth) {
    const bool ignoreCase = Operand(node, 0) != 0;
    const std::uint16_t partialLength = Operand(node, 1);
    std::string left = Node(Operand(node, 2), depth + 1).AsString();
    std::string right = Node(Operand(node, 3), depth + 1).AsString();
    if (evaluation_.OemToAnsiTexts) {
      left = OemToAnsi(left);
      right = OemToAnsi(right);
    }
    if (op == TFilterOperator::Like) return TVariant(WildcardMatch(left, right, !ignoreCase, '%', '?'));
    if (partialLength != 0) {
      left.resize(std::min<std::size_t>(left.size(), partialLength));
      right.resize(std::min<std::size_t>(right.size(), partialLength));
    }
    const bool equal = ignoreCase ? SameText(left, right) : left == right;
    return TVariant(op == TFilterOperator::NotEqual ? !equal : equal);
  }

  std::span<const unsigned char> block_;
  const TFilterEvaluation& evaluation_;
  std::size_t nodeArea_ = 0;
  std::size_t literalArea_ = 0;
  std::size_t visitBudget_ = 0;
};

// Fewer than four bytes hold no size; 0 makes the constructor keep nothing, so the header check
// fails on evaluation.
std::uint16_t StatedSize(std::span<const unsigned char> block) {
  if (block.size() < 4) return 0;
  return static_cast<std::uint16_t>(block[2] | (block[3] << 8));
}

}  // namespace

TFilterExpression::TFilterExpression(std::span<const unsigned char> block) {
  // The smaller size keeps trailing bytes from the evaluator, and a short block stays short so its
  // size check fails.
  const std::size_t kept = std::min<std::size_t>(block.size(), StatedSize(block));
  block_.assign(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(kept));
}

// A new evaluator per call resets the visit budget for each record.
TVariant TFilterExpression::Evaluate(const TFilterEvaluation& evaluation) const {
  return TBlockEvaluator(block_, evaluation).Root();
}

bool TFilterExpression::Passes(const TFilterEvaluation& evaluation) const noexcept {
  try {
    const TVariant result = Evaluate(evaluation);
    // A blank result fails before reaching AsBoolean.
    return !result.IsBlank() && result.AsBoolean();
  } catch (...) {
    return false;
  }
}

std::span<const unsigned char> ExpressionBlockAt(const void* block) {
  if (!block) return {};
  const auto* bytes = static_cast<const unsigned char*>(block);
  const std::size_t stated = static_cast<std::size_t>(bytes[2] | (bytes[3] << 8));
  // The span never drops below the four bytes that hold the size word.
  return {bytes, std::max<std::size_t>(stated, 4)};
}
