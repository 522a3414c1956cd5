// The statements the branch window builds as text: the list's search statement and the
// copy of the template parameter row for a newly saved branch.
#pragma once

#include <string>
#include <string_view>

// The filter column of each radio item of the list, with a space on either side.
std::string_view ListFilterColumn(int itemIndex);

// The text typed into the search box made safe inside a quoted LIKE pattern: a quote or a
// backslash is searched for as that character, while "%" and "_" stay wildcards. The server
// takes backslashes as escapes in literals (its default mode); when it does not, quotes are
// doubled and backslashes are already plain characters.
std::string SearchPatternText(std::string_view search, bool backslashEscapes = true);

// "select * from cadempresa where <column> like '%<search>%'".
std::string ListStatement(int itemIndex, std::string_view search, bool backslashEscapes = true);

// The parameter columns copied from the template row, in statement order.
extern const char* const kParameterColumns[];
extern const int kParameterColumnCount;

// The insert ... select that copies the template row (the lowest codempresa) for the branch
// with this code. The code is the decimal text the table gives; anything else is refused.
std::string ParameterCopyStatement(std::string_view code);
