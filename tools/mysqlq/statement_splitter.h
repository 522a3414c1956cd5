// Cuts a text of SQL statements into single statements the way the stock
// mariadb client does: at the delimiter (";" unless changed with DELIMITER),
// but not inside quotes, backquotes or comments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The statements of `text`, without their delimiters, in order. Statements
// holding nothing but blanks and comments are left out.
std::vector<std::string> SplitStatements(std::string_view text);
