// BLOB access: values are served from the current row, or from the private copy that
// an edit gives the record; the record's BLOB slot holds the copy's handle.
#include <algorithm>
#include <cstring>

#include "mysql/engine/engine_errors.h"
#include "mysql/engine/native_dataset.h"
#include "mysql/engine/record_layout.h"

namespace {

// Writes the copy's handle into the field's value bytes; the presence byte is set only for a
// nonzero handle, so handle 0 always means the record has no copy.
void SetSlotHandle(TmySQLField& field, std::uint32_t handle) {
  *field.Presence() = handle != 0 ? 1 : 0;
  std::memcpy(field.Value(), &handle, sizeof handle);
}

}  // namespace

// Attaching the shared field descriptor to the record is what makes Presence, Value and NullSlot
// read this buffer, so every BLOB operation goes through here first.
TmySQLField& TNativeDataSet::BlobField(int fieldNumber, std::uint8_t* record) {
  CheckRecord(record);
  TmySQLField& field = FieldAt(fieldNumber);
  if (field.FieldType() != fldBLOB) throw EmySQLException(engNotABlob);
  field.Attach(record);
  return field;
}

std::uint32_t TNativeDataSet::BlobHandle(const TmySQLField& field) const {
  // A cleared presence byte counts as no handle, whatever the value bytes hold.
  if (*field.Presence() == 0) return 0;
  std::uint32_t handle = 0;
  std::memcpy(&handle, field.Value(), sizeof handle);
  return handle;
}

// Opening only checks the record and that the field is a BLOB; no copy is made until a write.
void TNativeDataSet::OpenBlob(int fieldNumber, std::uint8_t* record) { BlobField(fieldNumber, record); }

const std::vector<std::uint8_t>* TNativeDataSet::BlobCopy(int fieldNumber, std::uint8_t* record) {
  TmySQLField& field = BlobField(fieldNumber, record);
  return BlobCopies.Find(BlobHandle(field));
}

std::uint32_t TNativeDataSet::GetBlobSize(int fieldNumber, std::uint8_t* record) {
  TmySQLField& field = BlobField(fieldNumber, record);
  // The null indicator wins over any copy, so a null field reports size 0 even while a copy
  // exists.
  if (NullIndicatorSet(field.NullSlot())) return 0;
  if (const auto* copy = BlobCopies.Find(BlobHandle(field))) return static_cast<std::uint32_t>(copy->size());
  // Without a copy the value is the current row's, whichever record is passed.
  return Result ? Result->LengthAt(fieldNumber - 1) : 0;
}

std::uint32_t TNativeDataSet::GetBlob(int fieldNumber, std::uint8_t* record, std::uint32_t offset,
                                      std::int32_t length, void* buffer) {
  TmySQLField& field = BlobField(fieldNumber, record);
  if (!buffer || length <= 0 || NullIndicatorSet(field.NullSlot())) return 0;
  const char* value = nullptr;
  std::size_t size = 0;
  if (const auto* copy = BlobCopies.Find(BlobHandle(field))) {
    value = reinterpret_cast<const char*>(copy->data());
    size = copy->size();
  } else if (Result) {
    value = Result->ValueAt(fieldNumber - 1);
    size = Result->LengthAt(fieldNumber - 1);
  }
  // An offset at or past the end delivers nothing. For example, with a 10-byte value, offset 8 and
  // length 5, only 2 bytes are copied.
  if (!value || offset >= size) return 0;
  const std::size_t delivered = std::min<std::size_t>(static_cast<std::size_t>(length), size - offset);
  std::memcpy(buffer, value + offset, delivered);
  return static_cast<std::uint32_t>(delivered);
}

void TNativeDataSet::PutBlob(int fieldNumber, std::uint8_t* record, std::uint32_t offset, std::uint32_t length,
                             const void* buffer) {
  TmySQLField& field = BlobField(fieldNumber, record);
  if (length > 0 && !buffer) throw EmySQLException(engInvalidParameter);
  std::uint32_t handle = BlobHandle(field);
  std::vector<std::uint8_t>* copy = BlobCopies.Find(handle);
  // The first write gives the record an empty copy, not one seeded from the row, unlike
  // TruncateBlob.
  if (!copy) {
    handle = BlobCopies.Create();
    copy = BlobCopies.Find(handle);
    SetSlotHandle(field, handle);
  }
  if (length > 0) {
    const std::size_t end = static_cast<std::size_t>(offset) + length;
    // Growing the copy zero-fills any gap, so writing at offset 4 into an empty copy leaves bytes
    // 0 to 3 as zero.
    if (copy->size() < end) copy->resize(end);
    std::memcpy(copy->data() + offset, buffer, length);
  } else if (offset == 0) {
    copy->clear();
  }
  SetChangedFlag(field.NullSlot(), true);
  // The sum is taken in 64 bits so that it cannot wrap. Only offset 0 with length 0 makes the
  // field null.
  SetNullIndicator(field.NullSlot(), static_cast<std::uint64_t>(offset) + length == 0);
}

void TNativeDataSet::TruncateBlob(int fieldNumber, std::uint8_t* record, std::uint32_t length) {
  // Truncating to zero is an empty write at offset 0, which clears the copy and marks the field
  // null.
  if (length == 0) return PutBlob(fieldNumber, record, 0, 0, nullptr);
  TmySQLField& field = BlobField(fieldNumber, record);
  std::vector<std::uint8_t>* copy = BlobCopies.Find(BlobHandle(field));
  if (!copy) {
    // The copy starts as the row's value, which is then cut.
    const std::uint32_t handle = BlobCopies.Create();
    copy = BlobCopies.Find(handle);
    if (Result && !NullIndicatorSet(field.NullSlot())) {
      if (const char* value = Result->ValueAt(fieldNumber - 1))
        copy->assign(value, value + Result->LengthAt(fieldNumber - 1));
    }
    SetSlotHandle(field, handle);
  }
  // This only shrinks the copy; a length beyond its size keeps it unchanged but still non-null.
  if (copy->size() > length) copy->resize(length);
  SetChangedFlag(field.NullSlot(), true);
  SetNullIndicator(field.NullSlot(), false);
}

void TNativeDataSet::FreeBlob(int fieldNumber, std::uint8_t* record) {
  TmySQLField& field = BlobField(fieldNumber, record);
  // Freed also when the field is null, or an emptied copy would live on unreachable.
  const std::uint32_t handle = BlobHandle(field);
  if (handle == 0) return;
  BlobCopies.Free(handle);
  // Clearing the slot makes later reads fall back to the current row.
  SetSlotHandle(field, 0);
}
