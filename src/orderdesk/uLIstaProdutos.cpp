/*
 * Lets the operator search the products and put one in the cart. The dialog owns one product
 * table, which background queries fill and the grid displays; the opening function loads it before
 * the window appears and each search loads it again. Adding reads the current row and opens the
 * quantity dialog over the list, and accepting that closes the list as well. Whether the add
 * button is enabled doubles as the record of whether the last search found anything.
 */
#include "orderdesk/uLIstaProdutos.h"

#include "data/uTabelas.h"
#include "orderdesk/CadastroPedidoSql.h"
#include "shell/BackgroundQuery.h"
#include "ui/ActionPanel.h"
#include "ui/Grid.h"
#include "ui/Keys.h"
#include "ui/WindowFrame.h"
#include "ui/uMensagem.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString kProblemaConexao = QStringLiteral("Problema na conexão");
}

TfrmListaProdutos::TfrmListaProdutos(BackgroundQueries& queries, bool blockNegativeStock, Confere confere,
                                     Adiciona adiciona, QWidget* parent)
    : QDialog(parent), m_queries(queries), m_block(blockNegativeStock), m_confere(std::move(confere)),
      m_adiciona(std::move(adiciona)), m_product(NovaTabela(QStringLiteral("mt_product"))) {
    setObjectName(QStringLiteral("frmListaProdutos"));
    setWindowTitle(QStringLiteral("Consulta de Produtos"));
    setAccessibleName(QStringLiteral("Consulta de Produtos"));
    setMinimumSize(780, 480);
    QFrame* pnTopo = nullptr;
    QLabel* lbTitulo = nullptr;
    QVBoxLayout* raiz = ui::createWindowFrame(this, QStringLiteral("Consulta de Produtos"),
                                              QStringLiteral("imgVoltar"), &pnTopo, &lbTitulo, &imgVoltar);

    auto* busca = new QHBoxLayout;
    busca->setContentsMargins(14, 10, 14, 6);
    edtBusca = new QLineEdit(this);
    edtBusca->setObjectName(QStringLiteral("edtBusca"));
    edtBusca->setPlaceholderText(QStringLiteral("Procure pela categoria, nome do produto ou código"));
    edtBusca->setToolTip(QStringLiteral("Procure pela categoria, nome do produto ou código"));
    edtBusca->setAccessibleName(QStringLiteral("Buscar"));
    pnBuscar = ui::createAction(this, QStringLiteral("Buscar"), QStringLiteral("Buscar"),
                                QStringLiteral("system-search"));
    pnBuscar->setAccessibleName(QStringLiteral("Buscar"));
    btBuscar = pnBuscar->bt;
    busca->addWidget(edtBusca, 1);
    busca->addWidget(pnBuscar);
    raiz->addLayout(busca);

    grdListaProdutos = new QTableView(this);
    grdListaProdutos->setObjectName(QStringLiteral("grdListaProdutos"));
    grdListaProdutos->setAccessibleName(QStringLiteral("Produtos"));
    const Qt::Alignment esquerda = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment direita = Qt::AlignRight | Qt::AlignVCenter;
    // The first entry of each column is a field name in m_product, so it must match what the
    // queries return. The table also carries type_unit, which is not displayed but is read in
    // btAdicionarClick.
    m_model = new ui::GridColumns(
        *m_product,
        {
            {QStringLiteral("id"), QStringLiteral("Cód."), esquerda, esquerda, 44},
            {QStringLiteral("category_name"), QStringLiteral("Categoria"), esquerda, esquerda, 174},
            {QStringLiteral("name"), QStringLiteral("Produto"), esquerda, esquerda, 332},
            {QStringLiteral("qtd"), QStringLiteral("Qtd."), direita, direita, 77},
            {QStringLiteral("value"), QStringLiteral("Valor"), direita, direita, 90},
        },
        {}, this);
    ui::setUpGrid(grdListaProdutos, m_model, *m_product);
    auto* corpo = new QHBoxLayout;
    corpo->setContentsMargins(14, 4, 14, 4);
    corpo->addWidget(grdListaProdutos);
    raiz->addLayout(corpo, 1);

    lbResult = new QLabel(QStringLiteral("Nenhum registro encontrado"), this);
    lbResult->setObjectName(QStringLiteral("lbResult"));
    lbResult->setAlignment(Qt::AlignCenter);
    QFont fr = lbResult->font();
    fr.setPointSize(fr.pointSize() + 8);
    fr.setBold(true);
    lbResult->setFont(fr);
    lbResult->setStyleSheet(QStringLiteral("color: #8a949c;"));
    // The window starts out as ExistsDados leaves it: grid visible, message hidden.
    lbResult->hide();
    // Has the same stretch as the grid's layout, so whichever of the two is visible fills the
    // space above the footer.
    raiz->addWidget(lbResult, 1);

    QHBoxLayout* barra = nullptr;
    QFrame* rodape = ui::createFooter(this, &barra);
    pnAdicionar = ui::createAction(rodape, QStringLiteral("Adicionar"),
                                   QStringLiteral("  Adicionar ao carrinho"), QStringLiteral("list-add"));
    pnAdicionar->setAccessibleName(QStringLiteral("Adicionar ao carrinho"));
    btAdicionar = pnAdicionar->bt;
    barra->addStretch(1);
    barra->addWidget(pnAdicionar);
    raiz->addWidget(rodape);

    connect(btBuscar, &QPushButton::clicked, this, &TfrmListaProdutos::btBuscarClick);
    connect(btAdicionar, &QPushButton::clicked, this, &TfrmListaProdutos::btAdicionarClick);
    // Goes through the button, so Enter and a click take the same path.
    ui::onEnter(edtBusca, [this] { btBuscar->click(); });          // edtBuscaKeyPress
    // Enter and double click on the grid call the method directly, bypassing the button, so a
    // disabled button does not stop them; btAdicionarClick checks that itself.
    ui::onEnter(grdListaProdutos, [this] { btAdicionarClick(); }); // grdListaProdutosKeyPress
    connect(grdListaProdutos, &QAbstractItemView::doubleClicked, this, [this] { btAdicionarClick(); });
}

TfrmListaProdutos::~TfrmListaProdutos() = default;

void TfrmListaProdutos::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    edtBusca->setFocus(); // FormShow
}

// Hides the message before showing the grid, and NotExistsDados works in the reverse order, so the
// two are not laid out together. The enabled state set here is what btAdicionarClick tests.
void TfrmListaProdutos::ExistsDados() {
    lbResult->hide();
    pnAdicionar->setEnabled(true);
    grdListaProdutos->show();
}

void TfrmListaProdutos::NotExistsDados() {
    pnAdicionar->setEnabled(false);
    grdListaProdutos->hide();
    lbResult->show();
}

// Replaces the rows with those matching the search box. The SQL is built here, on the
// user-interface thread, because the work step must not touch widgets; it gets only the text and
// the table pointer.
void TfrmListaProdutos::btBuscarClick() {
    const QString sql = ProductSearchSql(m_queries.merchantId(), edtBusca->text(), m_block);
    MemTable* product = m_product.get();
    m_queries.query(this)
        .latestFor(product)
        .work([sql, product](QueryWorker& w) {
            const SqlReply r = w.InjectSQL(sql);
            w.Load(*product, r);
            return r;
        })
        .handBack([this](const SqlReply& r, QDialog*) {
            if (r.isError()) {
                // A failed search leaves the screen as an empty one does, plus a message. Adding
                // is disabled in both cases, so no row left from an earlier search can be taken.
                NotExistsDados();
                ShowMessage(this, kProblemaConexao);
            } else if (r.isNone()) {
                NotExistsDados();
            } else {
                ExistsDados();
                // Focus moves to the grid only when there are rows, so that the next Enter adds
                // the current product. After an empty search it stays away from the hidden grid.
                grdListaProdutos->setFocus();
            }
        })
        .start();
}

void TfrmListaProdutos::btAdicionarClick() {
    // Two separate conditions: a disabled panel means the last search failed or found nothing, and
    // a negative row means no product is selected.
    if (!pnAdicionar->isEnabled() || m_product->currentRow() < 0)
        return;
    // Collects the product's data from the current row, so the quantity dialog is given values
    // rather than a position in a table that a later search refills.
    ProdutoEscolhido p;
    p.id = m_product->asInteger(QStringLiteral("id"));
    p.name = m_product->asString(QStringLiteral("name"));
    // The table gives price and stock as floating-point numbers; they become Money and Quantity
    // here, before anything is calculated with them.
    p.value = Money::fromDouble(m_product->asFloat(QStringLiteral("value")));
    p.stock = Quantity::fromDouble(m_product->asFloat(QStringLiteral("qtd")));
    p.typeUnit = m_product->asString(QStringLiteral("type_unit"));
    // The callbacks are passed without std::move because the list stays open if the quantity
    // dialog is cancelled, and the next attempt needs them again.
    auto* qtd = new TfrmPerguntaQtd(p, m_confere, m_adiciona, this);
    // Each attempt creates a new dialog. Being a child of the list, it would otherwise remain in
    // memory until the list itself is destroyed.
    qtd->setAttribute(Qt::WA_DeleteOnClose);
    // The line is in the cart: the list closes too, back to the order form.
    connect(qtd, &QDialog::accepted, this, &QDialog::accept);
    BackgroundQueries::MostraTela(qtd);
}

void AbreListaProdutos(BackgroundQueries& queries, QWidget* formPedido, bool blockNegativeStock,
                       TfrmListaProdutos::Confere confere, TfrmListaProdutos::Adiciona adiciona) {
    // Created before the query because its table is where the work step loads the rows; it is not
    // shown until opens returns it. confere and adiciona are moved from here and must not be used
    // further down.
    auto* tela = new TfrmListaProdutos(queries, blockNegativeStock, std::move(confere), std::move(adiciona), formPedido);
    MemTable* product = &tela->mt_product();
    // The opening load uses ProductListSql, which takes no search text; ProductSearchSql takes
    // over once the operator searches. Both receive the same stock setting, so it applies to the
    // first list and to later searches alike.
    const QString sql = ProductListSql(queries.merchantId(), blockNegativeStock);
    queries.query(formPedido)
        .connectionError(kProblemaConexao)
        .work([sql, product](QueryWorker& w) {
            const SqlReply r = w.InjectSQL(sql);
            w.Load(*product, r);
            return r;
        })
        .opens([tela] { return tela; })
        .start();
}
