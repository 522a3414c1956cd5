// TmySQLEngine: the handle-based entry point of the access engine for the data-access
// components. Every operation returns a TEngineResult and keeps the native error number
// and text of the last failure; engine exceptions never leave it.
//
// A database handle is a TNativeConnect, a cursor or statement handle a TNativeDataSet.
// Database handles are checked (a missing one gives engInvalidHandle); cursor handles are
// trusted to be ones the engine returned and that are still open, except that a missing
// one gives engInvalidHandle too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "mysql/engine/connect_options.h"
#include "mysql/engine/containers.h"
#include "mysql/engine/cursor_properties.h"
#include "mysql/engine/engine_errors.h"
#include "mysql/engine/field_descriptors.h"
#include "mysql/engine/native_connect.h"
#include "mysql/engine/index_descriptors.h"
#include "mysql/engine/native_dataset.h"
#include "mysql/engine/param_substitution.h"
#include "mysql/engine/record_filter.h"
#include "platform/string_list.h"

// Property numbers; only their low 16 bits are looked at.
inline constexpr std::uint32_t kPropertyVersion = 0;         // get: the number 23
inline constexpr std::uint32_t kPropertyReserved5 = 5;       // get: 0
inline constexpr std::uint32_t kPropertyFieldCount = 15;     // get: fields of the cursor
inline constexpr std::uint32_t kPropertyRowsAffected = 20;   // get: rows of the last change; set: after-change state
inline constexpr std::uint32_t kPropertyNoRefresh = 23;      // get/set: no re-query after changes
inline constexpr std::uint32_t kPropertyOpenMode = 33;       // set: 1 read/write, else read-only

class TmySQLEngine : public TBaseObject {
 public:
  explicit TmySQLEngine(TContainer* owner = nullptr) : TBaseObject(owner) {}

  // Raises engInvalidHandle for a missing handle; otherwise it becomes CurrentHandle.
  void SetCurrentHandle(TNativeConnect* handle);

  // --- Connection ---
  // Creates, configures and connects a connection; on failure nothing is left behind.
  TEngineResult OpenDatabase(TConnectOptions options, const TStringList& params, TNativeConnect*& database);
  // Frees the connection with the table cursors still open on it; their handles die with it.
  TEngineResult CloseDatabase(TNativeConnect*& database);
  TEngineResult ExecuteDirect(TNativeConnect* database, std::string_view sql, std::int64_t& rowsAffected);
  // transaction becomes the database handle, only when a transaction was started.
  TEngineResult BeginTransaction(TNativeConnect* database, std::int32_t isolation, TNativeConnect*& transaction);
  // rollback 0 commits, anything else rolls back.
  TEngineResult EndTransaction(TNativeConnect* database, std::int32_t rollback);
  TEngineResult GetTransactionInfo(TNativeConnect* database, TTransactionInfo& info);
  TEngineResult GetCharacterSet(TNativeConnect* database, std::int32_t& charsetId);
  TEngineResult CheckTableExists(TNativeConnect* database, std::string_view tableName);
  // A table's field or index descriptors as a list cursor, one descriptor a record; freed
  // with CloseCursor.
  TEngineResult OpenFieldList(TNativeConnect* database, std::string_view tableName, TNativeDataSet*& list);
  TEngineResult OpenIndexList(TNativeConnect* database, std::string_view tableName, TNativeDataSet*& list);

  // --- Tables and statements ---
  // A limit below 0 means every row.
  TEngineResult OpenTable(TNativeConnect* database, std::string_view tableName, std::string_view indexName,
                          std::int32_t offset, std::int32_t limit, TNativeDataSet*& cursor);
  TEngineResult AllocateStatement(TNativeConnect* database, TNativeDataSet*& statement);
  TEngineResult PrepareStatement(TNativeDataSet* statement, std::string_view sql);
  // The statement's text becomes sql with its :name parameters replaced by literals.
  TEngineResult SetStatementParams(TNativeDataSet* statement, const TSQLParams& params, std::string_view sql);
  // cursor nullptr: runs the statement without a result set. Otherwise *cursor becomes the
  // statement itself when it produced rows, nullptr when it did not.
  TEngineResult ExecuteStatement(TNativeDataSet* statement, TNativeDataSet** cursor);
  TEngineResult FreeStatement(TNativeDataSet*& statement);
  // Closes and frees the cursor.
  TEngineResult CloseCursor(TNativeDataSet* cursor);

  // --- Reading and positioning ---
  TEngineResult SetToBegin(TNativeDataSet* cursor);
  TEngineResult SetToEnd(TNativeDataSet* cursor);
  // record and properties may be nullptr.
  TEngineResult GetNextRecord(TNativeDataSet* cursor, std::int32_t lock, std::uint8_t* record,
                              TRecordProperties* properties);
  // Running off the start always answers engAtBeginOfTable.
  TEngineResult GetPriorRecord(TNativeDataSet* cursor, std::int32_t lock, std::uint8_t* record,
                               TRecordProperties* properties);
  TEngineResult GetRecord(TNativeDataSet* cursor, std::int32_t lock, std::uint8_t* record,
                          TRecordProperties* properties);
  TEngineResult GetBookmark(TNativeDataSet* cursor, std::uint8_t* bookmark);
  TEngineResult SetToBookmark(TNativeDataSet* cursor, const std::uint8_t* bookmark);
  // result: -1, 0 or 1.
  TEngineResult CompareBookmarks(TNativeDataSet* cursor, const std::uint8_t* first, const std::uint8_t* second,
                                 std::int32_t& result);
  TEngineResult SetToRecordNumber(TNativeDataSet* cursor, std::int64_t recordNumber);
  TEngineResult GetRecordCount(TNativeDataSet* cursor, std::int64_t& count);
  TEngineResult ForceReread(TNativeDataSet* cursor);
  TEngineResult ForceRecordReread(TNativeDataSet* cursor, std::uint8_t* record);
  // Reads up to count records into consecutive record buffers; count comes back as the
  // number read and the failure that ended the block (usually engAtEndOfTable) is the result.
  TEngineResult ReadBlock(TNativeDataSet* cursor, std::int32_t& count, std::uint8_t* buffer);
  // Positions target on source's row, unless source is a clone.
  TEngineResult SetToCursor(TNativeDataSet* target, TNativeDataSet* source);
  TEngineResult CloneCursor(TNativeDataSet* cursor, TNativeDataSet*& clone);

  // --- Record buffers and fields ---
  TEngineResult InitRecord(TNativeDataSet* cursor, std::uint8_t* record);
  // value nullptr asks only whether the field is blank.
  TEngineResult GetField(TNativeDataSet* cursor, std::int32_t fieldNumber, std::uint8_t* record, void* value,
                         bool& isBlank);
  // value nullptr makes the field null.
  TEngineResult PutField(TNativeDataSet* cursor, std::int32_t fieldNumber, std::uint8_t* record, const void* value);
  // Called before a record buffer is freed.
  TEngineResult ForgetRecordBuffer(TNativeDataSet* cursor, const std::uint8_t* record);
  TEngineResult ReleaseRecordLock(TNativeDataSet* cursor);
  TEngineResult GetCursorProperties(TNativeDataSet* cursor, TCursorProperties& properties);
  // descriptors must hold FieldCount entries.
  TEngineResult GetFieldDescriptors(TNativeDataSet* cursor, TFieldDescriptor* descriptors);
  TEngineResult GetValidityCheck(TNativeDataSet* cursor, std::int32_t fieldNumber, TValidityCheck& check);

  // --- BLOBs ---
  TEngineResult OpenBlob(TNativeDataSet* cursor, std::uint8_t* record, std::int32_t fieldNumber);
  TEngineResult GetBlobSize(TNativeDataSet* cursor, std::uint8_t* record, std::int32_t fieldNumber,
                            std::uint32_t& size);
  TEngineResult GetBlob(TNativeDataSet* cursor, std::uint8_t* record, std::int32_t fieldNumber, std::uint32_t offset,
                        std::int32_t length, void* buffer, std::uint32_t& bytesRead);
  TEngineResult PutBlob(TNativeDataSet* cursor, std::uint8_t* record, std::int32_t fieldNumber, std::uint32_t offset,
                        std::uint32_t length, const void* buffer);
  TEngineResult TruncateBlob(TNativeDataSet* cursor, std::uint8_t* record, std::int32_t fieldNumber,
                             std::uint32_t length);
  TEngineResult FreeBlob(TNativeDataSet* cursor, std::uint8_t* record, std::int32_t fieldNumber);

  // --- Editing ---
  TEngineResult InsertRecord(TNativeDataSet* cursor, std::int32_t lock, std::uint8_t* record);
  TEngineResult AppendRecord(TNativeDataSet* cursor, std::uint8_t* record);
  TEngineResult ModifyRecord(TNativeDataSet* cursor, std::uint8_t* oldRecord, std::uint8_t* newRecord);
  TEngineResult DeleteRecord(TNativeDataSet* cursor, std::uint8_t* record);

  // --- Indexes, ranges and keys ---
  TEngineResult SwitchToIndex(TNativeDataSet* cursor, std::string_view indexName, std::int32_t indexNumber);
  TEngineResult GetIndexDescriptor(TNativeDataSet* cursor, std::int32_t indexNumber, TIndexDescriptor& descriptor);
  // descriptors must hold IndexCount entries.
  TEngineResult GetIndexDescriptors(TNativeDataSet* cursor, TIndexDescriptor* descriptors);
  // Bounds are key buffers (keyBuffers) or record buffers; a missing bound is open.
  TEngineResult SetRange(TNativeDataSet* cursor, bool keyBuffers, std::int32_t lowFieldCount, bool lowInclusive,
                         const std::uint8_t* low, std::int32_t highFieldCount, bool highInclusive,
                         const std::uint8_t* high);
  TEngineResult ResetRange(TNativeDataSet* cursor);
  // record nullptr: the cursor's current record.
  TEngineResult ExtractKey(TNativeDataSet* cursor, std::uint8_t* record, std::uint8_t* key);
  TEngineResult SetToKey(TNativeDataSet* cursor, bool keyBuffer, std::int32_t fieldCount, bool exact,
                         const std::uint8_t* buffer);

  // --- Filters ---
  // A new inactive filter with a callback or an expression block (either may be missing).
  TEngineResult AddFilter(TNativeDataSet* cursor, void* dataSet, TFilterCallback callback, const void* expression,
                          TmySQLFilter*& filter);
  // filter nullptr stands for every filter of the cursor.
  TEngineResult DropFilter(TNativeDataSet* cursor, TmySQLFilter* filter);
  TEngineResult ActivateFilter(TNativeDataSet* cursor, TmySQLFilter* filter);
  TEngineResult DeactivateFilter(TNativeDataSet* cursor, TmySQLFilter* filter);

  // --- Properties ---
  // length is set to 0 first. A missing handle or value buffer, or a capacity too small for
  // the value, answers engInvalidParameter without touching the last-error fields.
  TEngineResult GetProperty(TNativeDataSet* handle, std::uint32_t property, void* value, std::uint32_t capacity,
                            std::uint32_t& length);
  // Unknown numbers are accepted and ignored; a missing handle answers engInvalidParameter.
  TEngineResult SetProperty(TNativeDataSet* handle, std::uint32_t property, std::int64_t value);
  // The 4-byte value, or 0 when GetProperty fails.
  std::int32_t GetIntProperty(TNativeDataSet* handle, std::uint32_t property);
  // Passes the absolute value, so the components' true (-1) arrives as 1.
  bool SetIntProperty(TNativeDataSet* handle, std::uint32_t property, std::int32_t value);

  TNativeConnect* CurrentHandle = nullptr;
  // LastNativeError and LastErrorText of the last failed call; successes leave them.
  TEngineLastError LastError;
  // Given to every connection opened from now on.
  bool MultiThreaded = false;
  std::string SSLKey, SSLCert;

 private:
  // Runs work, answering 0, or the code of the engine exception it raised.
  template <typename Work>
  TEngineResult Run(Work&& work);
  // Makes the database current (engInvalidHandle when missing), then runs work.
  template <typename Work>
  TEngineResult RunOnDatabase(TNativeConnect* database, Work&& work);
};

template <typename Work>
TEngineResult TmySQLEngine::Run(Work&& work) {
  try {
    work();
    return engOK;
  } catch (...) {
    return ExceptionToResult(LastError);
  }
}

template <typename Work>
TEngineResult TmySQLEngine::RunOnDatabase(TNativeConnect* database, Work&& work) {
  return Run([&] {
    SetCurrentHandle(database);
    work();
  });
}

// The cursor behind a handle; engInvalidHandle when the handle is missing.
TNativeDataSet& CursorOf(TNativeDataSet* handle);
