// The server version as one number (major * 10000 + minor * 100 + patch), read from the
// version text of the server's greeting, and the versions the engine's SQL depends on.
#pragma once

#include <cstdint>
#include <string_view>

// "4.1.22" gives 40122, "5.1.7-log" 50107; the text after the first "-" is ignored.
// 0 when the text holds no digits or too many for a number.
std::int32_t ParseServerVersion(std::string_view versionText);

// Table and column names are enclosed in backquotes from this version on.
inline constexpr std::int32_t kBackquoteVersion = 32307;
// After this version the database character set is "character_set_database".
inline constexpr std::int32_t kCharacterSetDatabaseAfter = 40100;
// Tables are listed with "SHOW FULL TABLES" from this version on.
inline constexpr std::int32_t kFullTablesVersion = 50002;
