/*
 * Builds the queries for customer bills, reads their replies and lays out the two printouts. The
 * list, orders and lines queries share the kCobrado condition, so they agree on which orders a
 * bill charges. Replies pass through orThrow before their rows are read, so a failed query
 * surfaces as an exception instead of an empty bill. The readers turn rows into BillLine and
 * ShopInfo values, and the printouts work from those values alone, without another query.
 */
#include "backoffice/BillsSql.h"

#include "backoffice/ReportsSql.h"
#include "data/uFormat.h"
#include "data/uFunctions.h"
#include "data/uJson.h"

namespace {

// The orders a bill charges: the live ones of an open bill (or of one received before its value was
// stored), every one a received bill collected.
const QString kCobrado =
    QStringLiteral("(mt_order.status NOT LIKE 'Cancelado%' OR mt_bill_receive.valor_recebido IS NOT NULL)");

// The second line of a bill line holds five values: a smaller type keeps them on 73 mm.
std::vector<PrintCell> Pequenas(std::vector<PrintCell> cells) {
    // The cells arrive by value, so changing their size here does not affect the caller's.
    for (PrintCell& c : cells)
        c.pixelSize = 11;
    return cells;
}

} // namespace

QString BillShopSql(int merchantId) {
    return QStringLiteral("SELECT * FROM\tmt_merchant WHERE id = ") + QString::number(merchantId);
}

QString BillListSql(int merchantId, const QString& situacao, const std::optional<QString>& nome) {
    // For "Todas" the pattern consists of wildcards and LIKE accepts every non-null status;
    // another status has no wildcard added and must match whole.
    const QString status = Quoted(situacao == kBillAll ? QStringLiteral("%%") : situacao);
    // The joins give one row per charged order, and DISTINCT folds them into one per bill: a bill
    // with three live orders is listed once. The value is the stored valor_recebido when there is
    // one, else the sum of the orders not cancelled. For example, an open bill with orders of 30,
    // 20 and a cancelled 15 shows 50. The subquery's bill_id is the alias given to the outer row's
    // id.
    QString sql =
        "SELECT DISTINCT      mt_bill_receive.id AS bill_id,      mt_client.name AS client_name,      "
        "mt_bill_receive.date_created AS date_created,      mt_bill_receive.status AS status,     "
        "COALESCE(mt_bill_receive.valor_recebido, "
        "(SELECT SUM(mt_order.valor_total) FROM mt_order, mt_list_bill_receive      "
        "WHERE mt_order.id = mt_list_bill_receive.order_id      "
        "AND mt_list_bill_receive.bill_receive_id = bill_id      AND mt_order.status NOT LIKE "
        "'Cancelado%')) AS valor_total FROM mt_bill_receive, mt_list_bill_receive, mt_client, mt_order "
        "WHERE mt_bill_receive.id = mt_list_bill_receive.bill_receive_id "
        "AND mt_order.id = mt_list_bill_receive.order_id AND " +
        kCobrado +
        " "
        "AND mt_bill_receive.client_id = mt_client.id AND mt_bill_receive.merchant_id = " +
        QString::number(merchantId) + " " + "AND mt_bill_receive.status LIKE " + status + " ";
    // Wildcards on both sides find the text anywhere in the name: "ana" gives the pattern %ana%,
    // which matches "Mariana".
    if (nome)
        sql += "AND mt_client.name LIKE " + Quoted(QLatin1Char('%') + *nome + QLatin1Char('%')) + " ";
    // The numbers are positions in the SELECT list: status, then newest bill first, then customer
    // name. Reordering the selected columns changes the sorting without an error.
    return sql + "ORDER BY 4 ASC, 3 DESC, 2 ASC";
}

QString BillOrdersSql(int billId) {
    // Position 2 in the ORDER BY is date_created, so the oldest order comes first.
    return "SELECT DISTINCT   mt_order.id AS order_id,   mt_order.date_created AS date_created,   "
           "mt_order.tipo_saida AS tipo_saida,   mt_order.valor_total AS valor_total,   "
           "mt_order.qty_items AS qty_items FROM mt_order, mt_list_bill_receive, mt_bill_receive "
           "WHERE mt_order.id = mt_list_bill_receive.order_id "
           "AND mt_bill_receive.id = mt_list_bill_receive.bill_receive_id AND " +
           kCobrado + " AND mt_list_bill_receive.bill_receive_id = " + QString::number(billId) + " " +
           "ORDER BY 2 ASC";
}

// Works from one order, not a bill, and does not look at the order's status.
QString BillOrderCartSql(int orderId) {
    return "SELECT * FROM mt_cart WHERE\torder_id = " + QString::number(orderId) + " " + "ORDER BY id ASC;";
}

QString BillLinesSql(int billId) {
    // Lines come oldest first, and the cart id settles the order of lines with the same date. The
    // id also keeps DISTINCT from merging two equal products on one order.
    return "SELECT DISTINCT    mt_cart.id AS id,    mt_cart.order_id AS order_id,    "
           "mt_cart.date_created AS date_created,    mt_cart.product_id AS product_id,    "
           "mt_cart.descricao_produto AS descricao_produto,    mt_cart.valor_unit AS valor_unit,    "
           "mt_cart.qtd AS qtd,    mt_cart.total AS total FROM mt_cart, mt_list_bill_receive, mt_order, "
           "mt_bill_receive WHERE mt_cart.order_id = mt_list_bill_receive.order_id AND mt_order.id = "
           "mt_cart.order_id "
           "AND mt_bill_receive.id = mt_list_bill_receive.bill_receive_id AND " +
           kCobrado + " AND mt_list_bill_receive.bill_receive_id = " + QString::number(billId) + " " +
           "ORDER BY 3 ASC, 1 ASC";
}

std::vector<BillLine> ReadBillLines(const SqlReply& reply) {
    std::vector<BillLine> linhas;
    const JsonRows rows = reply.orThrow().rows();
    for (int i = 0; i < rows.count(); ++i) {
        const JsonRow& r = rows[i];
        // A date text in another format gives an invalid QDateTime rather than an exception; the
        // line is kept, and its date prints as empty text.
        const QDateTime data =
            QDateTime::fromString(JsonText(r, "date_created"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        linhas.push_back(BillLine{JsonInt(r, "order_id"), JsonText(r, "descricao_produto"),
                                  Quantity::fromDouble(JsonFloat(r, "qtd")),
                                  Money::fromDouble(JsonFloat(r, "valor_unit")),
                                  Money::fromDouble(JsonFloat(r, "total")), data});
    }
    return linhas;
}

ShopInfo ReadShopInfo(const SqlReply& reply) {
    const JsonRows rows = reply.orThrow().rows();
    // Without a shop row there is no heading to print, so an empty reply is an error here, whereas
    // ReadBillLines returns an empty list.
    if (rows.count() == 0)
        throw DataError("merchant not found");
    const JsonRow& r = rows[0];
    return ShopInfo{JsonText(r, "name"),   JsonText(r, "street"), JsonText(r, "district"),
                    JsonText(r, "phone1"), JsonText(r, "phone2"), JsonText(r, "msg_cupom")};
}

Printout BillPrintout(const ShopInfo& loja, const Bill& conta) {
    Printout out;
    printShopHeader(out, loja);
    out.field(QStringLiteral("Nº Conta:"), QString::number(conta.id))
        .field(QStringLiteral("Cliente:"), conta.cliente)
        .field(QStringLiteral("Abertura:"), DateText(conta.abertura))
        .field(QStringLiteral("Situação:"), conta.situacao)
        .rule()
        .field(QStringLiteral("Valor Total:"), ReaisText(conta.valor))
        .rule();
    printShopMessage(out, loja);
    return out;
}

// Positions are the left and right edges of each cell. The heading and the lines use the same
// right edges for the right-aligned columns, so the figures stay under their titles; move both
// together when changing a column.
Printout BillLinesPrintout(const Bill& conta, const std::vector<BillLine>& linhas) {
    Printout out;
    out.field(QStringLiteral("Nº Conta:"), QString::number(conta.id))
        .field(QStringLiteral("Cliente:"), conta.cliente)
        .rule()
        .row({printCell(QStringLiteral("Nº Ped."), 2, 18, Qt::AlignLeft, true),
              printCell(QStringLiteral("Descrição"), 18, 71, Qt::AlignLeft, true)})
        .row(Pequenas({printCell(QStringLiteral("Qtd"), 2, 13, Qt::AlignRight, true),
                       printCell(QStringLiteral("X"), 13, 15.5, Qt::AlignHCenter, true),
                       printCell(QStringLiteral("Vlr. Unit."), 15.5, 31, Qt::AlignRight, true),
                       printCell(QStringLiteral("Total"), 30, 44, Qt::AlignRight, true),
                       printCell(QStringLiteral("Data"), 46, 71, Qt::AlignLeft, true)}))
        .rule();
    for (const BillLine& l : linhas) {
        // Only the description may wrap, as its length is not bounded by the layout; the second
        // row is given separately, with quantity, unit value, total and date.
        PrintCell descricao = printCell(l.descricao, 18, 71);
        descricao.wrap = true;
        out.row({printCell(QString::number(l.pedido), 2, 18), descricao})
            .row(Pequenas({printCell(l.qtd.text(), 2, 13, Qt::AlignRight),
                           printCell(QStringLiteral("X"), 13, 15.5, Qt::AlignHCenter),
                           printCell(l.valorUnit.text(), 15.5, 31, Qt::AlignRight),
                           printCell(l.total.text(), 31, 44, Qt::AlignRight),
                           printCell(l.data.toString(QStringLiteral("dd/MM/yy HH:mm")), 46, 71)}));
    }
    // This counts printed lines, not units: two lines with quantities 3 and 2 give 2, not 5. With
    // no lines it prints 0.
    out.rule().field(QStringLiteral("Qtde. Itens:"), QString::number(linhas.size()));
    return out;
}
