// The database component: its Params lines, the open check, connecting and disconnecting
// against the private server with events in order, refused connections, the login step,
// use counts, transactions seen from a second connection, and ExecuteSQL with its cache.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mysql/components/mysql_database.h"
#include "mysql/engine/text_translation.h"
#include "platform/db_errors.h"
#include "test_server.h"

namespace {

using Log = std::vector<std::string>;

std::vector<std::string> Lines(const TStringList& list) { return list.Lines(); }

// The settings of the private server, written through the properties.
void PointAt(TmySQLDatabase& db, const testsupport::TestServer& srv) {
  db.SetHost(srv.host);
  db.SetPort(static_cast<std::uint32_t>(srv.port));
  db.SetUserName(srv.user);
  db.SetUserPassword(srv.password);
  db.SetDatabaseName(srv.database);
  // The timeout is written through its property too, so it also becomes the TIMEOUT line in
  // Params.
  db.SetConnectionTimeout(10);
}

void LogEvents(TmySQLDatabase& db, Log& log) {
  // Each entry records whether the connection was up when the event ran, as 1 or 0.
  db.BeforeConnect = [&](TCustomConnection& c) { log.push_back(std::string("BeforeConnect:") + (c.Connected() ? "1" : "0")); };
  db.AfterConnect = [&](TCustomConnection& c) { log.push_back(std::string("AfterConnect:") + (c.Connected() ? "1" : "0")); };
  db.BeforeDisconnect = [&](TCustomConnection& c) { log.push_back(std::string("BeforeDisconnect:") + (c.Connected() ? "1" : "0")); };
  db.AfterDisconnect = [&](TCustomConnection& c) { log.push_back(std::string("AfterDisconnect:") + (c.Connected() ? "1" : "0")); };
}

// Stands in for a dataset: uses the connection and closes when asked.
class FakeDataSet : public TConnectionClient {
 public:
  FakeDataSet(TmySQLDatabase* db, Log* log, std::string name) : db_(db), log_(log), name_(std::move(name)) {}
  // Active only when AcquireUse succeeds; a connection that could not open returns false.
  bool Open() { return active_ = db_->AcquireUse(this); }
  void Close() {
    if (!active_) return;
    // The flag is cleared before ReleaseUse, so if the release leads back into Close, that call
    // returns at once and the use is not released twice.
    active_ = false;
    db_->ReleaseUse(this);
  }
  bool Active() const { return active_; }
  TmySQLDatabase* Database() const { return db_; }

  void ConnectionNotify(TCustomConnection&, TConnectionNotice notice) override {
    static const char* const names[] = {"Connected", "Disconnecting", "CloseRequest", "Destroying"};
    if (log_) log_->push_back(name_ + ":" + names[static_cast<int>(notice)]);
    // A close request closes this client like a real dataset.
    if (notice == TConnectionNotice::CloseRequest) Close();
    if (notice == TConnectionNotice::Destroying) {
      active_ = false;
      // After Destroying, the pointer is dropped so nothing later touches the destroyed database.
      db_ = nullptr;
    }
  }

 private:
  TmySQLDatabase* db_;
  Log* log_;
  std::string name_;
  bool active_ = false;
};

// --- Without a server

TEST(DatabaseSettings, DefaultsAndTheParamsLinesInTheOrderKeysWereFirstWritten) {
  TmySQLDatabase db;
  // A new component already writes two lines: Port and TIMEOUT.
  EXPECT_EQ(Lines(db.Params()), (std::vector<std::string>{"Port=3306", "TIMEOUT=30"}));
  EXPECT_EQ(db.Port(), 3306u);
  EXPECT_EQ(db.ConnectionTimeout(), 30u);
  EXPECT_TRUE(db.KeepConnection);
  EXPECT_EQ(db.TransIsolation, tiReadCommitted);
  EXPECT_EQ(db.ConnectOptions, ConnectOptionBit(coCompress));
  EXPECT_FALSE(db.MultiThreaded);
  EXPECT_FALSE(db.LoginPrompt);
  EXPECT_FALSE(db.Connected());
  EXPECT_EQ(db.ConnectionHandle(), nullptr);

  db.SetDatabaseName("beleza");
  db.SetUserName("root");
  db.SetUserPassword("4682019");
  db.SetHost("localhost");
  db.SetPort(3307);
  db.SetConnectionTimeout(5);
  db.SetDatabaseName("loja");
  // Lines follow the order in which keys were first written: the second DatabaseName write updates
  // its line in place, and the user and password appear as UID and PWD.
  EXPECT_EQ(Lines(db.Params()), (std::vector<std::string>{"Port=3307", "TIMEOUT=5", "DatabaseName=loja", "UID=root",
                                                          "PWD=4682019", "Host=localhost"}));

  // The list is one-way: editing it leaves the properties alone, and a property write that
  // changes nothing leaves an edited line as it is.
  db.Params().SetValue("Host", "elsewhere");
  EXPECT_EQ(db.Host(), "localhost");
  db.SetHost("localhost");
  // Writing the same host again changes nothing, so the edited line stays.
  EXPECT_EQ(db.Params().Values("Host"), "elsewhere");
  db.SetHost("");
  EXPECT_EQ(db.Params().Values("Host"), "");
  // An empty host still keeps the line in its place, the sixth line, index 5.
  EXPECT_EQ(db.Params().IndexOfName("Host"), 5);

  TStringList replacement;
  replacement.Add("Port=1");
  db.SetParams(replacement);
  EXPECT_EQ(Lines(db.Params()), (std::vector<std::string>{"Port=1"}));
  // Replacing the whole list leaves the Port property at 3307.
  EXPECT_EQ(db.Port(), 3307u);
}

TEST(DatabaseSettings, LoadingStoresTheDatabaseNameAlwaysAndDefersAStoredConnect) {
  TmySQLDatabase db;
  db.BeginLoading();
  // While loading, the database name is written even though it equals the current empty value.
  db.SetDatabaseName("");  // equal to the current value, still written while loading
  db.SetPort(3306);
  db.SetConnectionTimeout(30);
  db.SetUserName("");      // equal: nothing, even while loading
  EXPECT_EQ(Lines(db.Params()), (std::vector<std::string>{"Port=3306", "TIMEOUT=30", "DatabaseName="}));
  db.Loaded();
  // No connect was recorded while loading, so Loaded leaves the connection closed.
  EXPECT_FALSE(db.Connected());
}

TEST(DatabaseSettings, TransactionsNeedAConnection) {
  TmySQLDatabase db;
  EXPECT_FALSE(db.TransactionActive());
  // Separate handlers tell the component's own closed-database message apart from an engine error.
  try {
    db.BeginTransaction();
    FAIL() << "no error";
  } catch (const EmySQLDatabaseError&) {
    FAIL() << "an engine error instead of the component's own";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Cannot perform this operation on a closed database");
  }
  // Commit without a connection reaches the engine and raises its error.
  EXPECT_THROW(db.Commit(), EmySQLDatabaseError);
}

TEST(DatabaseSettings, MultiThreadedAndTheSslFilesReachTheEngine) {
  TmySQLDatabase db;
  db.MultiThreaded = true;
  db.SSLKey = "client-key.pem";
  db.SSLCert = "client-cert.pem";
  // The settings are read when Engine() is first called.
  EXPECT_TRUE(db.Engine().MultiThreaded);
  EXPECT_EQ(db.Engine().SSLKey, "client-key.pem");
  EXPECT_EQ(db.Engine().SSLCert, "client-cert.pem");
  db.MultiThreaded = false;  // only read when the engine is created
  EXPECT_TRUE(db.Engine().MultiThreaded);
}

// --- Against the private server

class Database : public testing::Test {
 protected:
  void SetUp() override {
    server_ = testsupport::FindTestServer();
    if (!server_) return testsupport::SkipWithoutTestServer();
    PointAt(db_, *server_);
  }

  // Rows of a table as a second connection sees them.
  std::int64_t CountFromSecondConnection(const std::string& table) {
    if (!observer_) {
      observer_ = std::make_unique<TmySQLDatabase>();
      PointAt(*observer_, *server_);
      observer_->Connect();
    }
    TmySQLEngine& engine = observer_->Engine();
    TNativeDataSet* statement = nullptr;
    EXPECT_EQ(engine.AllocateStatement(observer_->ConnectionHandle(), statement), engOK);
    EXPECT_EQ(engine.PrepareStatement(statement, "SELECT * FROM " + table), engOK);
    TNativeDataSet* cursor = nullptr;
    EXPECT_EQ(engine.ExecuteStatement(statement, &cursor), engOK) << engine.LastError.LastErrorText;
    std::int64_t count = -1;
    // With no cursor, the count stays -1, and the statement is freed either way.
    if (cursor) {
      EXPECT_EQ(engine.GetRecordCount(cursor, count), engOK);
    }
    engine.FreeStatement(statement);
    return count;
  }

  const testsupport::TestServer* server_ = nullptr;
  TmySQLDatabase db_;
  std::unique_ptr<TmySQLDatabase> observer_;
};

TEST_F(Database, ConnectAndDisconnectRunTheEventsAndNoticesInOrder) {
  Log log;
  LogEvents(db_, log);
  FakeDataSet client(&db_, &log, "ds");
  db_.RegisterClient(&client);
  // Cleared first, so the check after Connect shows that connecting set the character set.
  SetConnectionCharacterSet(0);

  db_.Connect();
  ASSERT_TRUE(db_.Connected());
  EXPECT_NE(db_.ConnectionHandle(), nullptr);
  EXPECT_NE(ConnectionCharacterSet(), 0);  // the server's latin1
  // Connect, Open and SetConnected(true) on an open connection run no events.
  db_.Connect();
  db_.Open();
  db_.SetConnected(true);
  // DO 1 affects no rows.
  EXPECT_EQ(db_.ExecuteSQL("DO 1"), 0);

  db_.Disconnect();
  EXPECT_FALSE(db_.Connected());
  EXPECT_EQ(db_.ConnectionHandle(), nullptr);
  // A second Disconnect runs nothing more.
  db_.Disconnect();
  // BeforeConnect sees the connection down and AfterConnect sees it up; the client gets a
  // CloseRequest after Disconnecting, even though it never opened.
  EXPECT_EQ(log, (Log{"BeforeConnect:0", "ds:Connected", "AfterConnect:1", "BeforeDisconnect:1", "ds:Disconnecting",
                      "ds:CloseRequest", "AfterDisconnect:0"}));
  EXPECT_EQ(db_.DataSetCount(), 0);  // closing unregistered it
}

TEST_F(Database, ChangingTheSettingsWhileConnectedIsRefusedAndLeavesThemAsTheyWere) {
  db_.Connect();
  const std::vector<std::string> before = Lines(db_.Params());
  // Each entry tries to change one connection setting, or the Params list itself, while connected.
  const std::vector<std::function<void()>> changes = {
      [&] { db_.SetHost("other"); },
      [&] { db_.SetPort(1); },
      [&] { db_.SetUserName("other"); },
      [&] { db_.SetUserPassword("other"); },
      [&] { db_.SetDatabaseName("other"); },
      [&] { db_.SetConnectionTimeout(1); },
      [&] { db_.SetReadOnly(true); },
      [&] { db_.SetParams(TStringList()); },
      [&] { db_.Params().Add("Extra=1"); },
      [&] { db_.Params().SetValue("Host", "other"); },
      [&] { db_.Params().Clear(); },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    try {
      changes[i]();
      ADD_FAILURE() << "change " << i << " was accepted";
    } catch (const EDatabaseError& e) {
      EXPECT_STREQ(e.what(), "Cannot perform this operation on an open database") << "change " << i;
    }
  }
  // Every refusal left Params as it was.
  EXPECT_EQ(Lines(db_.Params()), before);
  EXPECT_EQ(db_.Host(), server_->host);
  EXPECT_FALSE(db_.ReadOnly());
  EXPECT_TRUE(db_.Connected());

  // Same values, and settings outside the connection, pass.
  db_.SetHost(server_->host);
  db_.SetPort(static_cast<std::uint32_t>(server_->port));
  db_.KeepConnection = false;
  db_.TransIsolation = tiRepeatableRead;
  db_.ConnectOptions = 0;
  EXPECT_TRUE(db_.Connected());

  // In design mode the change disconnects first.
  db_.SetDesigning(true);
  db_.SetHost("localhost");
  // The host change went through after the disconnect.
  EXPECT_FALSE(db_.Connected());
  EXPECT_EQ(db_.Params().Values("Host"), "localhost");
}

TEST_F(Database, AtConnectOnlyTheParamsListCounts) {
  // The property is set to port 1, then only the Params line is changed back to the server's port.
  db_.SetPort(1);  // nothing listens there
  db_.Params().SetValue("Port", std::to_string(server_->port));
  db_.Connect();
  EXPECT_TRUE(db_.Connected());
  // Connect used the Params line, and the Port property still reads 1.
  EXPECT_EQ(db_.Port(), 1u);
}

TEST_F(Database, RefusedConnectionsRaiseTheEngineError) {
  struct Case {
    const char* what;
    std::function<void(TmySQLDatabase&)> spoil;
    int nativeError;
  };
  // Each case spoils one setting and gives the native code the server or client reports: 1045 for
  // the refused password, 2003 for no listener.
  const Case cases[] = {
      {"wrong password", [](TmySQLDatabase& db) { db.SetUserPassword("wrong"); }, 1045},
      {"nobody listening", [](TmySQLDatabase& db) { db.SetPort(1); }, 2003},
  };
  for (const Case& c : cases) {
    TmySQLDatabase db;
    PointAt(db, *server_);
    c.spoil(db);
    Log log;
    LogEvents(db, log);
    // Set to a nonzero value so the check below shows a failed connect resets it to 0.
    SetConnectionCharacterSet(5);
    try {
      db.Connect();
      ADD_FAILURE() << c.what << ": connected";
    } catch (const EmySQLDatabaseError& e) {
      EXPECT_EQ(e.ErrorCode, engNativeError) << c.what;
      EXPECT_EQ(e.NativeError, c.nativeError) << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()), "") << c.what;
    }
    EXPECT_FALSE(db.Connected()) << c.what;
    // A failed connect runs only BeforeConnect.
    EXPECT_EQ(log, (Log{"BeforeConnect:0"})) << c.what;
    EXPECT_EQ(ConnectionCharacterSet(), 0) << c.what;
  }
}

TEST_F(Database, AFailureHandlerTakesTheErrorAndAfterConnectStillRuns) {
  db_.SetUserPassword("wrong");
  Log log;
  LogEvents(db_, log);
  std::string reported;
  db_.OnConnectionFailure = [&](TmySQLDatabase& sender, const std::string& error) {
    EXPECT_EQ(&sender, &db_);
    reported = error;
    log.push_back("OnConnectionFailure");
  };
  // With OnConnectionFailure set, the error is passed to it instead of being raised.
  EXPECT_NO_THROW(db_.Connect());
  EXPECT_FALSE(db_.Connected());
  EXPECT_NE(reported.find("Access denied"), std::string::npos) << reported;
  // AfterConnect still runs, seeing the connection down.
  EXPECT_EQ(log, (Log{"BeforeConnect:0", "OnConnectionFailure", "AfterConnect:0"}));

  // A dataset finds the connection closed and holds no use.
  FakeDataSet client(&db_, nullptr, "ds");
  // AcquireUse fails on a closed connection and neither registers the client nor counts a use.
  EXPECT_FALSE(client.Open());
  EXPECT_EQ(db_.UseCount(), 0);
  EXPECT_EQ(db_.DataSetCount(), 0);
}

TEST_F(Database, TheLoginStepWritesTheUserAndPasswordIntoParams) {
  db_.SetUserName("nobody");
  db_.SetUserPassword("");
  db_.LoginPrompt = true;
  db_.OnLogin = [&](TmySQLDatabase& sender, TStringList& login) {
    // The login list starts empty; what OnLogin writes into it goes into Params.
    EXPECT_EQ(login.Count(), 0);
    login.SetValue("UID", server_->user);
    login.SetValue("PWD", server_->password);
  };
  db_.Connect();
  EXPECT_TRUE(db_.Connected());
  EXPECT_EQ(db_.Params().Values("UID"), server_->user);
  EXPECT_EQ(db_.Params().Values("PWD"), server_->password);
  // The UserName property keeps "nobody" while Params carries the login's user.
  EXPECT_EQ(db_.UserName(), "nobody");  // the properties stay
  db_.Disconnect();

  // Without OnLogin the installed dialog asks; cancelling refuses the connection.
  db_.OnLogin = nullptr;
  std::string shownDatabase;
  TLoginDialogFunction previous =
      SetLoginDialog([&](const std::string& database, std::string& user, std::string& password) {
        shownDatabase = database;
        return false;
      });
  try {
    db_.Connect();
    ADD_FAILURE() << "connected";
  } catch (const EmySQLDatabaseError&) {
    ADD_FAILURE() << "an engine error";
  } catch (const EDatabaseError& e) {
    // Cancelling the dialog raises the component's own error, naming the database.
    EXPECT_EQ(std::string(e.what()), "Cannot connect to database '" + server_->database + "'");
  }
  EXPECT_EQ(shownDatabase, server_->database);
  EXPECT_FALSE(db_.Connected());

  SetLoginDialog([&](const std::string&, std::string& user, std::string& password) {
    // The dialog is handed an empty user name, neither the UserName property nor the UID from the
    // earlier login.
    EXPECT_EQ(user, "");
    user = server_->user;
    password = server_->password;
    return true;
  });
  db_.Connect();
  EXPECT_TRUE(db_.Connected());
  SetLoginDialog(previous);
}

TEST_F(Database, UsesKeepTheConnectionOpenUntilTheLastOneGoesWithoutKeepConnection) {
  for (bool keep : {true, false}) {
    TmySQLDatabase db;
    PointAt(db, *server_);
    db.KeepConnection = keep;
    FakeDataSet first(&db, nullptr, "a"), second(&db, nullptr, "b");
    // Each open adds one use and registers the client.
    ASSERT_TRUE(first.Open());
    ASSERT_TRUE(second.Open());
    EXPECT_EQ(db.UseCount(), 2);
    EXPECT_EQ(db.DataSetCount(), 2);
    first.Close();
    EXPECT_EQ(db.UseCount(), 1);
    // One use left keeps the connection open.
    EXPECT_TRUE(db.Connected());
    second.Close();
    EXPECT_EQ(db.UseCount(), 0);
    EXPECT_EQ(db.DataSetCount(), 0);
    // When the last use goes, only KeepConnection decides whether the connection stays up.
    EXPECT_EQ(db.Connected(), keep) << "KeepConnection " << keep;
    db.ReleaseUse();  // never below zero
    EXPECT_EQ(db.UseCount(), 0);
  }
}

TEST_F(Database, DisconnectClosesEveryDataSetLastFirstAndEndsWithNoUses) {
  for (bool keep : {true, false}) {
    TmySQLDatabase db;
    PointAt(db, *server_);
    db.KeepConnection = keep;
    Log log;
    LogEvents(db, log);
    FakeDataSet a(&db, &log, "a"), b(&db, &log, "b"), c(&db, &log, "c");
    a.Open();
    b.Open();
    c.Open();
    log.clear();
    // Disconnecting goes out in registration order, then close requests in reverse order, the last
    // dataset first.
    db.Disconnect();
    // Without KeepConnection the last dataset's release asks again for a disconnect; that
    // request inside the running one is ignored.
    EXPECT_EQ(log, (Log{"BeforeDisconnect:1", "a:Disconnecting", "b:Disconnecting", "c:Disconnecting", "c:CloseRequest",
                        "b:CloseRequest", "a:CloseRequest", "AfterDisconnect:0"}))
        << "KeepConnection " << keep;
    EXPECT_FALSE(db.Connected());
    EXPECT_EQ(db.UseCount(), 0);
    EXPECT_EQ(db.DataSetCount(), 0);
    EXPECT_FALSE(a.Active() || b.Active() || c.Active());

    // The connection comes back for the next use.
    EXPECT_TRUE(a.Open());
    EXPECT_EQ(db.UseCount(), 1);
  }
}

TEST_F(Database, AClientThatIgnoresTheCloseRequestIsDroppedAndTheDestructorDetachesTheRest) {
  class Stubborn : public TConnectionClient {
   public:
    // Logs nothing and ignores CloseRequest, so it stays registered unless the database drops it.
    void ConnectionNotify(TCustomConnection&, TConnectionNotice notice) override {
      if (notice == TConnectionNotice::Destroying) destroyed = true;
    }
    bool destroyed = false;
  } stubborn;
  // AcquireUse connects and registers the client.
  db_.AcquireUse(&stubborn);
  db_.Disconnect();  // must not loop
  // The client that would not close was dropped anyway.
  EXPECT_EQ(db_.DataSetCount(), 0);

  Log log;
  std::unique_ptr<FakeDataSet> user, idle;
  {
    TmySQLDatabase db;
    PointAt(db, *server_);
    user = std::make_unique<FakeDataSet>(&db, &log, "user");
    ASSERT_TRUE(user->Open());
    // The disconnect closes user, which unregisters it, so user gets no Destroying later.
    db.Disconnect();
    idle = std::make_unique<FakeDataSet>(&db, &log, "idle");
    db.RegisterClient(idle.get());  // registered while disconnected: nothing to close on the way out
  }
  // Only idle is still registered when the database is destroyed, so it alone hears Destroying.
  EXPECT_EQ(log, (Log{"user:Disconnecting", "user:CloseRequest", "idle:Destroying"}));
  EXPECT_FALSE(user->Active());
  // idle's Destroying handler dropped its database pointer.
  EXPECT_EQ(idle->Database(), nullptr);
}

TEST_F(Database, TransactionsAreSeenFromASecondConnectionOnlyWhenCommitted) {
  db_.Connect();
  db_.ExecuteSQL("DROP TABLE IF EXISTS dbc_trans");
  // InnoDB is used so the statements below can be rolled back.
  db_.ExecuteSQL("CREATE TABLE dbc_trans (id INT PRIMARY KEY) ENGINE=InnoDB");
  EXPECT_EQ(CountFromSecondConnection("dbc_trans"), 0);

  EXPECT_FALSE(db_.TransactionActive());
  db_.BeginTransaction();
  EXPECT_TRUE(db_.TransactionActive());
  EXPECT_EQ(db_.ExecuteSQL("INSERT INTO dbc_trans VALUES (1), (2)"), 2);
  // The second connection does not see uncommitted rows.
  EXPECT_EQ(CountFromSecondConnection("dbc_trans"), 0);
  db_.Commit();
  EXPECT_FALSE(db_.TransactionActive());
  EXPECT_EQ(CountFromSecondConnection("dbc_trans"), 2);

  db_.BeginTransaction();
  db_.ExecuteSQL("DELETE FROM dbc_trans");
  // Rolled back, so both rows are still there.
  db_.FinishTransaction(kTransactionRollback);
  EXPECT_FALSE(db_.TransactionActive());
  EXPECT_EQ(CountFromSecondConnection("dbc_trans"), 2);
  db_.ExecuteSQL("DROP TABLE dbc_trans");
}

TEST_F(Database, ExecuteSqlConnectsSubstitutesParametersAndCachesPreparedStatements) {
  EXPECT_EQ(db_.ExecuteSQL("DROP TABLE IF EXISTS dbc_exec"), 0);  // connects on the way
  EXPECT_TRUE(db_.Connected());
  db_.ExecuteSQL("CREATE TABLE dbc_exec (id INT PRIMARY KEY, name VARCHAR(20))");
  EXPECT_EQ(db_.ExecuteSQL("INSERT INTO dbc_exec VALUES (1, 'a'), (2, 'b'), (3, 'c')"), 3);

  const TSQLParams none;
  // An empty parameter list caches nothing even when caching is asked for.
  EXPECT_EQ(db_.ExecuteSQL("UPDATE dbc_exec SET name = 'x' WHERE id = 1", &none, true), 1);
  EXPECT_EQ(db_.CachedStatementCount(), 0);  // no parameters, no statement

  TSQLParams params{{"name", TParamDataType::ftString, TVariant(std::string("it's"))},
                    {"id", TParamDataType::ftInteger, TVariant(std::int32_t(2))}};
  // id >= 2 matches ids 2 and 3, so two rows; without caching, no statement is kept.
  EXPECT_EQ(db_.ExecuteSQL("UPDATE dbc_exec SET name = :name WHERE id >= :id", &params, false), 2);
  EXPECT_EQ(db_.CachedStatementCount(), 0);
  // The value with an apostrophe was stored as written, so a WHERE clause with the quote doubled
  // finds both rows.
  EXPECT_EQ(CountFromSecondConnection("dbc_exec WHERE name = 'it''s'"), 2);

  params[0].Value = TVariant(std::string("two"));
  EXPECT_EQ(db_.ExecuteSQL("UPDATE dbc_exec SET name = :name WHERE id = :id", &params, true), 1);
  EXPECT_EQ(db_.CachedStatementCount(), 1);
  params[1].Value = TVariant(std::int32_t(3));
  params[0].Value = TVariant(std::string("again"));
  // The same text in lower case reuses the cached statement instead of adding one.
  EXPECT_EQ(db_.ExecuteSQL("update dbc_exec set name = :name where id = :id", &params, true), 1);
  EXPECT_EQ(db_.CachedStatementCount(), 1);  // the same statement, text in another case
  // After the last update, only id 3 is named "again", so one row goes and a second statement is
  // cached.
  EXPECT_EQ(db_.ExecuteSQL("DELETE FROM dbc_exec WHERE name = :name", &params, true), 1);
  EXPECT_EQ(db_.CachedStatementCount(), 2);

  // A failing statement raises and leaves nothing behind.
  EXPECT_THROW(db_.ExecuteSQL("UPDATE no_such_table SET a = :id", &params, false), EmySQLDatabaseError);
  EXPECT_THROW(db_.ExecuteSQL("UPDATE no_such_table SET a = :id", &params, true), EmySQLDatabaseError);
  EXPECT_THROW(db_.ExecuteSQL("SELEC nonsense"), EmySQLDatabaseError);
  // Failed statements raise but leave the connection open.
  EXPECT_TRUE(db_.Connected());

  // Of the three rows, the one deleted leaves two.
  EXPECT_EQ(CountFromSecondConnection("dbc_exec"), 2);
  db_.Disconnect();
  // Disconnecting empties the statement cache.
  EXPECT_EQ(db_.CachedStatementCount(), 0);
  db_.ExecuteSQL("DROP TABLE dbc_exec");
}

}  // namespace
