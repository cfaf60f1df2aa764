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
enum class ReportPeriod { Today, Yesterday, Last15Days, Last30Days };

struct DateRange {
    QDate inicio;
    QDate fim;
};

// The dates a period button sets, counted back from today (whole days, both ends included).
DateRange RangeOfPeriod(ReportPeriod periodo, const QDate& hoje);
// The month of a day: its first day to its last.
DateRange MonthOf(const QDate& dia);

// A day as the start or the end of an SQL range: "'2026-02-28 00:00:00'", "'2026-02-28 23:59:59'".
QString RangeStartSql(const QDate& dia);
QString RangeEndSql(const QDate& dia);

// Empty when the range can be searched, else the message to show (start after end).
QString CheckRange(const DateRange& intervalo);
inline const QString kStartAfterEnd = QStringLiteral("A data inicial não pode ser maior que a data final.");

// The list items that mean "no filter".
inline const QString kAllPayments = QStringLiteral("Todas os pagamentos");
inline const QString kAllCategories = QStringLiteral("Todas as categorias");

QString ReportPaymentsSql(int merchantId);
QString ReportCategoriesSql(int merchantId);
// Sales by payment method; pagamento is the chosen name or kAllPayments.
QString SalesSql(int merchantId, const DateRange& intervalo, const QString& pagamento);
// Best sellers; categoria is the chosen name or kAllCategories.
QString BestSellersSql(int merchantId, const DateRange& intervalo, const QString& categoria);
// The revenue board's one row of sixteen values, for yesterday, today, this month and all time.
QString RevenueSql(int merchantId, const QDate& hoje);
// Sales per day of a range (the charts): dia (yyyy-mm-dd), pedidos, total; cancelled orders out.
QString SalesPerDaySql(int merchantId, const DateRange& intervalo);

// Amounts in cents: the sums come exact from the data server; the average ticket to the nearest cent.
struct RevenueCard {
    Money subtotal;
    Money total;
    int pedidos = 0;
    Money ticketMedio;
};
struct Revenue {
    RevenueCard ontem, hoje, mes, todo;
};
// Reads the revenue reply; a missing or null value is 0. Throws DataError when there is no row
// (the board shows that as a connection error) and GatewayError on an error reply.
Revenue ReadRevenue(const SqlReply& reply);

struct DaySales {
    QDate dia;
    int pedidos = 0;
    Money total;
};
// Every day of the range, in order, with the days without sales at 0.
std::vector<DaySales> ReadSalesPerDay(const SqlReply& reply, const DateRange& intervalo);

struct SalesRow {
    QString pagamento;
    int pedidos = 0;
    Money total;
};
std::vector<SalesRow> ReadSales(const SqlReply& reply);
Money SalesTotal(const std::vector<SalesRow>& linhas);

// "R$ 1.234,50".
QString ReaisText(Money value);

// The sales report printout (73 mm): heading, period, one line per payment method, total, message.
Printout SalesReportPrintout(const DateRange& intervalo, const std::vector<SalesRow>& linhas,
                             const ShopInfo& loja);

// A table as CSV for a spreadsheet of the Brazilian locale: ";" between fields, CRLF line ends,
// fields with ";", quotes or line breaks between double quotes (quotes doubled).
QString CsvText(const QStringList& heads, const std::vector<QStringList>& rows);

// A grid's rows as CSV: heads are the (field, column title) pairs in column order; each value as
// the grid shows it (display formats, dd/mm/yyyy).
using CsvColumns = std::vector<std::pair<QString, QString>>;
QString CsvOfTable(const MemTable& table, const CsvColumns& colunas);
// The revenue board's four cards as CSV, one line per card.
QString RevenueCsv(const Revenue& f);

// The shop of the printouts from the signed-in merchant's row (mt_merchant); empty when not loaded.
ShopInfo ShopInfoOf(const MemTable& merchant);
