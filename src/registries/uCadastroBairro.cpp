/*
 * Adds the delivery fee to the shared registry dialog and saves a district through the list that
 * opened it. A click on save tidies the name and code and checks the name, then FModoEdit leads to
 * an insert or an update; both hand their SQL, the listing SQL and the list's table to
 * executaSalvar.
 */
#include "registries/uCadastroBairro.h"

#include "registries/DistrictsSql.h"
#include "registries/RegistryWidgets.h"
#include "registries/uCadastroLista.h"

#include "data/uFormat.h"
#include "data/uTabelas.h"
#include "shell/BackgroundQuery.h"
#include "ui/ActionPanel.h"
#include "ui/uMensagem.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

using namespace registries;

TfrmCadastroBairro::TfrmCadastroBairro(TfrmCadastroLista& lista)
    : TfrmCadastroRegistro(lista, QStringLiteral("Cadastro do bairro"), QStringLiteral("Nome do bairro"),
                           QStringLiteral("Digite aqui o nome do bairro"), QStringLiteral("Disponível")) {
    edtTaxa = new QLineEdit(QStringLiteral("0,00"), this);
    edtTaxa->setObjectName(QStringLiteral("edtTaxa"));
    edtTaxa->setAlignment(Qt::AlignRight);
    m_campos->addWidget(labelledField(QStringLiteral("Taxa de entrega"), edtTaxa, this), 1, 0);
    m_campos->addWidget(labelledField(QStringLiteral("Disponível"), cbStatus, this), 1, 1);
    // Connected after the box was created with "0,00", so that first text does not go through
    // Formatar; later changes do, whether typed or set by code.
    connect(edtTaxa, &QLineEdit::textChanged, this, [this] { Formatar(edtTaxa, TFormato::Valor); });
    // click does nothing while btSalvar is disabled; a direct call of btSalvarClick would get past
    // that.
    ordemDosCampos({edtCodigo, edtNome, edtTaxa, cbStatus}, [this] { btSalvar->click(); });
    setFixedSize(480, 260);
}

void TfrmCadastroBairro::btSalvarClick() {
    trimmedText(edtNome);
    codigoVazioZero();
    if (!nomeInformado(QStringLiteral("Informe o NOME do bairro"))) {
        return;
    }
    if (!FModoEdit) {
        Salvar();
    } else {
        Atualizar();
    }
}

void TfrmCadastroBairro::Salvar() {
    const int m = m_lista.queries().merchantId();
    // Id 0 goes in because the district has none yet; the callback keeps the id it receives in
    // FBairroID.
    executaSalvar(
        {DistrictInsertSql(m, edtCodigo->text(), edtNome->text(), edtTaxa->text(), cbStatus->currentText())},
        true, 0, DistrictListingSql(m), m_lista.tabela(), [this](int id) { FBairroID = id; });
}

void TfrmCadastroBairro::Atualizar() {
    const int m = m_lista.queries().merchantId();
    executaSalvar({DistrictUpdateSql(FBairroID, edtCodigo->text(), edtNome->text(), edtTaxa->text(),
                                     cbStatus->currentText())},
                  false, FBairroID, DistrictListingSql(m), m_lista.tabela(), [](int) {});
}
