/*
 * Builds the shop's report screen: a menu of three tiles opening a sales report, a best-seller
 * list and a revenue board, all stacked in one dialog with one panel visible at a time. A tile's
 * click runs a background query and shows its panel only once the reply is good; a search in a
 * panel then checks the dates, queries again and fills the grid, chart and totals. Worker steps
 * put their results into tables or shared vectors, and the hand-back step copies those into the
 * members that drawing, printing and the CSV export read. Those members therefore describe the
 * last search handed back, not what the filters show now.
 */
#include "backoffice/uRelatorios.h"

#include "backoffice/CsvExport.h"
#include "backoffice/SalesCharts.h"
#include "data/uFormat.h"
#include "data/uTabelas.h"
#include "print/Output.h"
#include "shell/BackgroundQuery.h"
#include "shell/Sessao.h"
#include "ui/ActionPanel.h"
#include "ui/Grid.h"
#include "ui/Keys.h"
#include "ui/WindowFrame.h"
#include "ui/uMensagem.h"

#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace ui;

namespace {

// Text of the large grey label that stands in for the grid when a search has no rows.
const QString kNenhumRegistro = QStringLiteral("Nenhum registro");
const QString kNenhumaCategoria = QStringLiteral("Nenhuma categoria cadastrada");
// Width of one revenue card. FormResize counts four of them, the 720 of its gap formula, so the
// cards must stay fixed at this width.
constexpr int kLarguraCartao = 180;

// Object names for one filter row. They differ between the sales and best-seller panels, which
// live in the same dialog, so that a lookup by name finds one control.
struct NomesFiltros {
    const char* inicio;
    const char* fim;
    const char* lista;
    const char* buscar; // the action's name after "pn" / "bt"
};

// Starts at today, so a report opened and searched at once covers the current day. The hint
// doubles as the accessible name.
QDateEdit* CaixaData(QWidget* parent, const char* name, const QString& dica) {
    auto* d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setCalendarPopup(true);
    d->setDate(QDate::currentDate());
    d->setToolTip(dica);
    d->setAccessibleName(dica);
    d->setMinimumHeight(30);
    return d;
}

// A report's filter row: start and end dates, a list (its caption given) and "Buscar".
QHBoxLayout* LinhaFiltros(QWidget* p, const NomesFiltros& nomes, const QString& rotuloLista,
                          QDateEdit** inicio, QDateEdit** fim, QComboBox** lista, ActionPanel** buscar) {
    // The controls go back through the out pointers because each panel keeps its own members for
    // them; the caller must add the returned layout to its own, which then takes it over.
    auto* filtros = new QHBoxLayout;
    *inicio = CaixaData(p, nomes.inicio, QStringLiteral("Data Inicial"));
    *fim = CaixaData(p, nomes.fim, QStringLiteral("Data Final"));
    *lista = new QComboBox(p);
    (*lista)->setObjectName(QString::fromLatin1(nomes.lista));
    // The searches read this list by its current text, not by its index, so the text shown is what
    // goes into the query.
    ui::findAsYouType(*lista);
    (*lista)->setAccessibleName(rotuloLista);
    (*lista)->setMinimumWidth(220);
    (*lista)->setMinimumHeight(30);
    filtros->addWidget(labelledField(QStringLiteral("Data Inicial"), *inicio, p));
    filtros->addWidget(labelledField(QStringLiteral("Data Final"), *fim, p));
    filtros->addWidget(labelledField(rotuloLista, *lista, p));
    *buscar = createAction(p, QString::fromLatin1(nomes.buscar), QStringLiteral("Buscar"),
                           QStringLiteral("system-search"));
    filtros->addWidget(*buscar, 0, Qt::AlignBottom);
    filtros->addStretch(1);
    return filtros;
}

// Changes a copy of the label's own font, so family and size stay those of the application and
// only the weight differs.
QLabel* Rotulo(const QString& texto, QWidget* parent, bool negrito = false) {
    auto* l = new QLabel(texto, parent);
    if (negrito) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// Placeholder for a result area. It is created visible; the code that shows or hides the results
// has to switch it the opposite way.
QLabel* Nenhum(QWidget* parent, const char* name) {
    auto* l = new QLabel(kNenhumRegistro, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignCenter);
    QFont f = l->font();
    f.setPointSize(f.pointSize() + 12);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: #8a949c;"));
    return l;
}

// The column model is a child of the view and goes with it; the pointer handed out through model
// is only borrowed, for the CSV export. The model works on the table given by reference, so the
// table must exist before the grid is built.
QTableView* Grade(QWidget* parent, const char* name, MemTable& table, std::vector<GridColumn> colunas,
                  GridColumns** model) {
    auto* g = new QTableView(parent);
    g->setObjectName(QString::fromLatin1(name));
    *model = new GridColumns(table, std::move(colunas), {}, g);
    setUpGrid(g, *model, table);
    // The last column takes whatever width is left over, so its width in the column list is only a
    // starting value.
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// Takes fields and titles from the grid's own columns, so the file has the same columns in the
// same order as the screen. A column added to a grid reaches its CSV without a change here.
CsvColumns CamposCsv(const GridColumns* model) {
    CsvColumns c;
    for (const GridColumn& col : model->columns())
        c.emplace_back(col.field, col.title);
    return c;
}

// A revenue card: its title and four captions with their values (lbFtTotalHoje ...).
QFrame* Cartao(QWidget* parent, const QString& titulo, const QString& sufixo) {
    auto* card = new QFrame(parent);
    // The suffix keeps the four cards apart: "Hoje" gives the card pnFtHoje and the value labels
    // lbFtSubtotalHoje, lbFtTotalHoje and so on, which MostraCartao looks up again by the same
    // rule.
    card->setObjectName(QStringLiteral("pnFt") + sufixo);
    card->setFixedWidth(kLarguraCartao);
    // The selector names this card, so the border and background do not spread to the labels
    // inside it.
    card->setStyleSheet(QStringLiteral("#pnFt%1 { background: white; border: 1px solid #c9d2da; border-radius: 6px; }")
                            .arg(sufixo));
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(6, 6, 6, 8);
    grid->setHorizontalSpacing(2);
    grid->setColumnStretch(1, 1);
    auto* lbTitulo = Rotulo(titulo, card, true);
    lbTitulo->setObjectName(QStringLiteral("lbFtTitulo") + sufixo);
    lbTitulo->setAlignment(Qt::AlignCenter);
    lbTitulo->setStyleSheet(QStringLiteral("color: #1f6fb2;"));
    grid->addWidget(lbTitulo, 0, 0, 1, 2);
    // The second entries are the name stems that MostraCartao uses too; renaming one here without
    // the other leaves that value blank, with no error.
    const std::pair<const char*, const char*> linhas[] = {
        {"Subtotal", "lbFtSubtotal"}, {"Total", "lbFtTotal"}, {"Pedidos", "lbFtPedidos"}, {"Ticket Médio", "lbFtTckMedio"}};
    int r = 1;
    for (const auto& [caption, nome] : linhas) {
        // Captions are decoded as UTF-8 because "Ticket Médio" has an accent; the object names are
        // plain ASCII, so Latin-1 does for them.
        auto* rotulo = Rotulo(QString::fromUtf8(caption), card);
        QFont menor = rotulo->font();
        menor.setPointSizeF(menor.pointSizeF() - 1);
        rotulo->setFont(menor);
        grid->addWidget(rotulo, r, 0);
        auto* valor = Rotulo(QString(), card, true);
        valor->setObjectName(QString::fromLatin1(nome) + sufixo);
        valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(valor, r, 1);
        ++r;
    }
    return card;
}

// Finds each value label by stem plus suffix and fills it. A name that is not found is skipped
// silently. The order count is a plain number, the other three values are written as money.
void MostraCartao(QFrame* card, const QString& sufixo, const RevenueCard& c) {
    auto set = [&](const char* nome, const QString& texto) {
        if (auto* l = card->findChild<QLabel*>(QString::fromLatin1(nome) + sufixo))
            l->setText(texto);
    };
    set("lbFtSubtotal", ReaisText(c.subtotal));
    set("lbFtTotal", ReaisText(c.total));
    set("lbFtPedidos", QString::number(c.pedidos));
    set("lbFtTckMedio", ReaisText(c.ticketMedio));
}

} // namespace

// The dialog deletes itself when closed, so no pointer to it is kept here. The back arrow on the
// menu ends in the same close().
void AbreRelatorios(QWidget* caller, BackgroundQueries& queries) {
    auto* tela = new TfrmRelatorios(queries, caller);
    tela->setAttribute(Qt::WA_DeleteOnClose);
    BackgroundQueries::MostraTela(tela);
}

// The four tables are created in the initializer list because the grids built in the body bind to
// two of them. FormCreate comes last, since it hides and shows panels that must exist by then.
TfrmRelatorios::TfrmRelatorios(BackgroundQueries& queries, QWidget* parent)
    : QDialog(parent), m_queries(queries), m_payment(NovaTabela(QStringLiteral("mt_payment"))),
      m_category(NovaTabela(QStringLiteral("mt_category"))), m_vendas(NovaTabela(QStringLiteral("mt_rpt_vendas"))),
      m_maisVendidos(NovaTabela(QStringLiteral("mt_rpt_mais_vendidos"))) {
    setObjectName(QStringLiteral("frmRelatorios"));
    setWindowTitle(QStringLiteral("Relatórios"));
    // The dialog is still hidden here, and Qt holds the resize event back until it is shown. By
    // then the cards that FormResize moves have been created.
    resize(980, 640);
    QVBoxLayout* raiz = createWindowFrame(this, QStringLiteral("Relatórios"), QStringLiteral("Image1"),
                                          &pnTopo, &lbTitulo, &Image1, [this] { Image1Click(); });
    pnMenu = criaMenu();
    pnRptVendas = criaVendas();
    pnRptMaisVendidos = criaMaisVendidos();
    pnRptFaturamento = criaFaturamento();
    // All four panels share the root layout with the same stretch; hidden ones take no room, so
    // the visible one fills the window.
    for (QWidget* p : {pnMenu, pnRptVendas, pnRptMaisVendidos, pnRptFaturamento})
        raiz->addWidget(p, 1);
    FormCreate();
}

TfrmRelatorios::~TfrmRelatorios() = default;

// Opening state: only the menu is visible. The report panels stay hidden until their query has
// come back.
void TfrmRelatorios::FormCreate() {
    pnRptVendas->hide();
    pnRptMaisVendidos->hide();
    pnRptFaturamento->hide();
    pnMenu->show();
}

QWidget* TfrmRelatorios::criaMenu() {
    auto* p = new QWidget(this);
    p->setObjectName(QStringLiteral("pnMenu"));
    auto* linha = new QHBoxLayout(p);
    linha->addStretch(1);
    // Derives all four object names from one word: "Vendas" gives pnBtVendas, imgVendas, lbVendas
    // and btVendas. The panel is returned and its inner button goes out through bt, as the clicks
    // are connected to the button.
    auto tile = [&](const char* nome, const QString& caption, const QString& icone, QPushButton** bt) {
        auto* t = new ActionPanel(
            QStringLiteral("pnBt") + QLatin1String(nome), QStringLiteral("img") + QLatin1String(nome),
            QStringLiteral("lb") + QLatin1String(nome), QStringLiteral("bt") + QLatin1String(nome), caption,
            icone, ActionPanel::Shape::Tile, p);
        t->setFixedWidth(120); // "Mais vendidos" whole
        *bt = t->bt;
        linha->addWidget(t);
        linha->addSpacing(20);
        return t;
    };
    pnVendas = tile("Vendas", QStringLiteral("Vendas"), QStringLiteral("x-office-spreadsheet"), &btVendas);
    pnMaisVendidos = tile("MaisVendidos", QStringLiteral("Mais vendidos"), QStringLiteral("emoji-food"), &btMaisVendidos);
    pnFaturamento = tile("Faturamento", QStringLiteral("Faturamento"), QStringLiteral("accessories-calculator"),
                         &btFaturamento);
    linha->addStretch(1);
    connect(btVendas, &QPushButton::clicked, this, &TfrmRelatorios::btVendasClick);
    connect(btMaisVendidos, &QPushButton::clicked, this, &TfrmRelatorios::btMaisVendidosClick);
    connect(btFaturamento, &QPushButton::clicked, this, &TfrmRelatorios::btFaturamentoClick);
    return p;
}

// Filters on top, then the period buttons, then the results, then a footer with export, print and
// total. The grid with its chart and the "no records" label share the middle row, and
// ExistsDadosVendas and NotExistsDadosVendas decide which of the two is seen.
QWidget* TfrmRelatorios::criaVendas() {
    auto* p = new QWidget(this);
    p->setObjectName(QStringLiteral("pnRptVendas"));
    auto* col = new QVBoxLayout(p);
    col->setContentsMargins(14, 10, 14, 10);

    col->addLayout(LinhaFiltros(p, {"edtVendasDataInicial", "edtVendasDataFinal", "cbVendasPagamentos", "Buscar"},
                                QStringLiteral("Forma de pagamento"), &edtVendasDataInicial, &edtVendasDataFinal,
                                &cbVendasPagamentos, &pnBuscar));
    btBuscar = pnBuscar->bt;

    auto* periodos = new QHBoxLayout;
    auto botao = [&](const char* nome, const QString& caption) {
        auto* b = new QPushButton(caption, p);
        b->setObjectName(QString::fromLatin1(nome));
        // Checkable only to show which period is chosen; the buttons are not in an exclusive
        // group, so periodo() sets the state of all four itself.
        b->setCheckable(true);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // trigger a period search.
        b->setAutoDefault(false);
        b->setMinimumHeight(28);
        // The chosen period is filled, the others empty.
        b->setStyleSheet(QStringLiteral("QPushButton { padding: 2px 12px; } "
                                        "QPushButton:checked { background: #1f6fb2; color: white; border: none; }"));
        periodos->addWidget(b);
        return b;
    };
    btHoje = botao("btHoje", QStringLiteral("Hoje"));
    btOntem = botao("btOntem", QStringLiteral("Ontem"));
    bt15dias = botao("bt15dias", QStringLiteral("Últimos 15 dias"));
    bt30dias = botao("bt30dias", QStringLiteral("Últimos 30 dias"));
    periodos->addStretch(1);
    col->addLayout(periodos);

    auto* corpo = new QHBoxLayout;
    grdVendas = Grade(p, "grdVendas", *m_vendas,
                      {{QStringLiteral("payment_name"), QStringLiteral("Forma de pagamento")},
                       {QStringLiteral("qtd_pedidos"), QStringLiteral("Qtd."), Qt::AlignRight | Qt::AlignVCenter,
                        Qt::AlignRight | Qt::AlignVCenter, 70},
                       {QStringLiteral("valor_total"), QStringLiteral("Valor Total"), Qt::AlignRight | Qt::AlignVCenter,
                        Qt::AlignRight | Qt::AlignVCenter, 120}},
                      &m_colunasVendas);
    // The payment column has no width in the list above, unlike the other two, so it is set here.
    grdVendas->setColumnWidth(0, 220);
    chVendas = createSalesChart(p, QStringLiteral("chVendas"));
    corpo->addWidget(grdVendas, 1);
    corpo->addWidget(chVendas, 1);
    lbVendasResult = Nenhum(p, "lbVendasResult");
    corpo->addWidget(lbVendasResult, 1);
    col->addLayout(corpo, 1);

    auto* rodape = new QHBoxLayout;
    pnVdCsv = createAction(p, QStringLiteral("VdCsv"), QStringLiteral("Exportar CSV"),
                           QStringLiteral("document-save"));
    btVdCsv = pnVdCsv->bt;
    pnVdImp = createAction(p, QStringLiteral("VdImp"), QStringLiteral("Imprimir"), QStringLiteral("printer"));
    pnVdImp->setObjectName(QStringLiteral("pnVdImp"));
    BtVdImp = pnVdImp->bt;
    // Set after createAction so that this spelling, with a capital B, is the name that stays on
    // the button.
    BtVdImp->setObjectName(QStringLiteral("BtVdImp"));
    lbVendaTotalTitulo = Rotulo(QStringLiteral("Total Geral:"), p, true);
    lbVendaTotalGeral = Rotulo(QString(), p, true);
    lbVendaTotalGeral->setObjectName(QStringLiteral("lbVendaTotalGeral"));
    rodape->addWidget(pnVdCsv);
    rodape->addWidget(pnVdImp);
    rodape->addStretch(1);
    rodape->addWidget(lbVendaTotalTitulo);
    rodape->addSpacing(5);
    rodape->addWidget(lbVendaTotalGeral);
    col->addLayout(rodape);

    connect(btHoje, &QPushButton::clicked, this, &TfrmRelatorios::btHojeClick);
    connect(btOntem, &QPushButton::clicked, this, &TfrmRelatorios::btOntemClick);
    connect(bt15dias, &QPushButton::clicked, this, &TfrmRelatorios::bt15diasClick);
    connect(bt30dias, &QPushButton::clicked, this, &TfrmRelatorios::bt30diasClick);
    connect(btBuscar, &QPushButton::clicked, this, &TfrmRelatorios::btBuscarClick);
    connect(BtVdImp, &QPushButton::clicked, this, &TfrmRelatorios::BtVdImpClick);
    // exportaCsv handles the file dialog and the error message; only the writer passed to it
    // differs from report to report.
    connect(btVdCsv, &QPushButton::clicked, this,
            [this] { exportaCsv(QStringLiteral("Relatório de vendas"), &TfrmRelatorios::ExportaCsvVendas); });
    return p;
}

// Same build as the sales panel, without period buttons, chart or printing. The grid and the "no
// records" label share the space, and mostraMaisVendidos switches between them.
QWidget* TfrmRelatorios::criaMaisVendidos() {
    auto* p = new QWidget(this);
    p->setObjectName(QStringLiteral("pnRptMaisVendidos"));
    auto* col = new QVBoxLayout(p);
    col->setContentsMargins(14, 10, 14, 10);
    col->addLayout(LinhaFiltros(p, {"edtMVDataInicial", "edtMVDataFinal", "cbMVCatg", "MVBuscar"},
                                QStringLiteral("Categoria"), &edtMVDataInicial, &edtMVDataFinal, &cbMVCatg, &pnMVBuscar));
    btMVBuscar = pnMVBuscar->bt;

    const auto direita = Qt::AlignRight | Qt::AlignVCenter;
    grdMaisVendidos = Grade(p, "grdMaisVendidos", *m_maisVendidos,
                            {{QStringLiteral("category_name"), QStringLiteral("Categoria"), Qt::AlignLeft | Qt::AlignVCenter,
                              Qt::AlignLeft | Qt::AlignVCenter, 180},
                             {QStringLiteral("product_name"), QStringLiteral("Produto"), Qt::AlignLeft | Qt::AlignVCenter,
                              Qt::AlignLeft | Qt::AlignVCenter, 320},
                             {QStringLiteral("qtd"), QStringLiteral("Qtd. Total"), direita, direita, 110},
                             {QStringLiteral("total"), QStringLiteral("Valor Total"), direita, direita, 120}},
                            &m_colunasMaisVendidos);
    col->addWidget(grdMaisVendidos, 1);
    lbMVResult = Nenhum(p, "lbMVResult");
    col->addWidget(lbMVResult, 1);

    auto* rodape = new QHBoxLayout;
    pnMVCsv = createAction(p, QStringLiteral("MVCsv"), QStringLiteral("Exportar CSV"),
                           QStringLiteral("document-save"));
    btMVCsv = pnMVCsv->bt;
    lbMVTotalTitulo = Rotulo(QStringLiteral("Total Geral:"), p, true);
    lbMVTotalGeral = Rotulo(QString(), p, true);
    lbMVTotalGeral->setObjectName(QStringLiteral("lbMVTotalGeral"));
    rodape->addWidget(pnMVCsv);
    rodape->addStretch(1);
    rodape->addWidget(lbMVTotalTitulo);
    rodape->addSpacing(5);
    rodape->addWidget(lbMVTotalGeral);
    col->addLayout(rodape);

    // Enter in the category list goes through the button's click, so it takes the same path as the
    // mouse.
    onEnter(cbMVCatg, [this] { btMVBuscar->click(); });
    connect(btMVBuscar, &QPushButton::clicked, this, &TfrmRelatorios::btMVBuscarClick);
    connect(btMVCsv, &QPushButton::clicked, this,
            [this] { exportaCsv(QStringLiteral("Mais vendidos"), &TfrmRelatorios::ExportaCsvMaisVendidos); });
    return p;
}

// The cards are direct children of pnCartoes, which has no layout: FormResize places them by hand,
// so that the gaps follow the window's width.
QWidget* TfrmRelatorios::criaFaturamento() {
    auto* p = new QWidget(this);
    p->setObjectName(QStringLiteral("pnRptFaturamento"));
    auto* col = new QVBoxLayout(p);
    col->setContentsMargins(0, 10, 0, 10);
    pnCartoes = new QWidget(p);
    pnCartoes->setObjectName(QStringLiteral("pnCartoes"));
    pnFtOntem = Cartao(pnCartoes, QStringLiteral("ONTEM"), QStringLiteral("Ontem"));
    pnFtHoje = Cartao(pnCartoes, QStringLiteral("HOJE"), QStringLiteral("Hoje"));
    pnFtMes = Cartao(pnCartoes, QStringLiteral("NESTE MÊS"), QStringLiteral("Mes"));
    pnFtTodo = Cartao(pnCartoes, QStringLiteral("EM TODO PERÍODO"), QStringLiteral("Todo"));
    // Without a layout the container would report no height of its own and the column could
    // squeeze the cards away. One card's hint serves for all, as they have the same rows.
    pnCartoes->setMinimumHeight(pnFtOntem->sizeHint().height());
    col->addWidget(pnCartoes);
    chFaturamento = createSalesChart(p, QStringLiteral("chFaturamento"));
    auto* meio = new QHBoxLayout;
    meio->setContentsMargins(14, 0, 14, 0);
    meio->addWidget(chFaturamento);
    col->addLayout(meio, 1);
    auto* rodape = new QHBoxLayout;
    rodape->setContentsMargins(14, 0, 14, 0);
    pnFtCsv = createAction(p, QStringLiteral("FtCsv"), QStringLiteral("Exportar CSV"),
                           QStringLiteral("document-save"));
    btFtCsv = pnFtCsv->bt;
    rodape->addWidget(pnFtCsv);
    rodape->addStretch(1);
    col->addLayout(rodape);
    connect(btFtCsv, &QPushButton::clicked, this,
            [this] { exportaCsv(QStringLiteral("Faturamento"), &TfrmRelatorios::ExportaCsvFaturamento); });
    return p;
}

void TfrmRelatorios::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

// Places the four cards from left to right, each one starting a gap plus one pixel after the
// previous card's end. With a width of 980 the gap is (980 - 720) / 3 = 86, so the cards start at
// 0, 267, 534 and 801.
void TfrmRelatorios::FormResize() {
    // The cards spread evenly: the gap is (width - 720) / 3, the fraction cut off.
    const int gap = (width() - 4 * kLarguraCartao) / 3;
    int left = 0;
    for (QFrame* card : {pnFtOntem, pnFtHoje, pnFtMes, pnFtTodo}) {
        card->move(left, 0);
        left = card->x() + card->width() + gap + 1;
    }
}

// The single place that swaps panels after opening: it shows one, hides the rest and sets the
// title. A new panel has to be added to this list, or it would stay visible under the others.
void TfrmRelatorios::mostraPainel(QWidget* painel, const QString& titulo) {
    for (QWidget* p : {pnMenu, pnRptVendas, pnRptMaisVendidos, pnRptFaturamento})
        p->setVisible(p == painel);
    lbTitulo->setText(titulo);
    // Remembers for the back arrow whether the menu (0) or a report (1) is showing.
    m_tag = painel == pnMenu ? 0 : 1;
}

// One arrow with two meanings: on the menu it closes the screen, in a report it returns to the
// menu. The report's data stays in the members.
void TfrmRelatorios::Image1Click() {
    if (m_tag == 0) {
        close();
        return;
    }
    mostraPainel(pnMenu, QStringLiteral("Relatórios"));
}

// ---- sales ----

void TfrmRelatorios::btVendasClick() {
    // The worker step gets the table's plain pointer instead of reaching through the dialog; the
    // widgets are touched only in the hand-back step.
    MemTable* payment = m_payment.get();
    // The right is named only here, where the report is opened; the searches inside the panel name
    // none.
    m_queries.query(this)
        .right(QStringLiteral("report_sale"))
        .work([payment](QueryWorker& w) {
            const SqlReply r = w.InjectSQL(ReportPaymentsSql(w.merchantId()));
            w.Load(*payment, r); // no payment methods: the list keeps what it had
            return r;
        })
        .handBack([this](const SqlReply& r, QDialog*) {
            if (r.isError()) {
                ShowMessage(this, kErroConexao);
                return;
            }
            // Rebuilt on each opening, so the methods do not pile up. The "all" entry goes first,
            // which makes index 0 the default choice. A reply without rows is not an error here:
            // the report still opens.
            cbVendasPagamentos->clear();
            cbVendasPagamentos->addItem(kAllPayments);
            for (int i = 0; i < m_payment->recordCount(); ++i)
                cbVendasPagamentos->addItem(m_payment->asString(i, QStringLiteral("name")));
            cbVendasPagamentos->setCurrentIndex(0);
            edtVendasDataInicial->setDate(QDate::currentDate());
            edtVendasDataFinal->setDate(QDate::currentDate());
            for (QPushButton* b : {btHoje, btOntem, bt15dias, bt30dias})
                b->setChecked(false);
            // No search has run for this visit, so results, export and print are hidden. That also
            // keeps rows left from an earlier visit out of reach.
            NotExistsDadosVendas();
            mostraPainel(pnRptVendas, QStringLiteral("Relatório de vendas"));
        })
        .start();
}

// Shared by the four period buttons. The dates must be set before BuscarVendas runs, because it
// reads the range back from the two date fields.
void TfrmRelatorios::periodo(ReportPeriod p, QPushButton* botao) {
    const DateRange i = RangeOfPeriod(p, QDate::currentDate());
    edtVendasDataInicial->setDate(i.inicio);
    edtVendasDataFinal->setDate(i.fim);
    // A click has already toggled the button by itself. Setting all four makes the choice
    // exclusive, and keeps a period checked when it is clicked a second time.
    for (QPushButton* b : {btHoje, btOntem, bt15dias, bt30dias})
        b->setChecked(b == botao);
    BuscarVendas();
}

void TfrmRelatorios::btHojeClick() {
    periodo(ReportPeriod::Today, btHoje);
}
void TfrmRelatorios::btOntemClick() {
    periodo(ReportPeriod::Yesterday, btOntem);
}
void TfrmRelatorios::bt15diasClick() {
    periodo(ReportPeriod::Last15Days, bt15dias);
}
void TfrmRelatorios::bt30diasClick() {
    periodo(ReportPeriod::Last30Days, bt30dias);
}
void TfrmRelatorios::btBuscarClick() { BuscarVendas(); }

// Runs the report in two queries on one worker step: first the rows for the grid, then the sales
// per day for the chart. The filters are read before the start and captured by value, so edits
// made while the query runs do not affect it.
void TfrmRelatorios::BuscarVendas() {
    const DateRange intervalo{edtVendasDataInicial->date(), edtVendasDataFinal->date()};
    // CheckRange answers with the message to show; an empty text means the range is accepted. On a
    // refusal no query starts and the earlier result stays on screen.
    if (const QString erro = CheckRange(intervalo); !erro.isEmpty()) {
        ShowMessage(this, erro);
        return;
    }
    const QString pagamento = cbVendasPagamentos->currentText();
    MemTable* vendas = m_vendas.get();
    // The worker step fills these and the hand-back step reads them; both lambdas hold the same
    // vectors, so they live until the later one is done.
    auto linhas = std::make_shared<std::vector<SalesRow>>();
    auto dias = std::make_shared<std::vector<DaySales>>();
    m_queries.query(this)
        .work([vendas, intervalo, pagamento, linhas, dias](QueryWorker& w) {
            const SqlReply r = w.InjectSQL(SalesSql(w.merchantId(), intervalo, pagamento));
            if (r.isError())
                return r;
            w.Load(*vendas, r);
            if (r.hasRows())
                *linhas = ReadSales(r);
            // A failure here is returned in place of the first reply, so the hand-back reports it.
            // When both succeed the first reply is returned, since its rows decide between grid
            // and "no records".
            const SqlReply d = w.InjectSQL(SalesPerDaySql(w.merchantId(), intervalo));
            if (d.isError())
                return d;
            *dias = ReadSalesPerDay(d, intervalo);
            return r;
        })
        .handBack([this, intervalo, linhas, dias](const SqlReply& r, QDialog*) {
            if (r.isError()) {
                ShowMessage(this, kErroConexao);
                return;
            }
            // Kept together with the rows, so that the printout names the period these rows were
            // searched for, even if the date fields have changed since.
            m_intervaloVendas = intervalo;
            m_linhasVendas = *linhas;
            m_diasVendas = *dias;
            if (r.hasRows()) {
                ExistsDadosVendas();
            } else {
                // Loading a reply without rows leaves the table as it was, so the old rows have to
                // be cleared here.
                m_vendas->clear();
                NotExistsDadosVendas();
            }
        })
        .start();
}

// Expects m_linhasVendas and m_diasVendas to be set already. The total is added up from the rows
// here, while the best-seller list reads its total from the query.
void TfrmRelatorios::ExistsDadosVendas() {
    lbVendaTotalGeral->setText(ReaisText(SalesTotal(m_linhasVendas)));
    showSalesPerDay(chVendas, m_diasVendas);
    lbVendasResult->hide();
    // The list type is written out because the pointers are of different widget classes and no
    // common type could be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{grdVendas, chVendas, lbVendaTotalTitulo, lbVendaTotalGeral,
                                                      pnVdImp, pnVdCsv})
        w->show();
}

// Counterpart of ExistsDadosVendas: both must list the same widgets, or one would stay behind
// after a search with the other outcome.
void TfrmRelatorios::NotExistsDadosVendas() {
    for (QWidget* w : std::initializer_list<QWidget*>{grdVendas, chVendas, lbVendaTotalTitulo, lbVendaTotalGeral,
                                                      pnVdImp, pnVdCsv})
        w->hide();
    lbVendasResult->show();
}

// Prints from the rows and period of the last search, without a new query. The session's settings
// decide whether a preview is shown.
void TfrmRelatorios::BtVdImpClick() {
    if (m_linhasVendas.empty())
        return; // nothing is printed for an empty table
    sendPrintout(
        SalesReportPrintout(m_intervaloVendas, m_linhasVendas, ShopInfoOf(m_queries.tables().mt_merchant)), 1,
        m_queries.sessao().ajustes.previewPrints, QStringLiteral("Relatório de vendas"), this);
}

// ---- best sellers ----

void TfrmRelatorios::btMaisVendidosClick() {
    MemTable* category = m_category.get();
    m_queries.query(this)
        .right(QStringLiteral("report_best_seller"))
        .work([category](QueryWorker& w) {
            const SqlReply r = w.InjectSQL(ReportCategoriesSql(w.merchantId()));
            w.Load(*category, r);
            return r;
        })
        .handBack([this](const SqlReply& r, QDialog*) {
            if (r.isError()) {
                ShowMessage(this, kErroConexao);
                return;
            }
            // Unlike the payment methods, missing categories stop the opening: a message appears
            // and the menu stays.
            if (r.isNone()) {
                ShowMessage(this, kNenhumaCategoria);
                return;
            }
            cbMVCatg->clear();
            cbMVCatg->addItem(kAllCategories);
            for (int i = 0; i < m_category->recordCount(); ++i)
                cbMVCatg->addItem(m_category->asString(i, QStringLiteral("name")));
            cbMVCatg->setCurrentIndex(0);
            edtMVDataInicial->setDate(QDate::currentDate());
            edtMVDataFinal->setDate(QDate::currentDate());
            // Starts the panel with its results hidden until the first search.
            mostraMaisVendidos(false);
            mostraPainel(pnRptMaisVendidos, QStringLiteral("Relatório dos mais vendidos"));
        })
        .start();
}

void TfrmRelatorios::btMVBuscarClick() { BuscarMaisVendidos(); }

// Same course as BuscarVendas with a single query. No rows are copied to members: the grid, the
// total and the CSV all read the table itself.
void TfrmRelatorios::BuscarMaisVendidos() {
    const DateRange intervalo{edtMVDataInicial->date(), edtMVDataFinal->date()};
    if (const QString erro = CheckRange(intervalo); !erro.isEmpty()) {
        ShowMessage(this, erro);
        return;
    }
    const QString categoria = cbMVCatg->currentText();
    MemTable* tabela = m_maisVendidos.get();
    m_queries.query(this)
        .work([tabela, intervalo, categoria](QueryWorker& w) {
            const SqlReply r = w.InjectSQL(BestSellersSql(w.merchantId(), intervalo, categoria));
            w.Load(*tabela, r);
            return r;
        })
        .handBack([this](const SqlReply& r, QDialog*) {
            if (r.isError()) {
                ShowMessage(this, kErroConexao);
                return;
            }
            // As in the sales search, an empty reply does not empty the table by itself.
            if (r.isNone())
                m_maisVendidos->clear();
            mostraMaisVendidos(r.hasRows());
        })
        .start();
}

void TfrmRelatorios::mostraMaisVendidos(bool comLinhas) {
    if (comLinhas) {
        // Moves to the first row because asFloat, given no row number, reads the current one. The
        // overall total comes as a column of the rows, so this branch needs at least one.
        m_maisVendidos->first();
        lbMVTotalGeral->setText(
            Money::fromDouble(m_maisVendidos->asFloat(QStringLiteral("total_geral"))).text());
    }
    // Without rows the total keeps its old text, which does no harm to the display as the label is
    // hidden.
    for (QWidget* w : std::initializer_list<QWidget*>{grdMaisVendidos, lbMVTotalTitulo, lbMVTotalGeral, pnMVCsv})
        w->setVisible(comLinhas);
    lbMVResult->setVisible(!comLinhas);
}

// ---- revenue board ----

void TfrmRelatorios::btFaturamentoClick() {
    // Read once and used for both queries, so the cards and the month's chart agree even if
    // midnight passes between them.
    const QDate hoje = QDate::currentDate();
    const DateRange mes = MonthOf(hoje);
    auto faturamento = std::make_shared<Revenue>();
    auto dias = std::make_shared<std::vector<DaySales>>();
    m_queries.query(this)
        .right(QStringLiteral("report_revenues"))
        .work([hoje, mes, faturamento, dias](QueryWorker& w) {
            const SqlReply r = w.InjectSQL(RevenueSql(w.merchantId(), hoje));
            *faturamento = ReadRevenue(r); // no row: an error, as a failed connection
            // The cards and the chart open together: if the daily sales fail, their error replaces
            // the first reply and the board is not shown.
            const SqlReply d = w.InjectSQL(SalesPerDaySql(w.merchantId(), mes));
            if (d.isError())
                return d;
            *dias = ReadSalesPerDay(d, mes);
            return r;
        })
        .handBack([this, faturamento, dias](const SqlReply& r, QDialog*) {
            // Tests for rows rather than for an error, so an empty reply and a failed query end in
            // the same message. The members keep their former values in that case.
            if (!r.hasRows()) {
                ShowMessage(this, kErroConexao);
                return;
            }
            m_faturamento = *faturamento;
            m_diasFaturamento = *dias;
            mostraFaturamento();
        })
        .start();
}

// Needs m_faturamento and m_diasFaturamento set first. The suffixes must be the ones the cards
// were created with in criaFaturamento.
void TfrmRelatorios::mostraFaturamento() {
    MostraCartao(pnFtOntem, QStringLiteral("Ontem"), m_faturamento.ontem);
    MostraCartao(pnFtHoje, QStringLiteral("Hoje"), m_faturamento.hoje);
    MostraCartao(pnFtMes, QStringLiteral("Mes"), m_faturamento.mes);
    MostraCartao(pnFtTodo, QStringLiteral("Todo"), m_faturamento.todo);
    showSalesPerDay(chFaturamento, m_diasFaturamento);
    mostraPainel(pnRptFaturamento, QStringLiteral("Faturamento"));
    // Places the cards at once; showing the panel does not change the dialog's width, so no resize
    // event of the dialog can be counted on.
    FormResize();
}

// ---- CSV ----

bool TfrmRelatorios::ExportaCsvVendas(const QString& arquivo) {
    return writeCsv(arquivo, CsvOfTable(*m_vendas, CamposCsv(m_colunasVendas)));
}

bool TfrmRelatorios::ExportaCsvMaisVendidos(const QString& arquivo) {
    return writeCsv(arquivo, CsvOfTable(*m_maisVendidos, CamposCsv(m_colunasMaisVendidos)));
}

// Exports the figures of the cards; the daily values behind the chart are not part of this file.
bool TfrmRelatorios::ExportaCsvFaturamento(const QString& arquivo) {
    return writeCsv(arquivo, RevenueCsv(m_faturamento));
}

// The writer comes as a pointer to a member function that takes the file name and returns false on
// failure. An empty name ends the export without a message; a failed write names the file.
void TfrmRelatorios::exportaCsv(const QString& nome, bool (TfrmRelatorios::*exporta)(const QString&)) {
    const QString arquivo = askCsvFileName(this, nome);
    if (arquivo.isEmpty())
        return;
    if (!(this->*exporta)(arquivo))
        ShowMessage(this, QStringLiteral("Não foi possível gravar o arquivo %1.").arg(arquivo));
}
