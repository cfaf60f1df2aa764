/*
 * Takes one phone number and hands it to the customer dialog's local phone list; no query is sent
 * from here. Every text change goes through Formatar, and Enter in the box or the Adicionar action
 * ends in btAdicionarClick. That slot checks the number, builds a PhoneRow and lets the inherited
 * grava store it.
 */
#include "registries/uCadastroClienteTelefone.h"

#include "registries/CustomersSql.h"
#include "registries/RegistryWidgets.h"
#include "registries/uCadastroCliente.h"

#include "data/uFormat.h"
#include "data/uFunctions.h"
#include "ui/ActionPanel.h"
#include "ui/uMensagem.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace registries;

TfrmCadastroClienteTelefone::TfrmCadastroClienteTelefone(TfrmCadastroCliente& cliente)
    : TfrmItemCliente(cliente, QStringLiteral("Telefone")) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    edtTelefone = new QLineEdit(this);
    edtTelefone->setObjectName(QStringLiteral("edtTelefone"));
    edtTelefone->setAccessibleName(QStringLiteral("Telefone"));
    QFont f = edtTelefone->font();
    f.setPointSize(f.pointSize() + 8);
    edtTelefone->setFont(f);
    edtTelefone->setAlignment(Qt::AlignCenter);
    layout->addWidget(edtTelefone);
    criaAdicionar(layout);
    // The mask hangs on textChanged, which also fires for setText, so a number put in by code is
    // formatted like a typed one.
    connect(edtTelefone, &QLineEdit::textChanged, this, [this] { Formatar(edtTelefone, TFormato::Celular); });
    onEnter(edtTelefone, [this] { btAdicionar->click(); });
    chainTabOrder({edtTelefone, pnAdicionar});
    setFixedSize(320, 150);
}

void TfrmCadastroClienteTelefone::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    edtTelefone->setFocus();
}

void TfrmCadastroClienteTelefone::btAdicionarClick() {
    // The check and the list both use the result of phoneBoxDigits, not the masked text of the
    // box.
    const QString numero = phoneBoxDigits(edtTelefone->text());
    if (!IsValidPhone(numero)) {
        ShowMessage(this, QStringLiteral("Informe o TELEFONE!"));
        return;
    }
    PhoneRow linha;
    linha.telefone = numero;
    grava(m_cliente.cdsTelefone, linha, m_cliente.FTelefoneEdit, QStringLiteral("Ocorreu um erro"));
}
