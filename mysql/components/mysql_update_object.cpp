/*
 * On destruction, unlinks itself from a dataset still pointing at it.
 */
#include "mysql/components/mysql_update_object.h"

#include "mysql/components/mysql_dataset.h"

TmySQLSQLUpdateObject::~TmySQLSQLUpdateObject() {
  if (dataSet_ && dataSet_->UpdateObject() == this) dataSet_->SetUpdateObject(nullptr);
}
