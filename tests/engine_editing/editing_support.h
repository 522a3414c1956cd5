// Helpers of the editing tests: records filled in record format, and rows read back over
// a second connection.
#pragma once

#include <string>
#include <vector>

#include "tests/engine_cursor/cursor_support.h"

namespace edttest {

using namespace curtest;

// Stores a value in record format (behind the presence byte) and marks it set and changed.
template <typename T>
void SetRaw(TNativeDataSet& cursor, std::vector<std::uint8_t>& record, int field, T value) {
  const TFieldDescriptor& d = cursor.FieldAt(field).Descriptor;
  record[FieldStart(d)] = 1;
  std::memcpy(record.data() + FieldStart(d) + 1, &value, sizeof value);
  SetNullIndicator(record.data() + d.NullOffset, false);
  SetChangedFlag(record.data() + d.NullOffset, true);
}

// A cleared record (every field null and unchanged) that does not become the cursor's
// current record.
inline std::vector<std::uint8_t> EmptyRecord(TNativeDataSet& cursor) {
  std::vector<std::uint8_t> record(static_cast<std::size_t>(cursor.RecordBufferSize()));
  cursor.InitRecord(record.data());
  cursor.CurrentRecord = nullptr;
  return record;
}

// The row the cursor stands on, read into a fresh record.
inline std::vector<std::uint8_t> CurrentRow(TNativeDataSet& cursor) {
  auto record = NewRecord(cursor);
  cursor.CurrentRecord = record.data();
  cursor.SetToRecordNumber(cursor.Result->RecNo() + 1);
  cursor.CurrentRecord = nullptr;
  return record;
}

// Every row of a query on a second connection, columns joined with "|" (NULL as "NULL").
inline std::vector<std::string> ReadBack(const testsupport::TestServer& srv, const std::string& sql) {
  auto connection = Connected(srv);
  auto cursor = connection->CreateStatementCursor();
  cursor->SetStatementText(sql);
  cursor->Open();
  std::vector<std::string> rows;
  for (const TMysqlRow& row : cursor->Result->RowList()) {
    std::string line;
    for (int k = 0; k < cursor->Result->FieldCount(); ++k) {
      if (k) line += "|";
      const char* value = row.ValueAt(k);
      line += value ? std::string(value, row.LengthAt(k)) : "NULL";
    }
    rows.push_back(line);
  }
  return rows;
}

}  // namespace edttest
