/*
 * TNativeConnect keeps one database connection through the wire client, from its settings to its
 * disconnect. LoadParams fills the connection fields from Name=Value lines. Connect then sets the
 * client's SSL and capability options, connects once and records the server version number.
 * GetTableNames and CreateTableCursor call Connect themselves, while ExecuteDirect does nothing
 * until a connection exists. Each failed statement goes through CheckStatement, which raises the
 * client's pending error or a fixed text. The monitor hook, when one is present, is told of
 * connects, disconnects, transaction statements and direct statements.
 */
#include "mysql/engine/native_connect.h"

#include <charconv>

#include "mysql/client/charsets.h"
#include "mysql/client/mysql_result.h"
#include "mysql/client/mysql_vio.h"
#include "mysql/engine/engine_errors.h"
#include "mysql/engine/native_dataset.h"
#include "mysql/engine/server_version.h"
#include "mysql/monitor/monitor_hook.h"
#include "platform/db_errors.h"
#include "platform/text_case.h"

namespace {

// Used when the TIMEOUT parameter is empty; the Timeout field starts at the same 30.
constexpr int kDefaultTimeout = 30;
// Host name used when the Host parameter is empty.
constexpr const char* kLoopbackHost = "localhost";
// For a statement that failed although the client recorded no error, e.g. on a
// connection that closed and could not be reopened.
constexpr const char* kFailedWithoutError = "Not connected to the MySQL server";

// Skips leading spaces and one '+', then the rest must be a whole int32, with an optional '-'. For
// example, " +42" gives 42, while "42 ", "" and values beyond the int32 range raise EConvertError
// quoting the original text.
std::int32_t StrToInt(const std::string& text) {
  std::string_view digits = text;
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    throw EConvertError("'" + text + "' is not a valid integer value");
  }
  return value;
}

// Server character set names are plain identifiers; anything else is not put into SQL.
bool IsCharsetName(std::string_view name) {
  // An empty name is refused as well, so an unset variable never reaches SQL.
  if (name.empty()) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// The second column of the first row whose first column, lower-cased, is the name.
std::string FindVariable(TMysqlResult& variables, std::string_view name) {
  // Scans from the first row and returns the first match, with the value's length taken from
  // LengthAt so the copy does not stop at an embedded zero. The name must be passed in lower case.
  // A missing variable and a NULL value both give an empty string.
  for (variables.First(); !variables.Eof(); variables.Next()) {
    const char* variable = variables.ValueAt(0);
    if (variable && AnsiLowerCase(variable) == name) {
      const char* value = variables.ValueAt(1);
      return value ? std::string(value, variables.LengthAt(1)) : std::string();
    }
  }
  return {};
}

}  // namespace

// The client is created here but not connected; Options holds the coXXX bits tested by HasOption.
TNativeConnect::TNativeConnect(TConnectOptions options)
    : Client(std::make_unique<TMysqlClient>()), Options(options) {}

TNativeConnect::~TNativeConnect() {
  // Cursors go first: they hold results of the client.
  OpenCursors.Clear();
  Client.reset();
  // A disconnect is traced only for a connection that got as far as connecting.
  if (IsConnected) {
    IsConnected = false;
    if (TMySQLMonitorHook* hook = MonitorHook()) hook->TraceDisconnect(*this);
  }
}

// Fields are assigned in this order. A Port that raises leaves UserName, Password and DatabaseName
// already replaced, while Host, Timeout and the SSL fields keep their old values.
void TNativeConnect::LoadParams(const TStringList& params) {
  UserName = params.Values("UID");
  Password = params.Values("PWD");
  DatabaseName = params.Values("DatabaseName");
  Port = StrToInt(params.Values("Port"));
  Host = params.Values("Host");
  if (Host.empty()) Host = kLoopbackHost;
  const std::string timeout = params.Values("TIMEOUT");
  Timeout = timeout.empty() ? kDefaultTimeout : StrToInt(timeout);
  SSLCA = params.Values("SSLCA");
  SSLCAPath = params.Values("SSLCAPath");
  const std::string verify = AnsiLowerCase(params.Values("SSLVerifyServerCert"));
  // The comparison is made after lower-casing, so "TRUE" and "Yes" also turn the check on; any
  // other text, such as "on", turns it off.
  SSLVerifyServerCert = verify == "1" || verify == "true" || verify == "yes";
}

void TNativeConnect::Connect() {
  // A second call returns at once, even when other settings have changed since the first.
  if (IsConnected) return;

  const bool ssl = HasOption(coSSL);
  Client->SetConnectTimeout(Timeout);
  Client->SetUseSsl(ssl);
  // SSLKey and SSLCert are not read by LoadParams; they go to the client as they were set on the
  // fields.
  Client->SetSslKey(SSLKey);
  Client->SetSslCert(SSLCert);
  Client->SetSslCa(SSLCA);
  Client->SetSslCaPath(SSLCAPath);
  Client->SetSslVerifyServerCert(SSLVerifyServerCert);

  std::uint32_t flags = 0;
  if (ssl) flags |= CLIENT_SSL;
  Client->SetCompress(HasOption(coCompress));
  if (HasOption(coCompress)) flags |= CLIENT_COMPRESS;
  if (HasOption(coFoundRows)) flags |= CLIENT_FOUND_ROWS;
  if (HasOption(coIgnoreSpaces)) flags |= CLIENT_IGNORE_SPACE;
  if (HasOption(coInteractive)) flags |= CLIENT_INTERACTIVE;
  if (HasOption(coNoSchema)) flags |= CLIENT_NO_SCHEMA;
  if (HasOption(coODBC)) flags |= CLIENT_ODBC;

  // The SSL libraries are loaded only when coSSL is set, and a failure to load them raises before
  // any connection attempt.
  if (ssl && !LoadSslLibraries()) RaiseNativeError(*this, "Error load SSL Library");

  // Multiple statements and results are always enabled, which is why ExecuteDirect drains every
  // result.
  Client->SetMultiStatements(true);
  flags |= CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS;

  const bool connected = Client->RealConnect(Host, UserName, Password, DatabaseName, Port, "", true, flags);
  // The trace reports success only when the connect returned true and no error is pending. It runs
  // before CheckStatement, so failed attempts are traced as well.
  if (TMySQLMonitorHook* hook = MonitorHook()) hook->TraceConnect(*this, connected && GetErrorNumber() == 0);
  CheckStatement(connected);
  // IsConnected is set only once CheckStatement has not raised, so a failed Connect can be
  // retried.
  IsConnected = true;
  ServerVersionNumber = ParseServerVersion(Client->ServerVersion());
}

void TNativeConnect::SetMultiThreaded(bool on) { Client->SetThreadSafe(on); }

int TNativeConnect::GetErrorNumber() const { return Client->ErrorNumber(); }

std::string TNativeConnect::GetErrorText() const { return Client->ErrorMessage(); }

std::string TNativeConnect::MonitorErrorText() const {
  // Empty when the client has no pending error.
  return GetErrorNumber() != 0 ? GetErrorText() : std::string();
}

void TNativeConnect::CheckNativeError() {
  if (GetErrorNumber() != 0) RaiseNativeError(*this, GetErrorText());
}

void TNativeConnect::CheckStatement(bool succeeded) {
  // A statement that returned success still raises when the client has an error pending.
  if (succeeded && GetErrorNumber() == 0) return;
  CheckNativeError();
  RaiseNativeError(*this, kFailedWithoutError);
}

void TNativeConnect::GetTableNames(TStringList& names) {
  Connect();
  names.Clear();
  // ServerVersionNumber comes from Connect, which runs just above, so the choice reflects the
  // connected server.
  const char* sql = ServerVersionNumber < kFullTablesVersion ? "SHOW TABLES" : "SHOW FULL TABLES";
  bool succeeded = false;
  std::unique_ptr<TMysqlResult> tables = Client->Query(sql, true, succeeded);
  // A missing result set counts as a failure, so tables is non-null after this check.
  CheckStatement(succeeded && tables);
  // Views are listed like tables: the type column is not consulted.
  for (tables->First(); !tables->Eof(); tables->Next()) {
    const char* name = tables->ValueAt(0);
    // NULL names are skipped, and each name is copied with its reported length.
    if (name) names.Add(std::string(name, tables->LengthAt(0)));
  }
}

void TNativeConnect::CheckTableExists(std::string_view tableName) {
  TStringList names;
  // Every call queries the server again; nothing is cached between calls.
  GetTableNames(names);
  for (const std::string& name : names.Lines()) {
    if (SameText(name, tableName)) return;
  }
  throw EmySQLException(engNoSuchTable, tableName);
}

void TNativeConnect::BeginTransaction(std::int32_t isolation) {
  // Only InTransaction == 1 counts as open. A second call neither sends a statement nor updates
  // IsolationLevel.
  if (InTransaction == 1) return;
  bool succeeded = false;
  // No result set is asked for, and the isolation value is not sent to the server.
  Client->Query("START TRANSACTION", false, succeeded);
  if (TMySQLMonitorHook* hook = MonitorHook()) hook->TraceStartTransaction(*this, succeeded);
  // A transaction the server did not start must not be reported as open.
  CheckStatement(succeeded);
  InTransaction = 1;
  IsolationLevel = isolation;
}

void TNativeConnect::EndTransaction(bool rollback) {
  bool succeeded = false;
  Client->Query(rollback ? "ROLLBACK" : "COMMIT", false, succeeded);
  if (TMySQLMonitorHook* hook = MonitorHook()) {
    if (rollback) {
      hook->TraceRollback(*this, succeeded);
    } else {
      hook->TraceCommit(*this, succeeded);
    }
  }
  // InTransaction is cleared before the check, so after a failed commit the next BeginTransaction
  // sends START TRANSACTION again.
  InTransaction = 0;
  // A commit that failed lost the transaction's changes: the caller must know.
  CheckStatement(succeeded);
}

TTransactionInfo TNativeConnect::GetTransactionInfo() const {
  TTransactionInfo info;
  // State is 1 between a successful BeginTransaction and the next EndTransaction, and 0 otherwise.
  info.State = static_cast<std::uint32_t>(InTransaction);
  info.Isolation = static_cast<std::uint32_t>(IsolationLevel);
  return info;
}

void TNativeConnect::ExecuteDirect(std::string_view sql, std::int64_t& rowsAffected) {
  if (!IsConnected) return;
  if (sql.empty()) throw EmySQLException(engQueryEmpty);

  // One owned copy of the text serves both the query and the trace.
  const std::string text(sql);
  bool succeeded = false;
  Client->Query(text, true, succeeded);
  // Every result must be read, or the next command finds the connection out of sync.
  while (succeeded && Client->MoreResults()) {
    Client->NextResult(true, succeeded);
  }
  if (TMySQLMonitorHook* hook = MonitorHook()) hook->TraceStatementExecute(*this, text, succeeded);
  // rowsAffected is the count from the last result read, and it is written only when every result
  // succeeded.
  if (succeeded) rowsAffected = Client->AffectedRows();
  CheckStatement(succeeded);
}

TOpenCursor* TNativeConnect::FindOpenCursor(std::string_view tableName) const {
  // The name is cut to kMaxTableNameLength first, as TNativeDataSet cuts its TableName, so an
  // over-long name still matches the stored one. An empty name is refused after the cut.
  tableName = tableName.substr(0, kMaxTableNameLength);
  if (tableName.empty() || OpenCursors.Count() == 0) throw EmySQLException(engInvalidParameter);
  TOpenCursor* cursor = FindCursorByTableName(OpenCursors, tableName);
  if (!cursor) throw EmySQLException(engNoSuchTable, tableName);
  return cursor;
}

int TNativeConnect::GetCharacterSet() {
  bool succeeded = false;
  // The full variable list is fetched once, and FindVariable rescans it for each name.
  std::unique_ptr<TMysqlResult> variables = Client->Query("SHOW VARIABLES", true, succeeded);
  CheckStatement(succeeded);
  if (!variables) RaiseNativeError(*this, "SHOW VARIABLES returned no result set");

  // The comparison is strict: a server whose number equals kCharacterSetDatabaseAfter still reads
  // the older character_set variable.
  const bool separateServerCharset = ServerVersionNumber > kCharacterSetDatabaseAfter;
  const std::string databaseCharset =
      FindVariable(*variables, separateServerCharset ? "character_set_database" : "character_set");
  if (separateServerCharset) {
    const std::string serverCharset = FindVariable(*variables, "character_set_server");
    // A CharsetIdFromName result of 0 marks a set with no built-in table; an empty database set
    // skips this branch.
    if (!databaseCharset.empty() && CharsetIdFromName(databaseCharset) == 0) {
      // utf8mb4 and the like have no single-byte table: the session talks latin1 (the
      // server's cp1252) and the server converts, so the text read and written here is
      // the same whatever the server keeps.
      bool succeeded = false;
      Client->Query("SET NAMES latin1", true, succeeded);
      CheckStatement(succeeded);
      return CharsetIdFromName("latin1");
    }
    // Only an identifier-shaped name that differs from the server's (ignoring case) is put into
    // SET CHARACTER SET.
    if (IsCharsetName(databaseCharset) && !SameText(databaseCharset, serverCharset)) {
      bool ignored = false;
      // The success flag of this statement is not checked, so a failed switch does not raise here.
      Client->Query("SET CHARACTER SET " + databaseCharset, true, ignored);
    }
  }
  return CharsetIdFromName(databaseCharset);
}

TNativeDataSet* TNativeConnect::CreateTableCursor(std::string_view tableName, std::string_view indexName,
                                                  std::int32_t offset, std::int32_t limit) {
  // Connects first, so a table cursor can be created on a connection that has not connected yet.
  Connect();
  // The constructor registers the cursor in OpenCursors.
  auto cursor = std::make_unique<TNativeDataSet>(this, tableName, indexName, offset, limit, &OpenCursors);
  // If Open throws, the unique_ptr deletes the cursor, and its destructor removes it from
  // OpenCursors again.
  cursor->Open();
  return cursor.release();
}

std::unique_ptr<TNativeDataSet> TNativeConnect::CreateStatementCursor() {
  // An empty table name and a null owner mean the cursor is not registered, and its destructor has
  // nothing to remove; -1 is the limit passed for "no limit".
  return std::make_unique<TNativeDataSet>(this, "", "", 0, -1, nullptr);
}
