/*
 * Passes data events from datasets to controls in two tiers. A dataset calls each attached source,
 * the source mirrors the dataset's state and forwards events to its links, and each link turns
 * them into virtual callbacks that TFieldDataLink maps onto one field and TMasterDataLink onto a
 * detail dataset. A link also keeps a window of record buffers: firstRecord_ is where its rows
 * start in the dataset's buffer list, clamped by UpdateRange and moved on scrolls. Both lists hold
 * raw pointers, and each destructor detaches its side.
 */
#include "platform/data/data_source.h"

#include <algorithm>

#include "platform/data/dataset.h"

// --- TDataSource ---

TDataSource::~TDataSource() {
  while (!dataLinks_.empty()) dataLinks_.back()->SetDataSource(nullptr);
  // The loop above ends because each link's SetDataSource(nullptr) calls RemoveDataLink, which
  // shrinks dataLinks_; only after that is the source removed from its dataset.
  if (dataSet_) dataSet_->RemoveDataSource(this);
}

// Walks from dataSet to the source it reports through GetDataSource, then to that source's
// dataset, and so on. E.g. if A's source S1 points at dataset B and B's source is this one,
// IsLinkedTo(A) goes A, S1, B, this and answers true. A null dataSet answers false.
bool TDataSource::IsLinkedTo(TDataSet* dataSet) const {
  // Bounded: a chain longer than this many steps is a loop someone built by hand.
  for (int steps = 0; dataSet && steps < 1000; ++steps) {
    TDataSource* source = dataSet->GetDataSource();
    if (!source) return false;
    if (source == this) return true;
    dataSet = source->DataSet();
  }
  // Reached with a dataset only when the step limit ran out, which counts as linked.
  return dataSet != nullptr;
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  // The check comes before detaching, so if DatabaseError throws, the old dataset stays attached.
  if (IsLinkedTo(dataSet)) DatabaseError(std::string(DataMessages::CircularDataLink));
  if (dataSet_) dataSet_->RemoveDataSource(this);
  dataSet_ = dataSet;
  if (dataSet_) dataSet_->AddDataSource(this);
  // The source takes the new dataset's state, or dsInactive without a dataset.
  UpdateState();
}

void TDataSource::SetEnabled(bool value) {
  enabled_ = value;
  UpdateState();
}

void TDataSource::Edit() {
  if (AutoEdit && state_ == dsBrowse && dataSet_) dataSet_->Edit();
}

void TDataSource::UpdateState() { SetState(enabled_ && dataSet_ ? dataSet_->State() : dsInactive); }

void TDataSource::SetState(TDataSetState value) {
  if (state_ == value) return;
  const TDataSetState prior = state_;
  state_ = value;
  // Links hear the change before OnStateChange. Leaving dsInactive also raises OnDataChange with
  // no field, so a handler shows the data that has just opened.
  NotifyDataLinks(deUpdateState, 0);
  if (OnStateChange) OnStateChange(*this);
  if (prior == dsInactive && OnDataChange) OnDataChange(*this, nullptr);
}

void TDataSource::NotifyDataLinks(TDataEvent event, std::intptr_t info) {
  // Walks a copy from the newest link to the oldest; the find in the live list skips links removed
  // by an earlier callback.
  const std::vector<TDataLink*> links = dataLinks_;
  for (auto it = links.rbegin(); it != links.rend(); ++it)
    if (std::find(dataLinks_.begin(), dataLinks_.end(), *it) != dataLinks_.end()) (*it)->DataEvent(event, info);
}

void TDataSource::DataEvent(TDataEvent event, std::intptr_t info) {
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  // Apart from state updates, an inactive source passes nothing on.
  if (state_ == dsInactive) return;
  NotifyDataLinks(event, info);
  switch (event) {
    case deFieldChange:
      // For deFieldChange the info value carries the TField pointer.
      if (OnDataChange) OnDataChange(*this, reinterpret_cast<TField*>(info));
      break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      if (OnDataChange) OnDataChange(*this, nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(*this);
      break;
    default: break;
  }
}

void TDataSource::AddDataLink(TDataLink* link) {
  dataLinks_.push_back(link);
  // The dataset recomputes its buffer count from the largest request over all links of all its
  // sources.
  if (dataSet_) dataSet_->UpdateBufferCount();
}

void TDataSource::RemoveDataLink(TDataLink* link) {
  dataLinks_.erase(std::remove(dataLinks_.begin(), dataLinks_.end(), link), dataLinks_.end());
  if (dataSet_ && dataSet_->Active()) dataSet_->UpdateBufferCount();
}

// --- TDataLink ---

TDataLink::~TDataLink() {
  if (dataSource_) dataSource_->RemoveDataLink(this);
}

TDataSet* TDataLink::DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == dataSource_) return;
  // Refuses a source whose chain of datasets leads back to this link's detail dataset, e.g. a
  // detail made to follow a source on itself.
  if (TDataSet* detail = DetailDataSet(); detail && detail->IsLinkedTo(source))
    DatabaseError(std::string(DataMessages::CircularDataLink));
  if (dataSource_) dataSource_->RemoveDataLink(this);
  dataSource_ = source;
  if (dataSource_) dataSource_->AddDataLink(this);
  UpdateState();
}

void TDataLink::SetReadOnly(bool value) {
  if (readOnly_ == value) return;
  readOnly_ = value;
  UpdateState();
}

void TDataLink::SetBufferCount(int value) {
  // E.g. 0 or -3 both become 1.
  value = std::max(value, 1);
  if (bufferCount_ == value) return;
  bufferCount_ = value;
  // The window is clamped before and after the dataset resizes, because resizing can move the
  // active record and change the dataset's buffer count.
  if (active_) {
    UpdateRange();
    DataSet()->UpdateBufferCount();
    UpdateRange();
  }
}

int TDataLink::ActiveRecord() const {
  // In set-key state the link sees one row, row 0.
  if (!active_ || dataSource_->State() == dsSetKey) return 0;
  return DataSet()->activeRecord_ - firstRecord_;
}

void TDataLink::SetActiveRecord(int value) {
  if (!active_ || dataSource_->State() == dsSetKey) return;
  TDataSet* ds = DataSet();
  const int index = value + firstRecord_;
  // The bound is at least 1, so row 0 can be selected even when the dataset holds no records.
  if (index < 0 || index >= std::max(ds->recordCount_, 1)) return;
  ds->activeRecord_ = index;
}

int TDataLink::RecordCount() const {
  if (!active_) return 0;
  if (dataSource_->State() == dsSetKey) return 1;
  // Rows from firstRecord_ to the last record held, capped by the link's buffers; e.g. 10 records,
  // firstRecord_ 7 and 5 buffers give 3.
  return std::min(std::max(DataSet()->recordCount_ - firstRecord_, 0), bufferCount_);
}

bool TDataLink::Edit() {
  if (!readOnly_ && dataSource_) dataSource_->Edit();
  return editing_;
}

void TDataLink::UpdateRecord() {
  // While updating_ is set, RecordChanged is skipped, so the control's own write does not reload
  // the control; the flag is cleared on both exits.
  updating_ = true;
  try {
    UpdateData();
  } catch (...) {
    updating_ = false;
    throw;
  }
  updating_ = false;
}

void TDataLink::UpdateRange() {
  TDataSet* ds = DataSet();
  // Keeps the active record inside the window firstRecord_ .. firstRecord_+bufferCount_-1 and
  // keeps the window within the dataset's buffers. E.g. activeRecord_ 6, 4 link buffers and 10
  // dataset buffers give min 3 and max 6, so a firstRecord_ of 0 becomes 3.
  int min = ds->activeRecord_ - bufferCount_ + 1;
  if (min < 0) min = 0;
  int max = ds->bufferCount_ - bufferCount_;
  if (max > ds->activeRecord_) max = ds->activeRecord_;
  if (max < 0) max = 0;
  firstRecord_ = std::clamp(firstRecord_, min, std::max(min, max));
}

void TDataLink::UpdateState() {
  const TDataSet* ds = DataSet();
  // Active only when the source is enabled, its dataset is open and the source is not inactive.
  SetActive(dataSource_ && dataSource_->Enabled() && ds && ds->Active() && dataSource_->State() != dsInactive);
  SetEditing(active_ && dataSource_ && IsEditState(dataSource_->State()) && !readOnly_);
}

void TDataLink::SetActive(bool value) {
  if (active_ == value) return;
  active_ = value;
  if (value) UpdateRange();
  else firstRecord_ = 0;
  ActiveChanged();
}

void TDataLink::SetEditing(bool value) {
  if (editing_ == value) return;
  editing_ = value;
  EditingChanged();
}

void TDataLink::DataEvent(TDataEvent event, std::intptr_t info) {
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!active_) return;
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      if (!updating_) RecordChanged(reinterpret_cast<TField*>(info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
      int count = 0;
      if (dataSource_->State() != dsSetKey) {
        const int active = DataSet()->activeRecord_;
        // A scroll carries how far the dataset's buffers shifted; the window moves with them, then
        // just far enough to take in the active record. E.g. firstRecord_ 2, 5 buffers, info -1,
        // active 7: first 1, last 5, count 2, and firstRecord_ becomes 3.
        const int first = firstRecord_ + (event == deDataSetScroll ? static_cast<int>(info) : 0);
        const int last = first + bufferCount_ - 1;
        if (active > last) count = active - last;
        else if (active < first) count = active - first;
        firstRecord_ = std::max(first + count, 0);
      }
      if (event == deDataSetChange) DataSetChanged();
      else if (event == deDataSetScroll) DataSetScrolled(count);
      else LayoutChanged();
      break;
    }
    case deUpdateRecord: UpdateRecord(); break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    case deFocusControl: FocusControl(reinterpret_cast<TField*>(info)); break;
    default: break;
  }
}

// --- TFieldDataLink ---

void TFieldDataLink::SetFieldName(const std::string& name) {
  if (fieldName_ == name) return;
  fieldName_ = name;
  UpdateField();
}

void TFieldDataLink::UpdateField() {
  TField* field = nullptr;
  if (Active() && !fieldName_.empty()) field = DataSet()->FindField(fieldName_);
  // When the field changes, the editing flag and the shown value are both refreshed.
  if (field_ != field) {
    field_ = field;
    EditingChanged();
    RecordChanged(nullptr);
  }
}

bool TFieldDataLink::CanModify() const { return !ReadOnly() && field_ && field_->CanModify(); }

void TFieldDataLink::ActiveChanged() {
  UpdateField();
  if (OnActiveChange) OnActiveChange(*this);
}

// Editing needs the base link to be editing and the field to be writable.
void TFieldDataLink::EditingChanged() { SetEditingValue(TDataLink::Editing() && CanModify()); }

void TFieldDataLink::SetEditingValue(bool value) {
  if (editing_ == value) return;
  editing_ = value;
  // Any pending change is dropped whenever editing starts or stops.
  modified_ = false;
  if (OnEditingChange) OnEditingChange(*this);
}

void TFieldDataLink::FocusControl(TField* field) {
  if (field && field == field_ && OnFocusControl) OnFocusControl(*this);
}

void TFieldDataLink::LayoutChanged() { UpdateField(); }

void TFieldDataLink::RecordChanged(TField* field) {
  // A change to another field is ignored; nullptr stands for the whole record.
  if (field == nullptr || field == field_) {
    if (OnDataChange) OnDataChange(*this);
    modified_ = false;
  }
}

void TFieldDataLink::UpdateData() {
  // Nothing is written unless the control called Modified since the value was last shown.
  if (!modified_) return;
  if (field_ && OnUpdateData) OnUpdateData(*this);
  modified_ = false;
}

// --- TMasterDataLink ---

void TMasterDataLink::SetFieldNames(const std::string& names) {
  if (fieldNames_ == names) return;
  fieldNames_ = names;
  ActiveChanged();
}

void TMasterDataLink::ActiveChanged() {
  fields_.clear();
  // GetFieldList goes through FieldByName, so an unknown name in fieldNames_ is reported through
  // Error here.
  if (Active()) fields_ = DataSet()->GetFieldList(fieldNames_);
  // Callbacks run only while the detail dataset is open: OnMasterChange when there are master
  // fields, otherwise OnMasterDisable.
  if (detail_ && detail_->Active()) {
    if (Active() && !fields_.empty()) {
      if (OnMasterChange) OnMasterChange();
    } else if (OnMasterDisable) {
      OnMasterDisable();
    }
  }
}

void TMasterDataLink::CheckBrowseMode() {
  if (detail_ && detail_->Active()) detail_->CheckBrowseMode();
}

void TMasterDataLink::LayoutChanged() { ActiveChanged(); }

void TMasterDataLink::RecordChanged(TField* field) {
  // Only a whole-record change or a change to one of the master fields refreshes the detail, and
  // not while the master is in set-key state.
  if (DataSource()->State() != dsSetKey && detail_ && detail_->Active() && !fields_.empty() &&
      (field == nullptr || std::find(fields_.begin(), fields_.end(), field) != fields_.end()) && OnMasterChange)
    OnMasterChange();
}
