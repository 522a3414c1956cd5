/*
 * Runs mysqlq's statements through TmySQLEngine. It opens the database with a parameter list and
 * option bits built from the command-line options, may send SET NAMES, and may print the
 * connection report. It then runs the statements in order and stops at the first failure, which is
 * reported. Once the open succeeds, the database is closed on every path. With a table name the
 * work goes to RunTableThroughComponents instead.
 */
#include "tools/mysqlq/engine_session.h"

#include <cstdio>

#include "mysql/engine/mysql_engine.h"
#include "platform/string_list.h"
#include "tools/mysqlq/connection_report.h"
#include "tools/mysqlq/cursor_output.h"
#include "tools/mysqlq/error_output.h"
#include "tools/mysqlq/table_session.h"

namespace {

TStringList ConnectionParams(const TQueryToolOptions& options) {
  TStringList params;
  params.Add("Host=" + options.host);
  params.Add("Port=" + std::to_string(options.port));
  params.Add("UID=" + options.user);
  // Without a password, an empty PWD is sent.
  params.Add("PWD=" + options.password.value_or(""));
  params.Add("DatabaseName=" + options.database);
  params.Add("TIMEOUT=" + std::to_string(options.connectTimeout));
  if (!options.sslCa.empty()) params.Add("SSLCA=" + options.sslCa);
  if (!options.sslCaPath.empty()) params.Add("SSLCAPath=" + options.sslCaPath);
  if (options.sslVerifyServerCert) params.Add("SSLVerifyServerCert=1");
  return params;
}

TConnectOptions ConnectOptionsOf(const TQueryToolOptions& options) {
  TConnectOptions bits = 0;
  if (options.compress) bits |= ConnectOptionBit(coCompress);
  if (options.ssl) bits |= ConnectOptionBit(coSSL);
  return bits;
}

// Runs one statement and prints its rows, if it has any.
TEngineResult RunStatement(TmySQLEngine& engine, TNativeConnect* database, const std::string& sql,
                           const TQueryToolOptions& options, TBatchWriter& out) {
  TNativeDataSet* statement = nullptr;
  if (const TEngineResult r = engine.AllocateStatement(database, statement)) return r;
  TNativeDataSet* cursor = nullptr;
  // Each step runs only if the one before it succeeded. A statement that returns no cursor prints
  // nothing, and the statement is freed whatever the outcome.
  TEngineResult result = engine.PrepareStatement(statement, sql);
  if (result == engOK) result = engine.ExecuteStatement(statement, &cursor);
  if (result == engOK && cursor) result = PrintCursor(engine, cursor, out, options.columnNames);
  engine.FreeStatement(statement);
  return result;
}

}  // namespace

int RunThroughEngine(const TQueryToolOptions& options, const std::vector<std::string>& statements,
                     bool reportConnection, TBatchWriter& out) {
  // A table name takes the components path, and no engine connection is opened here.
  if (!options.table.empty()) return RunTableThroughComponents(options, reportConnection, out);
  TmySQLEngine engine;
  engine.SSLKey = options.sslKey;
  engine.SSLCert = options.sslCert;
  TNativeConnect* database = nullptr;
  if (const TEngineResult r = engine.OpenDatabase(ConnectOptionsOf(options), ConnectionParams(options), database))
    return ReportEngineFailure(out, r, engine.LastError);
  database->Client->SetLocalInfile(options.localInfile);

  int status = 0;
  TEngineResult result = engOK;
  if (!options.characterSet.empty()) {
    std::int64_t rows = 0;
    result = engine.ExecuteDirect(database, "SET NAMES " + options.characterSet, rows);
  }
  if (result == engOK && reportConnection) PrintConnectionReport(out, *database->Client);
  // Each statement runs only while result is still engOK. The first failure stops the loop and is
  // reported once below.
  for (std::size_t k = 0; result == engOK && k < statements.size(); ++k)
    result = RunStatement(engine, database, statements[k], options, out);
  if (result != engOK) status = ReportEngineFailure(out, result, engine.LastError);
  engine.CloseDatabase(database);
  return status;
}
