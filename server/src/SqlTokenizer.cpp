#include "SqlTokenizer.h"

namespace brivento::server {

namespace {

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(unsigned char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Characters of a name: ASCII letters and digits, '_', '$', and every byte of a multi-byte
// character.
bool isNameChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_' || c == '$' ||
           c >= 0x80;
}

bool isBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

class Lexer {
public:
    Lexer(std::string_view s, SqlLexMode mode) : m_s(s), m_mode(mode) {}

    SqlTokens run() {
        while (m_i < m_s.size() && m_out.error.empty()) {
            step();
        }
        if (m_out.error.empty() && m_inExecutable) {
            m_out.error = "unterminated comment";
        }
        return std::move(m_out);
    }

private:
    unsigned char at(size_t i) const { return i < m_s.size() ? static_cast<unsigned char>(m_s[i]) : 0; }
    bool has(size_t i) const { return i < m_s.size(); }

    void emit(SqlTokenKind kind, size_t begin, size_t end) {
        m_out.tokens.push_back(SqlToken{kind, begin, end, m_inExecutable});
        m_i = end;
    }

    void step() {
        const unsigned char c = at(m_i);
        if (isBlank(c)) {
            ++m_i;
        } else if (c == '#') {
            skipLine();
        } else if (c == '-' && at(m_i + 1) == '-' &&
                   (!has(m_i + 2) || isBlank(at(m_i + 2)) || isControl(at(m_i + 2)))) {
            skipLine();
        } else if (c == '/' && at(m_i + 1) == '*') {
            comment();
        } else if (c == '*' && at(m_i + 1) == '/' && m_inExecutable) {
            m_inExecutable = false;
            m_i += 2;
        } else if (c == '\'') {
            quoted(m_i, m_i, '\'', SqlTokenKind::String, m_mode.backslashEscapes);
        } else if (c == '"') {
            // A name under ANSI_QUOTES, where a backslash escapes nothing.
            quoted(m_i, m_i, '"', SqlTokenKind::DoubleQuoted, m_mode.backslashEscapes && !m_mode.ansiQuotes);
        } else if (c == '`') {
            quoted(m_i, m_i, '`', SqlTokenKind::QuotedName, false);
        } else if (isDigit(c) || (c == '.' && isDigit(at(m_i + 1)))) {
            number();
        } else if (isNameChar(c)) {
            word();
        } else {
            emit(SqlTokenKind::Symbol, m_i, m_i + 1);
        }
    }

    void skipLine() {
        while (m_i < m_s.size() && m_s[m_i] != '\n') {
            ++m_i;
        }
    }

    void comment() {
        const bool mysqlStyle = at(m_i + 2) == '!';
        const bool mariaStyle = at(m_i + 2) == 'M' && at(m_i + 3) == '!';
        if ((mysqlStyle || mariaStyle) && !m_inExecutable) {
            m_out.executableComment = true;
            m_inExecutable = true;
            m_i += mariaStyle ? 4 : 3;
            // A version: five digits, or six.
            size_t digits = 0;
            while (digits < 6 && isDigit(at(m_i + digits))) {
                ++digits;
            }
            if (digits >= 5) {
                m_i += digits;
            }
            return;
        }
        const size_t close = m_s.find("*/", m_i + 2);
        if (close == std::string_view::npos) {
            m_out.error = "unterminated comment";
            return;
        }
        m_i = close + 2;
    }

    // A quoted token whose opening quote is at quote (begin: where the token starts, before a
    // prefix such as X).
    void quoted(size_t begin, size_t quote, char q, SqlTokenKind kind, bool backslash) {
        size_t i = quote + 1;
        while (i < m_s.size()) {
            const char c = m_s[i];
            if (backslash && c == '\\') {
                i += 2;
                continue;
            }
            if (c == q) {
                if (at(i + 1) == static_cast<unsigned char>(q)) {
                    i += 2;
                    continue;
                }
                emit(kind, begin, i + 1);
                return;
            }
            ++i;
        }
        m_out.error =
            kind == SqlTokenKind::QuotedName ? "unterminated quoted name" : "unterminated string literal";
    }

    // X'..' and B'..' end at the next quote; their content has no escapes.
    void plainQuoted(size_t begin, size_t quote) {
        const size_t close = m_s.find('\'', quote + 1);
        if (close == std::string_view::npos) {
            m_out.error = "unterminated string literal";
            return;
        }
        emit(SqlTokenKind::String, begin, close + 1);
    }

    void word() {
        const unsigned char c = at(m_i);
        if (at(m_i + 1) == '\'') {
            if (c == 'x' || c == 'X' || c == 'b' || c == 'B') {
                plainQuoted(m_i, m_i + 1);
                return;
            }
            if (c == 'n' || c == 'N') {
                quoted(m_i, m_i + 1, '\'', SqlTokenKind::String, m_mode.backslashEscapes);
                return;
            }
        }
        name(m_i);
    }

    void name(size_t begin) {
        size_t i = begin;
        while (i < m_s.size() && isNameChar(at(i))) {
            ++i;
        }
        emit(SqlTokenKind::Word, begin, i);
    }

    // After a digit (or a '.' before one): an integer, decimal or float number, 0x.. or 0b..,
    // or a name that begins with digits.
    void number() {
        const size_t begin = m_i;
        if (at(begin) == '.') {
            real(begin, begin);
            return;
        }
        if (at(begin) == '0' && (at(begin + 1) == 'x' || at(begin + 1) == 'b')) {
            const bool hex = at(begin + 1) == 'x';
            size_t i = begin + 2;
            while (hex ? isHexDigit(at(i)) : (at(i) == '0' || at(i) == '1')) {
                ++i;
            }
            if (i > begin + 2 && !isNameChar(at(i))) {
                emit(SqlTokenKind::Number, begin, i);
            } else {
                name(begin);
            }
            return;
        }
        size_t i = begin;
        while (isDigit(at(i))) {
            ++i;
        }
        if (!isNameChar(at(i))) {
            if (at(i) == '.') {
                real(begin, i);
            } else {
                emit(SqlTokenKind::Number, begin, i);
            }
            return;
        }
        if (at(i) == 'e' || at(i) == 'E') {
            if (const size_t end = exponentEnd(i); end != 0) {
                emit(SqlTokenKind::Number, begin, end);
                return;
            }
        }
        name(begin);
    }

    // The end of an exponent starting at e (1e5, 1E+5, 1e-5), or 0 when there is none.
    size_t exponentEnd(size_t e) const {
        size_t i = e + 1;
        if (at(i) == '+' || at(i) == '-') {
            ++i;
        }
        if (!isDigit(at(i))) {
            return 0;
        }
        while (isDigit(at(i))) {
            ++i;
        }
        return i;
    }

    void real(size_t begin, size_t point) {
        size_t i = point + 1;
        while (isDigit(at(i))) {
            ++i;
        }
        if (at(i) == 'e' || at(i) == 'E') {
            if (const size_t end = exponentEnd(i); end != 0) {
                i = end;
            }
        }
        emit(SqlTokenKind::Number, begin, i);
    }

    std::string_view m_s;
    SqlLexMode m_mode;
    size_t m_i = 0;
    bool m_inExecutable = false;
    SqlTokens m_out;
};

} // namespace

SqlTokens tokenizeSql(std::string_view sql, SqlLexMode mode) {
    return Lexer(sql, mode).run();
}

std::string tokenName(std::string_view sql, const SqlToken& token) {
    const std::string_view text = sql.substr(token.begin, token.end - token.begin);
    if (token.kind != SqlTokenKind::QuotedName && token.kind != SqlTokenKind::DoubleQuoted) {
        return std::string(text);
    }
    const char q = text.front();
    std::string out;
    out.reserve(text.size());
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        out.push_back(text[i]);
        if (text[i] == q && i + 2 < text.size() && text[i + 1] == q) {
            ++i;
        }
    }
    return out;
}

} // namespace brivento::server
