#include "ui/uMensagem.h"

#include "ui/WindowFrame.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>

namespace {
// A short text makes a narrow box: wide enough for its whole title, always.
void TituloInteiro(QMessageBox& box) {
    if (auto* grade = qobject_cast<QGridLayout*>(box.layout()))
        grade->addItem(
            new QSpacerItem(ui::titleWidth(box.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
            grade->rowCount(), 0, 1, grade->columnCount());
}

// Runs the box's own loop. The box lives on the heap: should its parent window be released
// meanwhile, the box goes with it, and the answer is "No" (nothing done).
int Executa(QMessageBox* box) {
    QPointer<QMessageBox> vivo(box);
    const int resposta = box->exec();
    if (!vivo)
        return QMessageBox::No;
    delete box;
    return resposta;
}
} // namespace

void ShowMessage(QWidget* parent, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, kTituloMensagem, text, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("msgMensagem"));
    TituloInteiro(*box);
    Executa(box);
}

bool Pergunta(QWidget* parent, const QString& text, bool simPorPadrao) {
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Atenção!"), text,
                                QMessageBox::Yes | QMessageBox::No, parent);
    box->setObjectName(QStringLiteral("msgPergunta"));
    box->setDefaultButton(simPorPadrao ? QMessageBox::Yes : QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    TituloInteiro(*box);
    return Executa(box) == QMessageBox::Yes;
}
