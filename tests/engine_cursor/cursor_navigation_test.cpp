// Moving a cursor through its rows: position states, bookmarks, row numbers, counts,
// re-reading after a change, block reads and BLOB access.
#include <gtest/gtest.h>

#include "cursor_support.h"

namespace {

using namespace curtest;

// Each test gets a 30-row table whose row k has id k and a memo of k+20 'b' characters, so row
// 30's memo is 50 bytes long. It also gets an empty one-column table, and a table cursor over the
// first table with a record buffer sized for it.
class CursorNavigation : public curtest::ConnectedTest {
 protected:
  void SetUp() override {
    ConnectedTest::SetUp();
    // Without a connection there is nothing to run against, so the tables and cursor are not built
    // and cursor_ stays null.
    if (!connection_) return;
    std::string values;
    for (int k = 1; k <= 30; ++k) {
      // The separator is added only from the second tuple on, giving "(1, REPEAT('b', 21)),(2,
      // REPEAT('b', 22))" and so on up to k = 30.
      values += (k > 1 ? "," : "") + std::string("(") + std::to_string(k) + ", REPEAT('b', " + std::to_string(k + 20) + "))";
    }
    nav_ = TestTable("cur_nav");
    empty_ = TestTable("cur_empty");
    // Dropping first means rows left by an earlier run cannot change the counts the tests expect.
    RunSql(*connection_, {"DROP TABLE IF EXISTS " + nav_, "DROP TABLE IF EXISTS " + empty_,
                          "CREATE TABLE " + nav_ + " (id INT, memo TEXT)", "CREATE TABLE " + empty_ + " (id INT)",
                          "INSERT INTO " + nav_ + " VALUES " + values});
    // Offset 0 with count -1 fetches the whole table with no LIMIT clause, as the open tests
    // check.
    cursor_ = connection_->CreateTableCursor(nav_, "", 0, -1);
    record_ = NewRecord(*cursor_);
  }

  // Reads field 1, the id, from record_; it only reflects a row after a read has filled
  // record_.data().
  std::int32_t Id() { return Raw<std::int32_t>(*cursor_, record_, 1); }

  TNativeDataSet* cursor_ = nullptr;
  std::vector<std::uint8_t> record_;
  std::string nav_, empty_;
};

TEST_F(CursorNavigation, ReadingFromEveryPositionState) {
  std::uint8_t* r = record_.data();
  // A new cursor has no current record.
  EXPECT_EQ(EngineCode([&] { cursor_->GetRecord(0, r, nullptr); }), engNoCurrentRecord);
  TRecordProperties props{};
  // From the fresh state the first next-read lands on row 1, and both the sequence number and the
  // record number count from 1.
  cursor_->GetNextRecord(0, r, &props);
  EXPECT_EQ(Id(), 1);
  EXPECT_EQ(props.SequenceNumber, 1u);
  EXPECT_EQ(props.RecordNumber, 1u);
  cursor_->GetNextRecord(0, r, &props);
  EXPECT_EQ(Id(), 2);
  EXPECT_EQ(cursor_->PositionState, psOnRow);

  // On a row: the same row is read again.
  std::vector<std::uint8_t> other = NewRecord(*cursor_);
  // Reading the current row into another buffer does not move the cursor, which stays on row 2.
  cursor_->GetRecord(0, other.data(), &props);
  EXPECT_EQ(Raw<std::int32_t>(*cursor_, other, 1), 2);
  EXPECT_EQ(props.RecordNumber, 2u);

  cursor_->SetToBegin();
  // Before the first row, re-reading the current record reports end of table and stepping back
  // reports begin of table; after the last row the same two codes come the other way round.
  EXPECT_EQ(EngineCode([&] { cursor_->GetRecord(0, r, nullptr); }), engAtEndOfTable);
  EXPECT_EQ(EngineCode([&] { cursor_->GetPriorRecord(0, r, nullptr); }), engAtBeginOfTable);
  cursor_->GetNextRecord(0, r, nullptr);
  EXPECT_EQ(Id(), 1);

  cursor_->SetToEnd();
  EXPECT_EQ(EngineCode([&] { cursor_->GetRecord(0, r, nullptr); }), engAtBeginOfTable);
  EXPECT_EQ(EngineCode([&] { cursor_->GetNextRecord(0, r, nullptr); }), engAtEndOfTable);
  cursor_->GetPriorRecord(0, r, &props);
  EXPECT_EQ(Id(), 30);
  EXPECT_EQ(props.RecordNumber, 30u);
  EXPECT_EQ(EngineCode([&] { cursor_->GetNextRecord(0, r, nullptr); }), engAtEndOfTable);

  // After a change: the next row, else the prior one, else the first.
  cursor_->SetToRecordNumber(5);
  // The state is set by hand to stand for a changed row; from row 5 the read moves on to row 6.
  cursor_->PositionState = psAfterChange;
  cursor_->GetRecord(0, r, nullptr);
  EXPECT_EQ(Id(), 6);
  cursor_->SetToRecordNumber(30);
  // Row 30 has no next row, so the read falls back to the prior one, 29.
  cursor_->PositionState = psAfterChange;
  cursor_->GetRecord(0, r, nullptr);
  EXPECT_EQ(Id(), 29);

  cursor_->SetToRecordNumber(1);
  EXPECT_EQ(EngineCode([&] { cursor_->GetPriorRecord(0, r, nullptr); }), engAtBeginOfTable);

  // Lock 1 holds the record; releasing it reads the row again.
  cursor_->SetToRecordNumber(3);
  // Positioning by number does not set the state, so it is set to on-row before the current record
  // is read.
  cursor_->PositionState = psOnRow;
  cursor_->GetRecord(1, r, nullptr);
  EXPECT_TRUE(cursor_->RecordHeld);
  cursor_->ReleaseRecordLock();
  EXPECT_FALSE(cursor_->RecordHeld);
}

TEST_F(CursorNavigation, EmptyResults) {
  // On the empty result a next-read reports begin of table and a prior-read reports end of table,
  // whatever the starting state.
  TNativeDataSet* empty = connection_->CreateTableCursor(empty_, "", 0, -1);
  auto r = NewRecord(*empty);
  EXPECT_EQ(EngineCode([&] { empty->GetNextRecord(0, r.data(), nullptr); }), engAtBeginOfTable);
  empty->SetToBegin();
  EXPECT_EQ(EngineCode([&] { empty->GetNextRecord(0, r.data(), nullptr); }), engAtBeginOfTable);
  // Back to the fresh state, so the prior-read is tried from there as well as from after the end.
  empty->PositionState = psUnpositioned;
  EXPECT_EQ(EngineCode([&] { empty->GetPriorRecord(0, r.data(), nullptr); }), engAtEndOfTable);
  empty->SetToEnd();
  EXPECT_EQ(EngineCode([&] { empty->GetPriorRecord(0, r.data(), nullptr); }), engAtEndOfTable);
  EXPECT_EQ(empty->GetRecordCount(), 0);
  // After a change on an empty result every fallback fails.
  empty->PositionState = psAfterChange;
  EXPECT_EQ(EngineCode([&] { empty->GetRecord(0, r.data(), nullptr); }), engAtBeginOfTable);
}

TEST_F(CursorNavigation, BookmarksAndRowNumbers) {
  std::uint8_t* r = record_.data();
  // Positioning by number leaves the state to the caller.
  cursor_->SetToRecordNumber(0);
  // Record number 0 reads as the first row, the same as 1.
  cursor_->PositionState = psOnRow;
  cursor_->GetRecord(0, r, nullptr);
  EXPECT_EQ(Id(), 1);
  cursor_->SetToRecordNumber(7);
  std::uint8_t seventh[8], tenth[8], none[8];
  // Bookmarks are 8 bytes and hold a zero-based row index, so record number 7 gives index 6.
  cursor_->GetBookmark(seventh);
  EXPECT_EQ(BookmarkRowIndex(seventh), 6);
  cursor_->SetToRecordNumber(10);
  cursor_->GetBookmark(tenth);
  // Index -1 makes a bookmark that names no row.
  WriteBookmark(none, -1);

  cursor_->SetToBookmark(seventh);
  cursor_->GetRecord(0, r, nullptr);
  EXPECT_EQ(Id(), 7);
  // After moving to a bookmark, the record's own bookmark and LastRowIndex both carry that row's
  // index.
  EXPECT_EQ(BookmarkOf(*cursor_, record_), 6);
  EXPECT_EQ(cursor_->LastRowIndex, 6);
  // The no-row bookmark goes to the first row.
  cursor_->SetToBookmark(none);
  cursor_->GetRecord(0, r, nullptr);
  EXPECT_EQ(Id(), 1);

  // Bookmarks compare by row index, and a no-row bookmark compares as 1 on either side.
  EXPECT_EQ(cursor_->CompareBookmarks(seventh, tenth), -1);
  EXPECT_EQ(cursor_->CompareBookmarks(tenth, seventh), 1);
  EXPECT_EQ(cursor_->CompareBookmarks(seventh, seventh), 0);
  EXPECT_EQ(cursor_->CompareBookmarks(none, seventh), 1);
  EXPECT_EQ(cursor_->CompareBookmarks(seventh, none), 1);
  EXPECT_EQ(EngineCode([&] { cursor_->CompareBookmarks(nullptr, seventh); }), engInvalidParameter);
  EXPECT_EQ(EngineCode([&] { cursor_->SetToBookmark(nullptr); }), engInvalidParameter);

  // Beyond the rows: no row, and not the current one read again.
  EXPECT_EQ(EngineCode([&] { cursor_->SetToRecordNumber(31); }), engAtEndOfTable);
  // Index 40 lies past the last valid index, 29.
  std::uint8_t gone[8];
  WriteBookmark(gone, 40);
  EXPECT_EQ(EngineCode([&] { cursor_->SetToBookmark(gone); }), engAtEndOfTable);
}

TEST_F(CursorNavigation, WalkingEveryRowAndCounting) {
  std::int32_t expected = 1;
  cursor_->SetToBegin();
  // EngineCode gives 0 while reads succeed, so the loop stops at the first failing read after row
  // 30, leaving expected at 31.
  while (EngineCode([&] { cursor_->GetNextRecord(0, record_.data(), nullptr); }) == 0) {
    ASSERT_EQ(Id(), expected);
    ++expected;
  }
  EXPECT_EQ(expected, 31);
  EXPECT_EQ(cursor_->GetRecordCount(), 30);
}

TEST_F(CursorNavigation, ForceRereadOnAResultThatShrank) {
  // The cursor stands on row 10 when the delete leaves only ids 1 to 5.
  cursor_->SetToRecordNumber(10);
  cursor_->PositionState = psOnRow;
  RunSql(*connection_, {"DELETE FROM " + nav_ + " WHERE id > 5"});
  // Its row is gone, so the re-read lands on the last remaining row, 5, and the count shrinks to
  // 5.
  cursor_->ForceRecordReread(record_.data());
  EXPECT_EQ(Id(), 5);
  EXPECT_EQ(cursor_->GetRecordCount(), 5);

  // The row the cursor stood on still exists: it stays there.
  cursor_->SetToRecordNumber(3);
  // ForceReread takes no buffer; the re-read waits for the next GetRecord.
  cursor_->ForceReread();
  cursor_->GetRecord(0, record_.data(), nullptr);
  EXPECT_EQ(Id(), 3);

  // Every row gone: the pending reread falls back to reading from the start.
  RunSql(*connection_, {"DELETE FROM " + nav_});
  cursor_->ForceReread();
  EXPECT_EQ(EngineCode([&] { cursor_->GetRecord(0, record_.data(), nullptr); }), engAtBeginOfTable);
}

TEST_F(CursorNavigation, ReadBlockPastTheEnd) {
  const std::size_t size = static_cast<std::size_t>(cursor_->RecordBufferSize());
  // Room for 100 records of RecordBufferSize bytes each, laid out back to back.
  std::vector<std::uint8_t> block(size * 100, 0);
  std::int32_t count = 100;
  // count is both the request and the result: asking for 100 out of 30 rows fills 30 records and
  // still reports end of table.
  EXPECT_EQ(EngineCode([&] { cursor_->ReadBlock(count, block.data()); }), engAtEndOfTable);
  EXPECT_EQ(count, 30);
  for (int k = 0; k < 30; ++k) {
    std::int32_t id = 0;
    // Record k starts at k * size, and the first byte of a field slot is a flag byte, so the int32
    // begins one byte past FieldStart.
    std::memcpy(&id, block.data() + k * size + FieldStart(cursor_->FieldAt(1).Descriptor) + 1, sizeof id);
    ASSERT_EQ(id, k + 1);
  }
  // A block read leaves no current record, whether or not it ran out of rows.
  EXPECT_EQ(cursor_->CurrentRecord, nullptr);

  cursor_->SetToBegin();
  count = 4;
  cursor_->ReadBlock(count, block.data());
  EXPECT_EQ(count, 4);
  EXPECT_EQ(cursor_->CurrentRecord, nullptr);
  EXPECT_EQ(EngineCode([&] { cursor_->ReadBlock(count, nullptr); }), engInvalidParameter);
}

TEST_F(CursorNavigation, BlobReadsAndPrivateCopies) {
  std::uint8_t* r = record_.data();
  cursor_->SetToRecordNumber(30);
  cursor_->PositionState = psOnRow;
  cursor_->GetRecord(0, r, nullptr);
  // Row 30's memo is 30 + 20 = 50 bytes.
  ASSERT_EQ(cursor_->GetBlobSize(2, r), 50u);
  char buffer[200] = {};
  struct Case {
    std::uint32_t offset;
    std::int32_t length;
    std::uint32_t delivered;
  };
  // Each case delivers what lies between the offset and the end, capped by the length. Offset 10
  // of 50 leaves 40 although 100 were asked, offset 49 leaves 1 and offset 50 leaves none. A zero
  // or negative length delivers nothing.
  for (const Case& c : {Case{10, 100, 40}, Case{0, 50, 50}, Case{49, 5, 1}, Case{50, 5, 0}, Case{0, 0, 0}, Case{0, -1, 0}}) {
    EXPECT_EQ(cursor_->GetBlob(2, r, c.offset, c.length, buffer), c.delivered) << c.offset << "/" << c.length;
  }
  EXPECT_EQ(cursor_->GetBlob(2, r, 0, 10, nullptr), 0u);
  // Field 1 is the INT id, so both the size call and the open call are refused.
  EXPECT_EQ(EngineCode([&] { cursor_->GetBlobSize(1, r); }), engNotABlob);
  EXPECT_EQ(EngineCode([&] { cursor_->OpenBlob(1, r); }), engNotABlob);

  // Writing gives the record its own copy.
  const std::uint8_t* slot = r + FieldStart(cursor_->FieldAt(2).Descriptor);
  cursor_->PutBlob(2, r, 0, 5, "hello");
  EXPECT_EQ(slot[0], 1);
  // Writing 4 bytes at offset 3 overwrites "lo" and extends the value: "hel" plus "LOWS" gives
  // "helLOWS", 7 bytes.
  cursor_->PutBlob(2, r, 3, 4, "LOWS");
  EXPECT_EQ(cursor_->GetBlobSize(2, r), 7u);
  EXPECT_EQ(cursor_->GetBlob(2, r, 0, 100, buffer), 7u);
  EXPECT_EQ(std::string(buffer, 7), "helLOWS");
  // A write marks the field changed and not null.
  EXPECT_TRUE(ChangedFlagSet(r + cursor_->FieldAt(2).Descriptor.NullOffset));
  EXPECT_FALSE(IsNullIn(*cursor_, record_, 2));
  ASSERT_NE(cursor_->BlobCopy(2, r), nullptr);

  cursor_->TruncateBlob(2, r, 3);
  EXPECT_EQ(cursor_->GetBlobSize(2, r), 3u);

  // Emptying makes the field null.
  cursor_->PutBlob(2, r, 0, 0, nullptr);
  EXPECT_TRUE(IsNullIn(*cursor_, record_, 2));
  EXPECT_EQ(cursor_->GetBlobSize(2, r), 0u);
  // Truncating to 0 nulls the field just as an empty write does.
  cursor_->PutBlob(2, r, 0, 2, "ok");
  cursor_->TruncateBlob(2, r, 0);
  EXPECT_TRUE(IsNullIn(*cursor_, record_, 2));

  // A copy of the record shares the handle; once freed, neither refers to anything.
  cursor_->PutBlob(2, r, 0, 3, "abc");
  // The byte copy of the record carries the same handle as r.
  std::vector<std::uint8_t> duplicate = record_;
  cursor_->FreeBlob(2, r);
  EXPECT_EQ(slot[0], 0);
  EXPECT_EQ(cursor_->BlobCopy(2, duplicate.data()), nullptr);
  // The stale handle is not followed: the value comes from the current row again.
  EXPECT_EQ(cursor_->GetBlobSize(2, duplicate.data()), 50u);

  // Reading the row again forgets the record's copy.
  cursor_->PutBlob(2, r, 0, 3, "xyz");
  // Re-reading the current row replaces the written "xyz" with the row's stored 50-byte memo.
  cursor_->GetRecord(0, r, nullptr);
  EXPECT_EQ(cursor_->GetBlobSize(2, r), 50u);
}

}  // namespace
