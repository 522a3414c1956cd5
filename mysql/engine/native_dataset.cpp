/*
 * TNativeDataSet turns a result set's column metadata into field descriptors and a record buffer
 * layout, then moves values between result rows and caller-owned record buffers. Descriptors are
 * built lazily: FieldAt, FieldCount and RecordSize build them the first time a result is present.
 * The layout is a data area of ReserveSize + 1 bytes per field, then one null slot per field, one
 * byte, and the bookmark. InitRecord, GetField, PutField and FillCurrentRecord attach each field
 * to the buffer before they read or write it. Columns whose descriptor needs the server's type
 * text or default are looked up with SHOW COLUMNS, once per table during each build.
 */
#include "mysql/engine/native_dataset.h"

#include <algorithm>
#include <cstring>

#include "mysql/engine/engine_errors.h"
#include "mysql/engine/native_connect.h"
#include "mysql/engine/record_buffer.h"
#include "mysql/engine/record_layout.h"
#include "platform/text_case.h"

TNativeDataSet::TNativeDataSet(TNativeConnect* connection, std::string_view tableName, std::string_view indexName,
                               std::int32_t offset, std::int32_t limit, TContainer* owner)
    : TableName(tableName.substr(0, kMaxTableNameLength)),
      IndexName(indexName.substr(0, kMaxTableNameLength)),
      Connection(connection),
      Limit(limit),
      Offset(offset),
      Owner(owner) {
  // A registered cursor stays in its owner's list until its destructor runs.
  if (Owner) Owner->Add(this);
}

TNativeDataSet::~TNativeDataSet() {
  CurrentRecord = nullptr;
  Result.reset();
  // Deregistering last means the owner's list keeps the cursor until its result is freed.
  if (Owner) Owner->Remove(this);
}

const TMonitoredConnection& TNativeDataSet::MonitorConnection() const { return *Connection; }

// --- Field descriptors ---

void TNativeDataSet::EnsureFieldDescriptors() {
  // Without a Result the build does nothing and Fields stays empty, so the next call tries again.
  if (Fields.Empty()) BuildFieldDescriptors();
}

namespace {

// Backquotes a name for the column listing, doubling any backquote inside it.
std::string QuoteName(std::string_view name) {
  // For example, a`b becomes `a``b`.
  std::string quoted = "`";
  for (const char c : name) {
    quoted += c;
    if (c == '`') quoted += '`';
  }
  return quoted + "`";
}

// The column name as the listing knows it: without a prefix up to the first "." and
// without one leading and one trailing backquote.
std::string PlainColumnName(std::string name) {
  // Only the text up to the first dot is removed, so "db.t.c" becomes "t.c", and "t.`col`" becomes
  // "col".
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(0, dot + 1);
  if (!name.empty() && name.front() == '`') name.erase(0, 1);
  if (!name.empty() && name.back() == '`') name.pop_back();
  return name;
}

// True for numbers below 50021 and for 50100 through 50109; such servers have BIT columns
// described from the listing.
bool OldBitVersion(std::int32_t version) { return version < 50021 || (version > 50099 && version < 50110); }

}  // namespace

std::optional<TColumnListing> TNativeDataSet::ListColumn(const TMysqlField& column) {
  // The physical table is preferred over the alias, and a column with no table cannot be listed.
  const std::string table = column.physicalTable.value_or(column.table);
  if (table.empty() || !Connection || !Connection->Client) return std::nullopt;
  const std::string database = column.database.value_or(std::string());
  // With no database the key is ".table", which still differs from any key that names a database.
  const std::string key = database + "." + table;

  auto cached = std::find_if(columnListings_.begin(), columnListings_.end(),
                             [&](const auto& entry) { return entry.first == key; });
  // A failed listing is cached as null, so the same table is not queried again during this build.
  if (cached == columnListings_.end()) {
    // One listing per table instead of a DESCRIBE per column.
    std::string sql = "SHOW COLUMNS FROM " + QuoteName(table);
    if (!database.empty()) sql += " FROM " + QuoteName(database);
    bool succeeded = false;
    std::unique_ptr<TMysqlResult> listing = Connection->Client->Query(sql, true, succeeded);
    if (!succeeded) listing.reset();
    columnListings_.emplace_back(key, std::move(listing));
    cached = std::prev(columnListings_.end());
  }
  TMysqlResult* listing = cached->second.get();
  if (!listing) return std::nullopt;

  // An empty physical name falls back to the column's name. OnGetSQLFldName may rewrite the name
  // before the prefix and backquotes are stripped.
  std::string name = column.physicalName.value_or(column.name);
  if (name.empty()) name = column.name;
  if (OnGetSQLFldName) OnGetSQLFldName(*this, name);
  name = PlainColumnName(std::move(name));
  for (listing->First(); !listing->Eof(); listing->Next()) {
    const char* field = listing->ValueAt(0);
    // Matching ignores letter case. Column 1 of the listing is the type text, and a non-null
    // column 4 sets HasDefault.
    if (field && SameText(std::string_view(field, listing->LengthAt(0)), name)) {
      TColumnListing found;
      if (const char* type = listing->ValueAt(1)) found.TypeText.assign(type, listing->LengthAt(1));
      found.HasDefault = listing->ValueAt(4) != nullptr;
      return found;
    }
  }
  return std::nullopt;
}

void TNativeDataSet::BuildFieldDescriptors() {
  if (!Result) return;
  const std::int32_t version = Connection ? Connection->ServerVersionNumber : 0;
  TmySQLFields built;
  std::uint64_t dataOffset = 0;
  const int count = Result->FieldCount();
  for (int k = 0; k < count; ++k) {
    const TMysqlField& column = *Result->FieldAt(k);
    // ENUM and SET columns, NOT NULL columns that are not auto-increment, and BIT columns on the
    // older numbers get the listing.
    const bool bitFromListing = column.type == FIELD_TYPE_BIT && OldBitVersion(version);
    const bool needsListing = IsEnum(&column) || IsSet(&column) ||
                              (IsNotNull(&column) && !IsAutoIncrement(&column)) || bitFromListing;
    const std::optional<TColumnListing> listing = needsListing ? ListColumn(column) : std::nullopt;
    TmySQLField& field = built.Add();
    DescribeColumn(field, static_cast<std::uint16_t>(k + 1), column, listing, bitFromListing);
    // Offsets advance by each field's FieldLength and are capped at 0xFFFF.
    field.Descriptor.FieldOffset = static_cast<std::uint16_t>(std::min<std::uint64_t>(dataOffset, 0xFFFF));
    dataOffset += field.FieldLength();
  }
  // The cache only lives for one build; a later rebuild queries the server again.
  columnListings_.clear();

  const auto dataAreaSize = [&] {
    std::uint64_t size = 0;
    // For example, two fields reserving 10 and 4 bytes give a data area of 11 + 5 = 16 bytes.
    for (int k = 1; k <= count; ++k) size += built.Field(k)->ReserveSize + 1;
    return size;
  };
  const auto bufferSizeOf = [&](std::uint64_t dataArea) {
    // This is the same sum BookmarkOffset and RecordBufferSize compute once the layout is stored.
    return dataArea + kNullSlotSize * static_cast<std::uint64_t>(count) + 1 + kBookmarkSize;
  };
  std::uint64_t recordSize = dataAreaSize();
  // The descriptors' offsets and the cursor properties' sizes are 16 bits wide. A record
  // that would not fit gives up the room kept beyond what each value takes (a long text
  // column carried as a memo keeps 4 bytes instead of its declared length); records
  // that fit keep their layout.
  if (bufferSizeOf(recordSize) > kMaxRecordBufferSize) {
    for (int k = 1; k <= count; ++k) built.Field(k)->ReserveSize = built.Field(k)->FieldLength();
    recordSize = dataAreaSize();
  }
  const std::uint64_t bufferSize = bufferSizeOf(recordSize);
  // The throw comes before Fields is replaced, so the cursor keeps its previous descriptors.
  if (bufferSize > kMaxRecordBufferSize) {
    throw EmySQLException(engInvalidRecordStructure,
                          "Record of " + std::to_string(bufferSize) + " bytes exceeds the limit of " +
                              std::to_string(kMaxRecordBufferSize) + " bytes");
  }
  for (int k = 1; k <= count; ++k) {
    // Null slots start right after the data area, with field k at recordSize + kNullSlotSize * (k
    // - 1).
    built.Field(k)->Descriptor.NullOffset = static_cast<std::uint16_t>(recordSize + kNullSlotSize * (k - 1));
  }
  Fields = std::move(built);
  RecordSizeCache = static_cast<std::int32_t>(recordSize);
  // Runs only after Fields holds the new descriptors, since it reads their native types.
  WriteBackNativeTypes();
}

void TNativeDataSet::WriteBackNativeTypes() {
  if (!Result) return;
  const int count = std::min(Result->FieldCount(), Fields.Count());
  // Each result column's type byte is overwritten with its field's NativeType, for as many columns
  // as both sides have.
  for (int k = 0; k < count; ++k) Result->FieldAt(k)->type = static_cast<std::uint8_t>(Fields.Field(k + 1)->NativeType());
}

TmySQLField& TNativeDataSet::FieldAt(int number) {
  EnsureFieldDescriptors();
  TmySQLField* field = Fields.Field(number);
  // An out-of-range field number raises engInvalidRecordStructure, not engInvalidParameter.
  if (!field) throw EmySQLException(engInvalidRecordStructure);
  return *field;
}

int TNativeDataSet::FieldCount() {
  EnsureFieldDescriptors();
  return Fields.Count();
}

std::int32_t TNativeDataSet::RecordSize() {
  EnsureFieldDescriptors();
  // A negative cached size is reported as 0.
  return RecordSizeCache < 0 ? 0 : RecordSizeCache;
}

std::int32_t TNativeDataSet::BookmarkOffset() {
  return RecordSize() + static_cast<std::int32_t>(kNullSlotSize) * FieldCount() + 1;
}

std::int32_t TNativeDataSet::RecordBufferSize() { return BookmarkOffset() + static_cast<std::int32_t>(kBookmarkSize); }

void TNativeDataSet::GetCursorProperties(TCursorProperties& properties) {
  std::memset(&properties, 0, sizeof properties);
  // Each count and size is narrowed to 16 bits.
  properties.FieldCount = static_cast<std::uint16_t>(FieldCount());
  properties.RecordSize = static_cast<std::uint16_t>(RecordSize());
  properties.RecordBufferSize = static_cast<std::uint16_t>(RecordBufferSize());
  // Statement cursors, which have no table name, report a key size of 0.
  properties.KeySize = TableName.empty() ? 0 : CurrentIndex.KeyLen;
  properties.IndexCount = static_cast<std::uint16_t>(IndexCount());
  // One validity check is reported per field, matching GetValidityCheck by field number.
  properties.ValidityCheckCount = properties.FieldCount;
  properties.BookmarkSize = kBookmarkSize;
  properties.BookmarkStable = 0;
  properties.OpenMode = static_cast<std::uint32_t>(OpenMode);
  properties.RecordNumbering = 1;
  properties.ConstantAllOnes = 0xFFFF;
  properties.ConstantLowByte = 0x00FF;
  properties.FilterCount = static_cast<std::uint16_t>(Filters.Count());
}

void TNativeDataSet::GetFieldDescriptors(TFieldDescriptor* descriptors) {
  if (!descriptors) throw EmySQLException(engInvalidParameter);
  const int count = FieldCount();
  // The array must hold FieldCount entries, numbered from 0 while fields count from 1.
  for (int k = 1; k <= count; ++k) descriptors[k - 1] = Fields.Field(k)->Descriptor;
}

void TNativeDataSet::GetValidityCheck(int fieldNumber, TValidityCheck& check) {
  check = FieldAt(fieldNumber).ValidityCheck;
}

// --- Records ---

void TNativeDataSet::CheckRecord(const std::uint8_t* record) const {
  // Only null is refused; the buffer's size is not checked.
  if (!record) throw EmySQLException(engInvalidParameter);
}

void TNativeDataSet::InitRecord(std::uint8_t* record) {
  CheckRecord(record);
  // RecordBufferSize builds the descriptors first, so the loop below sees every field when a
  // result exists.
  std::memset(record, 0, static_cast<std::size_t>(RecordBufferSize()));
  for (int k = 1; k <= Fields.Count(); ++k) {
    TmySQLField& field = *Fields.Field(k);
    field.Attach(record);
    // Each field starts unchanged and null until PutField or a row fill sets it.
    SetChangedFlag(field.NullSlot(), false);
    SetNullIndicator(field.NullSlot(), true);
  }
  // The buffer becomes the target of FillCurrentRecord until ForgetRecordBuffer or another
  // InitRecord replaces it.
  CurrentRecord = record;
}

void TNativeDataSet::GetField(int fieldNumber, std::uint8_t* record, void* value, bool& isBlank) {
  CheckRecord(record);
  TmySQLField& field = FieldAt(fieldNumber);
  field.Attach(record);
  // isBlank is true whenever ReadFieldValue reports no value.
  isBlank = !ReadFieldValue(field, value);
}

void TNativeDataSet::PutField(int fieldNumber, std::uint8_t* record, const void* value) {
  CheckRecord(record);
  TmySQLField& field = FieldAt(fieldNumber);
  field.Attach(record);
  WriteFieldValue(field, value);
}

void TNativeDataSet::FillCurrentRecord() {
  // Nothing happens without a target buffer or a result.
  if (!CurrentRecord || !Result) return;
  EnsureFieldDescriptors();
  const int count = Fields.Count();
  for (int k = 1; k <= count; ++k) {
    TmySQLField& field = *Fields.Field(k);
    field.Attach(CurrentRecord);
    // Field k takes its value from result column k - 1 of the current row.
    FillFieldFromRow(field, Result->ValueAt(k - 1), Result->LengthAt(k - 1));
  }
  // The bookmark written at BookmarkOffset is the result's current row number.
  WriteBookmark(CurrentRecord + BookmarkOffset(), static_cast<std::int32_t>(Result->RecNo()));
}
