/*
 * Runs the connect and disconnect flows, wrapping the descendant's DoConnect and DoDisconnect
 * hooks in user events and client notices. A connect requested while loading is held back until
 * Loaded. Clients are raw, unowned pointers kept in registration order and notified from a
 * snapshot of the list. One process-wide login-dialog function can be swapped in and is called by
 * LoginDialog.
 */
#include "platform/data/custom_connection.h"

#include <algorithm>
#include <utility>

#include "platform/db_errors.h"

TCustomConnection::~TCustomConnection() {
  SendNotice(TConnectionNotice::Destroying);
  // The clients are not owned, so this only forgets their pointers.
  clients_.clear();
}

void TCustomConnection::SetConnected(bool value) {
  // Only a connect is held back; a disconnect requested while loading runs at once.
  if (loading_ && value) {
    streamedConnected_ = true;
    return;
  }
  if (value == GetConnected()) return;
  if (value) {
    if (BeforeConnect) BeforeConnect(*this);
    DoConnect();
    SendNotice(TConnectionNotice::Connected);
    if (AfterConnect) AfterConnect(*this);
  } else {
    if (disconnecting_) return;
    // Sets disconnecting_ for the length of the flow and clears it in its destructor, so an
    // exception from a hook or a notice still clears the flag.
    struct Flag {
      bool& flag;
      explicit Flag(bool& f) : flag(f) { flag = true; }
      ~Flag() { flag = false; }
    } running(disconnecting_);
    if (BeforeDisconnect) BeforeDisconnect(*this);
    SendNotice(TConnectionNotice::Disconnecting);
    DoDisconnect();
    if (AfterDisconnect) AfterDisconnect(*this);
  }
}

void TCustomConnection::Loaded() {
  loading_ = false;
  if (streamedConnected_) {
    streamedConnected_ = false;
    SetConnected(true);
  }
}

void TCustomConnection::RegisterClient(TConnectionClient* client) {
  if (client && !IsClient(client)) clients_.push_back(client);
}

void TCustomConnection::UnRegisterClient(TConnectionClient* client) {
  auto found = std::find(clients_.begin(), clients_.end(), client);
  if (found != clients_.end()) clients_.erase(found);
}

bool TCustomConnection::IsClient(const TConnectionClient* client) const {
  return std::find(clients_.begin(), clients_.end(), client) != clients_.end();
}

TConnectionClient* TCustomConnection::DataSets(int index) const {
  if (index < 0 || index >= DataSetCount()) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
  return clients_[index];
}

void TCustomConnection::SendNotice(TConnectionNotice notice) {
  // A copy, so clients may unregister during the loop; the IsClient check skips any client removed
  // by an earlier callback.
  const std::vector<TConnectionClient*> clients = clients_;
  for (TConnectionClient* client : clients) {
    if (IsClient(client)) client->ConnectionNotify(*this, notice);
  }
}

namespace {

// The installed login dialog. The GUI layer installs it once at start-up, before any
// connection asks for a login, and everything that uses it runs on the user-interface
// thread; it lives until the process ends, so a connection may ask at any time.
TLoginDialogFunction& InstalledLoginDialog() {
  static TLoginDialogFunction dialog;
  return dialog;
}

}  // namespace

TLoginDialogFunction SetLoginDialog(TLoginDialogFunction dialog) {
  return std::exchange(InstalledLoginDialog(), std::move(dialog));
}

bool LoginDialog(const std::string& databaseName, std::string& userName, std::string& password) {
  const TLoginDialogFunction& dialog = InstalledLoginDialog();
  return dialog && dialog(databaseName, userName, password);
}
