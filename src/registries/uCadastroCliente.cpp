/*
 * Edits a customer with his phones and addresses in one dialog and stores them together.
 * CarregaListas copies the entrada's phones and addresses into the local lists cdsTelefone and
 * cdsEndereco, which the grids show through ModeloLista. Item dialogs and removals work on these
 * lists and raise a change flag; the save starts only when btSalvarClick has validated the input
 * and grava hands a copy of it to a background query. concluiGravacao then reports the outcome to
 * the entrada and closes the dialog or keeps it open for another try.
 */
#include "registries/uCadastroCliente.h"

#include "registries/RegistryRules.h"
#include "registries/RegistryWidgets.h"
#include "registries/uCadastroClienteTelefone.h"
#include "registries/uCadastroEndereco.h"

#include "data/uFormat.h"
#include "data/uFunctions.h"
#include "data/uTabelas.h"
#include "shell/BackgroundQuery.h"
#include "ui/ActionPanel.h"
#include "ui/uMensagem.h"

#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextCursor>
#include <QVBoxLayout>

#include <exception>
#include <memory>

using namespace registries;

// ---- ModeloLista ----

ModeloLista::ModeloLista(QStringList titulos, std::function<int()> linhas,
                         std::function<QString(int, int)> texto, QObject* parent)
    : QAbstractTableModel(parent), m_titulos(std::move(titulos)), m_linhas(std::move(linhas)),
      m_texto(std::move(texto)) {}

// A valid parent would ask for the children of a cell, and a flat table has none. The count is
// taken from the list at each call, so the model holds no rows of its own.
int ModeloLista::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_linhas();
}

int ModeloLista::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_titulos.size());
}

QVariant ModeloLista::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return QVariant();
    }
    if (role == Qt::DisplayRole) {
        return m_texto(index.row(), index.column());
    }
    // The mark is recognised by its text, so a cell showing exactly kMainMark turns bold whatever
    // its column.
    if (role == Qt::FontRole && m_texto(index.row(), index.column()) == kMainMark) {
        QFont negrito;
        negrito.setBold(true);
        return negrito;
    }
    return QVariant();
}

QVariant ModeloLista::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_titulos.size()) {
        return m_titulos[section];
    }
    return QVariant();
}

// The reset makes the view read the row count and texts again after a list changed. It also clears
// the selection without signalling a new current row, so AtualizaGrades can still select the
// list's current row afterwards.
void ModeloLista::recarrega() {
    beginResetModel();
    endResetModel();
}

// ---- TfrmCadastroCliente ----

namespace {
QTableView* CriaGrade(QWidget* parent, const QString& name, QAbstractItemModel* model) {
    auto* grade = new QTableView(parent);
    grade->setObjectName(name);
    // setModel also gives the view its selection model, so connections to that must come later.
    // The view does not own the model, whose parent is the dialog.
    grade->setModel(model);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->setTabKeyNavigation(false); // Tab leaves the grid for the next control
    grade->verticalHeader()->hide();
    grade->horizontalHeader()->setStretchLastSection(true);
    return grade;
}
} // namespace

// FEntrada keeps only the address, so the entrada must outlive the dialog and a save still
// running, which loads into its tables.
TfrmCadastroCliente::TfrmCadastroCliente(BackgroundQueries& queries, EntradaCadastroCliente& entrada,
                                         QWidget* parent)
    : QDialog(parent ? parent : entrada.janela()), FEntrada(&entrada), m_queries(queries) {
    setWindowTitle(QStringLiteral("Cadastro de cliente"));
    QVBoxLayout* raiz =
        createWindowFrame(this, QString(), QStringLiteral("imgVoltar"), &pnTopo, &lbTitulo, &imgVoltar);

    auto* corpo = new QWidget(this);
    auto* corpoLayout = new QVBoxLayout(corpo);
    corpoLayout->setContentsMargins(14, 10, 14, 10);
    raiz->addWidget(corpo, 1);

    auto* gbCliente = new QGroupBox(QStringLiteral(" Cliente "), corpo);
    auto* lc = new QVBoxLayout(gbCliente);
    edtNome = new QLineEdit(gbCliente);
    edtNome->setObjectName(QStringLiteral("edtNome"));
    edtNome->setPlaceholderText(QStringLiteral("Nome do cliente"));
    edtNome->setToolTip(QStringLiteral("Nome do cliente"));
    mmPreferencias = new QPlainTextEdit(gbCliente);
    mmPreferencias->setObjectName(QStringLiteral("mmPreferencias"));
    mmPreferencias->setTabChangesFocus(true);
    mmPreferencias->setFixedHeight(60);
    lc->addWidget(labelledField(QStringLiteral("Nome"), edtNome, gbCliente));
    lc->addWidget(labelledField(QStringLiteral("Preferências"), mmPreferencias, gbCliente));
    corpoLayout->addWidget(gbCliente);

    auto* listas = new QHBoxLayout;
    // Phones.
    auto* gbTelefone = new QGroupBox(QStringLiteral(" Telefone "), corpo);
    auto* lt = new QVBoxLayout(gbTelefone);
    // The model reads cdsTelefone through these functions and copies nothing, so a change to the
    // list must be followed by AtualizaGrades, or the grid keeps the old rows.
    m_modeloTelefone = new ModeloLista(
        {QStringLiteral("Telefone"), QString()}, [this] { return cdsTelefone.count(); },
        [this](int row, int col) {
            const PhoneRow& t = cdsTelefone.rows().at(row);
            return col == 0 ? ApplyMask(QStringLiteral("(##) #####-####"), t.telefone) : mainMark(t.major);
        },
        this);
    grdCart = CriaGrade(gbTelefone, QStringLiteral("grdCart"), m_modeloTelefone);
    grdCart->setAccessibleName(QStringLiteral("Telefones"));
    grdCart->setColumnWidth(0, 130);
    auto* bt = new QHBoxLayout;
    imgAddItem = createClickableImage(gbTelefone, QStringLiteral("imgAddItem"), QStringLiteral("list-add"),
                                      QStringLiteral("Adicionar item"), [this] { imgAddItemClick(); });
    imgEditTelefone =
        createClickableImage(gbTelefone, QStringLiteral("imgEditTelefone"), QStringLiteral("document-edit"),
                             QStringLiteral("Alterar item"), [this] { imgEditTelefoneClick(); });
    imgRemoveItem =
        createClickableImage(gbTelefone, QStringLiteral("imgRemoveItem"), QStringLiteral("edit-delete"),
                             QStringLiteral("Remover item"), [this] { imgRemoveItemClick(); });
    // For screen readers each picture says what it does to which list.
    imgAddItem->setAccessibleName(QStringLiteral("Adicionar telefone"));
    imgEditTelefone->setAccessibleName(QStringLiteral("Alterar telefone"));
    imgRemoveItem->setAccessibleName(QStringLiteral("Remover telefone"));
    bt->addWidget(imgAddItem);
    bt->addWidget(imgEditTelefone);
    bt->addWidget(imgRemoveItem);
    bt->addStretch(1);
    lt->addLayout(bt);
    lt->addWidget(grdCart);
    listas->addWidget(gbTelefone, 2);
    // Addresses.
    auto* gbEndereco = new QGroupBox(QStringLiteral(" Endereço "), corpo);
    auto* le = new QVBoxLayout(gbEndereco);
    m_modeloEndereco = new ModeloLista(
        {QStringLiteral("Endereço"), QStringLiteral("Bairro"), QString()},
        [this] { return cdsEndereco.count(); },
        [this](int row, int col) {
            const AddressRow& e = cdsEndereco.rows().at(row);
            return col == 0 ? e.address : col == 1 ? e.districtName : mainMark(e.major);
        },
        this);
    DBGrid1 = CriaGrade(gbEndereco, QStringLiteral("DBGrid1"), m_modeloEndereco);
    DBGrid1->setAccessibleName(QStringLiteral("Endereços"));
    DBGrid1->setColumnWidth(0, 200);
    DBGrid1->setColumnWidth(1, 110);
    auto* be = new QHBoxLayout;
    imgAddEndereco =
        createClickableImage(gbEndereco, QStringLiteral("imgAddEndereco"), QStringLiteral("list-add"),
                             QStringLiteral("Adicionar item"), [this] { imgAddEnderecoClick(); });
    imgEdtEndereco =
        createClickableImage(gbEndereco, QStringLiteral("imgEdtEndereco"), QStringLiteral("document-edit"),
                             QStringLiteral("Alterar item"), [this] { imgEdtEnderecoClick(); });
    imgDelEndereco =
        createClickableImage(gbEndereco, QStringLiteral("imgDelEndereco"), QStringLiteral("edit-delete"),
                             QStringLiteral("Remover item"), [this] { imgDelEnderecoClick(); });
    imgAddEndereco->setAccessibleName(QStringLiteral("Adicionar endereço"));
    imgEdtEndereco->setAccessibleName(QStringLiteral("Alterar endereço"));
    imgDelEndereco->setAccessibleName(QStringLiteral("Remover endereço"));
    be->addWidget(imgAddEndereco);
    be->addWidget(imgEdtEndereco);
    be->addWidget(imgDelEndereco);
    be->addStretch(1);
    le->addLayout(be);
    le->addWidget(DBGrid1);
    listas->addWidget(gbEndereco, 3);
    corpoLayout->addLayout(listas, 1);

    raiz->addWidget(createSaveCancelFooter(this, &pnSalvar, &pnCancelar));
    btSalvar = pnSalvar->bt;
    btSalvar->setText(QStringLiteral(" Salvar (F9)"));
    pnSalvar->setToolTip(QStringLiteral("Salvar (F9)"));
    btCancelar = pnCancelar->bt;

    // The grids follow and move the lists' current rows.
    connect(grdCart->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& i) { cdsTelefone.setCurrent(i.row()); });
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& i) { cdsEndereco.setCurrent(i.row()); });
    connect(btSalvar, &QPushButton::clicked, this, &TfrmCadastroCliente::btSalvarClick);
    connect(btCancelar, &QPushButton::clicked, this, [this] { close(); });
    enterAdvances({edtNome, mmPreferencias});
    chainTabOrder({mmPreferencias, grdCart, DBGrid1, pnSalvar, pnCancelar});
    // Goes through the button rather than the slot, so F9 does nothing while btSalvar is disabled.
    onWindowKey(this, Qt::Key_F9, [this] { btSalvar->click(); });
    // The pictures' actions from the keyboard too, on the list that has it: Insert adds, Enter
    // changes the current row, Delete removes it.
    const auto teclasDaLista = [](QTableView* grade, std::function<void()> add, std::function<void()> replace,
                                  std::function<void()> remove, const QString& oQue) {
        onKey(grade, Qt::Key_Insert, std::move(add));
        onEnter(grade, std::move(replace));
        onKey(grade, Qt::Key_Delete, std::move(remove));
        grade->setAccessibleDescription(
            QStringLiteral("Insert adiciona %1, Enter altera, Delete remove").arg(oQue));
    };
    // The keys call the same handlers as the pictures, so both share the check for a current row
    // and the question before a removal.
    teclasDaLista(
        grdCart, [this] { imgAddItemClick(); }, [this] { imgEditTelefoneClick(); },
        [this] { imgRemoveItemClick(); }, QStringLiteral("um telefone"));
    teclasDaLista(
        DBGrid1, [this] { imgAddEnderecoClick(); }, [this] { imgEdtEnderecoClick(); },
        [this] { imgDelEnderecoClick(); }, QStringLiteral("um endereço"));
    setFixedSize(760, 520);
}

void TfrmCadastroCliente::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focus is set at each showing, after the base class has handled the event, so typing starts
    // in the name.
    edtNome->setFocus();
}

// Expects the entrada's tables to be loaded already. The rows keep the ids they have there, and
// the change flags are not raised, since loading is no edit. Nothing is cleared first, so the
// lists should still be empty.
void TfrmCadastroCliente::CarregaListas() {
    const MemTable& enderecos = FEntrada->enderecos();
    for (int r = 0; r < enderecos.recordCount(); ++r) {
        AddressRow e;
        e.id = enderecos.asInteger(r, QStringLiteral("id"));
        e.address = enderecos.asString(r, QStringLiteral("address"));
        e.districtId = enderecos.asInteger(r, QStringLiteral("district_id"));
        e.districtName = enderecos.asString(r, QStringLiteral("district_name"));
        e.major = enderecos.asString(r, QStringLiteral("major"));
        cdsEndereco.load(e);
    }
    const MemTable& telefones = FEntrada->telefones();
    for (int r = 0; r < telefones.recordCount(); ++r) {
        PhoneRow t;
        t.id = telefones.asInteger(r, QStringLiteral("id"));
        t.telefone = telefones.asString(r, QStringLiteral("phone"));
        t.major = telefones.asString(r, QStringLiteral("major"));
        cdsTelefone.load(t);
    }
    AtualizaGrades();
}

// The models are reset first because a reset drops the selection; then each grid selects its
// list's current row, which reports the same row back to the list through currentRowChanged. A
// list without a current row leaves its grid unselected.
void TfrmCadastroCliente::AtualizaGrades() {
    m_modeloTelefone->recarrega();
    m_modeloEndereco->recarrega();
    if (cdsTelefone.hasCurrent()) {
        grdCart->selectRow(cdsTelefone.current());
    }
    if (cdsEndereco.hasCurrent()) {
        DBGrid1->selectRow(cdsEndereco.current());
    }
}

// The item dialog receives this window and works on its lists, so there is no result to read after
// exec.
void TfrmCadastroCliente::imgAddItemClick() {
    TfrmCadastroClienteTelefone dlg(*this);
    dlg.FModoEdit = false;
    dlg.exec();
}

void TfrmCadastroCliente::imgEditTelefoneClick() {
    if (!cdsTelefone.hasCurrent()) {
        return;
    }
    TfrmCadastroClienteTelefone dlg(*this);
    dlg.FModoEdit = true;
    // Filled before exec; the grid is out of reach while the modal dialog runs, so the row to be
    // changed stays current.
    dlg.edtTelefone->setText(cdsTelefone.currentRow().telefone);
    dlg.exec();
}

// Serves both grids: does nothing without a current row and asks before removing. alterada is
// raised only after the removal, so a refused question leaves the save as it was. The list keeps
// the removed ids, which grava passes on as deletePhone or deleteAddress.
template <typename Linha>
void TfrmCadastroCliente::removeAtual(LocalRowList<Linha>& lista, bool& alterada, const QString& pergunta) {
    if (!lista.hasCurrent()) {
        return;
    }
    if (!Pergunta(this, pergunta)) {
        return;
    }
    lista.remove();
    alterada = true;
    AtualizaGrades();
}

void TfrmCadastroCliente::imgRemoveItemClick() {
    removeAtual(cdsTelefone, FTelefoneEdit, QStringLiteral("Deseja mesmo excluir este telefone?"));
}

void TfrmCadastroCliente::imgAddEnderecoClick() {
    TfrmCadastroEndereco dlg(*this);
    dlg.FModoEdit = false;
    dlg.exec();
}

void TfrmCadastroCliente::imgEdtEnderecoClick() {
    if (!cdsEndereco.hasCurrent()) {
        return;
    }
    TfrmCadastroEndereco dlg(*this);
    dlg.FModoEdit = true;
    dlg.mmEndereco->setPlainText(cdsEndereco.currentRow().address);
    // The district is chosen by its id, not by the name the grid shows.
    dlg.SelecionaBairro(cdsEndereco.currentRow().districtId);
    dlg.exec();
}

void TfrmCadastroCliente::imgDelEnderecoClick() {
    removeAtual(cdsEndereco, FEnderecoEdit, QStringLiteral("Deseja mesmo excluir este endereço?"));
}

void TfrmCadastroCliente::btSalvarClick() {
    const QString nome = trimmedText(edtNome);
    trimmedText(mmPreferencias);
    // The counts come from the local lists, so rows just added count and removed ones do not. One
    // failure is reported at a time, and only a failure of the name moves the focus.
    const CustomerError falha = validateCustomer(nome, cdsTelefone.count(), cdsEndereco.count());
    if (falha != CustomerError::None) {
        ShowMessage(this, failureMessage(falha));
        if (falha == CustomerError::Name) {
            edtNome->setFocus();
        }
        return;
    }
    if (!FModoEdit) {
        Salvar();
    } else {
        Atualizar();
    }
}

void TfrmCadastroCliente::Salvar() {
    grava();
}

void TfrmCadastroCliente::Atualizar() {
    grava();
}

// Serves insert and update, told apart by FModoEdit. It gathers the input on the user-interface
// thread, stores it in the background, reads the customers list back and lets concluiGravacao
// decide by the reply returned.
void TfrmCadastroCliente::grava() {
    // The work function gets this copy because it must not touch widgets, which belong to the
    // user-interface thread.
    CustomerEdit a;
    a.clientId = FModoEdit ? FClienteID : 0;
    a.nome = edtNome->text();
    a.obs = mmPreferencias->toPlainText();
    a.enderecoEdit = FEnderecoEdit;
    a.enderecos = cdsEndereco.rows();
    a.deleteAddress = cdsEndereco.removedIds();
    a.telefoneEdit = FTelefoneEdit;
    a.telefones = cdsTelefone.rows();
    a.deletePhone = cdsTelefone.removedIds();
    const int m = m_queries.merchantId();
    // A new customer's phones and addresses are read back for the order form's lookup.
    const bool detalhes = !FModoEdit && FEntrada->QuerTelefonesEnderecos();
    // Pointers, because [=] would copy the tables themselves if references were captured, and the
    // entrada's own tables are the ones to be loaded.
    MemTable* clientes = &FEntrada->clientes();
    MemTable* telefones = &FEntrada->telefones();
    MemTable* enderecos = &FEntrada->enderecos();
    m_queries.query(this)
        .work([=, this](QueryWorker& w) {
            // The customer with his phones and addresses, whole or not at all.
            int id = 0;
            {
                // The inner block ends the transaction before the reading back starts. An
                // exception from saveCustomer skips the commit and the steps below.
                SqlTransaction tx(w.tables().gateway());
                id = saveCustomer(tx, m, a);
                tx.commit();
            }
            // Registered straight after the commit, so the id is kept even when the reads below
            // fail; concluiGravacao needs it to turn a retry into an update.
            w.AtHandBack([this, id] { FClienteID = id; });
            const SqlReply r = w.InjectSQL(CustomerListingSql(m));
            if (r.hasRows()) {
                w.Load(*clientes, r);
                // Comes after Load because a new customer's id is found only in the freshly read
                // rows.
                w.AtHandBack([clientes, id] { clientes->locate(QStringLiteral("id"), id); });
                if (detalhes) {
                    const SqlReply fones = w.InjectSQL(CustomerPhonesSql(id));
                    const SqlReply ends = w.InjectSQL(CustomerAddressesSql(id));
                    // Both replies are checked before either is loaded, so a missing one leaves
                    // both tables as they were. The reply returned is the one without rows: the
                    // phones' if they have none, otherwise the addresses'.
                    if (!fones.hasRows() || !ends.hasRows())
                        return fones.hasRows() ? ends : fones;
                    w.Load(*telefones, fones);
                    w.Load(*enderecos, ends);
                }
            }
            return r;
        })
        .handBack([this](const SqlReply& reply, QDialog*) { concluiGravacao(reply); })
        .start();
}

void TfrmCadastroCliente::concluiGravacao(const SqlReply& reply) {
    // The entrada hears of success and failure alike, before the dialog closes or shows a message.
    FEntrada->ClienteGravado(!reply.isError());
    if (!reply.isError()) {
        close();
        return;
    }
    // The dialog stays open with what was typed, so the operator can try again. A failed save
    // stored nothing; a new customer stored before the reading back failed is changed by the retry
    // (his phones and addresses are stored as listed), not added twice.
    if (!FModoEdit && FClienteID > 0) {
        // From here on grava sends FClienteID instead of 0: a customer stored as 57 goes out with
        // clientId 57. The flags start again at false and rise when a list is changed afterwards.
        FModoEdit = true;
        FTelefoneEdit = false;
        FEnderecoEdit = false;
    }
    ShowMessage(this, kErroNaConexao);
}

// ---- TfrmItemCliente ----

TfrmItemCliente::TfrmItemCliente(TfrmCadastroCliente& cliente, const QString& caption)
    : QDialog(&cliente), m_cliente(cliente) {
    setWindowTitle(caption);
    // Set before the dialog is shown, since changing the flags of a visible window hides it.
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
}

// Adds the action to the end of the given layout and keeps direct pointers to its picture, label
// and button; it must run before btAdicionar is used.
void TfrmItemCliente::criaAdicionar(QBoxLayout* layout) {
    pnAdicionar = createAction(this, QStringLiteral("Adicionar"), QStringLiteral("Adicionar"),
                               QStringLiteral("list-add"));
    imgAdicionar = pnAdicionar->img;
    lbAdicionar = pnAdicionar->lb;
    btAdicionar = pnAdicionar->bt;
    btAdicionar->setText(QStringLiteral(" Adicionar (F9)"));
    pnAdicionar->setToolTip(QStringLiteral("Adicionar (F9)"));
    layout->addWidget(pnAdicionar, 0, Qt::AlignHCenter);
    connect(btAdicionar, &QPushButton::clicked, this, [this] { btAdicionarClick(); });
    // Clicks the button, so F9 and the mouse take the same path to btAdicionarClick, and neither
    // acts while it is disabled.
    onWindowKey(this, Qt::Key_F9, [this] { btAdicionar->click(); });
}

// Runs the list change passed in as aplica and, only when that returns normally, raises the
// customer's change flag and refreshes his grids. If aplica throws, the flag stays as it was and
// erro is shown.
void TfrmItemCliente::concluiGravacao(const std::function<void()>& aplica, bool& alterada,
                                      const QString& erro) {
    try {
        aplica();
        alterada = true;
        m_cliente.AtualizaGrades();
    } catch (const std::exception&) {
        ShowMessage(this, erro);
    }
    // Reached after success and failure alike, so an item that could not be applied has to be
    // entered again.
    close();
}
