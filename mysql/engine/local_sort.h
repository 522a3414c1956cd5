// Sorting the rows of a stored result in memory by a list of its columns.
#pragma once

#include <string_view>
#include <vector>

#include "mysql/client/mysql_result.h"

struct TSortColumns {
  std::vector<int> Positions;  // 0-based columns of the result
  std::vector<bool> Descending;
};

// Reads a list such as "name DESC, id ASC": items split at commas (tabs count as blanks),
// a trailing DESC or ASC in any letter case. Names match columns exactly; base_n names the
// (n + 1)-th column called base. An unknown name raises std::runtime_error
// "Field \"<item>\" is not found in current dataset". Blank text gives no columns.
TSortColumns ParseSortFieldNames(std::string_view text, const TMysqlResult& result);

// Orders the held rows by the columns (stable: rows equal on every column keep their
// order). Nulls come first in ascending order. Columns compare by type: integers as
// 64-bit numbers, decimals and floats as numbers ("." separator; unreadable values equal),
// TIME as h:m:s, dates, enums and strings byte by byte, other types not at all.
void SortStoredRows(TMysqlResult& result, const TSortColumns& columns);
