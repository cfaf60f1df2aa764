#pragma once
// In-memory tables: a typed field list, the rows of the last load and a current row, and the loading
// of the data server's JSON replies into them.
//
// Loading (the one mechanism of the program):
//   1. PrepareRows(table, reply)    any thread: rewrites, parses and converts the reply into rows
//                                   set aside (LoadedRows); the table is not touched.
//   2. table.swapIn(std::move(rows)) the table's own (user-interface) thread only: replaces the
//                                   table's rows in one step, resets bound views once, first row
//                                   current.
// A background query's worker step does 1 (TableLoads::add collects several), its hand-back step
// does 2 (TableLoads::swapIn), so no view and no bot ever sees a half-loaded table.
// JsonToDataset is 1 and 2 at once, for code already on the user-interface thread.

#include "data/SqlReply.h"
#include "data/uJson.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

enum class FieldType { Integer, Text, Float, DateTime };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;          // declared width of a Text field (characters); 0 for other types
    QString displayFormat; // "#,0.00", "#,0.000", "dd/mm/yyyy" or empty
    QString editMask;      // "\(00\) 00000-0000;0;_" for phones, or empty
};

// The edit mask of the phone fields: (dd) ddddd-dddd shown, the digits alone stored.
inline const QString kPhoneEditMask = QStringLiteral("\\(00\\) 00000-0000;0;_");

// A field's edit mask in QLineEdit::setInputMask form ("(99) 99999-9999;_"); empty when none.
QString QtInputMask(const QString& editMask);

class MemTable;

// Rows parsed and converted for one table, held aside until swapped in. Movable, not copyable.
class LoadedRows {
public:
    LoadedRows() = default;
    LoadedRows(LoadedRows&&) noexcept = default;
    LoadedRows& operator=(LoadedRows&&) noexcept = default;
    LoadedRows(const LoadedRows&) = delete;
    LoadedRows& operator=(const LoadedRows&) = delete;

    // False for an empty reply: swapping it in leaves the table's rows as they are.
    bool replacesRows() const { return m_replaces; }
    int rowCount() const { return m_columns ? int(m_cells.size() / m_columns) : 0; }

private:
    friend class MemTable;
    friend LoadedRows ConvertRows(const MemTable& shape, const rapidjson::Value& array);

    bool m_replaces = false;
    const void* m_shape = nullptr; // the table the rows were prepared for
    size_t m_columns = 0;
    std::vector<QVariant> m_cells; // row-major, one QVariant per field; invalid = empty
};

// Rewrites (the decimal and date rules), parses and converts a reply for the fields of shape.
// Pure and callable on any thread; reads only the table's field list.
// An empty reply gives rows that leave the table as it is. Throws DataError when the reply is not
// a JSON array of objects (a status word, an object, a scalar, an HTML page) or when a value does
// not convert to its field's type (Integer: whole number; Float: "12,50"; DateTime:
// "10/05/2021 14:30:00" or "10/05/2021"). A key without a field is ignored; a missing key, a JSON
// null, or an empty text in a non-text field leaves the field empty. Texts are kept whole even when
// longer than their declared width.
LoadedRows PrepareRows(const MemTable& shape, const QString& reply);

// The last step of PrepareRows alone: converts an already rewritten and parsed JSON array for the
// fields of shape. Throws DataError as PrepareRows.
LoadedRows ConvertRows(const MemTable& shape, const rapidjson::Value& array);

// One in-memory table: a fixed typed field list, the rows of the last load (or edits), and a
// current row. A Qt item model for grids, combo boxes and edit fields: DisplayRole shows values the
// Brazilian way (display formats, dd/mm/yyyy, phone mask), EditRole gives the raw value.
// Lives on the user-interface thread; only PrepareRows may read it (its fields) elsewhere.
class MemTable : public QAbstractTableModel {
    Q_OBJECT
public:
    MemTable(QString name, std::vector<FieldDef> fields, QObject* parent = nullptr);

    const QString& name() const { return m_name; }
    const std::vector<FieldDef>& fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    // Index of a field by name (exact), -1 when there is none.
    int fieldIndex(const QString& field) const;
    const FieldDef& field(int column) const { return m_fields.at(size_t(column)); }

    // ---- rows and the current row ----
    int recordCount() const { return m_columns ? int(m_cells.size() / m_columns) : 0; }
    bool isEmpty() const { return recordCount() == 0; }
    // The current row, -1 when the table is empty.
    int currentRow() const { return m_current; }
    // Moves the current row; false (and no move) when row is out of range.
    bool setCurrentRow(int row);
    bool first();
    bool last();
    bool next();  // false at the last row
    bool prior(); // false at the first row
    // Makes current the first row whose field equals value (text comparison for text fields,
    // numeric for numbers); false and no move when none does.
    bool locate(const QString& field, const QVariant& value);

    // ---- values ----
    // Raw value (invalid QVariant when empty). Throws DataError for an unknown field or a row out
    // of range (the current row of an empty table is out of range).
    QVariant value(const QString& field) const { return value(m_current, field); }
    QVariant value(int row, const QString& field) const;
    QVariant value(int row, int column) const;
    bool isNull(const QString& field) const { return !value(field).isValid(); }
    // Typed reads of the current row; empty reads as "", 0, 0.0 or an invalid QDateTime.
    // asString gives integers in decimal, floats in general form with a decimal comma ("12,5"),
    // dates as dd/mm/yyyy hh:nn:ss (only dd/mm/yyyy at midnight), texts as they are.
    QString asString(const QString& field) const { return asString(m_current, field); }
    int asInteger(const QString& field) const { return asInteger(m_current, field); }
    double asFloat(const QString& field) const { return asFloat(m_current, field); }
    QDateTime asDateTime(const QString& field) const { return asDateTime(m_current, field); }
    QString asString(int row, const QString& field) const;
    int asInteger(int row, const QString& field) const;
    double asFloat(int row, const QString& field) const;
    QDateTime asDateTime(int row, const QString& field) const;
    // The value as the grid shows it (display format, phone mask).
    QString displayText(int row, const QString& field) const;

    // ---- edits (in memory only; nothing reaches the server) ----
    // Sets a value of the current row / of a row, converted to the field's type (a text is read the
    // Brazilian way); an invalid QVariant empties it. Throws DataError when it does not convert.
    void setValue(const QString& field, const QVariant& value) { setValue(m_current, field, value); }
    void setValue(int row, const QString& field, const QVariant& value);
    // Appends an empty row and makes it current; returns its index.
    int appendRow();
    // Deletes a row; the current row stays on the same index (or the new last row).
    void deleteRow(int row);
    // Empties the table (still open, with its fields).
    void clear();

    // Replaces the rows by rows prepared with PrepareRows for this table; the first row becomes
    // current and bound views are reset once. Must be called on the table's thread (throws
    // std::logic_error otherwise, and when the rows were prepared for another table).
    // Rows of an empty reply (replacesRows() false) change nothing.
    void swapIn(LoadedRows&& rows);

    // ---- QAbstractTableModel ----
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The current row changed (also after a load or clear; -1 when empty).
    void currentRowChanged(int row);

private:
    int columnOf(const QString& field) const; // throws DataError
    void checkRow(int row) const;             // throws DataError
    QVariant convertIn(int column, const QVariant& v) const;
    void moveTo(int row);

    QString m_name;
    std::vector<FieldDef> m_fields;
    size_t m_columns = 0;
    std::vector<QVariant> m_cells; // row-major
    int m_current = -1;
};

// Several loads of one background query: prepared in the worker step, swapped in together in the
// hand-back step, in the order they were added.
class TableLoads {
public:
    // Worker step: PrepareRows(table, reply), set aside. Throws as PrepareRows.
    void add(MemTable& table, const QString& reply);
    // The same for a typed reply: rows are prepared, none adds nothing, an error throws GatewayError.
    void add(MemTable& table, const SqlReply& reply);
    // Hand-back step (the tables' thread): swaps every prepared load in, then forgets them.
    void swapIn();
    bool isEmpty() const { return m_loads.empty(); }

private:
    std::vector<std::pair<MemTable*, LoadedRows>> m_loads;
};

