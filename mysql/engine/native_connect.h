// TNativeConnect: the engine's connection, one per open database handle. It owns the
// wire client, connects from the connection parameters, runs transaction and direct
// statements, lists tables, discovers the database character set and keeps the table
// cursors opened through it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "mysql/client/mysql_client.h"
#include "mysql/engine/connect_options.h"
#include "mysql/engine/containers.h"
#include "mysql/engine/open_cursors.h"
#include "mysql/monitor/monitored_objects.h"
#include "platform/object.h"
#include "platform/string_list.h"

class TNativeDataSet;
class TIndexList;
class TFieldList;

// The longest table or index name the engine keeps.
inline constexpr std::size_t kMaxTableNameLength = 260;

struct TTransactionInfo {
  std::uint32_t State = 0;      // 1 while a transaction begun through the connection is open
  std::uint32_t Isolation = 0;  // TTransIsolation given to the last BeginTransaction
  std::uint16_t Reserved = 0;
};

class TNativeConnect : public TObject, public TMonitoredConnection {
 public:
  explicit TNativeConnect(TConnectOptions options);
  // Frees the cursors still open, closes the server connection and reports the disconnect.
  ~TNativeConnect() override;

  // Reads "UID", "PWD", "DatabaseName", "Port", "Host" and "TIMEOUT" from Name=Value lines,
  // and the certificate checks: "SSLCA" (file), "SSLCAPath" (folder) and
  // "SSLVerifyServerCert" (1, True or Yes: the certificate must name the host).
  // A missing or non-numeric "Port" (or a non-numeric "TIMEOUT") raises EConvertError.
  void LoadParams(const TStringList& params);
  // Connects once; later calls do nothing. Failures raise the client's error.
  void Connect();
  void SetMultiThreaded(bool on);

  // The wire client's pending error; 0 and empty when none.
  int GetErrorNumber() const;
  std::string GetErrorText() const;
  // Raises the pending wire-client error, if any.
  void CheckNativeError();

  // Names of every table and view of the database.
  void GetTableNames(TStringList& names);
  // Raises engNoSuchTable with the name as text unless a table or view has that name
  // (ignoring letter case).
  void CheckTableExists(std::string_view tableName);

  // Starts a transaction unless one begun here is open; the isolation is only recorded.
  void BeginTransaction(std::int32_t isolation);
  // Commits, or rolls back; the transaction counts as ended whatever the server answered.
  void EndTransaction(bool rollback);
  TTransactionInfo GetTransactionInfo() const;

  // Runs statements that return no cursor, reading every result they produce; rowsAffected
  // is that of the last one. On a connection that never connected it does nothing and
  // leaves rowsAffected alone; an empty text raises engQueryEmpty.
  void ExecuteDirect(std::string_view sql, std::int64_t& rowsAffected);

  // The open table cursor of that table (ignoring letter case; the engine's cursor class
  // derives from TOpenCursor): engInvalidParameter for an empty name or no open cursor,
  // engNoSuchTable with the name as text when none matches.
  TOpenCursor* FindOpenCursor(std::string_view tableName) const;

  // Connects, creates a table cursor registered in OpenCursors (which owns it) and opens
  // it. Names are cut to 260 characters. A cursor that fails to open is freed.
  TNativeDataSet* CreateTableCursor(std::string_view tableName, std::string_view indexName, std::int32_t offset,
                                    std::int32_t limit);
  // A table's field or index descriptors as a list cursor, read from the table's open
  // cursor or, when none is open, through a temporary one.
  std::unique_ptr<TFieldList> OpenFieldList(std::string_view tableName);
  std::unique_ptr<TIndexList> OpenIndexList(std::string_view tableName);
  // An unopened cursor without a limit, owned by the caller and not registered; it is
  // given SQL text later.
  std::unique_ptr<TNativeDataSet> CreateStatementCursor();

  // The built-in code-page id of the database character set. When the server's character
  // set differs, the session is switched to the database's; a database character set
  // without a built-in table (utf8mb4 and other multi-byte sets) switches the session to
  // latin1 instead and answers latin1's id.
  int GetCharacterSet();

  std::string MonitorDatabaseName() const override { return DatabaseName; }
  std::string MonitorErrorText() const override;

  // How text values are escaped in the statements sent now: the session's
  // NO_BACKSLASH_ESCAPES mode can change with any statement.
  TEscapeMode EscapeMode() const { return Client ? Client->EscapeMode() : TEscapeMode::Backslashes; }

  std::unique_ptr<TMysqlClient> Client;
  TConnectOptions Options = 0;
  std::string SSLKey, SSLCert;
  // From the parameters: CA file and folder, and whether the certificate must name the host.
  std::string SSLCA, SSLCAPath;
  bool SSLVerifyServerCert = false;
  std::int32_t ServerVersionNumber = 0;
  std::int32_t InTransaction = 0;
  std::int32_t IsolationLevel = 0;
  // The table cursors opened through this connection; they add and remove themselves.
  TContainer OpenCursors;
  bool IsConnected = false;
  std::string UserName, Password, DatabaseName;
  std::int32_t Port = 0;
  std::string Host;
  std::int32_t Timeout = 30;

 private:
  bool HasOption(TConnectOption option) const { return (Options & ConnectOptionBit(option)) != 0; }
  // Raises when the statement failed or an error is pending, also when the client
  // recorded no error for a failure.
  void CheckStatement(bool succeeded);
};
