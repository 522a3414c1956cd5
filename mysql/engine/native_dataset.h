// TNativeDataSet: the engine's cursor. It runs one SELECT (built from a table name, or
// given as SQL text), holds the whole result in memory, describes its columns as field
// descriptors and copies the current row into caller-owned record buffers.
//
// Record buffer: per field a presence byte and FieldLength value bytes (RecordSize bytes
// in all), then an 8-byte null/changed slot per field, one spare byte, and the 8-byte
// bookmark at BookmarkOffset.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mysql/client/mysql_result.h"
#include "mysql/engine/blob_copies.h"
#include "mysql/engine/containers.h"
#include "mysql/engine/cursor_properties.h"
#include "mysql/engine/field_descriptors.h"
#include "mysql/engine/open_cursors.h"
#include "mysql/monitor/monitored_objects.h"
#include "platform/string_list.h"

class TNativeConnect;
class TNativeDataSet;

// Position states.
enum TPositionState : std::int32_t {
  psUnpositioned = 0,
  psOnRow = 1,
  psBeforeFirst = 2,
  psAfterLast = 3,
  psAfterChange = 4,
};

enum TMoveDirection : std::int32_t { mdForward = 1, mdBackward = 2 };

enum TOpenMode : std::int32_t { omReadWrite = 0, omReadOnly = 1 };

// Event slots the dataset component fills before every post.
using TGetSQLFldNameEvent = std::function<void(TNativeDataSet& sender, std::string& fieldName)>;
using TCheckSQLFieldEvent = std::function<void(TNativeDataSet& sender, const std::string& fieldName, bool& allow)>;

class TNativeDataSet : public TOpenCursor, public TMonitoredDataSet {
 public:
  // Registers itself in owner (the connection's open-cursor list) when one is given; it
  // stays there until freed, so the connection frees it if it outlives the connection.
  TNativeDataSet(TNativeConnect* connection, std::string_view tableName, std::string_view indexName,
                 std::int32_t offset, std::int32_t limit, TContainer* owner);
  ~TNativeDataSet() override;

  // --- Opening and executing ---
  void Open();
  // Frees the result; the field descriptors stay.
  void Close();
  // Close, execute again, apply the local sort.
  void Requery();
  // Runs StatementText without keeping a cursor: every result is read and freed.
  void ExecuteStatement();
  // A different text describes different columns: the descriptors are built anew.
  void SetStatementText(std::string_view text);
  // The 0-based result set that becomes the cursor's rows.
  void SetMultiResultsetNo(std::int32_t number) { MultiResultsetNo = number; }
  std::int32_t GetResultSetCount() const { return ResultSetCount; }
  // The SELECT the cursor builds from its parts, each item followed by one space.
  std::string BuildSelectText() const;

  // --- Descriptors and records ---
  // Builds the descriptors from the current result when none exist yet.
  void EnsureFieldDescriptors();
  // Field n (1-based), building the descriptors first; 10003 outside the columns.
  TmySQLField& FieldAt(int number);
  int FieldCount();
  virtual std::int32_t RecordSize();
  virtual std::int32_t RecordBufferSize();
  std::int32_t BookmarkOffset();
  void GetCursorProperties(TCursorProperties& properties);
  // Copies every field descriptor, in order, into descriptors (FieldCount() entries).
  void GetFieldDescriptors(TFieldDescriptor* descriptors);
  void GetValidityCheck(int fieldNumber, TValidityCheck& check);
  // Zeroes the buffer, marks every field null and unchanged, and makes it CurrentRecord.
  void InitRecord(std::uint8_t* record);
  // value may be nullptr to ask only whether the field is blank; otherwise it must hold
  // the field's FieldLength bytes.
  void GetField(int fieldNumber, std::uint8_t* record, void* value, bool& isBlank);
  // value nullptr makes the field null.
  void PutField(int fieldNumber, std::uint8_t* record, const void* value);

  // --- Navigation ---
  void GetNextRecord(int lock, std::uint8_t* record, TRecordProperties* properties);
  void GetPriorRecord(int lock, std::uint8_t* record, TRecordProperties* properties);
  void GetRecord(int lock, std::uint8_t* record, TRecordProperties* properties);
  void GetBookmark(std::uint8_t* bookmark) const;
  virtual void SetToBookmark(const std::uint8_t* bookmark);
  int CompareBookmarks(const std::uint8_t* first, const std::uint8_t* second) const;
  void SetToRecordNumber(std::int64_t recordNumber);
  virtual void SetToBegin();
  void SetToEnd();
  virtual std::int64_t GetRecordCount();
  void ForceReread();
  void ForceRecordReread(std::uint8_t* record);
  // Reads up to count records into consecutive buffers; count comes back as the number
  // read. An error (typically 8706) still leaves count set.
  void ReadBlock(std::int32_t& count, std::uint8_t* buffer);
  void ReleaseRecordLock() { RecordHeld = false; }

  // --- BLOBs ---
  void OpenBlob(int fieldNumber, std::uint8_t* record);
  std::uint32_t GetBlobSize(int fieldNumber, std::uint8_t* record);
  std::uint32_t GetBlob(int fieldNumber, std::uint8_t* record, std::uint32_t offset, std::int32_t length,
                        void* buffer);
  void PutBlob(int fieldNumber, std::uint8_t* record, std::uint32_t offset, std::uint32_t length,
               const void* buffer);
  void TruncateBlob(int fieldNumber, std::uint8_t* record, std::uint32_t length);
  void FreeBlob(int fieldNumber, std::uint8_t* record);
  // The record's private copy of a BLOB field, or nullptr when it has none.
  const std::vector<std::uint8_t>* BlobCopy(int fieldNumber, std::uint8_t* record);

  // --- Record filters ---
  // True while no filter is active; otherwise whether every active filter keeps the record.
  bool PassesFilters(std::uint8_t* record);

  // --- Monitoring ---
  const TMonitoredConnection& MonitorConnection() const override;
  std::string MonitorStatementText() const override { return StatementText; }
  std::string MonitorTableName() const override { return TableName; }
  std::int64_t MonitorRowNumber() const override { return Result ? Result->RecNo() : -1; }
  std::string_view CursorTableName() const override { return TableName; }

  std::string TableName;
  std::string IndexName;
  std::unique_ptr<TMysqlResult> Result;
  bool Executed = false;
  TContainer Filters;
  bool FiltersActive = false;
  bool NoRefresh = false;
  std::int32_t OpenMode = omReadWrite;
  TmySQLFields Fields;
  std::int16_t OrderIndexNo = 0;
  std::int16_t DefaultIndexNo = 0;
  bool RangeActive = false;
  TNativeConnect* Connection = nullptr;
  bool Opened = false;
  std::int32_t RowsAffected = 0;
  std::int32_t PositionState = psUnpositioned;
  std::int32_t Direction = mdForward;
  std::uint8_t* CurrentRecord = nullptr;
  bool RecordHeld = false;
  bool RereadPending = false;
  TStringList SelectPart, RangePart, OrderPart, LimitPart;
  std::int32_t Limit = -1;
  std::int32_t Offset = 0;
  TNativeDataSet* LinkedCursor = nullptr;
  TContainer* Owner = nullptr;
  TGetSQLFldNameEvent OnGetSQLFldName;
  TCheckSQLFieldEvent OnCheckSQLField;
  std::string StatementText;
  bool IsStatement = false;
  std::vector<int> SortFields;
  std::vector<bool> SortDescending;
  std::int32_t MultiResultsetNo = 0;
  std::int32_t ResultSetCount = 0;
  std::int32_t LastRowIndex = 0;
  // The text of the last execution.
  std::string ExecutedText;
  // Lets the host process pending window messages during long walks (the filtered count).
  std::function<void()> ProcessMessages;

 protected:
  // Primitive moves over the stored result; each fills CurrentRecord when set.
  virtual void MoveFirst();
  void MoveLast();
  void MoveNext();
  void MovePrior();
  void Seek(std::int64_t rowIndex);

 private:
  void Execute();
  // Loads the index list and orders by the requested index; false when the table has
  // no indexes (nothing was executed then).
  bool OpenOrdered();
  // After re-executing an opened cursor, makes the default index current.
  void SelectDefaultIndex();
  // Applies the local sort of SortFields, when one is set.
  void ApplyLocalSort();
  void WriteBackNativeTypes();
  void CheckRecordLayout();
  void BuildFieldDescriptors();
  // The column listing of the table a column comes from, for its ENUM members and default.
  std::optional<TColumnListing> ListColumn(const TMysqlField& column);

  // Fills CurrentRecord from the current row and writes its bookmark.
  void FillCurrentRecord();
  void AfterMove(bool traceFetch);
  void SkipFilteredRows(std::uint8_t* record);
  void SetRecordProperties(TRecordProperties* properties) const;
  void ReadCurrentRow(int lock, std::uint8_t* record, TRecordProperties* properties);
  TmySQLField& BlobField(int fieldNumber, std::uint8_t* record);
  std::uint32_t BlobHandle(const TmySQLField& field) const;
  void CheckRecord(const std::uint8_t* record) const;

  std::int32_t RecordSizeCache = -1;
  TBlobCopies BlobCopies;
  // Column listings fetched while building descriptors, by table.
  std::vector<std::pair<std::string, std::unique_ptr<TMysqlResult>>> columnListings_;
};
