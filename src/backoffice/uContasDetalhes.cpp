/*
 * Drives a dialog over one bill that switches between two grids sharing the same space: the bill's
 * orders and the lines of one chosen order. m_tag records which grid is up, and the title image
 * uses it to go back or to close. Lines are fetched in background queries whose work step fills a
 * table or a shared vector and whose handBack step updates the widgets or prints. The orders table
 * is not filled here: it is reached through mt_list_order_bill(), and ExistsDados then puts it on
 * its first row.
 */
#include "backoffice/uContasDetalhes.h"

#include "data/uTabelas.h"
#include "print/Output.h"
#include "shell/BackgroundQuery.h"
#include "shell/Sessao.h"
#include "ui/ActionPanel.h"
#include "ui/Grid.h"
#include "ui/WindowFrame.h"
#include "ui/uMensagem.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace ui;

namespace {
const QString kTituloDetalhes = QStringLiteral("Detalhes da conta");
}

// The bill is copied into m_conta, so the caller's Bill may go away while the dialog is open. The
// queries object is kept by reference and must outlive the dialog.
TfrmContasDetalhes::TfrmContasDetalhes(BackgroundQueries& queries, const Bill& conta, QWidget* parent)
    : QDialog(parent), m_queries(queries), m_conta(conta),
      m_orders(NovaTabela(QStringLiteral("mt_list_order_bill"))),
      m_cart(NovaTabela(QStringLiteral("mt_cart"))) {
    setObjectName(QStringLiteral("frmContasDetalhes"));
    setWindowTitle(QStringLiteral("Conta detalhada"));
    resize(820, 560);
    // The title image gets its own handler because its effect depends on m_tag: back to the
    // orders, or close.
    QVBoxLayout* raiz = createWindowFrame(this, kTituloDetalhes, QStringLiteral("Image1"), &pnTopo, &lbTitulo,
                                          &Image1, [this] { Image1Click(); });

    auto* corpo = new QWidget(this);
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(14, 10, 14, 10);
    const auto centro = Qt::AlignCenter;
    const auto direita = Qt::AlignRight | Qt::AlignVCenter;
    const auto esquerda = Qt::AlignLeft | Qt::AlignVCenter;
    grdListaPedidos = new QTableView(corpo);
    grdListaPedidos->setObjectName(QStringLiteral("grdListaPedidos"));
    grdListaPedidos->setAccessibleName(QStringLiteral("Pedidos da conta"));
    auto* pedidos = new GridColumns(
        *m_orders,
        {{QStringLiteral("order_id"), QStringLiteral("Pedido Nº"), direita, direita, 90},
         {QStringLiteral("date_created"), QStringLiteral("Data"), centro, centro, 160},
         {QStringLiteral("tipo_saida"), QStringLiteral("Tipo"), esquerda, esquerda, 140},
         {QStringLiteral("qty_items"), QStringLiteral("Itens"), centro, centro, 70},
         {QStringLiteral("valor_total"), QStringLiteral("Valor Total"), direita, direita, 120}},
        {}, grdListaPedidos);
    setUpGrid(grdListaPedidos, pedidos, *m_orders);
    grdListaPedidos->horizontalHeader()->setStretchLastSection(true);
    col->addWidget(grdListaPedidos, 1);
    grdCarrinho = new QTableView(corpo);
    grdCarrinho->setObjectName(QStringLiteral("grdCarrinho"));
    grdCarrinho->setAccessibleName(QStringLiteral("Itens do pedido"));
    auto* linhas = new GridColumns(
        *m_cart,
        {{QStringLiteral("descricao_produto"), QStringLiteral("Produto"), esquerda, esquerda, 360},
         {QStringLiteral("valor_unit"), QStringLiteral("Vlr. Unit."), direita, direita, 110},
         {QStringLiteral("qtd"), QStringLiteral("Qtd."), direita, direita, 90},
         {QStringLiteral("total"), QStringLiteral("Total"), direita, direita, 110}},
        {}, grdCarrinho);
    setUpGrid(grdCarrinho, linhas, *m_cart);
    grdCarrinho->horizontalHeader()->setStretchLastSection(true);
    // Both grids have stretch 1 in the same column, so the one left visible takes the whole
    // height.
    grdCarrinho->hide();
    col->addWidget(grdCarrinho, 1);
    raiz->addWidget(corpo, 1);

    QHBoxLayout* barra = nullptr;
    QFrame* rodape = createFooter(this, &barra);
    pnVerCarrinho = createAction(rodape, QStringLiteral("VerCarrinho"), QStringLiteral("Ver carrinho"),
                                 QStringLiteral("view-list-bullet"));
    pnImprimir = createAction(rodape, QStringLiteral("Imprimir"), QStringLiteral("Imprimir"),
                              QStringLiteral("printer"));
    btVerCarrinho = pnVerCarrinho->bt;
    btImprimir = pnImprimir->bt;
    barra->addStretch(1);
    barra->addWidget(pnVerCarrinho);
    barra->addWidget(pnImprimir);
    raiz->addWidget(rodape);

    connect(btVerCarrinho, &QPushButton::clicked, this, &TfrmContasDetalhes::btVerCarrinhoClick);
    connect(btImprimir, &QPushButton::clicked, this, &TfrmContasDetalhes::btImprimirClick);
    connect(grdListaPedidos, &QAbstractItemView::doubleClicked, this, &TfrmContasDetalhes::btVerCarrinhoClick);
}

TfrmContasDetalhes::~TfrmContasDetalhes() = default;

void TfrmContasDetalhes::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    grdListaPedidos->setFocus();
}

// Without a current row btVerCarrinhoClick returns at once, so the list needs this after it is
// filled.
void TfrmContasDetalhes::ExistsDados() { m_orders->first(); }

// Opens the table's current order, from the button or a double click. The m_tag test keeps a
// second call from loading another cart while lines are already on screen.
void TfrmContasDetalhes::btVerCarrinhoClick() {
    if (m_tag != 0 || m_orders->currentRow() < 0)
        return;
    const int pedido = m_orders->asInteger(QStringLiteral("order_id"));
    // The worker gets the plain pointer and fills the table in place; m_cart still owns it, so it
    // is valid only as long as the dialog.
    MemTable* cart = m_cart.get();
    m_queries.query(this)
        .work([cart, pedido](QueryWorker& w) {
            const SqlReply r = w.InjectSQL(BillOrderCartSql(pedido));
            w.Load(*cart, r);
            return r;
        })
        .handBack([this, pedido](const SqlReply& r, QDialog*) {
            // An order without lines is treated like a failed query: the message is shown and the
            // order list stays up.
            if (!r.hasRows()) {
                ShowMessage(this, kErroConexao);
                return;
            }
            // The state changes only here, once the lines have arrived, together with the title
            // and the controls that belong to the order list.
            m_tag = 1;
            lbTitulo->setText(QStringLiteral("Pedido Nº ") + QString::number(pedido));
            pnVerCarrinho->hide();
            pnImprimir->hide();
            grdListaPedidos->hide();
            grdCarrinho->show();
            grdCarrinho->setFocus();
        })
        .start();
}

// Undoes what btVerCarrinhoClick changed: title, grids, action panels, focus and m_tag must all
// return together, or the next click would act for the wrong state.
void TfrmContasDetalhes::Image1Click() {
    if (m_tag == 0) {
        close();
        return;
    }
    lbTitulo->setText(kTituloDetalhes);
    grdCarrinho->hide();
    grdListaPedidos->show();
    pnVerCarrinho->show();
    pnImprimir->show();
    grdListaPedidos->setFocus();
    m_tag = 0;
}

void TfrmContasDetalhes::btImprimirClick() {
    // Shared between the two steps, since both run after this function has returned. The worker
    // also takes the bill's id by value and so does not read m_conta.
    auto linhas = std::make_shared<std::vector<BillLine>>();
    m_queries.query(this)
        .right(QStringLiteral("bill_print")) // the same right as the bill receipt
        .work([linhas, id = m_conta.id](QueryWorker& w) {
            const SqlReply r = w.InjectSQL(BillLinesSql(id));
            if (r.hasRows())
                *linhas = ReadBillLines(r);
            return r;
        })
        .handBack([this, linhas](const SqlReply& r, QDialog*) {
            if (!r.hasRows()) {
                ShowMessage(this, kErroConexao);
                return;
            }
            sendPrintout(BillLinesPrintout(m_conta, *linhas), 1, m_queries.sessao().ajustes.previewPrints,
                         QStringLiteral("Conta %1 - itens").arg(m_conta.id), this);
        })
        .start();
}
