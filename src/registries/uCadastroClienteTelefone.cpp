#include "uCadastroClienteTelefone.h"

#include "ClientesSql.h"
#include "RegistryWidgets.h"
#include "uCadastroCliente.h"

#include "data/uFormat.h"
#include "data/uFunctions.h"
#include "shell/PainelAcao.h"
#include "shell/uMensagem.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

using namespace registries;

TfrmCadastroClienteTelefone::TfrmCadastroClienteTelefone(TfrmCadastroCliente& cliente)
    : QDialog(&cliente), m_cliente(cliente) {
    setWindowTitle(QStringLiteral("Telefone"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    edtTelefone = new QLineEdit(this);
    edtTelefone->setObjectName(QStringLiteral("edtTelefone"));
    QFont f = edtTelefone->font();
    f.setPointSize(f.pointSize() + 8);
    edtTelefone->setFont(f);
    edtTelefone->setAlignment(Qt::AlignCenter);
    layout->addWidget(edtTelefone);
    pnAdicionar = new PainelAcao(QStringLiteral("pnAdicionar"), QStringLiteral("imgAdicionar"),
                                 QStringLiteral("lbAdicionar"), QStringLiteral("btAdicionar"),
                                 QStringLiteral("Adicionar"), QStringLiteral("list-add"),
                                 PainelAcao::Forma::Botao, this);
    imgAdicionar = pnAdicionar->img;
    lbAdicionar = pnAdicionar->lb;
    btAdicionar = pnAdicionar->bt;
    btAdicionar->setText(QStringLiteral(" Adicionar (F9)"));
    btAdicionar->setAutoDefault(false);
    layout->addWidget(pnAdicionar, 0, Qt::AlignHCenter);
    connect(edtTelefone, &QLineEdit::textChanged, this, [this] { Formatar(edtTelefone, TFormato::Celular); });
    connect(btAdicionar, &QPushButton::clicked, this, &TfrmCadastroClienteTelefone::btAdicionarClick);
    AoEnter(edtTelefone, [this] { btAdicionar->click(); });
    TeclaNaJanela(this, Qt::Key_F9, [this] { btAdicionar->click(); });
    setFixedSize(320, 150);
}

void TfrmCadastroClienteTelefone::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    edtTelefone->setFocus();
}

void TfrmCadastroClienteTelefone::btAdicionarClick() {
    const QString numero = TelefoneDigitos(edtTelefone->text());
    if (!IsValidPhone(numero)) {
        ShowMessage(this, QStringLiteral("Informe o TELEFONE!"));
        return;
    }
    try {
        TelefoneLinha linha;
        linha.telefone = numero;
        if (FModoEdit) {
            m_cliente.cdsTelefone.altera(linha);
        } else {
            m_cliente.cdsTelefone.adiciona(linha);
        }
        m_cliente.FTelefoneEdit = true;
        m_cliente.AtualizaGrades();
    } catch (const std::exception&) {
        ShowMessage(this, QStringLiteral("Ocorreu um erro"));
    }
    close();
}
