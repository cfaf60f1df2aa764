/*
 * Runs the customer list: it searches, deletes, and opens the customer dialog for a new or an
 * existing row. A new customer gets a local dialog that blocks the handler until it closes. An
 * edit first fetches the phones and addresses in a background query, and its hand-back opens the
 * dialog. Both paths learn the result of a save through FCadastroSucesso, which must be reset
 * before the dialog opens and read after it has closed. A deletion sends its statements and the
 * reload in one background query and refreshes the list by the kind of reply.
 */
#include "registries/uClientes.h"

#include "registries/CustomersSql.h"

#include "data/uTabelas.h"
#include "shell/BackgroundQuery.h"
#include "shell/uPermissaoAcesso.h"
#include "ui/ActionPanel.h"
#include "ui/uMensagem.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>

#include <memory>

using namespace registries;

namespace {
ListaConfig ConfigClientes() {
    ListaConfig c;
    c.caption = QStringLiteral("Clientes");
    c.titulo = QStringLiteral("Clientes");
    c.voltarName = QStringLiteral("imgVoltar");
    c.gridName = QStringLiteral("grdClientes");
    c.rotuloBusca = QStringLiteral(" Filtro de busca ");
    c.dicaBusca = QStringLiteral("Digite o nome, telefone, endereço, etc.");
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    // The order here fixes the column indexes that the constructor sets widths for: 0 is the name,
    // 1 the phone, 2 the address.
    c.colunas = {{QStringLiteral("name"), QStringLiteral("Nome"), left, left},
                 {QStringLiteral("phone"), QStringLiteral("Telefone"), left, left},
                 {QStringLiteral("address"), QStringLiteral("Endereço"), left, left},
                 {QStringLiteral("district"), QStringLiteral("Bairro"), left, left}};
    c.menuStatus = false;
    c.direitoInsert = QStringLiteral("client_insert");
    c.direitoUpdate = QStringLiteral("client_update");
    c.direitoDelete = QStringLiteral("client_delete");
    c.perguntaExclusao = QStringLiteral("Deseja mesmo excluir este cliente?");
    c.temFoco = true;
    c.largura = 860;
    c.altura = 540;
    return c;
}
} // namespace

TfrmClientes::TfrmClientes(BackgroundQueries& queries, QWidget* parent)
    : TfrmCadastroLista(queries, QStringLiteral("mt_client"), ConfigClientes(), parent),
      m_bairros(NovaTabela(QStringLiteral("mt_district"))),
      m_telefones(NovaTabela(QStringLiteral("mt_client_phone"))),
      m_enderecos(NovaTabela(QStringLiteral("mt_client_address"))) {
    grid->setColumnWidth(0, 220);
    grid->setColumnWidth(1, 130);
    grid->setColumnWidth(2, 320);
}

TfrmClientes::~TfrmClientes() = default;

QString TfrmClientes::sqlBusca(int m, const QString& texto) const {
    return CustomerLookupSql(m, texto);
}

QStringList TfrmClientes::sqlExclusao(int id) const {
    return CustomerDeleteSqls(id);
}

// Takes no search text, so the list read back after a deletion is not narrowed by what is in the
// search box.
QString TfrmClientes::sqlReloadExclusao(int m) const {
    return CustomerListingSql(m);
}

// Nothing to do here, because btNovoClick and btAlterarClick are overridden and create the dialog
// themselves.
void TfrmClientes::abreDialogo(bool) {}

void TfrmClientes::btNovoClick() {
    edtFoco->setFocus();
    if (!queries().permissions().CheckPermission(config().direitoInsert, this)) {
        return;
    }
    // A 1 left over from an earlier save would make a dialog that was merely closed look like a
    // successful one.
    FCadastroSucesso = -1;
    {
        // The inner block destroys the dialog before the result is looked at, so the message box
        // below never appears over it.
        TfrmCadastroCliente dlg(queries(), *this);
        dlg.lbTitulo->setText(QStringLiteral("Novo cliente"));
        dlg.FModoEdit = false;
        dlg.exec();
    }
    // A dialog closed without saving leaves -1 and a failed save leaves 0; neither refreshes the
    // list or shows a message here.
    if (FCadastroSucesso == 1) {
        edtBusca->clear();
        ExistsDados();
        ShowMessage(this, QStringLiteral("Registro gravado com sucesso"));
    }
}

void TfrmClientes::btAlterarClick() {
    edtFoco->setFocus();
    if (tabela().currentRow() < 0) {
        return;
    }
    if (!queries().permissions().CheckPermission(config().direitoUpdate, this)) {
        return;
    }
    FCadastroSucesso = -1;
    // Read here because the worker step may not read any table. The worker gets the id by value,
    // and the two pointers only name the tables to fill.
    const int id = idAtual();
    MemTable* telefones = m_telefones.get();
    MemTable* enderecos = m_enderecos.get();
    queries()
        .query(this)
        .work([id, telefones, enderecos](QueryWorker& w) {
            // A status word leaves its table empty.
            const SqlReply fones = w.InjectSQL(CustomerPhonesSql(id));
            if (fones.hasRows()) {
                w.Load(*telefones, fones);
            } else {
                // Queued rather than done at once, since the table may only be changed on the
                // user-interface thread. Without it the previous customer's phones would stay in
                // the table, because a reply without rows loads nothing.
                w.AtHandBack([telefones] { telefones->clear(); });
            }
            const SqlReply ends = w.InjectSQL(CustomerAddressesSql(id));
            if (ends.hasRows()) {
                w.Load(*enderecos, ends);
            } else {
                w.AtHandBack([enderecos] { enderecos->clear(); });
            }
            // The address reply decides the hand-back, while the phone reply only fills its table:
            // a customer with addresses but no phones still opens.
            return ends;
        })
        .handBack([this, id](const SqlReply& reply, QDialog*) {
            if (!reply.hasRows()) {
                ShowMessage(this, QStringLiteral("Ocorreu um erro"));
                return;
            }
            // Shown without a nested event loop; what follows the dialog runs when it closes.
            auto* dlg = new TfrmCadastroCliente(queries(), *this);
            // The handler returns while the dialog is still open, so the dialog lives on the heap
            // and deletes itself on closing.
            dlg->setAttribute(Qt::WA_DeleteOnClose);
            dlg->edtNome->setText(tabela().asString(QStringLiteral("name")));
            dlg->mmPreferencias->setPlainText(tabela().asString(QStringLiteral("obs")));
            // The phone and address tables already hold this customer's rows, as the queued loads
            // are swapped in before this function is called.
            dlg->CarregaListas();
            dlg->FClienteID = id;
            dlg->lbTitulo->setText(QStringLiteral("Editar dados do cliente"));
            dlg->FModoEdit = true;
            dlg->FTelefoneEdit = false;
            dlg->FEnderecoEdit = false;
            // Passing this as the context object removes the connection if the list is destroyed
            // first, so the lambda cannot run on a dead screen.
            connect(dlg, &QDialog::finished, this, [this] {
                if (FCadastroSucesso == 1) {
                    edtBusca->clear();
                    ShowMessage(this, QStringLiteral("Registro gravado com sucesso"));
                }
            });
            BackgroundQueries::MostraTela(dlg);
        })
        .start();
}

// Row, right and confirmation are checked in this order, so the question is put only to an
// operator who has a row selected and may delete it.
void TfrmClientes::btExcluirClick() {
    edtFoco->setFocus();
    if (tabela().currentRow() < 0) {
        return;
    }
    if (!queries().permissions().CheckPermission(config().direitoDelete, this)) {
        return;
    }
    if (!Pergunta(this, config().perguntaExclusao)) {
        return;
    }
    // The SQL texts are built before the query starts, because they depend on the current row,
    // which the worker may not read.
    const QStringList escritas = sqlExclusao(idAtual());
    const QString reload = sqlReloadExclusao(queries().merchantId());
    MemTable* t = &tabela();
    queries()
        .query(this)
        .work([escritas, reload, t](QueryWorker& w) { return EscreveERecarrega(w, escritas, reload, *t); })
        .handBack([this](const SqlReply& reply, QDialog*) {
            switch (reply.kind()) {
            case SqlReply::Kind::Error:
                edtBusca->clear();
                ShowMessage(this, kErroNaConexao);
                return;
            case SqlReply::Kind::Rows:
                ExistsDados();
                break;
            // None is a success too: the reload found no customers left, so the list goes to its
            // empty state and the success message still follows.
            case SqlReply::Kind::None:
                NotExistsDados();
                break;
            }
            ShowMessage(this, QStringLiteral("Registro excluído com sucesso"));
        })
        .start();
}
