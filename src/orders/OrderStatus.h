#pragma once
// The statuses an order moves through (mt_order.status), exactly as stored, case and spaces
// included. Any status may follow any other; the two cancelled ones take the order out of stock,
// bills and sales.

#include <QString>
#include <QStringList>

inline const QString kStatusPendente = QStringLiteral("Pendente");
inline const QString kStatusEmPreparo = QStringLiteral("Em preparo");
inline const QString kStatusPronto = QStringLiteral("Pronto");
inline const QString kStatusSaiuParaEntrega = QStringLiteral("Saiu para entrega");
inline const QString kStatusEntregue = QStringLiteral("Entregue");
inline const QString kStatusCancelado = QStringLiteral("Cancelado");
inline const QString kStatusCanceladoPeloCliente = QStringLiteral("Cancelado pelo cliente");

// The seven, in the order the desk lists them.
inline QStringList OrderStatuses() {
    return {
        kStatusPendente,  kStatusEmPreparo,           kStatusPronto, kStatusSaiuParaEntrega, kStatusEntregue,
        kStatusCancelado, kStatusCanceladoPeloCliente};
}

// Whether a status is one of the cancelled ones: it holds "CANCELADO" in any case, as the desk has
// always read it ("Cancelado", "Cancelado pelo cliente").
inline bool IsCancelledStatus(const QString& status) {
    return status.contains(QLatin1String("CANCELADO"), Qt::CaseInsensitive);
}
