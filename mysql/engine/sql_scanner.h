// A scanner that walks SQL text token by token, and the lookup of the table a
// SELECT reads from, built on it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The numbers are shared with the scanner's users.
enum class TSQLTokenKind : int {
  None = 0,
  TableName = 1,   // a name after FROM, or a name directly followed by "."
  FieldName = 2,   // any other name, or a name after a leading "."
  Ascending = 3,
  Descending = 4,
  Select = 5,
  From = 6,
  Where = 7,
  GroupBy = 8,
  Having = 9,
  Union = 10,
  Plan = 11,
  OrderBy = 12,
  ForUpdate = 13,  // never produced: FOR is always For
  End = 14,
  Operator = 15,   // a run of "<", "=" and ">"
  Value = 16,      // a quoted string not followed by "."; NULL; IS without NULL after it
  IsNull = 17,
  IsNotNull = 18,
  Like = 19,
  And = 20,
  Or = 21,
  Number = 22,     // a run of digits and "."
  AllFields = 23,  // "*" directly after SELECT
  Comment = 24,
  Distinct = 25,   // DISTINCT directly after SELECT
  Create = 26,
  Show = 27,
  Insert = 28,
  Update = 29,
  For = 30,
  Function = 31,   // SUBSTRING, TRIM or EXTRACT; its argument list is skipped
  Join = 32,
};

// Reads the token at position and advances past it. previous is the kind the caller
// treats as the current context (FROM makes names table names). Quoted names come back
// unquoted. The text ends at its size or at a zero character, where the position stays.
TSQLTokenKind NextSQLToken(std::string_view sql, std::size_t& position, std::string& token,
                           TSQLTokenKind previous);

// The first table named after FROM, empty for SHOW statements, statements without FROM
// and FROM followed by a subquery. From server version 32307 on, each part of the name
// (db.t) is enclosed in backquotes unless it already contains one.
std::string TableNameFromSQL(std::string_view sql, int serverVersion);
