// Built-in code-page tables by id, the ids for a server character set name and for the
// workstation's code page, and the byte conversion between two tables.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/codepage_tables.h"

// The table of an id (only its low 7 bits count), or nullptr when the id names none.
const CodePageMap* CodePageTable(int id);

// Table id of a server character set name such as "latin1_swedish_ci"; 0 when there is none.
int CharsetIdFromName(std::string_view serverCharsetName);

// Table id of the workstation's ANSI code page; 0 when it has none.
int CharsetIdFromCodePage();
// Table id of an ANSI code page: Windows-1250..1258 have one, anything else gives 0.
int CharsetIdFromCodePage(int ansiCodePage);

// Copies count bytes from source to destination (which may be the same place) and converts
// them, up to the first zero byte, from table fromId to table toId. Characters the target
// lacks keep their byte; with either id naming no table the result is a plain copy.
void ConvertCharset(const char* source, char* destination, std::size_t count, int fromId, int toId);
