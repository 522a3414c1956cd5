// The engine facade: descriptor lists, indexes, ranges, keys and clones.
#include "mysql/engine/descriptor_lists.h"
#include "mysql/engine/mysql_engine.h"

TEngineResult TmySQLEngine::OpenFieldList(TNativeConnect* database, std::string_view tableName,
                                          TNativeDataSet*& list) {
  // RunOnDatabase runs the lambda against the database handle. release() hands the new list to the
  // caller as a raw TNativeDataSet*, so the caller owns it from then on, and list is set only if
  // OpenFieldList returned.
  return RunOnDatabase(database, [&] { list = database->OpenFieldList(tableName).release(); });
}

TEngineResult TmySQLEngine::OpenIndexList(TNativeConnect* database, std::string_view tableName,
                                          TNativeDataSet*& list) {
  // Works like OpenFieldList: the index list is released to the caller, who owns it.
  return RunOnDatabase(database, [&] { list = database->OpenIndexList(tableName).release(); });
}

TEngineResult TmySQLEngine::SetToCursor(TNativeDataSet* target, TNativeDataSet* source) {
  // Both handles go through CursorOf; the static SetToCursor gets the target as a pointer and the
  // source as a reference.
  return Run([&] { TNativeDataSet::SetToCursor(&CursorOf(target), CursorOf(source)); });
}

TEngineResult TmySQLEngine::CloneCursor(TNativeDataSet* cursor, TNativeDataSet*& clone) {
  // clone receives the pointer CloneCursor returns, and is not assigned when cloning does not
  // complete.
  return Run([&] { clone = CursorOf(cursor).CloneCursor(); });
}

TEngineResult TmySQLEngine::SwitchToIndex(TNativeDataSet* cursor, std::string_view indexName,
                                          std::int32_t indexNumber) {
  // Both the index name and the index number are passed; the cursor decides which one selects the
  // index.
  return Run([&] { CursorOf(cursor).SwitchToIndex(indexName, indexNumber); });
}

TEngineResult TmySQLEngine::GetIndexDescriptor(TNativeDataSet* cursor, std::int32_t indexNumber,
                                               TIndexDescriptor& descriptor) {
  // indexNumber picks the index; the cursor fills the descriptor.
  return Run([&] { CursorOf(cursor).GetIndexDescriptor(indexNumber, descriptor); });
}

TEngineResult TmySQLEngine::GetIndexDescriptors(TNativeDataSet* cursor, TIndexDescriptor* descriptors) {
  // descriptors must hold one entry per index of the cursor.
  return Run([&] { CursorOf(cursor).GetIndexDescriptors(descriptors); });
}

TEngineResult TmySQLEngine::SetRange(TNativeDataSet* cursor, bool keyBuffers, std::int32_t lowFieldCount,
                                     bool lowInclusive, const std::uint8_t* low, std::int32_t highFieldCount,
                                     bool highInclusive, const std::uint8_t* high) {
  return Run([&] {
    // Each bound comes with its own field count and inclusive flag, and keyBuffers tells the
    // cursor what kind of buffers low and high are.
    CursorOf(cursor).SetRange(keyBuffers, lowFieldCount, lowInclusive, low, highFieldCount, highInclusive, high);
  });
}

TEngineResult TmySQLEngine::ResetRange(TNativeDataSet* cursor) {
  // Clears the range that SetRange set.
  return Run([&] { CursorOf(cursor).ResetRange(); });
}

TEngineResult TmySQLEngine::ExtractKey(TNativeDataSet* cursor, std::uint8_t* record, std::uint8_t* key) {
  // The key is taken from record and written to key, which must hold the cursor's KeySize bytes.
  return Run([&] { CursorOf(cursor).ExtractKey(record, key); });
}

TEngineResult TmySQLEngine::SetToKey(TNativeDataSet* cursor, bool keyBuffer, std::int32_t fieldCount, bool exact,
                                     const std::uint8_t* buffer) {
  // fieldCount and exact tell the cursor how much of buffer to match and whether the match must be
  // exact.
  return Run([&] { CursorOf(cursor).SetToKey(keyBuffer, fieldCount, exact, buffer); });
}
