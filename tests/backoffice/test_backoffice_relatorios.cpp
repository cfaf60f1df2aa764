// The reports screen driven as an operator drives it, against the real data server: the period
// buttons and the dates they search, the sales chart, a start after the end, the empty state, the
// CSV export, best sellers, the revenue board with its chart, and the rights.

#include "PreviewTeste.h"
#include "backoffice/BillsSql.h"
#include "backoffice/uRelatorios.h"
#include "registries/RegistryTestSupport.h"
#include "ui/ActionPanel.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives a moment counted back from the day of the run, since the period buttons count from the
// current date: Quando(1, "23:59:59") is the last second of yesterday.
QString Quando(int diasAtras, const char* hora) {
    return QDate::currentDate().addDays(-diasAtras).toString(QStringLiteral("yyyy-MM-dd ")) + QLatin1String(hora);
}

// A CSV file's text after its UTF-8 byte-order mark ("SEM BOM" when the mark is missing).
QString LeCsv(const QString& arquivo) {
    QFile f(arquivo);
    // The failures come back as marker texts, so the comparison in the test fails and shows which
    // of the two went wrong.
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("SEM ARQUIVO");
    const QByteArray bytes = f.readAll();
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return QStringLiteral("SEM BOM");
    // The mark takes three bytes, which are cut off before the rest is decoded.
    return QString::fromUtf8(bytes.mid(3));
}

// Orders around the period limits counted back from today; one cancelled by the customer.
class Relatorios : public ::testing::Test {
protected:
    void SetUp() override {
        b = std::make_unique<Balcao>();
        M = QString::number(b->merchantId);
        // Only Pix is added. The orders below also use payments 1 and 2, which the Balcao already
        // has and which the screen lists as "Dinheiro" and "A prazo".
        b->Sql("INSERT INTO mt_payment (id, command, name, active, merchant_id) VALUES (3, 3, 'Pix', 'Sim', " + M + ")");
        b->Sql("INSERT INTO mt_client (id, name, merchant_id) VALUES (50, 'Ana Lima', " + M + ")");
        // The times sit on the edges of the periods. Order 4 is the last second of yesterday,
        // order 5 the first second of the 15-day period and order 6 the second before it. Order 7
        // lies one day beyond the 30 days, and its 9999 would stand out in any total it slipped
        // into. The status of order 3 only begins with "Cancelado".
        const struct {
            int id, pagamento;
            const char* status;
            int dias;
            const char* hora;
            double valor;
        } pedidos[] = {
            {1, 1, "Entregue", 0, "12:00:00", 30},  {2, 3, "Pendente", 0, "13:00:00", 20},
            {3, 1, "Cancelado pelo cliente", 0, "14:00:00", 100},
            {4, 2, "Entregue", 1, "23:59:59", 15},  {5, 1, "Entregue", 15, "00:00:00", 7},
            {6, 1, "Entregue", 16, "23:59:59", 9},  {7, 3, "Entregue", 31, "12:00:00", 9999},
        };
        // %6 appears twice, so the same amount fills the subtotal and the total. Status and date
        // go in through one arg() call, which replaces both in a single pass.
        for (const auto& p : pedidos)
            b->Sql(QStringLiteral("INSERT INTO mt_order (id, merchant_id, client_id, payment_id, status, tipo_saida, "
                                  "date_created, subtotal, valor_total, qty_items) VALUES (%1, %2, 50, %3, '%4', "
                                  "'Entrega', '%5', %6, %6, 1)")
                       .arg(p.id)
                       .arg(M)
                       .arg(p.pagamento)
                       .arg(QLatin1String(p.status), Quando(p.dias, p.hora))
                       .arg(p.valor));
        // The screen is created after the rows are in place and works on the queries of b, so b
        // has to outlive it.
        tela = std::make_unique<TfrmRelatorios>(*b->queries);
        tela->resize(1000, 700);
        tela->show();
    }

    // Opens the sales panel from the menu and waits for its requests to finish. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void AbreVendas() {
        tela->btVendas->click();
        ASSERT_TRUE(b->Ocioso());
        ASSERT_TRUE(tela->pnRptVendas->isVisible());
    }

    // Gives each sales row as "payment|orders|value" in the displayed format, for example
    // "Dinheiro|2|37,00".
    QStringList LinhasVendas() const {
        QStringList out;
        const MemTable& t = tela->mt_rpt_vendas();
        for (int r = 0; r < t.recordCount(); ++r)
            out << t.displayText(r, "payment_name") + "|" + t.displayText(r, "qtd_pedidos") + "|" +
                       t.displayText(r, "valor_total");
        return out;
    }

    // The bars of a chart: one per day, with the day's money.
    static QList<qreal> Barras(QChartView* view) {
        // Anything other than a single bar series with a single set gives an empty list, so a
        // wrongly built chart fails the caller's size check instead of being read through a null
        // pointer.
        const auto series = view->chart()->series();
        if (series.size() != 1)
            return {};
        auto* bars = qobject_cast<QBarSeries*>(series.first());
        if (!bars || bars->barSets().size() != 1)
            return {};
        QList<qreal> v;
        for (int i = 0; i < bars->barSets().first()->count(); ++i)
            v << bars->barSets().first()->at(i);
        return v;
    }

    std::unique_ptr<Balcao> b;
    QString M;
    // Declared after b and therefore destroyed before it, which is why this fixture needs no
    // TearDown.
    std::unique_ptr<TfrmRelatorios> tela;
};

TEST_F(Relatorios, SalesOpenWithAllPaymentsAndNoSearchUntilAPeriodIsChosen) {
    // The count is taken before the panel opens, so the single extra request below can be put down
    // to the opening alone.
    const int antes = b->gateway->total();
    AbreVendas();
    EXPECT_EQ(b->gateway->total(), antes + 1); // only the payment methods
    EXPECT_EQ(tela->lbTitulo->text(), QStringLiteral("Relatório de vendas"));
    EXPECT_EQ(tela->Tag(), 1);
    QStringList itens;
    for (int i = 0; i < tela->cbVendasPagamentos->count(); ++i)
        itens << tela->cbVendasPagamentos->itemText(i);
    // The entry for all payments comes first, followed by the shop's methods in the order of their
    // ids, 1 to 3.
    EXPECT_EQ(itens, (QStringList{"Todas os pagamentos", "Dinheiro", "A prazo", "Pix"}));
    for (QPushButton* bt : {tela->btHoje, tela->btOntem, tela->bt15dias, tela->bt30dias})
        EXPECT_FALSE(bt->isChecked()) << bt->objectName().toStdString();
    // Until a search has run, the panel looks as it does for an empty result: the label is shown,
    // and the grid and the print panel are hidden.
    EXPECT_TRUE(tela->lbVendasResult->isVisible());
    EXPECT_FALSE(tela->grdVendas->isVisible());
    EXPECT_FALSE(tela->pnVdImp->isVisible());
    EXPECT_EQ(tela->edtVendasDataInicial->date(), QDate::currentDate());

    // Back to the menu, then the back picture closes the screen.
    tela->Image1Click();
    EXPECT_TRUE(tela->pnMenu->isVisible());
    EXPECT_EQ(tela->lbTitulo->text(), QStringLiteral("Relatórios"));
    // Tag 0 means the menu. From there the next click on the back picture closes the screen
    // instead of changing panels.
    EXPECT_EQ(tela->Tag(), 0);
    tela->Image1Click();
    EXPECT_FALSE(tela->isVisible());
}

TEST_F(Relatorios, PeriodButtonsSetTheDatesSearchAndChartEveryDay) {
    AbreVendas();
    const QDate hoje = QDate::currentDate();
    // The rows follow from the orders in SetUp. Today has 30 + 20 = 50. The 15 days add
    // yesterday's 15 and the 7 of order 5, so "Dinheiro" is 30 + 7 = 37 and the total 72. The 30
    // days also take in the 9 of order 6: 46 and 81. The cancelled 100 appears in none of them.
    const struct {
        const char* botao;
        int inicio, fim; // days back from today
        QStringList linhas;
        QString total;
        double noGrafico;
    } casos[] = {
        {"btHoje", 0, 0, {"Dinheiro|1|30,00", "Pix|1|20,00"}, "R$ 50,00", 50},
        {"btOntem", 1, 1, {"A prazo|1|15,00"}, "R$ 15,00", 15},
        {"bt15dias", 15, 0, {"Dinheiro|2|37,00", "A prazo|1|15,00", "Pix|1|20,00"}, "R$ 72,00", 72},
        {"bt30dias", 30, 0, {"Dinheiro|3|46,00", "A prazo|1|15,00", "Pix|1|20,00"}, "R$ 81,00", 81},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.botao);
        // The buttons are found by object name, which lets the table hold plain text. A renamed
        // button stops the test at the check below.
        auto* bt = tela->findChild<QPushButton*>(QLatin1String(c.botao));
        ASSERT_NE(bt, nullptr);
        bt->click();
        ASSERT_TRUE(b->Ocioso());
        EXPECT_EQ(tela->edtVendasDataInicial->date(), hoje.addDays(-c.inicio));
        EXPECT_EQ(tela->edtVendasDataFinal->date(), hoje.addDays(-c.fim));
        // The period buttons exclude one another: after each click only the one just pressed is
        // checked.
        for (QPushButton* outro : {tela->btHoje, tela->btOntem, tela->bt15dias, tela->bt30dias})
            EXPECT_EQ(outro->isChecked(), outro == bt) << outro->objectName().toStdString();
        EXPECT_EQ(LinhasVendas(), c.linhas);
        EXPECT_EQ(tela->lbVendaTotalGeral->text(), c.total);
        EXPECT_TRUE(tela->grdVendas->isVisible());
        EXPECT_TRUE(tela->pnVdImp->isVisible());
        EXPECT_FALSE(tela->lbVendasResult->isVisible());
        // The chart beside the table: one bar per day of the period, cancelled orders left out.
        EXPECT_TRUE(tela->chVendas->isVisible());
        const QList<qreal> barras = Barras(tela->chVendas);
        // Both ends count, hence the + 1: "bt15dias" gives 15 - 0 + 1 = 16 bars and "btOntem"
        // gives 1 - 1 + 1 = 1. Days without sales still have their bar.
        ASSERT_EQ(barras.size(), c.inicio - c.fim + 1);
        double soma = 0;
        for (qreal v : barras)
            soma += v;
        // The bars have to add up to the same amount as the table's total, so the chart and the
        // table agree on which orders count.
        EXPECT_DOUBLE_EQ(soma, c.noGrafico);
        EXPECT_EQ(tela->vendasPorDia().front().dia, hoje.addDays(-c.inicio));
    }
}

TEST_F(Relatorios, APaymentFilterAndAnEmptyRangeAndAStartAfterTheEnd) {
    AbreVendas();
    tela->cbVendasPagamentos->setCurrentText(QStringLiteral("Pix"));
    tela->bt30dias->click();
    ASSERT_TRUE(b->Ocioso());
    // Two orders were paid with Pix, but order 7 is 31 days old and falls outside the period,
    // which leaves the 20,00 of order 2.
    EXPECT_EQ(LinhasVendas(), QStringList{"Pix|1|20,00"});

    // A range without sales: only "Nenhum registro"; nothing to print.
    tela->cbVendasPagamentos->setCurrentIndex(0);
    // The oldest order is 31 days old, so a range from 200 to 100 days ago is sure to be empty.
    tela->edtVendasDataInicial->setDate(QDate::currentDate().addDays(-200));
    tela->edtVendasDataFinal->setDate(QDate::currentDate().addDays(-100));
    tela->btBuscar->click();
    ASSERT_TRUE(b->Ocioso());
    EXPECT_TRUE(tela->lbVendasResult->isVisible());
    EXPECT_FALSE(tela->grdVendas->isVisible());
    EXPECT_FALSE(tela->lbVendaTotalGeral->isVisible());
    EXPECT_FALSE(tela->pnVdImp->isVisible());
    EXPECT_EQ(tela->mt_rpt_vendas().recordCount(), 0);

    // A start after the end is refused with a message; nothing is sent.
    const int antes = b->gateway->total();
    tela->edtVendasDataInicial->setDate(QDate::currentDate().addDays(1));
    tela->edtVendasDataFinal->setDate(QDate::currentDate());
    Roteiro r;
    r.mensagem(QStringLiteral("A data inicial não pode ser maior que a data final."));
    tela->btBuscar->click();
    ASSERT_TRUE(r.espera());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    EXPECT_EQ(b->gateway->total(), antes);
}

TEST_F(Relatorios, SalesPrintoutShowsThePeriodTheMethodsAndTheTotal) {
    b->Carrega(b->tabelas->mt_merchant, BillShopSql(b->merchantId));
    b->Sql("UPDATE mt_merchant SET msg_cupom = 'Volte sempre!' WHERE id = " + M);
    // The printout takes the shop's message from the table in memory, so the row has to be loaded
    // again after the UPDATE for the new text to be printed.
    b->Carrega(b->tabelas->mt_merchant, BillShopSql(b->merchantId));
    AbreVendas();
    tela->bt15dias->click();
    ASSERT_TRUE(b->Ocioso());
    QString titulo;
    const QString texto = TextoDoPreview(*b, tela->BtVdImp, &titulo).simplified();
    EXPECT_EQ(titulo, QStringLiteral("Relatório de vendas"));
    // The same 15 days back that the button sets, written day first as on paper.
    const QString desde = QDate::currentDate().addDays(-15).toString(QStringLiteral("dd/MM/yyyy"));
    const QString ate = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    // After simplified() the table's rows follow one another on one line, so a single text checks
    // the three methods, their order counts and their values in sequence.
    for (const QString& esperado :
         {QStringLiteral("Relatório de venda"), "Data Inicial: " + desde, "Data Final: " + ate,
          QStringLiteral("Dinheiro 2 37,00 A prazo 1 15,00 Pix 1 20,00"), QStringLiteral("Total Geral: R$ 72,00"),
          QStringLiteral("Volte sempre!")})
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n" << texto.toStdString();
}

TEST_F(Relatorios, CsvExportWritesTheTableAsShown) {
    AbreVendas();
    tela->bt15dias->click();
    ASSERT_TRUE(b->Ocioso());
    QTemporaryDir dir;
    const QString arquivo = dir.filePath("vendas.csv");
    ASSERT_TRUE(tela->ExportaCsvVendas(arquivo));
    // The file has the column titles and the rows in the order of the grid, with decimal commas,
    // but not the grand total.
    EXPECT_EQ(LeCsv(arquivo), QStringLiteral("Forma de pagamento;Qtd.;Valor Total\r\nDinheiro;2;37,00\r\n"
                                             "A prazo;1;15,00\r\nPix;1;20,00\r\n"));
    // A path whose folder does not exist cannot be opened for writing, and the export reports that
    // by returning false.
    EXPECT_FALSE(tela->ExportaCsvVendas(dir.filePath("no/such/folder/x.csv")));
}

TEST_F(Relatorios, BestSellersByCategoryWithTheCategoryTotal) {
    // No categories yet: the panel does not open.
    {
        Roteiro r;
        // Without categories the button gives this message and the menu stays, with Tag still at
        // 0.
        r.mensagem(QStringLiteral("Nenhuma categoria cadastrada"));
        tela->btMaisVendidos->click();
        ASSERT_TRUE(r.espera());
        ASSERT_TRUE(b->Ocioso());
        EXPECT_TRUE(tela->pnMenu->isVisible());
        EXPECT_EQ(tela->Tag(), 0);
    }
    b->Sql("INSERT INTO mt_category (id, name, merchant_id) VALUES (1, 'Pizzas', " + M + "), (2, 'Bebidas', " + M + ")");
    b->Sql("INSERT INTO mt_product (id, name, category_id, value, merchant_id) VALUES (1, 'Pizza', 1, 40, " + M +
           "), (2, 'Suco', 2, 5, " + M + "), (3, 'Calzone', 1, 30, " + M + ")");
    // The lines are all dated now, but what counts is the order they belong to. Order 3 is
    // cancelled, so its 9 pizzas stay out, and order 4 is from yesterday, so its pizza is not
    // among today's sales. That leaves one pizza at 30, two juices for 10 and one calzone at 10.
    b->Sql("INSERT INTO mt_cart (order_id, date_created, product_id, descricao_produto, valor_unit, qtd, total) VALUES "
           "(1, NOW(), 1, 'Pizza', 30, 1, 30), (2, NOW(), 2, 'Suco', 5, 2, 10), (2, NOW(), 3, 'Calzone', 10, 1, 10),"
           "(3, NOW(), 1, 'Pizza', 40, 9, 360), (4, NOW(), 1, 'Pizza', 15, 1, 15)");
    tela->btMaisVendidos->click();
    ASSERT_TRUE(b->Ocioso());
    ASSERT_TRUE(tela->pnRptMaisVendidos->isVisible());
    EXPECT_EQ(tela->lbTitulo->text(), QStringLiteral("Relatório dos mais vendidos"));
    EXPECT_EQ(tela->cbMVCatg->itemText(0), QStringLiteral("Todas as categorias"));
    // The entry for all categories plus the two just inserted.
    EXPECT_EQ(tela->cbMVCatg->count(), 3);
    EXPECT_TRUE(tela->lbMVResult->isVisible());

    // "Suco" leads with 2 units although "Pizza" brought in more money, so the list goes by
    // quantity. The totals are 10 + 30 + 10 = 50 for all categories and 30 + 10 = 40 for "Pizzas".
    const struct {
        const char* categoria;
        QStringList produtos;
        QString totalGeral;
    } casos[] = {
        {"Todas as categorias", {"Suco|2,000|10,00", "Pizza|1,000|30,00", "Calzone|1,000|10,00"}, "50,00"},
        {"Pizzas", {"Pizza|1,000|30,00", "Calzone|1,000|10,00"}, "40,00"},
    };
    tela->edtMVDataInicial->setDate(QDate::currentDate());
    for (const auto& c : casos) {
        SCOPED_TRACE(c.categoria);
        tela->cbMVCatg->setCurrentText(QString::fromUtf8(c.categoria));
        tela->btMVBuscar->click();
        ASSERT_TRUE(b->Ocioso());
        QStringList produtos;
        const MemTable& t = tela->mt_rpt_mais_vendidos();
        for (int r = 0; r < t.recordCount(); ++r)
            produtos << t.displayText(r, "product_name") + "|" + t.displayText(r, "qtd") + "|" + t.displayText(r, "total");
        EXPECT_EQ(produtos, c.produtos);
        EXPECT_EQ(tela->lbMVTotalGeral->text(), c.totalGeral);
        EXPECT_TRUE(tela->grdMaisVendidos->isVisible());
    }
}

TEST_F(Relatorios, RevenueBoardShowsItsCardsAndThisMonthsChart) {
    tela->btFaturamento->click();
    ASSERT_TRUE(b->Ocioso());
    ASSERT_TRUE(tela->pnRptFaturamento->isVisible());
    EXPECT_EQ(tela->lbTitulo->text(), QStringLiteral("Faturamento"));
    // Looks a card's label up by object name. A missing label gives a text that names it, so the
    // comparison fails with a readable message and no null pointer is used.
    auto texto = [&](const char* nome) {
        auto* l = tela->findChild<QLabel*>(QLatin1String(nome));
        return l ? l->text() : QStringLiteral("(sem %1)").arg(QLatin1String(nome));
    };
    EXPECT_EQ(texto("lbFtTotalHoje"), QStringLiteral("R$ 50,00"));
    EXPECT_EQ(texto("lbFtPedidosHoje"), QStringLiteral("2"));
    // The average is 50 / 2 = 25, because the cancelled order counts neither in the sum nor in the
    // number of orders.
    EXPECT_EQ(texto("lbFtTckMedioHoje"), QStringLiteral("R$ 25,00"));
    EXPECT_EQ(texto("lbFtTotalOntem"), QStringLiteral("R$ 15,00"));
    // This card has no date limit, so order 7 counts as well: 30 + 20 + 15 + 7 + 9 + 9999 = 10080,
    // from six orders.
    EXPECT_EQ(texto("lbFtTotalTodo"), QStringLiteral("R$ 10.080,00"));
    EXPECT_EQ(texto("lbFtPedidosTodo"), QStringLiteral("6"));
    const QList<qreal> barras = Barras(tela->chFaturamento);
    // The chart has a bar for each day of the whole month, including those still to come. The list
    // starts at 0, so today is found at day - 1.
    EXPECT_EQ(barras.size(), QDate::currentDate().daysInMonth());
    EXPECT_DOUBLE_EQ(barras.value(QDate::currentDate().day() - 1), 50);

    // The cards spread evenly: gap (width - 720) / 3.
    tela->resize(1110, 700);
    // Lets the resize reach the screen before the positions of the cards are read.
    QApplication::processEvents();
    // Four cards of 180 take up 720, and the three gaps between them share what is left. At a
    // width of 1110 that is 390 / 3 = 130, so each card starts 180 + 130 + 1 = 311 after the one
    // to its left.
    const int gap = (tela->width() - 720) / 3;
    EXPECT_EQ(tela->pnFtHoje->x(), tela->pnFtOntem->x() + 180 + gap + 1);
    EXPECT_EQ(tela->pnFtTodo->x(), tela->pnFtMes->x() + 180 + gap + 1);

    QTemporaryDir dir;
    ASSERT_TRUE(tela->ExportaCsvFaturamento(dir.filePath("f.csv")));
    const QStringList linhas = LeCsv(dir.filePath("f.csv")).split(QStringLiteral("\r\n"));
    EXPECT_EQ(linhas.value(0), QStringLiteral("Período;Subtotal;Total;Pedidos;Ticket Médio"));
    EXPECT_EQ(linhas.value(2), QStringLiteral("Hoje;50,00;50,00;2;25,00"));
}

TEST_F(Relatorios, ARefusedRightLeavesTheMenu) {
    // Pairs each right with the button it guards. Pointers to members let one loop click a
    // different button of the same screen on each pass.
    const struct {
        const char* direito;
        QPushButton* TfrmRelatorios::*botao;
    } casos[] = {{"report_sale", &TfrmRelatorios::btVendas},
                 {"report_best_seller", &TfrmRelatorios::btMaisVendidos},
                 {"report_revenues", &TfrmRelatorios::btFaturamento}};
    // The operator lacks all three rights, so each button has to ask for permission, whichever one
    // is tried.
    b->EntraComoOperador({"report_sale", "report_best_seller", "report_revenues"});
    for (const auto& c : casos) {
        SCOPED_TRACE(c.direito);
        // Counted again for each button. Closing the permission window must leave the menu as it
        // was and send no request for the report.
        const int antes = b->gateway->total();
        Roteiro r;
        r.janela<TfrmPermissaoAcesso>([](TfrmPermissaoAcesso* w) { w->close(); });
        (tela.get()->*c.botao)->click();
        ASSERT_TRUE(r.espera());
        ASSERT_TRUE(b->Ocioso());
        EXPECT_TRUE(tela->pnMenu->isVisible());
        EXPECT_EQ(tela->Tag(), 0);
        EXPECT_EQ(b->gateway->total(), antes);
    }
}

// The demo shop's day as a new user sees it: the sales of "Hoje" and the revenue board agree with a
// plain sum of the day's orders that were not cancelled, and both charts show the day.
TEST(RelatoriosDemo, TheDaysSalesAndTheRevenueBoardShowTheDemoShopsOrders) {
    // With true the Balcao comes with the demo shop's data, so the expected figures are computed
    // by SQL here and not written out as numbers.
    Balcao b(true);
    const QString hoje = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString doDia = "FROM mt_order WHERE merchant_id = " + QString::number(b.merchantId) +
                          " AND status NOT LIKE 'Cancelado%' AND date_created BETWEEN '" + hoje + " 00:00:00' AND '" +
                          hoje + " 23:59:59'";
    // The database writes the sum with a decimal point, while ParseMoney is given a decimal comma,
    // so the point is replaced first. Otherwise the amount would not be read as intended.
    const Money total =
        ParseMoney(b.Valor("SELECT SUM(valor_total) AS t " + doDia, "t").replace('.', ',')).value();
    const QString pedidos = b.Valor("SELECT COUNT(*) AS n " + doDia, "n");
    ASSERT_GT(total, Money()) << "the demo shop has orders today";
    TfrmRelatorios tela(*b.queries);
    tela.resize(1100, 700);
    tela.show();
    tela.btVendas->click();
    ASSERT_TRUE(b.Ocioso());
    tela.btHoje->click();
    ASSERT_TRUE(b.Ocioso());
    EXPECT_EQ(tela.lbVendaTotalGeral->text(), ReaisText(total));
    // "Hoje" is a range of one day, so there is a single entry, and it has to equal the day's
    // total.
    ASSERT_EQ(tela.vendasPorDia().size(), 1u);
    EXPECT_EQ(tela.vendasPorDia()[0].total, total);
    const QString pasta = qEnvironmentVariable("BRIVENTO_SCREENSHOTS");
    if (!pasta.isEmpty())
        tela.grab().save(pasta + "/demo_vendas_hoje.png");
    // Goes back to the menu, from where the revenue board is opened.
    tela.Image1Click();
    tela.btFaturamento->click();
    ASSERT_TRUE(b.Ocioso());
    EXPECT_EQ(tela.findChild<QLabel*>("lbFtTotalHoje")->text(), ReaisText(total));
    EXPECT_EQ(tela.findChild<QLabel*>("lbFtPedidosHoje")->text(), pedidos);
    // The revenue chart starts on the first of the month, so today's entry is at day - 1. at()
    // throws if the list is too short, which fails the test.
    EXPECT_EQ(tela.faturamentoPorDia().at(size_t(QDate::currentDate().day() - 1)).total, total);
    if (!pasta.isEmpty())
        tela.grab().save(pasta + "/demo_faturamento.png");
}

// BRIVENTO_SCREENSHOTS=folder keeps a picture of each report panel.
TEST_F(Relatorios, Screenshots) {
    // The pictures are made only on request; without the variable the test counts as skipped, not
    // failed.
    const QString pasta = qEnvironmentVariable("BRIVENTO_SCREENSHOTS");
    if (pasta.isEmpty())
        GTEST_SKIP() << "BRIVENTO_SCREENSHOTS not set";
    tela->resize(1100, 700);
    tela->grab().save(pasta + "/relatorios_menu.png");
    AbreVendas();
    tela->bt15dias->click();
    ASSERT_TRUE(b->Ocioso());
    tela->grab().save(pasta + "/relatorios_vendas.png");
    // Returns from the sales panel to the menu, where the button for the revenue board is.
    tela->Image1Click();
    tela->btFaturamento->click();
    ASSERT_TRUE(b->Ocioso());
    tela->grab().save(pasta + "/relatorios_faturamento.png");
}

} // namespace
