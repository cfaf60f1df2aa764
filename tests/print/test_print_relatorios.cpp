// The sales report and the two bill printouts, rendered to PDF and read back as text, and the
// empty report.

#include "PdfText.h"
#include "backoffice/BillsSql.h"
#include "backoffice/ReportsSql.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Text that is not in the form yyyy-MM-dd gives an invalid QDate without any error, so a mistyped
// date would surface just as a wrong printout.
QDate D(const char* iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }

const ShopInfo kLoja{QStringLiteral("Pizzaria Bom Gosto"), QStringLiteral("Rua Augusta, 500"),
                     QStringLiteral("Consolação"),         QStringLiteral("(11) 99999-0000"),
                     QStringLiteral("(11) 3333-4444"),     QStringLiteral("Obrigado pela preferência!")};

// Renders one printout and compares it with the expected text of the same name. A failed assertion
// leaves this function alone, so the caller goes on to the next printout and one missing file does
// not hide the other results.
void Confere(const char* nome, const Printout& printout) {
    QTemporaryDir dir;
    const QString text = PrintoutText(printout, 1, dir.path(), QString::fromUtf8(nome));
    const QString expected = ExpectedText(QString::fromUtf8(nome), text);
    ASSERT_FALSE(expected.isEmpty()) << "missing expected file " << nome;
    EXPECT_EQ(text.toStdString(), expected.toStdString()) << nome;
}

TEST(ReportPrintouts, MatchTheirExpectedText) {
    GuiApp();
    // The period crosses a month's end in a leap year, so 29 February lies inside it.
    const DateRange periodo{D("2024-02-15"), D("2024-03-01")};
    // Amounts are in cents and vary in size: 123450 is 1,234.50, 9990 is 99.90 and 10 is 0.10. The
    // last name is long, to try the width of its column.
    Confere("report_sales", SalesReportPrintout(periodo,
                                                {{QStringLiteral("Dinheiro"), 12, Money::fromCents(123450)},
                                                 {QStringLiteral("A prazo"), 3, Money::fromCents(9990)},
                                                 {QStringLiteral("Cartão de crédito (máquina da loja)"), 1,
                                                  Money::fromCents(10)}},
                                                kLoja));
    // Without rows the report must still print some text, since an empty expected text fails in
    // Confere.
    Confere("report_empty", SalesReportPrintout(periodo, {}, kLoja));
    const Bill conta{17, QStringLiteral("Ana Paula Souza"), D("2024-02-29"), kBillOpen,
                     Money::fromCents(133050)};
    Confere("bill_receipt", BillPrintout(kLoja, conta));
    // The third line has a fractional quantity: 500 thousandths are 0.5, and 0.5 x 60.00 gives its
    // total of 30.00. It also differs from the first two in its leading number and its day.
    Confere(
        "bill_lines",
        BillLinesPrintout(
            conta, {{4, QStringLiteral("Pizza Calabresa Grande"), Quantity::units(1), Money::fromCents(4990),
                     Money::fromCents(4990), QDateTime(D("2024-02-29"), QTime(12, 30))},
                    {4, QStringLiteral("Refrigerante 2 L"), Quantity::units(2), Money::fromCents(1400),
                     Money::fromCents(2800), QDateTime(D("2024-02-29"), QTime(12, 30))},
                    {9, QStringLiteral("Porção de batata frita com cheddar e bacon"),
                     Quantity::fromThousandths(500), Money::fromCents(6000), Money::fromCents(3000),
                     QDateTime(D("2024-03-01"), QTime(19, 5, 10))}}));
}

} // namespace
