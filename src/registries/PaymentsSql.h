#pragma once
// SQL texts and rules of the payment methods registry (mt_payment). m is the signed-in merchant's
// id. The methods 1 (cash, "DINHEIRO") and 2 (on account, "A PRAZO") are built in: other parts of
// the desk and the bot recognise them by name, so neither is deleted nor renamed.

#include <QString>

namespace registries {

QString PaymentListingSql(int m);
QString PaymentLookupSql(int m, const QString& busca);
QString PaymentDeleteSql(int id);
QString PaymentStatusSql(int id, const QString& status);
// pix: the Pix mark, "s" for a method paid by Pix (the bot sends the order's Pix code, the receipt
// and the payment window show its QR code), else "n"; written after the other columns.
QString PaymentInsertSql(int m, const QString& codigo, const QString& nome, const QString& taxa,
                         const QString& status, const QString& pix);
QString PaymentUpdateSql(int id, const QString& codigo, const QString& nome, const QString& taxa,
                         const QString& status, const QString& pix);

// False when the method is one of the built-in two and the name, upper-cased, is not its own.
bool paymentNameMayChange(int id, const QString& nome);
// False for the built-in methods (every id below 3).
bool paymentMayBeDeleted(int id);

} // namespace registries
