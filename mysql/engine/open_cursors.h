// What a connection needs of the table cursors it keeps open: their table names,
// to find a cursor by table.
#pragma once

#include <string_view>

#include "mysql/engine/containers.h"
#include "platform/object.h"

// The engine's table cursor derives from this to be found in its connection's list.
class TOpenCursor : public TObject {
 public:
  virtual std::string_view CursorTableName() const = 0;
};

// The first cursor of the list whose table name equals the name ignoring letter case;
// nullptr when none does. Objects that are not cursors are passed over.
TOpenCursor* FindCursorByTableName(const TContainer& cursors, std::string_view tableName);
