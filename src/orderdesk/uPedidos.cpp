/*
 * Runs the live order list: the filter controls become an SQL text, a background worker fetches
 * the rows into m_order, and the grid shows that table. Manual searches, the automatic refresh and
 * status changes share m_order as their latestFor key, so a newer one takes over from an older. A
 * one-second timer drives m_contagem; it is stopped before a refresh or before an order form opens
 * and has to be started again afterwards. AbrePedidos fills the tables before the panel is first
 * shown, and opening an order is left to whoever connects to the panel's signals.
 */
#include "orderdesk/uPedidos.h"

#include "data/uFormat.h"
#include "data/uTabelas.h"
#include "orderdesk/OrderAlertSound.h"
#include "orders/OrderStorage.h"
#include "print/ImprimePedido.h"
#include "print/uPerguntaQtdPrint.h"
#include "shell/BackgroundQuery.h"
#include "shell/Sessao.h"
#include "ui/ActionPanel.h"
#include "ui/Grid.h"
#include "ui/Keys.h"
#include "ui/uMensagem.h"
#include "whatsapp/Messenger.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMetaMethod>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QShowEvent>
#include <QTableView>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// The first entries of the three filter lists, meaning no restriction. Escolha goes by position
// and not by these texts, so they have to stay at index 0.
const QString kTodosBairros = QStringLiteral("Todos os bairros");
const QString kAllPayments = QStringLiteral("Todos os pagamentos");
const QString kTodosAtendentes = QStringLiteral("Todos os atendentes");
const QString kTitulo = QStringLiteral("Painel de Pedidos");

// The text of a drop-down list's selection, empty for its first item ("Todos os ...").
QString Escolha(const QComboBox* cb) {
    return cb->currentIndex() > 0 ? cb->currentText() : QString();
}

void Preenche(QComboBox* cb, const QString& todos, const QStringList& nomes) {
    const QSignalBlocker bloqueio(cb);
    cb->clear();
    cb->addItem(todos);
    cb->addItems(nomes);
    cb->setCurrentIndex(0);
}

QGroupBox* Caixa(QWidget* parent, const char* name, const QString& title) {
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

// A radio button or check box with its caption as a separate clickable label.
void Linha(QGridLayout* grid, int row, int col, QAbstractButton* b, QLabel* l) {
    // The button is built without text, so a screen reader gets the label's.
    b->setAccessibleName(l->text());
    // A pair takes two grid columns: col 0 uses grid columns 0 and 1, col 1 uses 2 and 3.
    grid->addWidget(b, row, col * 2);
    grid->addWidget(l, row, col * 2 + 1);
}

QLabel* Rotulo(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

QRadioButton* Radio(QWidget* parent, const char* name) {
    auto* r = new QRadioButton(parent);
    r->setObjectName(QString::fromLatin1(name));
    return r;
}

// A status filter's check box, checked.
QCheckBox* Marcada(QWidget* parent, const char* name) {
    auto* c = new QCheckBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(true);
    return c;
}

QStringList Nomes(const MemTable& t) {
    QStringList nomes;
    for (int r = 0; r < t.recordCount(); ++r)
        nomes << t.asString(r, QStringLiteral("name"));
    return nomes;
}

} // namespace

TfrmPedidos::TfrmPedidos(BackgroundQueries& queries, Messenger& messenger, QWidget* parent)
    : QDialog(parent), m_queries(queries), m_sessao(queries.sessao()), m_messenger(messenger),
      m_order(NovaTabela(QStringLiteral("mt_order"))), m_payment(NovaTabela(QStringLiteral("mt_payment"))),
      m_district(NovaTabela(QStringLiteral("mt_district"))) {
    setObjectName(QStringLiteral("frmPedidos"));
    setWindowTitle(titulo());
    setAccessibleName(kTitulo);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setMinimumSize(990, 520);
    // criaMenu attaches itself to grdPedidos, which criaControles makes, so the order of these two
    // calls is fixed.
    criaControles();
    criaMenu();

    // Created here but not started; FormShow does that, so no time is counted before the panel is
    // on screen.
    tmAutoBuscaPedido = new QTimer(this);
    tmAutoBuscaPedido->setObjectName(QStringLiteral("tmAutoBuscaPedido"));
    tmAutoBuscaPedido->setInterval(1000);
    connect(tmAutoBuscaPedido, &QTimer::timeout, this, &TfrmPedidos::tmAutoBuscaPedidoTimer);

    // F2 and F3 anywhere in the panel (KeyPreview).
    ui::onWindowKey(this, Qt::Key_F2, [this] { btNovo->click(); });
    // Goes through the button, so the key takes the same path as a mouse click; the test keeps it
    // silent while there is no order to see.
    ui::onWindowKey(this, Qt::Key_F3, [this] {
        if (pnVer->isEnabled())
            btVer->click();
    });
}

TfrmPedidos::~TfrmPedidos() = default;

void TfrmPedidos::criaControles() {
    setStyleSheet(QStringLiteral("#frmPedidos { background: #f4f6f8; }"
                                 "#pnTopo { background: #ffffff; border-bottom: 1px solid #d5dbe1; }"));
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    raiz->addWidget(criaTopo());
    raiz->addLayout(criaFiltros());
    // The starting choices were set while nothing was connected yet, so building the panel starts
    // no search. Connecting earlier would let those defaults run searches before the grid exists.
    ligaFiltros();

    // ---- status text (a refresh that failed, a notice sent) ----
    lbAviso = new QLabel(this);
    lbAviso->setObjectName(QStringLiteral("lbAviso"));
    lbAviso->setStyleSheet(QStringLiteral("color: #a94400; padding: 2px 14px;"));
    lbAviso->hide();
    raiz->addWidget(lbAviso);

    raiz->addLayout(criaGrade(), 1);
    raiz->addLayout(criaRodape());

    // "Nenhum registro encontrado", over the window's middle in place of the grid.
    lbResult = new QLabel(QStringLiteral("Nenhum registro encontrado"), this);
    lbResult->setObjectName(QStringLiteral("lbResult"));
    QFont fr = lbResult->font();
    fr.setPointSize(fr.pointSize() + 10);
    fr.setBold(true);
    lbResult->setFont(fr);
    lbResult->setStyleSheet(QStringLiteral("color: #8a949c;"));
    // The label is in no layout, so it gets its size here and its place from FormResize.
    lbResult->adjustSize();
    lbResult->hide();
}

// ---- top bar: Novo, Ver, the countdown ----
QWidget* TfrmPedidos::criaTopo() {
    pnTopo = new QFrame(this);
    pnTopo->setObjectName(QStringLiteral("pnTopo"));
    pnTopo->setAttribute(Qt::WA_StyledBackground);
    auto* topo = new QHBoxLayout(pnTopo);
    topo->setContentsMargins(14, 8, 25, 8);
    pnNovo = new ActionPanel(QStringLiteral("pnNovo"), QStringLiteral("imgNovo"), QStringLiteral("lbNovo"),
                             QStringLiteral("btNovo"), QStringLiteral("F2 - Novo"),
                             QStringLiteral("list-add"), ActionPanel::Shape::Button, pnTopo);
    pnVer = new ActionPanel(QStringLiteral("pnVer"), QStringLiteral("imgVer"), QStringLiteral("lbVer"),
                            QStringLiteral("btVer"), QStringLiteral("F3 - Ver"), QStringLiteral("edit-find"),
                            ActionPanel::Shape::Button, pnTopo);
    // In a dialog a push button is auto-default, and Enter pressed in a filter could then click
    // one of these.
    for (ActionPanel* p : {pnNovo, pnVer})
        p->bt->setAutoDefault(false);
    imgNovo = pnNovo->img;
    lbNovo = pnNovo->lb;
    btNovo = pnNovo->bt;
    imgVer = pnVer->img;
    lbVer = pnVer->lb;
    btVer = pnVer->bt;
    pnNovo->setAccessibleName(QStringLiteral("F2 - Novo"));
    pnVer->setAccessibleName(QStringLiteral("F3 - Ver"));
    connect(btNovo, &QPushButton::clicked, this, &TfrmPedidos::btNovoClick);
    connect(btVer, &QPushButton::clicked, this, &TfrmPedidos::btVerClick);
    lbBuscaPedidos = new QLabel(m_contagem.caption(), pnTopo);
    lbBuscaPedidos->setObjectName(QStringLiteral("lbBuscaPedidos"));
    lbBuscaPedidos->setStyleSheet(QStringLiteral("color: #5d6b78;"));
    topo->addWidget(pnNovo);
    topo->addWidget(pnVer);
    topo->addStretch(1);
    topo->addWidget(lbBuscaPedidos);
    return pnTopo;
}

// ---- filters: period, statuses, delivery type, district / payment / attendant ----
QHBoxLayout* TfrmPedidos::criaFiltros() {
    auto* filtros = new QHBoxLayout;
    filtros->setContentsMargins(14, 8, 14, 4);
    filtros->addWidget(criaFiltroPeriodo());
    filtros->addWidget(criaFiltroStatus());
    filtros->addWidget(criaFiltroTipo());
    filtros->addWidget(criaFiltroListas());
    filtros->addStretch(1);
    return filtros;
}

QGroupBox* TfrmPedidos::criaFiltroPeriodo() {
    gbFiltro = Caixa(this, "gbFiltro", QStringLiteral("Data/Hora"));
    auto* gFiltro = new QGridLayout(gbFiltro);
    rbHoje = Radio(gbFiltro, "rbHoje");
    rb12h = Radio(gbFiltro, "rb12h");
    rb24h = Radio(gbFiltro, "rb24h");
    Label13 = Rotulo(gbFiltro, "Label13", QStringLiteral("Hoje"));
    Label11 = Rotulo(gbFiltro, "Label11", QStringLiteral("12h"));
    Label12 = Rotulo(gbFiltro, "Label12", QStringLiteral("24h"));
    Linha(gFiltro, 0, 0, rbHoje, Label13);
    Linha(gFiltro, 1, 0, rb12h, Label11);
    Linha(gFiltro, 2, 0, rb24h, Label12);
    rbHoje->setChecked(true);
    // The ids are the enum values, which lets FiltroAtual cast checkedId() straight back. One
    // button is checked from the start, so the id is not the -1 that a group without a choice
    // returns.
    m_periodo = new QButtonGroup(this);
    m_periodo->addButton(rbHoje, int(OrderPeriod::Today));
    m_periodo->addButton(rb12h, int(OrderPeriod::Last12h));
    m_periodo->addButton(rb24h, int(OrderPeriod::Last24h));
    return gbFiltro;
}

QGroupBox* TfrmPedidos::criaFiltroStatus() {
    gbExibir = Caixa(this, "gbExibir", QStringLiteral("Status"));
    auto* gExibir = new QGridLayout(gbExibir);
    // The context menu offers seven statuses and this filter five: Pendente and Cancelado pelo
    // cliente have no box of their own here.
    cbEmPreparo = Marcada(gbExibir, "cbEmPreparo");
    cbPronto = Marcada(gbExibir, "cbPronto");
    cbSaiuEntrega = Marcada(gbExibir, "cbSaiuEntrega");
    cbEntregue = Marcada(gbExibir, "cbEntregue");
    cbCancelado = Marcada(gbExibir, "cbCancelado");
    Label3 = Rotulo(gbExibir, "Label3", kStatusEmPreparo);
    Label4 = Rotulo(gbExibir, "Label4", kStatusPronto);
    Label5 = Rotulo(gbExibir, "Label5", kStatusSaiuParaEntrega);
    Label6 = Rotulo(gbExibir, "Label6", kStatusEntregue);
    Label7 = Rotulo(gbExibir, "Label7", kStatusCancelado);
    Linha(gExibir, 0, 0, cbEmPreparo, Label3);
    Linha(gExibir, 1, 0, cbPronto, Label4);
    Linha(gExibir, 2, 0, cbSaiuEntrega, Label5);
    Linha(gExibir, 0, 1, cbEntregue, Label6);
    Linha(gExibir, 1, 1, cbCancelado, Label7);
    return gbExibir;
}

QGroupBox* TfrmPedidos::criaFiltroTipo() {
    gbOrganizar = Caixa(this, "gbOrganizar", QStringLiteral("Tipo saída"));
    auto* gOrganizar = new QGridLayout(gbOrganizar);
    rbSaidaTodos = Radio(gbOrganizar, "rbSaidaTodos");
    rbEntrega = Radio(gbOrganizar, "rbEntrega");
    rbRetirada = Radio(gbOrganizar, "rbRetirada");
    rbMesa = Radio(gbOrganizar, "rbMesa");
    Label16 = Rotulo(gbOrganizar, "Label16", QStringLiteral("Todos"));
    Label8 = Rotulo(gbOrganizar, "Label8", QStringLiteral("Entrega"));
    Label9 = Rotulo(gbOrganizar, "Label9", QStringLiteral("Retirada"));
    Label14 = Rotulo(gbOrganizar, "Label14", QStringLiteral("Mesa"));
    Linha(gOrganizar, 0, 0, rbSaidaTodos, Label16);
    Linha(gOrganizar, 1, 0, rbEntrega, Label8);
    Linha(gOrganizar, 0, 1, rbRetirada, Label9);
    Linha(gOrganizar, 1, 1, rbMesa, Label14);
    rbSaidaTodos->setChecked(true);
    m_tipo = new QButtonGroup(this);
    m_tipo->addButton(rbSaidaTodos, int(DeliveryTypeFilter::All));
    m_tipo->addButton(rbEntrega, int(DeliveryTypeFilter::Delivery));
    m_tipo->addButton(rbRetirada, int(DeliveryTypeFilter::Pickup));
    m_tipo->addButton(rbMesa, int(DeliveryTypeFilter::Table));
    return gbOrganizar;
}

QGroupBox* TfrmPedidos::criaFiltroListas() {
    GroupBox1 = Caixa(this, "GroupBox1", QStringLiteral("Bairro / Pagamento / Atendente"));
    auto* gLista = new QVBoxLayout(GroupBox1);
    // Named by what they filter; the item chosen is their value.
    auto lista = [this](const char* name, const QString& todos, const QString& filtro) {
        auto* cb = new QComboBox(GroupBox1);
        cb->setObjectName(QString::fromLatin1(name));
        ui::findAsYouType(cb);
        cb->setEditable(false);
        cb->addItem(todos);
        cb->setAccessibleName(filtro);
        cb->setMinimumWidth(220);
        return cb;
    };
    cbBairros = lista("cbBairros", kTodosBairros, QStringLiteral("Bairro"));
    cbPagamento = lista("cbPagamento", kAllPayments, QStringLiteral("Pagamento"));
    cbAtendente = lista("cbAtendente", kTodosAtendentes, QStringLiteral("Atendente"));
    gLista->addWidget(cbBairros);
    gLista->addWidget(cbPagamento);
    gLista->addWidget(cbAtendente);
    return GroupBox1;
}

void TfrmPedidos::ligaFiltros() {
    // Every filter runs one search: a label click selects or toggles its button, whose own change
    // runs it; a click on a radio button already selected changes nothing.
    connect(m_periodo, &QButtonGroup::idToggled, this, [this](int, bool on) {
        // Going from 12h to 24h raises the signal twice, off for the one and on for the other;
        // taking just the second gives one search.
        if (on)
            cbEmPreparoClick();
    });
    connect(m_tipo, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            cbEmPreparoClick();
    });
    for (QCheckBox* cb : {cbEmPreparo, cbPronto, cbSaiuEntrega, cbEntregue, cbCancelado})
        connect(cb, &QCheckBox::toggled, this, &TfrmPedidos::cbEmPreparoClick);
    for (QComboBox* cb : {cbBairros, cbPagamento, cbAtendente}) // cbBairrosChange ...
        connect(cb, &QComboBox::currentIndexChanged, this, &TfrmPedidos::cbEmPreparoClick);
    ui::onClick(Label13, [this] { rbHoje->setChecked(true); });
    ui::onClick(Label11, [this] { rb12h->setChecked(true); });
    ui::onClick(Label12, [this] { rb24h->setChecked(true); });
    ui::onClick(Label16, [this] { rbSaidaTodos->setChecked(true); });
    ui::onClick(Label8, [this] { rbEntrega->setChecked(true); });
    ui::onClick(Label9, [this] { rbRetirada->setChecked(true); });
    ui::onClick(Label14, [this] { rbMesa->setChecked(true); });
    const std::pair<QLabel*, QCheckBox*> toggles[] = {
        {Label3, cbEmPreparo}, {Label4, cbPronto}, {Label5, cbSaiuEntrega}, {Label6, cbEntregue}, {Label7, cbCancelado}};
    for (const auto& [label, box] : toggles) {
        // The handler runs long after this loop and its array are gone, so it holds a copy of the
        // pointer.
        QCheckBox* b = box;
        ui::onClick(label, [b] { b->toggle(); });
    }
}

// ---- the grid ----
QHBoxLayout* TfrmPedidos::criaGrade() {
    grdPedidos = new QTableView(this);
    grdPedidos->setObjectName(QStringLiteral("grdPedidos"));
    grdPedidos->setAccessibleName(kTitulo);
    const Qt::Alignment esquerda = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment direita = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment centro = Qt::AlignCenter;
    // A column is given by its field, caption, two alignments and width, in the order shown. The
    // function after them colours cells: the status gets its own colour, while other fields get an
    // invalid QColor, that is, none.
    m_model = new ui::GridColumns(
        *m_order,
        {
            {QStringLiteral("id"), QStringLiteral("Pedido Nº"), esquerda, esquerda, 65},
            {QStringLiteral("imp_cliente"), QStringLiteral("Nome"), esquerda, esquerda, 244},
            {QStringLiteral("imp_bairro"), QStringLiteral("Bairro"), esquerda, esquerda, 196},
            {QStringLiteral("imp_telefone"), QStringLiteral("Telefone"), esquerda, esquerda, 124},
            {QStringLiteral("tipo_saida"), QStringLiteral("Tipo"), esquerda, esquerda, 79},
            {QStringLiteral("input_type"), QStringLiteral("Entrada"), esquerda, esquerda, 141},
            {QStringLiteral("valor_total"), QStringLiteral("Total"), direita, direita, 96},
            {QStringLiteral("payment_name"), QStringLiteral("Pagamento"), esquerda, esquerda, 140},
            {QStringLiteral("status"), QStringLiteral("Status"), centro, centro, 130},
        },
        [](const MemTable& t, int row, const QString& field) {
            return field == QLatin1String("status") ? statusGridColor(t.asString(row, field)) : QColor();
        },
        this);
    ui::setUpGrid(grdPedidos, m_model, *m_order);
    grdPedidos->horizontalHeader()->setStretchLastSection(false);
    // The longest status whole, where the grid's font is wider than the 130 pixels allow.
    const int colunaStatus = m_model->columnOf(QStringLiteral("status"));
    // Takes the wider of the two: a text that needs 150 pixels widens the column from 130 to 150,
    // one that needs 110 leaves it at 130.
    grdPedidos->setColumnWidth(colunaStatus,
                               std::max(grdPedidos->columnWidth(colunaStatus),
                                        ui::textWidthIn(grdPedidos, kStatusCanceladoPeloCliente)));
    // The slot is called directly and not through the button, so the state of pnVer has to be
    // tested here.
    connect(grdPedidos, &QAbstractItemView::doubleClicked, this, [this] { // grdPedidosDblClick
        if (pnVer->isEnabled())
            btVerClick();
    });
    auto* corpo = new QHBoxLayout;
    corpo->setContentsMargins(14, 4, 14, 4);
    corpo->addWidget(grdPedidos);
    return corpo;
}

// ---- the count under the grid ----
QHBoxLayout* TfrmPedidos::criaRodape() {
    auto* rodape = new QHBoxLayout;
    rodape->setContentsMargins(14, 4, 25, 45 - 24);
    lbNumPedidos = new QLabel(QStringLiteral("Pedidos: 0"), this);
    lbNumPedidos->setObjectName(QStringLiteral("lbNumPedidos"));
    QFont fn = lbNumPedidos->font();
    fn.setBold(true);
    lbNumPedidos->setFont(fn);
    rodape->addStretch(1);
    rodape->addWidget(lbNumPedidos);
    return rodape;
}

// Builds two submenus over the same change of status, differing in the notificar flag they pass to
// menuStatus. Pendente and Cancelado pelo cliente stand in the first alone, so there is no
// notifying entry for them. grdPedidos must exist already.
void TfrmPedidos::criaMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Mudarstatus1 = PopupMenu1->addMenu(QStringLiteral("Mudar status"));
    Mudarstatus1->setObjectName(QStringLiteral("Mudarstatus1"));
    Mudarstatusenotificar1 = PopupMenu1->addMenu(QStringLiteral("Mudar status e notificar"));
    Mudarstatusenotificar1->setObjectName(QStringLiteral("Mudarstatusenotificar1"));
    auto item = [this](QMenu* menu, const char* name, const QString& status, bool notificar) {
        // The action's text is the status itself, the same string that menuStatus compares with
        // the row and passes on for the change.
        QAction* a = menu->addAction(status);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, status, notificar] { menuStatus(status, notificar); });
        return a;
    };
    Pendente1 = item(Mudarstatus1, "Pendente1", kStatusPendente, false);
    Empreparo1 = item(Mudarstatus1, "Empreparo1", kStatusEmPreparo, false);
    Pronto1 = item(Mudarstatus1, "Pronto1", kStatusPronto, false);
    Saiuparaentrega1 = item(Mudarstatus1, "Saiuparaentrega1", kStatusSaiuParaEntrega, false);
    Entregue1 = item(Mudarstatus1, "Entregue1", kStatusEntregue, false);
    Cancelado1 = item(Mudarstatus1, "Cancelado1", kStatusCancelado, false);
    Canceladopelocliente1 = item(Mudarstatus1, "Canceladopelocliente1", kStatusCanceladoPeloCliente, false);
    Empreparo2 = item(Mudarstatusenotificar1, "Empreparo2", kStatusEmPreparo, true);
    Pronto2 = item(Mudarstatusenotificar1, "Pronto2", kStatusPronto, true);
    Saiuparaentrega2 = item(Mudarstatusenotificar1, "Saiuparaentrega2", kStatusSaiuParaEntrega, true);
    Entregue2 = item(Mudarstatusenotificar1, "Entregue2", kStatusEntregue, true);
    Cancelado2 = item(Mudarstatusenotificar1, "Cancelado2", kStatusCancelado, true);
    PopupMenu1->addSeparator();
    Reimprimir1 = PopupMenu1->addAction(QStringLiteral("Reimprimir"));
    Reimprimir1->setObjectName(QStringLiteral("Reimprimir1"));
    connect(Reimprimir1, &QAction::triggered, this, &TfrmPedidos::Reimprimir1Click);

    grdPedidos->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grdPedidos, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // pos is relative to the viewport, as indexAt expects. The menu's handlers work on the
        // grid's current row, so the row under the pointer is selected before the menu pops up; a
        // click below the last row opens nothing.
        const QModelIndex at = grdPedidos->indexAt(pos);
        if (!at.isValid())
            return;
        grdPedidos->selectRow(at.row());
        PopupMenu1->popup(grdPedidos->viewport()->mapToGlobal(pos));
    });
}

// ---- showing and layout ----

void TfrmPedidos::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window can be shown again after being hidden. The flag keeps a later showing from
    // restarting a countdown that was paused for an order form.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmPedidos::FormShow() {
    m_contagem.resume();
    tmAutoBuscaPedido->start();
}

void TfrmPedidos::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

void TfrmPedidos::FormResize() {
    lbResult->adjustSize();
    // Centred across and a little above the middle: in a window of 990 by 520 a label 300 wide
    // goes to x = 345, y = 240. The grid is a sibling of the label, hence the raise() that
    // follows.
    lbResult->move((width() - lbResult->width()) / 2, height() / 2 - 20);
    lbResult->raise();
}

void TfrmPedidos::ExistsDados() {
    // The state with rows, the reverse of NotExistsDados. The two must handle the same four
    // widgets, or a piece of the other state stays on screen.
    lbResult->hide();
    pnVer->setEnabled(true);
    grdPedidos->show();
    lbNumPedidos->show();
}

void TfrmPedidos::NotExistsDados() {
    // Disabling the panel also shuts off F3 and the double click on the grid, which both test it.
    pnVer->setEnabled(false);
    grdPedidos->hide();
    lbNumPedidos->hide();
    lbResult->show();
    // The label is placed again as it appears, since its position depends on the window's present
    // size.
    FormResize();
}

// ---- filters and listing ----

void TfrmPedidos::PreencheFiltros(const QStringList& atendentes) {
    // Reads the names from the two tables, so they must be loaded first. The lists go back to
    // their first entry, which drops a choice made before.
    Preenche(cbBairros, kTodosBairros, Nomes(*m_district));
    Preenche(cbPagamento, kAllPayments, Nomes(*m_payment));
    Preenche(cbAtendente, kTodosAtendentes, atendentes);
}

OrderFilter TfrmPedidos::FiltroAtual() const {
    // A snapshot of the controls, detached from them once returned. The three lists give an empty
    // text when nothing is chosen, which stands for no restriction.
    OrderFilter f;
    f.periodo = OrderPeriod(m_periodo->checkedId());
    f.emPreparo = cbEmPreparo->isChecked();
    f.pronto = cbPronto->isChecked();
    f.saiuEntrega = cbSaiuEntrega->isChecked();
    f.entregue = cbEntregue->isChecked();
    f.cancelado = cbCancelado->isChecked();
    f.tipo = DeliveryTypeFilter(m_tipo->checkedId());
    f.bairro = Escolha(cbBairros);
    f.pagamento = Escolha(cbPagamento);
    f.atendente = Escolha(cbAtendente);
    return f;
}

QString TfrmPedidos::OrderSQLText() const {
    // Built at the time of the call from the controls and a fresh reading of the clock, so the
    // worker gets a finished text and needs no widget.
    return OrderListSql(FiltroAtual(), m_sessao.FMerchantID, QDateTime::currentDateTime());
}

int TfrmPedidos::PedidoSelecionado() const {
    // Returns 0 for no order, the value that the callers and recarrega treat as none. The second
    // test covers a current index that lies past the end of the table's present rows.
    const QModelIndex at = grdPedidos->currentIndex();
    if (!at.isValid() || at.row() >= m_order->recordCount())
        return 0;
    return m_order->asInteger(at.row(), QStringLiteral("id"));
}

void TfrmPedidos::recarrega(const QString& sql, bool quiet, std::function<void(const SqlReply&)> fim,
                            int idCursor) {
    // The common path of the manual search, the automatic refresh and the reload after a save. The
    // query runs on a worker; whatever touches the grid's selection is left to the AtHandBack
    // steps, and what to show afterwards is left to fim.
    MemTable* order = m_order.get();
    // The order selected when the rows land stays selected (by id), so a refresh never moves it;
    // idCursor, when given, is the one made current.
    auto selecionado = std::make_shared<int>(idCursor);
    auto q = m_queries.query(this);
    if (quiet)
        q.quiet();
    q.latestFor(order)
        .work([sql, order, selecionado, this](QueryWorker& w) {
            // With order 57 selected and idCursor 0, the first step stores 57 just ahead of the
            // new rows, Load brings them in, and the last step looks 57 up again. Read after the
            // load, the current index could point to another order. With idCursor 80 the first
            // step leaves the value alone and 80 is looked up.
            const SqlReply r = w.InjectSQL(sql);
            w.AtHandBack([this, selecionado] {
                if (*selecionado == 0)
                    *selecionado = PedidoSelecionado();
            });
            w.Load(*order, r);
            w.AtHandBack([order, selecionado] {
                if (*selecionado != 0)
                    order->locate(QStringLiteral("id"), *selecionado);
            });
            return r;
        })
        .handBack([fim = std::move(fim)](const SqlReply& r, QDialog*) { fim(r); })
        .onDropped([this, quiet] {
            // A newer search took over; an automatic refresh still restarts its countdown.
            if (quiet) {
                // The timer was stopped when this refresh began, and its normal hand-back is not
                // coming. Without these two calls the countdown would stand still.
                m_contagem.searchDone();
                tmAutoBuscaPedido->start();
            }
        })
        .start();
}

void TfrmPedidos::cbEmPreparoClick() {
    // Shared slot of the period, the type, the five status boxes and the three lists, although it
    // is named after one box.
    FiltraBuscaPedidos();
}

void TfrmPedidos::FiltraBuscaPedidos() {
    recarrega(OrderSQLText(), false, [this](const SqlReply& r) { mostraBusca(r); });
}

void TfrmPedidos::MostraPedidoSalvo(int orderId) {
    // The current filter still applies, so a saved order outside it will not be among the rows.
    // orderId takes the place of the operator's selection; a 0 would keep that selection.
    recarrega(
        OrderSQLText(), false, [this](const SqlReply& r) { mostraBusca(r); }, orderId);
}

void TfrmPedidos::mostraBusca(const SqlReply& r) {
    // A fresh listing makes an earlier notice or failure text out of date. The status change calls
    // mostraListagem directly instead, so that its own notice stays up.
    lbAviso->hide();
    mostraListagem(r);
}

void TfrmPedidos::mostraListagem(const SqlReply& r) {
    // Counted from the table after loading, not from the reply; without rows in the reply the
    // count is 0, whatever the table holds.
    const int count = r.hasRows() ? m_order->recordCount() : 0;
    lbNumPedidos->setText(QStringLiteral("Pedidos: ") + QString::number(count));
    if (r.isError()) {
        NotExistsDados();
        ShowMessage(this, kErroNaConexao);
    } else if (r.isNone()) {
        NotExistsDados();
    } else {
        ExistsDados();
    }
    // Sent for all three outcomes, a failed search included, so that a listener's figure does not
    // lag behind the panel.
    emit listaAtualizada(count);
}

// ---- the automatic refresh ----

QString TfrmPedidos::titulo() const {
    // The shop's hours are asked with the UTC clock, while the order searches are built with local
    // time; the two calls are not interchangeable.
    return m_sessao.horario.closedAt(QDateTime::currentDateTimeUtc()) ? kTitulo + QStringLiteral(" — Fechado")
                                                                      : kTitulo;
}

void TfrmPedidos::tmAutoBuscaPedidoTimer() {
    // The title follows the shop's hours ("Fechado"), unless it is flashing a new order.
    if (!m_pisca || !m_pisca->isActive())
        setWindowTitle(titulo());
    // The countdown runs while the panel is idle: not while a search or a status change of its own
    // holds it disabled.
    if (!isEnabled())
        return;
    // tick() tells when the count has run out. The timer then stays stopped until the refresh is
    // handed back or dropped, so two automatic refreshes do not overlap.
    if (m_contagem.tick()) {
        tmAutoBuscaPedido->stop();
        mostraContagem();
        buscaAutomatica();
        return;
    }
    mostraContagem();
}

void TfrmPedidos::mostraContagem() {
    lbBuscaPedidos->setText(m_contagem.caption());
}

void TfrmPedidos::buscaAutomatica() {
    // Does for the timer what mostraListagem does for the operator, with two differences: a
    // failure leaves the rows in place and opens no message box, and the pending orders are
    // checked for new ones.
    recarrega(OrderSQLText(), true, [this](const SqlReply& r) {
        // Comes before the error test because a failed refresh also has to restart the countdown,
        // or there would be no further attempt.
        m_contagem.searchDone();
        tmAutoBuscaPedido->start();
        if (r.isError()) {
            // The rows stay, and the operator sees that they could not be brought up to date.
            lbAviso->setStyleSheet(QStringLiteral("color: #a94400; padding: 2px 14px;"));
            // The 15 seconds are fixed text and are not read from m_contagem; if the interval
            // changes, this sentence has to change with it.
            lbAviso->setText(QStringLiteral("Não foi possível atualizar a lista às ") +
                             QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) +
                             QStringLiteral("; nova tentativa em 15 segundos."));
            lbAviso->show();
            return;
        }
        lbAviso->hide();
        const int count = r.hasRows() ? m_order->recordCount() : 0;
        lbNumPedidos->setText(QStringLiteral("Pedidos: ") + QString::number(count));
        if (r.isNone()) {
            // After midnight under "Hoje", or every order left the filter.
            NotExistsDados();
        } else {
            ExistsDados();
            avisaNovos(m_alerta);
        }
        emit listaAtualizada(count);
    });
}

void TfrmPedidos::avisaNovos(bool alertar) {
    // Finds pending orders not met before. If the opening listed 10 and 11 and a refresh brings
    // 10, 11 and 12, novos holds just 12. Ids are not taken out of m_vistos here, so an order that
    // leaves the list and returns is not announced twice. Manual searches do not come through
    // here: an order they list first is announced by the next automatic refresh that finds it
    // still pending.
    QList<int> novos;
    for (int r = 0; r < m_order->recordCount(); ++r) {
        if (m_order->asString(r, QStringLiteral("status")) != kStatusPendente)
            continue;
        const int id = m_order->asInteger(r, QStringLiteral("id"));
        if (!m_vistos.contains(id)) {
            m_vistos.insert(id);
            novos << id;
        }
    }
    // Tested after the loop: with alerts off, or at the opening, the ids are still recorded, and
    // turning alerts on later does not announce old orders.
    if (novos.isEmpty() || !alertar)
        return;
    piscaTitulo();
    playNewOrderSound();
    emit novosPedidos(novos);
}

void TfrmPedidos::piscaTitulo() {
    // One timer, made at the first alert and reused for later ones.
    if (!m_pisca) {
        m_pisca = new QTimer(this);
        m_pisca->setInterval(500);
        connect(m_pisca, &QTimer::timeout, this, [this] {
            // Beats 1 to 11 alternate, odd ones with the star text and even ones with the normal
            // title; the 12th ends the run, after 12 × 500 ms = 6 seconds. If the window is active
            // the run ends at the next beat, as the operator is already there.
            if (++m_piscadas >= 12 || isActiveWindow()) {
                m_pisca->stop();
                setWindowTitle(titulo());
                return;
            }
            setWindowTitle(m_piscadas % 2 ? QStringLiteral("★ Novo pedido! ★") : titulo());
        });
    }
    // Setting the count back to 0 gives a further order a full run, even while the title is still
    // flashing for the last one.
    m_piscadas = 0;
    m_pisca->start();
    // With no duration given, the mark in the task bar stays until the window becomes active.
    QApplication::alert(this);
}

// ---- opening an order ----

void TfrmPedidos::btNovoClick() {
    // With no listener no form would open and nothing would call FormularioPedidoFechado, so the
    // countdown must not be stopped in that case.
    if (!isSignalConnected(QMetaMethod::fromSignal(&TfrmPedidos::novoPedidoSolicitado)))
        return;
    // Both the timer and m_contagem are halted before the signal, because a directly connected
    // handler runs inside the emit and may open the form there.
    tmAutoBuscaPedido->stop();
    m_contagem.stop();
    emit novoPedidoSolicitado();
}

void TfrmPedidos::btVerClick() {
    // The order is the one selected now; a refresh landing later cannot change it.
    const int id = PedidoSelecionado();
    if (id == 0 || !isSignalConnected(QMetaMethod::fromSignal(&TfrmPedidos::verPedidoSolicitado)))
        return;
    // The same pause as for a new order; FormularioPedidoFechado ends it.
    tmAutoBuscaPedido->stop();
    m_contagem.stop();
    emit verPedidoSolicitado(id);
}

void TfrmPedidos::Reimprimir1Click() {
    // The stored order as it is now, read back by its id; nothing is saved.
    const int id = PedidoSelecionado();
    if (id == 0)
        return;
    // The id was read before this question is put, so a refresh that lands while it is open does
    // not change which order is printed.
    ImprimePedidoSalvo(m_queries, this, id, TfrmPerguntaQtdPrint::Pergunta(this));
}

void TfrmPedidos::FormularioPedidoFechado() {
    // The other half of the pause in btNovoClick and btVerClick: whoever handled their signal has
    // to call this when the form closes, or the automatic refresh stays off.
    m_contagem.resume();
    tmAutoBuscaPedido->start();
}

// ---- status changes ----

void TfrmPedidos::menuStatus(const QString& status, bool notificar) {
    // ModificarStatusPedido reads this member instead of taking a parameter, so it must be set
    // before that call.
    FNotificarStatus = notificar;
    const QModelIndex at = grdPedidos->currentIndex();
    if (!at.isValid() || at.row() >= m_order->recordCount())
        return;
    const int row = at.row();
    // Choosing the status the row already shows does nothing, from the notifying submenu too, so
    // the customer gets no repeated message.
    if (m_order->asString(row, QStringLiteral("status")) == status)
        return;
    // The phone goes along for the notifying entries and is left empty for the others.
    ModificarStatusPedido(m_order->asString(row, QStringLiteral("id")), status,
                          notificar ? m_order->asString(row, QStringLiteral("imp_telefone")) : QString(),
                          m_order->asString(row, QStringLiteral("imp_cliente")));
}

void TfrmPedidos::ModificarStatusPedido(const QString& ID, const QString& Status, const QString& Fone,
                                        const QString& nomeCliente) {
    const int id = ID.toInt();
    OrderSaveContext contexto;
    contexto.merchantId = m_queries.merchantId();
    contexto.timestamp = TimestampText(QDateTime::currentDateTime());
    contexto.countStock = m_sessao.ajustes.countStock;
    // The search text and the notify flag are fixed here, before the work leaves for the
    // background: another menu choice can change the member, and the worker must not read widgets.
    const QString reload = OrderSQLText();
    const bool notificar = FNotificarStatus;
    MemTable* order = m_order.get();
    // The status change, once it was stored; the list is reloaded after it.
    auto mudanca = std::make_shared<std::optional<StatusChange>>();
    m_queries.query(this)
        .latestFor(order)
        .work([=](QueryWorker& w) {
            // The status with its stock and bill, in one transaction: when it failed, nothing else
            // is done.
            *mudanca = ChangeOrderStatus(w.tables().gateway(), id, Status, contexto);
            // Runs after the change, so the rows fetched already reflect the new status. The
            // filter is the one in force when the change was asked for.
            const SqlReply r = w.InjectSQL(reload);
            w.Load(*order, r);
            w.AtHandBack([order, id] { order->locate(QStringLiteral("id"), id); });
            return r;
        })
        .handBack([=, this](const WorkOutcome& saida, QDialog*) {
            if (saida.isUnknown()) {
                // It may have been stored: the message says so, and that doing it again is safe.
                ShowMessage(this, saida.message());
                return;
            }
            // An empty value means the change did not go through. Returning here leaves the list
            // as it was and sends nothing to the customer.
            if (!mudanca->has_value()) {
                ShowMessage(this, QStringLiteral("Não foi possível alterar o status do pedido.\n\n") +
                                      saida.message());
                return;
            }
            const StatusChange& mudou = **mudanca;
            // Another desk had set it already (the customer was told then), or the order's bill was
            // already received: the operator is told.
            if (!mudou.notices.isEmpty())
                ShowMessage(this, mudou.notices.join(QStringLiteral("\n\n")));
            StatusNoticeFields aMudanca;
            aMudanca.orderId = id;
            aMudanca.status = Status;
            aMudanca.phone = Fone;
            aMudanca.customerName = nomeCliente;
            aMudanca.operatorName = m_sessao.operador.name;
            // No message is built when this call changed nothing. Otherwise StatusChangeNotice
            // decides from the shop's notice settings, the notify flag and the WhatsApp
            // connection, and may still return none.
            const auto aviso = mudou.changed ? StatusChangeNotice(aMudanca, m_sessao.avisos, notificar,
                                                                  m_sessao.FWhatsappConectado)
                                             : std::nullopt;
            if (aviso) {
                m_messenger.Send(aviso->chatId, aviso->text);
                lbAviso->setStyleSheet(QStringLiteral("color: #1c7a2c; padding: 2px 14px;"));
                lbAviso->setText(QStringLiteral("Aviso de \"") + Status + QStringLiteral("\" enviado pelo WhatsApp ao cliente do pedido ") +
                                 ID + QStringLiteral("."));
                lbAviso->show();
                emit avisoEnviado(aviso->chatId, aviso->text);
            }
            // saida carries the reply of the reload, not of the change. When the status was stored
            // but the reload failed, a notice may already have gone out and the operator then gets
            // the connection message.
            mostraListagem(saida.reply());
        })
        .start();
}

// ---- opening the panel ----

SqlReply CarregaPagamentosEBairros(QueryWorker& w, MemTable& payment, MemTable& district) {
    // Runs the two queries in turn and stops at the first error, handing that back. None at the
    // end means that nothing failed, whatever the number of rows; AbrePedidos looks at isError
    // alone.
    const SqlReply pagamentos = w.InjectSQL(PanelPaymentsSql(w.merchantId()));
    if (pagamentos.isError())
        return pagamentos;
    w.Load(payment, pagamentos);
    const SqlReply bairros = w.InjectSQL(PanelDistrictsSql(w.merchantId()));
    if (bairros.isError())
        return bairros;
    w.Load(district, bairros);
    return SqlReply::None();
}

void AbrePedidos(QWidget* caller, BackgroundQueries& queries, Messenger& messenger, const QStringList& atendentes,
                 std::function<void(TfrmPedidos&)> aoAbrir) {
    // The panel is made before the query and stays unshown, since the worker loads straight into
    // its tables.
    auto* tela = new TfrmPedidos(queries, messenger, caller);
    MemTable* payment = &tela->mt_payment();
    MemTable* district = &tela->mt_district();
    MemTable* order = &tela->mt_order();
    // Read before the work is queued, so a delay in the background does not shift the time that
    // the opening list is built with.
    const QDateTime agora = QDateTime::currentDateTime();
    queries.query(caller)
        .work([payment, district, order, agora](QueryWorker& w) {
            // An empty list of payment methods or districts leaves its filter with "Todos" alone; the
            // orders are listed all the same.
            if (SqlReply listas = CarregaPagamentosEBairros(w, *payment, *district); listas.isError())
                return listas;
            const SqlReply pedidos = w.InjectSQL(OrderOpeningSql(w.merchantId(), agora));
            w.Load(*order, pedidos);
            return pedidos;
        })
        .opens([tela] { return tela; })
        .handBack([caller, atendentes, aoAbrir](const SqlReply& r, QDialog* screen) {
            if (r.isError()) {
                ShowMessage(caller, kErroNaConexao);
                return; // the panel is released unshown
            }
            // screen is the panel that the opens step returned, hence the cast.
            auto* painel = static_cast<TfrmPedidos*>(screen);
            // The district and payment names come from the tables, which are loaded by now.
            // Signals are blocked inside, so filling the lists does not search again for the rows
            // just fetched.
            painel->PreencheFiltros(atendentes);
            const int count = r.hasRows() ? painel->mt_order().recordCount() : 0;
            painel->lbNumPedidos->setText(QStringLiteral("Pedidos: ") + QString::number(count));
            if (r.hasRows())
                painel->ExistsDados();
            else
                painel->NotExistsDados();
            // Alerts stay off unless the setting has been stored as true.
            painel->setAlertaNovosPedidos(
                QSettings().value(QStringLiteral("painel/alertaNovosPedidos"), false).toBool());
            painel->avisaNovos(false); // what the opening lists is not new
            // The caller's chance to connect the panel's signals before it is seen: until
            // novoPedidoSolicitado and verPedidoSolicitado have a listener, Novo and Ver do
            // nothing.
            if (aoAbrir)
                aoAbrir(*painel);
            // Adds the maximised flag and keeps the other state bits.
            painel->setWindowState(painel->windowState() | Qt::WindowMaximized);
            // Showing the panel leads to showEvent and FormShow, which start the countdown, so the
            // alert setting and the ids already seen must be in place before this.
            BackgroundQueries::MostraTela(painel);
        })
        .start();
}
