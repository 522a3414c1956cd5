// The filter-expression compiler: turns a dataset's Filter text into an expression block
// (filter_block.h) that record filters evaluate.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/data/db_types.h"
#include "platform/data/filter_block.h"

// A field the text may name: its 1-based number and its data type in the block.
struct TFilterFieldRef {
  std::uint16_t Number = 0;
  TFilterDataType DataType = fdtString;
};

// Finds a field by name (letter case ignored by the caller's rule); nothing when there is none.
using TFilterFieldLookup = std::function<std::optional<TFilterFieldRef>(std::string_view name)>;

// The grammar, keywords in any letter case:
//   expr     = and {OR and}           and = not {AND not}        not = NOT not | relation
//   relation = sum [op sum | IS [NOT] NULL | [NOT] LIKE sum | [NOT] IN "(" [sum {"," sum}] ")"]
//   op       = "=" | "<>" | "<" | ">" | "<=" | ">="
//   sum      = term {("+" | "-") term}          term = unary {("*" | "/" | MOD) unary}
//   unary    = "-" unary | primary
//   primary  = name | "[" name "]" | 'text' | number | TRUE | FALSE | NULL
//            | UPPER "(" expr ")" | LOWER "(" expr ")" | "(" expr ")"
// Text compared for (in)equality with a text field obeys foCaseInsensitive, and a trailing
// "*" makes the comparison partial unless foNoPartialCompare is set; LIKE uses "%" and "?"
// as wildcards. A text compared with a date, time or timestamp field is read as one
// ("yyyy-mm-dd", "dd/mm/yyyy", either with " hh:nn[:ss]", or "hh:nn[:ss]"). "= NULL" and
// "<> NULL" mean IS NULL and IS NOT NULL. Text the compiler cannot read raises EDatabaseError
// saying what and where.
std::vector<std::uint8_t> CompileFilter(std::string_view text, TFilterOptions options,
                                        const TFilterFieldLookup& fields);
