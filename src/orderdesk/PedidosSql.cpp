/*
 * Writes the SQL texts behind the orders panel: the lists its filters offer, the order listing and
 * the status change. The opening load and the filtered listing share one SELECT head that ends
 * inside its WHERE clause, and each appends its own conditions and ordering, so both return the
 * same columns. The functions only build text, and the current time is passed in by the caller.
 */
#include "orderdesk/PedidosSql.h"

#include "orders/OrderSql.h"

#include "data/uFormat.h"
#include "data/uFunctions.h"

// Every join is an inner one: an order shows up only if its payment method, its delivery record
// and a customer address and phone marked major all exist. Two addresses marked major would list
// the order twice, since DISTINCT sees different ids. The client_ columns come from the customer's
// record, the imp_ columns from what was recorded for this order. The trailing space matters,
// because callers append "AND ..." or "ORDER BY ..." directly.
QString OrderListHeadSql(int merchantId) {
    // STRAIGHT_JOIN: the orders come first, read through (merchant_id, date_created) by the period's
    // range; the customers, payment and delivery record follow by their keys. Left to itself the
    // optimiser may start from the payment methods (one of a handful of ids per order) and walk
    // every order of the shop.
    return QStringLiteral(
               "SELECT DISTINCT STRAIGHT_JOIN "
               "mt_order.id AS id, "
               "mt_client.id AS client_id, "
               "mt_client_address.id AS client_address_id, "
               "mt_client_phone.id AS client_phone_id, "
               "mt_client.id AS client_id, "
               "mt_client.name AS client_name, "
               "mt_client_address.address AS client_address, "
               "mt_client_address.district_id AS client_district_id, "
               "mt_client_phone.phone AS client_phone, "
               "mt_payment.id AS payment_id, "
               "mt_payment.name AS payment_name, "
               "mt_order.status AS status, "
               "mt_order.tipo_saida AS tipo_saida, "
               "mt_order.date_created AS date_created, "
               "mt_order.last_modified AS last_modified, "
               "mt_order.input_type AS input_type, "
               "mt_order.desconto AS desconto, "
               "mt_order.acrescimo AS acrescimo, "
               "mt_order.pago AS pago, "
               "mt_order.troco AS troco, "
               "mt_order.subtotal AS subtotal, "
               "mt_order.valor_total AS valor_total, "
               "mt_order.qty_items AS qty_items, "
               "mt_order.delivery_fee AS delivery_fee, "
               "mt_delivery_info.client_name AS imp_cliente, "
               "mt_delivery_info.address AS imp_endereco, "
               "mt_delivery_info.district_name AS imp_bairro, "
               "mt_delivery_info.obs AS imp_obs, "
               "mt_delivery_info.phone AS imp_telefone, "
               "mt_delivery_info.num_mesa AS imp_num_mesa "
               "FROM mt_order, mt_client, mt_client_address, mt_client_phone, mt_payment, mt_merchant, "
               "mt_delivery_info "
               "WHERE mt_order.merchant_id = mt_merchant.id "
               "AND mt_order.id = mt_delivery_info.order_id "
               "AND mt_order.payment_id = mt_payment.id "
               "AND mt_order.client_id = mt_client.id "
               "AND mt_client.id = mt_client_address.client_id "
               "AND mt_client.id = mt_client_phone.client_id "
               "AND mt_client_address.major LIKE 's' "
               "AND mt_client_phone.major LIKE 's' "
               "AND mt_merchant.id = ") +
           QString::number(merchantId) + QStringLiteral(" ");
}

namespace {
// Today's orders by the workstation's clock: the day's range, which the (merchant_id, date_created)
// index serves (a LIKE on the DATETIME's text would read every order of the shop).
// The bounds are written from the dates alone: a local midnight that a clock change skips is still
// the day's first moment in the stored texts.
QString TodayCondition(const QDateTime& now) {
    // The zeros are no date format letters, so they pass through as they stand and each bound
    // reads as the start of its day.
    const auto midnight = [](const QDate& d) { return Quoted(d.toString(QStringLiteral("yyyy-MM-dd 00:00:00"))); };
    // The upper bound is excluded, so an order stamped exactly at the next midnight belongs to the
    // next day only. addDays also carries over the end of a month or year.
    return QStringLiteral("AND mt_order.date_created >= ") + midnight(now.date()) +
           QStringLiteral(" AND mt_order.date_created < ") + midnight(now.date().addDays(1)) + QStringLiteral(" ");
}
} // namespace

// Starts from the shared head and adds one "AND" piece for each filter in use. Each piece ends
// with a space so the next can follow it. Names typed or picked go through Quoted before they
// enter the text.
QString OrderListSql(const OrderFilter& f, int merchantId, const QDateTime& now) {
    QString sql = OrderListHeadSql(merchantId);
    // Compares the district recorded with the order, not the district of the customer's present
    // address.
    if (!f.bairro.isEmpty())
        sql += QStringLiteral("AND mt_delivery_info.district_name LIKE ") + Quoted(f.bairro) + QStringLiteral(" ");
    if (!f.pagamento.isEmpty())
        sql += QStringLiteral("AND mt_payment.name LIKE ") + Quoted(f.pagamento) + QStringLiteral(" ");
    if (!f.atendente.isEmpty())
        sql += QStringLiteral("AND mt_order.input_type LIKE ") + Quoted(f.atendente) + QStringLiteral(" ");
    switch (f.tipo) {
    case DeliveryTypeFilter::Delivery:
        sql += QStringLiteral("AND mt_order.tipo_saida LIKE 'Entrega' ");
        break;
    case DeliveryTypeFilter::Pickup:
        sql += QStringLiteral("AND mt_order.tipo_saida LIKE 'Retirada' ");
        break;
    case DeliveryTypeFilter::Table:
        sql += QStringLiteral("AND mt_order.tipo_saida LIKE 'Mesa' ");
        break;
    // Adds no condition, so orders with any other tipo_saida are listed too.
    case DeliveryTypeFilter::All:
        break;
    }
    switch (f.periodo) {
    case OrderPeriod::Today:
        sql += TodayCondition(now);
        break;
    case OrderPeriod::Last12h:
        // The server does the subtraction, but from the workstation's time, so the server's own
        // clock plays no part. At 09:00 the 12-hour period reaches back to 21:00 of the day
        // before, while Today would begin at 00:00.
        sql += QStringLiteral("AND mt_order.date_created >= DATE_SUB(") + Quoted(TimestampText(now)) +
               QStringLiteral(", INTERVAL 12 HOUR) ");
        break;
    case OrderPeriod::Last24h:
        sql += QStringLiteral("AND mt_order.date_created >= DATE_SUB(") + Quoted(TimestampText(now)) +
               QStringLiteral(", INTERVAL 24 HOUR) ");
        break;
    }
    // Pending orders have no switch and are listed whatever the others say. The parenthesis opened
    // here has to enclose all the OR terms: AND binds tighter, so without it the later terms would
    // bring in orders of other shops and periods.
    sql += QStringLiteral("AND (mt_order.status LIKE ") + Quoted(QStringLiteral("%PENDENTE%"));
    const struct {
        bool on;
        // The % on both sides lets one switch cover longer texts, so "%CANCELADO%" also takes in
        // "CANCELADO PELO CLIENTE".
        const char* pattern;
    } status[] = {{f.emPreparo, "%EM PREPARO%"},
                  {f.pronto, "%PRONTO%"},
                  {f.saiuEntrega, "%SAIU PARA ENTREGA%"},
                  {f.entregue, "%ENTREGUE%"},
                  {f.cancelado, "%CANCELADO%"}};
    // With every switch off nothing is added and only pending orders remain.
    for (const auto& s : status)
        if (s.on)
            sql += QStringLiteral(" OR mt_order.status LIKE ") + Quoted(QString::fromLatin1(s.pattern));
    // Closes the status group; the highest order id, normally the newest order, comes first.
    sql += QStringLiteral(") ORDER BY mt_order.id DESC");
    return sql;
}

// Inactive methods are left out of this list only: the listing's join doesn't look at active, so
// orders paid with one still appear.
QString PanelPaymentsSql(int merchantId) {
    return QStringLiteral("SELECT * FROM mt_payment WHERE merchant_id = ") + QString::number(merchantId) +
           QStringLiteral(" ") + QStringLiteral("AND active LIKE 'Sim' ") + QStringLiteral("ORDER BY id");
}

// Orders recorded with the district "S/B" are still listed while the district filter is empty; the
// name just can't be picked here.
QString PanelDistrictsSql(int merchantId) {
    return QStringLiteral("SELECT * FROM mt_district WHERE merchant_id = ") + QString::number(merchantId) +
           QStringLiteral(" ") + QStringLiteral("AND name NOT LIKE 'S/B' ") + QStringLiteral("ORDER BY id ASC");
}

// Having no status condition, this also returns orders whose status fits none of the patterns in
// OrderListSql, so it can show more than that listing does with every switch on.
QString OrderOpeningSql(int merchantId, const QDateTime& now) {
    return OrderListHeadSql(merchantId) + TodayCondition(now) + QStringLiteral("ORDER BY mt_order.id DESC;");
}

// Hands over to the order core's statement, so the panel keeps no second wording of the status
// update.
QString OrderStatusUpdateSql(int orderId, const QString& status) {
    return OrderStatusSql(orderId, status);
}
