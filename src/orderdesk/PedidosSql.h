#pragma once
// The orders panel's SQL texts: its opening loads, the listing with every filter, and the status
// change. Plain functions of the values they need; no widgets.

#include <QDateTime>
#include <QString>

// The period of the listing ("Data/Hora").
enum class PeriodoPedidos { Hoje, Ultimas12h, Ultimas24h };
// The delivery type of the listing ("Tipo saída").
enum class TipoSaidaFiltro { Todos, Entrega, Retirada, Mesa };

// Every filter of the panel at once. An empty name means the list's first item ("Todos os
// bairros", "Todos os pagamentos", "Todos os atendentes").
struct FiltroPedidos {
    PeriodoPedidos periodo = PeriodoPedidos::Hoje;
    bool emPreparo = true;
    bool pronto = true;
    bool saiuEntrega = true;
    bool entregue = true;
    bool cancelado = true;
    TipoSaidaFiltro tipo = TipoSaidaFiltro::Todos;
    QString bairro;
    QString pagamento;
    QString atendente;
};

// The listing's fixed head: SELECT DISTINCT of the panel's 30 columns, FROM and the join
// conditions, ending with "mt_merchant.id = " + M + " ".
QString OrderListHeadSql(int merchantId);

// The listing (OrderSQLText) for the filters at the moment now (the workstation's clock).
QString OrderListSql(const FiltroPedidos& filtro, int merchantId, const QDateTime& now);

// The opening load: the active payment methods, the districts without "S/B", and today's orders
// without status or type condition.
QString PanelPaymentsSql(int merchantId);
QString PanelDistrictsSql(int merchantId);
QString OrderOpeningSql(int merchantId, const QDateTime& now);

// Stores a status for an order; only the status column changes.
QString OrderStatusUpdateSql(int orderId, const QString& status);
