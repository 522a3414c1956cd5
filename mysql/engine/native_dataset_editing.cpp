// Writing changes back: INSERT, UPDATE and DELETE generated from record buffers, finding
// the changed row again after the re-query, and whether a cursor can be written at all.
#include <algorithm>
#include <charconv>

#include "mysql/engine/engine_errors.h"
#include "mysql/engine/native_connect.h"
#include "mysql/engine/native_dataset.h"
#include "mysql/engine/record_layout.h"
#include "mysql/engine/server_version.h"
#include "mysql/engine/sql_generation.h"
#include "mysql/monitor/monitor_hook.h"
#include "platform/text_case.h"

namespace {

// A change that failed although the client recorded no error must not pass for success.
constexpr const char* kChangeFailed = "Not connected to the MySQL server";
constexpr const char* kBlobTooLarge = "Data size exceeds maximum blob field size";

bool FieldIsNull(const TmySQLField& field) {
  if (NullIndicatorSet(field.NullSlot())) return true;
  return field.FieldType() != fldBLOB && *field.Presence() == 0;
}

std::string TrimBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Restores a flag when the scope ends, however it ends.
class TFlagRestore {
 public:
  explicit TFlagRestore(bool& flag) : flag_(flag), saved_(flag) {}
  ~TFlagRestore() { flag_ = saved_; }
  TFlagRestore(const TFlagRestore&) = delete;
  TFlagRestore& operator=(const TFlagRestore&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

}  // namespace

// --- Names and conditions ---

std::string TNativeDataSet::TargetTable() {
  const std::string table = IndexTableName();
  // Without a table nothing can be written.
  if (table.empty()) throw EmySQLException(engTableReadOnly);
  return table;
}

std::string TNativeDataSet::SQLFieldName(const TmySQLField& field) {
  const bool backquotes = Connection && Connection->ServerVersionNumber >= kBackquoteVersion;
  std::string name = backquotes ? QuoteIdentifier(field.FieldName()) : field.FieldName();
  if (OnGetSQLFldName) OnGetSQLFldName(*this, name);
  return name;
}

bool TNativeDataSet::FieldAllowed(const TmySQLField& field) {
  if (!OnCheckSQLField) return true;
  bool allow = true;
  OnCheckSQLField(*this, QuoteIdentifier(field.FieldName()), allow);
  return allow;
}

int TNativeDataSet::KeyIndexNumber() {
  const int count = LoadIndexes();
  for (int k = 1; k <= count; ++k) {
    if (Indexes.Index(k)->Primary()) return k;
  }
  for (int k = 1; k <= count; ++k) {
    if (Indexes.Index(k)->Unique()) return k;
  }
  return 0;
}

int TNativeDataSet::IdentifyingKeyIndex(std::uint8_t* record, std::uint64_t insertId) {
  const int number = KeyIndexNumber();
  const TmySQLIndex* index = Indexes.Index(number);
  if (!index) return 0;
  // A unique index admits any number of NULLs: a key with a null column names no single
  // row, so such a record is identified like one of a table without a key.
  const TIndexDescriptor& d = index->Descriptor;
  for (const int fieldNumber : KeyFieldNumberList(d, d.FldsInKey)) {
    TmySQLField& field = FieldAt(fieldNumber);
    field.Attach(record);
    if (!FieldIsNull(field)) continue;
    if (field.FieldSubType() == fldstAUTOINC && insertId != 0) continue;
    return 0;
  }
  return number;
}

std::vector<int> TNativeDataSet::KeyFieldNumbers(int keyIndexNumber) {
  std::vector<int> numbers;
  if (const TmySQLIndex* index = Indexes.Index(keyIndexNumber)) {
    const TIndexDescriptor& d = index->Descriptor;
    numbers = KeyFieldNumberList(d, d.FldsInKey);
    return numbers;
  }
  for (int k = 1; k <= FieldCount(); ++k) {
    const TmySQLField& field = *Fields.Field(k);
    if (field.FieldType() != fldBLOB && field.Descriptor.Calculated == 0) numbers.push_back(k);
  }
  return numbers;
}

std::string TNativeDataSet::WhereConditions(std::uint8_t* record) {
  if (!record) throw EmySQLException(engInvalidParameter);
  const int keyIndex = IdentifyingKeyIndex(record);
  const bool byKey = keyIndex != 0;
  std::string conditions;
  for (const int number : KeyFieldNumbers(keyIndex)) {
    TmySQLField& field = FieldAt(number);
    field.Attach(record);
    if (!FieldAllowed(field)) continue;
    std::string condition;
    if (FieldIsNull(field)) {
      const TMysqlField* column = Result ? Result->FieldAt(number - 1) : nullptr;
      condition = SQLFieldName(field) + (IsNotNull(column) ? "=''" : " IS NULL");
    } else {
      const std::optional<std::string> literal =
          field.FieldType() == fldBLOB ? std::nullopt : ValueLiteral(field, field.Value(), TLiteralStyle::Sql);
      if (!literal) {
        // A key column without a usable value would widen the condition to other rows.
        if (byKey) return {};
        continue;
      }
      condition = SQLFieldName(field) + "=" + *literal;
    }
    if (!conditions.empty()) conditions += " AND ";
    conditions += condition;
  }
  return conditions;
}

// --- Sending ---

void TNativeDataSet::SendChange(const std::string& text, bool traceToMonitor) {
  TMysqlClient& client = *Connection->Client;
  LastChangeText = text;
  bool succeeded = false;
  client.Query(text, true, succeeded);
  if (traceToMonitor) {
    if (TMySQLMonitorHook* hook = MonitorHook()) hook->TraceStatementExecute(*Connection, text, succeeded);
  }
  if (succeeded) RowsAffected = static_cast<std::int32_t>(client.AffectedRows());
  Connection->CheckNativeError();
  if (!succeeded) RaiseNativeError(*Connection, kChangeFailed);
}

void TNativeDataSet::RequeryKeepingStatementFlag() {
  const TFlagRestore keep(IsStatement);
  // Closing for the re-query clears the count, which belongs to the change just made.
  const std::int32_t rowsAffected = RowsAffected;
  Requery();
  RowsAffected = rowsAffected;
}

bool TNativeDataSet::RequeryAfterChange() {
  const std::int32_t rowsAffected = RowsAffected;
  const TFlagRestore keep(IsStatement);
  try {
    RequeryKeepingStatementFlag();
    return true;
  } catch (const std::exception&) {
    // The change is done; a cursor that could not read its rows again holds none rather
    // than the rows from before the change.
    Close();
    RowsAffected = rowsAffected;
    PositionState = psUnpositioned;
    return false;
  }
}

std::optional<std::int64_t> TNativeDataSet::RowsMatchedByUpdate() const {
  TMysqlClient& client = *Connection->Client;
  if ((client.ClientFlags() & CLIENT_FOUND_ROWS) != 0) return client.AffectedRows();
  // Without found rows the server counts changed rows only; its info text tells how many
  // rows the condition matched.
  static constexpr std::string_view kMatched = "Rows matched:";
  const std::string& info = client.Info();
  const std::size_t at = info.find(kMatched);
  if (at == std::string::npos) return std::nullopt;
  std::size_t pos = at + kMatched.size();
  while (pos < info.size() && info[pos] == ' ') ++pos;
  std::int64_t matched = 0;
  const char* first = info.data() + pos;
  const char* last = info.data() + info.size();
  const auto [end, error] = std::from_chars(first, last, matched);
  if (error != std::errc() || end == first) return std::nullopt;
  return matched;
}

void TNativeDataSet::CheckSingleSourceAlias() const {
  // Two names for one table would let an edit of one row's columns land on another row.
  if (TableName.empty() && Result && !SingleSourceAlias()) throw EmySQLException(engTableReadOnly);
}

bool TNativeDataSet::SingleSourceAlias() const {
  std::vector<std::pair<std::string, std::string>> seen;  // physical table, name in the result
  for (int k = 0; k < Result->FieldCount(); ++k) {
    const TMysqlField& column = *Result->FieldAt(k);
    if (column.table.empty()) continue;
    const std::string physical = column.physicalTable.value_or(column.table);
    for (const auto& [table, alias] : seen) {
      if (SameText(table, physical) && alias != column.table) return false;
    }
    seen.emplace_back(physical, column.table);
  }
  return true;
}

// --- Changes ---

void TNativeDataSet::InsertRecord(int /*lock*/, std::uint8_t* record) {
  CurrentRecord = nullptr;
  if (!record) throw EmySQLException(engInvalidParameter);
  if (OpenMode == omReadOnly) throw EmySQLException(engTableReadOnly);
  try {
    std::string columns, values;
    for (int k = 1; k <= FieldCount(); ++k) {
      TmySQLField& field = *Fields.Field(k);
      field.Attach(record);
      // Null fields are left to the server's defaults and auto-increment values.
      if (FieldIsNull(field) || !FieldAllowed(field)) continue;
      const std::vector<std::uint8_t>* copy = field.FieldType() == fldBLOB ? BlobCopy(k, record) : nullptr;
      if (copy && copy->size() > field.NativeSize) RaiseNativeError(*Connection, kBlobTooLarge);
      const std::optional<std::string> literal = ValueLiteral(field, field.Value(), TLiteralStyle::Sql, copy, true);
      if (!literal) continue;
      columns += SQLFieldName(field) + ", ";
      values += *literal + ", ";
    }
    if (!columns.empty()) {
      columns.resize(columns.size() - 2);
      values.resize(values.size() - 2);
    }
    // A record without values still adds a row, of defaults, rather than nothing.
    SendChange("INSERT INTO " + TargetTable() + " (" + columns + ") VALUES (" + values + ")", false);
    LastInsertId = static_cast<std::uint64_t>(Connection->Client->InsertId());
    PositionState = psAfterChange;

    if (!NoRefresh && RequeryAfterChange()) {
      PositionState = psOnRow;
      try {
        if (!RelocateRecord(IdentifyingKeyIndex(record, LastInsertId), record, LastInsertId)) {
          SetToRecordNumber(Result ? Result->RowCount() : 0);
        }
      } catch (const std::exception&) {
        // The row is written; only the cursor's position is lost.
      }
    }
  } catch (...) {
    NoRefresh = false;
    throw;
  }
  RecordHeld = false;
}

void TNativeDataSet::ModifyRecord(std::uint8_t* oldRecord, std::uint8_t* newRecord) {
  CurrentRecord = nullptr;
  if (!oldRecord || !newRecord) throw EmySQLException(engInvalidParameter);
  if (OpenMode == omReadOnly) throw EmySQLException(engTableReadOnly);
  try {
    CheckSingleSourceAlias();
    std::string assignments;
    for (int k = 1; k <= FieldCount(); ++k) {
      TmySQLField& field = *Fields.Field(k);
      field.Attach(newRecord);
      if (!ChangedFlagSet(field.NullSlot()) || !FieldAllowed(field)) continue;
      if (FieldIsNull(field)) {
        assignments += SQLFieldName(field) + "=NULL, ";
        continue;
      }
      const std::vector<std::uint8_t>* copy = field.FieldType() == fldBLOB ? BlobCopy(k, newRecord) : nullptr;
      if (copy && copy->size() > field.NativeSize) RaiseNativeError(*Connection, kBlobTooLarge);
      const std::optional<std::string> literal = ValueLiteral(field, field.Value(), TLiteralStyle::Sql, copy);
      if (literal) assignments += SQLFieldName(field) + "=" + *literal + ", ";
    }
    if (assignments.size() >= 2) assignments.resize(assignments.size() - 2);
    assignments = TrimBlanks(assignments);

    const std::string conditions = WhereConditions(oldRecord);
    if (!assignments.empty() && !conditions.empty()) {
      // Without a key that names one row, identical rows must not all change with the one edited.
      const std::string limit = IdentifyingKeyIndex(oldRecord) == 0 ? " LIMIT 1" : "";
      SendChange("UPDATE " + TargetTable() + " SET " + assignments + " WHERE " + conditions + limit, true);
      // A row deleted, or its key changed, elsewhere meanwhile: the edit would vanish unseen.
      if (RowsMatchedByUpdate() == 0) throw EmySQLException(engRecordChangedOrDeleted);
    }
    if (RowsAffected > 0 && !NoRefresh && RequeryAfterChange()) {
      try {
        if (!RelocateRecord(IdentifyingKeyIndex(newRecord), newRecord, 0)) SetToRecordNumber(LastRowIndex + 1);
      } catch (const std::exception&) {
        // The row is written; only the cursor's position is lost.
      }
    }
  } catch (...) {
    NoRefresh = false;
    throw;
  }
  RecordHeld = false;
}

void TNativeDataSet::DeleteRecord(std::uint8_t* record) {
  if (!record) throw EmySQLException(engInvalidParameter);
  if (OpenMode == omReadOnly) throw EmySQLException(engTableReadOnly);
  try {
    CheckSingleSourceAlias();
    const std::string conditions = WhereConditions(record);
    if (!conditions.empty()) {
      const std::string limit = IdentifyingKeyIndex(record) == 0 ? " LIMIT 1" : "";
      SendChange("DELETE FROM " + TargetTable() + " WHERE " + conditions + limit, false);
      // Nothing deleted: the row went, or its key changed, elsewhere meanwhile.
      if (RowsAffected == 0) throw EmySQLException(engRecordChangedOrDeleted);
      PositionState = psAfterChange;
    }
    if (!NoRefresh) {
      std::int64_t index = Result ? Result->RecNo() : -1;
      // The row is gone whatever the re-query says.
      if (RequeryAfterChange()) {
        const std::int64_t rows = Result ? Result->RowCount() : 0;
        if (index >= rows) index = rows - 1;
        PositionState = psOnRow;
        try {
          SetToRecordNumber(index + 1);
        } catch (const EmySQLException&) {
        }
      }
    }
  } catch (...) {
    NoRefresh = false;
    throw;
  }
  RecordHeld = false;
}

// --- Finding the row again ---

bool TNativeDataSet::RelocateRecord(int keyIndexNumber, std::uint8_t* record, std::uint64_t insertId) {
  if (TableName.empty()) keyIndexNumber = 0;
  const std::string insertIdText = insertId != 0 ? std::to_string(insertId) : std::string();
  std::vector<int> numbers;
  std::vector<std::string> texts;
  const auto valueText = [&](TmySQLField& field) {
    if (FieldIsNull(field)) return std::string();
    return ValueLiteral(field, field.Value(), TLiteralStyle::Plain).value_or(std::string());
  };
  if (const TmySQLIndex* index = Indexes.Index(keyIndexNumber)) {
    const TIndexDescriptor& d = index->Descriptor;
    for (int i = 0; i < d.FldsInKey; ++i) {
      TmySQLField& field = FieldAt(d.KeyFieldNumbers[i]);
      field.Attach(record);
      std::string text = valueText(field);
      if (text.empty() && field.FieldSubType() == fldstAUTOINC) text = insertIdText;
      numbers.push_back(field.FieldNumber());
      texts.push_back(text);
    }
  } else {
    for (int k = 1; k <= FieldCount(); ++k) {
      TmySQLField& field = *Fields.Field(k);
      field.Attach(record);
      if (field.FieldType() == fldBLOB || field.Descriptor.Calculated != 0 || FieldIsNull(field) ||
          field.NativeType() == FIELD_TYPE_TIMESTAMP) {
        continue;
      }
      const bool useInsertId = field.FieldSubType() == fldstAUTOINC && insertId != 0;
      numbers.push_back(k);
      texts.push_back(useInsertId ? insertIdText : valueText(field));
    }
  }
  const std::int64_t row = MatchRow(numbers, texts, false);
  if (row < 0) return false;
  SetToRecordNumber(row + 1);
  return true;
}

// --- Write-back test and parameters ---

bool TNativeDataSet::IsUpdatable() {
  if (!Connection) return false;
  if (!TableName.empty()) return TableName.find_first_not_of(' ') != std::string::npos;
  if (!Result || Result->FieldCount() == 0) return false;
  std::string table;
  for (int k = 0; k < Result->FieldCount(); ++k) {
    const TMysqlField& column = *Result->FieldAt(k);
    const std::string source = column.physicalTable.value_or(column.table);
    if (source.empty() || (k > 0 && !SameText(source, table))) return false;
    table = source;
  }
  // A self-join names one table twice; its rows are not rows of the table.
  return SingleSourceAlias() && KeyIndexNumber() != 0;
}

void TNativeDataSet::SubstituteParams(const TSQLParams& params, std::string_view text) {
  SetStatementText(::SubstituteParams(text, params));
}
