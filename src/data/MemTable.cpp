/*
 * Keeps the rows of a table in one flat vector of cells, row after row, and shows them as a Qt
 * item model with a current row. A server reply goes through PrepareRows and ConvertRows, which
 * build a LoadedRows from the table's name and fields without changing the table; swapIn then
 * exchanges the cells on the table's own thread. Single edits come in through convertIn, so both
 * ways store the same cell types, and an invalid QVariant is the empty cell. DateTime cells are
 * stored as a UTC wall clock and turned back to local time when read. The current row is an index,
 * -1 when the table has no rows.
 */
#include "data/MemTable.h"

#include "data/BrDateTime.h"

#include "data/uFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

std::string str(const QString& s) {
    return s.toStdString();
}

// The mask characters that take one character of the value; whatever else stands in the mask is a
// literal.
bool isMaskInput(QChar c) {
    return QStringLiteral("09#LlAaCc").contains(c);
}

// The mask part of an edit mask ("\(00\) 00000-0000;0;_" -> "\(00\) 00000-0000") and its blank.
void splitEditMask(const QString& editMask, QString& mask, QChar& blank) {
    const QStringList parts = editMask.split(QLatin1Char(';'));
    mask = parts.value(0);
    blank = parts.size() >= 3 && !parts.at(2).isEmpty() ? parts.at(2).at(0) : QLatin1Char('_');
}

// A stored text under an edit mask: digits laid into the input positions, "_" for the missing.
// Text that is not digits alone, or longer than the mask, is shown as it is.
QString maskedText(const QString& editMask, const QString& value) {
    // Worked example with the mask "\(00\) 00000-0000", which has 11 inputs: "11987654321" gives
    // "(11) 98765-4321" and the short "119" gives "(11) 9____-____".
    if (value.isEmpty())
        return value;
    QString mask;
    QChar blank;
    splitEditMask(editMask, mask, blank);
    int inputs = 0;
    // The backslash skips the character after it, so an escaped "0" counts as a literal and not as
    // an input position.
    for (qsizetype i = 0; i < mask.size(); ++i) {
        if (mask.at(i) == QLatin1Char('\\'))
            ++i;
        else if (isMaskInput(mask.at(i)))
            ++inputs;
    }
    for (const QChar c : value)
        if (!c.isDigit())
            return value;
    if (value.size() > inputs)
        return value;
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar m = mask.at(i);
        if (m == QLatin1Char('\\') && i + 1 < mask.size()) {
            out.append(mask.at(++i));
        } else if (isMaskInput(m)) {
            out.append(next < value.size() ? value.at(next++) : blank);
        } else {
            out.append(m);
        }
    }
    return out;
}

// Whole decimal number, optional sign.
bool parseInt(const char* b, const char* e, int& value) {
    // std::from_chars accepts a minus sign but no plus sign, so the plus is stepped over first.
    // The test p == e then refuses trailing characters ("12a"), and a number beyond int, such as
    // 2147483648, fails through ec.
    if (b != e && *b == '+')
        ++b;
    auto [p, ec] = std::from_chars(b, e, value);
    return b != e && ec == std::errc() && p == e;
}

bool parseInt(const QString& text, int& value) {
    // A character outside Latin-1 turns into "?", which the byte version refuses, so the
    // conversion cannot make a bad text look like a number.
    const QByteArray bytes = text.toLatin1();
    return parseInt(bytes.constData(), bytes.constData() + bytes.size(), value);
}

// A number the Brazilian way straight from UTF-8 bytes ("12,50"), no thousands dots.
bool parseFloat(const char* b, const char* e, double& value) {
    // The text is copied because the comma must become a point for std::from_chars and the source
    // bytes are const. Texts of 64 bytes or more are refused rather than cut.
    char buffer[64];
    const size_t n = size_t(e - b);
    if (n == 0 || n >= sizeof buffer)
        return false;
    for (size_t i = 0; i < n; ++i) {
        // A point is not in the accepted set, so "1.234,50" is refused instead of being read as
        // 1.234. Two commas pass this loop ("1,2,3" becomes "1.2.3") but then parsing stops at the
        // second point and p != pe refuses it.
        const char c = b[i];
        if (c == ',')
            buffer[i] = '.';
        else if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e' || c == 'E')
            buffer[i] = c;
        else
            return false;
    }
    const char* p0 = buffer;
    const char* pe = buffer + n;
    if (*p0 == '+')
        ++p0;
    auto [p, ec] = std::from_chars(p0, pe, value);
    return p0 != pe && ec == std::errc() && p == pe && std::isfinite(value);
}

// DateTime cells hold the wall-clock date and time as a UTC QDateTime: making it costs no time
// zone look-up (a local QDateTime costs a system call per value, too slow for a large load).
// Reads hand out the same wall clock as a local date and time.
QDateTime wallClock(const QDateTime& local) {
    return QDateTime(local.date(), local.time(), Qt::UTC);
}
QDateTime localTime(const QVariant& wall) {
    const QDateTime w = wall.toDateTime();
    // Rebuilt from the date and the time, not with toLocalTime(), which would shift the clock: a
    // stored 14:30 must come back as 14:30, not as 11:30 on a machine at UTC-3.
    return QDateTime(w.date(), w.time(), Qt::LocalTime);
}

// "dd/mm/yyyy", "dd/mm/yyyy hh:nn" or "dd/mm/yyyy hh:nn:ss" straight from UTF-8 bytes, as a wall
// clock.
bool parseDateTime(const char* s, size_t n, QDateTime& value) {
    // The byte count selects the shape (10, 16 or 19), so surrounding blanks make the text
    // invalid. "31/02/2024" has the right shape but fails because QDate finds no such day. On
    // failure value is left untouched.
    QDate date;
    QTime time;
    if (!brdatetime::ParseParts(s, n, date, time))
        return false;
    value = QDateTime(date, time, Qt::UTC);
    return true;
}

const char* typeName(FieldType t) {
    switch (t) {
    case FieldType::Integer:
        return "Integer";
    case FieldType::Text:
        return "Text";
    case FieldType::Float:
        return "Float";
    case FieldType::DateTime:
        return "DateTime";
    }
    return "?";
}

// Marked noreturn because convertJson and convertIn end with this call and have no return value
// after it.
[[noreturn]] void conversionError(const MemTable& table, const FieldDef& f, const std::string& value) {
    throw DataError("Erro de conversão: '" + value + "' não é um valor " + typeName(f.type) + " para " +
                    str(table.name()) + "." + str(f.name));
}

// Serves both the Text fields that receive a number or boolean and the error messages. Null does
// not reach it, since convertJson returns before that.
std::string jsonText(const rapidjson::Value& v) {
    if (v.IsString())
        return std::string(v.GetString(), v.GetStringLength());
    if (v.IsInt64())
        return std::to_string(v.GetInt64());
    if (v.IsUint64())
        return std::to_string(v.GetUint64());
    if (v.IsDouble())
        return std::to_string(v.GetDouble());
    if (v.IsBool())
        return v.GetBool() ? "true" : "false";
    return v.IsObject() ? "{...}" : "[...]";
}

// One JSON value into a field's type. Null, and the empty text in a non-text field, stay empty.
QVariant convertJson(const MemTable& table, const FieldDef& f, const rapidjson::Value& v) {
    // Null gives an empty cell, while an empty JSON text in a Text field is stored as a real,
    // empty text; locate tells the two apart.
    if (v.IsNull())
        return QVariant();
    switch (f.type) {
    case FieldType::Text:
        if (v.IsString())
            return QString::fromUtf8(v.GetString(), qsizetype(v.GetStringLength()));
        if (v.IsNumber() || v.IsBool())
            return QString::fromStdString(jsonText(v));
        break;
    case FieldType::Integer:
        // Only a whole JSON number within 32 bits passes: 3.0 and 3000000000 are both conversion
        // errors. A quoted number goes through parseInt with the same range.
        if (v.IsInt())
            return v.GetInt();
        if (v.IsString()) {
            if (v.GetStringLength() == 0)
                return QVariant();
            int value = 0;
            if (parseInt(v.GetString(), v.GetString() + v.GetStringLength(), value))
                return value;
        }
        break;
    case FieldType::Float:
        // A JSON number is taken as it is, but a quoted one must use the comma: "12,50" gives 12.5
        // and "12.50" is an error.
        if (v.IsNumber())
            return v.GetDouble();
        if (v.IsString()) {
            if (v.GetStringLength() == 0)
                return QVariant();
            double value = 0;
            if (parseFloat(v.GetString(), v.GetString() + v.GetStringLength(), value))
                return value;
        }
        break;
    case FieldType::DateTime:
        if (v.IsString()) {
            if (v.GetStringLength() == 0)
                return QVariant();
            QDateTime value;
            if (parseDateTime(v.GetString(), v.GetStringLength(), value))
                return value;
        }
        break;
    }
    // Reached by each break above. The exception abandons the whole reply, and since no cells have
    // been swapped yet the table keeps its old rows.
    conversionError(table, f, jsonText(v));
}

} // namespace

// Translates an edit mask into the syntax of QLineEdit::setInputMask. The blank character goes
// behind a semicolon, so "\(00\) 00000-0000;0;_" becomes "(99) 99999-9999;_".
QString QtInputMask(const QString& editMask) {
    if (editMask.isEmpty())
        return QString();
    QString mask;
    QChar blank;
    splitEditMask(editMask, mask, blank);
    // Characters with a meaning in a Qt mask. A literal that is one of them needs a backslash in
    // the output, otherwise a literal "D" would turn into a digit position.
    static const QString qtSpecial = QStringLiteral("AaNnXx90Dd#HhBb><!{}[]\\");
    QString out;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar m = mask.at(i);
        QChar literal;
        switch (m.unicode()) {
        case '\\':
            if (i + 1 < mask.size())
                literal = mask.at(++i);
            break;
        // The two digit codes swap places: "0" is the required digit in the edit mask and "9" the
        // optional one, while Qt uses "9" for required and "0" for optional.
        case '0':
            out.append(QLatin1Char('9'));
            continue;
        case '9':
            out.append(QLatin1Char('0'));
            continue;
        case '#':
            out.append(QLatin1Char('#'));
            continue;
        case 'L':
            out.append(QLatin1Char('A'));
            continue;
        case 'l':
            out.append(QLatin1Char('a'));
            continue;
        case 'A':
            out.append(QLatin1Char('N'));
            continue;
        case 'a':
            out.append(QLatin1Char('n'));
            continue;
        case 'C':
            out.append(QLatin1Char('X'));
            continue;
        case 'c':
            out.append(QLatin1Char('x'));
            continue;
        default:
            literal = m;
        }
        // Still null only after a lone backslash at the end of the mask, which has no character to
        // escape and is dropped.
        if (literal.isNull())
            continue;
        if (qtSpecial.contains(literal))
            out.append(QLatin1Char('\\'));
        out.append(literal);
    }
    return out + QLatin1Char(';') + blank;
}

// ---------------------------------------------------------------------------------------------
// Loading

LoadedRows PrepareRows(const MemTable& shape, const QString& reply) {
    if (reply.isEmpty())
        return LoadedRows(); // an empty reply leaves the table as it is

    QByteArray bytes = reply.toUtf8();
    // Works in place and before the parse, because ParseInsitu reads this same buffer. The length
    // stays the one given here.
    RewriteReplyBytes(bytes.data(), size_t(bytes.size()));

    rapidjson::Document doc;
    // ParseInsitu decodes strings inside the buffer and the document points into it, so bytes must
    // outlive doc. The returned rows do not depend on either: convertJson copies texts into
    // QStrings. The parser needs a closing zero byte, which QByteArray keeps after its data.
    doc.ParseInsitu(bytes.data());
    if (doc.HasParseError())
        throw DataError("Resposta inválida para " + str(shape.name()) + ": não é JSON");
    return ConvertRows(shape, doc);
}

LoadedRows ConvertRows(const MemTable& shape, const rapidjson::Value& doc) {
    if (!doc.IsArray())
        throw DataError("Tipo inválido: a resposta para " + str(shape.name()) + " não é uma lista JSON");

    LoadedRows rows;
    const std::vector<FieldDef>& fields = shape.fields();
    const size_t columns = fields.size();
    // The field names are turned into UTF-8 once, so keys can be compared as raw bytes without
    // making a QString for each cell of a large reply.
    std::vector<QByteArray> names;
    names.reserve(columns);
    for (const FieldDef& f : fields)
        names.push_back(f.name.toUtf8());
    auto lookup = [&](const rapidjson::Value& key) -> int {
        const size_t n = key.GetStringLength();
        for (size_t c = 0; c < columns; ++c)
            if (size_t(names[c].size()) == n && std::memcmp(names[c].constData(), key.GetString(), n) == 0)
                return int(c);
        return -1;
    };
    // Rows of one reply carry their keys in the same order: remember the column of each position.
    std::vector<int> columnAt;

    // Set even for an empty list: "[]" gives zero cells that replace the table's rows and so
    // empties it, unlike an empty reply, which changes nothing.
    rows.m_replaces = true;
    rows.m_shape = &shape;
    rows.m_columns = columns;
    // All cells start as invalid variants, so a field whose key is missing from a row stays empty.
    // Row r occupies the cells from r * columns; with 5 columns, row 3 has cells 15 to 19.
    rows.m_cells.resize(size_t(doc.Size()) * columns);
    size_t base = 0;
    for (const rapidjson::Value& element : doc.GetArray()) {
        if (!element.IsObject())
            throw DataError("Tipo inválido: uma linha para " + str(shape.name()) + " não é um objeto JSON");
        size_t position = 0;
        for (auto m = element.MemberBegin(); m != element.MemberEnd(); ++m, ++position) {
            const rapidjson::Value& key = m->name;
            int column;
            // The remembered column is only a guess and its name is compared again, so a row with
            // another key order is still read correctly, just through the slower lookup. Unknown
            // keys are remembered as -1 and looked up again in each row.
            if (position < columnAt.size() && columnAt[position] >= 0 &&
                size_t(names[size_t(columnAt[position])].size()) == key.GetStringLength() &&
                std::memcmp(names[size_t(columnAt[position])].constData(), key.GetString(),
                            key.GetStringLength()) == 0) {
                column = columnAt[position];
            } else {
                column = lookup(key);
                if (position >= columnAt.size())
                    columnAt.resize(position + 1, -1);
                columnAt[position] = column;
            }
            if (column < 0)
                continue; // a key without a field is ignored
            // When a row repeats a key, the later value overwrites the earlier one.
            rows.m_cells[base + size_t(column)] = convertJson(shape, fields[size_t(column)], m->value);
        }
        base += columns;
    }
    return rows;
}

void TableLoads::add(MemTable& table, const QString& reply) {
    // Converts at once but leaves the table alone, so several replies can be checked before the
    // first table changes. Only the table's address is kept: the table must live until swapIn.
    m_loads.emplace_back(&table, PrepareRows(table, reply));
}

void TableLoads::add(MemTable& table, const SqlReply& reply) {
    // A reply without rows adds no load, and its table keeps what it has.
    if (reply.orThrow().hasRows())
        add(table, reply.json());
}

void TableLoads::swapIn() {
    // The list is taken out before the first swap because each swap emits signals, and a slot may
    // add to this object while the loop runs. Loads go in the order they were added, so for a
    // table added twice the later one stays. If a swap throws, earlier tables keep their new rows
    // and the remaining loads are dropped.
    auto loads = std::move(m_loads);
    m_loads.clear();
    for (auto& [table, rows] : loads)
        table->swapIn(std::move(rows));
}

// ---------------------------------------------------------------------------------------------
// MemTable

MemTable::MemTable(QString name, std::vector<FieldDef> fields, QObject* parent)
    : QAbstractTableModel(parent), m_name(std::move(name)), m_fields(std::move(fields)),
      m_columns(m_fields.size()) {
    setObjectName(m_name);
}

int MemTable::fieldIndex(const QString& field) const {
    // The comparison is exact, including upper and lower case.
    for (size_t c = 0; c < m_fields.size(); ++c)
        if (m_fields[c].name == field)
            return int(c);
    return -1;
}

int MemTable::columnOf(const QString& field) const {
    const int c = fieldIndex(field);
    if (c < 0)
        throw DataError("Campo " + str(field) + " inexistente em " + str(m_name));
    return c;
}

void MemTable::checkRow(int row) const {
    // Row -1 is refused too, so reading at the current row of an empty table ends in a DataError.
    if (row < 0 || row >= recordCount())
        throw DataError("Linha " + std::to_string(row) + " inexistente em " + str(m_name) + " (" +
                        std::to_string(recordCount()) + " linhas)");
}

void MemTable::moveTo(int row) {
    // No range check here: callers pass a valid row or -1. An unchanged index emits nothing, which
    // is why deleteRow and swapIn emit the signal themselves when the index stays but the record
    // may differ.
    if (row == m_current)
        return;
    m_current = row;
    emit currentRowChanged(m_current);
}

bool MemTable::setCurrentRow(int row) {
    if (row < 0 || row >= recordCount())
        return false;
    moveTo(row);
    return true;
}

bool MemTable::first() {
    return setCurrentRow(0);
}

bool MemTable::last() {
    // On an empty table this asks for row -1, which setCurrentRow refuses.
    return setCurrentRow(recordCount() - 1);
}

bool MemTable::next() {
    // At the last row it returns false and stays there, so a loop on next() ends with the last
    // record still current.
    return m_current >= 0 && setCurrentRow(m_current + 1);
}

bool MemTable::prior() {
    return m_current > 0 && setCurrentRow(m_current - 1);
}

bool MemTable::locate(const QString& field, const QVariant& value) {
    const int c = columnOf(field);
    const FieldDef& f = m_fields[size_t(c)];
    QVariant wanted;
    // The wanted value takes the field's stored form first, so the text "12,50" finds 12.5 in a
    // Float field. The field look-up stays outside the try: an unknown field name still throws
    // instead of reading as not found.
    try {
        wanted = convertIn(c, value);
    } catch (const DataError&) {
        return false; // a value of another type matches no row
    }
    for (int r = 0; r < recordCount(); ++r) {
        const QVariant& v = m_cells[size_t(r) * m_columns + size_t(c)];
        bool equal = false;
        // An empty wanted value matches the first empty cell, and an empty cell does not equal 0
        // or an empty text. Numbers are compared exactly, without a tolerance.
        if (!v.isValid() || !wanted.isValid())
            equal = v.isValid() == wanted.isValid();
        else if (f.type == FieldType::Text)
            equal = v.toString() == wanted.toString();
        else if (f.type == FieldType::DateTime)
            equal = v.toDateTime() == wanted.toDateTime();
        else
            equal = v.toDouble() == wanted.toDouble();
        if (equal) {
            moveTo(r);
            return true;
        }
    }
    return false;
}

QVariant MemTable::value(int row, const QString& field) const {
    return value(row, columnOf(field));
}

QVariant MemTable::value(int row, int column) const {
    checkRow(row);
    if (column < 0 || column >= fieldCount())
        throw DataError("Coluna " + std::to_string(column) + " inexistente em " + str(m_name));
    // A reference to the stored cell; a DateTime must go through localTime before it leaves, since
    // the cell itself is marked UTC.
    const QVariant& v = m_cells[size_t(row) * m_columns + size_t(column)];
    if (m_fields[size_t(column)].type == FieldType::DateTime && v.isValid())
        return localTime(v);
    return v;
}

QString MemTable::asString(int row, const QString& field) const {
    const int c = columnOf(field);
    const QVariant v = value(row, c);
    if (!v.isValid())
        return QString();
    switch (m_fields[size_t(c)].type) {
    case FieldType::Integer:
        return QString::number(v.toInt());
    case FieldType::Float:
        return FloatText(v.toDouble());
    case FieldType::DateTime:
        return DateTimeText(v.toDateTime());
    case FieldType::Text:
        break;
    }
    return v.toString();
}

int MemTable::asInteger(int row, const QString& field) const {
    const int c = columnOf(field);
    const QVariant v = value(row, c);
    // An empty cell reads as 0, so a caller that must tell empty from zero has to use value().
    if (!v.isValid())
        return 0;
    switch (m_fields[size_t(c)].type) {
    case FieldType::Integer:
        return v.toInt();
    case FieldType::Float:
        // A Float cell is rounded, 2.5 giving 3, whereas a Text cell such as "2,5" is not a whole
        // number and throws.
        return qRound(v.toDouble());
    case FieldType::DateTime:
        break;
    case FieldType::Text: {
        int out = 0;
        if (parseInt(v.toString(), out))
            return out;
        break;
    }
    }
    throw DataError("Erro de conversão: " + str(m_name) + "." + str(field) + " não é um número inteiro");
}

double MemTable::asFloat(int row, const QString& field) const {
    const int c = columnOf(field);
    const QVariant v = value(row, c);
    if (!v.isValid())
        return 0.0;
    switch (m_fields[size_t(c)].type) {
    case FieldType::Integer:
    case FieldType::Float:
        return v.toDouble();
    case FieldType::DateTime:
        break;
    case FieldType::Text: {
        double out = 0;
        if (ParseBrFloat(v.toString(), out))
            return out;
        break;
    }
    }
    throw DataError("Erro de conversão: " + str(m_name) + "." + str(field) + " não é um número");
}

QDateTime MemTable::asDateTime(int row, const QString& field) const {
    const int c = columnOf(field);
    const QVariant v = value(row, c);
    if (!v.isValid())
        return QDateTime();
    switch (m_fields[size_t(c)].type) {
    case FieldType::DateTime:
        return v.toDateTime(); // value() gave the local date and time
    case FieldType::Text: {
        QDateTime out;
        if (ParseBrDateTime(v.toString(), out))
            return out;
        break;
    }
    default:
        break;
    }
    throw DataError("Erro de conversão: " + str(m_name) + "." + str(field) + " não é uma data");
}

namespace {

// Gets a local time from displayText but the stored UTC one from data(). Both carry the same date
// and time of day, so nothing here may convert between time zones.
QString displayOf(const FieldDef& f, const QVariant& v) {
    if (!v.isValid())
        return QString();
    switch (f.type) {
    case FieldType::Integer:
        return QString::number(v.toInt());
    case FieldType::Float:
        // The format string is matched as a whole, not interpreted: a format other than these two
        // shows the plain FloatText.
        if (f.displayFormat == QLatin1String("#,0.00"))
            return MoneyText(v.toDouble());
        if (f.displayFormat == QLatin1String("#,0.000"))
            return QuantityText(v.toDouble());
        return FloatText(v.toDouble());
    case FieldType::DateTime:
        if (f.displayFormat == QLatin1String("dd/mm/yyyy"))
            return DateText(v.toDateTime().date());
        return DateTimeText(v.toDateTime());
    case FieldType::Text:
        if (!f.editMask.isEmpty())
            return maskedText(f.editMask, v.toString());
        return v.toString();
    }
    return v.toString();
}

} // namespace

QString MemTable::displayText(int row, const QString& field) const {
    const int c = columnOf(field);
    return displayOf(m_fields[size_t(c)], value(row, c));
}

// Turns a caller's value into the stored form of the column, or throws DataError. It changes no
// cell, so setValue, setData and locate can all rely on it before acting.
QVariant MemTable::convertIn(int column, const QVariant& v) const {
    const FieldDef& f = m_fields[size_t(column)];
    if (!v.isValid() || v.isNull())
        return QVariant();
    const bool isText = v.metaType().id() == QMetaType::QString;
    const QString text = isText ? v.toString() : QString();
    // A cleared number or date editor delivers an empty text, which empties the cell; a Text field
    // keeps it as a value.
    if (isText && text.isEmpty() && f.type != FieldType::Text)
        return QVariant();
    bool ok = false;
    switch (f.type) {
    case FieldType::Text:
        if (v.metaType().id() == QMetaType::Double)
            return FloatText(v.toDouble());
        if (v.metaType().id() == QMetaType::QDateTime)
            return DateTimeText(v.toDateTime());
        return v.toString();
    case FieldType::Integer: {
        int out = 0;
        if (isText) {
            ok = parseInt(text, out);
        } else {
            // Other types go through double to test for a whole value within 32 bits: 3.0 is
            // stored as 3 and 3.5 is refused.
            const double d = v.toDouble(&ok);
            ok = ok && d == double(qint64(d)) && d >= -2147483648.0 && d <= 2147483647.0;
            out = int(d);
        }
        if (ok)
            return out;
        break;
    }
    case FieldType::Float: {
        double out = 0;
        if (isText)
            ok = ParseBrFloat(text, out);
        else
            out = v.toDouble(&ok);
        if (ok)
            return out;
        break;
    }
    case FieldType::DateTime: {
        QDateTime out;
        if (isText)
            ok = ParseBrDateTime(text, out);
        else if (v.metaType().id() == QMetaType::QDate)
            out = QDateTime(v.toDate(), QTime(0, 0)), ok = out.isValid();
        else if (v.metaType().id() == QMetaType::QDateTime)
            out = v.toDateTime(), ok = out.isValid();
        // Keeps the date and time as the value shows them and drops its time zone, matching the
        // cells loaded from JSON so that locate can compare them.
        if (ok)
            return wallClock(out);
        break;
    }
    }
    conversionError(*this, f, str(v.toString()));
}

void MemTable::setValue(int row, const QString& field, const QVariant& v) {
    const int c = columnOf(field);
    checkRow(row);
    // convertIn throws before the assignment, so a refused value leaves the old cell and emits no
    // signal.
    m_cells[size_t(row) * m_columns + size_t(c)] = convertIn(c, v);
    const QModelIndex i = index(row, c);
    emit dataChanged(i, i);
}

int MemTable::appendRow() {
    const int row = recordCount();
    // Qt requires the change to lie between the begin and end calls. The current row moves only
    // afterwards, so slots of currentRowChanged meet views that already know the new row, whose
    // cells are all empty.
    beginInsertRows(QModelIndex(), row, row);
    m_cells.resize(m_cells.size() + m_columns);
    endInsertRows();
    moveTo(row);
    return row;
}

void MemTable::deleteRow(int row) {
    checkRow(row);
    beginRemoveRows(QModelIndex(), row, row);
    const auto from = m_cells.begin() + std::ptrdiff_t(size_t(row) * m_columns);
    m_cells.erase(from, from + std::ptrdiff_t(m_columns));
    endRemoveRows();
    // The index is kept, not the record. Deleting current row 1 of 4 makes the following record
    // current. With row 3 of 4 current, deleting row 1 leaves 3 rows, so the index drops to 2,
    // where the same record now sits.
    const int count = recordCount();
    if (count == 0)
        moveTo(-1);
    else if (m_current >= count)
        moveTo(count - 1);
    else
        emit currentRowChanged(m_current); // another row now sits at the current index
}

void MemTable::clear() {
    beginResetModel();
    m_cells.clear();
    endResetModel();
    moveTo(-1);
}

void MemTable::swapIn(LoadedRows&& rows) {
    // Views and slots work on the table in its own thread, so rows may be prepared elsewhere but
    // have to be exchanged here.
    if (QThread::currentThread() != thread())
        throw std::logic_error("MemTable::swapIn fora da thread da tabela " + str(m_name));
    // Holds for an empty reply and for rows already swapped in once: no reset, no signal, and the
    // current row stays.
    if (!rows.m_replaces)
        return;
    // The cells are laid out by the shape's columns, so they fit only the table they were prepared
    // for; even another table with equal fields is refused.
    if (rows.m_shape != this || rows.m_columns != m_columns)
        throw std::logic_error("Linhas preparadas para outra tabela trocadas em " + str(m_name));
    beginResetModel();
    m_cells.swap(rows.m_cells);
    // Set before endResetModel so that slots of the reset already read a valid current row. It
    // bypasses moveTo because going from row 0 to row 0 still means another record, and the signal
    // below must go out.
    m_current = recordCount() > 0 ? 0 : -1;
    endResetModel();
    emit currentRowChanged(m_current);
    // After the swap this holds the table's former cells, which are released here.
    rows.m_cells.clear();
    rows.m_replaces = false;
}

int MemTable::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : recordCount();
}

int MemTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : fieldCount();
}

QVariant MemTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= recordCount() || index.column() >= fieldCount())
        return QVariant();
    const FieldDef& f = m_fields[size_t(index.column())];
    const QVariant& v = m_cells[size_t(index.row()) * m_columns + size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return displayOf(f, v);
    case Qt::EditRole:
        // Editors get the typed value, with dates in local time, and not the formatted text;
        // setData takes it back through convertIn.
        return f.type == FieldType::DateTime && v.isValid() ? QVariant(localTime(v)) : v;
    case Qt::TextAlignmentRole:
        if (f.type == FieldType::Integer || f.type == FieldType::Float)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant();
    default:
        return QVariant();
    }
}

bool MemTable::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= recordCount() ||
        index.column() >= fieldCount())
        return false;
    // Views expect false for a refused edit, so the DataError that setValue would let through ends
    // here and the old cell stays.
    try {
        m_cells[size_t(index.row()) * m_columns + size_t(index.column())] = convertIn(index.column(), value);
    } catch (const DataError&) {
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

QVariant MemTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < fieldCount() ? QVariant(m_fields[size_t(section)].name) : QVariant();
    // Row headers count from 1.
    return section + 1;
}

Qt::ItemFlags MemTable::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

