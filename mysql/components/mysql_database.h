// TmySQLDatabase: the connection component. It keeps the connection settings as properties
// and as the Name=Value list handed to the engine, connects and disconnects through the
// engine facade, counts the datasets that hold the connection, runs single statements and
// starts and ends transactions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mysql/engine/connect_options.h"
#include "mysql/engine/mysql_engine.h"
#include "platform/data/custom_connection.h"
#include "platform/string_list.h"

class TmySQLDatabase;

// Version information shown at design time; it holds nothing.
struct TmySQLAccessAbout {};

using TBaseDatabaseLoginEvent = std::function<void(TmySQLDatabase& database, TStringList& loginParams)>;
using TConnectionFailureEvent = std::function<void(TmySQLDatabase& connection, const std::string& error)>;

// One entry of the prepared-statement cache of ExecuteSQL.
struct TStmtInfo {
  std::uint32_t HashCode = 0;
  TNativeDataSet* StmtHandle = nullptr;
  std::string SQLText;
};

// Statement property set on statements that ExecuteSQL prepares (one-way reading); the
// engine accepts and ignores it.
inline constexpr std::uint32_t kStatementPropertyUnidirectional = 0x60010;
// Statement property that answers the rows affected by the last execution.
inline constexpr std::uint32_t kStatementPropertyRowsAffected = 0x60014;

// Modes of FinishTransaction.
inline constexpr std::int32_t kTransactionCommit = 0;
inline constexpr std::int32_t kTransactionRollback = 2;

class TmySQLDatabase : public TCustomConnection {
 public:
  TmySQLDatabase();
  // Disconnects, detaches the datasets still registered and frees the engine.
  ~TmySQLDatabase() override;

  // --- Connection settings. Each setter that names a parameter key writes its line of
  // Params; while connected (and not loading) a change raises, or disconnects first in
  // design mode. Editing Params directly never changes these properties.
  const std::string& DatabaseName() const { return databaseName_; }
  void SetDatabaseName(const std::string& value);
  const std::string& UserName() const { return userName_; }
  void SetUserName(const std::string& value);
  const std::string& UserPassword() const { return userPassword_; }
  void SetUserPassword(const std::string& value);
  const std::string& Host() const { return host_; }
  void SetHost(const std::string& value);
  std::uint32_t Port() const { return port_; }
  void SetPort(std::uint32_t value);
  std::uint32_t ConnectionTimeout() const { return connectionTimeout_; }
  void SetConnectionTimeout(std::uint32_t value);
  // The list handed to the engine at connect; any change to it while connected raises.
  TStringList& Params() { return params_; }
  const TStringList& Params() const { return params_; }
  void SetParams(const TStringList& value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);

  TmySQLAccessAbout About;
  TTransIsolation TransIsolation = tiReadCommitted;
  bool KeepConnection = true;
  TConnectOptions ConnectOptions = 0;
  // Stored only.
  bool HandleShared = false;
  bool Exclusive = false;
  // Given to the engine when it is created.
  bool MultiThreaded = false;
  // Key and certificate files for SSL, given to the engine before each connect.
  std::string SSLKey, SSLCert;

  TBaseDatabaseLoginEvent OnLogin;
  // When set, a refused connection calls it with the error text instead of raising.
  TConnectionFailureEvent OnConnectionFailure;

  // --- Operations
  void Connect() { SetConnected(true); }
  void Disconnect() { SetConnected(false); }
  void Loaded() override;

  // Connects if needed and runs one statement; answers the rows it affected. With
  // parameters it goes through a prepared statement, kept for the next call with the same
  // text (in any letter case) when cache is true, until the next disconnect.
  std::int64_t ExecuteSQL(std::string_view sql, const TSQLParams* params = nullptr, bool cache = false);

  void BeginTransaction();
  // kTransactionCommit or kTransactionRollback.
  void FinishTransaction(std::int32_t mode);
  void Commit() { FinishTransaction(kTransactionCommit); }
  void Rollback() { FinishTransaction(kTransactionRollback); }
  bool TransactionActive();

  // Closes every registered dataset, last first, until none is registered.
  void CloseAllDataSets();

  // A dataset starting to use the connection: connects, and when that succeeded counts the
  // use and registers the client. Answers whether the connection is open.
  bool AcquireUse(TConnectionClient* client);
  // A dataset done with it: unregisters the client (when given) and drops one use; the last
  // use gone without KeepConnection disconnects.
  void ReleaseUse(TConnectionClient* client = nullptr);
  std::int32_t UseCount() const { return useCount_; }

  // The engine, created on first need.
  TmySQLEngine& Engine();
  // Present exactly while connected.
  TNativeConnect* ConnectionHandle() const { return connectionHandle_; }
  // Number of prepared statements held by the cache.
  int CachedStatementCount() const;

 protected:
  void DoConnect() override;
  void DoDisconnect() override;
  bool GetConnected() const override { return connectionHandle_ != nullptr; }

 private:
  // The open check of every setter and of the Params list.
  void CheckInactive();
  void EnsureEngine();
  void Check(TEngineResult result);
  void RunLoginStep();
  void OpenConnection();
  // Stores the connection's character set for the engine's text conversions (0 when not
  // connected); a connection whose character set cannot be settled is closed again.
  void RecordCharacterSet();
  // Frees the cached statements and closes the engine connection; no events.
  void CloseConnection();
  void FreeCachedStatements();
  TStmtInfo& CachedStatement(std::string_view sql);

  std::string databaseName_, userName_, userPassword_, host_;
  std::uint32_t port_ = 0;
  std::uint32_t connectionTimeout_ = 0;
  bool readOnly_ = false;
  std::unique_ptr<TmySQLEngine> engine_;
  std::int32_t useCount_ = 0;
  TNativeConnect* connectionHandle_ = nullptr;
  TStringList params_;
  std::vector<TStmtInfo> statementCache_;
  bool constructed_ = false;
};
