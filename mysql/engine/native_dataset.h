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
#include "mysql/engine/engine_errors.h"
#include "mysql/engine/field_descriptors.h"
#include "mysql/engine/index_descriptors.h"
#include "mysql/engine/open_cursors.h"
#include "mysql/engine/param_substitution.h"
#include "mysql/engine/record_filter.h"
#include "mysql/monitor/monitored_objects.h"
#include "platform/message_pump.h"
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
  virtual void GetNextRecord(int lock, std::uint8_t* record, TRecordProperties* properties);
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
  // A new inactive filter: a callback, or an expression block given by its address.
  TmySQLFilter* AddFilter(void* clientData, TFilterCallback callback, const void* expression);
  // nullptr stands for every filter; ActivateFilter raises 10050 for a filter not attached here.
  void DropFilter(TmySQLFilter* filter);
  void ActivateFilter(TmySQLFilter* filter);
  void DeactivateFilter(TmySQLFilter* filter);
  // True while no filter is active; otherwise whether every active filter keeps the record.
  bool PassesFilters(std::uint8_t* record);

  // --- Indexes, ordering, ranges and key lookup ---
  // Reads the table's indexes once; later calls return the count.
  int LoadIndexes();
  // 0 for statement cursors.
  int IndexCount();
  // 0 stands for the index of the current ordering (or 1). 10764 for statement cursors and
  // tables without indexes, 9997 beyond the list.
  void GetIndexDescriptor(int number, TIndexDescriptor& descriptor);
  // Descriptors 1 .. IndexCount() into consecutive slots.
  void GetIndexDescriptors(TIndexDescriptor* descriptors);
  // Orders the rows by the named index (exact name), or with an empty name by the default
  // index or else by number; re-runs the query when the order changes.
  void SwitchToIndex(std::string_view indexName, int indexNumber);
  // Restricts the rows to a key range of the current index; the bounds are key buffers
  // (keyBuffers) or record buffers.
  void SetRange(bool keyBuffers, int lowFieldCount, bool lowInclusive, const std::uint8_t* low,
                int highFieldCount, bool highInclusive, const std::uint8_t* high);
  void ResetRange();
  // The current index's key of a record (CurrentRecord when record is nullptr) into key,
  // which must hold KeyLen bytes.
  void ExtractKey(std::uint8_t* record, std::uint8_t* key);
  // Positions on the first held row matching the key values; 8710 when none does.
  void SetToKey(bool keyBuffer, int fieldCount, bool exact, const std::uint8_t* buffer);
  // Sorts the held rows by a list such as "name DESC, id"; empty text removes the sort.
  void SetSortFieldNames(std::string_view text);
  // A new table cursor on the same table and index, owned by the connection.
  TNativeDataSet* CloneCursor();
  // Positions target on source's row unless source is a clone.
  static void SetToCursor(TNativeDataSet* target, TNativeDataSet& source);

  // --- Editing ---
  void InsertRecord(int lock, std::uint8_t* record);
  void AppendRecord(std::uint8_t* record) { InsertRecord(0, record); }
  void ModifyRecord(std::uint8_t* oldRecord, std::uint8_t* newRecord);
  void DeleteRecord(std::uint8_t* record);
  // Whether the rows can be written back: a table cursor, or a statement over one table
  // that has a primary or unique index.
  bool IsUpdatable();
  // The text with its :name parameters replaced by literals becomes StatementText.
  void SubstituteParams(const TSQLParams& params, std::string_view text);
  // The WHERE conditions that identify a record's row; empty when none can be formed.
  std::string WhereConditions(std::uint8_t* record);
  // The table the edits write to, backquoted where the server takes backquotes.
  std::string TargetTable();
  // A column as the edits name it, after OnGetSQLFldName.
  std::string SQLFieldName(const TmySQLField& field);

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
  TFilterList Filters;
  // Mirrors Filters.FiltersActive(), kept by the filter operations.
  bool FiltersActive = false;
  bool NoRefresh = false;
  std::int32_t OpenMode = omReadWrite;
  TmySQLFields Fields;
  TmySQLIndexes Indexes;
  TIndexDescriptor CurrentIndex{};
  std::int16_t OrderIndexNo = 0;
  std::int16_t DefaultIndexNo = 0;
  bool RangeActive = false;
  TNativeConnect* Connection = nullptr;
  bool Opened = false;
  std::int32_t RowsAffected = 0;
  // The server's insert id after the last INSERT.
  std::uint64_t LastInsertId = 0;
  // The text of the last INSERT, UPDATE or DELETE sent.
  std::string LastChangeText;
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
  // By default the host's own hook, so a windowed program repaints during long counts.
  std::function<void()> ProcessMessages = ProcessPendingMessages;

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
  // Indexes, ordering and lookups.
  std::string IndexTableName();
  void SetOrder(int number);
  bool HasCurrentIndex() const { return CurrentIndex.IndexNumber != 0; }
  // The value texts of a record's or key buffer's first count key fields, for lookups.
  std::vector<std::string> KeyValueTexts(const TIndexDescriptor& index, int count, bool keyBuffer,
                                         const std::uint8_t* buffer);
  // The first held row whose columns match the texts; -1 when none.
  std::int64_t MatchRow(const std::vector<int>& fieldNumbers, const std::vector<std::string>& texts, bool exact);
  // Editing.
  bool FieldAllowed(const TmySQLField& field);
  // Number of the first primary, else first unique index; 0 when none.
  int KeyIndexNumber();
  // The key index that identifies record's row: KeyIndexNumber(), or 0 when one of its key
  // columns is null in the record (unless it is the auto-increment column and insertId is set).
  int IdentifyingKeyIndex(std::uint8_t* record, std::uint64_t insertId = 0);
  // The key index's columns; with 0, every comparable field.
  std::vector<int> KeyFieldNumbers(int keyIndexNumber);
  // Whether every column of the result comes from its table under one name.
  bool SingleSourceAlias() const;
  // 10763 for a statement cursor whose rows join a table with itself.
  void CheckSingleSourceAlias() const;
  // The rows the last UPDATE matched; nothing when the server did not say.
  std::optional<std::int64_t> RowsMatchedByUpdate() const;
  // Re-runs the query after a change; a failure leaves the cursor closed and unpositioned.
  bool RequeryAfterChange();
  // Sends an INSERT, UPDATE or DELETE; RowsAffected on success; a failure raises.
  void SendChange(const std::string& text, bool traceToMonitor);
  void RequeryKeepingStatementFlag();
  bool RelocateRecord(int keyIndexNumber, std::uint8_t* record, std::uint64_t insertId);
  void CheckRecordLayout();
  void BuildFieldDescriptors();
  // The column listing of the table a column comes from, for its ENUM members and default.
  std::optional<TColumnListing> ListColumn(const TMysqlField& column);

  // Raises the pending client error, else endOfData, when no result set is held.
  void CheckHeldResult(TEngineResult endOfData);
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
