/*
 * Lays a filter expression out as a single byte block. Each adding call records a node as its
 * class, its operator and a list of words. A word is a plain number, the id of an earlier node, or
 * the index of a literal. Ref accepts only ids that already exist, so operands are always added
 * before the nodes that use them. Build places the chosen root first, gives every node and literal
 * a byte offset, then writes the header, the nodes with ids replaced by offsets, and the literals.
 */
#include "platform/data/filter_block.h"

#include <cstring>
#include <limits>

#include "platform/db_errors.h"

namespace {

template <typename T>
std::vector<std::uint8_t> BytesOf(T value) {
  // Copies the value's bytes in the machine's own byte order; that copy is the stored literal.
  std::vector<std::uint8_t> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

[[noreturn]] void TooLong() { throw EDatabaseError("Filter expression is too long"); }

}  // namespace

TFilterBlockBuilder::Word TFilterBlockBuilder::Ref(Id id) const {
  // Checked whenever an operand is used, so a negative or not yet created id raises instead of
  // indexing past nodes_.
  if (id < 0 || id >= static_cast<Id>(nodes_.size())) throw EDatabaseError("Filter expression node out of range");
  return {WordKind::Node, id};
}

TFilterBlockBuilder::Id TFilterBlockBuilder::Add(TFilterNodeClass nodeClass, TFilterOperator op,
                                                 std::vector<Word> words) {
  nodes_.push_back({nodeClass, op, std::move(words)});
  return static_cast<Id>(nodes_.size()) - 1;
}

TFilterBlockBuilder::Id TFilterBlockBuilder::Unary(TFilterOperator op, Id operand) {
  return Add(TFilterNodeClass::OneOperand, op, {Ref(operand)});
}

TFilterBlockBuilder::Id TFilterBlockBuilder::Binary(TFilterOperator op, Id left, Id right) {
  return Add(TFilterNodeClass::TwoOperands, op, {Ref(left), Ref(right)});
}

TFilterBlockBuilder::Id TFilterBlockBuilder::Compare(TFilterOperator op, bool caseInsensitive,
                                                     std::uint16_t partialLength, Id left, Id right) {
  return Add(TFilterNodeClass::Compare, op,
             {{WordKind::Plain, caseInsensitive ? 1 : 0}, {WordKind::Plain, partialLength}, Ref(left), Ref(right)});
}

TFilterBlockBuilder::Id TFilterBlockBuilder::Field(std::uint16_t fieldNumber) {
  return Add(TFilterNodeClass::Field, TFilterOperator::None, {{WordKind::Plain, fieldNumber}});
}

TFilterBlockBuilder::Id TFilterBlockBuilder::AddPlain(TFilterNodeClass nodeClass, TFilterOperator op,
                                                      const std::vector<std::uint16_t>& words) {
  std::vector<Word> plain;
  for (const std::uint16_t word : words) plain.push_back({WordKind::Plain, word});
  return Add(nodeClass, op, std::move(plain));
}

TFilterBlockBuilder::Id TFilterBlockBuilder::Constant(std::uint16_t type, std::vector<std::uint8_t> bytes) {
  literals_.push_back(std::move(bytes));
  return Add(TFilterNodeClass::Constant, TFilterOperator::None,
             {{WordKind::Plain, type}, {WordKind::Plain, 0}, {WordKind::Literal, static_cast<int>(literals_.size()) - 1}});
}

TFilterBlockBuilder::Id TFilterBlockBuilder::Text(std::string_view text) {
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  // The terminating zero is part of the literal, so "ab" takes three bytes.
  bytes.push_back(0);
  return Constant(fdtString, std::move(bytes));
}

TFilterBlockBuilder::Id TFilterBlockBuilder::Int32(std::int32_t value) { return Constant(fdtInt32, BytesOf(value)); }

TFilterBlockBuilder::Id TFilterBlockBuilder::Int64(std::int64_t value) { return Constant(fdtInt64, BytesOf(value)); }

TFilterBlockBuilder::Id TFilterBlockBuilder::Float(double value) { return Constant(fdtFloat, BytesOf(value)); }

TFilterBlockBuilder::Id TFilterBlockBuilder::Boolean(bool value) {
  // A boolean literal takes two bytes, holding 0 or 1.
  return Constant(fdtBoolean, BytesOf<std::uint16_t>(value ? 1 : 0));
}

TFilterBlockBuilder::Id TFilterBlockBuilder::DayCount(TFilterDataType type, double value) {
  return Constant(type, BytesOf(value));
}

TFilterBlockBuilder::Id TFilterBlockBuilder::Empty() {
  return Add(TFilterNodeClass::OneOperand, TFilterOperator::None, {{WordKind::Plain, 0}});
}

TFilterBlockBuilder::Id TFilterBlockBuilder::List(const std::vector<Id>& elements) {
  if (elements.empty()) return Empty();
  Id next = -1;
  // Built from the last element back, so each element can refer to its already built successor.
  // For [a, b], the node for b ends the chain with a plain 0, and the node for a points to it and
  // is returned.
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    next = Add(TFilterNodeClass::ListElement, TFilterOperator::None,
               {Ref(*it), next < 0 ? Word{WordKind::Plain, 0} : Ref(next)});
  }
  return next;
}

std::vector<std::uint8_t> TFilterBlockBuilder::Build(Id root) const {
  constexpr std::size_t kLimit = std::numeric_limits<std::uint16_t>::max();
  Ref(root);
  std::vector<Id> order{root};
  for (Id id = 0; id < static_cast<Id>(nodes_.size()); ++id) {
    if (id != root) order.push_back(id);
  }
  std::vector<std::size_t> offsetOf(nodes_.size());
  std::size_t nodeBytes = 0;
  for (const Id id : order) {
    offsetOf[static_cast<std::size_t>(id)] = nodeBytes;
    // Each node takes 8 bytes of class and operator plus 2 per word. Take a field (1 word, 10
    // bytes), an Int32 constant (3 words, 14 bytes) and a compare root (4 words, 16 bytes), added
    // in that order. They are laid out as compare, field, constant at offsets 0, 16 and 26, and
    // nodeBytes is 40.
    nodeBytes += 8 + 2 * nodes_[static_cast<std::size_t>(id)].Words.size();
  }
  std::vector<std::size_t> literalOffsetOf;
  std::size_t literalBytes = 0;
  for (const auto& literal : literals_) {
    literalOffsetOf.push_back(literalBytes);
    literalBytes += literal.size();
  }
  const std::size_t literalArea = kFilterHeaderSize + nodeBytes;
  // In the same example, the literal area starts at 10 + 40 = 50, and the 4-byte integer makes the
  // block 54 bytes.
  const std::size_t total = literalArea + literalBytes;
  // Sizes are checked before anything is written, so every offset and count written below fits in
  // 16 bits.
  if (total > kLimit || nodes_.size() > kLimit) TooLong();

  std::vector<std::uint8_t> block;
  block.reserve(total);
  const auto put16 = [&block](std::size_t v) {
    // Low byte first, so the block is little-endian on any machine.
    block.push_back(static_cast<std::uint8_t>(v & 0xFF));
    block.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  };
  const auto put32 = [&](std::uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  put16(kFilterBlockVersion);
  put16(total);
  put16(nodes_.size());
  put16(kFilterHeaderSize);
  put16(literalArea);
  for (const Id id : order) {
    const Node& node = nodes_[static_cast<std::size_t>(id)];
    put32(static_cast<std::uint32_t>(node.Class));
    put32(static_cast<std::uint32_t>(node.Op));
    for (const Word& word : node.Words) {
      if (word.Kind == WordKind::Node) put16(offsetOf[static_cast<std::size_t>(word.Value)]);
      else if (word.Kind == WordKind::Literal) put16(literalOffsetOf[static_cast<std::size_t>(word.Value)]);
      else put16(static_cast<std::size_t>(word.Value));
    }
  }
  // Literals follow in the order they were added, which matches the offsets computed above.
  for (const auto& literal : literals_) block.insert(block.end(), literal.begin(), literal.end());
  return block;
}
