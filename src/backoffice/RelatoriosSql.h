#pragma once
// The reports' logic: periods from date values, the SQL texts of the sales, best-seller, revenue
// and sales-per-day queries, reading their replies, the sales printout, and CSV export. No widgets.

#include "data/MemTable.h"
#include "data/SqlReply.h"
#include "orders/Money.h"
#include "print/Printout.h"
#include "print/Receipt.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The period buttons of the sales report.
enum class Periodo { Hoje, Ontem, Ultimos15Dias, Ultimos30Dias };

struct Intervalo {
    QDate inicio;
    QDate fim;
};

// The dates a period button sets, counted back from today (whole days, both ends included).
Intervalo IntervaloDoPeriodo(Periodo periodo, const QDate& hoje);
// The month of a day: its first day to its last.
Intervalo MesDe(const QDate& dia);

// A day as the start or the end of an SQL range: "'2026-02-28 00:00:00'", "'2026-02-28 23:59:59'".
QString InicioSql(const QDate& dia);
QString FimSql(const QDate& dia);

// Empty when the range can be searched, else the message to show (start after end).
QString ValidaIntervalo(const Intervalo& intervalo);
inline const QString kDataInicialMaior =
    QStringLiteral("A data inicial não pode ser maior que a data final.");

// The list items that mean "no filter".
inline const QString kTodosPagamentos = QStringLiteral("Todas os pagamentos");
inline const QString kAllCategories = QStringLiteral("Todas as categorias");

QString RelPagamentosSql(int merchantId);
QString RelCategoriasSql(int merchantId);
// Sales by payment method; pagamento is the chosen name or kTodosPagamentos.
QString VendasSql(int merchantId, const Intervalo& intervalo, const QString& pagamento);
// Best sellers; categoria is the chosen name or kAllCategories.
QString MaisVendidosSql(int merchantId, const Intervalo& intervalo, const QString& categoria);
// The revenue board's one row of sixteen values, for yesterday, today, this month and all time.
QString FaturamentoSql(int merchantId, const QDate& hoje);
// Sales per day of a range (the charts): dia (yyyy-mm-dd), pedidos, total; cancelled orders out.
QString VendasPorDiaSql(int merchantId, const Intervalo& intervalo);

// Amounts in cents: the sums come exact from the data server; the average ticket to the nearest cent.
struct CartaoFaturamento {
    Money subtotal;
    Money total;
    int pedidos = 0;
    Money ticketMedio;
};
struct Faturamento {
    CartaoFaturamento ontem, hoje, mes, todo;
};
// Reads the revenue reply; a missing or null value is 0. Throws DataError when there is no row
// (the board shows that as a connection error) and GatewayError on an error reply.
Faturamento LerFaturamento(const SqlReply& reply);

struct VendaDia {
    QDate dia;
    int pedidos = 0;
    Money total;
};
// Every day of the range, in order, with the days without sales at 0.
std::vector<VendaDia> LerVendasPorDia(const SqlReply& reply, const Intervalo& intervalo);

struct LinhaVenda {
    QString pagamento;
    int pedidos = 0;
    Money total;
};
std::vector<LinhaVenda> LerVendas(const SqlReply& reply);
Money TotalVendas(const std::vector<LinhaVenda>& linhas);

// "R$ 1.234,50".
QString ReaisText(Money value);

// The sales report printout (73 mm): heading, period, one line per payment method, total, message.
Printout RelatorioVendasPrintout(const Intervalo& intervalo, const std::vector<LinhaVenda>& linhas,
                                 const ShopInfo& loja);

// A table as CSV for a spreadsheet of the Brazilian locale: ";" between fields, CRLF line ends,
// fields with ";", quotes or line breaks between double quotes (quotes doubled).
QString CsvText(const QStringList& heads, const std::vector<QStringList>& rows);

// A grid's rows as CSV: heads are the (field, column title) pairs in column order; each value as
// the grid shows it (display formats, dd/mm/yyyy).
using ColunasCsv = std::vector<std::pair<QString, QString>>;
QString CsvDaTabela(const MemTable& table, const ColunasCsv& colunas);
// The revenue board's four cards as CSV, one line per card.
QString FaturamentoCsv(const Faturamento& f);

// The shop of the printouts from the signed-in merchant's row (mt_merchant); empty when not loaded.
ShopInfo LojaDe(const MemTable& merchant);
