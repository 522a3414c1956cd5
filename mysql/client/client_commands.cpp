// TMysqlClient: commands (query, ping, database selection, quit), their
// replies, automatic reconnection, LOAD DATA LOCAL and the optional lock.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "mysql/client/client_errors.h"
#include "mysql/client/mysql_client.h"
#include "mysql/client/mysql_result.h"
#include "mysql/client/wire_format.h"

namespace {
constexpr std::size_t kLocalFileBlock = 61440;
}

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
  if (reconnect_ && !Ping()) return nullptr;
  {
    TOptionalLock guard(*this);
    if (SimpleCommand(COM_QUERY, sql, reconnect_, true) != 0 || ReadQueryResult() != 0) return nullptr;
  }
  return FetchResult(store, success);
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
  if (status_ != statusReady) {
    SetClientError(CR_COMMANDS_OUT_OF_SYNC);
    return nullptr;
  }
  net_.SetErrorNumber(0);
  if (!MoreResults()) return nullptr;
  if (ReadQueryResult() != 0) {
    serverStatus_ &= ~SERVER_MORE_RESULTS_EXISTS;
    return nullptr;
  }
  return FetchResult(store, success);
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
  std::int64_t first = in.NetFieldLength64();
  while (first == -1) {
    // The server asks for a local file named by the rest of the packet.
    const std::string fileName(reinterpret_cast<const char*>(in.Position()), in.Remaining());
    if (!SendLocalFile(fileName)) {
      // Read the server's reply to the aborted transfer so the next command
      // is answered in step, but report the file's error.
      const int number = ErrorNumber();
      const std::string message = ErrorMessage();
      if (net_.Connected()) net_.SafeRead(clientFlags_);
      SetError(number, message);
      return -1;
    }
    length = net_.SafeRead(clientFlags_);
    if (length == -1) return -1;
    in = TPacketReader(net_.ReadPosition(), static_cast<std::size_t>(length));
    first = in.NetFieldLength64();
  }
  if (first == 0) {
    ApplyOkPacket(net_.ReadPosition(), static_cast<std::size_t>(length));
    return 0;
  }
  if (!(serverStatus_ & SERVER_STATUS_AUTOCOMMIT)) serverStatus_ |= SERVER_STATUS_IN_TRANS;
  extraInfo_ = in.AtEnd() ? 0 : in.NetFieldLength64();
  if (!in.ok() || first > 0xFFFF) {
    SetClientError(CR_SERVER_LOST);
    net_.NetClose();
    return -1;
  }
  if (!ReadFieldDescriptions(static_cast<int>(first))) return -1;
  status_ = statusGetResult;
  fieldCount_ = static_cast<int>(first);
  return 0;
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
}

void TMysqlClient::SetThreadSafe(bool on) {
  if (on && !lock_) lock_ = std::make_unique<std::recursive_mutex>();
  if (!on && lock_) {
    lock_->lock();
    lock_->unlock();
    lock_.reset();
  }
  threadSafe_ = on;
}
