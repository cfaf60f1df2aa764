// Printing a stored order by its id through the desk's background query, against the real data
// server: preview with the PDF button when the setting asks for it, the PDF offer without a printer.

#include "orderdesk/uPedidos.h"
#include "print/ImprimePedido.h"
#include "print/Output.h"
#include "print/uPerguntaQtdPrint.h"
#include "registries/RegistryTestSupport.h"
#include "whatsapp/SimulatedMessenger.h"

#include <QAction>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A modal window holds the test in its own event loop, so the answer must be arranged beforehand:
// call this first, then the step that opens the window. The timer looks every 20 ms and hands fn
// the first modal window other than the loading one. fn runs after WhenModal has returned, so what
// it captures by reference must still be alive.
void WhenModal(std::function<void(QWidget*)> fn) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        if (QWidget* w = QApplication::activeModalWidget(); w && !w->inherits("TfrmLoading")) {
            // Stopped before fn runs, since fn may let events through and the timer would fire
            // again.
            timer->stop();
            timer->deleteLater();
            fn(w);
        }
    });
    timer->start(20);
}

// The server's row changes first and the desk's table is loaded from it; the other way round the
// table would hold the old setting.
void CarregaAjustes(Balcao& b, const char* preVisualizar) {
    b.Sql(QStringLiteral("UPDATE mt_settings SET pre_visualizar_impressao = '%1' WHERE merchant_id = %2")
              .arg(QLatin1String(preVisualizar))
              .arg(b.merchantId));
    b.Carrega(b.tabelas->mt_settings,
              QStringLiteral("SELECT * FROM mt_settings WHERE merchant_id = %1").arg(b.merchantId));
}

TEST(ImprimePedidoSalvo, PreviewOfTheStoredOrderOffersThePdf) {
    Balcao b(true);
    CarregaAjustes(b, "s");
    QWidget caller;
    QString titulo;
    bool temPdf = false;
    WhenModal([&](QWidget* w) {
        titulo = w->windowTitle();
        temPdf = w->findChild<QAction*>(QStringLiteral("actSalvarPdf")) != nullptr;
        static_cast<QDialog*>(w)->reject();
    });
    // True comes back before the order's window has been answered, so WaitFor waits until the
    // handler above has filled titulo.
    ASSERT_TRUE(ImprimePedidoSalvo(*b.queries, &caller, 1, 2));
    ASSERT_TRUE(WaitFor([&] { return !titulo.isEmpty(); }));
    EXPECT_EQ(titulo, QStringLiteral("Pedido 1"));
    EXPECT_TRUE(temPdf);
    EXPECT_TRUE(b.Ocioso());
    EXPECT_FALSE(ImprimePedidoSalvo(*b.queries, &caller, 1, 0)); // closed copies window: nothing
}

TEST(ImprimePedidoSalvo, WithoutAPrinterThePdfIsOffered) {
    // The offer appears only without a default printer, so a machine that has one can't run this
    // test.
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a printer";
    Balcao b(true);
    CarregaAjustes(b, "n");
    QWidget caller;
    QString texto;
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // Inside a lambda ASSERT leaves only the lambda; texto then stays empty and the WaitFor
        // below fails.
        ASSERT_NE(box, nullptr);
        texto = box->text();
        box->button(QMessageBox::No)->click();
    });
    ASSERT_TRUE(ImprimePedidoSalvo(*b.queries, &caller, 2, 1));
    ASSERT_TRUE(WaitFor([&] { return !texto.isEmpty(); }));
    EXPECT_EQ(texto, kNoPrinterQuestion);
    EXPECT_TRUE(b.Ocioso());
}

TEST(ImprimePedidoSalvo, ReimprimirInThePanelsMenuPrintsTheSelectedOrderWithoutSavingIt) {
    Balcao b(true);
    CarregaAjustes(b, "s");
    SimulatedMessenger zap;
    TfrmPedidos painel(*b.queries, zap);
    const QString M = QString::number(b.merchantId);
    b.Carrega(painel.mt_order(), "SELECT * FROM mt_order WHERE merchant_id = " + M + " ORDER BY id");
    ASSERT_TRUE(painel.mt_order().locate("id", 2));
    // The grid's selection is set to the row that locate found, because the menu item prints the
    // selected order.
    painel.grdPedidos->setCurrentIndex(painel.grdPedidos->model()->index(painel.mt_order().currentRow(), 0));
    // Count and latest change time are taken together: a new order would alter the first, a save
    // that stamps last_modified the second.
    const QString antes = b.Valor("SELECT COUNT(*) AS n, MAX(last_modified) AS m FROM mt_order", "m") +
                          b.Valor("SELECT COUNT(*) AS n FROM mt_order", "n");
    QString titulo;
    // The answers to both windows are registered before the menu item is triggered: the quantity
    // is confirmed, then the preview is closed.
    Roteiro r;
    r.janela<TfrmPerguntaQtdPrint>([](TfrmPerguntaQtdPrint* w) {
        w->rb1->setChecked(true);
        w->btConfirmar->click();
    });
    r.janela<QPrintPreviewDialog>([&](QPrintPreviewDialog* d) {
        titulo = d->windowTitle();
        d->reject();
    });
    painel.Reimprimir1->trigger();
    ASSERT_TRUE(r.espera());
    ASSERT_TRUE(b.Ocioso());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    EXPECT_EQ(titulo, QStringLiteral("Pedido 2"));
    EXPECT_EQ(b.Valor("SELECT COUNT(*) AS n, MAX(last_modified) AS m FROM mt_order", "m") +
                  b.Valor("SELECT COUNT(*) AS n FROM mt_order", "n"),
              antes);
}

} // namespace
