// TmySQLTable: one database table as a dataset. It names the table, optionally an index to
// order by (by name or by its fields), a row window (Limit, Offset) and a master data source
// whose current record restricts the rows shown through a key range on the current index.
#pragma once

#include <string>

#include "mysql/components/mysql_dataset.h"
#include "platform/data/data_source.h"

class TmySQLTable : public TmySQLDataSet {
 public:
  TmySQLTable();
  ~TmySQLTable() override;

  const std::string& TableName() const { return tableName_; }
  // Only while closed (when it changes).
  void SetTableName(const std::string& name);
  // IndexName and IndexFieldNames share one setting: the later assignment wins and the other
  // reads empty.
  std::string IndexName() const { return fieldsIndex_ ? std::string() : indexString_; }
  void SetIndexName(const std::string& name);
  std::string IndexFieldNames() const { return fieldsIndex_ ? indexString_ : std::string(); }
  void SetIndexFieldNames(const std::string& fields);
  // Handed to the engine, which orders the same either way.
  bool DefaultIndex = true;
  bool StoreDefs = false;
  // Rows shown: at most Limit (-1: all) after skipping Offset. Read at open.
  std::int32_t Limit = -1;
  std::int32_t Offset = 0;
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  bool Exclusive() const { return exclusive_; }
  void SetExclusive(bool value);

  TIndexDefs& IndexDefs() { return indexDefs_; }
  // Reads the table's indexes again (from the open cursor, or from the server).
  void UpdateIndexDefs();

  TDataSource* MasterSource() const { return masterLink_.DataSource(); }
  // Raises "Circular datalinks are not allowed" for a source that follows this table.
  void SetMasterSource(TDataSource* source);
  const std::string& MasterFields() const { return masterLink_.FieldNames(); }
  void SetMasterFields(const std::string& fields) { masterLink_.SetFieldNames(fields); }
  TDataSource* GetDataSource() const override { return MasterSource(); }

  bool CanModify() const override;
  // The table exists on the server (an open table always does).
  bool Exists();

 protected:
  TNativeDataSet* CreateCursor() override;
  void AfterOpenHook() override;
  void InternalInitFieldDefs() override;
  void DoOnNewRecord() override;

 private:
  // The engine's name of the index the setting chooses ("" for the default order).
  std::string IndexNameForEngine();
  void SwitchIndex(const std::string& value, bool fields);
  void MasterChanged();
  void MasterDisabled();
  // Fills the range buffers from the master's fields.
  void SetLinkRange();
  // Hands the range buffers to the engine; false when the range in force is the same.
  bool SetCursorRange();
  bool ResetCursorRange();
  TField& IndexField(int position);

  std::string tableName_;
  std::string indexString_;
  bool fieldsIndex_ = false;
  bool readOnly_ = false;
  bool exclusive_ = false;
  TIndexDefs indexDefs_;
  TMasterDataLink masterLink_;
};
