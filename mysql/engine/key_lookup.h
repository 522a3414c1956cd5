// Matching a held row's column text against a search text, as key lookups and the
// re-finding of changed rows do it.
#pragma once

#include <string_view>

#include "mysql/client/mysql_field.h"

// exact: same length and bytes. Otherwise by the column's type: integers (not zero-filled)
// compare exactly; decimals, floats, dates, times and strings also match when the row text
// begins with the search text ("%" and "?" in it act as wildcards); YEAR, ENUM, SET, BLOB
// and NULL columns never match. Letter case counts; callers upper-case both texts first.
bool CompareForLookup(std::string_view searchText, std::string_view rowText, const TMysqlField& column, bool exact);
