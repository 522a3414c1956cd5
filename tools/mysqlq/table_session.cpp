/*
 * Runs the --table mode. It checks the Locate text, configures a TmySQLDatabase from the options,
 * and opens a TmySQLTable on it with index, limit, offset, filter and sort set before Open. After
 * an optional Locate it prints all rows or only the located one. Engine exceptions and other
 * exceptions become stderr reports with status 1.
 */
#include "tools/mysqlq/table_session.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "mysql/components/mysql_database.h"
#include "mysql/components/mysql_table.h"
#include "tools/mysqlq/connection_report.h"
#include "tools/mysqlq/cursor_output.h"
#include "tools/mysqlq/error_output.h"

namespace {

// Flushes the batched output first so the message comes after any rows already written; the answer
// is always status 1.
int ReportMessage(TBatchWriter& out, const std::string& message) {
  out.Flush();
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

// "a=1;b=x" as field names "a;b" and the values (a one-element list stays one value).
bool ParseLocate(const std::string& text, std::string& fields, TVariant& values, std::string& error) {
  std::vector<TVariant> list;
  std::size_t start = 0;
  // Because the test uses <=, an empty text or a trailing ';' gives an empty item, which then
  // fails the FIELD=VALUE check.
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(start, end - start);
    const std::size_t eq = item.find('=');
    // An item without '=' or with '=' first, such as "=1", has no field name and is refused.
    if (eq == std::string::npos || eq == 0) {
      error = "bad --locate item '" + item + "': FIELD=VALUE expected";
      return false;
    }
    fields += (fields.empty() ? "" : ";") + item.substr(0, eq);
    list.emplace_back(item.substr(eq + 1));
    start = end + 1;
  }
  // Example: "a=1;b=x" gives fields "a;b" and an array of "1" and "x", while "a=1" gives the
  // single value "1".
  values = list.size() == 1 ? list[0] : TVariant::FromArray(std::move(list));
  return true;
}

}  // namespace

int RunTableThroughComponents(const TQueryToolOptions& options, bool reportConnection, TBatchWriter& out) {
  std::string locateFields;
  TVariant locateValues;
  std::string error;
  // The Locate text is checked before any connection is made.
  if (options.locate && !ParseLocate(*options.locate, locateFields, locateValues, error))
    return ReportMessage(out, "mysqlq: " + error);

  TmySQLDatabase database;
  database.SetHost(options.host);
  database.SetPort(static_cast<std::uint32_t>(options.port));
  database.SetUserName(options.user);
  // A missing password is sent as an empty one.
  database.SetUserPassword(options.password.value_or(""));
  database.SetDatabaseName(options.database);
  database.SetConnectionTimeout(static_cast<std::uint32_t>(options.connectTimeout));
  TConnectOptions bits = 0;
  if (options.compress) bits |= ConnectOptionBit(coCompress);
  if (options.ssl) bits |= ConnectOptionBit(coSSL);
  database.ConnectOptions = bits;
  database.SSLKey = options.sslKey;
  database.SSLCert = options.sslCert;

  TmySQLTable table;
  table.Name = "table";
  try {
    database.Connect();
    // The character set is applied right after connecting, before the table is opened.
    if (!options.characterSet.empty()) database.ExecuteSQL("SET NAMES " + options.characterSet);
    if (reportConnection) PrintConnectionReport(out, *database.ConnectionHandle()->Client);
    table.SetDatabase(&database);
    table.SetTableName(options.table);
    if (!options.index.empty()) table.SetIndexName(options.index);
    table.Limit = options.limit;
    table.Offset = options.offset;
    if (options.filter) {
      TFilterOptions filterOptions;
      if (options.filterCaseInsensitive) filterOptions.Include(foCaseInsensitive);
      if (options.filterNoPartial) filterOptions.Include(foNoPartialCompare);
      table.SetFilterOptions(filterOptions);
      table.SetFilter(*options.filter);
      table.SetFiltered(true);
    }
    table.SetSortFieldNames(options.sort);
    table.Open();
    bool onlyCurrent = false;
    if (options.locate) {
      TLocateOptions locateOptions;
      if (options.locateCaseInsensitive) locateOptions.Include(loCaseInsensitive);
      if (options.locatePartial) locateOptions.Include(loPartialKey);
      // On no match the table is closed before the report.
      if (!table.Locate(locateFields, locateValues, locateOptions)) {
        table.Close();
        return ReportMessage(out, "not found");
      }
      onlyCurrent = true;
    }
    // A nonzero result from printing goes to RaiseEngineError together with the engine's last
    // error.
    if (const TEngineResult r = PrintDataSet(table, out, options.columnNames, onlyCurrent))
      RaiseEngineError(r, database.Engine().LastError);
    table.Close();
  } catch (const EmySQLDatabaseError& e) {
    return ReportEngineFailure(out, e.ErrorCode, database.Engine().LastError);
  } catch (const std::exception& e) {
    return ReportError(out, 0, e.what());
  }
  return 0;
}
