// TDataSet, the base of every dataset: its states, opening and closing, the ring of record
// buffers that data-aware controls look at, navigation, editing with the Before/After events,
// bookmarks, field objects and definitions, and the plumbing for filters.
//
// Record buffers. A descendant allocates fixed-size buffers (AllocRecordBuffer) and fills them
// on request (GetRecord with gmCurrent/gmNext/gmPrior). The dataset keeps BufferCount()
// buffers plus one spare in a list; the first recordCount_ hold consecutive records, and the
// active one (activeRecord_) is the current record. currentRecord_ is the buffer the
// descendant's cursor stands on (-1: unknown); UpdateCursorPos() puts the cursor back on the
// active record before an operation that needs it. BufferCount() is the largest buffer count
// any attached data link asks for (a grid asks for its visible rows), at least 1.
//
// States: dsInactive --Open--> dsBrowse --Edit--> dsEdit --Post/Cancel--> dsBrowse
//                                       --Insert/Append--> dsInsert --Post/Cancel--> dsBrowse
//         any --Close--> dsInactive. dsCalcFields, dsFilter and the like are entered only
//         for a moment with SetTempState/RestoreState. A failed Post leaves dsEdit/dsInsert
//         and the typed values as they were.
//
// Descendants that own a cursor must call Close() in their own destructor: the base
// destructor can no longer reach their hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/db_types.h"
#include "platform/data/field.h"
#include "platform/data/field_defs.h"
#include "platform/data/stream.h"
#include "platform/object.h"
#include "platform/variant.h"

class TDataSource;
class TDataSet;

using TDataSetNotifyEvent = std::function<void(TDataSet& dataSet)>;
// The handler may set action to daRetry (run the operation again) or daAbort (silent abort).
using TDataSetErrorEvent = std::function<void(TDataSet& dataSet, EDatabaseError& error, TDataAction& action)>;
using TFilterRecordEvent = std::function<void(TDataSet& dataSet, bool& accept)>;

class TDataSet : public TObject {
 public:
  TDataSet();
  ~TDataSet() override;

  // The component's name; error messages of the dataset start with it.
  std::string Name;

  // --- Opening and state ---
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  bool Active() const { return state_ != dsInactive && state_ != dsOpening; }
  void SetActive(bool value);
  TDataSetState State() const { return state_; }
  bool Modified() const { return modified_; }
  virtual bool CanModify() const { return true; }

  // --- Navigation ---
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves up to distance records (negative: backwards); the number actually moved.
  int MoveBy(int distance);
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty() const { return recordCount_ == 0 && state_ != dsInsert; }
  // Re-reads the buffers around the cursor's record. rmExact raises when the record is gone;
  // rmCenter puts it in the middle of the buffers.
  void Resync(TResyncMode mode);
  void Refresh();

  // --- Editing ---
  // On an empty dataset Edit starts an insert.
  void Edit();
  void Insert();
  void Append();
  // Collects the controls' pending text (UpdateRecord) first.
  void Post();
  void Cancel();
  void Delete();
  // Posts a modified edit, cancels an unmodified one.
  void CheckBrowseMode();
  // Asks the controls to write their pending text into the fields.
  void UpdateRecord();
  void ClearFields();

  // --- Bookmarks and positions ---
  // Empty when the current record has none (empty dataset, new record).
  TBookmark GetBookmark() const;
  void GotoBookmark(const TBookmark& bookmark);
  bool BookmarkAvailable() const;
  virtual bool BookmarkValid(const TBookmark& bookmark) { return false; }
  virtual int CompareBookmarks(const TBookmark& first, const TBookmark& second) { return 0; }
  // -1 when unknown.
  virtual int RecordCount() { return -1; }
  virtual int RecNo() const { return -1; }
  virtual void SetRecNo(int value) {}

  // --- Fields ---
  TFields& Fields() { return fields_; }
  const TFields& Fields() const { return fields_; }
  int FieldCount() const { return fields_.Count(); }
  TFieldDefs& FieldDefs() { return fieldDefs_; }
  TField* FindField(std::string_view name) const { return fields_.FindField(name); }
  // Raises "Field 'x' not found".
  TField& FieldByName(std::string_view name) const;
  // The fields of a ";"-separated list, raising for a name that is not there.
  std::vector<TField*> GetFieldList(std::string_view fieldNames) const;
  // A persistent field, created before opening (or a calculated one with fkCalculated).
  template <typename F>
  F& AddField(std::string name, int size = 0, TFieldKind kind = fkData) {
    auto field = std::make_unique<F>();
    field->FieldName = std::move(name);
    if (size > 0) field->SetSize(size);
    field->FieldKind = kind;
    return static_cast<F&>(*fields_.Add(std::move(field)));
  }
  bool DefaultFields() const { return defaultFields_; }
  bool AutoCalcFields = true;

  // Reads a field of the current record into buffer (in the slot format of field.h); false
  // when it is null. buffer nullptr asks only for the null state.
  virtual bool GetFieldData(TField* field, void* buffer) = 0;
  // Writes a field of the current record; buffer nullptr stores null.
  virtual void SetFieldData(TField* field, const void* buffer) = 0;
  virtual std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) { return nullptr; }
  // Text between the workstation's code page and the data's; answers the length.
  virtual int Translate(const char* source, char* dest, int length, bool toNative);

  // --- Search and filters (completed by descendants) ---
  virtual bool Locate(std::string_view keyFields, const TVariant& keyValues, TLocateOptions options) { return false; }
  virtual TVariant Lookup(std::string_view keyFields, const TVariant& keyValues, std::string_view resultFields) {
    return TVariant::Null();
  }
  const std::string& Filter() const { return filterText_; }
  void SetFilter(const std::string& text) { SetFilterText(text); }
  bool Filtered() const { return filtered_; }
  void SetFiltered(bool value) { SetFilteredValue(value); }
  TFilterOptions FilterOptions() const { return filterOptions_; }
  void SetFilterOptions(TFilterOptions options) { SetFilterOptionsValue(options); }
  const TFilterRecordEvent& OnFilterRecord() const { return onFilterRecord_; }
  void SetOnFilterRecord(TFilterRecordEvent handler) { SetOnFilterRecordValue(std::move(handler)); }

  // --- Controls ---
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }
  // The source this dataset takes a master record from, if any.
  virtual TDataSource* GetDataSource() const { return nullptr; }
  // True when following source would make a loop: source's dataset is this one, or takes its
  // records (through its master sources) from this one.
  bool IsLinkedTo(const TDataSource* source) const;
  // Tells every data source (and so every control) about an event.
  void DataEvent(TDataEvent event, std::intptr_t info = 0);
  void DataEvent(TDataEvent event, TField* field) { DataEvent(event, reinterpret_cast<std::intptr_t>(field)); }

  // --- Buffers, as the data links see them ---
  int BufferCount() const { return bufferCount_; }
  int ActiveRecord() const { return activeRecord_; }
  // Buffers holding records (0 when the dataset is empty).
  int BufferedRecordCount() const { return recordCount_; }

  // --- Events ---
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
  TDataSetNotifyEvent OnNewRecord, OnCalcFields;
  TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;

 protected:
  // --- Hooks of the descendant ---
  virtual TRecordBuffer AllocRecordBuffer() = 0;
  virtual void FreeRecordBuffer(TRecordBuffer& buffer) = 0;
  virtual void InternalInitRecord(TRecordBuffer buffer) = 0;
  // doCheck: raise on an error instead of answering grError.
  virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual void GetBookmarkData(TRecordBuffer buffer, TBookmark& data) const = 0;
  virtual void SetBookmarkData(TRecordBuffer buffer, const TBookmark& data) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) const = 0;
  virtual void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) = 0;
  virtual void InternalGotoBookmark(const TBookmark& bookmark) = 0;
  virtual void InternalSetToRecord(TRecordBuffer buffer) = 0;
  virtual void InternalInitFieldDefs() = 0;
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() const = 0;
  virtual void InternalInsert() {}
  virtual void InternalEdit() {}
  // The base checks the required fields; descendants call it before writing.
  virtual void InternalPost();
  virtual void InternalDelete() {}
  virtual void InternalCancel() {}
  virtual void InternalRefresh() {}
  virtual void ClearCalcFields(TRecordBuffer buffer) {}
  // Runs OnNewRecord; descendants may fill values first.
  virtual void DoOnNewRecord();
  virtual void SetFilterText(const std::string& text) { filterText_ = text; }
  virtual void SetFilteredValue(bool value) { filtered_ = value; }
  virtual void SetFilterOptionsValue(TFilterOptions options) { filterOptions_ = options; }
  virtual void SetOnFilterRecordValue(TFilterRecordEvent handler) { onFilterRecord_ = std::move(handler); }
  // Called by the close path before InternalClose (descendants end key edits and the like).
  virtual void CloseCursor();
  virtual void OpenCursor();

  // --- Helpers for descendants ---
  TRecordBuffer ActiveBuffer() const;
  TRecordBuffer CalcBuffer() const { return calcBuffer_; }
  int CalcFieldsSize() const { return calcFieldsSize_; }
  void SetState(TDataSetState value);
  TDataSetState SetTempState(TDataSetState value);
  void RestoreState(TDataSetState value);
  void CheckActive() const;
  void CheckInactive() const;
  void CheckCanModify() const;
  void CheckRequiredFields();
  // The cursor no longer stands on a known buffer.
  void CursorPosChanged() { currentRecord_ = -1; }
  void UpdateCursorPos();
  // Reads the field definitions when they are out of date.
  void InitFieldDefs();
  void CreateFields();
  void DestroyFields();
  // Matches the fields to the definitions (binding) or releases them.
  void BindFields(bool binding);
  // Runs OnCalcFields for buffer in the calc-fields state.
  void CalculateFields(TRecordBuffer buffer);
  void GetCalcFields(TRecordBuffer buffer);
  void InitRecord(TRecordBuffer buffer);
  void SetModified(bool value) { modified_ = value; }
  void DoBeforeScroll() { Fire(BeforeScroll); }
  void DoAfterScroll() { Fire(AfterScroll); }
  [[noreturn]] void Error(const std::string& message) const { DatabaseError(message, Name); }

 private:
  friend class TDataSource;
  friend class TDataLink;

  void OpenDataSet();
  void CloseDataSet();
  void DoInternalOpen();
  void ClearBuffers();
  void ActivateBuffers();
  void SetBufferCount(int value);
  void UpdateBufferCount();
  void FreeBuffers();
  void MoveBuffer(int from, int to);
  bool GetNextRecord();
  bool GetPriorRecord();
  int GetNextRecords();
  int GetPriorRecords();
  void SetCurrentRecord(int index);
  void BeginInsertAppend();
  void EndInsertAppend();
  void CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent& onError);
  void Fire(const TDataSetNotifyEvent& event) {
    if (event) event(*this);
  }
  void AddDataSource(TDataSource* source);
  void RemoveDataSource(TDataSource* source);

  TDataSetState state_ = dsInactive;
  bool modified_ = false;
  bool bof_ = true, eof_ = true;
  bool defaultFields_ = false;
  bool internalOpenComplete_ = false;
  std::vector<TRecordBuffer> buffers_;  // bufferCount_ + 1 while open
  int bufferCount_ = 0;
  int recordCount_ = 0;
  int activeRecord_ = 0;
  int currentRecord_ = -1;
  TRecordBuffer calcBuffer_ = nullptr;
  int calcFieldsSize_ = 0;
  int disableCount_ = 0;
  bool stateChangedWhileDisabled_ = false;
  TDataEvent pendingEvent_ = deUpdateState;  // deUpdateState: nothing pending
  TFields fields_;
  TFieldDefs fieldDefs_;
  std::vector<TDataSource*> dataSources_;
  std::string filterText_;
  bool filtered_ = false;
  TFilterOptions filterOptions_;
  TFilterRecordEvent onFilterRecord_;
};
