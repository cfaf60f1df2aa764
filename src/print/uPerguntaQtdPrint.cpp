/*
 * Asks for one or two copies in a small modal dialog. Pergunta is the way in: it runs the dialog,
 * waits until it closes and returns the count. The confirm handler is the only code here that sets
 * m_qtd, so closing the window another way leaves the value it started with.
 */
#include "print/uPerguntaQtdPrint.h"

#include "ui/WindowFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

TfrmPerguntaQtdPrint::TfrmPerguntaQtdPrint(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPerguntaQtdPrint"));
    setWindowTitle(QStringLiteral("Impressão"));
    auto* layout = new QVBoxLayout(this);
    auto* pergunta = new QLabel(QStringLiteral("Número de impressões"), this);
    layout->addWidget(pergunta);
    auto* opcoes = new QHBoxLayout;
    rb1 = new QRadioButton(QStringLiteral("1"), this);
    rb1->setObjectName(QStringLiteral("rb1"));
    rb1->setAccessibleName(QStringLiteral("1 cópia"));
    rb2 = new QRadioButton(QStringLiteral("2"), this);
    rb2->setObjectName(QStringLiteral("rb2"));
    rb2->setAccessibleName(QStringLiteral("2 cópias"));
    // Two copies are preselected, so pressing Enter at once asks for two.
    rb2->setChecked(true);
    opcoes->addWidget(rb1);
    opcoes->addWidget(rb2);
    layout->addLayout(opcoes);
    btConfirmar = new QPushButton(QStringLiteral("Imprimir"), this);
    btConfirmar->setObjectName(QStringLiteral("btConfirmar"));
    btConfirmar->setAccessibleName(QStringLiteral("Imprimir"));
    btConfirmar->setDefault(true); // Enter confirms
    layout->addWidget(btConfirmar);
    connect(btConfirmar, &QPushButton::clicked, this, &TfrmPerguntaQtdPrint::btConfirmarClick);
    // A small question of fixed size: its whole title (not "Imp...ão") and no resize handle.
    setFixedSize(std::max(sizeHint().width(), ui::titleWidth(windowTitle())), sizeHint().height());
}

// Radio buttons with the same parent exclude each other, so rb1 unchecked means two. The count is
// stored before accept() ends the dialog.
void TfrmPerguntaQtdPrint::btConfirmarClick() {
    m_qtd = rb1->isChecked() ? 1 : 2;
    accept();
}

int TfrmPerguntaQtdPrint::Pergunta(QWidget* parent) {
    TfrmPerguntaQtdPrint dialog(parent);
    // The result of exec() is not used; whether the user confirmed shows only in the count.
    dialog.exec();
    return dialog.FQtdImpressao();
}
