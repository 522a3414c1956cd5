/*
 * Implements the connection component. Each setter keeps its property and its Params line in step,
 * and refuses a change while connected. DoConnect creates the engine when needed, runs the login
 * step, opens the engine connection and records its character set. DoDisconnect frees cached
 * statements, closes every registered dataset and then closes the connection. Datasets hold the
 * connection through AcquireUse and ReleaseUse, which count uses so that the last release can
 * disconnect when KeepConnection is off. ExecuteSQL runs a statement directly, or through prepared
 * statements kept in a hash-checked cache that lives until the connection closes.
 */
#include "mysql/components/mysql_database.h"

#include <exception>
#include <utility>

#include "mysql/engine/text_translation.h"
#include "platform/db_errors.h"
#include "platform/text_case.h"

namespace {

// FNV-1a over the upper-cased text, so that texts differing only in letter case share a
// hash; the cache confirms a match by comparing the texts.
std::uint32_t StatementHash(std::string_view sql) {
  std::uint32_t hash = 2166136261u;
  for (char c : AnsiUpperCase(sql)) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

TmySQLDatabase::TmySQLDatabase() {
  // Every change to the Params list goes through CheckInactive, so editing Params while connected
  // raises just as the setters do.
  params_.OnChanging = [this] { CheckInactive(); };
  KeepConnection = true;
  SetPort(3306);
  TransIsolation = tiReadCommitted;
  SetConnectionTimeout(30);
  MultiThreaded = false;
  // Until this is set, CheckInactive returns at once, so the setter calls above write their Params
  // lines without any open check.
  constructed_ = true;
  ConnectOptions |= ConnectOptionBit(coCompress);
}

TmySQLDatabase::~TmySQLDatabase() {
  // A destructor cannot report a failing event handler; the connection is closed anyway.
  try {
    // Disconnect goes through SetConnected and DoDisconnect. If it throws, the handle is still
    // set, and the block below closes the datasets and the connection directly.
    Disconnect();
  } catch (...) {
  }
  if (connectionHandle_) {
    try {
      CloseAllDataSets();
    } catch (...) {
    }
    CloseConnection();
  }
  // Each remaining client is unregistered before it is told Destroying, so the loop shrinks on
  // every pass and the client can drop its pointer to this database.
  while (DataSetCount() > 0) {
    TConnectionClient* client = DataSets(DataSetCount() - 1);
    UnRegisterClient(client);
    client->ConnectionNotify(*this, TConnectionNotice::Destroying);
  }
}

// --- Settings

void TmySQLDatabase::CheckInactive() {
  if (!constructed_ || !Connected()) return;
  if (Designing()) {
    Disconnect();
    return;
  }
  throw EDatabaseError("Cannot perform this operation on an open database");
}

void TmySQLDatabase::SetDatabaseName(const std::string& value) {
  // While loading, the equality test and the open check are skipped, so a streamed value always
  // writes its Params line; for example, a streamed Port of 3306 still rewrites Port=3306.
  if (!Loading()) {
    if (value == databaseName_) return;
    CheckInactive();
  }
  params_.SetValue("DatabaseName", value);
  databaseName_ = value;
}

void TmySQLDatabase::SetPort(std::uint32_t value) {
  if (!Loading()) {
    if (value == port_) return;
    CheckInactive();
  }
  params_.SetValue("Port", std::to_string(value));
  port_ = value;
}

void TmySQLDatabase::SetConnectionTimeout(std::uint32_t value) {
  if (!Loading()) {
    if (value == connectionTimeout_) return;
    CheckInactive();
  }
  params_.SetValue("TIMEOUT", std::to_string(value));
  connectionTimeout_ = value;
}

void TmySQLDatabase::SetHost(const std::string& value) {
  // An unchanged value returns before the check. Unlike DatabaseName, Port and ConnectionTimeout,
  // there is no loading branch, so a streamed value equal to the current one writes no Params
  // line.
  if (value == host_) return;
  CheckInactive();
  params_.SetValue("Host", value);
  host_ = value;
}

void TmySQLDatabase::SetUserName(const std::string& value) {
  if (value == userName_) return;
  CheckInactive();
  params_.SetValue("UID", value);
  userName_ = value;
}

void TmySQLDatabase::SetUserPassword(const std::string& value) {
  if (value == userPassword_) return;
  CheckInactive();
  params_.SetValue("PWD", value);
  userPassword_ = value;
}

void TmySQLDatabase::SetParams(const TStringList& value) {
  CheckInactive();
  params_.Assign(value);
}

void TmySQLDatabase::SetReadOnly(bool value) {
  CheckInactive();
  readOnly_ = value;
}

// --- Engine

void TmySQLDatabase::EnsureEngine() {
  // The engine is created once and kept until destruction. MultiThreaded is copied only here, so
  // changing it later does not reach an existing engine.
  if (engine_) return;
  try {
    auto engine = std::make_unique<TmySQLEngine>();
    engine->MultiThreaded = MultiThreaded;
    engine->SSLKey = SSLKey;
    engine->SSLCert = SSLCert;
    engine_ = std::move(engine);
  } catch (const std::exception&) {
    throw EDatabaseError("Engine not initialized");
  }
}

TmySQLEngine& TmySQLDatabase::Engine() {
  EnsureEngine();
  return *engine_;
}

void TmySQLDatabase::Check(TEngineResult result) {
  if (result != engOK) RaiseEngineError(result, engine_->LastError);
}

void TmySQLDatabase::Loaded() {
  // Read before the base Loaded runs, since that call may connect from the streamed state. Without
  // a streamed connect, the engine is still created now.
  const bool connect = StreamedConnected();
  TCustomConnection::Loaded();
  if (!connect) EnsureEngine();
}

// --- Connect and disconnect

void TmySQLDatabase::DoConnect() {
  if (connectionHandle_) return;
  EnsureEngine();
  try {
    RunLoginStep();
    OpenConnection();
  } catch (...) {
    SetConnectionCharacterSet(0);
    throw;
  }
  // OpenConnection may return without a handle when OnConnectionFailure took the error;
  // RecordCharacterSet then stores 0.
  RecordCharacterSet();
}

void TmySQLDatabase::RunLoginStep() {
  if (!LoginPrompt) return;
  TStringList login;
  if (OnLogin) {
    // The handler fills the list instead of the dialog. Whatever UID and PWD it leaves overwrite
    // the Params lines below.
    OnLogin(*this, login);
  } else {
    std::string user = login.Values("UID");
    std::string password;
    if (!LoginDialog(databaseName_, user, password)) {
      throw EDatabaseError("Cannot connect to database '" + databaseName_ + "'");
    }
    login.SetValue("UID", user);
    login.SetValue("PWD", password);
  }
  params_.SetValue("UID", login.Values("UID"));
  params_.SetValue("PWD", login.Values("PWD"));
}

void TmySQLDatabase::OpenConnection() {
  const TStringList params = params_;
  engine_->SSLKey = SSLKey;
  engine_->SSLCert = SSLCert;
  TNativeConnect* handle = nullptr;
  const TEngineResult result = engine_->OpenDatabase(ConnectOptions, params, handle);
  if (result == engOK) {
    connectionHandle_ = handle;
    return;
  }
  if (OnConnectionFailure) {
    // The handler replaces the exception: the method returns with connectionHandle_ still null,
    // leaving the component disconnected.
    OnConnectionFailure(*this, engine_->LastError.LastErrorText);
    return;
  }
  RaiseEngineError(result, engine_->LastError);
}

void TmySQLDatabase::RecordCharacterSet() {
  if (!connectionHandle_) {
    SetConnectionCharacterSet(0);
    return;
  }
  std::int32_t charsetId = 0;
  const TEngineResult result = engine_->GetCharacterSet(connectionHandle_, charsetId);
  if (result != engOK) {
    // Text written through a connection in an unknown character set would be stored wrongly.
    const TEngineLastError error = engine_->LastError;
    SetConnectionCharacterSet(0);
    CloseConnection();
    RaiseEngineError(result, error);
  }
  SetConnectionCharacterSet(charsetId);
}

void TmySQLDatabase::DoDisconnect() {
  if (!connectionHandle_) return;
  FreeCachedStatements();
  CloseAllDataSets();
  CloseConnection();
}

void TmySQLDatabase::FreeCachedStatements() {
  // Statements belong to the caller, not to the connection: they go before it.
  for (TStmtInfo& info : statementCache_) {
    if (info.StmtHandle) engine_->FreeStatement(info.StmtHandle);
  }
  statementCache_.clear();
}

void TmySQLDatabase::CloseConnection() {
  FreeCachedStatements();
  if (connectionHandle_) {
    // The member is cleared before CloseDatabase, so Connected() reads false even if closing
    // throws.
    TNativeConnect* handle = std::exchange(connectionHandle_, nullptr);
    engine_->CloseDatabase(handle);
  }
  useCount_ = 0;
}

void TmySQLDatabase::CloseAllDataSets() {
  while (DataSetCount() > 0) {
    TConnectionClient* client = DataSets(DataSetCount() - 1);
    client->ConnectionNotify(*this, TConnectionNotice::CloseRequest);
    // A client that stayed registered would be asked again for ever.
    UnRegisterClient(client);
  }
}

// --- Uses

bool TmySQLDatabase::AcquireUse(TConnectionClient* client) {
  // SetConnected(true) can leave the connection closed without an exception when
  // OnConnectionFailure handles a refusal. The use is then neither counted nor registered.
  SetConnected(true);
  if (!Connected()) return false;
  ++useCount_;
  RegisterClient(client);
  return true;
}

void TmySQLDatabase::ReleaseUse(TConnectionClient* client) {
  if (client) UnRegisterClient(client);
  // The count never goes below 0, so an extra release leaves it at 0. With KeepConnection off, two
  // uses released one after the other close the connection on the second.
  if (useCount_ > 0) --useCount_;
  if (useCount_ == 0 && !KeepConnection) Disconnect();
}

// --- Statements

TStmtInfo& TmySQLDatabase::CachedStatement(std::string_view sql) {
  const std::uint32_t hash = StatementHash(sql);
  for (TStmtInfo& info : statementCache_) {
    if (info.HashCode == hash && SameText(info.SQLText, sql)) return info;
  }
  statementCache_.push_back(TStmtInfo{hash, nullptr, std::string(sql)});
  return statementCache_.back();
}

int TmySQLDatabase::CachedStatementCount() const {
  int count = 0;
  for (const TStmtInfo& info : statementCache_) {
    if (info.StmtHandle) ++count;
  }
  return count;
}

std::int64_t TmySQLDatabase::ExecuteSQL(std::string_view sql, const TSQLParams* params, bool cache) {
  Connect();
  EnsureEngine();
  if (!params || params->empty()) {
    std::int64_t rowsAffected = 0;
    Check(engine_->ExecuteDirect(connectionHandle_, sql, rowsAffected));
    return rowsAffected;
  }

  // With cache false, the prepared statement belongs to this call alone and is freed when owner
  // goes out of scope.
  TStmtInfo* entry = cache ? &CachedStatement(sql) : nullptr;
  TNativeDataSet* statement = entry ? entry->StmtHandle : nullptr;
  // Frees a statement that the cache does not keep, also when an exception passes.
  struct StatementOwner {
    TmySQLEngine& engine;
    TNativeDataSet*& statement;
    bool kept = false;
    ~StatementOwner() {
      if (statement && !kept) engine.FreeStatement(statement);
    }
  } owner{*engine_, statement};
  if (!statement) {
    Check(engine_->AllocateStatement(connectionHandle_, statement));
    engine_->SetIntProperty(statement, kStatementPropertyUnidirectional, -1);
    Check(engine_->PrepareStatement(statement, sql));
    if (entry) entry->StmtHandle = statement;
  }
  // From here on, a cached statement stays in the cache even if binding or execution throws, ready
  // for the next call.
  owner.kept = entry != nullptr;
  Check(engine_->SetStatementParams(statement, *params, sql));
  Check(engine_->ExecuteStatement(statement, nullptr));
  return engine_->GetIntProperty(statement, kStatementPropertyRowsAffected);
}

// --- Transactions

void TmySQLDatabase::BeginTransaction() {
  if (!Connected()) throw EDatabaseError("Cannot perform this operation on a closed database");
  TNativeConnect* transaction = nullptr;
  Check(Engine().BeginTransaction(connectionHandle_, TransIsolation, transaction));
}

void TmySQLDatabase::FinishTransaction(std::int32_t mode) {
  Check(Engine().EndTransaction(connectionHandle_, mode));
}

bool TmySQLDatabase::TransactionActive() {
  if (!Connected()) return false;
  TTransactionInfo info;
  if (engine_->GetTransactionInfo(connectionHandle_, info) != engOK) return false;
  return info.State == 1;
}
