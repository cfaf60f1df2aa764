#include "uCadastroEndereco.h"

#include "ClientesSql.h"
#include "RegistryWidgets.h"
#include "uCadastroCliente.h"

#include "data/uFunctions.h"
#include "data/uTabelas.h"
#include "shell/BackgroundQuery.h"
#include "shell/PainelAcao.h"
#include "shell/uMensagem.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include <exception>

using namespace registries;

TfrmCadastroEndereco::TfrmCadastroEndereco(TfrmCadastroCliente& cliente)
    : QDialog(&cliente), m_cliente(cliente) {
    setWindowTitle(QStringLiteral("Cadastro de endereço"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    mmEndereco = new QPlainTextEdit(this);
    mmEndereco->setObjectName(QStringLiteral("mmEndereco"));
    mmEndereco->setTabChangesFocus(true);
    layout->addWidget(Campo(QStringLiteral("Endereço"), mmEndereco, this), 1);
    MemTable& bairros = cliente.queries().tables().mt_district;
    cbBairro = new QComboBox(this);
    cbBairro->setObjectName(QStringLiteral("cbBairro"));
    cbBairro->setModel(&bairros);
    cbBairro->setModelColumn(bairros.fieldIndex(QStringLiteral("name")));
    cbBairro->setCurrentIndex(-1);
    layout->addWidget(Campo(QStringLiteral("Bairro"), cbBairro, this));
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
    connect(cbBairro, &QComboBox::activated, this, [&bairros](int row) { bairros.setCurrentRow(row); });
    connect(btAdicionar, &QPushButton::clicked, this, &TfrmCadastroEndereco::btAdicionarClick);
    AoEnter(cbBairro, [this] { btAdicionar->click(); });
    TeclaNaJanela(this, Qt::Key_F9, [this] { btAdicionar->click(); });
    setFixedSize(420, 300);
}

void TfrmCadastroEndereco::SelecionaBairro(int id) {
    const MemTable& bairros = m_cliente.queries().tables().mt_district;
    for (int r = 0; r < bairros.recordCount(); ++r) {
        if (bairros.asInteger(r, QStringLiteral("id")) == id) {
            cbBairro->setCurrentIndex(r);
            return;
        }
    }
    cbBairro->setCurrentIndex(-1);
}

void TfrmCadastroEndereco::btAdicionarClick() {
    const QString endereco = TrimText(mmEndereco->toPlainText());
    mmEndereco->setPlainText(endereco);
    mmEndereco->moveCursor(QTextCursor::End);
    if (endereco.isEmpty()) {
        ShowMessage(this, QStringLiteral("Informe o ENDEREÇO!"));
        mmEndereco->setFocus();
        return;
    }
    const MemTable& bairros = m_cliente.queries().tables().mt_district;
    const int row = cbBairro->currentIndex();
    const int bairroId =
        row >= 0 && row < bairros.recordCount() ? bairros.asInteger(row, QStringLiteral("id")) : 0;
    if (bairroId <= 0) {
        ShowMessage(this, QStringLiteral("Informe o BAIRRO!"));
        cbBairro->setFocus();
        return;
    }
    try {
        EnderecoLinha linha;
        linha.address = endereco;
        linha.districtId = bairroId;
        linha.districtName = bairros.asString(row, QStringLiteral("name"));
        if (FModoEdit) {
            m_cliente.cdsEndereco.altera(linha);
        } else {
            m_cliente.cdsEndereco.adiciona(linha);
        }
        m_cliente.FEnderecoEdit = true;
        m_cliente.AtualizaGrades();
    } catch (const std::exception&) {
        ShowMessage(this, QStringLiteral("ocorreu um erro"));
    }
    close();
}
