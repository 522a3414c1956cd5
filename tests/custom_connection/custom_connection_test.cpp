// The connection base: the order of events, hooks and client notices in the connect and
// disconnect flows, failures inside them, loading, client registration and the login dialog.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/data/custom_connection.h"
#include "platform/db_errors.h"

namespace {

using Log = std::vector<std::string>;

class RecordingConnection : public TCustomConnection {
 public:
  explicit RecordingConnection(Log& log) : log_(log) {
    // Each event logs its own name, so a test sees the exact order of events, hooks and notices.
    BeforeConnect = [this](TCustomConnection&) { log_.push_back("BeforeConnect"); };
    AfterConnect = [this](TCustomConnection&) { log_.push_back("AfterConnect"); };
    BeforeDisconnect = [this](TCustomConnection&) { log_.push_back("BeforeDisconnect"); };
    AfterDisconnect = [this](TCustomConnection&) { log_.push_back("AfterDisconnect"); };
  }

  bool failConnect = false;
  // Left false, the hook returns normally without setting open_, and the connection stays closed.
  bool quietFailure = false;  // the hook returns without connecting, like a handled failure

 protected:
  void DoConnect() override {
    log_.push_back("DoConnect");
    // The throw comes before open_ is set, so the connection stays closed.
    if (failConnect) throw EDatabaseError("refused");
    if (!quietFailure) open_ = true;
  }
  void DoDisconnect() override {
    log_.push_back("DoDisconnect");
    open_ = false;
  }
  // Connected state comes only from open_, which DoConnect and DoDisconnect set.
  bool GetConnected() const override { return open_; }

 private:
  Log& log_;
  bool open_ = false;
};

// Declared before the connections they register with, so that a connection going out of
// scope still finds them alive for its Destroying notice.
class RecordingClient : public TConnectionClient {
 public:
  RecordingClient(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
  void ConnectionNotify(TCustomConnection& connection, TConnectionNotice notice) override {
    // Indexed by the notice's value, so the enumerators must run Connected, Disconnecting,
    // CloseRequest, Destroying from zero.
    static const char* const names[] = {"Connected", "Disconnecting", "CloseRequest", "Destroying"};
    log_.push_back(name_ + ":" + names[static_cast<int>(notice)]);
    // Lets a test act from inside a notice, after it has been logged.
    if (onNotice) onNotice(connection, notice);
  }
  std::function<void(TCustomConnection&, TConnectionNotice)> onNotice;

 private:
  Log& log_;
  std::string name_;
};

TEST(CustomConnection, ConnectAndDisconnectRunEventsHooksAndNoticesInOrder) {
  Log log;
  RecordingClient first(log, "a"), second(log, "b");
  RecordingConnection connection(log);
  connection.RegisterClient(&first);
  connection.RegisterClient(&second);

  connection.SetConnected(true);
  EXPECT_TRUE(connection.Connected());
  // Asking for the state the connection is already in runs no events, hooks or notices, and the
  // second Close does the same.
  connection.SetConnected(true);  // no change: nothing runs
  connection.Close();
  connection.Close();
  EXPECT_FALSE(connection.Connected());
  // Clients hear Connected after DoConnect and before AfterConnect, and Disconnecting before
  // DoDisconnect, in the order they registered.
  EXPECT_EQ(log, (Log{"BeforeConnect", "DoConnect", "a:Connected", "b:Connected", "AfterConnect",
                      "BeforeDisconnect", "a:Disconnecting", "b:Disconnecting", "DoDisconnect",
                      "AfterDisconnect"}));
}

TEST(CustomConnection, AFailingHookEndsTheFlowAndAQuietFailureStillRunsAfterConnect) {
  Log log;
  RecordingClient client(log, "a");
  RecordingConnection connection(log);
  connection.RegisterClient(&client);

  connection.failConnect = true;
  EXPECT_THROW(connection.Open(), EDatabaseError);
  EXPECT_FALSE(connection.Connected());
  // An exception from DoConnect stops the flow: no notice and no AfterConnect.
  EXPECT_EQ(log, (Log{"BeforeConnect", "DoConnect"}));

  log.clear();
  connection.failConnect = false;
  connection.quietFailure = true;
  connection.Open();
  EXPECT_FALSE(connection.Connected());
  // A hook that returns without connecting still sends Connected and runs AfterConnect, though
  // Connected() stays false.
  EXPECT_EQ(log, (Log{"BeforeConnect", "DoConnect", "a:Connected", "AfterConnect"}));
}

TEST(CustomConnection, AStoredConnectedTrueWaitsForLoaded) {
  Log log;
  RecordingConnection connection(log);
  connection.BeginLoading();
  EXPECT_TRUE(connection.Loading());
  // While loading, SetConnected only records the wish; nothing runs.
  connection.SetConnected(true);
  EXPECT_TRUE(log.empty());
  // Loaded carries out the recorded connect.
  connection.Loaded();
  EXPECT_FALSE(connection.Loading());
  EXPECT_TRUE(connection.Connected());

  RecordingConnection notStored(log);
  notStored.BeginLoading();
  notStored.Loaded();
  // Without a recorded value, Loaded leaves the connection closed.
  EXPECT_FALSE(notStored.Connected());
}

TEST(CustomConnection, ClientsAreKeptOnceInOrderAndMayLeaveDuringANotice) {
  Log log;
  RecordingClient a(log, "a"), b(log, "b"), c(log, "c");
  RecordingConnection connection(log);
  connection.RegisterClient(&a);
  connection.RegisterClient(&b);
  // A second registration of a and a null pointer are ignored, so only a, b and c count.
  connection.RegisterClient(&a);
  connection.RegisterClient(nullptr);
  connection.RegisterClient(&c);
  ASSERT_EQ(connection.DataSetCount(), 3);
  EXPECT_EQ(connection.DataSets(0), &a);
  EXPECT_EQ(connection.DataSets(2), &c);
  // An index past either end raises EListError.
  EXPECT_THROW(connection.DataSets(3), EListError);
  EXPECT_THROW(connection.DataSets(-1), EListError);

  // a unregisters itself and b while told: b is not told any more, c still is.
  a.onNotice = [&](TCustomConnection& sender, TConnectionNotice) {
    sender.UnRegisterClient(&a);
    sender.UnRegisterClient(&b);
  };
  connection.Open();
  // b, taken out during a's notice, is skipped; c is still told.
  EXPECT_EQ(log, (Log{"BeforeConnect", "DoConnect", "a:Connected", "c:Connected", "AfterConnect"}));
  EXPECT_EQ(connection.DataSetCount(), 1);
  // Unregistering a client that is not there changes nothing.
  connection.UnRegisterClient(&b);  // unknown by now
  EXPECT_EQ(connection.DataSetCount(), 1);
}

TEST(CustomConnection, ClientsAndReferrersAreToldOnceWhenTheConnectionGoes) {
  Log log;
  RecordingClient registered(log, "a"), both(log, "b"), referrer(log, "c"), gone(log, "d");
  {
    RecordingConnection connection(log);
    connection.RegisterClient(&registered);
    connection.RegisterClient(&both);
    // b is both a client and a referrer, c is a referrer twice, and d is added and then removed.
    connection.FreeNotification(&both);
    connection.FreeNotification(&referrer);
    connection.FreeNotification(&referrer);
    connection.FreeNotification(&gone);
    connection.RemoveFreeNotification(&gone);
    // Told first (last registered), b unregisters a: a client gone by then is not told.
    both.onNotice = [&](TCustomConnection& sender, TConnectionNotice) {
      sender.UnRegisterClient(&registered);
    };
  }
  // a was removed by b's handler and d had been taken off, so only b and c hear Destroying, once
  // each.
  EXPECT_EQ(log, (Log{"b:Destroying", "c:Destroying"}));
}

TEST(LoginDialog, AnsweredByTheInstalledFunctionAndCancelledWithoutOne) {
  std::string user = "root", password;
  // SetLoginDialog returns the function it replaces, which is restored at the end.
  TLoginDialogFunction previous = SetLoginDialog(nullptr);
  // With no function installed, the dialog counts as cancelled.
  EXPECT_FALSE(LoginDialog("beleza", user, password));

  std::string shownDatabase, shownUser;
  // The function sees the database name and the current user, and may change both the user and the
  // password.
  SetLoginDialog([&](const std::string& database, std::string& userName, std::string& pass) {
    shownDatabase = database;
    shownUser = userName;
    userName = "maria";
    pass = "s3nha";
    return true;
  });
  EXPECT_TRUE(LoginDialog("beleza", user, password));
  EXPECT_EQ(shownDatabase, "beleza");
  EXPECT_EQ(shownUser, "root");
  EXPECT_EQ(user, "maria");
  EXPECT_EQ(password, "s3nha");

  SetLoginDialog([](const std::string&, std::string&, std::string&) { return false; });
  // A function that answers false cancels the login.
  EXPECT_FALSE(LoginDialog("beleza", user, password));
  SetLoginDialog(previous);
}

}  // namespace

namespace {

TEST(CustomConnection, ADisconnectAskedForInsideTheDisconnectFlowIsIgnored) {
  Log log;
  RecordingClient client(log, "a");
  RecordingConnection connection(log);
  client.onNotice = [&](TCustomConnection& sender, TConnectionNotice notice) {
    // Asks to close while a close is already running.
    if (notice == TConnectionNotice::Disconnecting) sender.Close();
  };
  connection.RegisterClient(&client);
  connection.Open();
  log.clear();
  connection.Close();
  EXPECT_FALSE(connection.Connected());
  // The nested Close added nothing: one set of four entries.
  EXPECT_EQ(log, (Log{"BeforeDisconnect", "a:Disconnecting", "DoDisconnect", "AfterDisconnect"}));
  connection.Open();  // the flag does not stay behind
  log.clear();
  connection.Close();
  // A second round still logs four entries, so the nested request did not leave the connection
  // thinking it was still disconnecting.
  EXPECT_EQ(log.size(), 4u);
}

}  // namespace
