/*
 * Implements the dataset core: opening and closing around InternalOpen and InternalClose, a list
 * of record buffers, navigation that fills them through GetRecord, the edit, insert, post, cancel
 * and delete flows, bookmarks, field binding, calculated fields and data events for attached
 * sources. buffers_ holds bufferCount_ slots plus one spare; records fill slots 0..recordCount_-1,
 * and fetches read into slot recordCount_. activeRecord_ is the slot the controls show, and
 * currentRecord_ is the slot the cursor is on (-1 when unknown); UpdateCursorPos brings the cursor
 * back to the active slot before cursor work. While controls are disabled, events are held back
 * and collapsed.
 */
#include "platform/data/dataset.h"

#include <algorithm>
#include <cstring>

#include "platform/data/data_source.h"

TDataSet::TDataSet() : fields_(this) {
  // Field definitions are filled by the descendant's InternalInitFieldDefs whenever fieldDefs_ is
  // updated.
  fieldDefs_.OnUpdate = [this] { InternalInitFieldDefs(); };
}

// The loop below relies on SetDataSet(nullptr) calling RemoveDataSource, which shrinks
// dataSources_.
TDataSet::~TDataSet() {
  // Descendants closed the dataset already; only the links remain to be cut.
  while (!dataSources_.empty()) dataSources_.back()->SetDataSet(nullptr);
}

// --- Opening and closing ---

void TDataSet::SetActive(bool value) {
  if (Active() == value) return;
  if (value) OpenDataSet();
  else CloseDataSet();
}

void TDataSet::OpenDataSet() {
  Fire(BeforeOpen);
  // Cleared so the handler below can tell whether InternalOpen finished.
  internalOpenComplete_ = false;
  try {
    OpenCursor();
  } catch (...) {
    // Leave nothing half open.
    state_ = dsInactive;
    // Closes only what was opened and frees the buffers, then rethrows with the dataset inactive.
    if (IsCursorOpen() || internalOpenComplete_) CloseCursor();
    FreeBuffers();
    throw;
  }
  SetState(dsBrowse);
  Fire(AfterOpen);
  // AfterScroll fires only when there is a record to stand on.
  if (!IsEmpty()) Fire(AfterScroll);
}

void TDataSet::OpenCursor() { DoInternalOpen(); }

void TDataSet::DoInternalOpen() {
  // No fields existed before opening, so the fields created now are defaults that DestroyFields
  // may free.
  defaultFields_ = fields_.Count() == 0;
  InternalOpen();
  internalOpenComplete_ = true;
  // Buffers are sized once the cursor is open, for the links already attached.
  UpdateBufferCount();
  bof_ = true;
}

void TDataSet::CloseDataSet() {
  Fire(BeforeClose);
  // Sources and links learn that the dataset is inactive before its buffers are freed.
  SetState(dsInactive);
  CloseCursor();
  Fire(AfterClose);
}

void TDataSet::CloseCursor() {
  FreeBuffers();
  // InternalClose runs only if InternalOpen completed or the cursor reports itself open.
  if (internalOpenComplete_ || IsCursorOpen()) InternalClose();
  internalOpenComplete_ = false;
}

void TDataSet::FreeBuffers() {
  for (TRecordBuffer& b : buffers_)
    if (b) FreeRecordBuffer(b);
  buffers_.clear();
  bufferCount_ = 0;
  recordCount_ = 0;
  activeRecord_ = 0;
  currentRecord_ = -1;
  bof_ = eof_ = true;
}

// --- The buffer ring ---

TRecordBuffer TDataSet::ActiveBuffer() const {
  if (buffers_.empty()) return nullptr;
  return buffers_[static_cast<std::size_t>(activeRecord_)];
}

void TDataSet::ClearBuffers() {
  recordCount_ = 0;
  activeRecord_ = 0;
  currentRecord_ = -1;
  bof_ = eof_ = true;
}

void TDataSet::ActivateBuffers() {
  recordCount_ = 1;
  activeRecord_ = 0;
  currentRecord_ = 0;
  bof_ = eof_ = false;
}

// Moves one buffer pointer to another slot and shifts the slots between by one place; e.g.
// [a,b,c,d] gives [b,c,d,a] from 0 to 3 and [d,a,b,c] from 3 to 0.
void TDataSet::MoveBuffer(int from, int to) {
  if (from == to) return;
  TRecordBuffer b = buffers_[static_cast<std::size_t>(from)];
  if (from < to)
    std::move(buffers_.begin() + from + 1, buffers_.begin() + to + 1, buffers_.begin() + from);
  else
    std::move_backward(buffers_.begin() + to, buffers_.begin() + from, buffers_.begin() + from + 1);
  buffers_[static_cast<std::size_t>(to)] = b;
}

void TDataSet::UpdateBufferCount() {
  // With no open cursor there is nothing to size; DoInternalOpen calls this again once it opens.
  if (!IsCursorOpen() && !internalOpenComplete_) return;
  int wanted = 1;
  for (TDataSource* source : dataSources_)
    for (TDataLink* link : source->dataLinks_) wanted = std::max(wanted, link->BufferCount());
  // The dataset keeps as many buffers as the largest request of any link, and at least one.
  SetBufferCount(wanted);
}

void TDataSet::SetBufferCount(int value) {
  if (value == bufferCount_) return;
  if (value < bufferCount_) {
    // Drop records from the front so that the active one stays in the list.
    const int drop = std::max(0, activeRecord_ - value + 1);
    // Each front buffer is moved to the last slot, so the pop loop below frees it.
    for (int i = 0; i < drop; ++i) MoveBuffer(0, bufferCount_);
    activeRecord_ -= drop;
    recordCount_ = std::min(recordCount_ - drop, value);
    // The cursor slot moves with the shift; if its buffer was dropped or now lies past the
    // records, -1 makes the next SetCurrentRecord reposition the cursor.
    currentRecord_ = currentRecord_ >= drop ? currentRecord_ - drop : -1;
    if (currentRecord_ >= recordCount_) currentRecord_ = -1;
    // One buffer more than value is kept: the spare that fetches read into.
    while (static_cast<int>(buffers_.size()) > value + 1) {
      FreeRecordBuffer(buffers_.back());
      buffers_.pop_back();
    }
    bufferCount_ = value;
    return;
  }
  while (static_cast<int>(buffers_.size()) < value + 1) {
    buffers_.push_back(nullptr);
    buffers_.back() = AllocRecordBuffer();
  }
  bufferCount_ = value;
  if (state_ == dsInsert || state_ == dsEdit) return;  // the edited buffer stays where it is
  const int before = recordCount_;
  // New slots are filled forwards first, then backwards if room is left, e.g. near the end of the
  // data; a changed record count is broadcast.
  GetNextRecords();
  if (before > 0) GetPriorRecords();
  if (before > 0 && recordCount_ != before) DataEvent(deDataSetChange);
}

void TDataSet::SetCurrentRecord(int index) {
  if (currentRecord_ == index) return;
  TRecordBuffer b = buffers_[static_cast<std::size_t>(index)];
  // The buffer's bookmark flag says how the cursor is repositioned: onto its record, to the start
  // or to the end, or not at all for an inserted buffer.
  switch (GetBookmarkFlag(b)) {
    case bfCurrent: InternalSetToRecord(b); break;
    case bfBOF: InternalFirst(); break;
    case bfEOF: InternalLast(); break;
    case bfInserted: break;
  }
  currentRecord_ = index;
}

void TDataSet::UpdateCursorPos() {
  if (recordCount_ > 0) SetCurrentRecord(activeRecord_);
}

bool TDataSet::GetNextRecord() {
  // The cursor is put on the last buffered record first, so gmNext fetches the record after it
  // into the spare slot.
  if (recordCount_ > 0) SetCurrentRecord(recordCount_ - 1);
  const bool ok = GetRecord(buffers_[static_cast<std::size_t>(recordCount_)], gmNext, true) == grOK;
  if (ok) {
    // E.g. 3 buffers full with r1..r3: the spare receives r4, and MoveBuffer(0,3) moves r1's
    // buffer into the spare slot, leaving r2,r3,r4; activeRecord_ is left for the caller to set.
    if (recordCount_ == 0) ActivateBuffers();
    else if (recordCount_ < bufferCount_) ++recordCount_;
    else MoveBuffer(0, recordCount_);
    currentRecord_ = recordCount_ - 1;
  } else {
    CursorPosChanged();
  }
  return ok;
}

bool TDataSet::GetPriorRecord() {
  if (recordCount_ > 0) SetCurrentRecord(0);
  const bool ok = GetRecord(buffers_[static_cast<std::size_t>(recordCount_)], gmPrior, true) == grOK;
  if (ok) {
    if (recordCount_ == 0) {
      ActivateBuffers();
    } else {
      // The fetched buffer goes to the front; when the window is full, the last record's buffer
      // becomes the spare, otherwise activeRecord_ moves up so it keeps pointing at the same
      // record.
      MoveBuffer(recordCount_, 0);
      if (recordCount_ < bufferCount_) {
        ++recordCount_;
        ++activeRecord_;
      }
    }
    currentRecord_ = 0;
  } else {
    CursorPosChanged();
  }
  return ok;
}

int TDataSet::GetNextRecords() {
  int n = 0;
  while (recordCount_ < bufferCount_ && GetNextRecord()) ++n;
  return n;
}

int TDataSet::GetPriorRecords() {
  int n = 0;
  while (recordCount_ < bufferCount_ && GetPriorRecord()) ++n;
  return n;
}

// --- Navigation ---

void TDataSet::First() {
  CheckBrowseMode();
  Fire(BeforeScroll);
  // The buffers are emptied and refilled from the start; bof_ is set and controls are told even if
  // a fetch throws.
  ClearBuffers();
  try {
    InternalFirst();
    GetNextRecord();
    GetNextRecords();
  } catch (...) {
    bof_ = true;
    DataEvent(deDataSetChange);
    throw;
  }
  bof_ = true;
  DataEvent(deDataSetChange);
  Fire(AfterScroll);
}

void TDataSet::Last() {
  CheckBrowseMode();
  Fire(BeforeScroll);
  ClearBuffers();
  try {
    InternalLast();
    GetPriorRecord();
    GetPriorRecords();
  } catch (...) {
    eof_ = true;
    DataEvent(deDataSetChange);
    throw;
  }
  eof_ = true;
  DataEvent(deDataSetChange);
  Fire(AfterScroll);
}

int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int result = 0;
  Fire(BeforeScroll);
  // Nothing moves in a direction whose end has already been reached; result is the number of
  // records moved, negative when moving backwards.
  if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
    bof_ = eof_ = false;
    const int oldRecordCount = recordCount_;
    int scrollCount = 0;
    // Controls get one deDataSetScroll with scrollCount, the shift of the buffer window, unless
    // the record count changed, which sends a full deDataSetChange.
    auto finish = [&] {
      if (recordCount_ != oldRecordCount) DataEvent(deDataSetChange);
      else DataEvent(deDataSetScroll, scrollCount);
    };
    try {
      while (distance > 0) {
        if (activeRecord_ < recordCount_ - 1) {
          ++activeRecord_;
        } else {
          // When the buffers are full, each fetch shifts every record one slot toward the front,
          // which scrollCount records. E.g. 3 full buffers, activeRecord_ 2 and MoveBy(2) fetch
          // twice, giving scrollCount -2 and result 2.
          const int shift = recordCount_ < bufferCount_ ? 0 : 1;
          if (!GetNextRecord()) {
            eof_ = true;
            break;
          }
          scrollCount -= shift;
          activeRecord_ = recordCount_ - 1;
        }
        --distance;
        ++result;
      }
      while (distance < 0) {
        if (activeRecord_ > 0) {
          --activeRecord_;
        } else {
          const int shift = recordCount_ < bufferCount_ ? 0 : 1;
          if (!GetPriorRecord()) {
            bof_ = true;
            break;
          }
          scrollCount += shift;
          activeRecord_ = 0;
        }
        ++distance;
        --result;
      }
    } catch (...) {
      finish();
      throw;
    }
    finish();
    Fire(AfterScroll);
  }
  return result;
}

void TDataSet::Resync(TResyncMode mode) {
  // The spare slot past the last record is used to probe the cursor position without touching the
  // buffered records.
  TRecordBuffer spare = buffers_[static_cast<std::size_t>(recordCount_)];
  if (mode.Contains(rmExact)) {
    CursorPosChanged();
    if (GetRecord(spare, gmCurrent, true) != grOK) Error(std::string(DataMessages::RecordNotFound));
  } else if (GetRecord(spare, gmCurrent, false) != grOK && GetRecord(spare, gmNext, false) != grOK &&
             GetRecord(spare, gmPrior, false) != grOK) {
    // Without rmExact the cursor may land on the next or the prior record; if there is none, the
    // dataset shows as empty.
    ClearBuffers();
    DataEvent(deDataSetChange);
    return;
  }
  // The number of records to place before the current one: half the window when centring (5
  // buffers give 2), otherwise the old active row.
  int count = mode.Contains(rmCenter) ? (bufferCount_ - 1) / 2 : activeRecord_;
  // The probed record becomes the only buffered one, then the window is refilled around it.
  MoveBuffer(recordCount_, 0);
  ActivateBuffers();
  try {
    while (count > 0 && GetPriorRecord()) --count;
    GetNextRecords();
    GetPriorRecords();
  } catch (...) {
    DataEvent(deDataSetChange);
    throw;
  }
  DataEvent(deDataSetChange);
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  // The cursor is brought to the active record, so Resync returns to it after InternalRefresh.
  UpdateCursorPos();
  Fire(BeforeRefresh);
  InternalRefresh();
  Resync({});
  Fire(AfterRefresh);
}

// --- Editing ---

void TDataSet::CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent& onError) {
  // Repeats the operation while the handler answers anything but daFail or daAbort; daFail
  // rethrows the original error, and daAbort turns it into EAbort.
  for (;;) {
    try {
      // Realigned before each attempt, since the handler may have moved the cursor.
      UpdateCursorPos();
      (this->*operation)();
      return;
    } catch (EDatabaseError& error) {
      TDataAction action = daFail;
      if (onError) onError(*this, error, action);
      if (action == daFail) throw;
      if (action == daAbort) throw EAbort();
    }
  }
}

void TDataSet::Edit() {
  if (state_ == dsEdit || state_ == dsInsert) return;
  // Editing an empty dataset starts an insert instead.
  if (recordCount_ == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  Fire(BeforeEdit);
  CheckOperation(&TDataSet::InternalEdit, OnEditError);
  // Calculated fields are refreshed for the record being edited.
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange);
  Fire(AfterEdit);
}

void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModify();
  Fire(BeforeInsert);
  Fire(BeforeScroll);
}

void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    UpdateCursorPos();
    SetState(dsBrowse);
    Resync({});
    throw;
  }
  // Values set by OnNewRecord do not count as a change, so CheckBrowseMode cancels an untouched
  // new record instead of posting it.
  modified_ = false;
  DataEvent(deDataSetChange);
  Fire(AfterInsert);
  Fire(AfterScroll);
}

void TDataSet::Insert() {
  BeginInsertAppend();
  // The bookmark of the record the insert goes in front of, taken before any buffers move.
  const TBookmark oldCurrent = GetBookmark();
  UpdateCursorPos();
  // The spare buffer is moved into the active slot, pushing the active record and those after it
  // one slot down.
  MoveBuffer(recordCount_, activeRecord_);
  TRecordBuffer b = ActiveBuffer();
  InitRecord(b);
  // In an empty dataset the new buffer is marked as at the start; otherwise it carries the old
  // record's bookmark, so repositioning finds its place.
  if (recordCount_ == 0) SetBookmarkFlag(b, bfBOF);
  else SetBookmarkData(b, oldCurrent);
  // When the window is full, the last record falls into the spare slot.
  if (recordCount_ < bufferCount_) ++recordCount_;
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  // The window is reduced to the new record, flagged at EOF, and the records before it are then
  // filled in behind it.
  ClearBuffers();
  TRecordBuffer b = buffers_[0];
  InitRecord(b);
  SetBookmarkFlag(b, bfEOF);
  recordCount_ = 1;
  bof_ = false;
  GetPriorRecords();  // the EOF flag of the new buffer puts the cursor at the end first
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::DoOnNewRecord() { Fire(OnNewRecord); }

void TDataSet::InitRecord(TRecordBuffer buffer) {
  InternalInitRecord(buffer);
  ClearCalcFields(buffer);
  SetBookmarkFlag(buffer, bfInserted);
}

void TDataSet::Post() {
  UpdateRecord();
  // Write states other than edit and insert stop here, after the controls have written their
  // values.
  if (state_ != dsEdit && state_ != dsInsert) return;
  DataEvent(deCheckBrowseMode);
  Fire(BeforePost);
  CheckOperation(&TDataSet::InternalPost, OnPostError);
  SetState(dsBrowse);
  // The posted record is read again, so the buffers show what the cursor now holds.
  Resync({});
  Fire(AfterPost);
}

void TDataSet::InternalPost() { CheckRequiredFields(); }

void TDataSet::CheckRequiredFields() {
  for (int i = 0; i < fields_.Count(); ++i) {
    TField& f = fields_[i];
    // Only required, writable data fields are checked; the first null one gets the focus and
    // raises FieldRequired.
    if (f.Required && !f.ReadOnly && f.FieldKind == fkData && f.IsNull()) {
      f.FocusControl();
      Error(FormatMessage(DataMessages::FieldRequired, {f.DisplayName()}));
    }
  }
}

void TDataSet::Cancel() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  DataEvent(deCheckBrowseMode);
  Fire(BeforeCancel);
  // Cancelling an insert takes a record out of view, hence the AfterScroll below.
  const bool wasInserting = state_ == dsInsert;
  UpdateCursorPos();
  InternalCancel();
  SetState(dsBrowse);
  Resync({});
  Fire(AfterCancel);
  if (wasInserting) Fire(AfterScroll);
}

void TDataSet::Delete() {
  CheckActive();
  // Deleting an unposted insert or a key being edited only cancels it.
  if (state_ == dsInsert || state_ == dsSetKey) {
    Cancel();
    return;
  }
  if (recordCount_ == 0) Error(std::string(DataMessages::DataSetEmpty));
  DataEvent(deCheckBrowseMode);
  Fire(BeforeDelete);
  Fire(BeforeScroll);
  CheckOperation(&TDataSet::InternalDelete, OnDeleteError);
  SetState(dsBrowse);
  Resync({});
  Fire(AfterDelete);
  Fire(AfterScroll);
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode);
  switch (state_) {
    case dsEdit:
    case dsInsert:
      // Pending control text is collected first; a changed record is posted and an untouched one
      // cancelled.
      UpdateRecord();
      if (modified_) Post();
      else Cancel();
      break;
    case dsSetKey: Post(); break;
    default: break;
  }
}

void TDataSet::UpdateRecord() {
  if (!IsWriteState(state_)) Error(std::string(DataMessages::NotEditing));
  DataEvent(deUpdateRecord);
}

void TDataSet::ClearFields() {
  if (!IsWriteState(state_)) Error(std::string(DataMessages::NotEditing));
  DataEvent(deCheckBrowseMode);
  InternalInitRecord(ActiveBuffer());
  if (state_ != dsSetKey) GetCalcFields(ActiveBuffer());
  DataEvent(deRecordChange);
}

// --- Bookmarks ---

bool TDataSet::BookmarkAvailable() const {
  // Only a buffer holding a real record has a bookmark; BOF, EOF and inserted buffers do not, and
  // GetBookmark then returns an empty one.
  return (state_ == dsBrowse || state_ == dsEdit || state_ == dsInsert) && recordCount_ > 0 &&
         GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::GetBookmark() const {
  TBookmark b;
  if (BookmarkAvailable()) GetBookmarkData(ActiveBuffer(), b);
  return b;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  if (bookmark.empty()) return;
  CheckBrowseMode();
  Fire(BeforeScroll);
  InternalGotoBookmark(bookmark);
  // rmExact makes a record that has vanished an error; rmCenter puts the record in the middle of
  // the window.
  Resync({rmExact, rmCenter});
  Fire(AfterScroll);
}

// --- Fields ---

TField& TDataSet::FieldByName(std::string_view name) const {
  TField* f = fields_.FindField(name);
  if (!f) Error(FormatMessage(DataMessages::FieldNotFound, {name}));
  return *f;
}

std::vector<TField*> TDataSet::GetFieldList(std::string_view fieldNames) const {
  std::vector<TField*> list;
  // Unknown names fail through FieldByName rather than being skipped.
  for (const std::string& name : SplitFieldNames(fieldNames)) list.push_back(&FieldByName(name));
  return list;
}

void TDataSet::InitFieldDefs() {
  if (!fieldDefs_.Updated) fieldDefs_.Update();
}

void TDataSet::CreateFields() {
  for (int i = 0; i < fieldDefs_.Count(); ++i) {
    const TFieldDef& def = fieldDefs_[i];
    std::unique_ptr<TField> field = def.CreateFieldObject();
    if (!field) continue;  // a type this framework has no field class for
    field->SetFieldNo(def.FieldNo);
    fields_.Add(std::move(field));
  }
}

void TDataSet::DestroyFields() {
  // Only fields the dataset created for itself are freed; fields that existed before opening
  // remain.
  if (defaultFields_) fields_.Clear();
}

void TDataSet::BindFields(bool binding) {
  // Calculated and internal-calc fields get consecutive offsets, each taking its data size plus
  // one byte; e.g. sizes 4 and 8 get offsets 0 and 5, and calcFieldsSize_ ends at 14.
  calcFieldsSize_ = 0;
  for (int i = 0; i < fields_.Count(); ++i) {
    TField& f = fields_[i];
    if (!binding) {
      // Unbinding resets the numbers of data fields only.
      if (f.FieldKind == fkData) f.SetFieldNo(0);
      continue;
    }
    if (f.Calculated()) {
      f.SetFieldNo(-1);
      f.SetOffset(calcFieldsSize_);
      calcFieldsSize_ += f.DataSize() + 1;
      continue;
    }
    const TFieldDef* def = fieldDefs_.FindDef(f.FieldName);
    // A field that is not calculated and has no matching definition is an error.
    if (!def) Error(FormatMessage(DataMessages::FieldNotFound, {f.FieldName}));
    f.SetFieldNo(def->FieldNo);
    if (f.FieldKind == fkInternalCalc || def->InternalCalcField) {
      f.SetOffset(calcFieldsSize_);
      calcFieldsSize_ += f.DataSize() + 1;
    }
  }
}

void TDataSet::GetCalcFields(TRecordBuffer buffer) {
  if (calcFieldsSize_ > 0 && AutoCalcFields && buffer) CalculateFields(buffer);
}

void TDataSet::CalculateFields(TRecordBuffer buffer) {
  if (calcFieldsSize_ == 0 || !OnCalcFields) return;
  // calcBuffer_ and the state are swapped in so field access during OnCalcFields uses the given
  // buffer; both are restored on either exit, so nested calls unwind correctly.
  TRecordBuffer savedCalc = calcBuffer_;
  calcBuffer_ = buffer;
  const TDataSetState saved = SetTempState(dsCalcFields);
  try {
    ClearCalcFields(buffer);
    OnCalcFields(*this);
  } catch (...) {
    RestoreState(saved);
    calcBuffer_ = savedCalc;
    throw;
  }
  RestoreState(saved);
  calcBuffer_ = savedCalc;
}

int TDataSet::Translate(const char* source, char* dest, int length, bool) {
  // The base version copies the bytes unchanged and returns their count.
  if (length > 0 && source != dest) std::memmove(dest, source, static_cast<std::size_t>(length));
  return length;
}

// The same walk as TDataSource::IsLinkedTo, from the dataset side: source, its dataset, that
// dataset's source, until this dataset appears.
bool TDataSet::IsLinkedTo(const TDataSource* source) const {
  // Bounded: a chain this long is a loop that was built without these checks.
  for (int steps = 0; source && steps < 1000; ++steps) {
    const TDataSet* dataSet = source->DataSet();
    if (!dataSet) return false;
    if (dataSet == this) return true;
    source = dataSet->GetDataSource();
  }
  return source != nullptr;
}

// --- State and events ---

void TDataSet::SetState(TDataSetState value) {
  if (state_ == value) return;
  state_ = value;
  // Every state change clears modified_, so a change counts only within one edit.
  modified_ = false;
  DataEvent(deUpdateState);
}

// Temporary states change state_ without telling any source; RestoreState puts the old one back
// the same way.
TDataSetState TDataSet::SetTempState(TDataSetState value) {
  const TDataSetState old = state_;
  state_ = value;
  return old;
}

void TDataSet::RestoreState(TDataSetState value) { state_ = value; }

void TDataSet::CheckActive() const {
  if (!Active()) Error(std::string(DataMessages::DataSetClosed));
}

void TDataSet::CheckInactive() const {
  if (Active()) Error(std::string(DataMessages::DataSetOpen));
}

void TDataSet::CheckCanModify() const {
  if (!CanModify()) Error(std::string(DataMessages::DataSetReadOnly));
}

void TDataSet::DisableControls() { ++disableCount_; }

void TDataSet::EnableControls() {
  if (disableCount_ == 0) return;
  // Nested DisableControls calls need matching EnableControls calls; only the outermost one
  // flushes, and an extra call does nothing.
  if (--disableCount_ > 0) return;
  if (stateChangedWhileDisabled_) {
    stateChangedWhileDisabled_ = false;
    DataEvent(deUpdateState);
  }
  // The state update comes first, then at most one held-back data event: a layout change outranks
  // the generic dataset change.
  if (pendingEvent_ != deUpdateState) {
    const TDataEvent event = pendingEvent_;
    pendingEvent_ = deUpdateState;
    DataEvent(event);
  }
}

void TDataSet::DataEvent(TDataEvent event, std::intptr_t info) {
  if (event == deFieldChange) {
    TField* field = reinterpret_cast<TField*>(info);
    // Only data and internal-calc fields mark the record modified; calculated fields do not.
    if (field->FieldKind == fkData || field->FieldKind == fkInternalCalc) modified_ = true;
    if (state_ != dsSetKey) {
      field->Change();
      // A change to a stored field recomputes the calculated fields of the active buffer.
      if (!field->Calculated()) GetCalcFields(ActiveBuffer());
    }
  } else if (event == dePropertyChange) {
    // A property change marks the field definitions out of date, so InitFieldDefs reloads them.
    fieldDefs_.Updated = false;
  }
  // The controls' pending text and the browse-mode check must arrive even while the
  // controls are disabled, or a post would lose what a user typed.
  const bool always = event == deUpdateRecord || event == deCheckBrowseMode;
  if (always || (disableCount_ == 0 && state_ != dsBlockRead)) {
    // A copy, so a source that detaches during the loop does not disturb the iteration.
    const std::vector<TDataSource*> sources = dataSources_;
    for (TDataSource* source : sources) source->DataEvent(event, info);
  } else if (event == deUpdateState) {
    stateChangedWhileDisabled_ = true;
  } else if (event == deLayoutChange) {
    pendingEvent_ = deLayoutChange;
  } else if (pendingEvent_ != deLayoutChange && event != deFocusControl) {
    pendingEvent_ = deDataSetChange;
  }
}

void TDataSet::AddDataSource(TDataSource* source) {
  dataSources_.push_back(source);
  // A new source may bring links that want more buffers.
  UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* source) {
  dataSources_.erase(std::remove(dataSources_.begin(), dataSources_.end(), source), dataSources_.end());
  if (Active()) UpdateBufferCount();
}
