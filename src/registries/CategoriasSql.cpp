/*
 * Builds the SQL texts for listing, searching, deleting and saving rows of mt_category; running
 * them is left to the caller. Reads and the insert are tied to a merchant id, while changes and
 * deletes address a row by its own id. Free text is passed through Quoted or CodeText before it
 * joins a statement.
 */
#include "registries/CategoriasSql.h"

#include "registries/RegistryRules.h"

namespace registries {

QString CategoriasListagemSql(int m) {
    return QStringLiteral("SELECT * FROM\tmt_category WHERE merchant_id = ") + QString::number(m) +
           QStringLiteral(" ") + QStringLiteral("ORDER BY active DESC, command, name");
}

QString CategoriasBuscaSql(int m, const QString& busca) {
    // The percent signs are added before quoting so that they land inside the literal and match
    // the text anywhere in the name.
    return QStringLiteral("SELECT * FROM\tmt_category WHERE name LIKE ") +
           Quoted(QStringLiteral("%") + busca + QStringLiteral("%")) + QStringLiteral(" ") +
           QStringLiteral("AND merchant_id = ") + QString::number(m) + QStringLiteral(" ") +
           QStringLiteral("ORDER BY active DESC, command, name");
}

// The caller has to keep the list order: products are found through category_id, so they go before
// the category they point to.
QStringList CategoriaDeleteSqls(int id) {
    return {QStringLiteral("DELETE FROM mt_product WHERE category_id = ") + QString::number(id),
            QStringLiteral("DELETE FROM mt_category WHERE id = ") + QString::number(id)};
}

QString CategoriaStatusSql(int id, const QString& status) {
    return QStringLiteral("UPDATE mt_category SET active = ") + Quoted(status) + QStringLiteral(" ") +
           QStringLiteral("WHERE id = ") + QString::number(id);
}

// The NULL id leaves the numbering to the database.
QString CategoriaInsertSql(int m, const QString& codigo, const QString& nome, const QString& detalhes,
                           const QString& status) {
    return QStringLiteral(
               "INSERT INTO mt_category (id, command, name, detail, active, merchant_id) VALUES (NULL, ") +
           CodeText(codigo) + QStringLiteral(", ") + Quoted(nome) + QStringLiteral(", ") + Quoted(detalhes) +
           QStringLiteral(", ") + Quoted(status) + QStringLiteral(", ") + QString::number(m) +
           QStringLiteral(")");
}

QString CategoriaUpdateSql(int id, const QString& codigo, const QString& nome, const QString& detalhes,
                           const QString& status) {
    return QStringLiteral("UPDATE mt_category SET command = ") + CodeText(codigo) +
           QStringLiteral(", name = ") + Quoted(nome) + QStringLiteral(", detail = ") + Quoted(detalhes) +
           QStringLiteral(", active = ") + Quoted(status) + QStringLiteral(" WHERE id = ") +
           QString::number(id);
}

} // namespace registries
