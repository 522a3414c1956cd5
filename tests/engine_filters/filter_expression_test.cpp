/*
 * Tests TFilterExpression, which evaluates a byte block of expression nodes against one record.
 * Each test first adds nodes to a TBlockBuilder, passing the ids it returns into Binary, Unary,
 * Compare and List, and then calls Build on the root to get the block. Evaluation takes a
 * TFilterEvaluation made of the record, a field reader from a TFakeTable, an OEM-to-ANSI flag and
 * the current time. Evaluate returns a TVariant and can throw, while Passes reduces the result to
 * true or false and gives false on any error. Malformed blocks raise EFilterExpressionError with
 * text that names the fault.
 */
#include "mysql/engine/filter_expression.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>

#include "filter_test_support.h"

namespace {

using namespace filter_test;
using Id = TBlockBuilder::Id;
using Op = TFilterOperator;
using Maker = std::function<Id(TBlockBuilder&)>;

// The fixed clock for evaluations. A time value is placed on its whole-number date, and a date
// value takes its 0.25 time of day: date 45000.0 reads as 45000.25, and time 0.75 reads as
// 45100.75.
constexpr TDateTime kNow = 45100.25;  // 2023-06-23 06:00

// Field 1 is an int32 kept null: the blank operand of the tables below.
const TFakeTable kBlankTable({{tInt32, 4}});

// Makers put off creating a node until a builder exists, so each case builds into its own builder.
// I, F, S and B add constants, Stamp adds a timestamp from the raw bytes of the double, and Blank
// refers to field 1 of kBlankTable, which is null in every new record.
Maker I(std::int32_t v) { return [v](TBlockBuilder& b) { return b.Int32(v); }; }
Maker F(double v) { return [v](TBlockBuilder& b) { return b.Float(v); }; }
Maker S(std::string v) { return [v](TBlockBuilder& b) { return b.Text(v); }; }
Maker B(bool v) { return [v](TBlockBuilder& b) { return b.Boolean(v); }; }
Maker Stamp(TDateTime v) { return [v](TBlockBuilder& b) { return b.Constant(tTimestamp, BytesOf(v)); }; }
Maker Blank() { return [](TBlockBuilder& b) { return b.Field(1); }; }
// Evaluating 1 / 0 raises EVariantError, as ValuesThatCannotBeCombinedRaiseAndFail shows. As a
// right operand it proves that And and Or never evaluate a side they do not need.
Maker DivideByZero() {
  return [](TBlockBuilder& b) { return b.Binary(Op::Divide, b.Int32(1), b.Int32(0)); };
}

// The reader is created per call and stays alive while the expression is evaluated. Every
// evaluation uses kNow as its clock.
TVariant Evaluate(const std::vector<unsigned char>& block, const TFakeTable& table,
                  const std::vector<unsigned char>& record, bool oemToAnsi = false) {
  const TFilterFieldReader reader = table.Reader();
  TFilterEvaluation evaluation{record.data(), &reader, oemToAnsi, kNow};
  return TFilterExpression(block).Evaluate(evaluation);
}

bool Passes(const std::vector<unsigned char>& block, const TFakeTable& table,
            const std::vector<unsigned char>& record) {
  const TFilterFieldReader reader = table.Reader();
  TFilterEvaluation evaluation{record.data(), &reader, false, kNow};
  return TFilterExpression(block).Passes(evaluation);
}

TVariant EvaluateOnBlankRecord(const std::vector<unsigned char>& block) {
  return Evaluate(block, kBlankTable, kBlankTable.NewRecord());
}

// Builds readable failure messages: Type() picks a name by its position in kNames, and the value's
// text is appended unless the value is blank or an array.
std::string Describe(const TVariant& v) {
  static const char* const kNames[] = {"Empty", "Null", "Boolean", "Int64", "UInt64",
                                       "Double", "DateTime", "String", "Array"};
  std::string text = kNames[static_cast<int>(v.Type())];
  if (!v.IsBlank() && !v.IsArray()) text += "(" + v.AsString() + ")";
  return text;
}

TEST(FilterExpression, EvaluatesEveryOperatorOfTheTable) {
  struct Case {
    Op op;
    bool oneOperand;
    Maker left;
    Maker right;
    TVariant expected;
  };
  // Reading a null field yields TVariant(), an empty value, as
  // FieldsReadEveryLogicalTypeFromTheRecordLayout shows. Comparisons and arithmetic on it yield
  // this separate Null, while None and unknown operators yield TVariant().
  const TVariant null = TVariant::Null();
  const Case cases[] = {
      {Op::None, false, I(1), I(2), TVariant()},
      {Op::IsNull, true, Blank(), nullptr, true},
      {Op::IsNull, true, I(0), nullptr, false},
      {Op::IsBlank, true, Blank(), nullptr, true},
      {Op::IsBlank, true, S(""), nullptr, false},
      {Op::NotNull, true, Blank(), nullptr, false},
      {Op::NotNull, true, S(""), nullptr, true},
      {Op::Equal, false, I(5), F(5.0), true},
      {Op::Equal, false, S("10"), I(10), true},  // text meets a number as a number
      {Op::Equal, false, S("abc"), S("abc"), true},
      {Op::Equal, false, Blank(), I(5), null},
      {Op::NotEqual, false, I(5), I(6), true},
      {Op::NotEqual, false, Blank(), I(5), null},
      {Op::Greater, false, F(2.5), I(2), true},
      {Op::Greater, false, S("b"), S("a"), true},
      {Op::Less, false, I(-1), I(0), true},
      {Op::Less, false, S("a"), S("B"), false},  // text orders by bytes, whatever the locale
      {Op::GreaterOrEqual, false, I(3), I(3), true},
      {Op::LessOrEqual, false, Stamp(45000.5), Stamp(45000.25), false},
      {Op::LessOrEqual, false, Stamp(45000.5), S("2023-03-15 12:00"), true},
      {Op::Not, true, B(true), nullptr, false},
      {Op::Not, true, Blank(), nullptr, null},
      {Op::And, false, B(true), B(false), false},
      {Op::And, false, B(true), Blank(), null},
      {Op::And, false, B(false), DivideByZero(), false},  // the right side is not needed
      {Op::Or, false, B(false), B(true), true},
      {Op::Or, false, B(false), Blank(), null},
      {Op::Or, false, B(true), DivideByZero(), true},
      {Op::Negate, true, I(5), nullptr, -5},
      {Op::Negate, true, F(1.5), nullptr, -1.5},
      {Op::Add, false, I(2), I(3), 5},
      {Op::Add, false, S("ab"), S("cd"), "abcd"},
      {Op::Add, false, Stamp(45000.5), I(1), TVariant::FromDateTime(45001.5)},
      {Op::Add, false, Blank(), I(1), null},
      {Op::Add, true, I(1), nullptr, null},  // a one-operand node has no right side
      {Op::Subtract, false, I(2), I(5), -3},
      {Op::Multiply, false, I(4), F(2.5), 10.0},
      {Op::Divide, false, I(7), I(2), 3.5},
      {Op::Modulus, false, I(7), I(3), 1},
      {Op::Modulus, false, I(-7), I(3), -1},
      {Op::Remainder, false, I(7), I(3), 1},
      {Op::Like, false, S("abc"), S("a%"), true},
      {Op::Like, false, S("abc"), S("A%"), false},
      {Op::Like, false, S("O'Brien"), S("O?Brien"), true},
      {Op::Like, false, S("a\\b"), S("a?b"), true},
      {Op::Upper, true, S("s\xE3o paulo"), nullptr, "S\xC3O PAULO"},
      {Op::Lower, true, S("S\xC3O"), nullptr, "s\xE3o"},
      {Op::Upper, true, Blank(), nullptr, null},
      {static_cast<Op>(12), false, I(1), I(1), TVariant()},
      {static_cast<Op>(99), true, I(1), nullptr, TVariant()},
  };
  for (const Case& c : cases) {
    TBlockBuilder b;
    const Id left = c.left(b);
    // c.right is called only for two-operand nodes, because one-operand cases pass nullptr. The
    // left operand is always built first.
    const Id root = c.oneOperand ? b.Unary(c.op, left) : b.Binary(c.op, left, c.right(b));
    const TVariant result = EvaluateOnBlankRecord(b.Build(root));
    EXPECT_TRUE(result.Identical(c.expected))
        << "operator " << static_cast<int>(c.op) << ": got " << Describe(result) << ", expected "
        << Describe(c.expected);
  }
}

// Each block makes Evaluate throw EVariantError, and Passes on the same block returns false, so
// the error never escapes Passes.
TEST(FilterExpression, ValuesThatCannotBeCombinedRaiseAndFail) {
  struct Case {
    Op op;
    Maker left;
    Maker right;
  } cases[] = {
      {Op::Divide, I(1), I(0)},
      {Op::Modulus, I(1), I(0)},
      {Op::Equal, S("abc"), I(1)},
      {Op::Greater, S("abc"), B(true)},
      {Op::Multiply, S("x"), I(2)},
  };
  for (const Case& c : cases) {
    TBlockBuilder b;
    const auto block = b.Build(b.Binary(c.op, c.left(b), c.right(b)));
    EXPECT_THROW(EvaluateOnBlankRecord(block), EVariantError) << static_cast<int>(c.op);
    EXPECT_FALSE(Passes(block, kBlankTable, kBlankTable.NewRecord())) << static_cast<int>(c.op);
  }
}

TEST(FilterExpression, FieldsReadEveryLogicalTypeFromTheRecordLayout) {
  // One field of each logical type. Field 13 is a BLOB, field 14 is a string left null, and field
  // 15 has type 0 and length 0.
  const TFakeTable table({{tString, 11},   {tDate, 8},   {tBoolean, 2},   {tInt16, 2},
                          {tInt32, 4},     {tFloat, 8},  {tTime, 8},      {tTimestamp, 8},
                          {tUInt16, 2},    {tUInt32, 4}, {tInt64, 8},     {tUInt64, 8},
                          {tBlob, 4},      {tString, 6}, {0, 0}});
  auto record = table.NewRecord();
  table.Set(record, 1, TextBytes("O'Brien"));
  table.Set(record, 2, BytesOf<double>(45000.0));
  table.Set(record, 3, BytesOf<std::uint16_t>(1));
  table.Set(record, 4, BytesOf<std::int16_t>(-32768));
  table.Set(record, 5, BytesOf<std::int32_t>(-2147483647 - 1));
  table.Set(record, 6, BytesOf<double>(-0.125));
  table.Set(record, 7, BytesOf<double>(0.75));
  table.Set(record, 8, BytesOf<double>(45000.5));
  table.Set(record, 9, BytesOf<std::uint16_t>(65535));
  table.Set(record, 10, BytesOf<std::uint32_t>(4294967295u));
  table.Set(record, 11, BytesOf<std::int64_t>(-(std::int64_t{1} << 40)));
  table.Set(record, 12, BytesOf<std::uint64_t>(std::numeric_limits<std::uint64_t>::max()));
  table.Set(record, 13, BytesOf<std::uint32_t>(1234));
  // field 14 stays null; field 15 has no type
  const std::pair<std::uint16_t, TVariant> cases[] = {
      {1, "O'Brien"},
      {2, TVariant::FromDateTime(45000.25)},  // the date at the current time of day
      {3, true},
      {4, std::int16_t{-32768}},
      {5, std::int32_t{-2147483647 - 1}},
      {6, -0.125},
      {7, TVariant::FromDateTime(45100.75)},  // the time on the current date
      {8, TVariant::FromDateTime(45000.5)},
      {9, std::uint16_t{65535}},
      {10, std::uint32_t{4294967295u}},
      {11, -(std::int64_t{1} << 40)},
      {12, std::numeric_limits<std::uint64_t>::max()},
      {13, TVariant()},
      {14, TVariant()},
      {15, TVariant()},
  };
  // Each block holds a single field node, so the result is exactly the value the reader gives for
  // that field.
  for (const auto& [fieldNo, expected] : cases) {
    TBlockBuilder b;
    const TVariant result = Evaluate(b.Build(b.Field(fieldNo)), table, record);
    EXPECT_TRUE(result.Identical(expected))
        << "field " << fieldNo << ": got " << Describe(result) << ", expected " << Describe(expected);
  }
}

TEST(FilterExpression, ConstantsReadEveryLogicalTypeLikeFields) {
  // Constants go through the same conversions as fields. Date 45000.0 takes kNow's time, 0.25, and
  // time 0.5 is placed on kNow's date, 45100. A timestamp below zero stays as it is, and a BLOB
  // constant reads as empty.
  const std::pair<Maker, TVariant> cases[] = {
      {S("O'Brien"), "O'Brien"},
      {[](TBlockBuilder& b) { return b.Constant(tDate, BytesOf<double>(45000.0)); },
       TVariant::FromDateTime(45000.25)},
      {[](TBlockBuilder& b) { return b.Constant(tTime, BytesOf<double>(0.5)); },
       TVariant::FromDateTime(45100.5)},
      {Stamp(-1.25), TVariant::FromDateTime(-1.25)},
      {B(false), false},
      {[](TBlockBuilder& b) { return b.Constant(tInt16, BytesOf<std::int16_t>(-2)); }, -2},
      {[](TBlockBuilder& b) { return b.Constant(tUInt16, BytesOf<std::uint16_t>(2)); }, std::uint16_t{2}},
      {I(123456), 123456},
      {[](TBlockBuilder& b) { return b.Constant(tUInt32, BytesOf<std::uint32_t>(3000000000u)); },
       std::uint32_t{3000000000u}},
      {[](TBlockBuilder& b) { return b.Constant(tInt64, BytesOf<std::int64_t>(-5000000000)); },
       std::int64_t{-5000000000}},
      {[](TBlockBuilder& b) { return b.Constant(tUInt64, BytesOf<std::uint64_t>(std::uint64_t{1} << 63)); },
       std::uint64_t{1} << 63},
      {F(2.75), 2.75},
      {[](TBlockBuilder& b) { return b.Constant(tBlob, BytesOf<std::uint32_t>(0)); }, TVariant()},
  };
  for (const auto& [make, expected] : cases) {
    TBlockBuilder b;
    const TVariant result = EvaluateOnBlankRecord(b.Build(make(b)));
    EXPECT_TRUE(result.Identical(expected)) << "got " << Describe(result) << ", expected " << Describe(expected);
  }
}

TEST(FilterExpression, DateFieldEqualsDateConstantWhateverTheTimeOfDay) {
  const TFakeTable table({{tDate, 8}, {tTime, 8}});
  auto record = table.NewRecord();
  table.Set(record, 1, BytesOf<double>(45000.0));
  table.Set(record, 2, BytesOf<double>(0.5));
  TBlockBuilder b;
  const Id dateMatches =
      b.Binary(Op::Equal, b.Field(1), b.Constant(tDate, BytesOf<double>(45000.0)));
  const Id timeMatches = b.Binary(Op::Equal, b.Field(2), b.Constant(tTime, BytesOf<double>(0.5)));
  const auto block = b.Build(b.Binary(Op::And, dateMatches, timeMatches));
  // Both sides take the time of day from one clock reading per evaluation.
  const TFilterFieldReader reader = table.Reader();
  // With the real clock, fifty repetitions give a clock tick many chances to fall between the
  // field side and the constant side of one evaluation.
  for (int i = 0; i < 50; ++i) {
    TFilterEvaluation evaluation{record.data(), &reader, false, Now()};
    EXPECT_TRUE(TFilterExpression(block).Passes(evaluation));
  }
}

// Compare nodes add a case flag and a partial length to the operator. A partial length of n
// compares only the first n bytes: "abcdef" equals "abcxyz" at 3, but "ab" does not equal "abc",
// because it has only 2 of the 3 bytes.
TEST(FilterExpression, CompareNodesMatchTextsByCaseFlagPartialLengthAndLike) {
  struct Case {
    Op op;
    bool ignoreCase;
    std::uint16_t partialLength;
    Maker left;
    Maker right;
    bool oemToAnsi;
    bool expected;
  } cases[] = {
      {Op::Equal, false, 0, S("abc"), S("abc"), false, true},
      {Op::Equal, false, 0, S("abc"), S("ABC"), false, false},
      {Op::Equal, true, 0, S("abc"), S("ABC"), false, true},
      {Op::Equal, true, 0, S("s\xE3o"), S("S\xC3O"), false, true},
      {Op::NotEqual, true, 0, S("abc"), S("ABC"), false, false},
      {Op::NotEqual, false, 0, S("abc"), S("ABC"), false, true},
      {Op::Equal, false, 3, S("abcdef"), S("abcxyz"), false, true},
      {Op::Equal, false, 3, S("ab"), S("abc"), false, false},
      {Op::Equal, true, 4, S("O'BRIEN"), S("o'br"), false, true},
      {Op::Like, true, 0, S("abc"), S("A%"), false, true},
      {Op::Like, false, 0, S("abc"), S("A%"), false, false},
      {Op::Like, false, 0, S("abc"), S("a?c"), false, true},
      {Op::Equal, false, 0, Blank(), S(""), false, true},  // blank counts as empty text
      {Op::NotEqual, false, 0, Blank(), S("x"), false, true},
      {Op::Like, false, 0, Blank(), S("%"), false, true},
      {Op::Equal, false, 0, I(5), S("5"), false, true},
      // OEM e-acute and E-acute only fold into each other once read as ANSI.
      {Op::Equal, true, 0, S("\x82"), S("\x90"), false, false},
      {Op::Equal, true, 0, S("\x82"), S("\x90"), true, true},
  };
  for (const Case& c : cases) {
    TBlockBuilder b;
    const Id left = c.left(b);
    const auto block = b.Build(b.Compare(c.op, c.ignoreCase, c.partialLength, left, c.right(b)));
    const TVariant result = Evaluate(block, kBlankTable, kBlankTable.NewRecord(), c.oemToAnsi);
    EXPECT_TRUE(result.Identical(TVariant(c.expected)))
        << "operator " << static_cast<int>(c.op) << " case " << c.ignoreCase << " partial "
        << c.partialLength << ": got " << Describe(result);
  }
}

TEST(FilterExpression, InLooksForTheValueInTheList) {
  // Returns a Maker that builds each item into the same builder, in order, and then a List node
  // over their ids. items is captured by value so the Maker can outlive this call.
  const auto list = [](std::vector<Maker> items) {
    return [items](TBlockBuilder& b) {
      std::vector<Id> ids;
      for (const Maker& item : items) ids.push_back(item(b));
      return b.List(ids);
    };
  };
  const Maker noList = [](TBlockBuilder& b) { return b.Raw(1, 0, {0}); };  // operator 0: empty
  const struct Case {
    Maker left;
    Maker right;
    bool expected;
  } cases[] = {
      {I(2), list({I(1), I(2), I(3)}), true},
      {I(4), list({I(1), I(2), I(3)}), false},
      {S("b"), list({S("a"), S("b")}), true},
      {F(2.0), list({I(1), I(2)}), true},
      {list({I(1), I(2), I(3)}), I(2), true},  // the list on the left trades places
      {I(2), I(2), true},                      // a single value is a list of one
      {I(2), noList, false},                   // an empty list keeps nothing
      {Blank(), list({I(1)}), false},
      {I(1), list({Blank(), I(1)}), true},
  };
  for (const Case& c : cases) {
    TBlockBuilder b;
    const Id left = c.left(b);
    const TVariant result = EvaluateOnBlankRecord(b.Build(b.Binary(Op::In, left, c.right(b))));
    EXPECT_TRUE(result.Identical(TVariant(c.expected))) << "got " << Describe(result);
  }
}

TEST(FilterExpression, ListElementsBecomeAnArrayInOrder) {
  TBlockBuilder b;
  // The nested list becomes a nested array, and element order is kept.
  const Id first = b.List({b.Int32(3), b.Text("x"), b.List({b.Int32(1)})});
  const TVariant result = EvaluateOnBlankRecord(b.Build(first));
  const TVariant expected = TVariant::FromArray({3, "x", TVariant::FromArray({1})});
  EXPECT_TRUE(result.Identical(expected));
}

TEST(FilterExpression, RecordPassesOnlyForATrueResult) {
  const TFakeTable table({{tString, 16}, {tInt32, 4}});
  // obrien leaves field 2 null. other holds "OBrien" and 5.
  auto obrien = table.NewRecord();
  table.Set(obrien, 1, TextBytes("O'Brien"));
  auto other = table.NewRecord();
  table.Set(other, 1, TextBytes("OBrien"));
  table.Set(other, 2, BytesOf<std::int32_t>(5));

  TBlockBuilder quoted;
  const auto isObrien = quoted.Build(quoted.Binary(Op::Equal, quoted.Field(1), quoted.Text("O'Brien")));
  EXPECT_TRUE(Passes(isObrien, table, obrien));
  EXPECT_FALSE(Passes(isObrien, table, other));

  // A blank field fails every comparison with a number, = and <> alike.
  for (Op op : {Op::Equal, Op::NotEqual, Op::Less, Op::GreaterOrEqual}) {
    TBlockBuilder b;
    const auto block = b.Build(b.Binary(op, b.Field(2), b.Int32(5)));
    EXPECT_FALSE(Passes(block, table, obrien)) << static_cast<int>(op);
    TBlockBuilder negated;
    const auto notBlock =
        negated.Build(negated.Unary(Op::Not, negated.Binary(op, negated.Field(2), negated.Int32(5))));
    EXPECT_FALSE(Passes(notBlock, table, obrien)) << "NOT " << static_cast<int>(op);
  }
  TBlockBuilder equalsFive;
  EXPECT_TRUE(Passes(equalsFive.Build(equalsFive.Binary(Op::Equal, equalsFive.Field(2), equalsFive.Int32(5))),
                     table, other));

  // Results that are no Boolean: numbers read as truth values, text and blanks fail.
  const std::pair<Maker, bool> roots[] = {
      {I(1), true}, {I(0), false}, {S("abc"), false}, {S("true"), true},
      {[](TBlockBuilder& b) { return b.Field(2); }, false},
      {[](TBlockBuilder& b) { return b.Raw(7, 3, {0, 0}); }, false},  // unknown class: empty
  };
  for (const auto& [make, expected] : roots) {
    TBlockBuilder b;
    EXPECT_EQ(Passes(b.Build(make(b)), table, obrien), expected);
  }
}

TEST(FilterExpression, UnknownNodeClassesGiveEmptyValues) {
  TBlockBuilder b;
  // Node class 6 is not known to the evaluator, so it reads as empty, and IsNull counts that as
  // null.
  const auto block = b.Build(b.Unary(Op::IsNull, b.Raw(6, 0, {1, 2, 3})));
  EXPECT_TRUE(EvaluateOnBlankRecord(block).Identical(TVariant(true)));
}

TEST(FilterExpression, MalformedBlocksFailWithoutReadingOutsideThem) {
  // Field 1 = 5; root at offset 0 of the node area (10), its operands at 10 + 12 and 10 + 22.
  TBlockBuilder b;
  const Id field = b.Field(1);
  const Id five = b.Int32(5);
  const auto valid = b.Build(b.Binary(Op::Equal, field, five));
  // The parts are a 10-byte header, a 12-byte binary root, a 10-byte field node, a 14-byte
  // constant node and the int32's 4 literal bytes.
  ASSERT_EQ(valid.size(), 10u + 12 + 10 + 14 + 4);
  constexpr std::size_t kRoot = 10, kLeftWord = kRoot + 8, kConstant = kRoot + 22;

  // Each malformed block, with the part of the error text that names its fault.
  std::vector<std::pair<const char*, std::vector<unsigned char>>> blocks;
  // Six bytes are too few for the 10-byte header.
  blocks.push_back({"block shorter than its header", {valid.begin(), valid.begin() + 6}});
  auto oversized = valid;
  // The header's size word at offset 2 now claims 200 bytes, but the block has only 50.
  Put16(oversized, 2, 200);
  blocks.push_back({"block shorter than its stated size", oversized});
  auto nodeAreaOut = valid;
  // The node-area word at offset 6 points far past the end. The next case points it at offset 2,
  // inside the header.
  Put16(nodeAreaOut, 6, 0xFFF0);
  blocks.push_back({"node area outside the block", nodeAreaOut});
  auto nodeAreaInHeader = valid;
  Put16(nodeAreaInHeader, 6, 2);
  blocks.push_back({"node area outside the block", nodeAreaInHeader});
  auto literalAreaOut = valid;
  Put16(literalAreaOut, 8, 0xFFF0);
  blocks.push_back({"literal area outside the block", literalAreaOut});
  auto danglingOperand = valid;
  // The root's left-operand word now points past the end. In the next case it points at offset 0,
  // the root itself, which is reported as a repeated reference instead of looping.
  Put16(danglingOperand, kLeftWord, 0xFFF0);
  blocks.push_back({"read past the block's end", danglingOperand});
  auto selfReference = valid;
  Put16(selfReference, kLeftWord, 0);
  blocks.push_back({"referenced more than once", selfReference});
  auto literalOut = valid;
  // The constant node's literal-offset word sits 12 bytes into that node.
  Put16(literalOut, kConstant + 12, 0xFF00);
  blocks.push_back({"literal outside the block", literalOut});
  auto cutLiteral = valid;
  Put16(cutLiteral, kConstant + 12, 2);  // two of the int32's four bytes left
  blocks.push_back({"literal runs past the block's end", cutLiteral});
  {
    TBlockBuilder t;
    auto unterminated = t.Build(t.Text("abc"));
    // The last byte of the block, the text literal's terminating zero, is overwritten.
    unterminated.back() = 'x';
    blocks.push_back({"without its terminating zero", unterminated});
  }
  {
    // 2 IN (1): the root at 0 (12 bytes), the constant 1 at 12 (14 bytes), the list element
    // at 26 with its next-element word at node area + 26 + 10.
    TBlockBuilder t;
    const Id one = t.Int32(1);
    const Id list = t.List({one});
    const Id two = t.Int32(2);
    const auto in = t.Build(t.Binary(Op::In, two, list));
    constexpr std::size_t kNextWord = 10 + 26 + 10;
    auto circular = in;
    Put16(circular, kNextWord, 26);  // the element follows itself
    blocks.push_back({"circular list", circular});
    auto notAList = in;
    Put16(notAList, kNextWord, 12);  // followed by the constant
    blocks.push_back({"no list element", notAList});
  }
  {
    TBlockBuilder t;
    Id node = t.Boolean(true);
    // A thousand nested NOTs have to stop with a depth error rather than recurse without limit.
    for (int i = 0; i < 1000; ++i) node = t.Unary(Op::Not, node);
    blocks.push_back({"nested too deeply", t.Build(node)});
  }
  {
    // Every level refers to the one below twice: 2^60 visits unless the evaluator stops.
    TBlockBuilder t;
    Id node = t.Int32(1);
    for (int i = 0; i < 60; ++i) node = t.Binary(Op::Add, node, node);
    blocks.push_back({"referenced more than once", t.Build(t.Binary(Op::Equal, node, t.Int32(0)))});
  }

  const TFilterFieldReader reader = kBlankTable.Reader();
  const auto record = kBlankTable.NewRecord();
  const TFilterEvaluation evaluation{record.data(), &reader, false, kNow};
  // Each block must throw EFilterExpressionError whose text contains the named fault, must fail
  // Passes, and must do both within a second. The doubled-reference block would run far past that
  // if shared nodes were visited again.
  for (const auto& [what, block] : blocks) {
    const auto started = std::chrono::steady_clock::now();
    const TFilterExpression expression(block);
    try {
      expression.Evaluate(evaluation);
      ADD_FAILURE() << what << ": no error";
    } catch (const EFilterExpressionError& error) {
      EXPECT_NE(std::string(error.what()).find(what), std::string::npos) << error.what();
    }
    EXPECT_FALSE(expression.Passes(evaluation)) << what;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << what;
  }
}

TEST(FilterExpression, KeepsOnlyTheBytesItsHeaderStates) {
  TBlockBuilder b;
  auto block = b.Build(b.Boolean(true));
  const std::size_t stated = block.size();
  // The 100 extra bytes of 0xEE lie past the size the header states.
  block.resize(stated + 100, 0xEE);
  const TFilterExpression expression(block);
  EXPECT_EQ(expression.Length(), stated);
  // ExpressionBlockAt reads the header from a raw pointer and returns just the stated number of
  // bytes.
  EXPECT_EQ(ExpressionBlockAt(block.data()).size(), stated);
}

TEST(FilterExpression, FieldReaderFailuresFailTheRecord) {
  TBlockBuilder b;
  // kBlankTable has only one field, so reading field 9 fails. That failure, like a missing reader
  // below, makes the record fail.
  const auto block = b.Build(b.Binary(Op::Equal, b.Field(9), b.Int32(1)));  // no field 9
  EXPECT_FALSE(Passes(block, kBlankTable, kBlankTable.NewRecord()));
  const auto record = kBlankTable.NewRecord();
  TFilterEvaluation withoutReader{record.data(), nullptr, false, kNow};
  EXPECT_FALSE(TFilterExpression(block).Passes(withoutReader));
}

}  // namespace
