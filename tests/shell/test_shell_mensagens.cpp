// The desk's message boxes read in Portuguese, the toolkit's standard buttons included.

#include "GuiTestSupport.h"
#include "ui/uMensagem.h"

#include <QAbstractButton>
#include <QMessageBox>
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
