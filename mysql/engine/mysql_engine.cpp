// The engine facade: connections, tables and statements.
#include "mysql/engine/mysql_engine.h"

#include <memory>

#include "mysql/monitor/monitor_hook.h"

// Used by the cursor methods inside Run, so a missing handle becomes the engInvalidHandle result
// instead of an escaping exception.
TNativeDataSet& CursorOf(TNativeDataSet* handle) {
  if (!handle) throw EmySQLException(engInvalidHandle);
  return *handle;
}

void TmySQLEngine::SetCurrentHandle(TNativeConnect* handle) {
  if (!handle) throw EmySQLException(engInvalidHandle);
  CurrentHandle = handle;
}

// --- Connection ---

TEngineResult TmySQLEngine::OpenDatabase(TConnectOptions options, const TStringList& params,
                                         TNativeConnect*& database) {
  // The unique_ptr owns the connection until Connect returns. A throw from any setup step
  // therefore deletes it and leaves database and CurrentHandle unchanged.
  return Run([&] {
    auto connection = std::make_unique<TNativeConnect>(options);
    connection->SetMultiThreaded(MultiThreaded);
    connection->SSLKey = SSLKey;
    connection->SSLCert = SSLCert;
    connection->LoadParams(params);
    connection->Connect();
    database = connection.release();
    CurrentHandle = database;
  });
}

TEngineResult TmySQLEngine::CloseDatabase(TNativeConnect*& database) {
  // RunOnDatabase makes the handle current first, so a missing one answers engInvalidHandle and
  // nothing is deleted. CurrentHandle is then cleared because it pointed at the freed connection.
  return RunOnDatabase(database, [&] {
    delete database;
    database = nullptr;
    CurrentHandle = nullptr;
  });
}

TEngineResult TmySQLEngine::ExecuteDirect(TNativeConnect* database, std::string_view sql,
                                          std::int64_t& rowsAffected) {
  return RunOnDatabase(database, [&] { database->ExecuteDirect(sql, rowsAffected); });
}

TEngineResult TmySQLEngine::BeginTransaction(TNativeConnect* database, std::int32_t isolation,
                                             TNativeConnect*& transaction) {
  return RunOnDatabase(database, [&] {
    database->BeginTransaction(isolation);
    transaction = database;
  });
}

TEngineResult TmySQLEngine::EndTransaction(TNativeConnect* database, std::int32_t rollback) {
  return RunOnDatabase(database, [&] { database->EndTransaction(rollback != 0); });
}

TEngineResult TmySQLEngine::GetTransactionInfo(TNativeConnect* database, TTransactionInfo& info) {
  return RunOnDatabase(database, [&] { info = database->GetTransactionInfo(); });
}

TEngineResult TmySQLEngine::GetCharacterSet(TNativeConnect* database, std::int32_t& charsetId) {
  return RunOnDatabase(database, [&] { charsetId = database->GetCharacterSet(); });
}

TEngineResult TmySQLEngine::CheckTableExists(TNativeConnect* database, std::string_view tableName) {
  return RunOnDatabase(database, [&] { database->CheckTableExists(tableName); });
}

// --- Tables and statements ---

TEngineResult TmySQLEngine::OpenTable(TNativeConnect* database, std::string_view tableName,
                                      std::string_view indexName, std::int32_t offset, std::int32_t limit,
                                      TNativeDataSet*& cursor) {
  return RunOnDatabase(database, [&] {
    // An empty table name is rejected with engInvalidParameter before any cursor is made.
    if (tableName.empty()) throw EmySQLException(engInvalidParameter);
    cursor = database->CreateTableCursor(tableName, indexName, offset, limit);
  });
}

TEngineResult TmySQLEngine::AllocateStatement(TNativeConnect* database, TNativeDataSet*& statement) {
  // Ownership passes to the caller, who frees the statement with FreeStatement or CloseCursor.
  return RunOnDatabase(database, [&] { statement = database->CreateStatementCursor().release(); });
}

TEngineResult TmySQLEngine::PrepareStatement(TNativeDataSet* statement, std::string_view sql) {
  return Run([&] {
    TNativeDataSet& cursor = CursorOf(statement);
    cursor.SetStatementText(sql);
    cursor.IsStatement = true;
    // The hook, when one is installed, sees the cursor only after its text and statement mark are
    // set.
    if (TMySQLMonitorHook* hook = MonitorHook()) hook->TracePrepare(cursor);
  });
}

TEngineResult TmySQLEngine::ExecuteStatement(TNativeDataSet* statement, TNativeDataSet** cursor) {
  return Run([&] {
    TNativeDataSet& prepared = CursorOf(statement);
    // Without a cursor out-parameter the statement just runs, and *cursor is not touched.
    if (!cursor) {
      prepared.ExecuteStatement();
      return;
    }
    *cursor = nullptr;
    // Re-opening closes first, which would drop the statement mark.
    const bool isStatement = prepared.IsStatement;
    prepared.Open();
    prepared.IsStatement = isStatement;
    if (prepared.Opened) *cursor = statement;
  });
}

TEngineResult TmySQLEngine::FreeStatement(TNativeDataSet*& statement) {
  // On failure the caller's handle is kept. On success it is cleared, since CloseCursor has freed
  // the object.
  const TEngineResult result = CloseCursor(statement);
  if (result == engOK) statement = nullptr;
  return result;
}

TEngineResult TmySQLEngine::CloseCursor(TNativeDataSet* cursor) {
  return Run([&] {
    // CursorOf throws for a missing handle before the delete is reached, and the delete runs only
    // after Close returns.
    CursorOf(cursor).Close();
    delete cursor;
  });
}
