/*
 * Builds a list screen over its own in-memory table and runs its search, insert, change, delete
 * and status actions, while derived classes give the SQL and the edit dialog. Searches, deletes
 * and status changes run EscreveERecarrega in a background query: the writes first, then a reload
 * that fills the table. The reply then picks ExistsDados or NotExistsDados, which swap the grid
 * and the "nothing found" label. Insert and change go through abreDialogo instead, and
 * FRegistroSalvo tells whether the dialog stored something.
 */
#include "registries/uCadastroLista.h"

#include "data/uFunctions.h"
#include "data/uTabelas.h"
#include "shell/BackgroundQuery.h"
#include "shell/uPermissaoAcesso.h"
#include "ui/ActionPanel.h"
#include "ui/uMensagem.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace registries {

namespace {
// Creates an action and copies its inner widgets to the caller's pointers, which are written
// without a test and so must not be null.
ActionPanel* Acao(QWidget* parent, const QString& nome, const QString& caption, const QString& icone,
                  QLabel** img, QLabel** lb, QPushButton** bt) {
    ActionPanel* p = createAction(parent, nome, caption, icone);
    *img = p->img;
    *lb = p->lb;
    *bt = p->bt;
    return p;
}
} // namespace

// config is moved into m_config, so the body has to read its settings from m_config.
TfrmCadastroLista::TfrmCadastroLista(BackgroundQueries& queries, const QString& layout, ListaConfig config,
                                     QWidget* parent)
    : QDialog(parent), m_queries(queries), m_table(NovaTabela(layout)), m_config(std::move(config)) {
    setWindowTitle(m_config.caption);
    setFixedSize(m_config.largura, m_config.altura);
    QVBoxLayout* raiz =
        createWindowFrame(this, m_config.titulo, m_config.voltarName, &pnTopo, &lbTitulo, &imgVoltar);

    auto* corpo = new QWidget(this);
    m_corpo = new QVBoxLayout(corpo);
    m_corpo->setContentsMargins(14, 10, 14, 10);
    m_corpo->setSpacing(6);
    raiz->addWidget(corpo, 1);

    lbFiltro = new QLabel(m_config.rotuloBusca, corpo);
    m_corpo->addWidget(lbFiltro);
    m_linhaBusca = new QHBoxLayout;
    edtBusca = new QLineEdit(corpo);
    edtBusca->setObjectName(m_config.buscaName);
    edtBusca->setPlaceholderText(m_config.dicaBusca);
    edtBusca->setToolTip(m_config.dicaBusca);
    edtBusca->setAccessibleName(QStringLiteral("Buscar"));
    edtBusca->setAccessibleDescription(m_config.dicaBusca);
    edtBusca->setMinimumHeight(30);
    m_linhaBusca->addWidget(edtBusca, 1);
    pnBuscar = Acao(corpo, QStringLiteral("Buscar"), QStringLiteral("Buscar"),
                    QStringLiteral("system-search"), &imgBuscar, &lbBuscar, &btBuscar);
    m_linhaBusca->addWidget(pnBuscar);
    m_corpo->addLayout(m_linhaBusca);

    grid = new QTableView(corpo);
    grid->setAccessibleName(m_config.titulo);
    grid->setObjectName(m_config.gridName);
    m_model = new GridColumns(*m_table, m_config.colunas, CoresDaGrade(m_config.cor), this);
    setUpGrid(grid, m_model, *m_table);
    grid->horizontalHeader()->setStretchLastSection(true);
    ColunaDeCodigo(grid, m_model->columnOf(QStringLiteral("command")));
    m_corpo->addWidget(grid, 1);

    lbResult = new QLabel(m_config.nenhum, corpo);
    lbResult->setObjectName(QStringLiteral("lbResult"));
    lbResult->setAlignment(Qt::AlignCenter);
    QFont f = lbResult->font();
    f.setPointSize(f.pointSize() + 12);
    lbResult->setFont(f);
    lbResult->setStyleSheet(QStringLiteral("color: #8a949c;"));
    lbResult->hide();
    // The grid and this label have the same stretch, but a hidden widget takes no space in the
    // layout, so whichever of the two is visible fills the middle of the window.
    m_corpo->addWidget(lbResult, 1);

    edtFoco = new QLineEdit(corpo);
    edtFoco->setObjectName(QStringLiteral("edtFoco"));
    edtFoco->setReadOnly(true);
    // One pixel and borderless rather than hidden, because a hidden widget cannot hold the focus.
    // The NoFocus policy keeps Tab and clicks away but does not stop setFocus() from code.
    edtFoco->setFixedSize(1, 1);
    edtFoco->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    edtFoco->setFocusPolicy(Qt::NoFocus); // takes the focus from the grid, but is no Tab stop
    edtFoco->setVisible(m_config.temFoco);

    QFrame* rodape = createFooter(this, &m_rodape);
    m_rodape->addWidget(edtFoco);
    pnNovo = Acao(rodape, QStringLiteral("Novo"), QStringLiteral("Novo"), QStringLiteral("list-add"),
                  &imgNovo, &lbNovo, &btNovo);
    pnAlterar = Acao(rodape, QStringLiteral("Alterar"), QStringLiteral("Alterar"),
                     QStringLiteral("document-edit"), &imgAlterar, &lbAlterar, &btAlterar);
    pnExcluir = Acao(rodape, QStringLiteral("Excluir"), QStringLiteral("Excluir"),
                     QStringLiteral("edit-delete"), &imgExcluir, &lbExcluir, &btExcluir);
    m_rodape->addStretch(1);
    m_rodape->addWidget(pnNovo);
    m_rodape->addWidget(pnAlterar);
    m_rodape->addWidget(pnExcluir);
    raiz->addWidget(rodape);

    // Without menuStatus the menu and action members stay null, so a derived screen must not use
    // them then.
    if (m_config.menuStatus) {
        PopupMenu1 = new QMenu(this);
        PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
        Mudarstatus1 = PopupMenu1->addMenu(QStringLiteral("Mudar status"));
        Mudarstatus1->setObjectName(QStringLiteral("Mudarstatus1"));
        Sim1 = Mudarstatus1->addAction(kSim);
        Sim1->setObjectName(QStringLiteral("Sim1"));
        No1 = Mudarstatus1->addAction(kNao);
        No1->setObjectName(QStringLiteral("No1"));
        connect(Sim1, &QAction::triggered, this, &TfrmCadastroLista::Sim1Click);
        connect(No1, &QAction::triggered, this, &TfrmCadastroLista::No1Click);
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // The status change works on the current row, so the row under the pointer is selected
        // before the menu opens; a click below the last row leaves the selection as it is. The
        // position is in viewport coordinates, hence the mapping through viewport().
        connect(grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
            const QModelIndex at = grid->indexAt(pos);
            if (at.isValid()) {
                grid->selectRow(at.row());
            }
            PopupMenu1->popup(grid->viewport()->mapToGlobal(pos));
        });
    }

    // Going through click() means that Enter does nothing while the button is disabled.
    onEnter(edtBusca, [this] { btBuscar->click(); });
    chainTabOrder({edtBusca, pnBuscar, grid, pnNovo, pnAlterar, pnExcluir});
    // These four slots are virtual, so an override in a derived screen is the one that runs,
    // although the connection is made here in the base constructor.
    connect(btBuscar, &QPushButton::clicked, this, &TfrmCadastroLista::btBuscarClick);
    connect(btNovo, &QPushButton::clicked, this, &TfrmCadastroLista::btNovoClick);
    connect(btAlterar, &QPushButton::clicked, this, &TfrmCadastroLista::btAlterarClick);
    connect(btExcluir, &QPushButton::clicked, this, &TfrmCadastroLista::btExcluirClick);
    // A double click takes the same path as Alterar, including its permission check, and is
    // ignored while NotExistsDados has the action disabled.
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (pnAlterar->isEnabled()) {
            btAlterar->click();
        }
    });
}

// The focus goes to the title bar unless a derived screen has cleared m_focoNoTitulo before the
// window is shown.
void TfrmCadastroLista::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_focoNoTitulo) {
        pnTopo->setFocus();
    }
}

// Defined here because the unique_ptr needs the complete MemTable type, which the header only
// forward-declares.
TfrmCadastroLista::~TfrmCadastroLista() = default;

void TfrmCadastroLista::ExistsDados() {
    lbResult->hide();
    pnAlterar->setEnabled(true);
    pnExcluir->setEnabled(true);
    grid->show();
}

// After an empty reload the table still holds its previous rows, since EscreveERecarrega loads
// only a reply that has rows. Hiding the grid and disabling Alterar and Excluir keeps the operator
// from acting on those old rows; Novo stays available.
void TfrmCadastroLista::NotExistsDados() {
    pnAlterar->setEnabled(false);
    pnExcluir->setEnabled(false);
    grid->hide();
    lbResult->show();
}

int TfrmCadastroLista::idAtual() const {
    return m_table->currentRow() >= 0 ? m_table->asInteger(QStringLiteral("id")) : 0;
}

// A registry that leaves menuStatus on has to override this: ModificarStatus sends whatever comes
// back as its one write, even an empty string.
QString TfrmCadastroLista::sqlStatus(int, const QString&) const {
    return QString();
}

void TfrmCadastroLista::btBuscarClick() {
    buscaPadrao();
}

// The SQL is built before the query starts and is captured by value, so the worker does not read
// the search box. The table is passed as a bare pointer and stays owned by m_table.
void TfrmCadastroLista::buscaPadrao() {
    const QString texto = trimmedText(edtBusca);
    const QString sql = sqlBusca(m_queries.merchantId(), texto);
    MemTable* table = m_table.get();
    m_queries.query(this)
        .work([sql, table](QueryWorker& w) { return EscreveERecarrega(w, {}, sql, *table); })
        .connectionError(kErroConexao)
        .onRows([this](const SqlReply&) { ExistsDados(); })
        .onEmpty([this] { NotExistsDados(); })
        .start();
}

// With focoNovoAposDireito the focus moves only once the permission is granted, so a refusal
// leaves it where it was; otherwise it moves before the check.
void TfrmCadastroLista::btNovoClick() {
    if (m_config.temFoco && !m_config.focoNovoAposDireito) {
        edtFoco->setFocus();
    }
    if (!m_queries.permissions().CheckPermission(m_config.direitoInsert, this)) {
        return;
    }
    if (m_config.temFoco && m_config.focoNovoAposDireito) {
        edtFoco->setFocus();
    }
    // Cleared first, or a true left by an earlier save would show the message after a cancelled
    // dialog. The flag is read as soon as abreDialogo returns, so that call must block until the
    // dialog closes.
    FRegistroSalvo = false;
    abreDialogo(false);
    if (FRegistroSalvo) {
        ShowMessage(this, mensagemSalvo());
    }
}

// The row is tested before the permission, so without a current row the click ends silently and no
// permission is asked for.
void TfrmCadastroLista::btAlterarClick() {
    if (m_config.temFoco) {
        edtFoco->setFocus();
    }
    if (m_table->currentRow() < 0) {
        return;
    }
    if (!m_queries.permissions().CheckPermission(m_config.direitoUpdate, this)) {
        return;
    }
    FRegistroSalvo = false;
    abreDialogo(true);
    if (FRegistroSalvo) {
        ShowMessage(this, mensagemSalvo());
    }
}

// The checks run in a fixed order: current row, permission, the registry's own podeExcluir, and
// the question last, so the operator is asked only about a delete that may go ahead.
void TfrmCadastroLista::btExcluirClick() {
    if (m_config.temFoco) {
        edtFoco->setFocus();
    }
    if (m_table->currentRow() < 0) {
        return;
    }
    if (!m_queries.permissions().CheckPermission(m_config.direitoDelete, this)) {
        return;
    }
    if (!podeExcluir()) {
        return;
    }
    if (!Pergunta(this, m_config.perguntaExclusao)) {
        return;
    }
    // The default reload after a delete searches with an empty text, so the box is emptied to
    // match the rows that will be listed.
    edtBusca->clear();
    executaExclusao(sqlExclusao(idAtual()), sqlReloadExclusao(m_queries.merchantId()));
}

// An empty reload counts as success too: deleting the only listed row brings no rows back, so both
// outcomes report the delete and differ only in what the screen shows.
void TfrmCadastroLista::executaExclusao(const QStringList& writes, const QString& reload) {
    MemTable* table = m_table.get();
    m_queries.query(this)
        .work(
            [writes, reload, table](QueryWorker& w) { return EscreveERecarrega(w, writes, reload, *table); })
        .connectionError(kErroNaConexao)
        .onRows([this](const SqlReply&) {
            ExistsDados();
            ShowMessage(this, QStringLiteral("Registro excluído com sucesso"));
        })
        .onEmpty([this] {
            NotExistsDados();
            ShowMessage(this, QStringLiteral("Registro excluído com sucesso"));
        })
        .start();
}

void TfrmCadastroLista::Sim1Click() {
    mudaStatus(kSim);
}
void TfrmCadastroLista::No1Click() {
    mudaStatus(kNao);
}

// The row's present active value is compared first; when no change is needed, neither the
// permission check nor a query follows.
void TfrmCadastroLista::mudaStatus(const QString& word) {
    if (m_table->currentRow() < 0) {
        return;
    }
    if (!StatusChangeNeeded(m_table->asString(QStringLiteral("active")), word)) {
        return;
    }
    if (!m_queries.permissions().CheckPermission(m_config.direitoUpdate, this)) {
        return;
    }
    ModificarStatus(idAtual(), word);
}

// The reload filters by the text in the box at this moment, even if Buscar was not pressed since
// it was typed. Passing id puts the cursor back on the changed row if it is still listed.
void TfrmCadastroLista::ModificarStatus(int id, const QString& status) {
    const QString texto = trimmedText(edtBusca);
    recarrega({sqlStatus(id, status)}, sqlReloadStatus(m_queries.merchantId(), texto), id);
}

// With writes empty this is a plain reload.
void TfrmCadastroLista::recarrega(const QStringList& writes, const QString& reload,
                                  std::optional<int> idCursor) {
    MemTable* table = m_table.get();
    m_queries.query(this)
        .work([writes, reload, table, idCursor](QueryWorker& w) {
            return EscreveERecarrega(w, writes, reload, *table, idCursor);
        })
        .onError([this](const SqlReply&) {
            // The rows already shown stay: the table was not touched.
            ShowMessage(this, kErroNaConexao);
        })
        .onRows([this](const SqlReply&) { ExistsDados(); })
        .onEmpty([this] { NotExistsDados(); })
        .start();
}

// The number of writes picks the path: none goes straight to the reload, one is sent alone and its
// error returned, and two or more share a transaction. A customer with two phones, written as
// three statements, would take the last path.
SqlReply TfrmCadastroLista::EscreveERecarrega(QueryWorker& w, const QStringList& writes, const QString& reload,
                                             MemTable& table, std::optional<int> idCursor) {
    if (writes.size() == 1) {
        // A write the data server refused (or that got no answer) ends the operation with its
        // error: the rows shown stay, and the operator is told.
        const SqlReply escrita = w.InjectSQL(writes.front());
        if (escrita.isError()) {
            return escrita;
        }
    } else if (writes.size() > 1) {
        // Several rows (a customer with his phones and addresses) go whole or not at all: a
        // statement refused or unanswered throws, the transaction is rolled back and the
        // operation ends in an error, the rows shown staying.
        SqlTransaction tx(w.tables().gateway());
        for (const QString& sql : writes) {
            tx.exec(sql);
        }
        // The commit comes before the reload, so the rows read back include what was just written;
        // a throw in the loop skips both.
        tx.commit();
    }
    // The writes are already stored at this point, so an error returned from here concerns only
    // reading the rows back. An empty reply leaves the table untouched.
    const SqlReply r = w.InjectSQL(reload);
    if (r.hasRows()) {
        w.Load(table, r);
        if (idCursor) {
            // The callback can run after this function has returned, so it captures copies of the
            // pointer and the id, not references to the parameters. The result of locate is not
            // checked: an id absent from the reloaded rows is not reported.
            MemTable* t = &table;
            const int id = *idCursor;
            w.AtHandBack([t, id] { t->locate(QStringLiteral("id"), id); });
        }
    }
    return r;
}

} // namespace registries
