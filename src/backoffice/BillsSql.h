#pragma once
// Customer bills' logic: the SQL texts of the list (status and name filters), a bill's orders and
// lines, and the two printouts. No widgets. Receiving a bill is the order lifecycle's (ReceiveBill in
// orders/OrderStorage.h).
//
// An open bill charges its live orders: an order cancelled while still linked to it (as orders
// cancelled before the lifecycle took them off their bill are) is left out of its value, its orders
// list and its lines printout, and an open bill whose orders were all cancelled is not listed, like
// a bill without orders. A received bill is final: it shows the value it was received with (stored
// when received), and the orders and lines it collected, even one cancelled later. Bills received
// before that value was stored show their live orders' value.

#include "data/SqlReply.h"
#include "orders/Money.h"
#include "print/Printout.h"
#include "print/Receipt.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

inline const QString kBillAll = QStringLiteral("Todas");
inline const QString kBillOpen = QStringLiteral("Em aberto");
inline const QString kBillReceived = QStringLiteral("Recebida");

QString BillShopSql(int merchantId);
// The bills of a status ("Todas" for all), with the customers whose name contains nome when given.
QString BillListSql(int merchantId, const QString& situacao, const std::optional<QString>& nome);
QString BillOrdersSql(int billId);
QString BillOrderCartSql(int orderId);
QString BillLinesSql(int billId);

struct Bill {
    int id = 0;
    QString cliente;
    QDate abertura;
    QString situacao;
    Money valor;
};

struct BillLine {
    int pedido = 0;
    QString descricao;
    Quantity qtd;
    Money valorUnit;
    Money total;
    QDateTime data;
};
// Reads the bill lines reply (BillLinesSql).
std::vector<BillLine> ReadBillLines(const SqlReply& reply);
// The shop from BillShopSql's reply; throws DataError when there is no row.
ShopInfo ReadShopInfo(const SqlReply& reply);

// The bill receipt: shop heading, bill, customer, opening date, status, value, message.
Printout BillPrintout(const ShopInfo& loja, const Bill& conta);
// The bill's lines: two lines each, and "Qtde. Itens:" with the number of lines printed.
Printout BillLinesPrintout(const Bill& conta, const std::vector<BillLine>& linhas);
