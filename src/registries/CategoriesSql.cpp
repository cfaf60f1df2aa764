/*
 * Composes the statements behind the category list and its editing as plain strings, without
 * touching the database itself. Listing and search share the same ordering, so a category keeps
 * its relative place when the list is narrowed. A removal is the one operation that needs two
 * statements.
 */
#include "registries/CategoriesSql.h"

#include "registries/RegistryRules.h"

namespace registries {

QString CategoryListingSql(int m) {
    return QStringLiteral("SELECT * FROM\tmt_category WHERE merchant_id = ") + QString::number(m) +
           QStringLiteral(" ") + QStringLiteral("ORDER BY active DESC, command, name");
}

QString CategoryLookupSql(int m, const QString& busca) {
    // An empty busca gives the pattern '%%', which matches every non-null name, so the search then
    // acts like the full listing of the merchant.
    return QStringLiteral("SELECT * FROM\tmt_category WHERE name LIKE ") +
           Quoted(QStringLiteral("%") + busca + QStringLiteral("%")) + QStringLiteral(" ") +
           QStringLiteral("AND merchant_id = ") + QString::number(m) + QStringLiteral(" ") +
           QStringLiteral("ORDER BY active DESC, command, name");
}

QStringList CategoryDeleteSqls(int id) {
    return {QStringLiteral("DELETE FROM mt_product WHERE category_id = ") + QString::number(id),
            QStringLiteral("DELETE FROM mt_category WHERE id = ") + QString::number(id)};
}

// Only active changes here, so a status switch cannot overwrite a name or detail.
QString CategoryStatusSql(int id, const QString& status) {
    return QStringLiteral("UPDATE mt_category SET active = ") + Quoted(status) + QStringLiteral(" ") +
           QStringLiteral("WHERE id = ") + QString::number(id);
}

QString CategoryInsertSql(int m, const QString& codigo, const QString& nome, const QString& detalhes,
                          const QString& status) {
    // The values have to follow the column list exactly; a new column needs its value at the same
    // position.
    return QStringLiteral(
               "INSERT INTO mt_category (id, command, name, detail, active, merchant_id) VALUES (NULL, ") +
           CodeText(codigo) + QStringLiteral(", ") + Quoted(nome) + QStringLiteral(", ") + Quoted(detalhes) +
           QStringLiteral(", ") + Quoted(status) + QStringLiteral(", ") + QString::number(m) +
           QStringLiteral(")");
}

// merchant_id is not among the columns set, so an edited category stays with its merchant.
QString CategoryUpdateSql(int id, const QString& codigo, const QString& nome, const QString& detalhes,
                          const QString& status) {
    return QStringLiteral("UPDATE mt_category SET command = ") + CodeText(codigo) +
           QStringLiteral(", name = ") + Quoted(nome) + QStringLiteral(", detail = ") + Quoted(detalhes) +
           QStringLiteral(", active = ") + Quoted(status) + QStringLiteral(" WHERE id = ") +
           QString::number(id);
}

} // namespace registries
