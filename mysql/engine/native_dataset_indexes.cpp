// The cursor's indexes: loading them from the server, their descriptors, and ordering the
// rows by one of them.
#include <algorithm>
#include <cstring>

#include "mysql/engine/engine_errors.h"
#include "mysql/engine/native_connect.h"
#include "mysql/engine/native_dataset.h"
#include "mysql/engine/server_version.h"
#include "mysql/engine/sql_generation.h"
#include "mysql/engine/sql_scanner.h"
#include "platform/text_case.h"

namespace {

// Returns the column's text by its stored length, so the value is not cut at a zero byte; a null
// column gives an empty string.
std::string TextAt(const TMysqlResult& rows, int column) {
  const char* value = rows.ValueAt(column);
  return value ? std::string(value, rows.LengthAt(column)) : std::string();
}

}  // namespace

// A missing connection counts as version 0, so the table name goes out unquoted. With no
// TableName, the name comes from the statement text. When both are empty the result is an empty
// string, which LoadIndexes treats as a table without indexes.
std::string TNativeDataSet::IndexTableName() {
  const std::int32_t version = Connection ? Connection->ServerVersionNumber : 0;
  // A statement's table comes back from the scanner already backquoted where needed.
  if (TableName.empty()) return StatementText.empty() ? std::string() : TableNameFromSQL(StatementText, version);
  return version >= kBackquoteVersion ? QuoteIdentifier(TableName) : TableName;
}

int TNativeDataSet::LoadIndexes() {
  // Only a completed listing sets Loaded. The early returns below (no table, no client, a failed
  // query) leave it unset, so the next call tries again.
  if (Indexes.Loaded) return Indexes.Count();
  const std::string table = IndexTableName();
  if (table.empty() || !Connection || !Connection->Client) return 0;

  bool succeeded = false;
  // The columns are read by position in the SHOW INDEX output: 1 is Non_unique, 2 is Key_name, 4
  // is Column_name and 5 is Collation.
  std::unique_ptr<TMysqlResult> listing = Connection->Client->Query("SHOW INDEX FROM " + table, true, succeeded);
  // A table whose indexes cannot be listed is used without them.
  if (!succeeded) return 0;
  if (!listing) {
    // The query succeeded but returned no result. Any pending client error is raised here;
    // otherwise the table simply has no indexes.
    Connection->CheckNativeError();
    return 0;
  }

  // The lookup below walks Fields, so the descriptors must exist before any row is added.
  EnsureFieldDescriptors();
  // Matches a key column to the cursor's field by SameText on the name and returns the field
  // number and length. A column the cursor does not carry yields nullopt, and AddRow decides what
  // that means for the index.
  const TKeyColumnLookup lookup = [this](std::string_view columnName) -> std::optional<TKeyColumn> {
    for (int k = 1; k <= Fields.Count(); ++k) {
      const TmySQLField& field = *Fields.Field(k);
      if (SameText(field.FieldName(), columnName)) return TKeyColumn{field.FieldNumber(), field.FieldLength()};
    }
    return std::nullopt;
  };
  // atEnd is set only once, by First(); it stops the loop before any read when the listing has no
  // rows.
  for (bool atEnd = listing->First(); !atEnd && !listing->Eof(); listing->Next()) {
    try {
      TIndexRow row;
      row.NonUnique = TextAt(*listing, 1);
      row.KeyName = TextAt(*listing, 2);
      row.ColumnName = TextAt(*listing, 4);
      if (listing->ValueAt(5)) row.Collation = TextAt(*listing, 5);
      const TmySQLIndex& index = Indexes.AddRow(row, lookup);
      // Only the first primary index found becomes the default, and only when no default was
      // already chosen. A preset DefaultIndexNo of 2 stays 2.
      if (index.Primary() && DefaultIndexNo == 0) DefaultIndexNo = static_cast<std::int16_t>(index.IndexNumber());
    } catch (const std::exception&) {
      // A row that cannot be read is left out.
    }
  }
  // Set even when no row could be added, so later calls return the cached count without querying
  // again.
  Indexes.Loaded = true;
  return Indexes.Count();
}

// Statement cursors report no indexes here, although LoadIndexes can take a table name from the
// statement.
int TNativeDataSet::IndexCount() { return TableName.empty() ? 0 : LoadIndexes(); }

void TNativeDataSet::GetIndexDescriptor(int number, TIndexDescriptor& descriptor) {
  if (TableName.empty() || LoadIndexes() == 0) throw EmySQLException(engNoAssociatedIndex);
  // Index numbers are 1-based; 0 asks for the index that currently orders the rows, or index 1
  // when none does.
  if (number == 0) number = OrderIndexNo > 0 ? OrderIndexNo : 1;
  const TmySQLIndex* index = Indexes.Index(number);
  if (!index) throw EmySQLException(engNoSuchIndex);
  descriptor = index->Descriptor;
}

void TNativeDataSet::GetIndexDescriptors(TIndexDescriptor* descriptors) {
  if (!descriptors) throw EmySQLException(engInvalidParameter);
  const int count = IndexCount();
  // The caller's array needs IndexCount entries; index k goes to entry k-1.
  for (int k = 1; k <= count; ++k) GetIndexDescriptor(k, descriptors[k - 1]);
}

void TNativeDataSet::SwitchToIndex(std::string_view indexName, int indexNumber) {
  RecordHeld = false;
  EnsureFieldDescriptors();
  const int count = LoadIndexes();
  if (!indexName.empty()) {
    // A name is cut to kIndexNameSize-1 characters and then compared exactly, case included. A
    // given name takes precedence over indexNumber, and without a name a positive DefaultIndexNo
    // replaces it.
    indexName = indexName.substr(0, kIndexNameSize - 1);
    int k = 1;
    while (k <= count && indexName != Indexes.Index(k)->Descriptor.Name) ++k;
    if (k > count) throw EmySQLException(engNoSuchIndex);
    indexNumber = k;
  } else if (DefaultIndexNo > 0) {
    indexNumber = DefaultIndexNo;
  }
  if (RangeActive) ResetRange();
  SetOrder(indexNumber);
  // SetOrder returns early for the index already in use, but CurrentIndex is still refreshed from
  // the descriptor.
  GetIndexDescriptor(indexNumber, CurrentIndex);
}

void TNativeDataSet::SetOrder(int number) {
  if (OrderIndexNo == number) return;
  OrderPart.Clear();
  const TmySQLIndex* index = Indexes.Index(number);
  // An index without key columns (a statement that does not select them) orders nothing;
  // a bare ORDER BY would be a syntax error.
  if (index && index->FldsInKey() > 0) {
    const bool backquotes = Connection && Connection->ServerVersionNumber >= kBackquoteVersion;
    OrderPart.Add("ORDER BY ");
    const TIndexDescriptor& d = index->Descriptor;
    for (int i = 0; i < d.FldsInKey; ++i) {
      const int fieldNumber = d.KeyFieldNumbers[i];
      // Field numbers are 1-based and result columns 0-based. A held result supplies the column
      // names as the server reports them.
      const TMysqlField* column = Result ? Result->FieldAt(fieldNumber - 1) : nullptr;
      const std::string name = column ? column->name : FieldAt(fieldNumber).FieldName();
      std::string item = backquotes ? QuoteIdentifier(name) : name;
      if (index->Descending()) item += " DESC";
      // Each key column is a separate line, and BuildSelectText joins the lines with spaces. A
      // descending two-column key (a, b) becomes "ORDER BY `a` DESC, `b` DESC".
      if (i + 1 < d.FldsInKey) item += ",";
      OrderPart.Add(item);
    }
  }
  // Recorded even for a missing or keyless index, so asking for the same number again does not
  // requery.
  OrderIndexNo = static_cast<std::int16_t>(number);
  Requery();
}

bool TNativeDataSet::OpenOrdered() {
  // Returning false tells Open to run its own Execute. Otherwise SwitchToIndex's Requery executes
  // the ordered select.
  if (LoadIndexes() == 0) return false;
  if (DefaultIndexNo == 0) DefaultIndexNo = 1;
  SwitchToIndex(IndexName, 0);
  return true;
}

void TNativeDataSet::SelectDefaultIndex() {
  // Only chooses CurrentIndex and never reorders; an order already in place is kept.
  if (OrderIndexNo != 0) return;
  if (DefaultIndexNo == 0 && LoadIndexes() == 0) return;
  // When DefaultIndexNo was set, the check above skipped loading and this call does it. Otherwise
  // it returns the count the check already loaded.
  LoadIndexes();
  if (const TmySQLIndex* index = Indexes.Index(std::max<int>(DefaultIndexNo, 1))) CurrentIndex = index->Descriptor;
}
