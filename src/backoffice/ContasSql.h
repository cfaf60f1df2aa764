#pragma once
// Customer bills' logic: the SQL texts of the list (status and name filters), receiving, a bill's
// orders and lines, and the two printouts. No widgets.
//
// A cancelled order (status beginning "Cancelado") stays linked to its bill but is not charged:
// it is left out of the bill's value, its orders list and its lines printout; a bill whose orders
// were all cancelled charges nothing and is not listed, like a bill without orders.

#include "data/SqlReply.h"
#include "print/Cupom.h"
#include "print/Impressao.h"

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
QString ReceberContaSql(int billId);
QString PedidosDaContaSql(int billId);
QString CarrinhoDoPedidoSql(int orderId);
QString LinhasDaContaSql(int billId);

struct Conta {
    int id = 0;
    QString cliente;
    QDate abertura;
    QString situacao;
    double valor = 0;
};

struct LinhaConta {
    int pedido = 0;
    QString descricao;
    double qtd = 0;
    double valorUnit = 0;
    double total = 0;
    QDateTime data;
};
// Reads the bill lines reply (LinhasDaContaSql).
std::vector<LinhaConta> LerLinhasConta(const SqlReply& reply);
// The shop from ContaLojaSql's reply; throws DataError when there is no row.
Loja LerLoja(const SqlReply& reply);

// The bill receipt: shop heading, bill, customer, opening date, status, value, message.
Printout ContaPrintout(const Loja& loja, const Conta& conta);
// The bill's lines: two lines each, and "Qtde. Itens:" with the number of lines printed.
Printout LinhasContaPrintout(const Conta& conta, const std::vector<LinhaConta>& linhas);
