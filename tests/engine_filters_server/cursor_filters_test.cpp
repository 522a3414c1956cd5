// Record filters attached to a cursor over real rows: filtered moves in both directions,
// the filtered count, and switching filters on and off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine_cursor/cursor_support.h"
#include "tests/engine_filters/filter_test_support.h"

namespace {

using namespace curtest;
using filter_test::TBlockBuilder;

// The fixture rebuilds flt_rows with eight rows, two of them named O'Brien (ids 2 and 7) and one
// with NULL qty (id 6), and opens a cursor over it.
class CursorFilters : public curtest::ConnectedTest {
 protected:
  void SetUp() override {
    ConnectedTest::SetUp();
    if (!connection_) return;
    RunSql(*connection_, {"DROP TABLE IF EXISTS flt_rows",
                          "CREATE TABLE flt_rows (id INT PRIMARY KEY, name VARCHAR(20), qty INT)",
                          "INSERT INTO flt_rows VALUES (1,'ana',3),(2,'O''Brien',8),(3,'bia',9),(4,'caio',1),"
                          "(5,'duda',7),(6,'edu',NULL),(7,'O''Brien',2),(8,'gil',6)"});
    cursor_ = connection_->CreateTableCursor("flt_rows", "", 0, -1);
    record_ = NewRecord(*cursor_);
  }

  // Field qty compared with a number.
  std::vector<unsigned char> QtyAbove(std::int32_t limit) {
    // Builds a block keeping rows whose qty is greater than limit; QtyAbove(5) keeps ids 2, 3, 5
    // and 8 (qty 8, 9, 7, 6), and a NULL qty never passes.
    TBlockBuilder b;
    return b.Build(b.Binary(TFilterOperator::Greater, b.Field(3), b.Int32(limit)));
  }

  // Collects the id of each row a forward walk reaches, starting from SetToBegin and stopping at
  // the first nonzero engine code.
  std::vector<std::int32_t> WalkForward() {
    std::vector<std::int32_t> ids;
    cursor_->SetToBegin();
    while (EngineCode([&] { cursor_->GetNextRecord(0, record_.data(), nullptr); }) == 0)
      ids.push_back(Raw<std::int32_t>(*cursor_, record_, 1));
    return ids;
  }

  // The same walk from SetToEnd using GetPriorRecord, so ids come out in descending row order.
  std::vector<std::int32_t> WalkBackward() {
    std::vector<std::int32_t> ids;
    cursor_->SetToEnd();
    while (EngineCode([&] { cursor_->GetPriorRecord(0, record_.data(), nullptr); }) == 0)
      ids.push_back(Raw<std::int32_t>(*cursor_, record_, 1));
    return ids;
  }

  TNativeDataSet* cursor_ = nullptr;
  std::vector<std::uint8_t> record_;
};

// Adding a filter does not turn it on: FiltersActive stays false and the count is all 8 until
// ActivateFilter.
TEST_F(CursorFilters, MovesAndCountSkipRowsThatFailAnActiveFilter) {
  const auto block = QtyAbove(5);
  TmySQLFilter* filter = cursor_->AddFilter(nullptr, nullptr, block.data());
  EXPECT_FALSE(cursor_->FiltersActive);
  EXPECT_EQ(cursor_->GetRecordCount(), 8);

  cursor_->ActivateFilter(filter);
  EXPECT_TRUE(cursor_->FiltersActive);
  // qty NULL (id 6) is not above 5.
  EXPECT_EQ(WalkForward(), (std::vector<std::int32_t>{2, 3, 5, 8}));
  EXPECT_EQ(WalkBackward(), (std::vector<std::int32_t>{8, 5, 3, 2}));

  // The count walks the rows and leaves the cursor where it stood.
  cursor_->SetToRecordNumber(3);
  // Positioned by SetToRecordNumber(3), the cursor reads RecNo 2 after the count and has no
  // current record.
  EXPECT_EQ(cursor_->GetRecordCount(), 4);
  EXPECT_EQ(cursor_->Result->RecNo(), 2);
  EXPECT_EQ(cursor_->CurrentRecord, nullptr);

  // Deactivating the only active filter turns FiltersActive off and brings back all 8 rows for
  // both the count and the walk.
  cursor_->DeactivateFilter(filter);
  EXPECT_FALSE(cursor_->FiltersActive);
  EXPECT_EQ(cursor_->GetRecordCount(), 8);
  EXPECT_EQ(WalkForward().size(), 8u);
}

// Three filters exist, but only activated ones decide. byName alone keeps 2 and 7; adding evenIds
// leaves 2; with byName off, evenIds keeps 2, 4, 6 and 8.
TEST_F(CursorFilters, EveryActiveFilterDecidesAndInactiveOnesDoNot) {
  // Strings from the server compare with string constants holding the same quote.
  TBlockBuilder b;
  const auto obrien = b.Build(b.Binary(TFilterOperator::Equal, b.Field(2), b.Text("O'Brien")));
  TmySQLFilter* byName = cursor_->AddFilter(nullptr, nullptr, obrien.data());
  int calls = 0;
  // The first argument comes back to the callback as data, so the lambda counts its own calls
  // through it.
  TmySQLFilter* evenIds = cursor_->AddFilter(
      &calls,
      [this](void* data, const unsigned char* record, std::int32_t) -> std::uint16_t {
        ++*static_cast<int*>(data);
        std::int32_t id = 0;
        std::memcpy(&id, record + FieldStart(cursor_->FieldAt(1).Descriptor) + 1, sizeof id);
        return id % 2 == 0;
      },
      nullptr);
  const auto above = QtyAbove(5);
  cursor_->AddFilter(nullptr, nullptr, above.data());  // never activated

  cursor_->ActivateFilter(byName);
  EXPECT_EQ(WalkForward(), (std::vector<std::int32_t>{2, 7}));
  cursor_->ActivateFilter(evenIds);
  EXPECT_EQ(WalkForward(), (std::vector<std::int32_t>{2}));
  EXPECT_GT(calls, 0);

  cursor_->DeactivateFilter(byName);
  EXPECT_EQ(WalkForward(), (std::vector<std::int32_t>{2, 4, 6, 8}));
  // Dropping evenIds leaves two filters, neither active (byName was deactivated and the qty filter
  // was never activated), so FiltersActive is false.
  cursor_->DropFilter(evenIds);
  EXPECT_FALSE(cursor_->FiltersActive);
  EXPECT_EQ(cursor_->Filters.Count(), 2);

  // A filter of another cursor is refused; dropping none frees every filter.
  TNativeDataSet* other = connection_->CreateTableCursor("flt_rows", "", 0, -1);
  TmySQLFilter* foreign = other->AddFilter(nullptr, nullptr, above.data());
  EXPECT_EQ(EngineCode([&] { cursor_->ActivateFilter(foreign); }), engInvalidFilter);
  // Activating with null turns filtering on for this cursor's filters.
  cursor_->ActivateFilter(nullptr);
  EXPECT_TRUE(cursor_->FiltersActive);
  cursor_->DropFilter(nullptr);
  EXPECT_FALSE(cursor_->FiltersActive);
  EXPECT_EQ(cursor_->Filters.Count(), 0);
  EXPECT_EQ(WalkForward().size(), 8u);
}

// QtyAbove(100) rejects all 8 rows: the count is 0 and the position set by SetToRecordNumber is
// kept, and moves from either edge return the edge codes at once instead of a row.
TEST_F(CursorFilters, FilterRejectingEveryRowCountsNoneAndEndsMovesAtTheEdges) {
  const auto block = QtyAbove(100);
  cursor_->ActivateFilter(cursor_->AddFilter(nullptr, nullptr, block.data()));
  cursor_->SetToRecordNumber(3);
  EXPECT_EQ(cursor_->GetRecordCount(), 0);
  EXPECT_EQ(cursor_->Result->RecNo(), 2);

  cursor_->SetToBegin();
  EXPECT_EQ(EngineCode([&] { cursor_->GetNextRecord(0, record_.data(), nullptr); }), engAtEndOfTable);
  cursor_->SetToEnd();
  EXPECT_EQ(EngineCode([&] { cursor_->GetPriorRecord(0, record_.data(), nullptr); }), engAtBeginOfTable);
}

}  // namespace
