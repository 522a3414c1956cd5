/*
 * Provides a stream over one blob field of a MySQL dataset, reading and writing through the
 * engine's blob calls on a record buffer. The constructor picks the buffer, opens the blob with
 * the engine unless the field is already modified, and truncates at once in write mode. Read and
 * Write move position_ and translate text when the field transliterates. The destructor marks the
 * field modified after writes, frees the engine's blob for an unmodified field, and sends the
 * change notice.
 */
#include "mysql/components/mysql_blob_stream.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "mysql/components/mysql_dataset.h"
#include "mysql/engine/text_translation.h"

namespace {
constexpr std::string_view kFilterAccess = "Cannot access field '%s' in a filter";

// Fails with a database error when the field's dataset is not a TmySQLDataSet.
TmySQLDataSet& DataSetOf(TBlobField& field) {
  auto* dataSet = dynamic_cast<TmySQLDataSet*>(field.DataSet());
  if (!dataSet) DatabaseError("Field '" + field.DisplayName() + "' does not belong to a MySQL dataset");
  return *dataSet;
}
}  // namespace

TmySQLBlobStream::TmySQLBlobStream(TBlobField& field, TBlobStreamMode mode)
    : field_(field), dataSet_(DataSetOf(field)), mode_(mode), fieldNo_(field.FieldNo()) {
  buffer_ = dataSet_.StateBuffer();
  // With no buffer or no handle, the stream stays unopened. Read, Write, BlobSize and Truncate
  // then do nothing.
  if (!buffer_ || !dataSet_.Handle()) return;
  const TDataSetState state = dataSet_.State();
  if (state == dsFilter) DatabaseError(FormatMessage(kFilterAccess, {field.DisplayName()}));
  TmySQLEngine& engine = dataSet_.Engine();
  // A field already modified holds its value in the buffer, so no OpenBlob is made. The destructor
  // likewise skips FreeBlob for such a field.
  if (!field.Modified) {
    if (mode == bmRead) {
      if (state == dsBrowse || state == dsEdit || state == dsInsert) {
        // The stored value is read into a record of the stream's own: refreshing the active
        // buffer instead would throw away whatever the user typed into other fields.
        ownRecord_.assign(dataSet_.RecordBufferSizeForStreams(), 0);
        if (!dataSet_.RefreshCurrentRecord(ownRecord_.data())) {
          // A failed refresh leaves the stream unopened, with no buffer.
          buffer_ = nullptr;
          return;
        }
        buffer_ = ownRecord_.data();
      }
    } else {
      // A write stream needs a writable field and a dataset in edit or insert state.
      if (field.ReadOnly) DatabaseError(FormatMessage(DataMessages::FieldReadOnly, {field.DisplayName()}));
      if (state != dsEdit && state != dsInsert) DatabaseError(std::string(DataMessages::NotEditing));
    }
    dataSet_.Check(engine.OpenBlob(dataSet_.Handle(), buffer_, fieldNo_));
  }
  opened_ = true;
  // Write mode empties the value from position_ onward before the first Write.
  if (mode == bmWrite) Truncate();
}

TmySQLBlobStream::~TmySQLBlobStream() {
  if (opened_) {
    if (modified_) field_.Modified = true;
    // FreeBlob runs only for a stream that was opened and never written, which pairs it with the
    // constructor's OpenBlob.
    if (!field_.Modified && dataSet_.Handle()) dataSet_.Engine().FreeBlob(dataSet_.Handle(), buffer_, fieldNo_);
  }
  if (modified_) {
    // A destructor must not throw; a failing change notice (a control refusing the value)
    // leaves the value written and the controls to catch up at the next change.
    try {
      dataSet_.NotifyFieldChanged(&field_);
    } catch (...) {
    }
  }
}

std::int64_t TmySQLBlobStream::Read(void* buffer, std::int64_t count) {
  // The engine takes 32-bit offsets, so positions outside 0..UINT32_MAX read nothing. Seek can
  // move past 4 GiB, so Read must check it here.
  if (!opened_ || count <= 0 || position_ < 0 || position_ > UINT32_MAX) return 0;
  // Example: a count of 5,000,000,000 asks the engine for 2,147,483,647 bytes.
  const auto length = static_cast<std::int32_t>(std::min<std::int64_t>(count, INT32_MAX));
  std::uint32_t read = 0;
  const TEngineResult r = dataSet_.Engine().GetBlob(dataSet_.Handle(), buffer_, fieldNo_,
                                                    static_cast<std::uint32_t>(position_), length, buffer, read);
  // End of blob still counts as success; the bytes read so far are returned and added to the
  // position.
  if (r == engOK || r == engEndOfBlob) {
    if (field_.Transliterate && read > 0)
      TranslateFromNative(static_cast<char*>(buffer), static_cast<char*>(buffer), static_cast<int>(read));
    position_ += read;
    return read;
  }
  // An offset past the value's end returns what was read without moving the position. Any other
  // result goes to Check.
  if (r == engInvalidBlobOffset) return read;
  dataSet_.Check(r);
  return 0;
}

std::int64_t TmySQLBlobStream::Write(const void* buffer, std::int64_t count) {
  if (!opened_ || count <= 0) return 0;
  if (position_ < 0 || position_ + count > UINT32_MAX) DatabaseError("Blob value too large");
  const void* data = buffer;
  std::vector<char> scratch;
  if (field_.Transliterate) {
    // Translation works on a copy, with a zero byte appended, so the caller's buffer is left
    // unchanged.
    scratch.assign(static_cast<const char*>(buffer), static_cast<const char*>(buffer) + count);
    scratch.push_back('\0');
    TranslateToNative(scratch.data(), scratch.data(), static_cast<int>(count));
    data = scratch.data();
  }
  dataSet_.Check(dataSet_.Engine().PutBlob(dataSet_.Handle(), buffer_, fieldNo_, static_cast<std::uint32_t>(position_),
                                           static_cast<std::uint32_t>(count), data));
  // The position advances by the full count, and modified_ makes the destructor mark the field.
  position_ += count;
  modified_ = true;
  return count;
}

std::int64_t TmySQLBlobStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case soBeginning: position_ = offset; break;
    case soCurrent: position_ += offset; break;
    // BlobSize is 0 for an unopened stream, so soEnd then counts from 0.
    case soEnd: position_ = static_cast<std::int64_t>(BlobSize()) + offset; break;
  }
  // A position before the start would reach the engine as a huge unsigned offset.
  if (position_ < 0) position_ = 0;
  return position_;
}

std::uint32_t TmySQLBlobStream::BlobSize() {
  if (!opened_) return 0;
  std::uint32_t size = 0;
  dataSet_.Check(dataSet_.Engine().GetBlobSize(dataSet_.Handle(), buffer_, fieldNo_, size));
  return size;
}

void TmySQLBlobStream::Truncate() {
  if (!opened_) return;
  // Cuts the value at the current position, which must fit the engine's 32-bit offset.
  if (position_ > UINT32_MAX) DatabaseError("Blob value too large");
  dataSet_.Check(
      dataSet_.Engine().TruncateBlob(dataSet_.Handle(), buffer_, fieldNo_, static_cast<std::uint32_t>(position_)));
  modified_ = true;
}
