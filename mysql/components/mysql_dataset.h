// TmySQLDataSet: the common base of the table and query components. It lays the framework's
// record buffers around the engine's record image, turns the engine's field descriptors into
// field definitions, fetches records, reads and writes field values, maps bookmarks, record
// numbers and editing onto the engine cursor, and keeps its database connected while it
// needs it. Descendants only say how the cursor is created.
//
// A record buffer holds, one after the other: the engine record (RecordBufferSize bytes), the
// calculated fields (a has-value byte and the value each), the record information (record
// number, update status, bookmark flag: 6 bytes) and the bookmark (BookmarkSize bytes).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mysql/engine/mysql_engine.h"
#include "platform/data/custom_connection.h"
#include "platform/data/dataset.h"

class TmySQLDatabase;
class TmySQLSQLUpdateObject;

// Veto events: they start with allow true; setting it false skips the database write.
using TPostDataEvent = std::function<void(TObject& sender, bool& allow)>;
using TmySQLGetSQLFldNameEvent = std::function<void(TObject& sender, std::string& fieldName)>;
using TmySQLCheckSQLFieldEvent = std::function<void(TObject& sender, const std::string& fieldName, bool& allow)>;
using TUpdateRecordEvent = std::function<void(TDataSet& dataSet, TUpdateKind kind, TDataAction& action)>;
using TUpdateErrorEvent =
    std::function<void(TDataSet& dataSet, EDatabaseError& error, TUpdateKind kind, TDataAction& action)>;

// Why a dataset needs its database connected.
enum TDatabaseUse : std::uint8_t {
  duCursor, duExecute, duTableExists, duFieldDefs, duIndexDefs, duProvider, duPrepared
};

// Key buffers: the lookup key, the range ends, the range in force, and a saved copy.
enum TKeyIndex : std::uint8_t { kiLookup, kiRangeStart, kiRangeEnd, kiCurRangeStart, kiCurRangeEnd, kiSave };
inline constexpr int kKeyBufferCount = 6;
// A key buffer: modified byte, exclusive byte, number of key fields in use (32 bits),
// then one engine record image.
inline constexpr std::size_t kKeyHeaderSize = 6;

// Property numbers the component sends; only the low 16 bits reach the engine.
inline constexpr std::uint32_t kCursorPropertyFieldCount = 0x5000F;
inline constexpr std::uint32_t kCursorPropertyAfterChange = 0x50014;
inline constexpr std::uint32_t kCursorPropertyUpdateMode = 0x50018;

// The engine's logical field description turned into the framework's field type.
struct TMappedFieldType {
  TFieldType type = ftUnknown;
  int size = 0;
  int precision = 0;
};
TMappedFieldType MapFieldType(const TFieldDescriptor& descriptor);

class TmySQLDataSet : public TDataSet, public TConnectionClient {
 public:
  TmySQLDataSet() = default;
  ~TmySQLDataSet() override;

  TmySQLDatabase* Database() const { return database_; }
  // Closes the dataset first.
  void SetDatabase(TmySQLDatabase* database);
  bool AutoRefresh() const { return autoRefresh_; }
  // Only while closed.
  void SetAutoRefresh(bool value);
  bool CachedUpdates() const { return cachedUpdates_; }
  void SetCachedUpdates(bool value);
  bool AllowSequenced = true;
  std::string SortFieldNames;
  TUpdateMode UpdateMode() const { return updateMode_; }
  void SetUpdateMode(TUpdateMode mode);
  std::int32_t MultiResultsetNo = 0;
  TmySQLSQLUpdateObject* UpdateObject() const { return updateObject_; }
  // Detaches the object from any other dataset first.
  void SetUpdateObject(TmySQLSQLUpdateObject* object);

  TPostDataEvent OnPosting, OnDeleting, OnInserting;
  TmySQLGetSQLFldNameEvent OnGetSQLFldName;
  TmySQLCheckSQLFieldEvent OnCheckSQLField;
  TUpdateErrorEvent OnUpdateError;
  TUpdateRecordEvent OnUpdateRecord;

  // The engine cursor (none while closed).
  TNativeDataSet* Handle() const { return cursor_; }
  // The database's engine; raises when no database is set.
  virtual TmySQLEngine& Engine() const;
  // 0 unless CachedUpdates; then the update status of the current record.
  TUpdateStatus UpdateStatus() const;

  // --- Framework overrides ---
  bool GetFieldData(TField* field, void* buffer) override;
  void SetFieldData(TField* field, const void* buffer) override;
  std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override;
  int Translate(const char* source, char* dest, int length, bool toNative) override;
  bool CanModify() const override;
  int RecordCount() override;
  int RecNo() const override;
  void SetRecNo(int value) override;
  bool BookmarkValid(const TBookmark& bookmark) override;
  int CompareBookmarks(const TBookmark& first, const TBookmark& second) override;
  void ConnectionNotify(TCustomConnection& connection, TConnectionNotice notice) override;

  // --- Used by the blob stream ---
  // The record buffer that field access reads in the current state, or nullptr.
  TRecordBuffer StateBuffer() const;
  // Refreshes the active buffer from the cursor; false for an empty dataset or a buffer that
  // holds no stored record.
  bool RefreshCurrentRecord(TRecordBuffer buffer);
  void NotifyFieldChanged(TField* field) { DataEvent(deFieldChange, field); }
  // Whole value of a blob field of the current record (no text conversion).
  std::string ReadBlobData(TField* field);
  std::size_t RecordBufferSizeForStreams() const { return recordBufferSize_; }
  // Raises EmySQLDatabaseError for a non-zero result.
  void Check(TEngineResult result) const;

 protected:
  // --- Hooks of the descendants ---
  virtual TNativeDataSet* CreateCursor() { return nullptr; }
  virtual void DestroyCursor();
  virtual void ReleaseLookupCursor() {}
  virtual TNativeDataSet* OpenLookupCursor(const std::string& fields, bool caseInsensitive) { return nullptr; }
  virtual void AfterOpenHook() {}
  virtual void CloseForDatabase() { Close(); }
  // Sets or clears a reason for needing the database; answers whether it was set before.
  bool SetDatabaseUse(TDatabaseUse reason, bool value);

  // --- Framework hooks ---
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& buffer) override;
  void InternalInitRecord(TRecordBuffer buffer) override;
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;
  void InternalFirst() override;
  void InternalLast() override;
  void GetBookmarkData(TRecordBuffer buffer, TBookmark& data) const override;
  void SetBookmarkData(TRecordBuffer buffer, const TBookmark& data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) const override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override;
  void InternalGotoBookmark(const TBookmark& bookmark) override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  void InternalInitFieldDefs() override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return cursor_ != nullptr; }
  void InternalInsert() override;
  void InternalEdit() override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalCancel() override;
  void InternalRefresh() override;
  void ClearCalcFields(TRecordBuffer buffer) override;
  void OpenCursor() override;
  void CloseCursor() override;

  // Builds field definitions from descriptors; required flags from the bit set (1-based).
  void BuildFieldDefs(const std::vector<TFieldDescriptor>& descriptors, const std::vector<bool>& required);

  // --- Key buffers (ranges) ---
  std::uint8_t* KeyBuffer(TKeyIndex index) { return keyBuffers_.empty() ? nullptr : keyBuffers_[index].data(); }
  std::uint8_t* KeyRecord(TKeyIndex index) { return KeyBuffer(index) + kKeyHeaderSize; }
  void InitKeyBuffer(TKeyIndex index);
  // The key buffer field writes go to in the set-key state.
  TKeyIndex currentKey_ = kiLookup;
  // The current index's key description.
  std::vector<int> keyFieldNumbers_;
  std::uint16_t keySize_ = 0;
  bool expressionIndex_ = false;
  bool caseInsensitiveIndex_ = false;
  void ReadKeyDescription();
  std::size_t RecordBufferSize() const { return recordBufferSize_; }

  TNativeDataSet* cursor_ = nullptr;

 private:
  std::size_t InfoOffset() const { return recordBufferSize_ + static_cast<std::size_t>(CalcFieldsSize()); }
  std::size_t BookmarkOffset() const { return InfoOffset() + 6; }
  std::size_t TotalBufferSize() const { return BookmarkOffset() + bookmarkSize_; }
  void HandCursorEvents();
  void ApplyUpdateObject(TUpdateKind kind);
  void FreeKeyBuffers();

  TmySQLDatabase* database_ = nullptr;
  bool autoRefresh_ = false;
  bool cachedUpdates_ = false;
  TUpdateMode updateMode_ = upWhereAll;
  TmySQLSQLUpdateObject* updateObject_ = nullptr;
  std::uint16_t databaseUses_ = 0;
  std::size_t recordBufferSize_ = 0;
  std::size_t bookmarkSize_ = 8;
  bool cursorCanModify_ = false;
  int recordNumbering_ = -1;
  TRecordProperties recordProperties_{};
  std::vector<std::uint8_t> editCopy_;
  std::vector<std::vector<std::uint8_t>> keyBuffers_;
  friend class TmySQLSQLUpdateObject;
};
