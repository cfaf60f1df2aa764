/*
 * Collects an address and its district for the customer dialog's local address list; no query is
 * sent from here. The district box works directly on the opening window's bairros() table, so a
 * box index is also a record number in that table. btAdicionarClick relies on this to read the id
 * and name of the chosen district before grava stores the row.
 */
#include "registries/uCadastroEndereco.h"

#include "registries/CustomersSql.h"
#include "registries/RegistryWidgets.h"
#include "registries/uCadastroCliente.h"

#include "data/uFunctions.h"
#include "data/uTabelas.h"
#include "shell/BackgroundQuery.h"
#include "ui/ActionPanel.h"
#include "ui/Keys.h"
#include "ui/uMensagem.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

using namespace registries;

TfrmCadastroEndereco::TfrmCadastroEndereco(TfrmCadastroCliente& cliente)
    : TfrmItemCliente(cliente, QStringLiteral("Cadastro de endereço")) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    mmEndereco = new QPlainTextEdit(this);
    mmEndereco->setObjectName(QStringLiteral("mmEndereco"));
    mmEndereco->setTabChangesFocus(true);
    layout->addWidget(labelledField(QStringLiteral("Endereço"), mmEndereco, this), 1);
    MemTable& bairros = cliente.FEntrada->bairros();
    cbBairro = new QComboBox(this);
    cbBairro->setObjectName(QStringLiteral("cbBairro"));
    ui::findAsYouType(cbBairro);
    cbBairro->setModel(&bairros);
    cbBairro->setModelColumn(bairros.fieldIndex(QStringLiteral("name")));
    // Qt selects the first row when a model is set; without this reset that district would be
    // taken as chosen although the operator never picked one.
    cbBairro->setCurrentIndex(-1);
    layout->addWidget(labelledField(QStringLiteral("Bairro"), cbBairro, this));
    criaAdicionar(layout);
    // activated fires for the operator's choice, not for setCurrentIndex, so SelecionaBairro does
    // not move the table's current row.
    connect(cbBairro, &QComboBox::activated, this, [&bairros](int row) { bairros.setCurrentRow(row); });
    onEnter(cbBairro, [this] { btAdicionar->click(); });
    chainTabOrder({mmEndereco, cbBairro, pnAdicionar});
    setFixedSize(420, 300);
}

// Searches row by row; an id that is not in the table clears the box, just as 0 does.
void TfrmCadastroEndereco::SelecionaBairro(int id) {
    const MemTable& bairros = m_cliente.FEntrada->bairros();
    for (int r = 0; r < bairros.recordCount(); ++r) {
        if (bairros.asInteger(r, QStringLiteral("id")) == id) {
            cbBairro->setCurrentIndex(r);
            return;
        }
    }
    cbBairro->setCurrentIndex(-1);
}

void TfrmCadastroEndereco::btAdicionarClick() {
    const QString endereco = trimmedText(mmEndereco);
    if (endereco.isEmpty()) {
        ShowMessage(this, QStringLiteral("Informe o ENDEREÇO!"));
        mmEndereco->setFocus();
        return;
    }
    const MemTable& bairros = m_cliente.FEntrada->bairros();
    const int row = cbBairro->currentIndex();
    // With nothing chosen currentIndex is -1, so bairroId becomes 0 and the check below stops the
    // save. A positive id therefore also proves that row is valid when the name is read further
    // down.
    const int bairroId =
        row >= 0 && row < bairros.recordCount() ? bairros.asInteger(row, QStringLiteral("id")) : 0;
    if (bairroId <= 0) {
        ShowMessage(this, QStringLiteral("Informe o BAIRRO!"));
        cbBairro->setFocus();
        return;
    }
    AddressRow linha;
    linha.address = endereco;
    linha.districtId = bairroId;
    linha.districtName = bairros.asString(row, QStringLiteral("name"));
    grava(m_cliente.cdsEndereco, linha, m_cliente.FEnderecoEdit, QStringLiteral("ocorreu um erro"));
}
