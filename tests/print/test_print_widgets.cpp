// The copies window and the printer-less path of printing, offscreen.

#include "GuiTestSupport.h"
#include "print/Output.h"
#include "print/uPerguntaQtdPrint.h"

#include <QMessageBox>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs fn on the modal window once one is shown.
void WhenModal(std::function<void(QWidget*)> fn) {
    // Has to be called before the modal window opens, because opening it blocks the caller; the
    // timer then fires inside the window's own event loop. It checks again every 20 ms until a
    // window is there.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            // Stopped before fn runs, so an event loop started by fn cannot trigger it a second
            // time. deleteLater is needed because this lambda, with its copy of fn, belongs to the
            // timer's connection and is still running.
            timer->stop();
            timer->deleteLater();
            fn(w);
        }
    });
    timer->start(20);
}

TEST(TfrmPerguntaQtdPrint, AnswersTheCopiesChosenOrNoneWhenClosed) {
    App();
    const struct {
        const char* nome;
        std::function<void(TfrmPerguntaQtdPrint*)> acao;
        int copias;
    } casos[] = {
        {"default_two", [](TfrmPerguntaQtdPrint* f) { f->btConfirmar->click(); }, 2},
        {"one", [](TfrmPerguntaQtdPrint* f) { f->rb1->setChecked(true); f->btConfirmar->click(); }, 1},
        {"closed_by_its_button", [](TfrmPerguntaQtdPrint* f) { f->reject(); }, 0},
    };
    for (const auto& c : casos) {
        // Capturing by reference works because Pergunta does not return until the window has
        // closed, and c outlives that call.
        WhenModal([&](QWidget* w) {
            auto* f = qobject_cast<TfrmPerguntaQtdPrint*>(w);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Impressão"));
            c.acao(f);
        });
        EXPECT_EQ(TfrmPerguntaQtdPrint::Pergunta(nullptr), c.copias) << c.nome;
    }
}

TEST(sendPrintout, WithoutAPrinterOffersThePdfAndPrintsNothingWhenRefused) {
    App();
    // With a default printer the question would not come up and a real page might be printed.
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a printer";
    Printout p;
    p.text(QStringLiteral("Teste"));
    // Copied out while the box is open, for the check after it has gone. It stays empty if no box
    // appears, and the last comparison then fails.
    QString pergunta;
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        pergunta = box->text();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(sendPrintout(p, 1, false, QStringLiteral("Pedido 1"), nullptr), PrintDestination::None);
    EXPECT_EQ(pergunta, kNoPrinterQuestion);
}

} // namespace
