/*
 * Adds a status box and a multi-line details box to the shared registry dialog and saves a
 * category through the list that opened it. btSalvarClick prepares the boxes and checks the name
 * before Salvar or Atualizar reads them; the two differ in the SQL, the insert flag, the id and
 * the callback handed to executaSalvar.
 */
#include "registries/uCadastroCategoria.h"

#include "registries/CategoriesSql.h"
#include "registries/RegistryWidgets.h"
#include "registries/uCadastroLista.h"

#include "data/uFunctions.h"
#include "data/uTabelas.h"
#include "shell/BackgroundQuery.h"
#include "ui/ActionPanel.h"
#include "ui/uMensagem.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

using namespace registries;

TfrmCadastroCategoria::TfrmCadastroCategoria(TfrmCadastroLista& lista)
    : TfrmCadastroRegistro(lista, QStringLiteral("Cadastro"), QStringLiteral("Nome da categoria"), QString(),
                           QStringLiteral("Status")) {
    mmDetalhes = new QPlainTextEdit(this);
    mmDetalhes->setObjectName(QStringLiteral("mmDetalhes"));
    // Without this, Tab would type a tab character into the details instead of moving to the next
    // control.
    mmDetalhes->setTabChangesFocus(true);
    m_campos->addWidget(labelledField(QStringLiteral("Status"), cbStatus, this), 1, 0);
    m_campos->addWidget(labelledField(QStringLiteral("Detalhes"), mmDetalhes, this), 2, 0, 1, 2);
    ordemDosCampos({edtCodigo, edtNome, cbStatus, mmDetalhes});
    setFixedSize(520, 380);
}

void TfrmCadastroCategoria::btSalvarClick() {
    // Trimming comes before the check and the save, because Salvar and Atualizar read the boxes
    // again rather than receive the texts.
    trimmedText(edtNome);
    trimmedText(mmDetalhes);
    codigoVazioZero();
    if (!nomeInformado(QStringLiteral("Informe o NOME da categoria"))) {
        return;
    }
    if (!FModoEdit) {
        Salvar();
    } else {
        Atualizar();
    }
}

void TfrmCadastroCategoria::Salvar() {
    const int m = m_lista.queries().merchantId();
    // An insert starts from id 0; the callback keeps the id it is given in FCategoriaID.
    executaSalvar({CategoryInsertSql(m, edtCodigo->text(), edtNome->text(), mmDetalhes->toPlainText(),
                                     cbStatus->currentText())},
                  true, 0, CategoryListingSql(m), m_lista.tabela(), [this](int id) { FCategoriaID = id; });
}

void TfrmCadastroCategoria::Atualizar() {
    const int m = m_lista.queries().merchantId();
    executaSalvar({CategoryUpdateSql(FCategoriaID, edtCodigo->text(), edtNome->text(),
                                     mmDetalhes->toPlainText(), cbStatus->currentText())},
                  false, FCategoriaID, CategoryListingSql(m), m_lista.tabela(), [](int) {});
}
