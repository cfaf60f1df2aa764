// The desk's message boxes read in Portuguese, the toolkit's standard buttons included.

#include "GuiTestSupport.h"
#include "ui/uMensagem.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The captions of the buttons of the message box that opens while show runs (accelerator marks
// removed), answered with the button whose role is resposta.
QStringList BotoesDaCaixa(const std::function<void()>& show, QMessageBox::ButtonRole resposta) {
    QStringList captions;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            return;
        }
        timer.stop();
        for (QAbstractButton* b : box->buttons()) {
            captions << b->text().remove(QLatin1Char('&'));
        }
        for (QAbstractButton* b : box->buttons()) {
            if (box->buttonRole(b) == resposta) {
                b->click();
                return;
            }
        }
        box->reject();
    });
    timer.start(20);
    show();
    captions.sort();
    return captions;
}

TEST(Mensagens, QuestionsOfferSimAndNao) {
    App();
    bool sim = true;
    const QStringList botoes =
        BotoesDaCaixa([&] { sim = Pergunta(nullptr, "Deseja mesmo excluir este bairro?"); }, QMessageBox::NoRole);
    EXPECT_EQ(botoes, (QStringList{QString::fromUtf8("Não"), "Sim"}));
    EXPECT_FALSE(sim);
}

// A question whose window is released while it waits (its caller closed by the program): the
// question goes with it and the answer is No; nothing is left dangling.
TEST(Mensagens, AQuestionWhoseWindowIsReleasedAnswersNo) {
    App();
    auto* janela = new QWidget;
    janela->show();
    QTimer::singleShot(100, [janela] { janela->deleteLater(); });
    EXPECT_FALSE(Pergunta(janela, "Deseja sair sem salvar o pedido?", false));
    auto* outra = new QWidget;
    outra->show();
    QTimer::singleShot(100, [outra] { outra->deleteLater(); });
    ShowMessage(outra, "Ocorreu um erro"); // returns, without a crash
    EXPECT_EQ(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()), nullptr);
}

// Enter answers the question's default: Yes for most, No where Yes throws something away.
TEST(Mensagens, EnterAnswersTheDefaultAndEscAnswersNo) {
    App();
    struct Caso {
        bool simPorPadrao;
        int tecla;
        bool resposta;
    };
    for (const Caso& c : {Caso{true, Qt::Key_Return, true}, Caso{false, Qt::Key_Return, false},
                          Caso{true, Qt::Key_Escape, false}}) {
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                timer.stop();
                QTest::keyClick(box, Qt::Key(c.tecla));
            }
        });
        timer.start(20);
        EXPECT_EQ(Pergunta(nullptr, "Pergunta?", c.simPorPadrao), c.resposta)
            << c.simPorPadrao << " " << c.tecla;
    }
}

TEST(Mensagens, TheToolkitsOtherStandardButtonsArePortugueseToo) {
    App();
    QMessageBox box(QMessageBox::NoIcon, "Brivento", "texto", QMessageBox::Cancel | QMessageBox::Close);
    QStringList botoes;
    for (QAbstractButton* b : box.buttons()) {
        botoes << b->text().remove(QLatin1Char('&'));
    }
    botoes.sort();
    EXPECT_EQ(botoes, (QStringList{"Cancelar", "Fechar"}));
}

} // namespace
