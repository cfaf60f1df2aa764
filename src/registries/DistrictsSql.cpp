/*
 * Builds the SQL texts for reading and changing mt_district; each function returns a string and
 * runs nothing. The three selects differ in whether "S/B" is left out and in their sort, while the
 * writes pass the dialog's texts through Quoted, CodeText and FeeTextForSql on the way into the
 * statement. No state is kept, so the calls need no order.
 */
#include "registries/DistrictsSql.h"

#include "registries/RegistryRules.h"

namespace registries {

QString DistrictListingSql(int m) {
    return QStringLiteral("SELECT * FROM\tmt_district WHERE merchant_id = ") + QString::number(m) +
           QStringLiteral(" ") + QStringLiteral("AND name NOT LIKE 'S/B' ") +
           QStringLiteral("ORDER BY active DESC, command, name");
}

// The wildcards are joined to busca before quoting, so they sit inside the one literal; an empty
// busca gives "%%", which matches every name.
QString DistrictLookupSql(int m, const QString& busca) {
    return QStringLiteral("SELECT * FROM\tmt_district WHERE name LIKE ") +
           Quoted(QStringLiteral("%") + busca + QStringLiteral("%")) + QStringLiteral(" ") +
           QStringLiteral("AND merchant_id = ") + QString::number(m) + QStringLiteral(" ") +
           QStringLiteral("ORDER BY active DESC, command, name");
}

// Finds the same rows as DistrictLookupSql, but leaves command out of the sort: within one active
// value the rows go by name alone.
QString DistrictStatusReloadSql(int m, const QString& busca) {
    return QStringLiteral("SELECT * FROM\tmt_district WHERE name LIKE ") +
           Quoted(QStringLiteral("%") + busca + QStringLiteral("%")) + QStringLiteral(" ") +
           QStringLiteral("AND merchant_id = ") + QString::number(m) + QStringLiteral(" ") +
           QStringLiteral("ORDER BY active DESC, name ASC");
}

QString DistrictDeleteSql(int id) {
    return QStringLiteral("DELETE FROM mt_district WHERE id = ") + QString::number(id);
}

QString DistrictStatusSql(int id, const QString& status) {
    return QStringLiteral("UPDATE mt_district SET active = ") + Quoted(status) + QStringLiteral(" ") +
           QStringLiteral("WHERE id = ") + QString::number(id);
}

QString DistrictInsertSql(int m, const QString& codigo, const QString& nome, const QString& taxa,
                          const QString& status) {
    // Values match the column list by position, so a new column must be added to both halves; NULL
    // leaves the id to the database.
    return QStringLiteral(
               "INSERT INTO mt_district (id, command, name, tax, active, merchant_id) VALUES (NULL, ") +
           CodeText(codigo) + QStringLiteral(", ") + Quoted(nome) + QStringLiteral(", ") +
           FeeTextForSql(taxa) + QStringLiteral(", ") + Quoted(status) + QStringLiteral(", ") +
           QString::number(m) + QStringLiteral(")");
}

// merchant_id is not in the SET list, so an edited district stays with its merchant.
QString DistrictUpdateSql(int id, const QString& codigo, const QString& nome, const QString& taxa,
                          const QString& status) {
    return QStringLiteral("UPDATE mt_district SET command = ") + CodeText(codigo) +
           QStringLiteral(", name = ") + Quoted(nome) + QStringLiteral(", tax = ") + FeeTextForSql(taxa) +
           QStringLiteral(", active = ") + Quoted(status) + QStringLiteral(" WHERE id = ") +
           QString::number(id);
}

} // namespace registries
