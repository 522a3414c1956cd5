// TmySQLSQLUpdateObject: the abstract component a dataset can hand its changes to instead of
// letting the engine write them. The application supplies concrete ones.
#pragma once

#include "platform/data/db_types.h"
#include "platform/object.h"

class TmySQLDataSet;

class TmySQLSQLUpdateObject : public TObject {
 public:
  // Detaches itself from its dataset.
  ~TmySQLSQLUpdateObject() override;
  TmySQLDataSet* DataSet() const { return dataSet_; }
  // Attaches to a dataset (nullptr: to none); use the dataset's SetUpdateObject to move an
  // object between datasets.
  virtual void SetDataSet(TmySQLDataSet* dataSet) { dataSet_ = dataSet; }
  // Writes one change of the dataset's current record.
  virtual void Apply(TUpdateKind kind) = 0;

 private:
  TmySQLDataSet* dataSet_ = nullptr;
};
