// Evaluation of filter-expression blocks (their layout: platform/data/filter_block.h)
// against one record.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "mysql/engine/filter_field_value.h"
#include "platform/data/filter_block.h"
#include "platform/date_time.h"
#include "platform/db_errors.h"
#include "platform/variant.h"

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
