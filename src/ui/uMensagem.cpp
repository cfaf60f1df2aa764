#include "ui/uMensagem.h"

#include <QMessageBox>

void ShowMessage(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, kTituloMensagem, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("msgMensagem"));
    box.exec();
}

bool Pergunta(QWidget* parent, const QString& text, bool simPorPadrao) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Atenção!"), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("msgPergunta"));
    box.setDefaultButton(simPorPadrao ? QMessageBox::Yes : QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
