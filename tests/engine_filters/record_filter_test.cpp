/*
 * Tests TFilterList, which holds filters built from a callback, an expression block or neither,
 * and decides through PassesFilters whether a record is kept. The fixture builds rows with
 * TFakeTable and blocks with TBlockBuilder, and installs the table's field reader so expressions
 * can read fields. Activation and deactivation take one filter or nullptr for all, and
 * FiltersActive follows whichever filters remain active after each activate, deactivate or drop.
 * Filters of another list are refused on activation and ignored on deactivation or drop, and any
 * failure while a filter runs rejects the record.
 */
#include "mysql/engine/record_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "filter_test_support.h"
#include "mysql/client/charsets.h"
#include "mysql/engine/engine_errors.h"

namespace {

using namespace filter_test;
using Op = TFilterOperator;

// Rows of (name, amount); name is field 1, amount field 2.
class RecordFilters : public testing::Test {
 protected:
  // table_ is declared before filters_, so it is built before its reader is handed over; the
  // reader captures table_ by pointer, so the fixture must outlive every PassesFilters call.
  RecordFilters() : table_({{tString, 21}, {tInt32, 4}}) { filters_.SetFieldReader(table_.Reader()); }

  std::vector<unsigned char> Row(const std::string& name, std::optional<std::int32_t> amount) const {
    auto record = table_.NewRecord();
    table_.Set(record, 1, TextBytes(name));
    // A nullopt amount leaves field 2 as NewRecord made it, with its presence byte 0 and its null
    // indicator -1, which is how a blank amount is written.
    if (amount) table_.Set(record, 2, BytesOf(*amount));
    return record;
  }

  // amount > limit
  static std::vector<unsigned char> AmountAbove(std::int32_t limit) {
    TBlockBuilder b;
    const auto amount = b.Field(2);
    return b.Build(b.Binary(Op::Greater, amount, b.Int32(limit)));
  }

  // A callback that keeps names starting with the given letter and counts its calls.
  TFilterCallback NameStartsWith(char letter) {
    return [letter, this](void* clientData, const unsigned char* record, std::int32_t reserved) {
      ++callbackCalls_;
      lastClientData_ = clientData;
      lastReserved_ = reserved;
      // Field 1 starts at offset 0, so its presence byte is record[0] and the name's first letter
      // is record[1]; returning 7 rather than 1 shows that any nonzero result keeps the row.
      return static_cast<std::uint16_t>(record[1] == static_cast<unsigned char>(letter) ? 7 : 0);
    };
  }

  TFakeTable table_;
  TFilterList filters_;
  int callbackCalls_ = 0;
  void* lastClientData_ = nullptr;
  // Starts at -1 so that seeing 0 later proves the callback really received 0.
  std::int32_t lastReserved_ = -1;
};

TEST_F(RecordFilters, NewFiltersAreInactiveAndDecideNothing) {
  const auto block = AmountAbove(10);
  TmySQLFilter* filter = filters_.AddFilter(nullptr, nullptr, std::span<const unsigned char>(block));
  EXPECT_FALSE(filter->Active());
  EXPECT_FALSE(filters_.FiltersActive());
  EXPECT_EQ(filters_.Count(), 1);
  EXPECT_EQ(filter->Owner(), &filters_);
  EXPECT_EQ(filter->ExpressionLength(), block.size());
  // Amount 1 fails amount > 10, yet the row passes because an inactive filter takes no part in the
  // decision.
  EXPECT_TRUE(filters_.PassesFilters(Row("a", 1).data()));
}

TEST_F(RecordFilters, OnlyActiveFiltersDecide) {
  const auto above10 = AmountAbove(10), above100 = AmountAbove(100);
  TmySQLFilter* first = filters_.AddFilter(nullptr, nullptr, std::span<const unsigned char>(above10));
  TmySQLFilter* second = filters_.AddFilter(nullptr, nullptr, std::span<const unsigned char>(above100));
  // Row 50 passes > 10 but fails > 100, row 500 passes both and row 5 fails both, so each step
  // below can tell which filters are active.
  const auto row50 = Row("a", 50), row500 = Row("b", 500), row5 = Row("c", 5);

  filters_.ActivateFilter(first);
  EXPECT_TRUE(filters_.FiltersActive());
  EXPECT_TRUE(filters_.PassesFilters(row50.data()));
  EXPECT_FALSE(filters_.PassesFilters(row5.data()));

  // Passing nullptr activates every filter in the list, and a row must then pass all of them.
  filters_.ActivateFilter(nullptr);  // all of them: both must keep the row
  EXPECT_TRUE(second->Active());
  EXPECT_FALSE(filters_.PassesFilters(row50.data()));
  EXPECT_TRUE(filters_.PassesFilters(row500.data()));

  filters_.DeactivateFilter(second);
  EXPECT_TRUE(filters_.FiltersActive());
  EXPECT_TRUE(filters_.PassesFilters(row50.data()));

  filters_.DeactivateFilter(first);
  EXPECT_FALSE(filters_.FiltersActive());
  EXPECT_TRUE(filters_.PassesFilters(row5.data()));

  filters_.ActivateFilter(nullptr);
  // Deactivating with nullptr switches every filter off but keeps them in the list, so Count stays
  // 2.
  filters_.DeactivateFilter(nullptr);
  EXPECT_FALSE(first->Active());
  EXPECT_FALSE(second->Active());
  EXPECT_FALSE(filters_.FiltersActive());
  EXPECT_EQ(filters_.Count(), 2);
}

TEST_F(RecordFilters, FiltersOfAnotherCursorAreRefusedOrLeftAlone) {
  TFilterList other;
  TmySQLFilter* foreign = other.AddFilter(nullptr, NameStartsWith('a'), nullptr);
  other.ActivateFilter(foreign);
  filters_.AddFilter(nullptr, NameStartsWith('b'), nullptr);

  try {
    // A filter that belongs to another list is refused with engInvalidFilter, and this list's flag
    // stays false.
    filters_.ActivateFilter(foreign);
    FAIL() << "activated a filter that is not attached";
  } catch (const EmySQLException& error) {
    EXPECT_EQ(error.ErrorCode, engInvalidFilter);
  }
  EXPECT_FALSE(filters_.FiltersActive());

  filters_.DeactivateFilter(foreign);
  // Deactivating or dropping a foreign filter does nothing: it stays active, and it stays in its
  // own list.
  filters_.DropFilter(foreign);
  EXPECT_TRUE(foreign->Active());
  EXPECT_EQ(other.Count(), 1);
  EXPECT_TRUE(other.FiltersActive());
  EXPECT_EQ(filters_.Count(), 1);
}

TEST_F(RecordFilters, DroppingFreesOneOrAllAndRecomputesTheFlag) {
  const auto block = AmountAbove(10);
  TmySQLFilter* first = filters_.AddFilter(nullptr, nullptr, std::span<const unsigned char>(block));
  TmySQLFilter* second = filters_.AddFilter(nullptr, NameStartsWith('x'), nullptr);
  filters_.ActivateFilter(second);

  filters_.DropFilter(second);
  EXPECT_EQ(filters_.Count(), 1);
  // The active flag is recomputed from the filters that remain, not merely cleared.
  EXPECT_FALSE(filters_.FiltersActive());  // the remaining one is inactive
  EXPECT_FALSE(filters_.Contains(second));

  filters_.ActivateFilter(first);
  filters_.AddFilter(nullptr, NameStartsWith('y'), nullptr);
  // Dropping with nullptr removes every filter, after which all records pass.
  filters_.DropFilter(nullptr);
  EXPECT_EQ(filters_.Count(), 0);
  EXPECT_FALSE(filters_.FiltersActive());
  EXPECT_TRUE(filters_.PassesFilters(Row("a", 1).data()));

  filters_.ActivateFilter(nullptr);  // nothing to activate
  EXPECT_FALSE(filters_.FiltersActive());
}

TEST_F(RecordFilters, CallbacksGetTheClientDataTheRecordAndZero) {
  int dataset = 0;
  TmySQLFilter* filter = filters_.AddFilter(&dataset, NameStartsWith('a'), nullptr);
  filters_.ActivateFilter(filter);
  const auto anna = Row("anna", 1), bob = Row("bob", 1);

  EXPECT_TRUE(filters_.PassesFilters(anna.data()));
  EXPECT_EQ(lastClientData_, &dataset);
  EXPECT_EQ(lastReserved_, 0);
  // Record() returns the record most recently given to the filter.
  EXPECT_EQ(filter->Record(), anna.data());
  EXPECT_FALSE(filters_.PassesFilters(bob.data()));
  EXPECT_EQ(callbackCalls_, 2);
}

TEST_F(RecordFilters, CallbacksAndExpressionsCombine) {
  const auto above10 = AmountAbove(10);
  filters_.AddFilter(nullptr, NameStartsWith('a'), nullptr);
  filters_.AddFilter(nullptr, nullptr, std::span<const unsigned char>(above10));
  filters_.ActivateFilter(nullptr);

  const struct {
    const char* name;
    std::optional<std::int32_t> amount;
    bool passes;
  } rows[] = {
      {"anna", 50, true},
      {"anna", 5, false},
      {"bob", 50, false},
      {"anna", std::nullopt, false},  // a blank amount is no number above 10
  };
  for (const auto& row : rows) {
    EXPECT_EQ(filters_.PassesFilters(Row(row.name, row.amount).data()), row.passes) << row.name;
  }
}

TEST_F(RecordFilters, FailuresInsideAFilterRejectTheRecord) {
  TmySQLFilter* throwing = filters_.AddFilter(
      nullptr, [](void*, const unsigned char*, std::int32_t) -> std::uint16_t { throw std::runtime_error("boom"); },
      nullptr);
  filters_.ActivateFilter(throwing);
  EXPECT_FALSE(filters_.PassesFilters(Row("a", 1).data()));
  filters_.DropFilter(throwing);

  TmySQLFilter* empty = filters_.AddFilter(nullptr, nullptr, nullptr);  // neither callback nor expression
  filters_.ActivateFilter(empty);
  EXPECT_FALSE(filters_.PassesFilters(Row("a", 1).data()));
  filters_.DropFilter(empty);

  // A block the evaluator cannot run must reject the record rather than throw.
  const std::vector<unsigned char> garbage = {1, 0, 12, 0, 1, 0, 0xFF, 0xFF, 0, 0, 0, 0};
  filters_.ActivateFilter(filters_.AddFilter(nullptr, nullptr, std::span<const unsigned char>(garbage)));
  EXPECT_FALSE(filters_.PassesFilters(Row("a", 1).data()));
}

TEST_F(RecordFilters, KeepsItsOwnCopyOfTheBlock) {
  auto block = AmountAbove(10);
  block.resize(block.size() + 16, 0xCD);  // bytes beyond the stated size are not copied
  // With a raw pointer the length comes from the block's own contents, so the 16 padding bytes are
  // not counted.
  TmySQLFilter* filter = filters_.AddFilter(nullptr, nullptr, block.data());
  EXPECT_EQ(filter->ExpressionLength(), block.size() - 16);
  filters_.ActivateFilter(filter);
  // Wiping the caller's buffer leaves the filter unchanged, which shows the filter evaluates its
  // own copy of the block.
  std::fill(block.begin(), block.end(), 0);
  EXPECT_TRUE(filters_.PassesFilters(Row("a", 50).data()));
  EXPECT_FALSE(filters_.PassesFilters(Row("a", 5).data()));
}

TEST_F(RecordFilters, CompareNodesConvertFromOemWhileTheConnectionCharsetDiffers) {
  // name = OEM capital E-acute, ignoring case; the row holds OEM small e-acute.
  TBlockBuilder b;
  const auto name = b.Field(1);
  const auto block = b.Build(b.Compare(Op::Equal, true, 0, name, b.Text("\x90")));
  filters_.ActivateFilter(filters_.AddFilter(nullptr, nullptr, std::span<const unsigned char>(block)));
  const auto row = Row("\x82", 1);

  // Without a connection charset callback no conversion is made, so the two characters differ.
  EXPECT_FALSE(filters_.PassesFilters(row.data()));  // no character set known: no conversion
  int charset = CharsetIdFromCodePage();
  filters_.SetConnectionCharset([&charset] { return charset; });
  // A charset equal to the code page's charset also means no conversion.
  EXPECT_FALSE(filters_.PassesFilters(row.data()));
  charset = CharsetIdFromName("utf8mb4_general_ci");
  ASSERT_NE(charset, CharsetIdFromCodePage());
  // Once the charset differs, both sides are converted from OEM and then compared ignoring case,
  // so they match.
  EXPECT_TRUE(filters_.PassesFilters(row.data()));
}

}  // namespace
