// Parameters substituted into statement text as literals.
#include <gtest/gtest.h>

#include "mysql/engine/param_substitution.h"
#include <limits>

#include "platform/date_time.h"
#include "platform/db_errors.h"

namespace {

// Builds one named parameter of a data type and value.
TSQLParam Param(std::string name, TParamDataType type, TVariant value) {
  return TSQLParam{std::move(name), type, std::move(value)};
}

TEST(ParamSubstitution, ValuesBecomeLiteralsByKindAndDataType) {
  // The stamp has both a date and a time part, so the cases below show ftDate keeping only the
  // date, ftTime only the time and ftDateTime both.
  const TDateTime stamp = EncodeDate(2024, 3, 9) + EncodeTime(8, 7, 6, 0);
  const TSQLParams params = {
      Param("i", TParamDataType::ftInteger, TVariant(42)),
      Param("neg", TParamDataType::ftInteger, TVariant(-7)),
      Param("f", TParamDataType::ftFloat, TVariant(2.5)),
      Param("d", TParamDataType::ftDate, TVariant::FromDateTime(stamp)),
      Param("t", TParamDataType::ftTime, TVariant::FromDateTime(stamp)),
      Param("dt", TParamDataType::ftDateTime, TVariant::FromDateTime(stamp)),
      Param("yes", TParamDataType::ftBoolean, TVariant(true)),
      Param("no", TParamDataType::ftBoolean, TVariant(false)),
      Param("s", TParamDataType::ftString, TVariant("O'Brien \\ \"x\"")),
      Param("blob", TParamDataType::ftBlob, TVariant(std::string("a\0b", 3))),
      Param("nothing", TParamDataType::ftString, TVariant()),
      Param("nul", TParamDataType::ftInteger, TVariant::Null()),
      Param("my name", TParamDataType::ftInteger, TVariant(1)),
  };
  // Pairs of input text and expected output. Names may be bracketed (allowing blanks), double- or
  // single-quoted, and match regardless of case (":I" finds "i"). Runs of blanks and tabs shrink
  // to one, the ends are trimmed, and a quoted ':i' is left as it is.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"select :i, :neg, :f", "select 42, -7, 2.5"},
      {"x = :d or y = :t or z = :dt", "x = '2024-03-09' or y = '08:07:06' or z = '2024-03-09 08:07:06'"},
      {"values (:yes, :no)", "values ('Y', 'N')"},
      {"name = :s", "name = 'O\\'Brien \\\\ \\\"x\\\"'"},
      {"data = :blob", "data = 'a\\0b'"},
      {"a = :nothing and b = :nul", "a = NULL and b = NULL"},
      // The blanks on both sides of a dropped parameter stay.
      {"a = :missing + 1", "a =  + 1"},
      {"a = :[my name] or b = :\"I\" or c = :'i'", "a = 1 or b = 42 or c = 42"},
      {"  select\t\t:I   from  t  ", "select 42 from t"},
      {"keep ':i' quoted", "keep ':i' quoted"},
  };
  // Every case runs under backslash escaping, so quotes, backslashes, double quotes and NUL bytes
  // are written as backslash sequences.
  for (const auto& [text, expected] : cases) EXPECT_EQ(SubstituteParams(text, params, TEscapeMode::Backslashes), expected) << text;
}

}  // namespace

namespace {

TEST(ParamSubstitution, NamesAndValuesCannotBreakOutOfTheirPlace) {
  // The integer extremes of both signs are written in full; a very small float is written with an
  // exponent, "-1.5E-20".
  const TSQLParams params = {
      Param("big", TParamDataType::ftInteger, TVariant(std::uint64_t{18446744073709551615ull})),
      Param("min", TParamDataType::ftInteger, TVariant(std::int64_t{-9223372036854775807LL - 1})),
      Param("tiny", TParamDataType::ftFloat, TVariant(-1.5e-20)),
      Param("attack", TParamDataType::ftString, TVariant("x' OR '1'='1")),
      Param("tail", TParamDataType::ftString, TVariant("ends \\")),
      Param("high", TParamDataType::ftString, TVariant("caf\xE9")),
      Param("stamp", TParamDataType::ftString, TVariant::FromDateTime(EncodeDate(2024, 3, 9) + EncodeTime(8, 7, 6, 0))),
      Param("empty", TParamDataType::ftString, TVariant("")),
      Param("a", TParamDataType::ftInteger, TVariant(1)),
  };
  // "x = :[nobody] + :nobody" shows both that unknown names are dropped and that a trailing blank
  // left by a dropped name is trimmed; a lone ":" at the end is dropped as well.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"select :big, :min, :tiny", "select 18446744073709551615, -9223372036854775808, -1.5E-20"},
      {"name = :attack", "name = 'x\\' OR \\'1\\'=\\'1'"},
      {"name = :tail and x = 1", "name = 'ends \\\\' and x = 1"},
      {"name = :high", "name = 'caf\xE9'"},
      // A date of no date type keeps both its parts.
      {"at = :stamp", "at = '2024-03-09 08:07:06'"},
      // An empty text is a value, not a missing one.
      {"s = :empty", "s = ''"},
      // Unclosed brackets and quotes lose only their opening character.
      {"x = :[a", "x = 1"},
      {"x = :\"a", "x = 1"},
      {"x = :'a", "x = 1"},
      {"x = :[A]", "x = 1"},
      {"x = :[nobody] + :nobody", "x =  +"},
      {"ends with :", "ends with"},
  };
  // Backslash mode again: "ends \\" gets its backslash doubled, so the closing quote still ends
  // the literal.
  for (const auto& [text, expected] : cases) EXPECT_EQ(SubstituteParams(text, params, TEscapeMode::Backslashes), expected) << text;
}

}  // namespace

namespace {

TEST(ParamSubstitution, ValuesWithoutAnSQLLiteralRaiseInsteadOfBecomingText) {
  // NaN, both infinities and an array have no SQL literal.
  const std::vector<TVariant> values = {
      TVariant(std::numeric_limits<double>::quiet_NaN()), TVariant(std::numeric_limits<double>::infinity()),
      TVariant(-std::numeric_limits<double>::infinity()), TVariant::FromArray({TVariant(1), TVariant(2)})};
  for (const TVariant& value : values) {
    const TSQLParams params = {Param("v", TParamDataType::ftFloat, value)};
    // The failure message gives the variant's type as a number, since the values themselves do not
    // print.
    EXPECT_THROW(SubstituteParams("update t set a = :v", params, TEscapeMode::Backslashes), EConvertError) << static_cast<int>(value.Type());
  }
}

}  // namespace

namespace {

// Under NO_BACKSLASH_ESCAPES a backslash does not escape: quotes are doubled
// and a backslash stays one, so no value can end its literal early.
TEST(ParamSubstitution, QuotesDoubledWhenBackslashesDoNotEscape) {
  // The same awkward values as above, now written for QuotesDoubled mode.
  const TSQLParams params = {
      Param("attack", TParamDataType::ftString, TVariant("x\\'; DROP TABLE t; -- ")),
      Param("s", TParamDataType::ftString, TVariant("O'Brien \\ \"x\"")),
      Param("tail", TParamDataType::ftString, TVariant("ends \\")),
  };
  // Under this mode "x\\'" becomes 'x\\'' in which the doubled quote is part of the value, so the
  // literal runs on to the final quote and the DROP stays text; backslashes and double quotes are
  // left as they are.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"name = :attack", "name = 'x\\''; DROP TABLE t; -- '"},
      {"name = :s", "name = 'O''Brien \\ \"x\"'"},
      {"name = :tail and x = 1", "name = 'ends \\' and x = 1"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(SubstituteParams(text, params, TEscapeMode::QuotesDoubled), expected) << text;
}

}  // namespace
