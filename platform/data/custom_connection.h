// TCustomConnection: the base of connection components. It runs the connect and disconnect
// flows with their events around the descendant's hooks, keeps the clients (datasets)
// registered with it and tells them about the connection's changes. Also the installable
// login dialog that connection components show when they ask for a user name and password.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/object.h"

class TCustomConnection;

// What a connection tells its registered clients.
enum class TConnectionNotice {
  Connected,      // the connect hook has run (the connection may still have failed quietly)
  Disconnecting,  // the disconnect hook is about to run
  CloseRequest,   // the connection wants the client closed; a dataset closes and unregisters
  Destroying,     // the connection is being freed: drop every reference to it
};

// Anything that registers with a connection; datasets do while they use it.
class TConnectionClient {
 public:
  virtual ~TConnectionClient() = default;
  virtual void ConnectionNotify(TCustomConnection& connection, TConnectionNotice notice) {}
};

using TConnectionEvent = std::function<void(TCustomConnection& sender)>;

class TCustomConnection : public TObject {
 public:
  TCustomConnection() = default;
  // Sends Destroying to the clients still registered and forgets them. Descendants that
  // hold a connection disconnect in their own destructor, while their hooks still exist.
  ~TCustomConnection() override;

  bool Connected() const { return GetConnected(); }
  // On a change: BeforeConnect, DoConnect, the Connected notice, AfterConnect; or
  // BeforeDisconnect, the Disconnecting notice, DoDisconnect, AfterDisconnect. An exception
  // from a hook ends the flow there. While loading, True is only remembered for Loaded.
  // A request to disconnect made inside the disconnect flow (a client closing on the way
  // asks again) is ignored: the running flow ends disconnected anyway.
  void SetConnected(bool value);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }

  // Loading from a stored form: between BeginLoading and Loaded, a Connected = True is kept
  // back and applied by Loaded once every property has been read.
  void BeginLoading() { loading_ = true; }
  virtual void Loaded();
  bool Loading() const { return loading_; }
  // Design mode: the component sits on a form being edited rather than in a running program.
  bool Designing() const { return designing_; }
  void SetDesigning(bool value) { designing_ = value; }

  bool LoginPrompt = false;

  TConnectionEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;

  // Registering a client twice keeps one entry; unregistering an unknown client does nothing.
  void RegisterClient(TConnectionClient* client);
  void UnRegisterClient(TConnectionClient* client);
  bool IsClient(const TConnectionClient* client) const;
  // The registered clients in registration order.
  int DataSetCount() const { return static_cast<int>(clients_.size()); }
  // A position out of range raises EListError.
  TConnectionClient* DataSets(int index) const;

 protected:
  virtual void DoConnect() {}
  virtual void DoDisconnect() {}
  virtual bool GetConnected() const { return false; }
  // Tells every client registered now; a client that unregisters (itself or another) on
  // the way is not told afterwards.
  void SendNotice(TConnectionNotice notice);
  // Connected = True was read while loading and waits for Loaded.
  bool StreamedConnected() const { return streamedConnected_; }
  bool Disconnecting() const { return disconnecting_; }

 private:
  std::vector<TConnectionClient*> clients_;
  bool loading_ = false;
  bool designing_ = false;
  bool streamedConnected_ = false;
  bool disconnecting_ = false;
};

// The login dialog: shows the database name, lets the user enter a user name and a password
// (both come in as their initial values) and answers false when the user cancels.
using TLoginDialogFunction =
    std::function<bool(const std::string& databaseName, std::string& userName, std::string& password)>;

// Installs the dialog (an empty function removes it) and returns the one installed before.
TLoginDialogFunction SetLoginDialog(TLoginDialogFunction dialog);
// Shows the installed dialog. Without one there is nobody to ask, which counts as a cancel.
bool LoginDialog(const std::string& databaseName, std::string& userName, std::string& password);
