// TDataSource, which connects a dataset to data-aware controls, and the data links through
// which a control (TDataLink, TFieldDataLink) or a detail dataset (TMasterDataLink) follows
// the dataset's events.
//
// A link asks for a number of record buffers (a grid: its visible rows); the dataset keeps as
// many as the largest request. ActiveRecord() is the link's own row index within its window
// of buffers; setting it lets a grid read the fields of each visible row in turn.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/data/db_types.h"
#include "platform/object.h"

class TDataSet;
class TDataLink;
class TField;
class TDataSource;

using TDataChangeEvent = std::function<void(TDataSource& sender, TField* field)>;
using TDataSourceNotifyEvent = std::function<void(TDataSource& sender)>;

class TDataSource : public TObject {
 public:
  TDataSource() = default;
  explicit TDataSource(TDataSet* dataSet) { SetDataSet(dataSet); }
  ~TDataSource() override;

  std::string Name;
  TDataSet* DataSet() const { return dataSet_; }
  // Raises "Circular datalinks are not allowed" when the dataset takes its master from this
  // source, directly or through other datasets.
  void SetDataSet(TDataSet* dataSet);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  // Typing into a control puts a browsing dataset into edit.
  bool AutoEdit = true;
  TDataSetState State() const { return state_; }
  // Starts an edit when AutoEdit and the dataset is browsing.
  void Edit();
  // True when dataSet follows this source (through its master source chain).
  bool IsLinkedTo(TDataSet* dataSet) const;

  // field is the changed field, or nullptr when the whole record changed.
  TDataChangeEvent OnDataChange;
  TDataSourceNotifyEvent OnStateChange;
  TDataSourceNotifyEvent OnUpdateData;

 private:
  friend class TDataSet;
  friend class TDataLink;
  void DataEvent(TDataEvent event, std::intptr_t info);
  void UpdateState();
  void SetState(TDataSetState value);
  void AddDataLink(TDataLink* link);
  void RemoveDataLink(TDataLink* link);
  void NotifyDataLinks(TDataEvent event, std::intptr_t info);

  TDataSet* dataSet_ = nullptr;
  bool enabled_ = true;
  TDataSetState state_ = dsInactive;
  std::vector<TDataLink*> dataLinks_;
};

class TDataLink : public TObject {
 public:
  TDataLink() = default;
  ~TDataLink() override;

  TDataSource* DataSource() const { return dataSource_; }
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const;
  // The source is enabled and its dataset open.
  bool Active() const { return active_; }
  // The dataset is in edit, insert or set-key state (and the link may edit).
  bool Editing() const { return editing_; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  int BufferCount() const { return bufferCount_; }
  void SetBufferCount(int value);
  // This link's row within its buffers, and how many rows it has.
  int ActiveRecord() const;
  void SetActiveRecord(int value);
  int RecordCount() const;
  // Starts an edit through the source; answers whether the link is now editing.
  bool Edit();
  // Makes the link write its pending value (raised by the dataset on post).
  void UpdateRecord();
  // The dataset that follows this link's source, for links of detail datasets.
  virtual TDataSet* DetailDataSet() const { return nullptr; }

 protected:
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int distance) { DataSetChanged(); }
  virtual void EditingChanged() {}
  virtual void FocusControl(TField* field) {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField* field) {}
  virtual void UpdateData() {}

 private:
  friend class TDataSource;
  void DataEvent(TDataEvent event, std::intptr_t info);
  void UpdateState();
  void SetActive(bool value);
  void SetEditing(bool value);
  void UpdateRange();

  TDataSource* dataSource_ = nullptr;
  bool active_ = false;
  bool editing_ = false;
  bool readOnly_ = false;
  bool updating_ = false;
  int bufferCount_ = 1;
  int firstRecord_ = 0;
};

// A link to one field: the link of an edit box.
class TFieldDataLink : public TDataLink {
 public:
  const std::string& FieldName() const { return fieldName_; }
  void SetFieldName(const std::string& name);
  // The field of the open dataset, or nullptr.
  TField* Field() const { return field_; }
  // Not read-only, and the field can be written.
  bool CanModify() const;
  bool Editing() const { return editing_; }
  // The control changed its text; the field is written at the next UpdateRecord.
  void Modified() { modified_ = true; }
  bool IsModified() const { return modified_; }
  // Throws away a pending change: the control shows the field again.
  void Reset() { RecordChanged(nullptr); }

  // The field's value changed (or the record): show it again.
  std::function<void(TFieldDataLink&)> OnDataChange;
  // Editing became possible or stopped.
  std::function<void(TFieldDataLink&)> OnEditingChange;
  // Write the control's text into Field() now.
  std::function<void(TFieldDataLink&)> OnUpdateData;
  std::function<void(TFieldDataLink&)> OnActiveChange;
  // The field asked for the focus (e.g. a required field left empty).
  std::function<void(TFieldDataLink&)> OnFocusControl;

 protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void FocusControl(TField* field) override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;
  void UpdateData() override;

 private:
  void UpdateField();
  void SetEditingValue(bool value);

  std::string fieldName_;
  TField* field_ = nullptr;
  bool editing_ = false;
  bool modified_ = false;
};

// A link through which a detail dataset follows a master.
class TDetailDataLink : public TDataLink {};

// Follows the master fields named by FieldNames(): a change of the master record (or of
// one of those fields) calls OnMasterChange; the master closing or the fields going away
// calls OnMasterDisable.
class TMasterDataLink : public TDetailDataLink {
 public:
  explicit TMasterDataLink(TDataSet* detail) : detail_(detail) {}
  TDataSet* DetailDataSet() const override { return detail_; }
  const std::string& FieldNames() const { return fieldNames_; }
  void SetFieldNames(const std::string& names);
  const std::vector<TField*>& Fields() const { return fields_; }

  std::function<void()> OnMasterChange;
  std::function<void()> OnMasterDisable;

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;

 private:
  TDataSet* detail_;
  std::string fieldNames_;
  std::vector<TField*> fields_;
};
