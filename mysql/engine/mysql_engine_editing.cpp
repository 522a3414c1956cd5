// The engine facade: statement parameters, record edits and record filters.
#include "mysql/engine/mysql_engine.h"

TEngineResult TmySQLEngine::SetStatementParams(TNativeDataSet* statement, const TSQLParams& params,
                                               std::string_view sql) {
  // The parameter values and the SQL text both go to the cursor's SubstituteParams, which puts the
  // values into the statement text.
  return Run([&] { CursorOf(statement).SubstituteParams(params, sql); });
}

TEngineResult TmySQLEngine::InsertRecord(TNativeDataSet* cursor, std::int32_t lock, std::uint8_t* record) {
  // lock is passed on with the buffer; the cursor decides how it applies to the new row.
  return Run([&] { CursorOf(cursor).InsertRecord(lock, record); });
}

TEngineResult TmySQLEngine::AppendRecord(TNativeDataSet* cursor, std::uint8_t* record) {
  // Unlike InsertRecord, no lock argument is taken here.
  return Run([&] { CursorOf(cursor).AppendRecord(record); });
}

TEngineResult TmySQLEngine::ModifyRecord(TNativeDataSet* cursor, std::uint8_t* oldRecord, std::uint8_t* newRecord) {
  // Both the record as read and the edited record go to the cursor, which compares or uses them as
  // it needs.
  return Run([&] { CursorOf(cursor).ModifyRecord(oldRecord, newRecord); });
}

TEngineResult TmySQLEngine::DeleteRecord(TNativeDataSet* cursor, std::uint8_t* record) {
  // record names the row to remove; the cursor checks the buffer.
  return Run([&] { CursorOf(cursor).DeleteRecord(record); });
}

TEngineResult TmySQLEngine::AddFilter(TNativeDataSet* cursor, void* dataSet, TFilterCallback callback,
                                      const void* expression, TmySQLFilter*& filter) {
  // The callback is moved into the cursor, and filter is assigned the pointer the cursor hands
  // back only after AddFilter has returned.
  return Run([&] { filter = CursorOf(cursor).AddFilter(dataSet, std::move(callback), expression); });
}

TEngineResult TmySQLEngine::DropFilter(TNativeDataSet* cursor, TmySQLFilter* filter) {
  // filter is passed on unchanged, so it must be a pointer the cursor recognises, such as one
  // AddFilter gave.
  return Run([&] { CursorOf(cursor).DropFilter(filter); });
}

TEngineResult TmySQLEngine::ActivateFilter(TNativeDataSet* cursor, TmySQLFilter* filter) {
  // Activating and deactivating work on the filter pointer only, and leave it registered with the
  // cursor.
  return Run([&] { CursorOf(cursor).ActivateFilter(filter); });
}

TEngineResult TmySQLEngine::DeactivateFilter(TNativeDataSet* cursor, TmySQLFilter* filter) {
  return Run([&] { CursorOf(cursor).DeactivateFilter(filter); });
}
