#pragma once
// Reading the data server's replies: a JSON array of row objects whose values are strings
// (or bare integers), read by key with a default for a missing key or a JSON null.

#include <QString>

#include <cstddef>
#include <memory>
#include <stdexcept>

#include <rapidjson/document.h>

// Raised when a reply is not what the reader was asked for: a JSON value that is not an array,
// a row that does not exist, a value that does not convert.
class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using JsonRow = rapidjson::Value;

// The rows of one reply. Copies share the parsed document.
class JsonRows {
public:
    JsonRows() = default;
    // False when the reply was not JSON at all (a status word, an empty text, an HTML page).
    bool isArray() const;
    int count() const;
    // Row n (from 0); throws DataError when there is no such row or no array.
    const JsonRow& row(int n) const;
    const JsonRow& operator[](int n) const { return row(n); }

private:
    friend JsonRows ParseRows(const QString& reply);
    std::shared_ptr<rapidjson::Document> m_doc;
};

// Parses a reply text. Text that is not JSON gives rows with isArray() false; a JSON value that
// is not an array throws DataError.
JsonRows ParseRows(const QString& reply);

// Value of key in a row, or def when the key is missing or null. A present value that does not
// convert throws DataError.
QString JsonText(const JsonRow& row, const char* key, const QString& def = QString());
int JsonInt(const JsonRow& row, const char* key, int def = 0);
double JsonFloat(const JsonRow& row, const char* key, double def = 0.0);

// The decimal rewrite applied to replies before loading: a point between two digits becomes a comma.
QString CommaDecimals(const QString& text);

// The text walk of a load: the decimal rule of CommaDecimals and the date rule (yyyy-mm-dd becomes
// dd/mm/yyyy, in place) in one pass from the first character to the last; rewritten characters are
// read again as the walk reaches them. Keeps the text's length.
QString RewriteReply(const QString& reply);
// The same walk on UTF-8 bytes, in place (what the loading uses).
void RewriteReplyBytes(char* data, size_t size);
