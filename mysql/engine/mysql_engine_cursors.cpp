// The engine facade: reading and positioning, record buffers and fields, BLOBs.
#include "mysql/engine/mysql_engine.h"

// Missing records, bookmarks and descriptor arrays are the cursor's to refuse (9986).

// --- Reading and positioning ---

TEngineResult TmySQLEngine::SetToBegin(TNativeDataSet* cursor) {
  // Each wrapper in this group passes its arguments through CursorOf to the cursor method of the
  // same role inside Run, and the outcome of that call becomes the returned TEngineResult.
  return Run([&] { CursorOf(cursor).SetToBegin(); });
}

TEngineResult TmySQLEngine::SetToEnd(TNativeDataSet* cursor) {
  return Run([&] { CursorOf(cursor).SetToEnd(); });
}

TEngineResult TmySQLEngine::GetNextRecord(TNativeDataSet* cursor, std::int32_t lock, std::uint8_t* record,
                                          TRecordProperties* properties) {
  return Run([&] { CursorOf(cursor).GetNextRecord(lock, record, properties); });
}

TEngineResult TmySQLEngine::GetPriorRecord(TNativeDataSet* cursor, std::int32_t lock, std::uint8_t* record,
                                           TRecordProperties* properties) {
  // Only this wrapper renames the end-of-table result, so GetNextRecord callers still see
  // engAtEndOfTable; every other result, engOK included, is returned as the cursor gave it.
  const TEngineResult result = Run([&] { CursorOf(cursor).GetPriorRecord(lock, record, properties); });
  // A backward move that runs out reports the end of the table underneath.
  return result == engAtEndOfTable ? engAtBeginOfTable : result;
}

TEngineResult TmySQLEngine::GetRecord(TNativeDataSet* cursor, std::int32_t lock, std::uint8_t* record,
                                      TRecordProperties* properties) {
  // The cursor itself decides which record counts as the current one and how lock applies to it.
  return Run([&] { CursorOf(cursor).GetRecord(lock, record, properties); });
}

TEngineResult TmySQLEngine::GetBookmark(TNativeDataSet* cursor, std::uint8_t* bookmark) {
  // The bookmark buffer is written by the cursor; the caller sizes it from the BookmarkSize that
  // GetCursorProperties reports.
  return Run([&] { CursorOf(cursor).GetBookmark(bookmark); });
}

TEngineResult TmySQLEngine::SetToBookmark(TNativeDataSet* cursor, const std::uint8_t* bookmark) {
  return Run([&] { CursorOf(cursor).SetToBookmark(bookmark); });
}

TEngineResult TmySQLEngine::CompareBookmarks(TNativeDataSet* cursor, const std::uint8_t* first,
                                             const std::uint8_t* second, std::int32_t& result) {
  // result is assigned inside the lambda after the comparison returns, so it keeps its old value
  // when the cursor's comparison does not complete.
  return Run([&] { result = CursorOf(cursor).CompareBookmarks(first, second); });
}

TEngineResult TmySQLEngine::SetToRecordNumber(TNativeDataSet* cursor, std::int64_t recordNumber) {
  // recordNumber is passed as given; the cursor checks its range.
  return Run([&] { CursorOf(cursor).SetToRecordNumber(recordNumber); });
}

TEngineResult TmySQLEngine::GetRecordCount(TNativeDataSet* cursor, std::int64_t& count) {
  // count is assigned only once GetRecordCount has returned; a failed count leaves the caller's
  // variable alone.
  return Run([&] { count = CursorOf(cursor).GetRecordCount(); });
}

TEngineResult TmySQLEngine::ForceReread(TNativeDataSet* cursor) {
  return Run([&] { CursorOf(cursor).ForceReread(); });
}

TEngineResult TmySQLEngine::ForceRecordReread(TNativeDataSet* cursor, std::uint8_t* record) {
  return Run([&] { CursorOf(cursor).ForceRecordReread(record); });
}

TEngineResult TmySQLEngine::ReadBlock(TNativeDataSet* cursor, std::int32_t& count, std::uint8_t* buffer) {
  // count is passed by reference, so whatever the cursor sets it to reaches the caller along with
  // the filled buffer.
  return Run([&] { CursorOf(cursor).ReadBlock(count, buffer); });
}

// --- Record buffers and fields ---

TEngineResult TmySQLEngine::InitRecord(TNativeDataSet* cursor, std::uint8_t* record) {
  // The cursor clears and adopts the buffer as its current record, so later row fills write into
  // it.
  return Run([&] { CursorOf(cursor).InitRecord(record); });
}

TEngineResult TmySQLEngine::GetField(TNativeDataSet* cursor, std::int32_t fieldNumber, std::uint8_t* record,
                                     void* value, bool& isBlank) {
  // isBlank is set by the cursor together with the value; value must be large enough for the
  // field's type.
  return Run([&] { CursorOf(cursor).GetField(fieldNumber, record, value, isBlank); });
}

TEngineResult TmySQLEngine::PutField(TNativeDataSet* cursor, std::int32_t fieldNumber, std::uint8_t* record,
                                     const void* value) {
  return Run([&] { CursorOf(cursor).PutField(fieldNumber, record, value); });
}

// The cursor only forgets the pointer and frees nothing. Clearing it stops later row fills from
// writing into a buffer the caller is about to release. A different buffer leaves CurrentRecord as
// it was.
TEngineResult TmySQLEngine::ForgetRecordBuffer(TNativeDataSet* cursor, const std::uint8_t* record) {
  return Run([&] {
    TNativeDataSet& holder = CursorOf(cursor);
    if (holder.CurrentRecord == record) holder.CurrentRecord = nullptr;
  });
}

TEngineResult TmySQLEngine::ReleaseRecordLock(TNativeDataSet* cursor) {
  return Run([&] { CursorOf(cursor).ReleaseRecordLock(); });
}

TEngineResult TmySQLEngine::GetCursorProperties(TNativeDataSet* cursor, TCursorProperties& properties) {
  // properties is filled by the cursor, which zeroes it first.
  return Run([&] { CursorOf(cursor).GetCursorProperties(properties); });
}

TEngineResult TmySQLEngine::GetFieldDescriptors(TNativeDataSet* cursor, TFieldDescriptor* descriptors) {
  // descriptors must hold one entry per field of the cursor.
  return Run([&] { CursorOf(cursor).GetFieldDescriptors(descriptors); });
}

TEngineResult TmySQLEngine::GetValidityCheck(TNativeDataSet* cursor, std::int32_t fieldNumber,
                                             TValidityCheck& check) {
  return Run([&] { CursorOf(cursor).GetValidityCheck(fieldNumber, check); });
}

// --- BLOBs ---

TEngineResult TmySQLEngine::OpenBlob(TNativeDataSet* cursor, std::uint8_t* record, std::int32_t fieldNumber) {
  // The engine takes the record before the field number, while the cursor takes the field number
  // first; every BLOB wrapper below swaps the two in this way.
  return Run([&] { CursorOf(cursor).OpenBlob(fieldNumber, record); });
}

TEngineResult TmySQLEngine::GetBlobSize(TNativeDataSet* cursor, std::uint8_t* record, std::int32_t fieldNumber,
                                        std::uint32_t& size) {
  // size is assigned only when GetBlobSize has returned.
  return Run([&] { size = CursorOf(cursor).GetBlobSize(fieldNumber, record); });
}

TEngineResult TmySQLEngine::GetBlob(TNativeDataSet* cursor, std::uint8_t* record, std::int32_t fieldNumber,
                                    std::uint32_t offset, std::int32_t length, void* buffer,
                                    std::uint32_t& bytesRead) {
  // bytesRead takes the cursor's return value; offset and length are passed unchanged, length as a
  // signed count.
  return Run([&] { bytesRead = CursorOf(cursor).GetBlob(fieldNumber, record, offset, length, buffer); });
}

TEngineResult TmySQLEngine::PutBlob(TNativeDataSet* cursor, std::uint8_t* record, std::int32_t fieldNumber,
                                    std::uint32_t offset, std::uint32_t length, const void* buffer) {
  // The bytes from buffer are handed to the cursor starting at offset within the BLOB of that
  // field in record.
  return Run([&] { CursorOf(cursor).PutBlob(fieldNumber, record, offset, length, buffer); });
}

TEngineResult TmySQLEngine::TruncateBlob(TNativeDataSet* cursor, std::uint8_t* record, std::int32_t fieldNumber,
                                         std::uint32_t length) {
  // length is the size the BLOB is cut to, passed as given.
  return Run([&] { CursorOf(cursor).TruncateBlob(fieldNumber, record, length); });
}

TEngineResult TmySQLEngine::FreeBlob(TNativeDataSet* cursor, std::uint8_t* record, std::int32_t fieldNumber) {
  // The BLOB is released for the field in that record buffer only.
  return Run([&] { CursorOf(cursor).FreeBlob(fieldNumber, record); });
}
