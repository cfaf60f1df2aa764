#pragma once
// Splits an SQL text into tokens by MariaDB's lexical rules, as a utf8mb4 session reads it:
//
// - blanks are space, tab, line feed, carriage return, vertical tab and form feed; every byte of a
//   multi-byte character (a non-breaking space too) belongs to a name, as in MariaDB;
// - comments: "#" and "-- " (two dashes and a blank or control character) to the end of the line,
//   "/* ... */" up to the first "*/"; an executable comment "/*! ... */" or "/*M! ... */" (with an
//   optional version number of 5 or 6 digits) is code: its content comes out as tokens, marked;
// - strings '...' and "..." with a doubled quote inside (and, unless NO_BACKSLASH_ESCAPES, a
//   backslash escaping the next character); X'..', B'..' and N'..' are one string token each, a
//   character set introducer (_utf8mb4'..') is a name followed by a string;
// - quoted names `...` with a doubled backtick inside; "..." is a name under ANSI_QUOTES;
// - numbers (12, 1.5e3, .5, 0x1F, 0b101); digits followed by name characters are a name (1abc);
// - everything else is a symbol of one character.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brivento::server {

enum class SqlTokenKind {
    Word,         // a name or keyword, unquoted
    QuotedName,   // `name`
    DoubleQuoted, // "text": a string, or a name under ANSI_QUOTES
    String,       // 'text', X'..', B'..', N'..'
    Number,
    Symbol, // one character: ( ) , ; @ . = and the like
};

struct SqlToken {
    SqlTokenKind kind;
    size_t begin; // byte offsets in the text, quotes included
    size_t end;
    bool inExecutableComment = false;
};

struct SqlLexMode {
    bool backslashEscapes = false; // false under NO_BACKSLASH_ESCAPES, as the shop sessions run
    bool ansiQuotes = false;
};

struct SqlTokens {
    std::vector<SqlToken> tokens;
    bool executableComment = false; // the text has /*! ... */ or /*M! ... */
    std::string error;              // unterminated string, name or comment (tokens stop there)
};

SqlTokens tokenizeSql(std::string_view sql, SqlLexMode mode = {});

// The name a Word, QuotedName or DoubleQuoted token stands for: quotes removed, doubled quotes
// made single. Other tokens: their text.
std::string tokenName(std::string_view sql, const SqlToken& token);

} // namespace brivento::server
