/*
 * Picks the shop's message template for an order's new status and fills in the order's values,
 * giving a text and a chat id to send. The templates are read from a database row first, and
 * StatusChangeNotice then selects one and passes it through FillTemplate. Nothing is sent or
 * stored here, and no state is kept between calls.
 */
#include "orders/OrderStatus.h"

#include "data/uFunctions.h"

StatusNotices StatusNoticesFromRow(const JsonRow& row) {
    StatusNotices n;
    n.emPreparo = JsonText(row, "msg_status_em_preparo");
    n.pronto = JsonText(row, "msg_status_pronto");
    n.saiuParaEntrega = JsonText(row, "msg_status_saiu_entrega");
    n.entregue = JsonText(row, "msg_status_entregue");
    n.cancelado = JsonText(row, "msg_status_cancelado");
    return n;
}

// The comparison is exact, so a status that differs in case or spacing falls through to the
// cancellation text.
QString StatusNoticeTemplate(const StatusNotices& n, const QString& status) {
    if (status == kStatusEmPreparo)
        return n.emPreparo;
    if (status == kStatusPronto)
        return n.pronto;
    if (status == kStatusSaiuParaEntrega)
        return n.saiuParaEntrega;
    if (status == kStatusEntregue)
        return n.entregue;
    return n.cancelado;
}

QString FillTemplate(const QString& text, const QHash<QString, QString>& values) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'[', i);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(u']', open + 1);
        if (close < 0)
            break;
        // The name keeps its brackets, so the keys of values must have them too.
        const QString name = text.mid(open, close - open + 1);
        out += QStringView(text).mid(i, open - i);
        const auto it = values.constFind(name);
        if (it != values.constEnd()) {
            out += *it;
            i = close + 1;
        } else {
            // Stepping past just the "[" lets a placeholder inside the unknown one still be found:
            // "[[nome_cliente]" gives "[" followed by the name.
            out += u'[';
            i = open + 1; // an unknown "[" is kept and the text after it is read on
        }
    }
    // Copies what follows the last replacement, including a "[" that is never closed.
    out += QStringView(text).mid(i);
    return out;
}

std::optional<CustomerNotice> StatusChangeNotice(const StatusNoticeFields& c, const StatusNotices& notices,
                                                 bool notify, bool whatsappConnected) {
    if (!notify || !whatsappConnected)
        return std::nullopt;
    const QString chatId = PhoneToWhatsappId(c.phone);
    if (chatId.isEmpty() || OnlyDigits(c.phone).size() < 10)
        return std::nullopt;
    // The doubled backslashes put a backslash and the letter n into the text, not a line break. An
    // empty message still gets its entry below, so its placeholder disappears instead of reaching
    // the customer.
    const QString message = c.operatorMessage.isEmpty() ? QString()
                                                        : QStringLiteral("\\n\\n*") + c.operatorName +
                                                              QStringLiteral(" diz:*\\n") + c.operatorMessage;
    const QHash<QString, QString> values{
        {QStringLiteral("[mensagem_operador]"), message},
        {QStringLiteral("[nome_cliente]"), c.customerName},
        {QStringLiteral("[numero_pedido]"), QString::number(c.orderId)},
    };
    return CustomerNotice{chatId, FillTemplate(StatusNoticeTemplate(notices, c.status), values)};
}
