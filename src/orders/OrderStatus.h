#pragma once
// The statuses an order moves through (mt_order.status), exactly as stored, case and spaces
// included, and the notice a customer gets on WhatsApp when the status changes. Any status may
// follow any other; the two cancelled ones take the order out of stock, bills and sales.

#include "data/uJson.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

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

// ---- the status notices ----

// The shop's notice templates of mt_bot_message_default, one per status (the two cancelled ones
// share one), with the placeholders "[nome_cliente]", "[numero_pedido]", "[mensagem_operador]".
struct StatusNotices {
    QString emPreparo;       // msg_status_em_preparo
    QString pronto;          // msg_status_pronto
    QString saiuParaEntrega; // msg_status_saiu_entrega
    QString entregue;        // msg_status_entregue
    QString cancelado;       // msg_status_cancelado
};

// The five templates of the shop's row of mt_bot_message_default (a missing column reads empty).
StatusNotices StatusNoticesFromRow(const JsonRow& row);

// The notice template of a status: "Em preparo", "Pronto", "Saiu para entrega", "Entregue" their
// own; any other status the cancellation's.
QString StatusNoticeTemplate(const StatusNotices& notices, const QString& status);

// Replaces every placeholder of the template ("[nome]") that values knows, in one pass from left
// to right: replaced text is never read again, so a value holding "[nome_cliente]" stays as it is.
// Placeholders that values does not know are kept.
QString FillTemplate(const QString& text, const QHash<QString, QString>& values);

// A notice ready for the messenger.
struct CustomerNotice {
    QString chatId;
    QString text;
};

// What the notice of a status change is made of.
struct StatusNoticeFields {
    int orderId = 0;
    QString status;          // the status stored
    QString phone;           // the order's phone as stored (digits, or "S/T", or empty)
    QString customerName;    // the name recorded for the order
    QString operatorMessage; // the operator's additional message (empty from the panel's menu)
    QString operatorName;    // the signed-in operator's name
};

// The notice for a stored status change, or nothing when none is sent: not asked to notify,
// WhatsApp not connected, or a phone that gives no chat id (a table order, "S/T", too short).
// The operator's message becomes "\n\n*" + operator + " diz:*\n" + message, or nothing when empty.
// Placeholders filled: [mensagem_operador], [nome_cliente], [numero_pedido].
std::optional<CustomerNotice> StatusChangeNotice(const StatusNoticeFields& change,
                                                 const StatusNotices& notices, bool notify,
                                                 bool whatsappConnected);
