// Expression filters over real rows: LIKE with and without case, IN lists, blank fields
// against numbers, expressions and callbacks together, and the connection character set.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mysql/client/charsets.h"
#include "mysql/engine/text_translation.h"
#include "platform/message_pump.h"
#include "tests/engine_cursor/cursor_support.h"
#include "tests/engine_filters/filter_test_support.h"

namespace {

using namespace curtest;
using filter_test::TBlockBuilder;
using Op = TFilterOperator;
using Build = std::function<std::vector<unsigned char>(TBlockBuilder&)>;

// The fixture rebuilds flt7_rows before each test and opens a table cursor over it. Mixed-case
// names, a NULL qty, and a code column holding a number, an empty string, a single space and NULL
// give the LIKE, IN and text-against-number cases their edge rows.
class CursorFilterExpressions : public curtest::ConnectedTest {
 protected:
  void SetUp() override {
    ConnectedTest::SetUp();
    // When ConnectedTest::SetUp left no connection, nothing is created and cursor_ stays null.
    if (!connection_) return;
    // code is a text column holding numbers, blanks and NULL.
    RunSql(*connection_, {"DROP TABLE IF EXISTS flt7_rows",
                          "CREATE TABLE flt7_rows (id INT PRIMARY KEY, name VARCHAR(20), qty INT, code VARCHAR(5))"
                          " CHARACTER SET latin1",
                          "INSERT INTO flt7_rows VALUES (1,'Ana',3,'10'),(2,'anabel',8,''),(3,'Bia',NULL,NULL),"
                          "(4,'mariana',0,'0'),(5,'ANA',5,' ')"});
    // The cursor is opened after the inserts, so it sees all five rows; record_ is the buffer
    // every move copies a row into.
    cursor_ = connection_->CreateTableCursor("flt7_rows", "", 0, -1);
    record_ = NewRecord(*cursor_);
  }

  // Walks from the start with GetNextRecord until the engine returns a nonzero code, and collects
  // field 1 (id) of each row the active filters let through.
  std::vector<std::int32_t> PassingIds() {
    std::vector<std::int32_t> ids;
    cursor_->SetToBegin();
    while (EngineCode([&] { cursor_->GetNextRecord(0, record_.data(), nullptr); }) == 0)
      ids.push_back(Raw<std::int32_t>(*cursor_, record_, 1));
    return ids;
  }

  // The cursor over flt7_rows and the record buffer PassingIds reads into; both are set only when
  // SetUp had a connection.
  TNativeDataSet* cursor_ = nullptr;
  std::vector<std::uint8_t> record_;
};

// Each case builds one block, adds and activates it, checks the ids of a forward walk and
// GetRecordCount, then drops it so the next case starts unfiltered. With the case flag true,
// 'ana%' matches Ana, anabel and ANA (1, 2, 5); with it false, only anabel; '%ana' ignoring case
// matches Ana, mariana and ANA (1, 4, 5).
TEST_F(CursorFilterExpressions, ExpressionBlocksSelectTheRowsTheyDescribe) {
  const struct Case {
    const char* what;
    Build block;
    std::vector<std::int32_t> ids;
  } cases[] = {
      {"name LIKE 'ana%' ignoring case",
       [](TBlockBuilder& b) { return b.Build(b.Compare(Op::Like, true, 0, b.Field(2), b.Text("ana%"))); },
       {1, 2, 5}},
      {"name LIKE 'ana%' with case",
       [](TBlockBuilder& b) { return b.Build(b.Compare(Op::Like, false, 0, b.Field(2), b.Text("ana%"))); },
       {2}},
      {"name LIKE '%ana' ignoring case",
       [](TBlockBuilder& b) { return b.Build(b.Compare(Op::Like, true, 0, b.Field(2), b.Text("%ana"))); },
       {1, 4, 5}},
      {"qty IN (3, 5, 99)",
       [](TBlockBuilder& b) {
         const auto qty = b.Field(3);
         // Rows 1 (qty 3) and 5 (qty 5) pass; 99 matches no row and row 3's NULL qty is not in the
         // list.
         return b.Build(b.Binary(Op::In, qty, b.List({b.Int32(3), b.Int32(5), b.Int32(99)})));
       },
       {1, 5}},
      {"qty IN () keeps nothing",
       [](TBlockBuilder& b) {
         const auto qty = b.Field(3);
         // The hand-built node is the empty list named by the case; IN against it is false for
         // every row, including row 3 with NULL qty.
         return b.Build(b.Binary(Op::In, qty, b.Raw(1, 0, {0})));
       },
       {}},
      {"NOT (qty IN ()) keeps every row",
       [](TBlockBuilder& b) {
         const auto qty = b.Field(3);
         // Negating the empty IN keeps all five rows, so NOT turns the false result into true even
         // where qty is NULL.
         return b.Build(b.Unary(Op::Not, b.Binary(Op::In, qty, b.Raw(1, 0, {0}))));
       },
       {1, 2, 3, 4, 5}},
      // Blank, NULL or unreadable texts against a number neither match nor fail the walk.
      {"code = 10",
       [](TBlockBuilder& b) { return b.Build(b.Binary(Op::Equal, b.Field(4), b.Int32(10))); },
       {1}},
      {"code > -1",
       [](TBlockBuilder& b) { return b.Build(b.Binary(Op::Greater, b.Field(4), b.Int32(-1))); },
       {1, 4}},
      {"qty = 0",
       [](TBlockBuilder& b) { return b.Build(b.Binary(Op::Equal, b.Field(3), b.Int32(0))); },
       {4}},
      {"code IS NULL",
       [](TBlockBuilder& b) { return b.Build(b.Unary(Op::IsNull, b.Field(4))); },
       {3}},
  };
  // For code = 10 only row 1 passes. For code > -1, rows 1 ('10') and 4 ('0') pass, while the
  // empty string, the space and NULL of rows 2, 5 and 3 drop out. qty = 0 keeps row 4, so a zero
  // is not read as missing.
  for (const Case& c : cases) {
    TBlockBuilder b;
    const auto block = c.block(b);
    // Only the block is given, with no callback and no callback data, so the block alone decides.
    TmySQLFilter* filter = cursor_->AddFilter(nullptr, nullptr, block.data());
    cursor_->ActivateFilter(filter);
    EXPECT_EQ(PassingIds(), c.ids) << c.what;
    // The filtered count must equal the number of passing rows, not the table's five.
    EXPECT_EQ(cursor_->GetRecordCount(), static_cast<std::int32_t>(c.ids.size())) << c.what;
    cursor_->DropFilter(filter);
  }
}

// A row passes only when every active filter accepts it. Names containing 'an' in any case are Ana
// (1), anabel (2), mariana (4) and ANA (5); of these, the callback keeps the odd ids 1 and 5.
TEST_F(CursorFilterExpressions, CallbacksAndBlocksMustAllKeepARow) {
  TBlockBuilder b;
  const auto like = b.Build(b.Compare(Op::Like, true, 0, b.Field(2), b.Text("%an%")));
  const auto oddIds = [this](void*, const unsigned char* record, std::int32_t) -> std::uint16_t {
    std::int32_t id = 0;
    // The callback reads the id straight from the raw record, one byte past the offset FieldStart
    // gives for field 1. It copies with memcpy because that position need not suit an int32 read,
    // and it returns 1 for odd ids, which keeps the row.
    std::memcpy(&id, record + FieldStart(cursor_->FieldAt(1).Descriptor) + 1, sizeof id);
    return id % 2;
  };
  cursor_->ActivateFilter(cursor_->AddFilter(nullptr, oddIds, nullptr));
  cursor_->ActivateFilter(cursor_->AddFilter(nullptr, nullptr, like.data()));
  EXPECT_EQ(PassingIds(), (std::vector<std::int32_t>{1, 5}));
  // Backwards as well.
  std::vector<std::int32_t> backwards;
  // GetPriorRecord from the end must skip the same rows and yield the passing ids in reverse.
  cursor_->SetToEnd();
  while (EngineCode([&] { cursor_->GetPriorRecord(0, record_.data(), nullptr); }) == 0)
    backwards.push_back(Raw<std::int32_t>(*cursor_, record_, 1));
  EXPECT_EQ(backwards, (std::vector<std::int32_t>{5, 1}));
}

// Row 3's name becomes a single byte, and the filter compares it with another byte ignoring case.
// The outcome depends on the connection character set when the filter runs, so the saved set is
// put back at the end.
TEST_F(CursorFilterExpressions, CompareNodesFollowTheProcessConnectionCharset) {
  // OEM e-acute (0x82) in the row; the filter asks for OEM E-acute (0x90) ignoring case.
  RunSql(*connection_, {"UPDATE flt7_rows SET name = x'82' WHERE id = 3"});
  // Requery makes the cursor read the updated row.
  cursor_->Requery();
  TBlockBuilder b;
  const auto block = b.Build(b.Compare(Op::Equal, true, 0, b.Field(2), b.Text("\x90")));
  cursor_->ActivateFilter(cursor_->AddFilter(nullptr, nullptr, block.data()));

  const int saved = ConnectionCharacterSet();
  // With the connection set taken from the process code page, the two bytes do not match, so no
  // row passes.
  SetConnectionCharacterSet(CharsetIdFromCodePage());
  EXPECT_EQ(PassingIds(), (std::vector<std::int32_t>{}));
  // A connection set that differs: both texts are read as OEM and fold into each other.
  SetConnectionCharacterSet(CharsetIdFromName("utf8mb4_general_ci"));
  EXPECT_EQ(PassingIds(), (std::vector<std::int32_t>{3}));
  SetConnectionCharacterSet(saved);
}

// Counter bumped by the message hook; it is a global so the capture-less lambda given to
// SetProcessMessagesHook can reach it.
int messagePumps = 0;

// All 40 rows pass qty = 1, and counting them calls the hook twice, once after row 16 and once
// after row 32, since 40 rows hold two full runs of 16.
TEST_F(CursorFilterExpressions, AFilteredCountLetsTheHostProcessMessagesEvery16Rows) {
  RunSql(*connection_, {"DELETE FROM flt7_rows"});
  std::string values;
  // Builds "(1,'x',1,'1'),(2,'x',1,'1'),…" with a comma before every group except the first.
  for (int id = 1; id <= 40; ++id) values += (id > 1 ? "," : "") + ("(" + std::to_string(id) + ",'x',1,'1')");
  RunSql(*connection_, {"INSERT INTO flt7_rows VALUES " + values});
  cursor_->Requery();
  TBlockBuilder b;
  const auto block = b.Build(b.Binary(Op::Equal, b.Field(3), b.Int32(1)));
  cursor_->ActivateFilter(cursor_->AddFilter(nullptr, nullptr, block.data()));
  messagePumps = 0;
  SetProcessMessagesHook([] { ++messagePumps; });
  const std::int64_t count = cursor_->GetRecordCount();
  // The hook is cleared before the assertions so no later code bumps the counter.
  SetProcessMessagesHook(nullptr);
  EXPECT_EQ(count, 40);
  EXPECT_EQ(messagePumps, 2);
}

}  // namespace
