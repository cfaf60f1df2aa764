// The customer bills screens driven as an operator drives them, against the real data server: the
// tile's opening, the filters, "Receber", the details with an order's lines, and both printouts
// taken from the preview the screens open (rendered to PDF and read back).

#include "PreviewTeste.h"
#include "backoffice/uContas.h"
#include "backoffice/uContasDetalhes.h"
#include "orders/OrderStorage.h"
#include "registries/RegistryTestSupport.h"
#include "ui/ActionPanel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Walks the top-level widgets and returns the first visible one that qobject_cast accepts as T, or
// null. Hidden screens are passed over, so a screen that was closed but not yet deleted does not
// count as open.
template <class T> T* Aberta() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            return t;
    return nullptr;
}

// Three customers' bills: Ana's open one (an order cancelled in it), Bruno's received one, Carla's
// open one; orders of Ana's bill with their lines.
class Contas : public ::testing::Test {
protected:
    // The Balcao comes first, since its merchant id goes into the rows inserted below. The client
    // ids 50 to 52 tie the orders and the bills together.
    void SetUp() override {
        b = std::make_unique<Balcao>();
        M = QString::number(b->merchantId);
        caller = std::make_unique<QWidget>();
        b->Sql("INSERT INTO mt_client (id, name, merchant_id) VALUES (50, 'Ana Lima', " + M + "), (51, 'Bruno Reis', " +
               M + "), (52, 'Carla Lima', " + M + ")");
        // Orders 1 and 3 give Ana's bill its value, 50 + 20 = 70. Order 2 is cancelled, and its 99
        // would raise the bill to 169 if it were counted.
        b->Sql("INSERT INTO mt_order (id, merchant_id, client_id, payment_id, status, tipo_saida, date_created, "
               "subtotal, valor_total, qty_items) VALUES "
               "(1, " + M + ", 50, 2, 'Entregue', 'Entrega', '2024-02-29 10:00:00', 45, 50, 2),"
               "(2, " + M + ", 50, 2, 'Cancelado', 'Retirada', '2024-03-01 11:00:00', 99, 99, 1),"
               "(3, " + M + ", 50, 2, 'Pendente', 'Mesa', '2024-03-02 12:00:00', 20, 20, 1),"
               "(4, " + M + ", 51, 2, 'Entregue', 'Entrega', '2024-02-20 10:00:00', 7, 7, 1),"
               "(5, " + M + ", 52, 2, 'Entregue', 'Entrega', '2024-03-05 10:00:00', 12.5, 12.5, 1)");
        // The quantities differ from the number of lines on purpose of the printout test: orders 1
        // and 3 have three lines between them but 1 + 2 + 4 = 7 units. Orders 4 and 5 get no
        // lines.
        b->Sql("INSERT INTO mt_cart (order_id, date_created, product_id, descricao_produto, valor_unit, qtd, total) "
               "VALUES (1, '2024-02-29 10:00:00', 1, 'Pizza Calabresa', 40, 1, 40),"
               "(1, '2024-02-29 10:00:00', 2, 'Suco de laranja', 5, 2, 10),"
               "(2, '2024-03-01 11:00:00', 1, 'Pizza cancelada', 99, 1, 99),"
               "(3, '2024-03-02 12:00:00', 2, 'Suco de uva', 5, 4, 20)");
        b->Sql("INSERT INTO mt_bill_receive (id, client_id, date_created, status, merchant_id) VALUES "
               "(1, 50, '2024-02-29 10:00:00', 'Em aberto', " + M + "), (2, 51, '2024-02-20 10:00:00', 'Recebida', " +
               M + "), (3, 52, '2024-03-05 10:00:00', 'Em aberto', " + M + ")");
        // Each pair ties an order to a bill. The cancelled order 2 stays tied to bill 1, so the
        // screens have to leave it out by its status and not by a missing link.
        b->Sql("INSERT INTO mt_list_bill_receive (order_id, bill_receive_id) VALUES (1, 1), (2, 1), (3, 1), (4, 2), (5, 3)");
    }

    // Closes the screens a test left open before the Balcao goes away, because they were opened on
    // its queries object.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TfrmContasDetalhes*>(w) || qobject_cast<TfrmContas*>(w))
                w->close();
        QApplication::processEvents();
        // processEvents alone does not carry out deleteLater calls made outside a running event
        // loop, so the deferred deletions are sent by hand. Without this a closed screen could
        // outlive the objects it uses.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        caller.reset();
        b.reset();
    }

    // The screen as the "Contas" tile opens it.
    TfrmContas* Abre() {
        AbreContas(caller.get(), *b->queries);
        // The screen may appear some time after the call returns, so this waits for it and then
        // for the queries to finish. The checks are EXPECT because ASSERT cannot be used in a
        // function that returns a value; callers test the pointer for null themselves.
        EXPECT_TRUE(WaitFor([] { return Aberta<TfrmContas>() != nullptr; }));
        EXPECT_TRUE(b->Ocioso());
        return Aberta<TfrmContas>();
    }

    // Joins four columns of each row as the operator reads them, for example "1|Ana Lima|70,00|Em
    // aberto", so one comparison covers the values, their format and the order of the rows.
    static QStringList Linhas(const TfrmContas& t) {
        QStringList out;
        const MemTable& m = t.mt_bill_receive();
        for (int r = 0; r < m.recordCount(); ++r)
            out << m.displayText(r, "bill_id") + "|" + m.displayText(r, "client_name") + "|" +
                       m.displayText(r, "valor_total") + "|" + m.displayText(r, "status");
        return out;
    }

    // Makes the bill the current row, which is the one the buttons act on. A failed ASSERT leaves
    // this helper only: the calling test goes on with whatever row was current before.
    void Seleciona(TfrmContas& t, int billId) {
        ASSERT_TRUE(t.mt_bill_receive().locate("bill_id", billId));
    }

    std::unique_ptr<Balcao> b;
    // The merchant id as text, ready to be joined into the SQL of the tests.
    QString M;
    std::unique_ptr<QWidget> caller; // the main window's stand-in
};

TEST_F(Contas, TileListsTheOpenBillsWithoutTheCancelledOrdersValue) {
    TfrmContas* t = Abre();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->lbTitulo->text(), QStringLiteral("Contas a receber"));
    EXPECT_EQ(t->cbSituacao->currentText(), QStringLiteral("Em aberto"));
    // Newest bill first: Carla's of 5 March stands above Ana's of 29 February. Ana's shows 70,00,
    // which is 50 + 20 without the 99 of the cancelled order.
    EXPECT_EQ(Linhas(*t), (QStringList{"3|Carla Lima|12,50|Em aberto", "1|Ana Lima|70,00|Em aberto"}));
    EXPECT_TRUE(t->grdContas->isVisible());
    EXPECT_TRUE(t->pnReceber->isEnabled());
}

TEST_F(Contas, TileRefusedOrFailingShowsNoScreen) {
    // The list names the rights the operator lacks. Opening the screen then brings up the
    // permission window, and closing that window without a password counts as a refusal.
    b->EntraComoOperador({"bill_view"});
    {
        Roteiro r;
        r.janela<TfrmPermissaoAcesso>([](TfrmPermissaoAcesso* w) { w->close(); });
        AbreContas(caller.get(), *b->queries);
        ASSERT_TRUE(r.espera());
    }
    // The refusal must leave no query under way, which could still open the screen later.
    EXPECT_EQ(b->queries->running(), 0);
    EXPECT_EQ(Aberta<TfrmContas>(), nullptr);
    // The administrator signs in again before the connection is cut, so the right is held and the
    // lost connection is the only thing left to stop the screen.
    b->Entra(QString::fromStdString(b->shop.adminUser));
    b->Desconecta(true);
    Roteiro r;
    r.mensagem(QStringLiteral("Ocorreu um erro de conexão"));
    AbreContas(caller.get(), *b->queries);
    ASSERT_TRUE(r.espera());
    ASSERT_TRUE(b->Ocioso());
    EXPECT_EQ(Aberta<TfrmContas>(), nullptr);
}

TEST_F(Contas, FiltersByStatusAndPartOfTheName) {
    TfrmContas* t = Abre();
    ASSERT_NE(t, nullptr);
    // The names cover a match that ignores case ("lima"), a match in the middle of the name ("na
    // Li"), and a pair of filters that fit different bills: both customers called Lima have open
    // bills, so "Recebida" with "Lima" finds nothing.
    const struct {
        const char* situacao;
        const char* nome;
        QStringList linhas;
    } casos[] = {
        {"Todas", "", {"3|Carla Lima|12,50|Em aberto", "1|Ana Lima|70,00|Em aberto", "2|Bruno Reis|7,00|Recebida"}},
        {"Recebida", "", {"2|Bruno Reis|7,00|Recebida"}},
        {"Todas", "lima", {"3|Carla Lima|12,50|Em aberto", "1|Ana Lima|70,00|Em aberto"}},
        {"Em aberto", "na Li", {"1|Ana Lima|70,00|Em aberto"}},
        {"Recebida", "Lima", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.situacao) + " / " + c.nome);
        t->edtBuscar->setText(QString::fromUtf8(c.nome));
        t->cbSituacao->setCurrentText(QString::fromUtf8(c.situacao));
        // Setting the text does not search by itself; Return in the search box applies the name
        // together with the status.
        QTest::keyClick(t->edtBuscar, Qt::Key_Return);
        ASSERT_TRUE(b->Ocioso());
        EXPECT_EQ(Linhas(*t), c.linhas);
        // The grid and the empty-result label take turns: rows show the grid and enable the three
        // actions, no rows show the label and disable them.
        const bool comLinhas = !c.linhas.isEmpty();
        EXPECT_EQ(t->grdContas->isVisible(), comLinhas);
        EXPECT_EQ(t->lbResult->isVisible(), !comLinhas);
        for (ActionPanel* p : {t->pnReceber, t->pnVerDet, t->pnImprimir})
            EXPECT_EQ(p->isEnabled(), comLinhas);
    }
}

TEST_F(Contas, ReceberAsksAndReloadsWithTheStatusFilterOnly) {
    TfrmContas* t = Abre();
    ASSERT_NE(t, nullptr);
    t->edtBuscar->setText(QStringLiteral("Carla")); // typed, not searched
    Seleciona(*t, 1);
    {
        Roteiro r;
        // The second argument is the answer given to the question. With false the receipt is
        // declined, and the database must still hold "Em aberto" afterwards.
        r.pergunta(QStringLiteral("Confirma o recebimento do pagamento?"), false);
        t->btReceber->click();
        ASSERT_TRUE(r.espera());
        ASSERT_TRUE(b->Ocioso());
    }
    EXPECT_EQ(b->Valor("SELECT status FROM mt_bill_receive WHERE id = 1", "status"), QStringLiteral("Em aberto"));

    {
        Roteiro r;
        r.pergunta(QStringLiteral("Confirma o recebimento do pagamento?"), true);
        t->btReceber->click();
        ASSERT_TRUE(r.espera());
        ASSERT_TRUE(b->Ocioso());
    }
    // The database is read directly, so this proves that the receipt was stored and not just
    // shown. The list drops bill 1 because it no longer fits the "Em aberto" filter.
    EXPECT_EQ(b->Valor("SELECT status FROM mt_bill_receive WHERE id = 1", "status"), QStringLiteral("Recebida"));
    EXPECT_EQ(Linhas(*t), QStringList{"3|Carla Lima|12,50|Em aberto"}); // the name was not applied

    // "Todas" keeps the received bill listed and current.
    t->edtBuscar->clear();
    // Choosing another status reloads the list without a press of Return, so the test waits for
    // the queries before it selects a row.
    t->cbSituacao->setCurrentText(QStringLiteral("Todas"));
    ASSERT_TRUE(b->Ocioso());
    Seleciona(*t, 2);
    {
        // Received before: nothing changes, and the operator is told.
        Roteiro r;
        // Two dialogs are expected here, the question and then the notice, and r.erros must stay
        // empty when both have been handled.
        r.pergunta(QStringLiteral("Confirma o recebimento do pagamento?"), true);
        r.mensagem(QStringLiteral("A conta 2 já estava recebida."));
        t->btReceber->click();
        ASSERT_TRUE(r.espera());
        ASSERT_TRUE(b->Ocioso());
        EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join('|').toStdString();
    }
    EXPECT_EQ(t->mt_bill_receive().asInteger("bill_id"), 2);

    // The last open bill received: the empty state disables the buttons.
    t->cbSituacao->setCurrentText(QStringLiteral("Em aberto"));
    ASSERT_TRUE(b->Ocioso());
    Roteiro r;
    r.pergunta(QStringLiteral("Confirma o recebimento do pagamento?"), true);
    // Nothing is selected first: bills 1 and 2 are received by now, so bill 3 is the only row
    // under "Em aberto". Receiving it empties the list.
    t->btReceber->click();
    ASSERT_TRUE(r.espera());
    ASSERT_TRUE(b->Ocioso());
    EXPECT_TRUE(t->lbResult->isVisible());
    EXPECT_FALSE(t->pnReceber->isEnabled());
}

// A receipt that fails leaves the bill open and says why; one whose commit goes unanswered (the
// data server then out of reach) says the outcome is unknown and that receiving again is safe.
TEST_F(Contas, AFailedOrUnknownReceiptIsSaidAsSuch) {
    TfrmContas* t = Abre();
    ASSERT_NE(t, nullptr);
    Seleciona(*t, 1);
    // Confirms the question, then collects the text of the message box that follows and accepts
    // it. The callers check that exactly one text came back. The list is declared before r because
    // the handler writes into it.
    const auto recebe = [&] {
        QStringList textos;
        Roteiro r;
        r.pergunta(QStringLiteral("Confirma o recebimento do pagamento?"), true);
        r.janela<QMessageBox>([&](QMessageBox* box) {
            textos << box->text();
            box->accept();
        });
        t->btReceber->click();
        EXPECT_TRUE(r.espera());
        EXPECT_TRUE(b->Ocioso());
        return textos;
    };

    // The gateway refuses the statement that starts with this text, so the receipt fails at its
    // UPDATE and the bill must still be open in the database.
    b->gateway->recusaQuandoComeca = QStringLiteral("UPDATE mt_bill_receive");
    QStringList textos = recebe();
    ASSERT_EQ(textos.size(), 1);
    EXPECT_TRUE(textos.first().startsWith(QStringLiteral("Ocorreu um erro de conexão\n\n")))
        << textos.first().toStdString();
    EXPECT_EQ(b->Valor("SELECT status FROM mt_bill_receive WHERE id = 1", "status"),
              QStringLiteral("Em aberto"));

    // The refusal is lifted before the second attempt, otherwise the UPDATE would fail again and
    // the commit would never be reached.
    b->gateway->recusaQuandoComeca.clear();
    b->gateway->foraDoArDepoisDoCommit = 2;
    b->gateway->commitsSemResposta = 1;
    textos = recebe();
    ASSERT_EQ(textos.size(), 1);
    EXPECT_TRUE(textos.first().startsWith(QStringLiteral("A conexão com o servidor de dados caiu enquanto")))
        << textos.first().toStdString();
    EXPECT_TRUE(textos.first().contains(QStringLiteral("nada será gravado duas vezes")));
    // The commit did take effect although its answer was lost. The screen cannot know that, so its
    // message speaks of a broken connection while the row already reads "Recebida".
    EXPECT_EQ(b->Valor("SELECT status FROM mt_bill_receive WHERE id = 1", "status"),
              QStringLiteral("Recebida"));
}

// A received bill keeps the value it was received with: one of its orders cancelled afterwards, the
// list and the bill receipt still show what was collected.
TEST_F(Contas, AReceivedBillKeepsItsValueAfterOneOfItsOrdersIsCancelled) {
    TfrmContas* t = Abre();
    ASSERT_NE(t, nullptr);
    // Bill 1 is received while orders 1 and 3 are both valid, which fixes its value at 70,00
    // before the cancellation below.
    Seleciona(*t, 1);
    {
        Roteiro r;
        r.pergunta(QStringLiteral("Confirma o recebimento do pagamento?"), true);
        t->btReceber->click();
        ASSERT_TRUE(r.espera());
        ASSERT_TRUE(b->Ocioso());
    }
    const OrderSaveContext ctx{b->merchantId, QStringLiteral("Gerente"),
                               QStringLiteral("2024-03-06 10:00:00"), false};
    // The order is cancelled through the order storage and not through a screen. Its 20,00 would
    // bring the bill down to 50,00 if the value were added up again from the orders; the notice
    // says that it stays as received.
    EXPECT_EQ(CancelOrder(*b->gateway, 3, ctx).notices,
              QStringList{QStringLiteral(
                  "O pedido 3 já foi recebido na conta 1: a conta continua com o valor recebido.")});
    t->cbSituacao->setCurrentText(QStringLiteral("Recebida"));
    ASSERT_TRUE(b->Ocioso());
    EXPECT_EQ(Linhas(*t), (QStringList{"1|Ana Lima|70,00|Recebida", "2|Bruno Reis|7,00|Recebida"}));
    Seleciona(*t, 1);
    QString titulo;
    const QString texto = TextoDoPreview(*b, t->btImprimir, &titulo);
    // simplified() turns line breaks and runs of spaces into single spaces, so the check does not
    // depend on how the text was laid out in the PDF.
    EXPECT_TRUE(texto.simplified().contains(QStringLiteral("Valor Total: R$ 70,00"))) << texto.toStdString();
    EXPECT_TRUE(texto.simplified().contains(QStringLiteral("Situação: Recebida"))) << texto.toStdString();
}

TEST_F(Contas, DetailsListTheBillsOrdersAndAnOrdersLines) {
    TfrmContas* t = Abre();
    ASSERT_NE(t, nullptr);
    Seleciona(*t, 1);
    // The signal is emitted directly in place of a mouse double click. It carries the grid's
    // current index, which has to stand on bill 1 by now.
    t->grdContas->doubleClicked(t->grdContas->currentIndex());
    ASSERT_TRUE(WaitFor([] { return Aberta<TfrmContasDetalhes>() != nullptr; }));
    ASSERT_TRUE(b->Ocioso());
    TfrmContasDetalhes* d = Aberta<TfrmContasDetalhes>();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Conta detalhada"));
    EXPECT_EQ(d->lbTitulo->text(), QStringLiteral("Detalhes da conta"));
    QStringList pedidos;
    for (int r = 0; r < d->mt_list_order_bill().recordCount(); ++r)
        pedidos << d->mt_list_order_bill().displayText(r, "order_id") + "|" +
                       d->mt_list_order_bill().displayText(r, "valor_total");
    EXPECT_EQ(pedidos, (QStringList{"1|50,00", "3|20,00"})); // the cancelled order 2 is not charged

    ASSERT_TRUE(d->mt_list_order_bill().locate("order_id", 3));
    d->btVerCarrinho->click();
    ASSERT_TRUE(b->Ocioso());
    // Tag tells which of the two views is shown: 1 for the lines of one order, 0 for the list of
    // orders. Printing is offered in the list only, so its panel is hidden here.
    EXPECT_EQ(d->Tag(), 1);
    EXPECT_EQ(d->lbTitulo->text(), QStringLiteral("Pedido Nº 3"));
    EXPECT_TRUE(d->grdCarrinho->isVisible());
    EXPECT_FALSE(d->grdListaPedidos->isVisible());
    EXPECT_FALSE(d->pnImprimir->isVisible());
    ASSERT_EQ(d->mt_cart().recordCount(), 1);
    EXPECT_EQ(d->mt_cart().asString(0, "descricao_produto"), QStringLiteral("Suco de uva"));

    // The back picture goes by the view: from the lines it returns to the list of orders, and from
    // the list, as in the second call below, it closes the screen.
    d->Image1Click();
    EXPECT_EQ(d->Tag(), 0);
    EXPECT_EQ(d->lbTitulo->text(), QStringLiteral("Detalhes da conta"));
    EXPECT_TRUE(d->grdListaPedidos->isVisible());
    EXPECT_TRUE(d->pnVerCarrinho->isVisible());
    d->Image1Click();
    EXPECT_TRUE(WaitFor([] { return Aberta<TfrmContasDetalhes>() == nullptr; }));
}

TEST_F(Contas, BillReceiptComesFromTheBill) {
    TfrmContas* t = Abre();
    ASSERT_NE(t, nullptr);
    Seleciona(*t, 1);
    QString titulo;
    const QString texto = TextoDoPreview(*b, t->btImprimir, &titulo);
    EXPECT_EQ(titulo, QStringLiteral("Conta 1"));
    // The opening date shows that 2024-02-29 is printed day first, and 70,00 that the receipt
    // leaves out the cancelled order just as the list does.
    for (const char* esperado : {"Nº Conta: 1", "Cliente: Ana Lima", "Abertura: 29/02/2024", "Situação: Em aberto",
                                 "Valor Total: R$ 70,00"})
        EXPECT_TRUE(texto.simplified().contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
}

TEST_F(Contas, DetailsPrintoutCountsThePrintedLinesAndAsksThePrintRight) {
    TfrmContas* t = Abre();
    ASSERT_NE(t, nullptr);
    Seleciona(*t, 1);
    t->btVerDet->click();
    ASSERT_TRUE(WaitFor([] { return Aberta<TfrmContasDetalhes>() != nullptr; }));
    ASSERT_TRUE(b->Ocioso());
    TfrmContasDetalhes* d = Aberta<TfrmContasDetalhes>();
    QString titulo;
    const QString texto = TextoDoPreview(*b, d->btImprimir, &titulo).simplified();
    EXPECT_EQ(titulo, QStringLiteral("Conta 1 - itens"));
    EXPECT_TRUE(texto.contains("Pizza Calabresa")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("Suco de uva"));
    EXPECT_FALSE(texto.contains("Pizza cancelada"));
    // Order 1 prints two lines and order 3 one, which makes 3. Adding up the quantities would give
    // 1 + 2 + 4 = 7.
    EXPECT_TRUE(texto.contains("Qtde. Itens: 3")) << texto.toStdString(); // lines printed, not an order's items

    // An operator without the print right is asked for an administrator's password.
    b->EntraComoOperador({"bill_print"});
    // The count is taken after the operator has signed in, so requests made by the sign-in do not
    // matter. An equal count at the end shows that the refused printout sent nothing.
    const int antes = b->gateway->total();
    Roteiro r;
    r.janela<TfrmPermissaoAcesso>([](TfrmPermissaoAcesso* w) { w->close(); });
    d->btImprimir->click();
    ASSERT_TRUE(r.espera());
    EXPECT_EQ(b->gateway->total(), antes);
}

// BRIVENTO_SCREENSHOTS=folder keeps a picture of both screens.
TEST_F(Contas, Screenshots) {
    const QString pasta = qEnvironmentVariable("BRIVENTO_SCREENSHOTS");
    if (pasta.isEmpty())
        GTEST_SKIP() << "BRIVENTO_SCREENSHOTS not set";
    TfrmContas* t = Abre();
    ASSERT_NE(t, nullptr);
    // All statuses are chosen so that the picture has open and received bills in it. The folder
    // must exist beforehand, since save() does not create it.
    t->cbSituacao->setCurrentText(QStringLiteral("Todas"));
    ASSERT_TRUE(b->Ocioso());
    t->grab().save(pasta + "/contas.png");
    Seleciona(*t, 1);
    t->btVerDet->click();
    ASSERT_TRUE(WaitFor([] { return Aberta<TfrmContasDetalhes>() != nullptr; }));
    ASSERT_TRUE(b->Ocioso());
    Aberta<TfrmContasDetalhes>()->grab().save(pasta + "/contas_detalhes.png");
}

} // namespace
