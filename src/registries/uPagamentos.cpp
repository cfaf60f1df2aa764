/*
 * Adapts the shared list screen to payment methods by supplying its texts, columns, rights, SQL
 * and dialog. The base class runs the list and calls the overrides here when it needs a statement,
 * a veto on a deletion or the edit dialog. The dialog is filled from the current row before it is
 * shown, so a row must be selected when it is opened for editing.
 */
#include "registries/uPagamentos.h"

#include "registries/PaymentsSql.h"
#include "registries/uCadastroPagamento.h"

#include "data/uFormat.h"
#include "data/uTabelas.h"
#include "shell/BackgroundQuery.h"
#include "ui/uMensagem.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

using namespace registries;

namespace {
ListaConfig ConfigPagamentos() {
    ListaConfig c;
    c.caption = QStringLiteral("Pagamentos");
    c.titulo = QStringLiteral("Formas de Pagamento");
    c.voltarName = QStringLiteral("imgVoltar");
    c.gridName = QStringLiteral("grdPagamentos");
    c.rotuloBusca = QStringLiteral("Filtro de busca");
    c.dicaBusca = QStringLiteral("Digite o nome da forma de pagamento");
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    // The position in this list is the grid's column index; the constructor widens index 1, the
    // name.
    c.colunas = {{QStringLiteral("command"), QStringLiteral("Cód."), right, right},
                 {QStringLiteral("name"), QStringLiteral("Nome"), left, left},
                 {QStringLiteral("active"), QStringLiteral("Disponível"), left, left}};
    c.cor = CorDisponivel;
    c.direitoInsert = QStringLiteral("payment_insert");
    c.direitoUpdate = QStringLiteral("payment_update");
    c.direitoDelete = QStringLiteral("payment_delete");
    c.perguntaExclusao = QStringLiteral("Deseja mesmo excluir esta forma de pagamento?");
    c.largura = 640;
    return c;
}
} // namespace

TfrmPagamentos::TfrmPagamentos(BackgroundQueries& queries, QWidget* parent)
    : TfrmCadastroLista(queries, QStringLiteral("mt_payment"), ConfigPagamentos(), parent) {
    m_focoNoTitulo = false;
    grid->setColumnWidth(1, 380);
}

QString TfrmPagamentos::sqlBusca(int m, const QString& texto) const {
    return PaymentLookupSql(m, texto);
}

// One statement is enough here; the list form also serves registries that need several, such as
// the customers.
QStringList TfrmPagamentos::sqlExclusao(int id) const {
    return {PaymentDeleteSql(id)};
}

QString TfrmPagamentos::sqlStatus(int id, const QString& status) const {
    return PaymentStatusSql(id, status);
}

// Tells the operator the reason itself, so the caller only has to stop when it gets false.
bool TfrmPagamentos::podeExcluir() {
    if (!paymentMayBeDeleted(idAtual())) {
        ShowMessage(this, QStringLiteral("Você não pode excluir esse registro"));
        return false;
    }
    return true;
}

// exec() blocks until the dialog closes, so the local dialog and its reference to this list stay
// valid throughout.
void TfrmPagamentos::abreDialogo(bool edicao) {
    TfrmCadastroPagamento dlg(*this);
    dlg.FModoEdit = edicao;
    if (edicao) {
        const MemTable& t = tabela();
        // The id identifies the record, while command below is the code the operator sees; the two
        // must not be swapped.
        dlg.FPagamentoID = t.asInteger(QStringLiteral("id"));
        dlg.edtCodigo->setText(QString::number(t.asInteger(QStringLiteral("command"))));
        dlg.edtNome->setText(t.asString(QStringLiteral("name")));
        dlg.edtTaxa->setText(MoneyText(t.asFloat(QStringLiteral("taxa"))));
        dlg.setStatus(t.asString(QStringLiteral("active")));
        // Only the exact text "s" ticks the box; an empty value or a capital "S" leaves it clear.
        dlg.cbPix->setChecked(t.asString(QStringLiteral("pix")) == QLatin1String("s"));
        dlg.lbTitulo->setText(QStringLiteral("Editar forma de pagamento"));
    } else {
        // No record exists yet, so the id is 0 and the method starts with the status kSim.
        dlg.FPagamentoID = 0;
        dlg.setStatus(kSim);
        dlg.lbTitulo->setText(QStringLiteral("Nova forma de pagamento"));
    }
    dlg.exec();
}
