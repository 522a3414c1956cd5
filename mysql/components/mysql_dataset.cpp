/*
 * Implements a dataset over an engine cursor of a TmySQLDatabase. Each framework record buffer
 * holds the engine record (recordBufferSize_ bytes), a calculated-field area right after it, and a
 * 6-byte record information block and a bookmark at InfoOffset and BookmarkOffset. Opening
 * acquires a database use, creates the cursor, builds field definitions from the engine's
 * descriptors and validity checks, and sets up key buffers; navigation then fills buffers through
 * GetRecord. Edits go into the active buffer through PutField, with editCopy_ holding the old
 * values. They are posted through the update object when one is set, and otherwise through the
 * cursor, where OnPosting and OnInserting can veto them.
 */
#include "mysql/components/mysql_dataset.h"

#include <cstring>

#include "mysql/components/mysql_blob_stream.h"
#include "mysql/components/mysql_database.h"
#include "mysql/components/mysql_update_object.h"
#include "mysql/engine/text_translation.h"

namespace {

constexpr std::string_view kDatabaseNotSet = "(%s) property Database is not set!";
constexpr std::string_view kNotIndexed = "Field \"%s\" is not indexed by current index and cannot be modified";

// The 6-byte record information of a framework buffer.
struct TRecInfo {
  // Copied bytewise by ReadInfo and WriteInfo, so the block needs no alignment within the buffer:
  // 4 bytes of record number, then the status byte, then the bookmark flag.
  std::int32_t RecordNumber;
  std::uint8_t UpdateStatus;
  std::uint8_t BookmarkFlag;
};

TRecInfo ReadInfo(const std::uint8_t* p) {
  TRecInfo info{};
  std::memcpy(&info.RecordNumber, p, 4);
  info.UpdateStatus = p[4];
  info.BookmarkFlag = p[5];
  return info;
}

void WriteInfo(std::uint8_t* p, const TRecInfo& info) {
  std::memcpy(p, &info.RecordNumber, 4);
  p[4] = info.UpdateStatus;
  p[5] = info.BookmarkFlag;
}

TFieldType BlobSubtype(std::uint16_t subType) {
  switch (subType) {
    case 22: return ftMemo;
    case 24: return ftFmtMemo;
    case 25: return ftParadoxOle;
    case 26: return ftGraphic;
    case 27: return ftDBaseOle;
    case 28: return ftTypedBinary;
    case 33: return ftOraClob;
    case 34: return ftOraBlob;
    default: return ftBlob;
  }
}

}  // namespace

TMappedFieldType MapFieldType(const TFieldDescriptor& d) {
  // Indexed by the engine field type code. Codes from 25 up map to ftUnknown, and the switch below
  // refines some entries.
  static constexpr TFieldType kByType[25] = {
      ftUnknown, ftString, ftDate,     ftBlob,      ftBoolean,   ftSmallint, ftInteger, ftFloat, ftBCD,
      ftBytes,   ftTime,   ftDateTime, ftWord,      ftInteger,   ftUnknown,  ftVarBytes, ftUnknown, ftUnknown,
      ftLargeint, ftLargeint, ftADT,   ftArray,     ftReference, ftDataSet,  ftTimeStamp};
  TMappedFieldType m;
  m.type = d.FieldType < 25 ? kByType[d.FieldType] : ftUnknown;
  switch (d.FieldType) {
    // The blob code ignores the table entry and takes its type from the subtype; its size comes
    // from FieldUnits1.
    case 3:
      m.type = BlobSubtype(d.FieldSubType);
      m.size = d.FieldUnits1;
      break;
    case 1: m.size = d.FieldUnits1; break;
    case 5:
    case 12:
      // Length decides these two codes. A 1-byte length gives ftSmallint, a 2-byte length keeps
      // the table's type (ftSmallint or ftWord), and any other length is unknown.
      if (d.FieldLength == 1) m.type = ftSmallint;
      else if (d.FieldLength != 2) m.type = ftUnknown;
      break;
    case 6:
    case 13:
      // Subtype 29 turns these codes into ftAutoInc; BuildFieldDefs also drops the required flag
      // for it.
      if (d.FieldSubType == 29) m.type = ftAutoInc;
      break;
    case 7:
      if (d.FieldSubType == 21) m.type = ftCurrency;
      break;
    case 8:
      // For example, FieldUnits1 10 and FieldUnits2 2 give Size 2 and Precision 10.
      m.size = d.FieldUnits2;
      m.precision = d.FieldUnits1;
      break;
    case 9:
    case 15:
    case 20:
    case 21:
    case 22:
      m.size = d.FieldUnits1;
      // These codes need a length; a zero size leaves the field ftUnknown instead of a zero-length
      // type.
      if (m.size == 0) m.type = ftUnknown;
      break;
    default: break;
  }
  return m;
}

TmySQLDataSet::~TmySQLDataSet() {
  Close();
  SetUpdateObject(nullptr);
  if (database_) database_->UnRegisterClient(this);
}

// --- Properties ---

TmySQLEngine& TmySQLDataSet::Engine() const {
  if (!database_) DatabaseError(FormatMessage(kDatabaseNotSet, {Name}));
  return database_->Engine();
}

void TmySQLDataSet::Check(TEngineResult result) const {
  if (result != engOK) RaiseEngineError(result, Engine().LastError);
}

void TmySQLDataSet::SetDatabase(TmySQLDatabase* database) {
  if (database == database_) return;
  Close();
  if (database_) database_->UnRegisterClient(this);
  databaseUses_ = 0;
  database_ = database;
}

void TmySQLDataSet::SetAutoRefresh(bool value) {
  CheckInactive();
  autoRefresh_ = value;
}

void TmySQLDataSet::SetCachedUpdates(bool value) {
  if (value == cachedUpdates_) return;
  if (!Active()) {
    cachedUpdates_ = value;
    return;
  }
  // Changing the mode while open needs browse mode and a synced cursor, and Resync then refills
  // the buffers under the new mode.
  CheckBrowseMode();
  UpdateCursorPos();
  cachedUpdates_ = value;
  Resync({});
}

void TmySQLDataSet::SetUpdateMode(TUpdateMode mode) {
  updateMode_ = mode;
  if (cursor_) Engine().SetProperty(cursor_, kCursorPropertyUpdateMode, mode);
}

void TmySQLDataSet::SetUpdateObject(TmySQLSQLUpdateObject* object) {
  if (object == updateObject_) return;
  // The old object is detached only if it still points here, so an object already moved elsewhere
  // keeps its link.
  if (updateObject_ && updateObject_->DataSet() == this) updateObject_->SetDataSet(nullptr);
  updateObject_ = object;
  if (object) {
    // Taking an object from another dataset clears that dataset's link first. For example,
    // assigning an object linked to B to A calls B->SetUpdateObject(nullptr), which unlinks the
    // object before A links it.
    if (object->DataSet() && object->DataSet() != this) object->DataSet()->SetUpdateObject(nullptr);
    object->SetDataSet(this);
  }
}

TUpdateStatus TmySQLDataSet::UpdateStatus() const {
  if (!cachedUpdates_) return usUnmodified;
  TRecordBuffer b = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
  if (!b) return usUnmodified;
  return static_cast<TUpdateStatus>(ReadInfo(b + InfoOffset()).UpdateStatus);
}

bool TmySQLDataSet::CanModify() const {
  return cursorCanModify_ || OnUpdateRecord != nullptr || updateObject_ != nullptr;
}

// --- Database use ---

bool TmySQLDataSet::SetDatabaseUse(TDatabaseUse reason, bool value) {
  // databaseUses_ keeps one bit per reason in 16 bits. A reason above 15 has no bit and is
  // ignored, answering false.
  if (reason > 15) return false;
  const auto bit = static_cast<std::uint16_t>(1u << reason);
  const bool was = (databaseUses_ & bit) != 0;
  if (value == was) return was;
  if (value) {
    // Only the first bit set acquires the connection; with the cursor bit already held, setting
    // another reason's bit makes no AcquireUse call.
    if (databaseUses_ == 0) {
      if (!database_) DatabaseError(FormatMessage(kDatabaseNotSet, {Name}));
      if (!database_->AcquireUse(this))
        DatabaseError(FormatMessage("Cannot connect to database '%s'", {database_->DatabaseName()}));
    }
    databaseUses_ |= bit;
  } else {
    databaseUses_ &= static_cast<std::uint16_t>(~bit);
    if (databaseUses_ == 0 && database_) database_->ReleaseUse(this);
  }
  // Answers the bit's previous value, which lets OpenCursor undo only a use it added itself.
  return was;
}

void TmySQLDataSet::ConnectionNotify(TCustomConnection&, TConnectionNotice notice) {
  switch (notice) {
    case TConnectionNotice::CloseRequest:
      CloseForDatabase();
      // The database forgets this client and resets its use count anyway.
      databaseUses_ = 0;
      break;
    case TConnectionNotice::Destroying:
      Close();
      databaseUses_ = 0;
      database_ = nullptr;
      break;
    default: break;
  }
}

// --- Opening and closing ---

void TmySQLDataSet::OpenCursor() {
  if (!database_) DatabaseError(FormatMessage(kDatabaseNotSet, {Name}));
  // wasUsing records whether this call added the cursor use, so the error path below destroys the
  // cursor and releases the use only in that case.
  const bool wasUsing = SetDatabaseUse(duCursor, true);
  try {
    if (!cursor_) cursor_ = CreateCursor();
    // When CreateCursor produces no cursor, opening fails with ENoResultSet carrying
    // MultiResultsetNo.
    if (!cursor_) throw ENoResultSet(MultiResultsetNo);
    TDataSet::OpenCursor();
    Engine().SetProperty(cursor_, kCursorPropertyUpdateMode, updateMode_);
  } catch (...) {
    if (!wasUsing) {
      if (cursor_) DestroyCursor();
      SetDatabaseUse(duCursor, false);
    }
    throw;
  }
}

void TmySQLDataSet::CloseCursor() {
  TDataSet::CloseCursor();
  if (cursor_) DestroyCursor();
  SetDatabaseUse(duCursor, false);
}

void TmySQLDataSet::DestroyCursor() {
  ReleaseLookupCursor();
  TNativeDataSet* cursor = cursor_;
  // The member is cleared before closing, and the engine is asked to close the cursor only while
  // the connection is still open.
  cursor_ = nullptr;
  if (cursor && database_ && database_->ConnectionHandle()) database_->Engine().CloseCursor(cursor);
}

void TmySQLDataSet::InternalInitFieldDefs() {
  TCursorProperties props{};
  Check(Engine().GetCursorProperties(cursor_, props));
  // The engine's field-count property wins when it is positive; otherwise the cursor's FieldCount
  // sizes the required table, which is indexed by 1-based field number.
  int bits = Engine().GetIntProperty(cursor_, kCursorPropertyFieldCount);
  if (bits < 1) bits = props.FieldCount;
  std::vector<bool> required(static_cast<std::size_t>(bits) + 1, false);
  for (int i = 1; i <= props.ValidityCheckCount; ++i) {
    TValidityCheck check{};
    if (Engine().GetValidityCheck(cursor_, i, check) != engOK) continue;
    // A check without a field number is taken to belong to the field at its own position; numbers
    // out of range are ignored.
    const int number = check.FieldNumber ? check.FieldNumber : i;
    // A field counts as required only if the check requires it and gives no default.
    if (number >= 1 && number <= bits && check.Required != 0 && check.HasDefault == 0)
      required[static_cast<std::size_t>(number)] = true;
  }
  std::vector<TFieldDescriptor> descriptors(props.FieldCount);
  if (!descriptors.empty()) Check(Engine().GetFieldDescriptors(cursor_, descriptors.data()));
  BuildFieldDefs(descriptors, required);
}

void TmySQLDataSet::BuildFieldDefs(const std::vector<TFieldDescriptor>& descriptors,
                                   const std::vector<bool>& required) {
  TFieldDefs& defs = FieldDefs();
  defs.Clear();
  for (const TFieldDescriptor& d : descriptors) {
    const TMappedFieldType m = MapFieldType(d);
    // FieldName is a fixed array that need not be terminated; strnlen caps the copy at its size.
    std::string name(d.FieldName, strnlen(d.FieldName, sizeof d.FieldName));
    if (defs.IndexOf(name) >= 0) {
      const std::string base = name;
      // Duplicate names get numbered suffixes built from the original name: a second "id" becomes
      // "id_1", and if that is taken too, "id_2".
      for (int n = 1; defs.IndexOf(name) >= 0; ++n) name = base + "_" + std::to_string(n);
    }
    TFieldDef& def = defs.AddFieldDef();
    def.Name = name;
    def.DataType = m.type;
    def.Size = m.size;
    def.Precision = m.precision;
    def.FieldNo = d.FieldNumber;
    bool isRequired = d.FieldNumber < required.size() && required[d.FieldNumber];
    // Subtype 29 on these codes never counts as required, nor does native type 7 on codes 11 and
    // 24, whatever the validity checks said.
    if ((d.FieldType == 6 || d.FieldType == 13 || d.FieldType == 18 || d.FieldType == 19) && d.FieldSubType == 29)
      isRequired = false;
    if ((d.FieldType == 11 || d.FieldType == 24) && d.NativeType == 7) isRequired = false;
    def.SetRequired(isRequired);
    if (d.Rights == 1) def.Attributes.Include(faReadonly);
    if (d.FieldSubType == 31) def.Attributes.Include(faFixed);
    if (d.FieldType == 20 && d.FieldSubType == 35) def.Attributes.Include(faUnNamed);
    def.InternalCalcField = d.Calculated != 0;
  }
}

void TmySQLDataSet::ReadKeyDescription() {
  keyFieldNumbers_.clear();
  keySize_ = 0;
  expressionIndex_ = caseInsensitiveIndex_ = false;
  TIndexDescriptor d{};
  // Index 0 describes the current index. Without it the key list stays empty, and SetFieldData
  // then lets any physical field into a key buffer.
  if (!cursor_ || Engine().GetIndexDescriptor(cursor_, 0, d) != engOK) return;
  keyFieldNumbers_ = KeyFieldNumberList(d, d.FldsInKey);
  keySize_ = d.KeyLen;
  expressionIndex_ = DescriptorFlag(d.ExpressionIndex);
  caseInsensitiveIndex_ = DescriptorFlag(d.CaseInsensitive);
}

void TmySQLDataSet::InternalOpen() {
  TCursorProperties props{};
  Check(Engine().GetCursorProperties(cursor_, props));
  recordBufferSize_ = props.RecordBufferSize;
  bookmarkSize_ = props.BookmarkSize;
  std::uint16_t secondReadOnly = 0;
  // Two bytes of the reserved area serve as a second read-only marker; the cursor is writable only
  // when both it and OpenMode are 0.
  std::memcpy(&secondReadOnly, props.Reserved9, sizeof secondReadOnly);
  cursorCanModify_ = props.OpenMode == 0 && secondReadOnly == 0;
  recordNumbering_ = props.RecordNumbering;
  FieldDefs().Updated = false;
  FieldDefs().Update();
  ReadKeyDescription();
  if (DefaultFields()) CreateFields();
  BindFields(true);
  const std::string table = cursor_->TableName;
  for (int i = 0; i < Fields().Count(); ++i) {
    TField& f = Fields()[i];
    // Data fields without an Origin get "table.field"; for example, field id of table orders
    // becomes "orders.id". An empty table name leaves them alone.
    if (f.FieldKind == fkData && f.Origin.empty() && !table.empty()) f.Origin = table + "." + f.FieldName;
  }
  // Each key buffer is a kKeyHeaderSize header followed by a full engine record; InitKeyBuffer
  // zeroes the header and has the engine initialise the record.
  keyBuffers_.assign(kKeyBufferCount, std::vector<std::uint8_t>(kKeyHeaderSize + recordBufferSize_));
  for (int k = 0; k < kKeyBufferCount; ++k) InitKeyBuffer(static_cast<TKeyIndex>(k));
  Check(Engine().SetToBegin(cursor_));
  AfterOpenHook();
}

void TmySQLDataSet::InternalClose() {
  FreeKeyBuffers();
  BindFields(false);
  DestroyFields();
  keyFieldNumbers_.clear();
  keySize_ = 0;
  cursorCanModify_ = false;
  editCopy_.clear();
}

void TmySQLDataSet::InitKeyBuffer(TKeyIndex index) {
  std::uint8_t* b = KeyBuffer(index);
  std::memset(b, 0, kKeyHeaderSize);
  if (cursor_) Check(Engine().InitRecord(cursor_, b + kKeyHeaderSize));
}

void TmySQLDataSet::FreeKeyBuffers() {
  // The engine is told to forget each buffer only while cursor and connection exist; the storage
  // is freed either way.
  if (cursor_ && database_ && database_->ConnectionHandle())
    for (auto& b : keyBuffers_) Engine().ForgetRecordBuffer(cursor_, b.data() + kKeyHeaderSize);
  keyBuffers_.clear();
}

// --- Buffers ---

TRecordBuffer TmySQLDataSet::AllocRecordBuffer() { return new std::uint8_t[TotalBufferSize()](); }

void TmySQLDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
  // The engine forgets the buffer before its memory is freed, but only while a connection exists;
  // the caller's pointer is then nulled.
  if (cursor_ && database_ && database_->ConnectionHandle()) Engine().ForgetRecordBuffer(cursor_, buffer);
  delete[] buffer;
  buffer = nullptr;
}

void TmySQLDataSet::InternalInitRecord(TRecordBuffer buffer) {
  Check(Engine().InitRecord(cursor_, buffer));
  // A new record has number -1 and is marked inserted in both its status and its bookmark flag.
  WriteInfo(buffer + InfoOffset(), TRecInfo{-1, usInserted, bfInserted});
}

void TmySQLDataSet::ClearCalcFields(TRecordBuffer buffer) {
  if (CalcFieldsSize() > 0) std::memset(buffer + recordBufferSize_, 0, static_cast<std::size_t>(CalcFieldsSize()));
}

TGetResult TmySQLDataSet::GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) {
  TmySQLEngine& engine = Engine();
  TEngineResult r = engOK;
  switch (mode) {
    case gmCurrent: r = engine.GetRecord(cursor_, 0, buffer, &recordProperties_); break;
    case gmNext: r = engine.GetNextRecord(cursor_, 0, buffer, &recordProperties_); break;
    case gmPrior: r = engine.GetPriorRecord(cursor_, 0, buffer, &recordProperties_); break;
  }
  // Table ends become BOF and EOF, not errors. Other failures raise only when doCheck is set, and
  // otherwise give grError.
  if (r == engAtBeginOfTable) return grBOF;
  if (r == engAtEndOfTable) return grEOF;
  if (r != engOK) {
    if (doCheck) Check(r);
    return grError;
  }
  std::int32_t number = -1;
  // recordNumbering_ chooses the number: 1 uses the sequence number, 0 the RecordNumber, and any
  // other value leaves -1, which RecNo then reports.
  if (recordNumbering_ == 1) number = static_cast<std::int32_t>(recordProperties_.SequenceNumber);
  else if (recordNumbering_ == 0) number = static_cast<std::int32_t>(recordProperties_.RecordNumber);
  WriteInfo(buffer + InfoOffset(), TRecInfo{number, usUnmodified, bfCurrent});
  GetCalcFields(buffer);
  // The bookmark is taken right after the record is read, while the cursor still sits on it.
  Check(engine.GetBookmark(cursor_, buffer + BookmarkOffset()));
  return grOK;
}

void TmySQLDataSet::InternalFirst() { Check(Engine().SetToBegin(cursor_)); }
void TmySQLDataSet::InternalLast() { Check(Engine().SetToEnd(cursor_)); }

void TmySQLDataSet::GetBookmarkData(TRecordBuffer buffer, TBookmark& data) const {
  data.assign(buffer + BookmarkOffset(), buffer + BookmarkOffset() + bookmarkSize_);
}

void TmySQLDataSet::SetBookmarkData(TRecordBuffer buffer, const TBookmark& data) {
  if (data.size() >= bookmarkSize_) std::memcpy(buffer + BookmarkOffset(), data.data(), bookmarkSize_);
}

TBookmarkFlag TmySQLDataSet::GetBookmarkFlag(TRecordBuffer buffer) const {
  return static_cast<TBookmarkFlag>(ReadInfo(buffer + InfoOffset()).BookmarkFlag);
}

void TmySQLDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
  TRecInfo info = ReadInfo(buffer + InfoOffset());
  info.BookmarkFlag = flag;
  WriteInfo(buffer + InfoOffset(), info);
}

void TmySQLDataSet::InternalGotoBookmark(const TBookmark& bookmark) {
  if (bookmark.size() < bookmarkSize_) DatabaseError(std::string(DataMessages::RecordNotFound));
  Check(Engine().SetToBookmark(cursor_, bookmark.data()));
}

void TmySQLDataSet::InternalSetToRecord(TRecordBuffer buffer) {
  Check(Engine().SetToBookmark(cursor_, buffer + BookmarkOffset()));
}

bool TmySQLDataSet::BookmarkValid(const TBookmark& bookmark) {
  if (!cursor_ || bookmark.size() < bookmarkSize_) return false;
  // Testing moves the cursor, so the position is marked changed before the next fetch.
  CursorPosChanged();
  return Engine().SetToBookmark(cursor_, bookmark.data()) == engOK &&
         Engine().GetRecord(cursor_, 0, nullptr, nullptr) == engOK;
}

int TmySQLDataSet::CompareBookmarks(const TBookmark& first, const TBookmark& second) {
  // Empty bookmarks compare equal to each other and sort after any non-empty one; an engine answer
  // of 2 is reported as 0.
  if (first.empty() && second.empty()) return 0;
  if (first.empty()) return 1;
  if (second.empty()) return -1;
  if (!cursor_ || first.size() < bookmarkSize_ || second.size() < bookmarkSize_) return 0;
  std::int32_t result = 0;
  Check(Engine().CompareBookmarks(cursor_, first.data(), second.data(), result));
  return result == 2 ? 0 : result;
}

int TmySQLDataSet::RecordCount() {
  if (!cursor_) return -1;
  std::int64_t count = 0;
  if (Engine().GetRecordCount(cursor_, count) != engOK) return -1;
  // The 64-bit engine count is narrowed to int; failures and a closed cursor give -1.
  return static_cast<int>(count);
}

int TmySQLDataSet::RecNo() const {
  TRecordBuffer b = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
  if (!b) return -1;
  return ReadInfo(b + InfoOffset()).RecordNumber;
}

void TmySQLDataSet::SetRecNo(int value) {
  CheckBrowseMode();
  // Positioning by number works only with sequence numbering; other modes, and a request for the
  // current number, do nothing.
  if (recordNumbering_ != 1 || value == RecNo()) return;
  DoBeforeScroll();
  // The resync and AfterScroll happen only when the engine reached the record; a failed move has
  // still run BeforeScroll.
  if (Engine().SetToRecordNumber(cursor_, value) == engOK) {
    Resync({rmCenter});
    DoAfterScroll();
  }
}

// --- Field values ---

TRecordBuffer TmySQLDataSet::StateBuffer() const {
  switch (State()) {
    case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert:
    case dsNewValue: return ActiveBuffer();
    case dsSetKey: return keyBuffers_.empty() ? nullptr : const_cast<std::uint8_t*>(keyBuffers_[currentKey_].data()) + kKeyHeaderSize;
    case dsCalcFields: return CalcBuffer();
    // Old values come from the copy taken at edit; when no copy exists they are the active buffer
    // itself.
    case dsOldValue: return editCopy_.empty() ? ActiveBuffer() : const_cast<std::uint8_t*>(editCopy_.data());
    default: return nullptr;
  }
}

bool TmySQLDataSet::GetFieldData(TField* field, void* buffer) {
  TRecordBuffer record = StateBuffer();
  if (!record || !cursor_) return false;
  // Physical fields go through the engine, which reports blank. Other fields live in the calc area
  // as a null-flag byte followed by DataSize bytes.
  if (field->FieldNo() > 0) {
    bool blank = true;
    Check(Engine().GetField(cursor_, field->FieldNo(), record, buffer, blank));
    return !blank;
  }
  // Key buffers have no calc area, so non-physical fields read as empty there.
  if (State() == dsSetKey) return false;
  const std::uint8_t* slot = record + recordBufferSize_ + field->Offset();
  if (slot[0] == 0) return false;
  if (buffer) std::memcpy(buffer, slot + 1, static_cast<std::size_t>(field->DataSize()));
  return true;
}

void TmySQLDataSet::SetFieldData(TField* field, const void* buffer) {
  const TDataSetState state = State();
  if (!IsWriteState(state)) DatabaseError(std::string(DataMessages::NotEditing));
  if (state == dsSetKey) {
    bool indexed = field->FieldNo() > 0;
    // In key state a field must be part of the current index key; with no key description, any
    // physical field passes.
    if (indexed && !keyFieldNumbers_.empty()) {
      indexed = false;
      for (int n : keyFieldNumbers_) indexed = indexed || n == field->FieldNo();
    }
    if (!indexed) DatabaseError(FormatMessage(kNotIndexed, {field->DisplayName()}));
  }
  TRecordBuffer record = StateBuffer();
  if (!record) DatabaseError(std::string(DataMessages::NotEditing));
  if (field->FieldNo() < 1) {
    std::uint8_t* slot = record + recordBufferSize_ + field->Offset();
    // The flag byte and the data are zeroed first, so a null buffer leaves the value null; a
    // 4-byte calc field, for example, clears 5 bytes.
    std::memset(slot, 0, static_cast<std::size_t>(field->DataSize()) + 1);
    if (buffer) {
      slot[0] = 1;
      std::memcpy(slot + 1, buffer, static_cast<std::size_t>(field->DataSize()));
    }
  } else {
    if (state == dsCalcFields) DatabaseError(std::string(DataMessages::NotEditing));
    if (field->ReadOnly && state != dsSetKey && state != dsFilter)
      DatabaseError(FormatMessage(DataMessages::FieldReadOnly, {field->DisplayName()}));
    field->Validate(buffer);
    // Internal calculated fields are validated but never written to the engine record.
    if (field->FieldKind != fkInternalCalc) Check(Engine().PutField(cursor_, field->FieldNo(), record, buffer));
  }
  // Key values are not shown by controls; telling them would only re-read fields mid-range.
  if (state != dsCalcFields && state != dsFilter && state != dsNewValue && state != dsSetKey)
    DataEvent(deFieldChange, field);
}

int TmySQLDataSet::Translate(const char* source, char* dest, int length, bool toNative) {
  if (toNative) TranslateToNative(source, dest, length);
  else TranslateFromNative(source, dest, length);
  return length;
}

// --- Blobs ---

std::unique_ptr<TStream> TmySQLDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  auto* blob = dynamic_cast<TBlobField*>(field);
  if (!blob) DatabaseError(FormatMessage(DataMessages::NotBlobField, {field->DisplayName()}));
  return std::make_unique<TmySQLBlobStream>(*blob, mode);
}

bool TmySQLDataSet::RefreshCurrentRecord(TRecordBuffer buffer) {
  // Only a record fetched from the cursor (bookmark flag bfCurrent) can be refreshed, and the row
  // is read into the given buffer, not the active one.
  if (IsEmpty() || !ActiveBuffer() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return false;
  UpdateCursorPos();
  return Engine().GetRecord(cursor_, 0, buffer, nullptr) == engOK;
}

std::string TmySQLDataSet::ReadBlobData(TField* field) {
  TRecordBuffer record = StateBuffer();
  if (!record || !cursor_) return {};
  if (State() == dsBrowse) UpdateCursorPos();  // an unwritten blob is read from the cursor's row
  TmySQLEngine& engine = Engine();
  if (engine.OpenBlob(cursor_, record, field->FieldNo()) != engOK) return {};
  std::string data;
  std::uint32_t size = 0;
  TEngineResult r = engine.GetBlobSize(cursor_, record, field->FieldNo(), size);
  if (r == engOK && size > 0) {
    data.resize(size);
    std::uint32_t read = 0;
    r = engine.GetBlob(cursor_, record, field->FieldNo(), 0, static_cast<std::int32_t>(size), data.data(), read);
    // engEndOfBlob counts as success with a short read: a size of 100 with 60 bytes read returns
    // 60 bytes. Any other error empties the data.
    data.resize(r == engOK || r == engEndOfBlob ? read : 0);
    if (r == engEndOfBlob) r = engOK;
  }
  // The blob is freed before Check, so an error still releases it.
  engine.FreeBlob(cursor_, record, field->FieldNo());
  Check(r);
  return data;
}

// --- Editing ---

void TmySQLDataSet::HandCursorEvents() {
  // The handlers are rewired on every post and delete, so the cursor calls the current ones, with
  // this dataset as sender, or none.
  if (OnGetSQLFldName)
    cursor_->OnGetSQLFldName = [this](TNativeDataSet&, std::string& name) { OnGetSQLFldName(*this, name); };
  else
    cursor_->OnGetSQLFldName = nullptr;
  if (OnCheckSQLField)
    cursor_->OnCheckSQLField = [this](TNativeDataSet&, const std::string& name, bool& allow) {
      OnCheckSQLField(*this, name, allow);
    };
  else
    cursor_->OnCheckSQLField = nullptr;
}

void TmySQLDataSet::ApplyUpdateObject(TUpdateKind kind) { updateObject_->Apply(kind); }

void TmySQLDataSet::InternalInsert() {
  // Blob flags start clear, so only blobs written during this insert count as modified.
  for (int i = 0; i < Fields().Count(); ++i)
    if (auto* blob = dynamic_cast<TBlobField*>(&Fields()[i])) blob->Modified = false;
  Engine().SetIntProperty(cursor_, kCursorPropertyAfterChange, -1);
  CursorPosChanged();
}

void TmySQLDataSet::InternalEdit() {
  for (int i = 0; i < Fields().Count(); ++i)
    if (auto* blob = dynamic_cast<TBlobField*>(&Fields()[i])) blob->Modified = false;
  TRecordBuffer active = ActiveBuffer();
  // The whole buffer, calc area and info block included, is kept as the old values that dsOldValue
  // reads and ModifyRecord receives.
  editCopy_.assign(active, active + TotalBufferSize());
  // The active buffer is then filled again from the cursor, using engine mode 1.
  Check(Engine().GetRecord(cursor_, 1, active, &recordProperties_));
}

void TmySQLDataSet::InternalPost() {
  // The base post runs first; an exception there leaves the engine and the edit copy untouched.
  TDataSet::InternalPost();
  const TDataSetState state = State();
  if (updateObject_) {
    ApplyUpdateObject(state == dsEdit ? ukModify : ukInsert);
  } else {
    HandCursorEvents();
    bool allow = true;
    if (state == dsEdit) {
      if (OnPosting) OnPosting(*this, allow);
      // OnPosting can veto; a vetoed edit or insert writes nothing and only calls
      // ReleaseRecordLock.
      if (allow) Check(Engine().ModifyRecord(cursor_, editCopy_.data(), ActiveBuffer()));
    } else if (state == dsInsert) {
      if (OnInserting) OnInserting(*this, allow);
      if (allow) Check(Engine().InsertRecord(cursor_, 0, ActiveBuffer()));
    }
    if (!allow) Engine().ReleaseRecordLock(cursor_);
  }
  // Only a post that went through lets go of the old values: after a failure the user may
  // correct the record and post again.
  editCopy_.clear();
  for (int i = 0; i < Fields().Count(); ++i)
    if (auto* blob = dynamic_cast<TBlobField*>(&Fields()[i])) blob->Modified = false;
  CursorPosChanged();
}

void TmySQLDataSet::InternalDelete() {
  bool allow = true;
  // The veto is asked before the handlers are wired or anything is deleted.
  if (OnDeleting) OnDeleting(*this, allow);
  if (!allow) return;
  HandCursorEvents();
  if (updateObject_) ApplyUpdateObject(ukDelete);
  else Check(Engine().DeleteRecord(cursor_, ActiveBuffer()));
  CursorPosChanged();
}

void TmySQLDataSet::InternalCancel() {
  if (State() == dsEdit) Engine().ReleaseRecordLock(cursor_);
  // Blob values written during the edit live in engine copies owned by the active buffer.
  TRecordBuffer active = ActiveBuffer();
  for (int i = 0; i < Fields().Count(); ++i)
    if (auto* blob = dynamic_cast<TBlobField*>(&Fields()[i]); blob && blob->Modified) {
      if (active && blob->FieldNo() > 0) Engine().FreeBlob(cursor_, active, blob->FieldNo());
      blob->Modified = false;
    }
  editCopy_.clear();
}

void TmySQLDataSet::InternalRefresh() {
  Check(Engine().ForceReread(cursor_));
  CursorPosChanged();
}
