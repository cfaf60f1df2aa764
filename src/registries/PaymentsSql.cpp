/*
 * Builds the SQL texts for mt_payment and decides which changes the built-in methods 1 and 2
 * allow. The statement builders do not consult those rules: PaymentDeleteSql and PaymentUpdateSql
 * produce a text for any id, so a caller has to ask paymentMayBeDeleted or paymentNameMayChange
 * first.
 */
#include "registries/PaymentsSql.h"

#include "registries/RegistryRules.h"

namespace registries {

QString PaymentListingSql(int m) {
    return QStringLiteral("SELECT * FROM\tmt_payment WHERE merchant_id = ") + QString::number(m) +
           QStringLiteral(" ") + QStringLiteral("ORDER BY active DESC, command");
}

// Sorts exactly as PaymentListingSql does, so a search narrows the list without rearranging it by
// another key.
QString PaymentLookupSql(int m, const QString& busca) {
    return QStringLiteral("SELECT * FROM\tmt_payment WHERE name LIKE ") +
           Quoted(QStringLiteral("%") + busca + QStringLiteral("%")) + QStringLiteral(" ") +
           QStringLiteral("AND merchant_id = ") + QString::number(m) + QStringLiteral(" ") +
           QStringLiteral("ORDER BY active DESC, command");
}

QString PaymentDeleteSql(int id) {
    return QStringLiteral("DELETE FROM mt_payment WHERE id = ") + QString::number(id);
}

QString PaymentStatusSql(int id, const QString& status) {
    return QStringLiteral("UPDATE mt_payment SET active = ") + Quoted(status) + QStringLiteral(" ") +
           QStringLiteral("WHERE id = ") + QString::number(id);
}

// The fee column is called taxa in this table, while mt_district calls it tax; the statements
// cannot be copied between the two registries unchanged.
QString PaymentInsertSql(int m, const QString& codigo, const QString& nome, const QString& taxa,
                         const QString& status, const QString& pix) {
    return QStringLiteral(
               "INSERT INTO mt_payment (id, command, name, taxa, active, merchant_id, pix) VALUES (NULL, ") +
           CodeText(codigo) + QStringLiteral(", ") + Quoted(nome) + QStringLiteral(", ") +
           FeeTextForSql(taxa) + QStringLiteral(", ") + Quoted(status) + QStringLiteral(", ") +
           QString::number(m) + QStringLiteral(", ") + Quoted(pix) + QStringLiteral(")");
}

QString PaymentUpdateSql(int id, const QString& codigo, const QString& nome, const QString& taxa,
                         const QString& status, const QString& pix) {
    return QStringLiteral("UPDATE mt_payment SET command = ") + CodeText(codigo) +
           QStringLiteral(", name = ") + Quoted(nome) + QStringLiteral(", taxa = ") + FeeTextForSql(taxa) +
           QStringLiteral(", active = ") + Quoted(status) + QStringLiteral(", pix = ") + Quoted(pix) +
           QStringLiteral(" WHERE id = ") + QString::number(id);
}

// The comparison ignores case but nothing else: for id 1 "Dinheiro" becomes "DINHEIRO" and passes,
// while "Dinheiro 2" is refused. Ids other than 1 and 2 accept every name, even an empty one.
bool paymentNameMayChange(int id, const QString& nome) {
    if (id == 1) {
        return nome.toUpper() == QStringLiteral("DINHEIRO");
    }
    if (id == 2) {
        return nome.toUpper() == QStringLiteral("A PRAZO");
    }
    return true;
}

// Also false for 0, the usual value of an id not yet set, and for negative ids.
bool paymentMayBeDeleted(int id) {
    return id >= 3;
}

} // namespace registries
