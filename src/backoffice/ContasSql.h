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

inline const QString kContaTodas = QStringLiteral("Todas");
inline const QString kContaEmAberto = QStringLiteral("Em aberto");
inline const QString kContaRecebida = QStringLiteral("Recebida");

QString ContaLojaSql(int merchantId);
// The bills of a status ("Todas" for all), with the customers whose name contains nome when given.
QString ContasSql(int merchantId, const QString& situacao, const std::optional<QString>& nome);
QString PedidosDaContaSql(int billId);
QString CarrinhoDoPedidoSql(int orderId);
QString LinhasDaContaSql(int billId);

struct Conta {
    int id = 0;
    QString cliente;
    QDate abertura;
    QString situacao;
    Money valor;
};

struct LinhaConta {
    int pedido = 0;
    QString descricao;
    Quantity qtd;
    Money valorUnit;
    Money total;
    QDateTime data;
};
// Reads the bill lines reply (LinhasDaContaSql).
std::vector<LinhaConta> LerLinhasConta(const SqlReply& reply);
// The shop from ContaLojaSql's reply; throws DataError when there is no row.
ShopInfo LerLoja(const SqlReply& reply);

// The bill receipt: shop heading, bill, customer, opening date, status, value, message.
Printout ContaPrintout(const ShopInfo& loja, const Conta& conta);
// The bill's lines: two lines each, and "Qtde. Itens:" with the number of lines printed.
Printout LinhasContaPrintout(const Conta& conta, const std::vector<LinhaConta>& linhas);
