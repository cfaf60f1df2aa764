/*
 * Turns SQL script text into single statements and prepares the text that goes into them. The
 * splitter makes one pass from left to right, gathering characters in a buffer and cutting it
 * where the current delimiter comes up outside quotes and comments; a DELIMITER line changes that
 * delimiter for the rest of the script. Placeholder filling is a separate text step that inserts
 * values exactly as given, so a caller that wants an SQL literal has to quote the value first.
 * Nothing here keeps state between calls.
 */
#include "SqlScript.h"

#include <cctype>
#include <stdexcept>

namespace brivento::server {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string trimmed(std::string_view s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && isBlank(s[b])) {
        ++b;
    }
    while (e > b && isBlank(s[e - 1])) {
        --e;
    }
    return std::string(s.substr(b, e - b));
}

// "DELIMITER xx" at the start of a line (only between statements): returns the new delimiter.
bool delimiterCommand(std::string_view line, std::string& delimiter) {
    size_t i = 0;
    while (i < line.size() && isBlank(line[i])) {
        ++i;
    }
    constexpr std::string_view kWord = "DELIMITER";
    // At least one character must follow the word, which also keeps the read of line[i] after it
    // in range.
    if (line.size() - i <= kWord.size()) {
        return false;
    }
    for (size_t k = 0; k < kWord.size(); ++k) {
        if (std::toupper(static_cast<unsigned char>(line[i + k])) != kWord[k]) {
            return false;
        }
    }
    i += kWord.size();
    if (!isBlank(line[i])) {
        return false;
    }
    while (i < line.size() && isBlank(line[i])) {
        ++i;
    }
    size_t e = i;
    while (e < line.size() && !isBlank(line[e])) {
        ++e;
    }
    // An empty delimiter must not get through: splitSqlScript would match it at every position
    // without moving forward.
    if (e == i) {
        return false;
    }
    delimiter = std::string(line.substr(i, e - i));
    return true;
}

} // namespace

std::vector<std::string> splitSqlScript(std::string_view s) {
    std::vector<std::string> statements;
    std::string delimiter = ";";
    std::string current;
    size_t i = 0;
    const size_t n = s.size();

    auto finish = [&] {
        std::string st = trimmed(current);
        if (!st.empty()) {
            statements.push_back(std::move(st));
        }
        current.clear();
    };

    while (i < n) {
        const bool lineStart = i == 0 || s[i - 1] == '\n';
        // With text still pending, the line continues a statement and a DELIMITER in it is
        // ordinary text.
        if (lineStart && trimmed(current).empty()) {
            size_t eol = s.find('\n', i);
            if (eol == std::string_view::npos) {
                eol = n;
            }
            if (delimiterCommand(s.substr(i, eol - i), delimiter)) {
                current.clear();
                i = eol < n ? eol + 1 : n;
                continue;
            }
        }
        const char c = s[i];
        // Tested before comments and delimiters, so 'a;#b' is copied whole. An unclosed quote
        // takes the rest of the script.
        if (c == '\'' || c == '"' || c == '`') {
            const size_t begin = i++;
            while (i < n) {
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            current.append(s.substr(begin, i - begin));
            continue;
        }
        // Two dashes start a comment only before a blank, a control character or the end, so 5--3
        // stays an expression.
        if (c == '#' || (c == '-' && i + 1 < n && s[i + 1] == '-' &&
                         (i + 2 == n || static_cast<unsigned char>(s[i + 2]) <= 0x20))) {
            // Stops at the newline, not after it: the main loop then copies it, which keeps the
            // words on both sides apart.
            while (i < n && s[i] != '\n') {
                ++i;
            }
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            size_t close = s.find("*/", i + 2);
            // An unclosed comment runs to the end of the script.
            close = close == std::string_view::npos ? n : close + 2;
            current.append(s.substr(i, close - i));
            i = close;
            continue;
        }
        if (s.compare(i, delimiter.size(), delimiter) == 0) {
            finish();
            i += delimiter.size();
            continue;
        }
        current.push_back(c);
        ++i;
    }
    // The last statement may come without a delimiter.
    finish();
    return statements;
}

std::string sqlQuoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('\'');
    for (const char c : text) {
        // Example: it's becomes 'it''s'.
        if (c == '\'') {
            out.push_back('\'');
        }
        out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

std::string fillPlaceholders(std::string_view statement, const std::map<std::string, std::string>& values) {
    std::string out;
    size_t i = 0;
    while (i < statement.size()) {
        const size_t open = statement.find("{{", i);
        if (open == std::string_view::npos) {
            out.append(statement.substr(i));
            break;
        }
        const size_t close = statement.find("}}", open + 2);
        if (close == std::string_view::npos) {
            throw std::runtime_error("unclosed placeholder in SQL file: " +
                                     std::string(statement.substr(open, 40)));
        }
        const std::string name = trimmed(statement.substr(open + 2, close - open - 2));
        const auto it = values.find(name);
        if (it == values.end()) {
            throw std::runtime_error("SQL file uses an unknown placeholder {{" + name + "}}");
        }
        // Continues behind the closing braces, so an inserted value is not searched for
        // placeholders itself.
        out.append(statement.substr(i, open - i));
        out.append(it->second);
        i = close + 2;
    }
    return out;
}

} // namespace brivento::server
