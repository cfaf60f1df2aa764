#pragma once
// The SQL files of server/sql, built into the executable.

#include <string_view>

namespace brivento::server {

// The text of a file of server/sql ("schema.sql", ...); empty when the file was not there at
// build time.
std::string_view embeddedSqlFile(std::string_view name);

} // namespace brivento::server
