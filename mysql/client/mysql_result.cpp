/*
 * Moves a cursor over the rows of a result set. A stored result steps through rows_ already held
 * in memory. A streamed result reads one row packet per Next, through the client's packet layer,
 * into rowBuffer_. While streaming, the client's activeStreamedResult_ points at this object;
 * EndStream clears that pointer, restores statusReady, shrinks the packet buffer, records the rows
 * fetched as affected rows and drops client_. After that, Next and Last only mark the end. The
 * destructor first reads any rows still waiting, so the connection is at the end of the stream
 * before it is handed back.
 */
#include "mysql/client/mysql_result.h"

#include <new>

#include "mysql/client/client_errors.h"
#include "mysql/client/mysql_client.h"
#include "mysql/client/wire_format.h"

namespace {

// Folds only ASCII a–z, so "naMe" matches "NAME", but any other byte must match exactly; different
// sizes never match.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

TMysqlResult::TMysqlResult(TMysqlClient* client, bool stored, std::vector<TMysqlField> fields)
    : fields_(std::move(fields)), client_(client), stored_(stored), state_(stored ? 1 : 0) {
  // Sized once here, so Lengths can fill it in place on every call without allocating.
  lengths_.assign(fields_.size(), 0);
  if (!stored) {
    // The streamed row starts as an all-NULL packed row of 1 + FieldCount words, so values read
    // before the first Next come back as NULL rather than from an empty buffer.
    rowBuffer_.resize(1 + fields_.size());
    PackNullRow(FieldCount(), rowBuffer_.data());
    current_ = TRowValues(rowBuffer_.data());
  }
}

TMysqlResult::~TMysqlResult() {
  // Only the result the client is streaming right now has unread rows on the connection; a stored
  // or already-ended result has nothing to drain.
  if (!client_ || client_->activeStreamedResult_ != this) return;
  // Read what is left of the stream, so the connection can take commands again.
  TMysqlClient& client = *client_;
  if (client.status_ == TMysqlClient::statusUseResult) {
    for (;;) {
      const long length = client.net_.SafeRead(client.clientFlags_);
      // SafeRead has already put the failure into the error state; draining stops, and EndStream
      // still hands the connection back.
      if (length < 0) break;
      const unsigned char* packet = client.net_.ReadPosition();
      if (IsEofPacket(packet, static_cast<std::size_t>(length))) {
        if (client.clientFlags_ & CLIENT_PROTOCOL_41)
          ParseEofPacket(packet, static_cast<std::size_t>(length), client.warningCount_, client.serverStatus_);
        break;
      }
    }
  }
  EndStream();
}

TMysqlField* TMysqlResult::FieldAt(int index) {
  return index >= 0 && index < FieldCount() ? &fields_[static_cast<std::size_t>(index)] : nullptr;
}

const TMysqlField* TMysqlResult::FieldAt(int index) const {
  return index >= 0 && index < FieldCount() ? &fields_[static_cast<std::size_t>(index)] : nullptr;
}

int TMysqlResult::FieldIndex(std::string_view name, bool caseSensitive) const {
  if (name.empty()) return -1;
  for (int i = 0; i < FieldCount(); ++i) {
    const std::string& candidate = fields_[static_cast<std::size_t>(i)].name;
    if (caseSensitive ? candidate == name : SameNameIgnoringCase(candidate, name)) return i;
  }
  return -1;
}

const std::uint32_t* TMysqlResult::Lengths() const {
  for (int column = 0; column < FieldCount(); ++column)
    lengths_[static_cast<std::size_t>(column)] = current_.IsNull(column) ? 0 : current_.LengthAt(column) + 1;
  return lengths_.data();
}

void TMysqlResult::MakeCurrent(std::int64_t row) {
  recNo_ = row;
  current_ = rows_[static_cast<std::size_t>(row)].Values();
}

bool TMysqlResult::First() {
  bof_ = true;
  if (!stored_) {
    // A stream cannot go back: First only reports whether any row was fetched and leaves the
    // current row where it is.
    eof_ = rowCount_ == 0;
    return eof_;
  }
  if (rowCount_ > 0) {
    MakeCurrent(0);
    eof_ = false;
  } else {
    recNo_ = -1;
    eof_ = true;
  }
  return eof_;
}

void TMysqlResult::Next() {
  if (stored_) {
    // Past the last row, eof_ is set, but the last row stays current and recNo_ is unchanged.
    if (rowCount_ > 0 && recNo_ + 1 < rowCount_) {
      MakeCurrent(recNo_ + 1);
      eof_ = false;
    } else {
      eof_ = true;
    }
    bof_ = rowCount_ == 0;
    return;
  }
  bof_ = rowCount_ == 0;
  eof_ = false;
  // Once EndStream has run, a state of 0 becomes -1 to show the stream was cut off; a stream that
  // reached its end keeps 1.
  if (!client_) {
    if (state_ == 0) state_ = -1;
    eof_ = true;
    return;
  }
  state_ = ReadOneRow();
  if (state_ == 0) {
    // recNo_ is the zero-based index of the row just read: after the third Next, recNo_ is 2 and
    // rowCount_ is 3.
    recNo_ = rowCount_;
    ++rowCount_;
  } else {
    eof_ = true;
    EndStream();
  }
}

bool TMysqlResult::Prior() {
  if (!stored_) {
    bof_ = true;
    eof_ = rowCount_ == 0;
    return eof_;
  }
  if (rowCount_ > 0 && recNo_ > 0) {
    MakeCurrent(recNo_ - 1);
    bof_ = false;
  } else {
    bof_ = true;
  }
  eof_ = rowCount_ == 0;
  return eof_;
}

void TMysqlResult::Last() {
  if (stored_) {
    if (rowCount_ > 0 && !eof_) MakeCurrent(rowCount_ - 1);
    eof_ = true;
    bof_ = rowCount_ == 0;
    recNo_ = rowCount_ - 1;
    return;
  }
  eof_ = true;
  bof_ = rowCount_ == 0;
  if (!client_) {
    if (state_ == 0) state_ = -1;
    return;
  }
  while ((state_ = ReadOneRow()) == 0) ++rowCount_;
  recNo_ = rowCount_ - 1;
  EndStream();
}

void TMysqlResult::Seek(std::int64_t row) {
  if (!stored_ || row < 0 || row >= rowCount_) return;
  bof_ = false;
  eof_ = false;
  MakeCurrent(row);
}

int TMysqlResult::ReadOneRow() {
  TMysqlClient& client = *client_;
  const long length = client.net_.SafeRead(client.clientFlags_);
  if (length < 0) return -1;
  const unsigned char* packet = client.net_.ReadPosition();
  const std::size_t size = static_cast<std::size_t>(length);
  if (IsEofPacket(packet, size)) {
    if (client.clientFlags_ & CLIENT_PROTOCOL_41)
      ParseEofPacket(packet, size, client.warningCount_, client.serverStatus_);
    return 1;
  }
  // The buffer only grows and is reused from row to row; PackedRowWords derives the words needed
  // from the column count and packet size.
  const std::size_t words = PackedRowWords(FieldCount(), size);
  if (rowBuffer_.size() < words) {
    try {
      rowBuffer_.resize(words);
    } catch (const std::bad_alloc&) {
      // The rest of the stream cannot be kept in step with this row lost.
      client.SetClientError(CR_OUT_OF_MEMORY);
      client.net_.NetClose();
      // The lost row must not show old values, so the old buffer is refilled as an all-NULL row.
      PackNullRow(FieldCount(), rowBuffer_.data());
      current_ = TRowValues(rowBuffer_.data());
      return -1;
    }
  }
  // Rebuilt after a possible resize, because resizing can move the words.
  current_ = TRowValues(rowBuffer_.data());
  // A packet that cannot be unpacked into FieldCount values leaves the stream out of step, so the
  // connection is closed and the row reads as all NULL.
  if (PackRowValues(packet, size, FieldCount(), rowBuffer_.data(), nullptr) == 0) {
    client.SetClientError(CR_SERVER_LOST);
    client.net_.NetClose();
    PackNullRow(FieldCount(), rowBuffer_.data());
    return -1;
  }
  return 0;
}

void TMysqlResult::EndStream() {
  if (!client_) return;
  TMysqlClient& client = *client_;
  // Only the active streamed result restores the client. For example, after five rows and the end
  // packet, affectedRows_ becomes 5.
  if (client.activeStreamedResult_ == this) {
    client.activeStreamedResult_ = nullptr;
    client.status_ = TMysqlClient::statusReady;
    client.net_.ShrinkBuffer();
    client.affectedRows_ = rowCount_;
  }
  // Cleared in every case, so later moves never touch the client; the local reference keeps the
  // call below valid.
  client_ = nullptr;
  client.ReleaseHeldLockWhenDone();
}
