#pragma once
// The server's SQL files (shop tables, stock procedure, built-in rows, demo rows): splitting a
// file into statements as the mariadb client does, and filling its {{placeholders}}.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace brivento::server {

// Splits a script into statements. Understands "DELIMITER xx" lines, '--' and '#' line comments,
// /* */ comments (left in place) and delimiters inside quoted strings and names (not splitting
// there). Quotes escape by doubling; a backslash is an ordinary character, as in sessions with
// NO_BACKSLASH_ESCAPES. Empty statements are dropped; the delimiter is not part of a statement.
std::vector<std::string> splitSqlScript(std::string_view script);

// SQL literal of a text: between single quotes, every single quote doubled (the sessions run
// with NO_BACKSLASH_ESCAPES, so nothing else needs escaping).
std::string sqlQuoted(std::string_view text);

// Replaces every {{name}} with values.at(name). Throws std::runtime_error on a name without value.
std::string fillPlaceholders(std::string_view statement, const std::map<std::string, std::string>& values);

} // namespace brivento::server
