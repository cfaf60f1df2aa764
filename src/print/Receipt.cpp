/*
 * Reads a stored order with two queries and composes its receipt. OrderReceiptSql and
 * ReceiptLinesSql give the texts, readOrderReceipt turns both replies into an OrderReceipt, and
 * receiptPrintout lays that out without touching the database. The column names in the queries and
 * in the reader must match. Amounts are printed as stored, with no sums done here. The order's
 * type chooses which blocks appear, and a non-empty Pix code adds the QR section.
 */
#include "print/Receipt.h"

#include "data/SqlGateway.h"
#include "data/uFormat.h"
#include "data/uFunctions.h"
#include "data/uJson.h"
#include "orders/PixCode.h"
#include "ui/QrCode.h"

namespace {

constexpr double kW = 73.0;
constexpr double kPixQrMm = 40.0; // the Pix QR code's width, quiet zone included

// Columns of the line rows: quantity, "X", description; unit value and total under them.
PrintCell Qtd(const QString& t, bool bold) {
    return printCell(t, 2, 15, Qt::AlignRight, bold);
}
// The "X" ends at 20 mm, where the description begins. On a table receipt it is centred and
// smaller: 11 pixels, or 8.25 points.
PrintCell Vezes(bool mesa, bool bold) {
    PrintCell c = printCell(QStringLiteral("X"), 15.5, 20, mesa ? Qt::AlignHCenter : Qt::AlignLeft, bold);
    if (mesa)
        c.pixelSize = 11;
    return c;
}
// Runs from 20 to 71 mm, so a description has 51 mm before it must wrap.
PrintCell Descricao(const QString& t, bool bold) {
    return printCell(t, 20, kW - 2, Qt::AlignLeft, bold);
}
PrintCell VlrUnit(const QString& t, bool bold) {
    return printCell(t, 27, 48, Qt::AlignRight, bold);
}
PrintCell Total(const QString& t, bool bold) {
    return printCell(t, 48, kW - 2, Qt::AlignRight, bold);
}

// A right-hand caption and its bold value, optionally with a left-hand text on the same line.
std::vector<PrintCell> Soma(const QString& caption, double value, const PrintCell* left = nullptr) {
    std::vector<PrintCell> cells;
    // The cell is copied into the row, so the pointer is needed only during the call.
    if (left)
        cells.push_back(*left);
    cells.push_back(printCell(caption, 18, 52, Qt::AlignRight));
    cells.push_back(printCell(MoneyText(value), 52, kW - 2, Qt::AlignRight, true));
    return cells;
}

} // namespace

// The left joins keep an order that has no payment method, settings or delivery row; its columns
// then come back null. The shop is an inner join, so an order without its merchant gives no row.
// If an order has several delivery rows, the one with the lowest id is used. Both ids are integers
// and are written into the text without quotes.
QString OrderReceiptSql(int merchantId, int orderId) {
    const QString M = QString::number(merchantId);
    return QStringLiteral(
               "SELECT o.id, o.tipo_saida, o.input_type, o.subtotal, o.desconto, o.acrescimo, "
               "o.delivery_fee, "
               "o.valor_total, o.pago, o.troco, p.name AS payment_name, d.client_name, d.phone, d.address, "
               "d.district_name, d.obs, d.num_mesa, m.name AS m_name, m.street AS m_street, "
               "m.district AS m_district, m.phone1 AS m_phone1, m.phone2 AS m_phone2, m.msg_cupom AS "
               "m_msg_cupom, "
               "p.pix AS payment_pix, s.pix_key_type, s.pix_key, s.pix_name, s.pix_city "
               "FROM mt_order AS o "
               "JOIN mt_merchant AS m ON m.id = o.merchant_id "
               "LEFT JOIN mt_payment AS p ON p.id = o.payment_id "
               "LEFT JOIN mt_settings AS s ON s.merchant_id = o.merchant_id "
               "LEFT JOIN mt_delivery_info AS d ON d.order_id = o.id "
               "WHERE o.id = ") +
           QString::number(orderId) + QStringLiteral(" AND o.merchant_id = ") + M +
           QStringLiteral(" ORDER BY d.id ASC LIMIT 1");
}

// Selects by order id alone; the merchant is checked by OrderReceiptSql, so the order reply must
// be the one that decides whether the order exists.
QString ReceiptLinesSql(int orderId) {
    return QStringLiteral(
               "SELECT id, qtd, descricao_produto, valor_unit, total FROM mt_cart WHERE order_id = ") +
           QString::number(orderId) + QStringLiteral(" ORDER BY id ASC");
}

OrderReceipt readOrderReceipt(const SqlReply& pedidoReply, const SqlReply& linhasReply) {
    // The order reply is checked before the lines: if both are errors, the order's error is the
    // one thrown, and a missing order throws before any line is read.
    const JsonRows rows = pedidoReply.orThrow().rows();
    if (rows.count() == 0)
        throw DataError("order not found");
    const JsonRow& r = rows[0];
    OrderReceipt p;
    p.loja = ShopInfo{JsonText(r, "m_name"),   JsonText(r, "m_street"), JsonText(r, "m_district"),
                      JsonText(r, "m_phone1"), JsonText(r, "m_phone2"), JsonText(r, "m_msg_cupom")};
    p.pedido = JsonInt(r, "id");
    p.atendente = JsonText(r, "input_type");
    p.tipo = JsonText(r, "tipo_saida");
    p.cliente = JsonText(r, "client_name");
    p.telefone = displayedPhone(JsonText(r, "phone"));
    p.mesa = JsonText(r, "num_mesa");
    p.endereco = JsonText(r, "address");
    p.bairro = JsonText(r, "district_name");
    p.observacoes = JsonText(r, "obs");
    p.pagamento = JsonText(r, "payment_name");
    p.subTotal = JsonFloat(r, "subtotal");
    p.desconto = JsonFloat(r, "desconto");
    p.acrescimo = JsonFloat(r, "acrescimo");
    p.taxaEntrega = JsonFloat(r, "delivery_fee");
    p.valorTotal = JsonFloat(r, "valor_total");
    p.valorPago = JsonFloat(r, "pago");
    p.troco = JsonFloat(r, "troco");
    // The query returns the shop's Pix columns under their own names, so PixReceiverFromRow can
    // read them from this row just as it does from a settings row. The code carries the order's
    // total, not what was already paid. For other payment methods pix stays empty, and
    // receiptPrintout then leaves out the QR section.
    if (JsonText(r, "payment_pix") == QLatin1String("s"))
        p.pix = PixPayload(PixReceiverFromRow(r), Money::fromDouble(p.valorTotal), PixTxid(p.pedido));

    const JsonRows linhas = linhasReply.orThrow().rows();
    for (int i = 0; i < linhas.count(); ++i) {
        const JsonRow& l = linhas[i];
        p.linhas.push_back(ReceiptLine{JsonFloat(l, "qtd"), JsonText(l, "descricao_produto"),
                                       JsonFloat(l, "valor_unit"), JsonFloat(l, "total")});
    }
    return p;
}

// Waits for two replies in turn. The lines are fetched even if the order was not found;
// readOrderReceipt then throws.
OrderReceipt loadOrderReceipt(const SqlGateway& gateway, int merchantId, int orderId) {
    const SqlReply pedido = gateway.InjectSQL(OrderReceiptSql(merchantId, orderId));
    return readOrderReceipt(pedido, gateway.InjectSQL(ReceiptLinesSql(orderId)));
}

// The number of digits chooses the mask: 11 for a mobile, 10 for a landline. Text of another
// length comes back exactly as it was given, punctuation included.
QString displayedPhone(const QString& digits) {
    const QString d = OnlyDigits(digits);
    if (d.size() == 11)
        return FormatarTexto(TFormato::Celular, d);
    if (d.size() == 10)
        return FormatarTexto(TFormato::TelefoneFixo, d);
    return digits;
}

Printout receiptPrintout(const OrderReceipt& p) {
    const bool mesa = p.tipo == QStringLiteral("Mesa");
    const bool retirada = p.tipo == QStringLiteral("Retirada");
    // Delivery is whatever is neither table nor pick-up, so an empty or unknown type still prints
    // the address and the delivery fee, under the type "Entrega".
    const bool entrega = !mesa && !retirada;

    Printout out(kW);
    printShopHeader(out, p.loja);
    out.field(QStringLiteral("Pedido Nº:"), QString::number(p.pedido))
        .field(QStringLiteral("Atendente:"), p.atendente)
        .field(QStringLiteral("Cliente:"), p.cliente);
    if (mesa)
        out.field(QStringLiteral("Nº Mesa:"), p.mesa);
    else
        out.field(QStringLiteral("Telefone:"), p.telefone);
    out.rule().field(QStringLiteral("Tipo:"), entrega ? QStringLiteral("Entrega") : p.tipo).rule();
    if (entrega) {
        out.text(QStringLiteral("Endereço"))
            .paragraph(p.endereco, true)
            .text(QStringLiteral("Bairro"))
            .text(p.bairro, Qt::AlignLeft, true)
            .rule();
    }
    // The headings use the same cell functions as the lines below, so a column moved there moves
    // in both.
    out.row({Qtd(QStringLiteral("Qtd"), true), Vezes(mesa, true),
             Descricao(QStringLiteral("Descrição"), true)})
        .row({VlrUnit(QStringLiteral("Vlr. Unit."), true), Total(QStringLiteral("Total"), true)})
        .rule();
    for (const ReceiptLine& l : p.linhas) {
        PrintCell descricao = Descricao(l.descricao, false);
        // Only the description may wrap. A long one makes its row taller and pushes the row with
        // unit value and total down.
        descricao.wrap = true;
        out.row({Qtd(QuantityText(l.qtd), false), Vezes(mesa, false), descricao})
            .row({VlrUnit(MoneyText(l.valorUnit), false), Total(MoneyText(l.total), false)});
    }
    out.rule().text(QStringLiteral("Observações")).paragraph(p.observacoes, true).rule();

    // The payment caption and the method's name share the left side of the first two sum rows:
    // "Pagamento" beside Sub-Total, the name beside Desconto.
    const PrintCell pagamento = printCell(QStringLiteral("Pagamento"), 2, 30);
    const PrintCell forma = printCell(p.pagamento, 2, 30, Qt::AlignLeft, true);
    out.row(Soma(QStringLiteral("Sub-Total"), p.subTotal, &pagamento))
        .row(Soma(QStringLiteral("Desconto"), p.desconto, &forma))
        .row(Soma(QStringLiteral("Acréscimo"), p.acrescimo));
    if (entrega)
        out.row(Soma(QStringLiteral("Taxa de entrega"), p.taxaEntrega));
    out.row(Soma(QStringLiteral("Valor Total"), p.valorTotal))
        .row(Soma(QStringLiteral("Valor Pago"), p.valorPago))
        .row(Soma(QStringLiteral("Troco"), p.troco))
        .rule();
    if (!p.pix.isEmpty()) {
        // The QR code to scan and, below it, the same code to type or copy.
        out.text(QStringLiteral("Pague com Pix"), Qt::AlignHCenter, true)
            .image(QrCodeImage(p.pix.toLatin1()), kPixQrMm);
        PrintCell codigo = out.full(p.pix, Qt::AlignHCenter);
        codigo.wrap = true;
        // The code may have no blanks to break at, so lines may end after any character; the
        // smaller type fits more of them on a line.
        codigo.anywhere = true;
        codigo.pixelSize = 11;
        out.row({codigo}).rule();
    }
    printShopMessage(out, p.loja);
    return out;
}

// An empty field still takes one line, so a shop without a second phone has a blank line before
// the rule.
void printShopHeader(Printout& out, const ShopInfo& loja) {
    out.text(loja.nome, Qt::AlignHCenter, true)
        .text(loja.rua, Qt::AlignHCenter)
        .text(loja.bairro, Qt::AlignHCenter)
        .text(loja.fone1, Qt::AlignHCenter)
        .text(loja.fone2, Qt::AlignHCenter)
        .rule();
}

void printShopMessage(Printout& out, const ShopInfo& loja) {
    // full() makes a cell of one line, so wrapping is switched on here; paragraph() would justify
    // the message instead of centring it.
    PrintCell msg = out.full(loja.msgCupom, Qt::AlignHCenter, true);
    msg.wrap = true;
    out.row({msg});
}
