#pragma once
// The orders panel's SQL texts: its opening loads, the listing with every filter, and the status
// change. Plain functions of the values they need; no widgets.

#include <QDateTime>
#include <QString>

// The period of the listing ("Data/Hora").
enum class OrderPeriod { Today, Last12h, Last24h };
// The delivery type of the listing ("Tipo saída").
enum class DeliveryTypeFilter { All, Delivery, Pickup, Table };

// Every filter of the panel at once. An empty name means the list's first item ("Todos os
// bairros", "Todos os pagamentos", "Todos os atendentes").
struct OrderFilter {
    OrderPeriod periodo = OrderPeriod::Today;
    bool emPreparo = true;
    bool pronto = true;
    bool saiuEntrega = true;
    bool entregue = true;
    bool cancelado = true;
    DeliveryTypeFilter tipo = DeliveryTypeFilter::All;
    QString bairro;
    QString pagamento;
    QString atendente;
};

// The listing's fixed head: SELECT DISTINCT of the panel's 30 columns, FROM and the join
// conditions, ending with "mt_merchant.id = " + M + " ".
QString OrderListHeadSql(int merchantId);

// The listing (OrderSQLText) for the filters at the moment now (the workstation's clock).
QString OrderListSql(const OrderFilter& filtro, int merchantId, const QDateTime& now);

// The opening load: the active payment methods, the districts without "S/B", and today's orders
// without status or type condition.
QString PanelPaymentsSql(int merchantId);
QString PanelDistrictsSql(int merchantId);
QString OrderOpeningSql(int merchantId, const QDateTime& now);

// Stores a status for an order; only the status column changes.
QString OrderStatusUpdateSql(int orderId, const QString& status);
