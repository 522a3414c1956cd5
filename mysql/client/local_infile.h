// Which local files a statement text asks the server to fetch from the client:
// the file names of its LOAD DATA / LOAD XML ... LOCAL INFILE statements. The
// client sends a file only when the server's request names one of these.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The file names, in statement order, decoded from their string literals.
// backslashEscapes: whether a backslash escapes inside literals (it does not
// under the server's NO_BACKSLASH_ESCAPES mode). Statements inside comments or
// literals do not count; a statement this scan cannot read names nothing.
std::vector<std::string> LocalInfileNames(std::string_view sql, bool backslashEscapes);
