// TMemoryDataSet: a dataset over rows held in memory, for tests of the dataset framework and of
// data-aware controls without a server. Its fields are declared with AddColumn before Open.
// FailNextPost makes the next post raise, as a server refusing a change would.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/dataset.h"

// Each stored row is a byte image of the layout built in InternalOpen: for each field def, one
// presence byte (0 for null) followed by a fixed-size slot. Record buffers extend that image with
// the calc-field area and a RecInfo tail.
class TMemoryDataSet : public TDataSet {
 public:
  // One AddColumn call. Columns become field defs in InternalInitFieldDefs, so they must be added
  // before Open.
  struct Column {
    std::string name;
    TFieldType type;
    int size;
    bool required;
  };

  // Closing here, while the object is still a TMemoryDataSet, lets the overridden close and buffer
  // methods run.
  ~TMemoryDataSet() override { Close(); }

  void AddColumn(std::string name, TFieldType type, int size = 0, bool required = false) {
    columns_.push_back({std::move(name), type, size, required});
  }
  // Rows as text, one string per column ("\x01" for null); set through the fields' text.
  void AddRowText(const std::vector<std::string>& values) { pendingText_.push_back(values); }
  // Counts rows_ only: rows given with AddRowText are counted only once Open has loaded them.
  int StoredRowCount() const { return static_cast<int>(rows_.size()); }

  // Each flag fires once, because InternalPost and InternalDelete clear it before raising.
  bool FailNextPost = false;
  bool FailNextDelete = false;
  bool ReadOnlyData = false;
  // Counts every GetRecord call, whatever its mode or result.
  int GetRecordCalls = 0;

  bool CanModify() const override { return !ReadOnlyData; }
  int RecordCount() override { return static_cast<int>(rows_.size()); }
  // 1-based, from the row index kept in RecInfo. While calc fields are being computed, the calc
  // buffer's row is used; 0 means there is no active record.
  int RecNo() const override {
    if (State() == dsCalcFields && CalcBuffer()) return Info(CalcBuffer()).row + 1;
    TRecordBuffer b = ActiveBuffer();
    return b && BufferedRecordCount() > 0 ? Info(b).row + 1 : 0;
  }

  // Data fields (FieldNo > 0) are found through dataOffsets_, calculated fields at their Offset
  // past recordSize_. A zero presence byte means null and gives false. buffer may be null to ask
  // only whether the value is null.
  bool GetFieldData(TField* field, void* buffer) override {
    TRecordBuffer b = CurrentBuffer();
    if (!b) return false;
    std::uint8_t* slot = field->FieldNo() > 0 ? b + dataOffsets_[field->FieldNo() - 1]
                                              : b + recordSize_ + field->Offset();
    if (slot[0] == 0) return false;
    if (buffer) std::memcpy(buffer, slot + 1, static_cast<std::size_t>(field->DataSize()));
    return true;
  }

  // Validation runs before the slot is touched, so a rejected value leaves the old one in place.
  // Passing a null buffer zeroes the slot, which marks the field null.
  void SetFieldData(TField* field, const void* buffer) override {
    if (!IsWriteState(State())) Error(std::string(DataMessages::NotEditing));
    // Only data fields are checked for ReadOnly here.
    if (field->FieldNo() > 0 && field->ReadOnly) Error(FormatMessage(DataMessages::FieldReadOnly, {field->DisplayName()}));
    TRecordBuffer b = CurrentBuffer();
    field->Validate(buffer);
    std::uint8_t* slot = field->FieldNo() > 0 ? b + dataOffsets_[field->FieldNo() - 1]
                                              : b + recordSize_ + field->Offset();
    std::memset(slot, 0, static_cast<std::size_t>(field->DataSize()) + 1);
    if (buffer) {
      slot[0] = 1;
      std::memcpy(slot + 1, buffer, static_cast<std::size_t>(field->DataSize()));
    }
    // No field-change event is raised while calc fields are being computed.
    if (State() != dsCalcFields) DataEvent(deFieldChange, field);
  }

 protected:
  // Kept in each buffer after the calc area. row is the index in rows_ at fetch time; id is the
  // row's lasting id, which bookmarks use.
  struct RecInfo {
    int row;
    int id;
    TBookmarkFlag flag;
  };

  // Sized from recordSize_, so the buffer follows the layout computed by the latest InternalOpen.
  TRecordBuffer AllocRecordBuffer() override { return new std::uint8_t[BufferSize()](); }
  void FreeRecordBuffer(TRecordBuffer& buffer) override {
    delete[] buffer;
    buffer = nullptr;
  }
  // Clears only the data image; the calc area and RecInfo are left as they were.
  void InternalInitRecord(TRecordBuffer buffer) override { std::memset(buffer, 0, recordSize_); }
  // cursor_ runs from -1 (before the first row) to rows_.size() (past the last). gmNext and
  // gmPrior clamp it to those ends on EOF/BOF: with 3 rows and cursor_ 2, gmNext sets it to 3 and
  // returns grEOF. gmCurrent fails when the cursor is off the rows.
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool) override {
    ++GetRecordCalls;
    const int n = static_cast<int>(rows_.size());
    switch (mode) {
      case gmNext:
        if (cursor_ >= n - 1) {
          cursor_ = n;
          return grEOF;
        }
        ++cursor_;
        break;
      case gmPrior:
        if (cursor_ <= 0) {
          cursor_ = -1;
          return grBOF;
        }
        --cursor_;
        break;
      case gmCurrent:
        if (cursor_ < 0 || cursor_ >= n) return grError;
        break;
    }
    // The row image is copied and calc fields are cleared. RecInfo is set before GetCalcFields, so
    // RecNo inside calc code sees this row.
    std::memcpy(buffer, rows_[static_cast<std::size_t>(cursor_)].data.data(), recordSize_);
    ClearCalcFields(buffer);
    Info(buffer) = {cursor_, rows_[static_cast<std::size_t>(cursor_)].id, bfCurrent};
    GetCalcFields(buffer);
    return grOK;
  }
  // First and Last park the cursor just outside the rows, so the next gmNext or gmPrior fetches
  // the first or last row.
  void InternalFirst() override { cursor_ = -1; }
  void InternalLast() override { cursor_ = static_cast<int>(rows_.size()); }
  // A bookmark is the row's 4-byte id in native byte order, so it stays valid when rows are
  // inserted or deleted before it.
  void GetBookmarkData(TRecordBuffer buffer, TBookmark& data) const override {
    const int id = Info(buffer).id;
    data.assign(reinterpret_cast<const std::uint8_t*>(&id), reinterpret_cast<const std::uint8_t*>(&id) + 4);
  }
  void SetBookmarkData(TRecordBuffer buffer, const TBookmark& data) override {
    // Bookmarks of any other size are ignored.
    if (data.size() == 4) std::memcpy(&Info(buffer).id, data.data(), 4);
  }
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) const override { return Info(buffer).flag; }
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override { Info(buffer).flag = flag; }
  // Linear search by id. An id that is no longer present raises RecordNotFound.
  void InternalGotoBookmark(const TBookmark& bookmark) override {
    int id = 0;
    std::memcpy(&id, bookmark.data(), 4);
    for (std::size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i].id == id) {
        cursor_ = static_cast<int>(i);
        return;
      }
    Error(std::string(DataMessages::RecordNotFound));
  }
  void InternalSetToRecord(TRecordBuffer buffer) override {
    TBookmark b;
    GetBookmarkData(buffer, b);
    InternalGotoBookmark(b);
  }
  // Rebuilt from columns_ each time, in AddColumn order, so field number i+1 is columns_[i].
  void InternalInitFieldDefs() override {
    FieldDefs().Clear();
    for (const Column& c : columns_) FieldDefs().Add(c.name, c.type, c.size, c.required);
  }
  // Offsets follow the field defs in order. For example, String(10) then Integer gives slots of
  // 1+11 and 1+4 bytes, offsets 0 and 12, and recordSize_ 17. Pending rows are loaded last because
  // StoreText needs the bound fields and the offsets.
  void InternalOpen() override {
    InitFieldDefs();
    if (DefaultFields()) CreateFields();
    BindFields(true);
    dataOffsets_.clear();
    recordSize_ = 0;
    for (int i = 0; i < FieldDefs().Count(); ++i) {
      dataOffsets_.push_back(recordSize_);
      recordSize_ += SlotSize(FieldDefs()[i]) + 1;
    }
    open_ = true;
    cursor_ = -1;
    LoadPendingRows();
  }
  // rows_ and nextId_ are kept, so reopening shows the same rows.
  void InternalClose() override {
    BindFields(false);
    DestroyFields();
    open_ = false;
  }
  bool IsCursorOpen() const override { return open_; }
  // The base post runs first, then the one-shot failure, so a refused post leaves rows_ untouched.
  // Edit overwrites the row at cursor_. An insert goes before the cursor row, or at the end when
  // the buffer is flagged bfEOF or the cursor is off the rows; the cursor then moves to the new
  // row.
  void InternalPost() override {
    TDataSet::InternalPost();
    if (FailNextPost) {
      FailNextPost = false;
      Error("Server refused the change");
    }
    TRecordBuffer b = ActiveBuffer();
    if (State() == dsEdit) {
      std::memcpy(rows_[static_cast<std::size_t>(cursor_)].data.data(), b, recordSize_);
    } else {
      // nextId_ only grows, so ids are never reused after deletes.
      Row row{nextId_++, std::vector<std::uint8_t>(b, b + recordSize_)};
      int at = cursor_;
      if (GetBookmarkFlag(b) == bfEOF || at < 0 || at > static_cast<int>(rows_.size()))
        at = static_cast<int>(rows_.size());
      rows_.insert(rows_.begin() + at, std::move(row));
      cursor_ = at;
    }
  }
  // After erasing, the cursor keeps its index, which now holds the following row, or moves back to
  // the new last row. Deleting the only row leaves it at -1.
  void InternalDelete() override {
    if (FailNextDelete) {
      FailNextDelete = false;
      Error("Server refused the delete");
    }
    rows_.erase(rows_.begin() + cursor_);
    if (cursor_ >= static_cast<int>(rows_.size())) cursor_ = static_cast<int>(rows_.size()) - 1;
  }
  // Zeroes only the calc area, which starts at recordSize_.
  void ClearCalcFields(TRecordBuffer buffer) override {
    std::memset(buffer + recordSize_, 0, static_cast<std::size_t>(CalcFieldsSize()));
  }

 private:
  struct Row {
    int id;
    std::vector<std::uint8_t> data;
  };

  // Bytes per value, not counting the presence byte. Strings get Size plus one terminator byte;
  // types not listed get 8.
  static int SlotSize(const TFieldDef& def) {
    switch (def.DataType) {
      case ftString: return def.Size + 1;
      case ftSmallint:
      case ftWord:
      case ftBoolean: return 2;
      case ftInteger:
      case ftAutoInc:
      case ftDate:
      case ftTime: return 4;
      default: return 8;
    }
  }
  // Layout of every record buffer: data image, calc-field area, then RecInfo.
  std::size_t BufferSize() const { return recordSize_ + static_cast<std::size_t>(CalcFieldsSize()) + sizeof(RecInfo); }
  RecInfo& Info(TRecordBuffer b) const {
    return *reinterpret_cast<RecInfo*>(b + recordSize_ + CalcFieldsSize());
  }
  // Null in browse state over an empty dataset, so GetFieldData reports null instead of reading
  // whatever the active buffer holds.
  TRecordBuffer CurrentBuffer() const {
    if (State() == dsCalcFields) return CalcBuffer();
    if (State() == dsBrowse && IsEmpty()) return nullptr;
    return ActiveBuffer();
  }
  void LoadPendingRows() {
    // Rows given as text go through the fields, as typed values would.
    auto pending = std::move(pendingText_);
    // Cleared after the move so that a later Open cannot load the same rows twice.
    pendingText_.clear();
    for (const auto& values : pending) {
      std::vector<std::uint8_t> data(recordSize_);
      TRecordBuffer scratch = data.data();
      // Values beyond the columns are ignored. Missing values and "\x01" stay null (presence byte
      // 0).
      for (std::size_t i = 0; i < values.size() && i < columns_.size(); ++i) {
        if (values[i] == "\x01") continue;
        if (TField* f = Fields().FieldByNumber(static_cast<int>(i) + 1)) StoreText(scratch, *f, values[i]);
      }
      rows_.push_back({nextId_++, std::move(data)});
    }
  }
  // Only string and integer fields take text; strings are cut to the field's Size, and any other
  // type is left null. std::stoi throws on text that is not a number.
  void StoreText(TRecordBuffer scratch, TField& f, const std::string& text) {
    std::uint8_t* slot = scratch + dataOffsets_[f.FieldNo() - 1];
    slot[0] = 1;
    switch (f.DataType()) {
      case ftString: std::memcpy(slot + 1, text.data(), std::min<std::size_t>(text.size(), f.Size())); break;
      case ftInteger:
      case ftAutoInc: {
        const std::int32_t v = std::stoi(text);
        std::memcpy(slot + 1, &v, 4);
        break;
      }
      default: slot[0] = 0;
    }
  }

  std::vector<Column> columns_;
  std::vector<std::vector<std::string>> pendingText_;
  std::vector<Row> rows_;
  std::vector<std::size_t> dataOffsets_;
  std::size_t recordSize_ = 0;
  int cursor_ = -1;
  // Shared by loaded and posted rows, starting at 1.
  int nextId_ = 1;
  bool open_ = false;
};
