/*
 * Lets the operator search customers, step through the results and hand one of them, with a phone
 * and an address, to whoever opened the window. A search or a change of row runs its queries as
 * background work that fills the tables behind the three grids, and the hand-back then adjusts the
 * controls. FUltimoConsultado holds the customer id whose details were last asked for, so staying
 * on a row starts no new query. Taking a customer goes through clientToTake, then aoTomar, then
 * close; a newly registered customer ends on the same path.
 */
#include "orderdesk/uConsultaCliente.h"

#include "data/uTabelas.h"
#include "registries/CustomersSql.h"
#include "shell/BackgroundQuery.h"
#include "ui/ActionPanel.h"
#include "ui/Grid.h"
#include "ui/Keys.h"
#include "ui/WindowFrame.h"
#include "ui/uMensagem.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kErroAbertura = QStringLiteral("Ocorreu um erro de conexão!");

// The addresses of a customer and, when some came, their phones, into the given tables; the last
// reply decides.
SqlReply CarregaDetalhes(QueryWorker& w, MemTable& enderecos, MemTable& telefones, int clientId) {
    const SqlReply ends = w.InjectSQL(registries::CustomerAddressesSql(clientId));
    // Without address rows the phones are not asked for and neither table is touched. Whether the
    // old details stay or go is left to the hand-back: a search clears them, a change of row keeps
    // them.
    if (!ends.hasRows())
        return ends;
    w.Load(enderecos, ends);
    const SqlReply fones = w.InjectSQL(registries::CustomerPhonesSql(clientId));
    w.Load(telefones, fones);
    return fones;
}

// The customers of reply, then the first one's addresses and phones.
SqlReply CarregaClientes(QueryWorker& w, const SqlReply& clientes, MemTable& tabela, MemTable& enderecos,
                         MemTable& telefones) {
    if (!clientes.hasRows())
        return clientes;
    w.Load(tabela, clientes);
    // The details belong to the first row of the reply. Since their reply is the one returned,
    // hasRows() on the result means that customers, addresses and phones all came.
    return CarregaDetalhes(w, enderecos, telefones, JsonInt(clientes.rows()[0], "id"));
}

bool EhEnter(const QKeyEvent* e) {
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// The model is a child of the grid and goes with it, but it refers to table, which has to outlive
// the grid's use of it.
QTableView* CriaGrade(QWidget* parent, const QString& name, MemTable& table,
                      std::vector<ui::GridColumn> colunas) {
    auto* grade = new QTableView(parent);
    grade->setObjectName(name);
    auto* model = new ui::GridColumns(table, std::move(colunas), {}, grade);
    ui::setUpGrid(grade, model, table);
    grade->horizontalHeader()->setStretchLastSection(true);
    return grade;
}

} // namespace

// The three tables are created in the initializer list because the grids built in the body bind to
// them at once.
TfrmConsultaCliente::TfrmConsultaCliente(BackgroundQueries& queries, QWidget* parent)
    : QDialog(parent), m_queries(queries), m_client(NovaTabela(QStringLiteral("mt_client"))),
      m_address(NovaTabela(QStringLiteral("mt_client_address"))),
      m_phone(NovaTabela(QStringLiteral("mt_client_phone"))) {
    setObjectName(QStringLiteral("frmConsultaCliente"));
    setWindowTitle(QStringLiteral("Procurar clientes"));
    QFrame* pnTopo = nullptr;
    QLabel* lbTitulo = nullptr;
    QVBoxLayout* raiz = ui::createWindowFrame(this, QStringLiteral("Procurar clientes"),
                                              QStringLiteral("imgVoltar"), &pnTopo, &lbTitulo, &imgVoltar);

    auto* corpo = new QWidget(this);
    auto* corpoLayout = new QVBoxLayout(corpo);
    corpoLayout->setContentsMargins(14, 10, 14, 10);
    raiz->addWidget(corpo, 1);

    auto* busca = new QHBoxLayout;
    edtBusca = new QLineEdit(corpo);
    edtBusca->setObjectName(QStringLiteral("edtBusca"));
    const QString dica = QStringLiteral(
        "Digite o local, rua, número, bairro, complemento, referência, telefone ou nome do cliente");
    edtBusca->setPlaceholderText(dica);
    edtBusca->setToolTip(dica);
    edtBusca->setAccessibleName(QStringLiteral("Buscar"));
    pnBuscar = ui::createAction(corpo, QStringLiteral("Buscar"), QStringLiteral("Buscar"),
                                QStringLiteral("system-search"));
    imgBuscar = pnBuscar->img;
    lbBuscar = pnBuscar->lb;
    btBuscar = pnBuscar->bt;
    busca->addWidget(edtBusca, 1);
    busca->addWidget(pnBuscar);
    corpoLayout->addLayout(busca);

    auto* listas = new QHBoxLayout;
    grdListaClientes = CriaGrade(corpo, QStringLiteral("grdListaClientes"), *m_client,
                                 {{QStringLiteral("name"), QStringLiteral("Nome"),
                                   Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignLeft | Qt::AlignVCenter, 260},
                                  {QStringLiteral("obs"), QStringLiteral("Observações")}});
    grdListaClientes->setAccessibleName(QStringLiteral("Clientes"));
    listas->addWidget(grdListaClientes, 3);
    auto* detalhes = new QVBoxLayout;
    grdTelefone = CriaGrade(corpo, QStringLiteral("grdTelefone"), *m_phone,
                            {{QStringLiteral("phone"), QStringLiteral("Telefone")}});
    grdTelefone->setAccessibleName(QStringLiteral("Telefone"));
    grdEndereco = CriaGrade(corpo, QStringLiteral("grdEndereco"), *m_address,
                            {{QStringLiteral("address"), QStringLiteral("Endereço"),
                              Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignLeft | Qt::AlignVCenter, 240},
                             {QStringLiteral("district_name"), QStringLiteral("Bairro")}});
    grdEndereco->setAccessibleName(QStringLiteral("Endereço"));
    detalhes->addWidget(grdTelefone, 1);
    detalhes->addWidget(grdEndereco, 2);
    listas->addLayout(detalhes, 3);
    corpoLayout->addLayout(listas, 1);

    lbResult = new QLabel(QStringLiteral("Nenhum registro encontrado"), corpo);
    lbResult->setObjectName(QStringLiteral("lbResult"));
    lbResult->setAlignment(Qt::AlignCenter);
    lbAtalhoCliente = new QLabel(QStringLiteral("Criar um novo registro"), corpo);
    lbAtalhoCliente->setObjectName(QStringLiteral("lbAtalhoCliente"));
    lbAtalhoCliente->setAlignment(Qt::AlignCenter);
    lbAtalhoCliente->setCursor(Qt::PointingHandCursor);
    lbAtalhoCliente->setStyleSheet(QStringLiteral("color: #1f6fb2; text-decoration: underline;"));
    lbAtalhoCliente->setAccessibleName(QStringLiteral("Criar um novo registro"));
    lbAtalhoCliente->setFocusPolicy(Qt::StrongFocus);
    corpoLayout->addWidget(lbResult);
    corpoLayout->addWidget(lbAtalhoCliente);
    corpoLayout->addStretch(0);

    QHBoxLayout* barra = nullptr;
    raiz->addWidget(ui::createFooter(this, &barra));
    pnAdicionar = ui::createAction(this, QStringLiteral("Adicionar"), QStringLiteral("Adicionar"),
                                   QStringLiteral("object-select"));
    imgAdicionar = pnAdicionar->img;
    lbAdicionar = pnAdicionar->lb;
    btAdicionar = pnAdicionar->bt;
    btAdicionar->setText(QStringLiteral("  Confirmar (F9)"));
    pnAdicionar->setToolTip(QStringLiteral("Confirmar (F9)"));
    barra->addStretch(1);
    barra->addWidget(pnAdicionar);

    connect(btBuscar, &QPushButton::clicked, this, &TfrmConsultaCliente::btBuscarClick);
    connect(btAdicionar, &QPushButton::clicked, this, &TfrmConsultaCliente::btAdicionarClick);
    connect(grdListaClientes, &QTableView::clicked, this, &TfrmConsultaCliente::grdListaClientesCellClick);
    ui::onEnter(edtBusca, [this] { btBuscarClick(); });
    ui::onClick(lbAtalhoCliente, [this] { lbAtalhoClienteClick(); });
    ui::onEnter(lbAtalhoCliente, [this] { lbAtalhoClienteClick(); });
    // F9 calls the handler directly, not through the button, so the handler itself has to check
    // whether confirming is enabled.
    ui::onWindowKey(this, Qt::Key_F9, [this] { btAdicionarClick(); });
    // All three grids share one filter, so Enter takes the customer from whichever list has the
    // focus.
    for (QTableView* grade : {grdListaClientes, grdTelefone, grdEndereco})
        grade->installEventFilter(this);
    ui::chainTabOrder(
        {edtBusca, pnBuscar, grdListaClientes, grdTelefone, grdEndereco, lbAtalhoCliente, pnAdicionar});
    resize(900, 560);
}

TfrmConsultaCliente::~TfrmConsultaCliente() = default;

// The opposite of NotExistsDados; the two must switch the same controls, or a leftover from the
// previous search stays on screen.
void TfrmConsultaCliente::ExistsDados() {
    lbResult->hide();
    lbAtalhoCliente->hide();
    pnAdicionar->setEnabled(true);
    grdListaClientes->show();
    grdTelefone->show();
    grdEndereco->show();
}

// Disabling pnAdicionar does more than grey the button: btAdicionarClick reads that state, so F9
// is blocked too while there is nothing to take.
void TfrmConsultaCliente::NotExistsDados() {
    grdListaClientes->hide();
    grdTelefone->hide();
    grdEndereco->hide();
    pnAdicionar->setEnabled(false);
    lbResult->show();
    lbAtalhoCliente->show();
}

void TfrmConsultaCliente::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TfrmConsultaCliente::FormShow() {
    // The opening query may have filled the tables before the window is shown. Recording the
    // current customer here keeps a first click on that row from loading the same details again; 0
    // stands for no customer.
    FUltimoConsultado = m_client->currentRow() >= 0 ? m_client->asInteger(QStringLiteral("id")) : 0;
    edtBusca->setFocus();
}

bool TfrmConsultaCliente::eventFilter(QObject* watched, QEvent* event) {
    // Enter is consumed here, so the grid does not also act on it.
    if (event->type() == QEvent::KeyPress && EhEnter(static_cast<QKeyEvent*>(event))) {
        btAdicionarClick();
        return true;
    }
    // The release is used because by then the grid has already handled the press and moved its
    // current row. Releases in the phone or address grid end up here too, but the customer is
    // unchanged and MaisInfoCliente returns early. The release of Enter is left out, as its press
    // already tried to take the customer.
    if (event->type() == QEvent::KeyRelease && !EhEnter(static_cast<QKeyEvent*>(event)))
        MaisInfoCliente();
    return QDialog::eventFilter(watched, event);
}

// Resetting the id along with the tables matters: otherwise a click on the customer last asked for
// would count as already loaded and leave the details empty.
void TfrmConsultaCliente::limpaDetalhes() {
    m_address->clear();
    m_phone->clear();
    FUltimoConsultado = 0;
}

void TfrmConsultaCliente::btBuscarClick() {
    const QString sql = registries::CustomerLookupAllSql(m_queries.merchantId(), edtBusca->text());
    // The search text and the table pointers are taken before the work starts, so the work itself
    // touches no control.
    MemTable* clientes = m_client.get();
    MemTable* enderecos = m_address.get();
    MemTable* telefones = m_phone.get();
    m_queries.query(this)
        .latestFor(this)
        .work([=](QueryWorker& w) {
            const SqlReply r = w.InjectSQL(sql);
            // A search that finds nobody empties the customer list, but only at the hand-back and
            // not within the work. An error does not come this way and leaves the list as it was.
            if (r.isNone())
                w.AtHandBack([clientes] { clientes->clear(); });
            return CarregaClientes(w, r, *clientes, *enderecos, *telefones);
        })
        .handBack([this](const SqlReply& reply, QDialog*) {
            activateWindow(); // the keyboard back from the waiting window
            // After an error the details are cleared and the id reset, so choosing any customer
            // still listed asks for the details again.
            if (reply.isError()) {
                limpaDetalhes();
                ShowMessage(this, kErroConexao);
                return;
            }
            if (reply.isNone()) {
                limpaDetalhes();
                NotExistsDados();
                return;
            }
            // The work fetched the details of the first row found, so this relies on the table
            // standing on that row after the load.
            FUltimoConsultado = m_client->asInteger(QStringLiteral("id"));
            ExistsDados();
            grdListaClientes->setFocus();
        })
        .start();
}

void TfrmConsultaCliente::grdListaClientesCellClick() {
    MaisInfoCliente();
}

void TfrmConsultaCliente::MaisInfoCliente() {
    if (m_client->currentRow() < 0)
        return;
    const int atual = m_client->asInteger(QStringLiteral("id"));
    // With 12 last asked for, a key released on row 12 ends here, while moving to customer 15
    // starts a load.
    if (atual == FUltimoConsultado)
        return;
    MemTable* enderecos = m_address.get();
    MemTable* telefones = m_phone.get();
    // The id is captured as it was when the load began, because the current row may move before
    // the reply is handed back.
    m_queries.query(this)
        .latestFor(this)
        .work([=](QueryWorker& w) { return CarregaDetalhes(w, *enderecos, *telefones, atual); })
        .handBack([this, atual](const SqlReply& reply, QDialog*) {
            activateWindow();
            // The grids keep what they had; a take-over refuses rows of another customer.
            if (!reply.hasRows())
                ShowMessage(this, QStringLiteral("Erro"));
            // Set after a failed load as well, so further keys on this row do not repeat the query
            // and its message. Moving to another customer and back asks again.
            FUltimoConsultado = atual;
        })
        .start();
}

void TfrmConsultaCliente::btAdicionarClick() {
    if (!pnAdicionar->isEnabled() || !isEnabled())
        return;
    // The result holds either the text of a refusal, shown with the window left open so that
    // another row can be chosen, or the customer to take.
    const auto tomada = clientToTake(*m_client, *m_address, *m_phone);
    if (const QString* recusa = std::get_if<QString>(&tomada)) {
        ShowMessage(this, *recusa);
        return;
    }
    toma(std::get<ChosenClient>(tomada));
}

void TfrmConsultaCliente::toma(const ChosenClient& c) {
    // The receiver is called before the window closes, and having none is allowed.
    if (aoTomar)
        aoTomar(c);
    close();
}

void TfrmConsultaCliente::lbAtalhoClienteClick() {
    if (!cadastraNovo)
        return;
    // The registration reports back later, when this window may already be gone; the guarded
    // pointer turns null in that case and the report is dropped.
    QPointer<TfrmConsultaCliente> consulta(this);
    cadastraNovo(this, [consulta](int clientId, const MemTable& clientes, const MemTable& enderecos,
                                  const MemTable& telefones) {
        if (!consulta)
            return;
        // The new customer current among the registration's customers, with his phones and
        // addresses as stored.
        const auto tomada = clientToTake(clientes, enderecos, telefones);
        const ChosenClient* c = std::get_if<ChosenClient>(&tomada);
        // The id must match as well, so that another customer standing current in the
        // registration's table is not taken in place of the new one.
        if (!c || c->clientId != clientId) {
            ShowMessage(consulta, kNoPhoneOrAddress);
            return;
        }
        consulta->ExistsDados();
        consulta->toma(*c);
    });
}

void TfrmConsultaCliente::imgVoltarClick() {
    close();
}

// Creates the window first, because its own tables receive the opening query, and shows it only
// through opens(). Both callbacks are set before the start, so they are in place by the time the
// operator can act.
void AbreConsultaCliente(BackgroundQueries& queries, QWidget* formPedido,
                         std::function<void(const ChosenClient&)> aoTomar, CadastroClienteNovo cadastraNovo) {
    auto* tela = new TfrmConsultaCliente(queries, formPedido);
    tela->aoTomar = std::move(aoTomar);
    tela->cadastraNovo = std::move(cadastraNovo);
    const QString sql = ClientQuerySql(queries.merchantId());
    MemTable* clientes = &tela->mt_client();
    MemTable* enderecos = &tela->mt_client_address();
    MemTable* telefones = &tela->mt_client_phone();
    const bool iniciada =
        queries.query(formPedido)
            .connectionError(kErroAbertura)
            .work([=](QueryWorker& w) {
                return CarregaClientes(w, w.InjectSQL(sql), *clientes, *enderecos, *telefones);
            })
            .opens([tela] { return tela; })
            .start();
    // When the query was not started, opens() will not hand the window over, so it is deleted here
    // instead of lingering unseen as a child of the order form.
    if (!iniciada)
        delete tela;
}
