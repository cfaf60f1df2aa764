/*
 * Builds a small modal question in code and keeps the answer in its own widgets. The constructor
 * fills the status list, preselects an entry, ticks the notify box and wires the two clicks. The
 * three getters read the widgets directly, so they give the present state whether or not the
 * window was confirmed. A caller therefore checks FConfirmado first and asks the getters while the
 * dialog still exists.
 */
#include "orderdesk/uModificarStatus.h"

#include "orderdesk/OrdersPanelRules.h"
#include "ui/ActionPanel.h"
#include "ui/Keys.h"
#include "ui/WindowFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmModificaStatus::TfrmModificaStatus(const QString& statusAtual, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmModificaStatus"));
    setWindowTitle(QStringLiteral("Modificar status"));
    setModal(true);
    auto* raiz = new QVBoxLayout(this);

    cbStatusPedido = new QComboBox(this);
    cbStatusPedido->setObjectName(QStringLiteral("cbStatusPedido"));
    ui::findAsYouType(cbStatusPedido);
    cbStatusPedido->setEditable(false);
    cbStatusPedido->addItems(OrderStatuses());
    // The items must be in the list before this: a box that is not editable takes a text here by
    // finding the item equal to it, and without a match the first entry stays chosen.
    cbStatusPedido->setCurrentText(preselectedDialogStatus(statusAtual));
    cbStatusPedido->setAccessibleName(QStringLiteral("Novo status"));
    raiz->addWidget(ui::labelledField(QStringLiteral("Novo status"), cbStatusPedido, this));

    mmMsgAdicional = new QPlainTextEdit(this);
    // Tab moves on to the notify box instead of putting a tab character into the message.
    mmMsgAdicional->setTabChangesFocus(true);
    mmMsgAdicional->setObjectName(QStringLiteral("mmMsgAdicional"));
    mmMsgAdicional->setAccessibleName(QStringLiteral("Mensagem adicional"));
    mmMsgAdicional->setMinimumHeight(90);
    raiz->addWidget(ui::labelledField(QStringLiteral("Mensagem adicional"), mmMsgAdicional, this));

    auto* linha = new QHBoxLayout;
    cbNotificar = new QCheckBox(this);
    cbNotificar->setObjectName(QStringLiteral("cbNotificar"));
    cbNotificar->setChecked(true);
    cbNotificar->setAccessibleName(QStringLiteral("Notificar pelo whatsapp"));
    Label3 = new QLabel(QStringLiteral("Notificar pelo whatsapp"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setCursor(Qt::PointingHandCursor);
    // The box has no caption of its own, so the label beside it has to pass its clicks on.
    ui::onClick(Label3, [this] { Label3Click(); });
    linha->addWidget(cbNotificar);
    linha->addWidget(Label3);
    linha->addStretch(1);
    raiz->addLayout(linha);

    pnConfirma = ui::createAction(this, QStringLiteral("Confirma"), QStringLiteral("Confirmar"),
                                  QStringLiteral("object-select"));
    imgConfirma = pnConfirma->img;
    lbConfirma = pnConfirma->lb;
    btConfirma = pnConfirma->bt;
    connect(btConfirma, &QPushButton::clicked, this, &TfrmModificaStatus::btConfirmaClick);
    auto* rodape = new QHBoxLayout;
    rodape->addStretch(1);
    rodape->addWidget(pnConfirma);
    rodape->addStretch(1);
    raiz->addLayout(rodape);
    // A small question of fixed size: no resize handle under "Confirmar" (and its whole title).
    setFixedSize(std::max(360, ui::titleWidth(windowTitle())), 300);
}

QString TfrmModificaStatus::statusEscolhido() const {
    return cbStatusPedido->currentText();
}

QString TfrmModificaStatus::mensagemAdicional() const {
    return mmMsgAdicional->toPlainText();
}

bool TfrmModificaStatus::notificar() const {
    return cbNotificar->isChecked();
}

void TfrmModificaStatus::btConfirmaClick() {
    // Set before accept(), which closes the dialog and lets the caller go on to read the flag.
    FConfirmado = true;
    accept();
}

void TfrmModificaStatus::Label3Click() {
    cbNotificar->toggle();
}
