// Pieces of the SQL the cursor writes for its changes and ranges: quoted names and the
// literals of record values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mysql/client/escape_string.h"
#include "mysql/engine/field_descriptors.h"

// The name in backquotes, any backquote inside it doubled so it cannot end the quoting.
std::string QuoteIdentifier(std::string_view name);

// How a literal is written: quoted and escaped as it goes into a statement, in
// the connection's current escape mode, or as the bare text the held rows show
// (for finding rows again).
struct TLiteralStyle {
  bool Quoted = false;
  TEscapeMode Escape = TEscapeMode::Backslashes;

  static TLiteralStyle Sql(TEscapeMode escape) { return {true, escape}; }
  static const TLiteralStyle Plain;
};
inline const TLiteralStyle TLiteralStyle::Plain{};

// The literal of a field's value, given the bytes behind its presence byte in record
// format. nullopt for types without a literal (no logical type). blobCopy is the record's
// own copy of a BLOB value (nullptr when it has none). setAsMask writes a SET field as the
// decimal bit mask of its members (INSERT only).
std::optional<std::string> ValueLiteral(const TmySQLField& field, const std::uint8_t* value, TLiteralStyle style,
                                        const std::vector<std::uint8_t>* blobCopy = nullptr,
                                        bool setAsMask = false);

// The member a two-member boolean ENUM stores for a value: the member starting with t or y
// for true, the other one for false, in lower case. Lists that are not two single letters
// fall back to y/f for true/false ("n" for false and "t" for true where the list says so).
std::string BooleanMember(bool value, std::string_view members);

// The bit mask of a SET value: each member of value adds 2^p for its position p in members
// (letter case ignored); unknown members add nothing.
std::uint64_t SetBitMask(std::string_view value, std::string_view members);
