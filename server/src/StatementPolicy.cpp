#include "StatementPolicy.h"

#include <cctype>
#include <vector>

namespace brivento::server {

namespace {

enum class TokenType { Word, String, QuotedName, Symbol };

struct Token {
    TokenType type;
    size_t begin;
    size_t end;
};

bool isWordByte(unsigned char c) {
    return std::isalnum(c) != 0 || c == '_' || c == '$' || c >= 0x80;
}

bool isBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

struct Lexed {
    std::vector<Token> tokens;
    std::string error;
};

// Splits the text into words, quoted strings, quoted names and single-character symbols,
// skipping blanks and comments as the server does.
Lexed lex(std::string_view s) {
    Lexed out;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (isBlank(c)) {
            ++i;
        } else if (c == '#' ||
                   (c == '-' && i + 1 < n && s[i + 1] == '-' &&
                    (i + 2 == n || static_cast<unsigned char>(s[i + 2]) <= 0x20 || s[i + 2] == 0x7f))) {
            // "--" starts a comment when a blank or control character follows, as in the server.
            while (i < n && s[i] != '\n') {
                ++i;
            }
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            if (i + 2 < n && (s[i + 2] == '!' || (s[i + 2] == 'M' && i + 3 < n && s[i + 3] == '!'))) {
                out.error = "executable comments (/*! ... */) are not accepted";
                return out;
            }
            const size_t close = s.find("*/", i + 2);
            if (close == std::string_view::npos) {
                out.error = "unterminated comment";
                return out;
            }
            i = close + 2;
        } else if (c == '\'' || c == '"' || c == '`') {
            const size_t begin = i;
            ++i;
            bool closed = false;
            while (i < n) {
                if (s[i] == static_cast<char>(c)) {
                    if (i + 1 < n && s[i + 1] == static_cast<char>(c)) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                ++i;
            }
            if (!closed) {
                out.error = c == '`' ? "unterminated quoted name" : "unterminated string literal";
                return out;
            }
            out.tokens.push_back({c == '`' ? TokenType::QuotedName : TokenType::String, begin, i});
        } else if (isWordByte(c)) {
            const size_t begin = i;
            while (i < n && isWordByte(static_cast<unsigned char>(s[i]))) {
                ++i;
            }
            out.tokens.push_back({TokenType::Word, begin, i});
        } else {
            out.tokens.push_back({TokenType::Symbol, i, i + 1});
            ++i;
        }
    }
    return out;
}

std::string_view text(std::string_view s, const Token& t) {
    return s.substr(t.begin, t.end - t.begin);
}

bool isWord(std::string_view s, const Token& t, std::string_view word) {
    return t.type == TokenType::Word && equalsIgnoreCase(text(s, t), word);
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
    Lexed lexed = lex(sql);
    if (!lexed.error.empty()) {
        return refuse(lexed.error);
    }
    auto& tokens = lexed.tokens;

    // One statement: a ';' may only end the text.
    size_t end = sql.size();
    for (size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k].type == TokenType::Symbol && sql[tokens[k].begin] == ';') {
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
    const Token& first = tokens.front();
    if (isWord(sql, first, "SELECT")) {
        d.kind = StatementKind::Select;
    } else if (isWord(sql, first, "INSERT")) {
        d.kind = StatementKind::Insert;
    } else if (isWord(sql, first, "UPDATE")) {
        d.kind = StatementKind::Update;
    } else if (isWord(sql, first, "DELETE")) {
        d.kind = StatementKind::Delete;
    } else if (isWord(sql, first, "CALL")) {
        d.kind = StatementKind::Call;
        const bool named =
            tokens.size() >= 2 &&
            ((tokens[1].type == TokenType::Word && equalsIgnoreCase(text(sql, tokens[1]), kStockProcedure)) ||
             (tokens[1].type == TokenType::QuotedName &&
              equalsIgnoreCase(text(sql, tokens[1]), "`" + std::string(kStockProcedure) + "`")));
        const bool plain =
            tokens.size() == 2 || (tokens[2].type == TokenType::Symbol && sql[tokens[2].begin] == '(');
        if (!named || !plain) {
            return refuse("only the stock procedure " + std::string(kStockProcedure) + " may be called");
        }
    } else {
        std::string word = first.type == TokenType::Word ? std::string(text(sql, first)) : std::string();
        for (auto& ch : word) {
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        return refuse((word.empty() ? std::string("this statement") : word + " statements") +
                      " are not accepted: only SELECT, INSERT, UPDATE, DELETE and CALL " +
                      std::string(kStockProcedure));
    }

    for (size_t k = 0; k + 1 < tokens.size(); ++k) {
        if (isWord(sql, tokens[k], "INTO") &&
            (isWord(sql, tokens[k + 1], "OUTFILE") || isWord(sql, tokens[k + 1], "DUMPFILE"))) {
            return refuse("writing files (INTO OUTFILE / INTO DUMPFILE) is not accepted");
        }
        if (isWord(sql, tokens[k], "LOAD") &&
            (isWord(sql, tokens[k + 1], "DATA") || isWord(sql, tokens[k + 1], "XML"))) {
            return refuse("LOAD DATA is not accepted");
        }
    }

    // Named locks outlive the request in the pooled session and their names are shared by every
    // account of the server.
    for (const Token& t : tokens) {
        for (const std::string_view lockFunction :
             {"GET_LOCK", "RELEASE_LOCK", "RELEASE_ALL_LOCKS", "IS_FREE_LOCK", "IS_USED_LOCK"}) {
            if (isWord(sql, t, lockFunction)) {
                return refuse("lock functions (" + std::string(lockFunction) + " and the like) are not accepted");
            }
        }
    }

    while (end > 0 && isBlank(static_cast<unsigned char>(sql[end - 1]))) {
        --end;
    }
    for (const Token& t : tokens) {
        if (t.type == TokenType::Symbol && sql[t.begin] == '@') {
            d.touchesSession = true;
        }
    }
    d.allowed = true;
    d.statement = sql.substr(0, end);
    return d;
}

} // namespace brivento::server
