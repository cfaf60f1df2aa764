#include "ui/uMensagem.h"

#include "ui/Moldura.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace {
// A short text makes a narrow box: wide enough for its whole title, always.
void TituloInteiro(QMessageBox& box) {
    if (auto* grade = qobject_cast<QGridLayout*>(box.layout()))
        grade->addItem(new QSpacerItem(ui::LarguraDoTitulo(box.windowTitle()), 0, QSizePolicy::Minimum,
                                       QSizePolicy::Minimum),
                       grade->rowCount(), 0, 1, grade->columnCount());
}
} // namespace

void ShowMessage(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, kTituloMensagem, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("msgMensagem"));
    TituloInteiro(box);
    box.exec();
}

bool Pergunta(QWidget* parent, const QString& text, bool simPorPadrao) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Atenção!"), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("msgPergunta"));
    box.setDefaultButton(simPorPadrao ? QMessageBox::Yes : QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    TituloInteiro(box);
    return box.exec() == QMessageBox::Yes;
}
