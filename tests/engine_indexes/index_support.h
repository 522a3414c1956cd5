// Helpers of the index tests: the cursor helpers plus reading a column of every held row.
#pragma once

#include <string>
#include <vector>

#include "tests/engine_cursor/cursor_support.h"

namespace idxtest {

using namespace curtest;

// One column of every row in held order (NULL as "NULL").
inline std::vector<std::string> ColumnTexts(TNativeDataSet& cursor, int column) {
  std::vector<std::string> texts;
  for (const TMysqlRow& row : cursor.Result->RowList()) {
    const char* value = row.ValueAt(column);
    texts.push_back(value ? std::string(value, row.LengthAt(column)) : "NULL");
  }
  return texts;
}

inline std::vector<std::string> Lines(const TStringList& list) { return list.Lines(); }

}  // namespace idxtest
