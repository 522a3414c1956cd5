// TMysqlClient: commands (query, ping, database selection, quit), their
// replies, automatic reconnection, LOAD DATA LOCAL and the optional lock.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "mysql/client/client_errors.h"
#include "mysql/client/local_infile.h"
#include "mysql/client/mysql_client.h"
#include "mysql/client/mysql_result.h"
#include "mysql/client/wire_format.h"

namespace {

constexpr std::size_t kLocalFileBlock = 61440;

// A file name from the server, fit to be shown: at most 64 bytes, controls as "?".
std::string PrintableName(const std::string& name) {
  std::string shown = name.substr(0, 64);
  std::replace_if(shown.begin(), shown.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, '?');
  return shown;
}

}  // namespace

int TMysqlClient::SimpleCommand(std::uint8_t command, const std::string& argument, bool retry, bool skipReply) {
  if (!net_.Connected() && !TryReconnect()) return -1;
  if (status_ != statusReady) {
    SetClientError(CR_COMMANDS_OUT_OF_SYNC);
    return -1;
  }
  SetError(0, "");
  info_.clear();
  affectedRows_ = 0;
  insertId_ = 0;
  warningCount_ = 0;
  net_.Clear();

  if (net_.WriteCommand(command, argument.data(), argument.size()) != 0) {
    net_.NetClose();
    FreeFields();
    if (!TryReconnect() || net_.WriteCommand(command, argument.data(), argument.size()) != 0) {
      SetClientError(CR_SERVER_GONE_ERROR);
      return -1;
    }
  }
  if (skipReply) return 0;
  if (net_.SafeRead(clientFlags_) != -1) return 0;
  if (ErrorNumber() == CR_SERVER_LOST) {
    // Remember an open transaction across the close, so that the retry does
    // not silently reconnect and carry on outside it.
    const std::uint32_t inTransaction = serverStatus_ & SERVER_STATUS_IN_TRANS;
    Close();
    serverStatus_ |= inTransaction;
  }
  if (retry) return SimpleCommand(command, argument, false, skipReply);
  return -1;
}

bool TMysqlClient::TryReconnect() {
  if (!reconnect_ || (serverStatus_ & SERVER_STATUS_IN_TRANS)) {
    serverStatus_ &= ~SERVER_STATUS_IN_TRANS;
    return false;
  }
  // Copies: the stored parameters are overwritten while connecting.
  const std::string host = host_, user = user_, password = password_, database = database_, pipe = pipeName_;
  return ConnectLocked(host, user, password, database, port_, pipe, allowTcp_, clientFlags_);
}

bool TMysqlClient::Ping() {
  TOptionalLock guard(*this);
  return SimpleCommand(COM_PING, std::string(), reconnect_, false) == 0;
}

bool TMysqlClient::SelectDb(const std::string& database) {
  TOptionalLock guard(*this);
  if (database.empty()) return false;
  if (SimpleCommand(COM_INIT_DB, database, reconnect_, false) != 0) return false;
  database_ = database;
  return true;
}

std::unique_ptr<TMysqlResult> TMysqlClient::Query(const std::string& sql, bool store, bool& success) {
  success = false;
  if (sql.empty()) return nullptr;
  // One hold from the ping to the last row read: no other thread's command
  // may be written while this one's reply is on its way.
  TOptionalLock guard(*this);
  std::unique_ptr<TMysqlResult> result;
  if (!reconnect_ || Ping()) {
    localInfileNames_.clear();
    if (localInfile_) localInfileNames_ = LocalInfileNames(sql, EscapeMode() == TEscapeMode::Backslashes);
    if (SimpleCommand(COM_QUERY, sql, reconnect_, true) == 0 && ReadQueryResult() == 0)
      result = FetchResult(store, success);
  }
  HoldLockWhileResultsPending(guard);
  return result;
}

std::unique_ptr<TMysqlResult> TMysqlClient::FetchResult(bool store, bool& success) {
  net_.SetErrorNumber(0);
  std::unique_ptr<TMysqlResult> result;
  if (store) {
    result = StoreResult();
    net_.ShrinkBuffer();
  } else {
    result = UseResult();
  }
  success = ErrorNumber() == 0;
  return result;
}

std::unique_ptr<TMysqlResult> TMysqlClient::NextResult(bool store, bool& success) {
  success = false;
  TOptionalLock guard(*this);
  if (status_ != statusReady) {
    SetClientError(CR_COMMANDS_OUT_OF_SYNC);
    return nullptr;
  }
  net_.SetErrorNumber(0);
  if (!MoreResults()) {
    HoldLockWhileResultsPending(guard);
    return nullptr;
  }
  std::unique_ptr<TMysqlResult> result;
  if (ReadQueryResult() != 0)
    serverStatus_ &= ~SERVER_MORE_RESULTS_EXISTS;
  else
    result = FetchResult(store, success);
  HoldLockWhileResultsPending(guard);
  return result;
}

void TMysqlClient::HoldLockWhileResultsPending(const TOptionalLock& guard) {
  const bool pending = net_.Connected() && (status_ == statusUseResult || MoreResults());
  if (pending && !lockHeldForResults_ && guard.Locked()) {
    lock_.Lock();  // this thread holds it already: one more level, kept past the guard
    lockHeldForResults_ = true;
  } else if (!pending) {
    ReleaseHeldLockWhenDone();
  }
}

void TMysqlClient::ReleaseHeldLockWhenDone() {
  if (!lockHeldForResults_) return;
  if (net_.Connected() && (status_ == statusUseResult || MoreResults())) return;
  lockHeldForResults_ = false;
  lock_.Unlock();
}

void TMysqlClient::ApplyOkPacket(const unsigned char* data, std::size_t length) {
  TOkPacket ok;
  ParseOkPacket(data, length, serverCapabilities_, clientFlags_, ok);
  affectedRows_ = static_cast<std::int64_t>(ok.affectedRows);
  insertId_ = static_cast<std::int64_t>(ok.insertId);
  if (ok.hasStatus) {
    serverStatus_ = ok.serverStatus;
    warningCount_ = 0;
  }
  if (ok.hasWarnings) warningCount_ = ok.warningCount;
  info_ = ok.info;
}

int TMysqlClient::ReadQueryResult() {
  long length = net_.SafeRead(clientFlags_);
  if (length == -1) return -1;
  FreeFields();
  TPacketReader in(net_.ReadPosition(), static_cast<std::size_t>(length));
  // 0xFB is the request for a local file, named by the rest of the packet.
  while (net_.ReadPosition()[0] == 0xFB) {
    in.Skip(1);
    const std::string fileName(reinterpret_cast<const char*>(in.Position()), in.Remaining());
    const auto allowed = std::find(localInfileNames_.begin(), localInfileNames_.end(), fileName);
    bool sent = false;
    if (localInfile_ && allowed != localInfileNames_.end()) {
      localInfileNames_.erase(allowed);
      sent = SendLocalFile(fileName);
    } else {
      RefuseLocalFile(fileName, !localInfile_);
    }
    if (!sent) {
      // Read the server's reply to the ended transfer so the next command is
      // answered in step, but report why no file was sent.
      const int number = ErrorNumber();
      const std::string message = ErrorMessage();
      if (net_.Connected()) {
        length = net_.SafeRead(clientFlags_);
        if (length > 0 && net_.ReadPosition()[0] == 0)
          ApplyOkPacket(net_.ReadPosition(), static_cast<std::size_t>(length));
        else if (length > 0)
          net_.NetClose();  // not the reply a transfer's end calls for: out of step
      }
      SetError(number, message);
      return -1;
    }
    length = net_.SafeRead(clientFlags_);
    if (length == -1) return -1;
    in = TPacketReader(net_.ReadPosition(), static_cast<std::size_t>(length));
  }
  const std::int64_t first = in.NetFieldLength64();
  if (first == 0) {
    ApplyOkPacket(net_.ReadPosition(), static_cast<std::size_t>(length));
    return 0;
  }
  if (!(serverStatus_ & SERVER_STATUS_AUTOCOMMIT)) serverStatus_ |= SERVER_STATUS_IN_TRANS;
  extraInfo_ = in.AtEnd() ? 0 : in.NetFieldLength64();
  // A column count that is negative (a 64-bit value with its top bit set) or
  // beyond what a server sends cannot start a result.
  if (!in.ok() || first < 1 || first > 0xFFFF) {
    SetClientError(CR_SERVER_LOST);
    net_.NetClose();
    return -1;
  }
  if (!ReadFieldDescriptions(static_cast<int>(first))) return -1;
  status_ = statusGetResult;
  fieldCount_ = static_cast<int>(first);
  return 0;
}

bool TMysqlClient::RefuseLocalFile(const std::string& fileName, bool disabled) {
  // The server waits for the file's contents; an empty packet ends them.
  if (net_.WritePacket("", 0) != 0 || net_.Flush() != 0) {
    SetClientError(CR_SERVER_LOST);
    return false;
  }
  const std::string name = PrintableName(fileName);
  SetError(CR_LOCAL_INFILE_REFUSED,
           disabled ? "LOAD DATA LOCAL INFILE refused: local files are turned off (the server asked for '" + name +
                          "')"
                    : "LOAD DATA LOCAL INFILE refused: the server asked for '" + name +
                          "', which the statement sent does not name");
  return false;
}

bool TMysqlClient::SendLocalFile(const std::string& fileName) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    // The server waits for a packet in any case.
    net_.WritePacket("", 0);
    net_.Flush();
    SetError(0, "File '" + fileName + "' not found (Errcode: " + std::to_string(code) + ")");
    return false;
  }
  std::vector<char> block(kLocalFileBlock);
  for (;;) {
    const long n = ::read(fd, block.data(), block.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      // End the transfer so the server's reply can still be read.
      net_.WritePacket("", 0);
      net_.Flush();
      SetError(2, "Error reading file '" + fileName + "' (Errcode: " + std::to_string(code) + ")");
      return false;
    }
    if (n == 0) break;
    if (net_.WritePacket(block.data(), static_cast<std::size_t>(n)) != 0) {
      ::close(fd);
      SetClientError(CR_SERVER_LOST);
      return false;
    }
  }
  ::close(fd);
  if (net_.WritePacket("", 0) != 0 || net_.Flush() != 0) {
    SetClientError(CR_SERVER_LOST);
    return false;
  }
  return true;
}

void TMysqlClient::FreeFields() {
  fields_.clear();
  fieldCount_ = 0;
}

void TMysqlClient::Close() {
  TOptionalLock guard(*this);
  scramble_.clear();
  threadId_ = 0;
  affectedRows_ = 0;
  insertId_ = 0;
  warningCount_ = 0;
  status_ = statusReady;
  serverVersion_.clear();
  serverCapabilities_ = 0;
  serverLanguage_ = 0;
  extraInfo_ = 0;
  info_.clear();
  serverStatus_ = SERVER_STATUS_AUTOCOMMIT;
  if (net_.Connected()) {
    FreeFields();
    status_ = statusReady;
    const bool keepReconnect = reconnect_;
    reconnect_ = false;
    SimpleCommand(COM_QUIT, std::string(), false, true);
    net_.NetClose();
    reconnect_ = keepReconnect;
  }
  if (activeStreamedResult_) {
    activeStreamedResult_->DetachClient();
    activeStreamedResult_ = nullptr;
  }
  ReleaseHeldLockWhenDone();
}

void TMysqlClient::SetThreadSafe(bool on) {
  // Entering the lock waits for a command of another thread still holding it;
  // the lock object itself is never freed while the client lives.
  lock_.Lock();
  threadSafe_ = on;
  lock_.Unlock();
}
