#pragma once
// The order receipt: the stored order read back by its id (its lines, delivery data and totals as
// saved), and the three receipt layouts (delivery, pick-up, table) of 73 mm paper. No widgets.

#include "print/Printout.h"

#include <QString>

#include <vector>

struct ReceiptLine {
    double qtd = 0;
    QString descricao;
    double valorUnit = 0;
    double total = 0;
};

// The shop as its printouts head and close them (mt_merchant).
struct ShopInfo {
    QString nome, rua, bairro, fone1, fone2, msgCupom;
};

// The shop's heading: name (bold), street, district and both phones, centred, then a rule.
void printShopHeader(Printout& out, const ShopInfo& loja);
// The closing message: centred, bold, as many lines as it needs.
void printShopMessage(Printout& out, const ShopInfo& loja);

struct OrderReceipt {
    ShopInfo loja;
    // The order as stored (mt_order, mt_delivery_info, mt_payment).
    int pedido = 0;
    QString atendente; // who took the order (input_type: the operator's name, or "Bot")
    QString tipo;      // "Entrega", "Retirada" or "Mesa"
    QString cliente, telefone, mesa, endereco, bairro, observacoes, pagamento;
    double subTotal = 0, desconto = 0, acrescimo = 0, taxaEntrega = 0, valorTotal = 0, valorPago = 0,
           troco = 0;
    std::vector<ReceiptLine> linhas; // by line id
    // The order's "Pix copia e cola" code when its payment method is marked Pix and the shop takes
    // Pix (the amount due, the order's number as txid); empty otherwise. Printed with its QR code.
    QString pix;
};

// The order, its shop, delivery data, payment name and Pix mark, and the shop's Pix key, by the
// order's id.
QString OrderReceiptSql(int merchantId, int orderId);
// The order's lines, by id.
QString ReceiptLinesSql(int orderId);

// Reads the two replies. Throws DataError when the order reply holds no row and GatewayError when
// either is an error; a lines reply without rows gives an order without lines.
class SqlReply;
OrderReceipt readOrderReceipt(const SqlReply& pedidoReply, const SqlReply& linhasReply);

// Sends both queries (on a worker thread: it waits for the data server). Throws GatewayError on an
// error reply and DataError when the order was not found.
class SqlGateway;
OrderReceipt loadOrderReceipt(const SqlGateway& gateway, int merchantId, int orderId);

// A phone stored as digits, as the order form shows it: "(11) 98765-4321", "(11) 3456-7890".
QString displayedPhone(const QString& digits);

// The receipt of the order's type (delivery when the type is none of the three).
Printout receiptPrintout(const OrderReceipt& pedido);
