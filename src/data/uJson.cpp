/*
 * Parses a reply's JSON rows and reads typed values out of them, and separately rewrites raw reply
 * text to Brazilian decimals and dates. ParseRows builds the document that JsonRows holds, row()
 * hands out references into it, and JsonText, JsonInt and JsonFloat look a key up through
 * member(). An absent key or a null gives the caller's default; a value that cannot be converted
 * throws DataError. The rewriting works on characters alone, without parsing the JSON.
 */
#include "data/uJson.h"

#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

bool JsonRows::isArray() const {
    return m_doc && m_doc->IsArray();
}

int JsonRows::count() const {
    return isArray() ? int(m_doc->Size()) : 0;
}

// The reference points into the document held by m_doc, so it must not be used after that document
// is gone.
const JsonRow& JsonRows::row(int n) const {
    if (!isArray())
        throw DataError("Resposta sem linhas: não é uma lista JSON");
    if (n < 0 || rapidjson::SizeType(n) >= m_doc->Size())
        throw DataError("Linha " + std::to_string(n) + " inexistente numa resposta de " +
                        std::to_string(m_doc->Size()) + " linhas");
    return (*m_doc)[rapidjson::SizeType(n)];
}

JsonRows ParseRows(const QString& reply) {
    JsonRows rows;
    const QByteArray bytes = reply.toUtf8();
    auto doc = std::make_shared<rapidjson::Document>();
    doc->Parse(bytes.constData(), size_t(bytes.size()));
    if (doc->HasParseError())
        return rows; // not JSON at all: no array
    if (!doc->IsArray())
        throw DataError("Tipo inválido: a resposta JSON não é uma lista");
    rows.m_doc = std::move(doc);
    return rows;
}

namespace {

const JsonRow* member(const JsonRow& row, const char* key) {
    if (!row.IsObject())
        throw DataError(std::string("Tipo inválido: a linha não é um objeto JSON (chave ") + key + ")");
    auto it = row.FindMember(key);
    if (it == row.MemberEnd() || it->value.IsNull())
        return nullptr;
    return &it->value;
}

std::string jsonOf(const JsonRow& v) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    v.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Never returns, which is why JsonInt and JsonFloat may end with this call and no return value.
[[noreturn]] void conversionError(const char* key, const JsonRow& v, const char* what) {
    throw DataError(std::string("Erro de conversão: ") + jsonOf(v) + " em " + key + " não é " + what);
}

} // namespace

QString JsonText(const JsonRow& row, const char* key, const QString& def) {
    const JsonRow* v = member(row, key);
    if (!v)
        return def;
    if (v->IsString())
        return QString::fromUtf8(v->GetString(), qsizetype(v->GetStringLength()));
    return QString::fromStdString(jsonOf(*v));
}

int JsonInt(const JsonRow& row, const char* key, int def) {
    const JsonRow* v = member(row, key);
    if (!v)
        return def;
    if (v->IsInt())
        return v->GetInt();
    // Numbers also arrive as quoted text, such as "insert_id":"42". The whole text must be an int:
    // "", "4.0" and "3000000000" all end in conversionError, the last because from_chars reports
    // the overflow.
    if (v->IsString()) {
        const char* b = v->GetString();
        const char* e = b + v->GetStringLength();
        if (b != e && *b == '+')
            ++b;
        int value = 0;
        auto [p, ec] = std::from_chars(b, e, value);
        if (b != e && ec == std::errc() && p == e)
            return value;
    }
    conversionError(key, *v, "um número inteiro");
}

double JsonFloat(const JsonRow& row, const char* key, double def) {
    const JsonRow* v = member(row, key);
    if (!v)
        return def;
    if (v->IsNumber())
        return v->GetDouble();
    if (v->IsString()) {
        const char* b = v->GetString();
        const char* e = b + v->GetStringLength();
        if (b != e && *b == '+')
            ++b;
        // from_chars would also accept "inf" and "nan"; letting only number characters through
        // refuses them.
        bool plain = b != e;
        for (const char* c = b; c != e; ++c)
            if (!((*c >= '0' && *c <= '9') || *c == '.' || *c == '-' || *c == '+' || *c == 'e' || *c == 'E'))
                plain = false;
        double value = 0;
        if (plain) {
            auto [p, ec] = std::from_chars(b, e, value);
            if (ec == std::errc() && p == e)
                return value;
        }
    }
    conversionError(key, *v, "um número");
}

namespace {

template <typename Ch> inline bool isDigit(Ch c) {
    return c >= Ch('0') && c <= Ch('9');
}

// The walk of a load over any run of characters. Positions past the end hold no character.
template <typename Ch, bool WithDates> void rewriteWalk(Ch* s, size_t n) {
    // Both rules replace characters in place and keep the length. At a given digit they exclude
    // each other: one needs a point at i + 1, the other a digit.
    for (size_t i = 0; i < n; ++i) {
        if (!isDigit(s[i]))
            continue;
        // Decimal rule.
        if (i + 2 < n && s[i + 1] == Ch('.') && isDigit(s[i + 2]))
            s[i + 1] = Ch(',');
        // Date rule: yyyy-mm-dd becomes dd/mm/yyyy in place.
        if constexpr (WithDates) {
            // The last position needed, i + 9, is checked before any character is read.
            // "2024-03-05" becomes "05/03/2024"; a time after it, as in "2024-03-05 10:20:00",
            // stays as it is.
            if (i + 9 < n && isDigit(s[i + 1]) && isDigit(s[i + 2]) && isDigit(s[i + 3]) &&
                s[i + 4] == Ch('-') && isDigit(s[i + 5]) && isDigit(s[i + 6]) && s[i + 7] == Ch('-') &&
                isDigit(s[i + 8]) && isDigit(s[i + 9])) {
                // The day lands on the first two year digits, so year and month are saved before
                // writing. The day's own characters, s[i + 8] and s[i + 9], are read before the
                // year covers them.
                const Ch y0 = s[i], y1 = s[i + 1], y2 = s[i + 2], y3 = s[i + 3], m0 = s[i + 5], m1 = s[i + 6];
                s[i] = s[i + 8];
                s[i + 1] = s[i + 9];
                s[i + 2] = Ch('/');
                s[i + 3] = m0;
                s[i + 4] = m1;
                s[i + 5] = Ch('/');
                s[i + 6] = y0;
                s[i + 7] = y1;
                s[i + 8] = y2;
                s[i + 9] = y3;
            }
        }
    }
}

} // namespace

QString CommaDecimals(const QString& text) {
    QString out = text;
    // The non-const data() detaches the copy from the shared buffer, so the caller's text is not
    // changed.
    if (!out.isEmpty())
        rewriteWalk<char16_t, false>(reinterpret_cast<char16_t*>(out.data()), size_t(out.size()));
    return out;
}

QString RewriteReply(const QString& reply) {
    QString out = reply;
    if (!out.isEmpty())
        rewriteWalk<char16_t, true>(reinterpret_cast<char16_t*>(out.data()), size_t(out.size()));
    return out;
}

// A character outside ASCII is one or more bytes outside ASCII in UTF-8, so the walk over the
// bytes rewrites exactly what the walk over the characters does.
void RewriteReplyBytes(char* data, size_t size) {
    // Edits the caller's buffer itself; no terminating zero is needed, since size bounds the walk.
    rewriteWalk<char, true>(data, size);
}
