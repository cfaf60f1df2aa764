#include "StatementPolicy.h"

#include "SqlTokenizer.h"

#include <vector>

namespace brivento::server {

namespace {

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) {
            return false;
        }
    }
    return true;
}

// The length of the space character at s[i] (ASCII blanks and the Unicode spaces, zero-width ones
// included), or 0. MariaDB reads the Unicode ones as part of a name; splitting names at them too
// only ever finds more.
size_t spaceAt(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0; };
    const unsigned char c = b(0);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        return 1;
    }
    if (c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) {
        return 2; // U+0085, U+00A0
    }
    if (c == 0xE1 && ((b(1) == 0x9A && b(2) == 0x80) || (b(1) == 0xA0 && b(2) == 0x8E))) {
        return 3; // U+1680, U+180E
    }
    if (c == 0xE2 && b(1) == 0x80 &&
        ((b(2) >= 0x80 && b(2) <= 0x8B) || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF)) {
        return 3; // U+2000..U+200B, U+2028, U+2029, U+202F
    }
    if (c == 0xE2 && b(1) == 0x81 && (b(2) == 0x9F || b(2) == 0xA0)) {
        return 3; // U+205F, U+2060
    }
    if ((c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) || (c == 0xEF && b(1) == 0xBB && b(2) == 0xBF)) {
        return 3; // U+3000, U+FEFF
    }
    return 0;
}

bool isNameToken(const SqlToken& t) {
    return t.kind == SqlTokenKind::Word || t.kind == SqlTokenKind::QuotedName ||
           t.kind == SqlTokenKind::DoubleQuoted;
}

// Calls piece(part) for every part between spaces of the token's name (bare, in backticks or in
// double quotes) until it returns true; true then. Not a name: false.
template <typename Piece> bool anyNamePart(std::string_view sql, const SqlToken& t, Piece piece) {
    if (!isNameToken(t)) {
        return false;
    }
    std::string unquoted;
    std::string_view n = sql.substr(t.begin, t.end - t.begin);
    if (t.kind != SqlTokenKind::Word) {
        unquoted = tokenName(sql, t);
        n = unquoted;
    }
    size_t start = 0;
    size_t i = 0;
    while (i <= n.size()) {
        const size_t space = i < n.size() ? spaceAt(n, i) : 1;
        if (space == 0) {
            ++i;
            continue;
        }
        if (i > start && piece(n.substr(start, i - start))) {
            return true;
        }
        i += space;
        start = i;
    }
    return false;
}

// A keyword: a bare word, in any case.
bool isKeyword(std::string_view sql, const SqlToken& t, std::string_view word) {
    return t.kind == SqlTokenKind::Word && equalsIgnoreCase(sql.substr(t.begin, t.end - t.begin), word);
}

bool isSymbol(std::string_view sql, const SqlToken& t, char c) {
    return t.kind == SqlTokenKind::Symbol && sql[t.begin] == c;
}

PolicyDecision refuse(std::string error) {
    PolicyDecision d;
    d.error = std::move(error);
    return d;
}

} // namespace

PolicyDecision checkStatement(std::string_view sql) {
    if (sql.find('\0') != std::string_view::npos) {
        return refuse("the statement contains a NUL character");
    }
    SqlTokens lexed = tokenizeSql(sql);
    if (!lexed.error.empty()) {
        return refuse(lexed.error);
    }
    if (lexed.executableComment) {
        return refuse("executable comments (/*! ... */) are not accepted");
    }
    std::vector<SqlToken>& tokens = lexed.tokens;

    // One statement: a ';' may only end the text.
    size_t end = sql.size();
    for (size_t k = 0; k < tokens.size(); ++k) {
        if (isSymbol(sql, tokens[k], ';')) {
            if (k + 1 != tokens.size()) {
                return refuse("only one statement per request is accepted");
            }
            end = tokens[k].begin;
            tokens.pop_back();
            break;
        }
    }
    if (tokens.empty()) {
        return refuse("the statement is empty");
    }

    PolicyDecision d;
    const SqlToken& first = tokens.front();
    if (isKeyword(sql, first, "SELECT")) {
        d.kind = StatementKind::Select;
    } else if (isKeyword(sql, first, "INSERT")) {
        d.kind = StatementKind::Insert;
    } else if (isKeyword(sql, first, "UPDATE")) {
        d.kind = StatementKind::Update;
    } else if (isKeyword(sql, first, "DELETE")) {
        d.kind = StatementKind::Delete;
    } else if (isKeyword(sql, first, "CALL")) {
        d.kind = StatementKind::Call;
        const bool named =
            tokens.size() >= 2 &&
            (tokens[1].kind == SqlTokenKind::Word || tokens[1].kind == SqlTokenKind::QuotedName) &&
            equalsIgnoreCase(tokenName(sql, tokens[1]), kStockProcedure);
        const bool plain = tokens.size() <= 2 || isSymbol(sql, tokens[2], '(');
        if (!named || !plain) {
            return refuse("only the stock procedure " + std::string(kStockProcedure) + " may be called");
        }
    } else {
        std::string word;
        if (first.kind == SqlTokenKind::Word) {
            for (const char c : sql.substr(first.begin, first.end - first.begin)) {
                word.push_back(upper(c));
            }
        }
        return refuse((word.empty() ? std::string("this statement") : word + " statements") +
                      " are not accepted: only SELECT, INSERT, UPDATE, DELETE and CALL " +
                      std::string(kStockProcedure));
    }

    for (size_t k = 0; k + 1 < tokens.size(); ++k) {
        if (isKeyword(sql, tokens[k], "INTO") &&
            (isKeyword(sql, tokens[k + 1], "OUTFILE") || isKeyword(sql, tokens[k + 1], "DUMPFILE"))) {
            return refuse("writing files (INTO OUTFILE / INTO DUMPFILE) is not accepted");
        }
        if (isKeyword(sql, tokens[k], "LOAD") &&
            (isKeyword(sql, tokens[k + 1], "DATA") || isKeyword(sql, tokens[k + 1], "XML"))) {
            return refuse("LOAD DATA is not accepted");
        }
    }

    for (const SqlToken& t : tokens) {
        std::string_view lockFunction;
        bool sleep = false;
        anyNamePart(sql, t, [&](std::string_view part) {
            for (const std::string_view f : kLockFunctions) {
                if (equalsIgnoreCase(part, f)) {
                    lockFunction = f;
                    return true;
                }
            }
            sleep = sleep || equalsIgnoreCase(part, "SLEEP");
            return false;
        });
        if (!lockFunction.empty()) {
            return refuse("lock functions (" + std::string(lockFunction) + " and the like) are not accepted");
        }
        if (sleep || isSymbol(sql, t, '@')) {
            d.touchesSession = true;
        }
    }

    while (end > 0 && spaceAt(sql, end - 1) == 1) {
        --end;
    }
    d.allowed = true;
    d.statement = sql.substr(0, end);
    return d;
}

} // namespace brivento::server
