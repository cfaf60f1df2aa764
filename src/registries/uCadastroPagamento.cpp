#include "registries/uCadastroPagamento.h"

#include "registries/PagamentosSql.h"
#include "registries/RegistryWidgets.h"
#include "registries/uCadastroLista.h"

#include "data/uFormat.h"
#include "data/uTabelas.h"
#include "shell/BackgroundQuery.h"
#include "ui/uMensagem.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace registries;

TfrmCadastroPagamento::TfrmCadastroPagamento(TfrmCadastroLista& lista)
    : TfrmCadastroRegistro(lista, QStringLiteral("Cadastro de pagamento"),
                           QStringLiteral("Nome do pagamento"),
                           QStringLiteral("Digite aqui o nome do pagamento"), QStringLiteral("Disponível")) {
    edtTaxa = new QLineEdit(QStringLiteral("0,00"), this);
    edtTaxa->setObjectName(QStringLiteral("edtTaxa"));
    edtTaxa->setAlignment(Qt::AlignRight);
    lbTaxa = Campo(QStringLiteral("Taxa"), edtTaxa, this);
    lbTaxa->hide();
    m_campos->addWidget(lbTaxa, 1, 0);
    m_campos->addWidget(Campo(QStringLiteral("Disponível"), cbStatus, this), 1, 1);
    connect(edtTaxa, &QLineEdit::textChanged, this, [this] { Formatar(edtTaxa, TFormato::Valor); });
    AoEnter(edtNome, [this] { cbStatus->setFocus(); });
    AoEnter(cbStatus, [this] { btSalvar->click(); });
    setFixedSize(480, 260);
}

void TfrmCadastroPagamento::btSalvarClick() {
    Apara(edtNome);
    codigoVazioZero();
    if (!nomeInformado(QStringLiteral("Informe o NOME do pagamento"))) {
        return;
    }
    if (!FModoEdit) {
        Salvar();
        return;
    }
    // The method being changed is the list's current row.
    if (!PagamentoNomePodeMudar(m_lista.idAtual(), edtNome->text())) {
        ShowMessage(this, QStringLiteral("Você não pode alterar o nome desse registro"));
        return;
    }
    Atualizar();
}

void TfrmCadastroPagamento::Salvar() {
    const int m = m_lista.queries().merchantId();
    executaSalvar(
        {PagamentoInsertSql(m, edtCodigo->text(), edtNome->text(), edtTaxa->text(), cbStatus->currentText())},
        true, 0, PagamentosListagemSql(m), m_lista.tabela(), [this](int id) { FPagamentoID = id; });
}

void TfrmCadastroPagamento::Atualizar() {
    const int m = m_lista.queries().merchantId();
    executaSalvar({PagamentoUpdateSql(FPagamentoID, edtCodigo->text(), edtNome->text(), edtTaxa->text(),
                                      cbStatus->currentText())},
                  false, FPagamentoID, PagamentosListagemSql(m), m_lista.tabela(), [](int) {});
}
