/*
 * Walks a connection's cursor list and returns the first cursor whose table name matches the given
 * name, ignoring letter case.
 */
#include "mysql/engine/open_cursors.h"

#include "platform/text_case.h"

TOpenCursor* FindCursorByTableName(const TContainer& cursors, std::string_view tableName) {
  for (int i = 0; i < cursors.Count(); ++i) {
    auto* cursor = dynamic_cast<TOpenCursor*>(cursors.Items(i));
    if (cursor && SameText(cursor->CursorTableName(), tableName)) return cursor;
  }
  return nullptr;
}
