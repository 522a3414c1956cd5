// Filter-expression blocks, as the dataset framework's expression compiler lays them out,
// and their evaluation against one record.
//
// Block, little-endian: a header of five u16 (version, total size in bytes, node count,
// node-area offset, literal-area offset; both offsets from the block start), then nodes
// and literals. A node, at node-area offset + its own offset, is its class (u32), its
// operator (u32) and u16 words by class:
//    1 one operand    operand
//    2 two operands   left, right
//    3 compare        case-insensitive flag, partial length (0 = whole text), left, right
//    4 field          field number (1-based)
//    5 constant       logical field type, spare, literal offset (from the literal-area start)
//   11 list element   element, next list element (0 = end of the list)
// Node references are offsets from the node-area start; the root is at 0. Literals are
// stored as record values are (filter_field_value.h), text zero-terminated.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "mysql/engine/filter_field_value.h"
#include "platform/date_time.h"
#include "platform/db_errors.h"
#include "platform/variant.h"

enum class TFilterNodeClass : std::uint32_t {
  OneOperand = 1,
  TwoOperands = 2,
  Compare = 3,
  Field = 4,
  Constant = 5,
  ListElement = 11,
};

// Operators of one- and two-operand nodes; compare nodes know Like and, for negation, NotEqual.
enum class TFilterOperator : std::uint32_t {
  None = 0,
  IsNull = 1,
  NotNull = 2,
  Equal = 3,
  NotEqual = 4,
  Greater = 5,
  Less = 6,
  GreaterOrEqual = 7,
  LessOrEqual = 8,
  Not = 9,
  And = 10,
  Or = 11,
  Negate = 15,
  Add = 16,
  Subtract = 17,
  Multiply = 18,
  Divide = 19,
  Modulus = 20,
  Remainder = 21,  // computed as Modulus
  Like = 30,
  In = 31,
  Upper = 33,
  Lower = 34,
  IsBlank = 37,  // the same test as IsNull
};

inline constexpr std::size_t kFilterHeaderSize = 10;

// The fields of the record under test, by 1-based number; may raise for a bad number.
using TFilterFieldReader =
    std::function<TFilterFieldData(int fieldNo, const unsigned char* record)>;

// What one evaluation works with.
struct TFilterEvaluation {
  const unsigned char* Record = nullptr;
  const TFilterFieldReader* Fields = nullptr;
  // Compare nodes first convert both texts from OEM to ANSI (set while the connection's
  // character set differs from the workstation ANSI code page's).
  bool OemToAnsiTexts = false;
  // The clock reading dates and times are completed with.
  TDateTime Now = 0;
};

// A block that breaks its own layout: references outside it, a cycle, nesting too deep.
class EFilterExpressionError : public EConvertError {
 public:
  using EConvertError::EConvertError;
};

class TFilterExpression {
 public:
  // Copies the block: the header's total size in bytes, but never more than given. A block
  // shorter than its header claims stays malformed and never passes.
  explicit TFilterExpression(std::span<const unsigned char> block);

  // Bytes kept (the expression length).
  std::uint16_t Length() const { return static_cast<std::uint16_t>(block_.size()); }
  std::span<const unsigned char> Block() const { return block_; }

  // The root node's value. A malformed block raises EFilterExpressionError; values that
  // cannot be converted or combined raise EVariantError or EConvertError; the field reader's
  // exceptions pass through.
  TVariant Evaluate(const TFilterEvaluation& evaluation) const;

  // True only for a root value that reads as true: empty and null results, values that are
  // no Boolean and every failure during evaluation give false.
  bool Passes(const TFilterEvaluation& evaluation) const noexcept;

 private:
  std::vector<unsigned char> block_;
};

// The bytes of a block known only by its address, as long as its header's total size says
// (at least the four bytes holding that size).
std::span<const unsigned char> ExpressionBlockAt(const void* block);
