/*
 * Decides whether a held row value matches a search text. The test is exact, or it is chosen by
 * the column's field type.
 */
#include "mysql/engine/key_lookup.h"

#include <string>

#include "mysql/engine/wildcard.h"

bool CompareForLookup(std::string_view searchText, std::string_view rowText, const TMysqlField& column, bool exact) {
  if (exact) return searchText == rowText;
  const bool zeroFill = IsZeroFill(&column);
  switch (column.type) {
    case FIELD_TYPE_TINY:
    case FIELD_TYPE_SHORT:
    case FIELD_TYPE_LONG:
    case FIELD_TYPE_LONGLONG:
    case FIELD_TYPE_INT24:
    case FIELD_TYPE_BIT:
      if (!zeroFill) return searchText == rowText;
      // Zero-filled integers fall through to the prefix rule below.
      [[fallthrough]];
    case FIELD_TYPE_DECIMAL:
    case FIELD_TYPE_FLOAT:
    case FIELD_TYPE_DOUBLE:
    case FIELD_TYPE_NEWDECIMAL:
    case FIELD_TYPE_TIMESTAMP:
    case FIELD_TYPE_DATE:
    case FIELD_TYPE_TIME:
    case FIELD_TYPE_DATETIME:
    case FIELD_TYPE_VAR_STRING:
    case FIELD_TYPE_STRING:
      // Appending % turns the search text into a prefix pattern: searching AB matches the row text
      // ABC.
      return searchText == rowText || WildcardMatch(rowText, std::string(searchText) + "%", true);
    default:
      return false;
  }
}
