// mysqlq: runs SQL through TMysqlClient and prints the results in the stock
// mariadb client's batch format, or reports the connection.
//
//   mysqlq [-h host] [-P port] [-u user] [-pPASSWORD] [-D database] [--compress] [--ssl ...]
//          [-e "SQL"] [--stream] [--status] [--cursor | --table NAME [--index NAME] [--limit N] [--offset N]]
//
// With --cursor or --table the work goes through the access engine instead of the plain
// client (see engine_session.h).
//
// Statements come from -e or from standard input. Errors print
// "ERROR <number>: <message>" (or "ERROR: <message>" when there is no number) on stderr
// and end with exit status 1.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include "mysql/client/client_flags.h"
#include "mysql/client/mysql_client.h"
#include "mysql/client/mysql_result.h"
#include "tools/mysqlq/batch_output.h"
#include "tools/last_resort.h"
#include "tools/mysqlq/connection_report.h"
#include "tools/mysqlq/engine_session.h"
#include "tools/mysqlq/error_output.h"
#include "tools/mysqlq/options.h"
#include "tools/mysqlq/password_prompt.h"
#include "tools/mysqlq/statement_splitter.h"

namespace {

int ReportClientError(TBatchWriter& out, const TMysqlClient& client) {
  return ReportError(out, client.ErrorNumber(), client.ErrorMessage());
}

// Prints one result set. False when its rows ended in an error.
bool PrintResult(TBatchWriter& out, TMysqlResult& result, bool stream, bool columnNames) {
  // A stored empty result prints nothing, a streamed one its header: as the
  // stock client does, which cannot know a stream is empty beforehand.
  if (columnNames && (stream || result.RowCount() > 0)) out.Header(result);
  for (; !result.Eof(); result.Next()) out.Row(result);
  return result.State() != -1;
}

// Runs one statement and prints every result it gives. Answers the exit status.
int RunStatement(TMysqlClient& client, const std::string& sql, const TQueryToolOptions& options, TBatchWriter& out) {
  const bool store = !options.stream;
  bool success = false;
  std::unique_ptr<TMysqlResult> result = client.Query(sql, store, success);
  for (;;) {
    if (!success) return ReportClientError(out, client);
    if (result) {
      if (!PrintResult(out, *result, options.stream, options.columnNames)) return ReportClientError(out, client);
      result.reset();  // ends a stream, so the next result can be read
    } else if (options.verbose) {
      out.Flush();
      std::fprintf(stderr, "affected rows: %lld, insert id: %lld\n", static_cast<long long>(client.AffectedRows()),
                   static_cast<long long>(client.InsertId()));
    }
    if (!client.MoreResults()) return 0;
    result = client.NextResult(store, success);
    if (!success && client.ErrorNumber() == 0) return 0;
  }
}

}  // namespace

static int Main(int argc, char** argv) {
  TQueryToolOptions options;
  std::string error;
  if (!ParseQueryToolOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "mysqlq: %s\n%s", error.c_str(), kQueryToolUsage);
    return 1;
  }
  if (options.help) {
    std::fputs(kQueryToolUsage, stdout);
    return 0;
  }
  if (options.askPassword) options.password = AskPassword();

  // Statements come from -e, else from standard input unless it is a terminal.
  std::string text;
  bool haveStatements = true;
  if (options.execute) {
    text = *options.execute;
  } else if (options.status || !options.table.empty() || isatty(STDIN_FILENO)) {
    haveStatements = false;
  } else {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  const bool report = options.status || (!haveStatements && options.table.empty());

  TBatchWriter out(STDOUT_FILENO);
  if (options.cursor) {
    int status = RunThroughEngine(options, SplitStatements(text), report, out);
    if (!out.Flush()) {
      std::fprintf(stderr, "mysqlq: cannot write the output\n");
      status = 1;
    }
    return status;
  }

  TMysqlClient client;
  client.SetConnectTimeout(options.connectTimeout);
  client.SetReconnect(false);  // a lost connection must not silently re-run later statements
  client.SetLocalInfile(options.localInfile);
  client.SetCompress(options.compress);
  client.SetUseSsl(options.ssl);
  client.SetSslCa(options.sslCa);
  client.SetSslCaPath(options.sslCaPath);
  client.SetSslCert(options.sslCert);
  client.SetSslKey(options.sslKey);
  client.SetSslCipher(options.sslCipher);
  client.SetSslVerifyServerCert(options.sslVerifyServerCert);
  if (!client.RealConnect(options.host, options.user, options.password.value_or(""), options.database, options.port, "",
                          true, CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS))
    return ReportClientError(out, client);
  if (!options.characterSet.empty()) {
    bool ok = false;
    client.Query("SET NAMES " + options.characterSet, true, ok);
    if (!ok) return ReportClientError(out, client);
  }
  if (report) PrintConnectionReport(out, client);

  int status = 0;
  for (const std::string& statement : SplitStatements(text)) {
    status = RunStatement(client, statement, options, out);
    if (status != 0) break;
  }
  if (!out.Flush()) {
    std::fprintf(stderr, "mysqlq: cannot write the output\n");
    status = 1;
  }
  client.Close();
  return status;
}

// Anything that escapes Main ends the program with an error report, never an abort.
int main(int argc, char** argv) { return lastresort::Run("mysqlq", Main, argc, argv); }
