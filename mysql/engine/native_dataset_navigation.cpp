// Moving through the stored rows: the primitive moves, the three reads the dataset
// component uses, bookmarks, positioning by row number, counts, re-reading and blocks.
#include <cstring>
#include <vector>

#include "mysql/engine/engine_errors.h"
#include "mysql/engine/native_connect.h"
#include "mysql/engine/native_dataset.h"
#include "mysql/monitor/monitor_hook.h"

namespace {

// Restores CurrentRecord when a call that borrows it ends, however it ends.
class TCurrentRecordGuard {
 public:
  // Keeps a reference to the member and the value to write back when the guard is destroyed.
  TCurrentRecordGuard(std::uint8_t*& current, std::uint8_t* restore) : current_(current), restore_(restore) {}
  // Runs during exception unwinding too, so a failed move cannot leave CurrentRecord pointing at a
  // buffer that is about to be freed.
  ~TCurrentRecordGuard() { current_ = restore_; }
  TCurrentRecordGuard(const TCurrentRecordGuard&) = delete;
  TCurrentRecordGuard& operator=(const TCurrentRecordGuard&) = delete;

 private:
  std::uint8_t*& current_;
  std::uint8_t* restore_;
};

}  // namespace

// --- Primitive moves ---

void TNativeDataSet::AfterMove(bool traceFetch) {
  // Copies the row now under the result's cursor into CurrentRecord. Only the named moves are
  // traced; Seek passes false.
  FillCurrentRecord();
  if (traceFetch) {
    if (TMySQLMonitorHook* hook = MonitorHook()) hook->TraceFetch(*this);
  }
}

// Without a result set (a statement that returned none) there is no row to move to: the
// pending client error if there is one, else the same end as on an empty result. A move
// that reported success here would leave the caller reading a row that does not exist.
void TNativeDataSet::CheckHeldResult(TEngineResult endOfData) {
  if (Result) return;
  // CheckNativeError raises the pending client error if there is one. When it returns, the
  // end-of-data error below is thrown instead.
  if (Connection) Connection->CheckNativeError();
  throw EmySQLException(endOfData);
}

void TNativeDataSet::MoveFirst() {
  CheckHeldResult(engAtBeginOfTable);
  // First() returns true when there is no first row, as on an empty result.
  if (Result->First()) throw EmySQLException(engAtBeginOfTable);
  AfterMove(true);
}

void TNativeDataSet::MoveLast() {
  CheckHeldResult(engAtEndOfTable);
  Result->Last();
  // Last() on an empty result leaves the result at Bof.
  if (Result->Bof()) throw EmySQLException(engAtEndOfTable);
  AfterMove(true);
}

void TNativeDataSet::MoveNext() {
  CheckHeldResult(engAtEndOfTable);
  Result->Next();
  if (Result->Eof()) throw EmySQLException(engAtEndOfTable);
  AfterMove(true);
}

void TNativeDataSet::MovePrior() {
  CheckHeldResult(engAtBeginOfTable);
  Result->Prior();
  if (Result->Bof()) throw EmySQLException(engAtBeginOfTable);
  AfterMove(true);
}

void TNativeDataSet::Seek(std::int64_t rowIndex) {
  // Without a result, the error still follows the side: a negative index reports the beginning,
  // any other index the end.
  CheckHeldResult(rowIndex < 0 ? engAtBeginOfTable : engAtEndOfTable);
  // A row outside the result is no row: it is not the current one read again.
  if (rowIndex < 0) throw EmySQLException(engAtBeginOfTable);
  // With 10 rows, index 10 is the first index past the end and raises end of table.
  if (rowIndex >= Result->RowCount()) throw EmySQLException(engAtEndOfTable);
  Result->Seek(rowIndex);
  if (Result->Bof()) throw EmySQLException(engAtBeginOfTable);
  if (Result->Eof()) throw EmySQLException(engAtEndOfTable);
  AfterMove(false);
}

// --- Reading ---

void TNativeDataSet::SkipFilteredRows(std::uint8_t* record) {
  if (!FiltersActive) return;
  // With a null record, the row is filled into a zeroed scratch buffer so the filters have bytes
  // to read. The guard puts CurrentRecord back to the caller's pointer on exit, so the scratch
  // pointer never escapes.
  std::vector<std::uint8_t> scratch;
  const TCurrentRecordGuard restore(CurrentRecord, record);
  if (!record) {
    scratch.assign(static_cast<std::size_t>(RecordBufferSize()), 0);
    CurrentRecord = scratch.data();
    FillCurrentRecord();
  }
  // Each move refills CurrentRecord. Running off either end throws out of the loop with the move's
  // end-of-table error.
  while (!PassesFilters(CurrentRecord)) {
    if (Direction == mdForward) {
      MoveNext();
    } else {
      MovePrior();
    }
  }
}

void TNativeDataSet::SetRecordProperties(TRecordProperties* properties) const {
  if (!properties || !Result) return;
  // Row numbers are 1-based, so result row 0 is reported as record 1 in both fields.
  const auto number = static_cast<std::uint32_t>(Result->RecNo() + 1);
  properties->SequenceNumber = number;
  properties->RecordNumber = number;
}

void TNativeDataSet::GetNextRecord(int lock, std::uint8_t* record, TRecordProperties* properties) {
  Direction = mdForward;
  CurrentRecord = record;
  // An unpositioned cursor or one before the first row starts at the first row. A cursor after the
  // last row has nothing ahead.
  switch (PositionState) {
    case psUnpositioned:
    case psBeforeFirst:
      MoveFirst();
      break;
    case psAfterLast:
      throw EmySQLException(engAtEndOfTable);
    default:
      MoveNext();
  }
  SkipFilteredRows(record);
  // Set only after a successful move and filter pass; an exception leaves the previous state.
  PositionState = psOnRow;
  // GetRecord now finds psOnRow and re-reads the row through ReadCurrentRow, which also marks the
  // row as held when lock is 1.
  if (lock != 0) GetRecord(lock, record, properties);
  SetRecordProperties(properties);
}

void TNativeDataSet::GetPriorRecord(int lock, std::uint8_t* record, TRecordProperties* properties) {
  Direction = mdBackward;
  CurrentRecord = record;
  // Mirrors GetNextRecord backwards: an unpositioned cursor or one after the last row starts at
  // the last row.
  switch (PositionState) {
    case psUnpositioned:
    case psAfterLast:
      MoveLast();
      break;
    case psBeforeFirst:
      throw EmySQLException(engAtBeginOfTable);
    default:
      MovePrior();
  }
  SkipFilteredRows(record);
  PositionState = psOnRow;
  if (lock != 0) GetRecord(lock, record, properties);
  SetRecordProperties(properties);
}

void TNativeDataSet::ReadCurrentRow(int lock, std::uint8_t* record, TRecordProperties* properties) {
  try {
    // Repositions by taking a bookmark of the result's current row and seeking back to it, which
    // refills the record. A row held by a lock-1 read skips this.
    if (!RecordHeld) {
      std::uint8_t bookmark[kBookmarkSize];
      GetBookmark(bookmark);
      SetToBookmark(bookmark);
    }
    if (lock == 1) RecordHeld = true;
    PositionState = psOnRow;
    SkipFilteredRows(record);
  } catch (const EmySQLException&) {
    // RereadPending is set by ForceReread.
    if (RereadPending) {
      // The row re-read after an external change is gone: start from the first row.
      RereadPending = false;
      PositionState = psUnpositioned;
      GetNextRecord(lock, record, properties);
      return;
    }
    // A failed lock-1 read does not leave the row marked as held.
    if (lock == 1) RecordHeld = false;
    throw;
  }
  RereadPending = false;
  SetRecordProperties(properties);
}

void TNativeDataSet::GetRecord(int lock, std::uint8_t* record, TRecordProperties* properties) {
  CurrentRecord = record;
  switch (PositionState) {
    case psOnRow:
      ReadCurrentRow(lock, record, properties);
      return;
    case psBeforeFirst:
      throw EmySQLException(engAtEndOfTable);
    case psAfterLast:
      throw EmySQLException(engAtBeginOfTable);
    // After a change the cursor tries the next row, then the previous one, then starts again from
    // the first. Only the last attempt's error escapes.
    case psAfterChange:
      try {
        GetNextRecord(lock, record, properties);
      } catch (const EmySQLException&) {
        try {
          GetPriorRecord(lock, record, properties);
        } catch (const EmySQLException&) {
          PositionState = psUnpositioned;
          GetNextRecord(lock, record, properties);
        }
      }
      return;
    default:
      throw EmySQLException(engNoCurrentRecord);
  }
}

// --- Bookmarks and positions ---

void TNativeDataSet::GetBookmark(std::uint8_t* bookmark) const {
  if (!bookmark) throw EmySQLException(engInvalidParameter);
  // The bookmark stores the result's current row index, or -1 when there is no result.
  WriteBookmark(bookmark, Result ? static_cast<std::int32_t>(Result->RecNo()) : -1);
}

void TNativeDataSet::SetToBookmark(const std::uint8_t* bookmark) {
  if (!bookmark) throw EmySQLException(engInvalidParameter);
  if (BookmarkIsNoRow(bookmark)) {
    MoveFirst();
  } else {
    LastRowIndex = BookmarkRowIndex(bookmark);
    // After a change the index is only recorded and no seek is made; the row is found later by
    // GetRecord's recovery.
    if (PositionState != psAfterChange) {
      // A failed seek to a negative index is ignored, and the state still becomes psOnRow. A
      // non-negative index out of range throws.
      if (LastRowIndex < 0) {
        try {
          Seek(LastRowIndex);
        } catch (const EmySQLException&) {
        }
      } else {
        Seek(LastRowIndex);
      }
    }
  }
  PositionState = psOnRow;
}

int TNativeDataSet::CompareBookmarks(const std::uint8_t* first, const std::uint8_t* second) const {
  if (!first || !second) throw EmySQLException(engInvalidParameter);
  std::int32_t high = 0;
  std::memcpy(&high, first + 4, sizeof high);
  // A first bookmark whose row index and the 32-bit value at byte offset 4 are both -1 sorts after
  // any second bookmark.
  if (BookmarkRowIndex(first) == -1 && high == -1) return 1;
  const std::int32_t a = BookmarkRowIndex(first), b = BookmarkRowIndex(second);
  return a < b ? -1 : (a > b ? 1 : 0);
}

void TNativeDataSet::SetToRecordNumber(std::int64_t recordNumber) {
  // Converts a 1-based record number to a row index. Zero or less gives row 0, and large numbers
  // are capped at INT32_MAX: 5 becomes Seek(4).
  LastRowIndex = recordNumber <= 0 ? 0 : static_cast<std::int32_t>(std::min<std::int64_t>(recordNumber - 1, INT32_MAX));
  Seek(LastRowIndex);
}

// Only the state changes; the next GetNextRecord starts from the first row.
void TNativeDataSet::SetToBegin() { PositionState = psBeforeFirst; }

void TNativeDataSet::SetToEnd() { PositionState = psAfterLast; }

// --- Counting ---

std::int64_t TNativeDataSet::GetRecordCount() {
  // Without filters, the count is the result's row count and the cursor is not moved.
  if (!FiltersActive) return Result ? Result->RowCount() : 0;

  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(RecordBufferSize()), 0);
  // Restores nullptr, not the previous value, so the scratch buffer is never left in
  // CurrentRecord.
  const TCurrentRecordGuard release(CurrentRecord, nullptr);
  const std::int32_t savedState = PositionState;
  const std::int64_t savedRow = Result ? Result->RecNo() : -1;
  const bool onRow = Result && savedRow >= 0 && savedRow < Result->RowCount();

  std::int64_t count = 0;
  SetToBegin();
  try {
    for (;;) {
      // Counts every row that passes the filters. The loop ends on the end-of-table error, and any
      // other engine error also ends the count.
      GetNextRecord(0, scratch.data(), nullptr);
      ++count;
      if (count % 16 == 0 && ProcessMessages) ProcessMessages();
    }
  } catch (const EmySQLException&) {
  }

  // Back where the cursor stood; a cursor without a current row keeps its state
  // instead of being moved to the first row.
  if (onRow && savedState == psOnRow) {
    std::uint8_t bookmark[kBookmarkSize];
    WriteBookmark(bookmark, static_cast<std::int32_t>(savedRow));
    SetToBookmark(bookmark);
  } else {
    // A cursor that was not on a row gets the result's position and its state back without reading
    // a row.
    if (onRow) Result->Seek(savedRow);
    PositionState = savedState;
  }
  return count;
}

// --- Re-reading and blocks ---

void TNativeDataSet::ForceReread() {
  RereadPending = true;
  // Keeps the row index across the requery, clamped to the new last row. If the cursor stood on
  // row 7 and 5 rows remain, it moves to SetToRecordNumber(5), that is row 4. On an empty result
  // the seek fails and the failure is ignored.
  std::int64_t index = Result ? Result->RecNo() : -1;
  Requery();
  const std::int64_t rows = Result ? Result->RowCount() : 0;
  if (index >= rows) index = rows - 1;
  PositionState = psOnRow;
  try {
    SetToRecordNumber(index + 1);
  } catch (const EmySQLException&) {
  }
}

void TNativeDataSet::ForceRecordReread(std::uint8_t* record) {
  ForceReread();
  // ForceReread leaves the state at psOnRow, so this read goes through ReadCurrentRow with
  // RereadPending set.
  GetRecord(0, record, nullptr);
}

// On entry count is the block's capacity in records; the records are packed RecordBufferSize bytes
// apart, so the third lands at buffer + 2 * size. If a read throws (for example at the end of the
// table), count already holds the number of records completely written.
void TNativeDataSet::ReadBlock(std::int32_t& count, std::uint8_t* buffer) {
  if (!buffer) throw EmySQLException(engInvalidParameter);
  const std::int32_t requested = count;
  count = 0;
  // The caller's block must not be written after the call.
  const TCurrentRecordGuard release(CurrentRecord, nullptr);
  const auto recordBufferSize = static_cast<std::size_t>(RecordBufferSize());
  while (count < requested) {
    GetNextRecord(0, buffer + static_cast<std::size_t>(count) * recordBufferSize, nullptr);
    ++count;
  }
}
