/*
 * Builds the dialog that creates or changes a payment method, on top of the shared registry
 * dialog. The constructor adds a fee box, kept hidden, and a Pix mark to the base's code, name and
 * status boxes. A click on Salvar checks the boxes, then FModoEdit picks an insert or an update;
 * both end in the base's executaSalvar, which also reloads the payments list. FPagamentoID carries
 * the row's id, so code that opens the dialog to change a row has to set it together with
 * FModoEdit.
 */
#include "registries/uCadastroPagamento.h"

#include "registries/PaymentsSql.h"
#include "registries/RegistryWidgets.h"
#include "registries/uCadastroLista.h"

#include "data/uFormat.h"
#include "data/uTabelas.h"
#include "shell/BackgroundQuery.h"
#include "ui/ActionPanel.h"
#include "ui/Keys.h"
#include "ui/uMensagem.h"

#include <QCheckBox>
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
    // Both saves read this box although it is hidden, so a new method is stored with the fee
    // "0,00" unless code puts another text here.
    edtTaxa = new QLineEdit(QStringLiteral("0,00"), this);
    edtTaxa->setObjectName(QStringLiteral("edtTaxa"));
    edtTaxa->setAlignment(Qt::AlignRight);
    lbTaxa = labelledField(QStringLiteral("Taxa"), edtTaxa, this);
    lbTaxa->hide();
    // Row 0 already holds the base's code and name boxes, so the rows added here start at 1.
    m_campos->addWidget(lbTaxa, 1, 0);
    m_campos->addWidget(labelledField(QStringLiteral("Disponível"), cbStatus, this), 1, 1);
    cbPix = new QCheckBox(QStringLiteral("Pago com o código Pix (QR code e Pix copia e cola)"), this);
    cbPix->setObjectName(QStringLiteral("cbPix"));
    cbPix->setAccessibleName(QStringLiteral("Pix"));
    m_campos->addWidget(labelledField(QStringLiteral("Pix"), cbPix, this), 2, 0, 1, 2);
    connect(edtTaxa, &QLineEdit::textChanged, this, [this] { Formatar(edtTaxa, TFormato::Valor); });
    // The hidden fee box is no stop; the Pix mark is reached with Tab, and Enter there saves too.
    ordemDosCampos({edtCodigo, edtNome, cbStatus}, [this] { btSalvar->click(); });
    // Has to follow ordemDosCampos, which chains cbStatus straight to pnSalvar; this call puts
    // cbPix between the two.
    ui::chainTabOrder({cbStatus, cbPix, pnSalvar});
    ui::onEnter(cbPix, [this] { btSalvar->click(); });
    setFixedSize(480, 320);
}

QString TfrmCadastroPagamento::PixMark() const {
    return cbPix->isChecked() ? QStringLiteral("s") : QStringLiteral("n");
}

void TfrmCadastroPagamento::btSalvarClick() {
    trimmedText(edtNome);
    codigoVazioZero();
    if (!nomeInformado(QStringLiteral("Informe o NOME do pagamento"))) {
        return;
    }
    if (!FModoEdit) {
        Salvar();
        return;
    }
    // The method being changed is the list's current row.
    if (!paymentNameMayChange(m_lista.idAtual(), edtNome->text())) {
        ShowMessage(this, QStringLiteral("Você não pode alterar o nome desse registro"));
        return;
    }
    Atualizar();
}

void TfrmCadastroPagamento::Salvar() {
    const int m = m_lista.queries().merchantId();
    executaSalvar({PaymentInsertSql(m, edtCodigo->text(), edtNome->text(), edtTaxa->text(),
                                    cbStatus->currentText(), PixMark())},
                  true, 0, PaymentListingSql(m), m_lista.tabela(), [this](int id) { FPagamentoID = id; });
}

void TfrmCadastroPagamento::Atualizar() {
    const int m = m_lista.queries().merchantId();
    // With novo false the id is already known and executaSalvar does not call onId, hence the
    // empty callback.
    executaSalvar({PaymentUpdateSql(FPagamentoID, edtCodigo->text(), edtNome->text(), edtTaxa->text(),
                                    cbStatus->currentText(), PixMark())},
                  false, FPagamentoID, PaymentListingSql(m), m_lista.tabela(), [](int) {});
}
