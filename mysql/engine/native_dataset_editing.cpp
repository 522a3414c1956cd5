// Writing changes back: INSERT, UPDATE and DELETE generated from record buffers, finding
// the changed row again after the re-query, and whether a cursor can be written at all.
#include <algorithm>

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

std::vector<int> TNativeDataSet::KeyFieldNumbers() {
  std::vector<int> numbers;
  if (const TmySQLIndex* index = Indexes.Index(KeyIndexNumber())) {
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
  const bool byKey = KeyIndexNumber() != 0;
  std::string conditions;
  for (const int number : KeyFieldNumbers()) {
    TmySQLField& field = FieldAt(number);
    field.Attach(record);
    if (!FieldAllowed(field)) continue;
    std::string condition;
    if (FieldIsNull(field)) {
      const TMysqlField* column = Result ? Result->FieldAt(number - 1) : nullptr;
      condition = SQLFieldName(field) + (IsNotNull(column) ? "=''" : " IS NULL");
    } else {
      const std::optional<std::string> literal =
          field.FieldType() == fldBLOB
              ? std::nullopt
              : ValueLiteral(field, field.Value(), TLiteralStyle::Sql(Connection->EscapeMode()));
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

// --- Changes ---

void TNativeDataSet::InsertRecord(int /*lock*/, std::uint8_t* record) {
  CurrentRecord = nullptr;
  if (!record) throw EmySQLException(engInvalidParameter);
  if (OpenMode == omReadOnly) throw EmySQLException(engTableReadOnly);
  try {
    const int keyIndex = KeyIndexNumber();
    std::string columns, values;
    for (int k = 1; k <= FieldCount(); ++k) {
      TmySQLField& field = *Fields.Field(k);
      field.Attach(record);
      // Null fields are left to the server's defaults and auto-increment values.
      if (FieldIsNull(field) || !FieldAllowed(field)) continue;
      const std::vector<std::uint8_t>* copy = field.FieldType() == fldBLOB ? BlobCopy(k, record) : nullptr;
      if (copy && copy->size() > field.NativeSize) RaiseNativeError(*Connection, kBlobTooLarge);
      const std::optional<std::string> literal =
          ValueLiteral(field, field.Value(), TLiteralStyle::Sql(Connection->EscapeMode()), copy, true);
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

    if (!NoRefresh) {
      try {
        RequeryKeepingStatementFlag();
        PositionState = psOnRow;
        if (!RelocateRecord(keyIndex, record, LastInsertId)) SetToRecordNumber(Result ? Result->RowCount() : 0);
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
    const int keyIndex = KeyIndexNumber();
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
      const std::optional<std::string> literal =
          ValueLiteral(field, field.Value(), TLiteralStyle::Sql(Connection->EscapeMode()), copy);
      if (literal) assignments += SQLFieldName(field) + "=" + *literal + ", ";
    }
    if (assignments.size() >= 2) assignments.resize(assignments.size() - 2);
    assignments = TrimBlanks(assignments);

    const std::string conditions = WhereConditions(oldRecord);
    if (!assignments.empty() && !conditions.empty()) {
      // Without a unique key, identical rows must not all change with the one edited.
      const std::string limit = keyIndex == 0 ? " LIMIT 1" : "";
      SendChange("UPDATE " + TargetTable() + " SET " + assignments + " WHERE " + conditions + limit, true);
    }
    if (RowsAffected > 0 && !NoRefresh) {
      try {
        RequeryKeepingStatementFlag();
        if (!RelocateRecord(keyIndex, newRecord, 0)) SetToRecordNumber(LastRowIndex + 1);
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
    const int keyIndex = KeyIndexNumber();
    const std::string conditions = WhereConditions(record);
    if (!conditions.empty()) {
      const std::string limit = keyIndex == 0 ? " LIMIT 1" : "";
      SendChange("DELETE FROM " + TargetTable() + " WHERE " + conditions + limit, false);
      PositionState = psAfterChange;
    }
    if (!NoRefresh) {
      std::int64_t index = Result ? Result->RecNo() : -1;
      RequeryKeepingStatementFlag();
      const std::int64_t rows = Result ? Result->RowCount() : 0;
      if (index >= rows) index = rows - 1;
      PositionState = psOnRow;
      try {
        SetToRecordNumber(index + 1);
      } catch (const EmySQLException&) {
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
  return KeyIndexNumber() != 0;
}

void TNativeDataSet::SubstituteParams(const TSQLParams& params, std::string_view text) {
  const TEscapeMode escape = Connection ? Connection->EscapeMode() : TEscapeMode::Backslashes;
  SetStatementText(::SubstituteParams(text, params, escape));
}
