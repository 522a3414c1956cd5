// Filter-expression blocks: the layout the expression compiler writes and record filters
// read, and a builder that lays nodes and literals out in it.
//
// Block, little-endian: a header of five u16 (version, total size in bytes, node count,
// node-area offset, literal-area offset; both offsets from the block start), then nodes
// and literals. A node, at node-area offset + its own offset, is its class (u32), its
// operator (u32) and u16 words by class:
//    1 one operand    operand
//    2 two operands   left, right
//    3 compare        case-insensitive flag, partial length (0 = whole text), left, right
//    4 field          field number (1-based)
//    5 constant       data type, spare, literal offset (from the literal-area start)
//   11 list element   element, next list element (0 = end of the list)
// Node references are offsets from the node-area start; the root is at 0. Literals are
// stored as record values are (text zero-terminated, numbers and day counts in their bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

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

// Data types of fields and constants in a block: the engine's logical field types.
enum TFilterDataType : std::uint16_t {
  fdtString = 1,
  fdtDate = 2,
  fdtBlob = 3,
  fdtBoolean = 4,
  fdtInt16 = 5,
  fdtInt32 = 6,
  fdtFloat = 7,
  fdtTime = 10,
  fdtTimestamp = 11,
  fdtUInt16 = 12,
  fdtUInt32 = 13,
  fdtInt64 = 18,
  fdtUInt64 = 19,
};

inline constexpr std::size_t kFilterHeaderSize = 10;
inline constexpr std::uint16_t kFilterBlockVersion = 1;

// Collects nodes and literals, then lays them out with the chosen root first. Nodes are
// known by the ids the adding calls return. A block larger than its 16-bit sizes can say
// raises EDatabaseError.
class TFilterBlockBuilder {
 public:
  using Id = int;

  Id Unary(TFilterOperator op, Id operand);
  Id Binary(TFilterOperator op, Id left, Id right);
  Id Compare(TFilterOperator op, bool caseInsensitive, std::uint16_t partialLength, Id left, Id right);
  Id Field(std::uint16_t fieldNumber);
  // A constant of a data type whose literal is bytes, taken as they are.
  Id Constant(std::uint16_t type, std::vector<std::uint8_t> bytes);
  Id Text(std::string_view text);
  Id Int32(std::int32_t value);
  Id Int64(std::int64_t value);
  Id Float(double value);
  Id Boolean(bool value);
  // A value of date, time or timestamp type: a day count.
  Id DayCount(TFilterDataType type, double value);
  // A node that evaluates to nothing (NULL, an empty list).
  Id Empty();
  // A chain of list elements; an empty list is Empty().
  Id List(const std::vector<Id>& elements);

  std::vector<std::uint8_t> Build(Id root) const;

 protected:
  // A node of any class whose words are plain numbers.
  Id AddPlain(TFilterNodeClass nodeClass, TFilterOperator op, const std::vector<std::uint16_t>& words);

 private:
  enum class WordKind { Plain, Node, Literal };
  struct Word {
    WordKind Kind;
    int Value;
  };
  struct Node {
    TFilterNodeClass Class;
    TFilterOperator Op;
    std::vector<Word> Words;
  };
  Id Add(TFilterNodeClass nodeClass, TFilterOperator op, std::vector<Word> words);
  Word Ref(Id id) const;

  std::vector<Node> nodes_;
  std::vector<std::vector<std::uint8_t>> literals_;
};
