// Opening, executing, closing and re-querying a cursor.
#include <string>

#include "mysql/engine/engine_errors.h"
#include "mysql/engine/native_connect.h"
#include "mysql/engine/native_dataset.h"
#include "mysql/engine/server_version.h"
#include "mysql/monitor/monitor_hook.h"

namespace {

// The table name inside backquotes, any backquote of its own doubled so the name
// cannot end the quoting.
std::string BackquotedTable(std::string_view name) {
  std::string quoted = "`";
  for (const char c : name) {
    quoted += c;
    if (c == '`') quoted += '`';
  }
  return quoted + "`";
}

// Stands for "every row after the offset" in a LIMIT clause.
constexpr const char* kAllRows = "18446744073709551615";

// A statement that failed although the client recorded no error (a connection that
// went away) must not pass for one without a result.
constexpr const char* kFailedWithoutError = "Not connected to the MySQL server";

// A table's SELECT always has a result set; a server that answers it with none gives the
// cursor no rows and no columns to show.
constexpr const char* kTableWithoutResult = "The table's query returned no result set";

}  // namespace

void TNativeDataSet::SetStatementText(std::string_view text) {
  if (text == StatementText) return;
  StatementText = text;
  Fields.Clear();
  RecordSizeCache = -1;
}

std::string TNativeDataSet::BuildSelectText() const {
  std::string text;
  for (const TStringList* part : {&SelectPart, &RangePart, &OrderPart, &LimitPart}) {
    for (const std::string& item : part->Lines()) {
      text += item;
      text += ' ';
    }
  }
  return text;
}

void TNativeDataSet::Execute() {
  const std::string text = StatementText.empty() ? BuildSelectText() : StatementText;
  if (text.empty()) throw EmySQLException(engQueryEmpty);
  ExecutedText = text;
  TMysqlClient& client = *Connection->Client;

  std::unique_ptr<TMysqlResult> kept;
  std::int32_t received = 0;
  const auto take = [&](std::unique_ptr<TMysqlResult> result) {
    // Results without rows (the status of a CALL) are not counted.
    if (!result) return;
    if (received == MultiResultsetNo) kept = std::move(result);
    ++received;
  };
  bool succeeded = false;
  take(client.Query(text, true, succeeded));
  while (succeeded && client.MoreResults()) take(client.NextResult(true, succeeded));

  ResultSetCount = received;
  Executed = true;
  if (TMySQLMonitorHook* hook = MonitorHook()) hook->TraceDataSetExecute(*this, succeeded);
  if (succeeded && kept) {
    Result = std::move(kept);
    Opened = true;
    WriteBackNativeTypes();
    return;
  }
  Connection->CheckNativeError();
  if (!succeeded) RaiseNativeError(*Connection, kFailedWithoutError);
}

void TNativeDataSet::Open() {
  if (Opened) Close();
  // A cursor that fails anywhere in opening is left closed, not half open.
  try {
    if (!SelectPart.Lines().empty() || !StatementText.empty()) {
      Execute();
      SelectDefaultIndex();
      ApplyLocalSort();
    } else if (TableName.empty()) {
      throw EmySQLException(engQueryEmpty);
    } else {
      // First open of a table cursor: learn the columns without fetching rows.
      const bool backquotes = Connection->ServerVersionNumber >= kBackquoteVersion;
      SelectPart.Clear();
      SelectPart.Add("Select * from " + (backquotes ? BackquotedTable(TableName) : TableName));
      LimitPart.Clear();
      LimitPart.Add("limit 0");
      Execute();
      LimitPart.Clear();
      if (Limit >= 0 || Offset > 0) {
        LimitPart.Add("limit " + std::to_string(Offset) + ", " + (Limit >= 0 ? std::to_string(Limit) : kAllRows));
      }
      if (!OpenOrdered()) Execute();
      ApplyLocalSort();
    }
    if (Opened) {
      EnsureFieldDescriptors();
    } else if (StatementText.empty()) {
      RaiseNativeError(*Connection, kTableWithoutResult);
    }
  } catch (...) {
    Close();
    throw;
  }
}

void TNativeDataSet::Close() {
  Opened = false;
  IsStatement = false;
  RowsAffected = 0;
  // The caller's record buffer may not outlive the result.
  CurrentRecord = nullptr;
  Result.reset();
}

void TNativeDataSet::Requery() {
  Close();
  Execute();
  ApplyLocalSort();
}

void TNativeDataSet::ExecuteStatement() {
  if (Opened) Close();
  RowsAffected = 0;
  if (!Connection || !Connection->IsConnected) return;
  if (StatementText.empty()) throw EmySQLException(engQueryEmpty);
  TMysqlClient& client = *Connection->Client;
  bool succeeded = false;
  client.Query(StatementText, true, succeeded);
  // Every result is read, or the next command finds the connection out of step.
  while (succeeded && client.MoreResults()) client.NextResult(true, succeeded);
  if (TMySQLMonitorHook* hook = MonitorHook()) hook->TraceDataSetExecute(*this, succeeded);
  if (succeeded) RowsAffected = static_cast<std::int32_t>(client.AffectedRows());
  Connection->CheckNativeError();
  if (!succeeded) RaiseNativeError(*Connection, kFailedWithoutError);
  StatementText.clear();
}
