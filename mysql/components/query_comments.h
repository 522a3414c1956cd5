// Comment removal for query texts: which comment forms a query strips before its
// parameters are parsed, and the removal itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum TmySQLQueryProcessComment : std::uint8_t { qpcMinusMinus = 0, qpcSharp = 1, qpcSlashAsterisk = 2 };

// A set of TmySQLQueryProcessComment, one bit each, stored in one byte.
using TmySQLQueryProcessComments = std::uint8_t;

constexpr TmySQLQueryProcessComments ProcessCommentBit(TmySQLQueryProcessComment form) {
  return static_cast<TmySQLQueryProcessComments>(1u << form);
}

inline constexpr TmySQLQueryProcessComments kDefaultProcessComments =
    ProcessCommentBit(qpcMinusMinus) | ProcessCommentBit(qpcSlashAsterisk);

// With qpcSlashAsterisk the first "/*" comment goes (through its "*/"), unless it is a
// "/*!" comment, in which case none does; later "/*" comments stay. With qpcMinusMinus every
// "-- " comment goes to the end of its line, with qpcSharp every "#" comment; line breaks
// stay. Markers inside quoted text ('...', "..." or `...`) or inside another comment are
// not comments, and an unclosed "/*" is left for the server to refuse.
std::string RemoveComments(std::string_view text, TmySQLQueryProcessComments forms);
