// TMysqlClient: reading a result's column descriptions and rows, stored in
// full (StoreResult) or handed out as a stream (UseResult).
#include <algorithm>
#include <new>

#include "mysql/client/client_errors.h"
#include "mysql/client/field_packet.h"
#include "mysql/client/mysql_client.h"
#include "mysql/client/mysql_result.h"
#include "mysql/client/wire_format.h"

bool TMysqlClient::ReadFieldDescriptions(int columnCount) {
  const bool protocol41 = (clientFlags_ & CLIENT_PROTOCOL_41) != 0;
  const bool longFlags = (serverCapabilities_ & CLIENT_LONG_FLAG) != 0;
  std::vector<TMysqlField> fields;
  try {
    fields.reserve(static_cast<std::size_t>(std::clamp(columnCount, 0, 4096)));
    for (;;) {
      const long length = net_.SafeRead(clientFlags_);
      if (length < 0) return false;
      const unsigned char* packet = net_.ReadPosition();
      const std::size_t size = static_cast<std::size_t>(length);
      if (IsEofPacket(packet, size)) {
        if (protocol41) ParseEofPacket(packet, size, warningCount_, serverStatus_);
        break;
      }
      TMysqlField field;
      if (static_cast<int>(fields.size()) >= columnCount ||
          !ParseFieldPacket(packet, size, protocol41, longFlags, field)) {
        fields.clear();
        break;
      }
      fields.push_back(std::move(field));
    }
  } catch (const std::bad_alloc&) {
    // Rows would follow unread: the connection is out of step.
    net_.NetClose();
    SetClientError(CR_OUT_OF_MEMORY);
    return false;
  }
  if (static_cast<int>(fields.size()) != columnCount) {
    // A description that does not parse, or not one per column: whatever
    // follows cannot be read in step any more.
    net_.NetClose();
    SetClientError(CR_SERVER_LOST);
    return false;
  }
  fields_ = std::move(fields);
  return true;
}

bool TMysqlClient::ResultPending() {
  if (fields_.empty()) return false;  // the statement had no rows
  if (status_ != statusGetResult) {
    SetClientError(CR_COMMANDS_OUT_OF_SYNC);
    return false;
  }
  return true;
}

std::unique_ptr<TMysqlResult> TMysqlClient::StoreResult() {
  if (!ResultPending()) return nullptr;
  std::unique_ptr<TMysqlResult> result;
  try {
    result.reset(new TMysqlResult(nullptr, true, std::move(fields_)));
  } catch (const std::bad_alloc&) {
    result.reset();
  }
  FreeFields();
  status_ = statusReady;
  if (!result) {
    // The rows are still on their way; read past them to stay in step.
    for (long length; (length = net_.SafeRead(clientFlags_)) >= 0;)
      if (IsEofPacket(net_.ReadPosition(), static_cast<std::size_t>(length))) break;
    SetClientError(CR_OUT_OF_MEMORY);
    return nullptr;
  }

  const int columns = result->FieldCount();
  const bool protocol41 = (clientFlags_ & CLIENT_PROTOCOL_41) != 0;
  std::vector<std::uint32_t> maxLengths(static_cast<std::size_t>(columns), 0);
  bool outOfMemory = false;
  for (;;) {
    const long length = net_.SafeRead(clientFlags_);
    if (length < 0) return nullptr;
    const unsigned char* packet = net_.ReadPosition();
    const std::size_t size = static_cast<std::size_t>(length);
    if (IsEofPacket(packet, size)) {
      if (protocol41) ParseEofPacket(packet, size, warningCount_, serverStatus_);
      break;
    }
    if (outOfMemory) continue;
    try {
      std::uint32_t* block = result->arena_.Reserve(PackedRowWords(columns, size));
      const std::size_t used = PackRowValues(packet, size, columns, block, maxLengths.data());
      if (used == 0) {
        net_.NetClose();
        SetClientError(CR_SERVER_LOST);
        return nullptr;
      }
      result->arena_.Commit(block, used);
      result->rows_.emplace_back(TRowValues(block));
    } catch (const std::bad_alloc&) {
      // Keep reading to the end of the rows so the next command is in step.
      outOfMemory = true;
      result->rows_ = {};
    }
  }
  if (outOfMemory) {
    SetClientError(CR_OUT_OF_MEMORY);
    return nullptr;
  }

  for (int column = 0; column < columns; ++column)
    result->fields_[static_cast<std::size_t>(column)].maxLength = maxLengths[static_cast<std::size_t>(column)];
  result->rowCount_ = static_cast<std::int64_t>(result->rows_.size());
  if (result->rowCount_ > 0) {
    result->MakeCurrent(0);
    result->eof_ = false;
  } else {
    result->eof_ = true;
  }
  result->bof_ = true;
  affectedRows_ = result->rowCount_;
  return result;
}

std::unique_ptr<TMysqlResult> TMysqlClient::UseResult() {
  if (!ResultPending()) return nullptr;
  std::unique_ptr<TMysqlResult> result;
  try {
    result.reset(new TMysqlResult(this, false, std::move(fields_)));
  } catch (const std::bad_alloc&) {
    FreeFields();
    SetClientError(CR_OUT_OF_MEMORY);
    // The rows stay unread; the connection cannot be used in step any more.
    net_.NetClose();
    status_ = statusReady;
    return nullptr;
  }
  FreeFields();
  status_ = statusUseResult;
  activeStreamedResult_ = result.get();
  result->Next();
  result->bof_ = true;
  return result;
}
