/*
 * Opens a named table through the engine and builds its field and index definitions from engine
 * descriptor lists, taken from the open cursor when there is one. An index is chosen by name or by
 * field list, and switching it on an open table re-applies any master range. A master link keeps
 * the rows limited to the master's current record: SetLinkRange writes the master values into the
 * range-start key buffer and copies it to the range end, and SetCursorRange hands that range to
 * the engine only when it differs from the current-range buffers. Table name, read-only and
 * exclusive can only change while the table is closed.
 */
#include "mysql/components/mysql_table.h"

#include <cstring>

#include "mysql/components/mysql_database.h"
#include "mysql/engine/text_translation.h"

namespace {
constexpr std::string_view kMissingTableName = "Missing TableName property";

// A folder part before a name ("db/name" or "db\name") is dropped.
std::string WithoutFolder(std::string name) {
  // Both separators count, so "db/orders" gives "orders" and "a\b/c" gives "c".
  const std::size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Reads a fixed character array up to its first NUL; a full array without one yields all capacity
// characters.
std::string Text(const char* chars, std::size_t capacity) { return std::string(chars, strnlen(chars, capacity)); }
}  // namespace

TmySQLTable::TmySQLTable() : masterLink_(this) {
  masterLink_.OnMasterChange = [this] { MasterChanged(); };
  masterLink_.OnMasterDisable = [this] { MasterDisabled(); };
  FieldDefs().Updated = false;
}

TmySQLTable::~TmySQLTable() {
  Close();
  masterLink_.OnMasterChange = nullptr;
  masterLink_.OnMasterDisable = nullptr;
  masterLink_.SetDataSource(nullptr);
}

void TmySQLTable::SetTableName(const std::string& name) {
  if (name == tableName_) return;
  CheckInactive();
  tableName_ = name;
  // A new table name makes the cached index definitions stale so the next UpdateIndexDefs reads
  // them again.
  indexDefs_.Updated = false;
  DataEvent(dePropertyChange);
}

void TmySQLTable::SetReadOnly(bool value) {
  CheckInactive();
  readOnly_ = value;
}

void TmySQLTable::SetExclusive(bool value) {
  CheckInactive();
  exclusive_ = value;
}

bool TmySQLTable::CanModify() const { return TmySQLDataSet::CanModify() && !readOnly_; }

void TmySQLTable::SetMasterSource(TDataSource* source) {
  if (source && IsLinkedTo(source)) DatabaseError(std::string(DataMessages::CircularDataLink));
  masterLink_.SetDataSource(source);
}

// --- Opening ---

std::string TmySQLTable::IndexNameForEngine() {
  if (indexString_.empty()) return {};
  UpdateIndexDefs();
  // In field mode the index covering those fields supplies the name; otherwise the stored string
  // is already the index name.
  std::string name = fieldsIndex_ ? indexDefs_.FindIndexForFields(indexString_).Name : indexString_;
  // For example a 200-character name is cut to 127 characters before conversion, and the converted
  // text is trimmed at its first NUL.
  if (name.size() > 127) name.resize(127);
  std::string native(name.size() + 1, '\0');
  StringToNative(name, native.data(), native.size());
  native.resize(strnlen(native.data(), native.size()));
  return native;
}

TNativeDataSet* TmySQLTable::CreateCursor() {
  if (tableName_.empty()) DatabaseError(std::string(kMissingTableName));
  // Forces index definitions to be read again before the index name is resolved for opening.
  indexDefs_.Updated = false;
  const std::string index = IndexNameForEngine();
  TNativeDataSet* cursor = nullptr;
  Check(Engine().OpenTable(Database()->ConnectionHandle(), tableName_, index, Offset, Limit, cursor));
  return cursor;
}

void TmySQLTable::InternalInitFieldDefs() {
  // An open table takes its definitions from the cursor; a closed one reads a field list from the
  // engine.
  if (cursor_) {
    TmySQLDataSet::InternalInitFieldDefs();
    return;
  }
  if (tableName_.empty()) DatabaseError(std::string(kMissingTableName));
  const bool wasUsing = SetDatabaseUse(duFieldDefs, true);
  TNativeDataSet* list = nullptr;
  try {
    Check(Engine().OpenFieldList(Database()->ConnectionHandle(), tableName_, list));
    std::int64_t count = 0;
    Check(Engine().GetRecordCount(list, count));
    std::vector<TFieldDescriptor> descriptors;
    TFieldDescriptor d{};
    // Reading stops at the reported count or at the first record the engine does not return,
    // whichever comes first.
    while (static_cast<std::int64_t>(descriptors.size()) < count &&
           Engine().GetNextRecord(list, 0, reinterpret_cast<std::uint8_t*>(&d), nullptr) == engOK)
      descriptors.push_back(d);
    Engine().CloseCursor(list);
    list = nullptr;
    BuildFieldDefs(descriptors, {});
  } catch (...) {
    if (list) Engine().CloseCursor(list);
    // The use is released only when this call took it, on both the error and the normal path.
    if (!wasUsing) SetDatabaseUse(duFieldDefs, false);
    throw;
  }
  if (!wasUsing) SetDatabaseUse(duFieldDefs, false);
}

void TmySQLTable::UpdateIndexDefs() {
  if (indexDefs_.Updated) return;
  const bool wasUsing = SetDatabaseUse(duIndexDefs, true);
  TNativeDataSet* list = nullptr;
  try {
    FieldDefs().Update();
    indexDefs_.Clear();
    std::vector<TIndexDescriptor> descriptors;
    // An open cursor supplies every descriptor it reports; a closed table's list keeps only
    // maintained indexes.
    if (cursor_) {
      TCursorProperties props{};
      Check(Engine().GetCursorProperties(cursor_, props));
      descriptors.resize(props.IndexCount);
      if (!descriptors.empty()) Check(Engine().GetIndexDescriptors(cursor_, descriptors.data()));
    } else {
      if (tableName_.empty()) DatabaseError(std::string(kMissingTableName));
      Check(Engine().OpenIndexList(Database()->ConnectionHandle(), tableName_, list));
      TIndexDescriptor d{};
      while (Engine().GetNextRecord(list, 0, reinterpret_cast<std::uint8_t*>(&d), nullptr) == engOK)
        if (DescriptorFlag(d.Maintained)) descriptors.push_back(d);
      Engine().CloseCursor(list);
      list = nullptr;
    }
    for (const TIndexDescriptor& d : descriptors) {
      TIndexDef& def = indexDefs_.AddIndexDef();
      const std::string name = Text(d.Name, sizeof d.Name);
      const std::string tag = Text(d.TagName, sizeof d.TagName);
      // With a tag, the tag names the index and the index name becomes its Source; both lose any
      // folder part.
      if (!tag.empty()) {
        def.Name = WithoutFolder(tag);
        def.Source = WithoutFolder(name);
      } else {
        def.Name = WithoutFolder(name);
      }
      if (DescriptorFlag(d.Primary)) def.Options.Include(ixPrimary);
      if (DescriptorFlag(d.Unique)) def.Options.Include(ixUnique);
      if (DescriptorFlag(d.Descending)) def.Options.Include(ixDescending);
      if (DescriptorFlag(d.CaseInsensitive)) def.Options.Include(ixCaseInsensitive);
      if (!DescriptorFlag(d.Maintained)) def.Options.Include(ixNonMaintained);
      if (DescriptorFlag(d.ExpressionIndex)) {
        def.Options.Include(ixExpression);
        // An expression index puts the key expression in both Expression and Fields and skips the
        // field-number lookup.
        def.Expression = def.Fields = Text(d.KeyExpression, sizeof d.KeyExpression);
        continue;
      }
      std::string fields, descending;
      int descendingCount = 0;
      const std::vector<int> numbers = KeyFieldNumberList(d, d.FldsInKey);
      for (std::size_t i = 0; i < numbers.size(); ++i) {
        std::string fieldName;
        for (int k = 0; k < FieldDefs().Count(); ++k)
          if (FieldDefs()[k].FieldNo == numbers[i]) fieldName = FieldDefs()[k].Name;
        fields += (fields.empty() ? "" : ";") + fieldName;
        // Per-field descending flags are read for the first kMaxKeyFields key fields only.
        if (i < kMaxKeyFields && d.DescendingPerField[i] != 0) {
          descending += (descending.empty() ? "" : ";") + fieldName;
          ++descendingCount;
        }
      }
      def.Fields = fields;
      // DescFields stays empty when the index is descending and every key field is too, since
      // ixDescending already says so. For example two of two descending fields leave it "", while
      // one of two gives just that field.
      if (!(DescriptorFlag(d.Descending) && descendingCount == static_cast<int>(numbers.size())))
        def.DescFields = descending;
    }
  } catch (...) {
    if (list) Engine().CloseCursor(list);
    if (!wasUsing) SetDatabaseUse(duIndexDefs, false);
    throw;
  }
  if (!wasUsing) SetDatabaseUse(duIndexDefs, false);
  // Marked updated only after success, so a failure makes the next call read again.
  indexDefs_.Updated = true;
}

bool TmySQLTable::Exists() {
  if (Active()) return true;
  if (tableName_.empty()) return false;
  const bool wasUsing = SetDatabaseUse(duTableExists, true);
  const TEngineResult r = Engine().CheckTableExists(Database()->ConnectionHandle(), tableName_);
  if (!wasUsing) SetDatabaseUse(duTableExists, false);
  // Any result other than engOK counts as the table not existing.
  return r == engOK;
}

// --- Index switching ---

void TmySQLTable::SetIndexName(const std::string& name) { SwitchIndex(name, false); }

// Clearing the field names switches by name with an empty string rather than by fields.
void TmySQLTable::SetIndexFieldNames(const std::string& fields) { SwitchIndex(fields, !fields.empty()); }

void TmySQLTable::SwitchIndex(const std::string& value, bool fields) {
  // A closed table only records the choice; it takes effect at the next open.
  if (!Active()) {
    indexString_ = value;
    fieldsIndex_ = fields;
    return;
  }
  // Pending edits are posted first, because the cursor's order is about to change.
  CheckBrowseMode();
  if (value != indexString_ || fields != fieldsIndex_) {
    const std::string oldString = indexString_;
    const bool oldFields = fieldsIndex_;
    indexString_ = value;
    fieldsIndex_ = fields;
    try {
      const std::string name = IndexNameForEngine();
      ResetCursorRange();
      Check(Engine().SwitchToIndex(cursor_, name, 0));
    } catch (...) {
      // On failure the previous index choice is restored, so the stored strings still match the
      // cursor.
      indexString_ = oldString;
      fieldsIndex_ = oldFields;
      throw;
    }
    ReadKeyDescription();
    // Switching reset the range, so a linked master's range is built for the new key fields and
    // applied again.
    if (masterLink_.Active() && !masterLink_.Fields().empty()) {
      SetLinkRange();
      SetCursorRange();
    }
  }
  // The table moves to its first record on every call while open, even when the index was
  // unchanged.
  First();
}

// --- Master and detail ---

TField& TmySQLTable::IndexField(int position) {
  // Positions count key fields of the current index, from 0 up to the key field count minus one.
  if (position < 0 || position >= static_cast<int>(keyFieldNumbers_.size()))
    DatabaseError("Field index out of range");
  const int number = keyFieldNumbers_[static_cast<std::size_t>(position)];
  TField* field = Fields().FieldByNumber(number);
  if (!field) {
    std::string name = std::to_string(number);
    for (int k = 0; k < FieldDefs().Count(); ++k)
      if (FieldDefs()[k].FieldNo == number) name = FieldDefs()[k].Name;
    // The message names the field from its definition, or by its number when no definition
    // matches.
    DatabaseError(FormatMessage("Cannot access index field '%s'", {name}));
  }
  return *field;
}

void TmySQLTable::SetLinkRange() {
  const std::vector<TField*>& master = masterLink_.Fields();
  // In the key-setting state, with the range start as current key, writes to the index fields go
  // into that key buffer.
  const TDataSetState saved = SetTempState(dsSetKey);
  try {
    currentKey_ = kiRangeStart;
    InitKeyBuffer(kiRangeStart);
    KeyBuffer(kiRangeStart)[0] = 1;  // modified
    for (std::size_t i = 0; i < master.size(); ++i) IndexField(static_cast<int>(i)).SetAsVariant(master[i]->AsVariant());
    const auto count = static_cast<std::int32_t>(master.size());
    // The count of master fields, stored at offset 2 of the key buffer header, tells the engine
    // how many leading key fields the range uses.
    std::memcpy(KeyBuffer(kiRangeStart) + 2, &count, sizeof count);
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
  // Start and end become identical, so the range holds only rows matching the master, for example
  // id 7 to id 7.
  std::memcpy(KeyBuffer(kiRangeEnd), KeyBuffer(kiRangeStart), kKeyHeaderSize + RecordBufferSize());
}

bool TmySQLTable::SetCursorRange() {
  const std::size_t size = kKeyHeaderSize + RecordBufferSize();
  // An unchanged range returns false without calling the engine, so callers skip repositioning.
  if (std::memcmp(KeyBuffer(kiRangeStart), KeyBuffer(kiCurRangeStart), size) == 0 &&
      std::memcmp(KeyBuffer(kiRangeEnd), KeyBuffer(kiCurRangeEnd), size) == 0)
    return false;
  // The key buffers hold at least one byte plus 16 spare bytes beyond the key size.
  std::vector<std::uint8_t> lowKey(std::max<std::size_t>(keySize_, 1) + 16), highKey(lowKey.size());
  std::uint8_t* start = KeyBuffer(kiRangeStart);
  std::uint8_t* end = KeyBuffer(kiRangeEnd);
  const bool startSet = start[0] != 0, endSet = end[0] != 0;
  bool useKeys = true;
  // If either key cannot be extracted, both ends are sent as raw record buffers with useKeys
  // false.
  if (startSet && Engine().ExtractKey(cursor_, start + kKeyHeaderSize, lowKey.data()) != engOK) useKeys = false;
  if (endSet && Engine().ExtractKey(cursor_, end + kKeyHeaderSize, highKey.data()) != engOK) useKeys = false;
  std::int32_t startCount = 0, endCount = 0;
  std::memcpy(&startCount, start + 2, sizeof startCount);
  std::memcpy(&endCount, end + 2, sizeof endCount);
  // An end whose modified flag is clear is sent as null, leaving that side of the range open.
  const std::uint8_t* low = !startSet ? nullptr : useKeys ? lowKey.data() : start + kKeyHeaderSize;
  const std::uint8_t* high = !endSet ? nullptr : useKeys ? highKey.data() : end + kKeyHeaderSize;
  Check(Engine().SetRange(cursor_, useKeys, startCount, start[1] == 0, low, endCount, end[1] == 0, high));
  // The applied range becomes the current one, which the next comparison at the top of this method
  // checks against.
  std::memcpy(KeyBuffer(kiCurRangeStart), start, size);
  std::memcpy(KeyBuffer(kiCurRangeEnd), end, size);
  ReleaseLookupCursor();
  CursorPosChanged();
  return true;
}

bool TmySQLTable::ResetCursorRange() {
  // With no current range at either end, nothing is sent to the engine and the caller learns
  // nothing changed.
  if (KeyBuffer(kiCurRangeStart)[0] == 0 && KeyBuffer(kiCurRangeEnd)[0] == 0) return false;
  Check(Engine().ResetRange(cursor_));
  InitKeyBuffer(kiCurRangeStart);
  InitKeyBuffer(kiCurRangeEnd);
  ReleaseLookupCursor();
  CursorPosChanged();
  return true;
}

void TmySQLTable::AfterOpenHook() {
  if (masterLink_.Active() && !masterLink_.Fields().empty()) {
    SetLinkRange();
    SetCursorRange();
    // After applying the master range the cursor is positioned at its start.
    Check(Engine().SetToBegin(cursor_));
  }
}

void TmySQLTable::MasterChanged() {
  CheckBrowseMode();
  SetLinkRange();
  // The table moves to its first record only when the range actually changed.
  if (SetCursorRange()) First();
}

void TmySQLTable::MasterDisabled() {
  if (!Active()) return;
  CheckBrowseMode();
  // The position is saved before the range is dropped so Resync can keep the current record.
  UpdateCursorPos();
  if (ResetCursorRange()) Resync({});
}

void TmySQLTable::DoOnNewRecord() {
  if (masterLink_.Active() && !masterLink_.Fields().empty()) {
    const std::vector<TField*>& master = masterLink_.Fields();
    // Key fields are filled from the master before the base handling runs, so a new detail record
    // starts linked to the master.
    for (std::size_t i = 0; i < master.size(); ++i)
      IndexField(static_cast<int>(i)).SetAsVariant(master[i]->AsVariant());
  }
  TmySQLDataSet::DoOnNewRecord();
}
