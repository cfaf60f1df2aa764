/*
 * Shows a shop's customer bills in a window where they can be filtered, received, opened in detail
 * and printed. AbreContas creates the window and runs the first query, which also brings the
 * shop's data for the printouts. Later searches and receipts go through lista, which reloads the
 * bill table and then shows either the grid or the "nothing found" label. The grid and the actions
 * share that table: its current row is the bill that ContaAtual hands to the buttons. Windows are
 * created before their query starts, because the query's work fills their tables.
 */
#include "backoffice/uContas.h"

#include "backoffice/uContasDetalhes.h"
#include "data/uFormat.h"
#include "data/uTabelas.h"
#include "orders/OrderStorage.h"
#include "print/Output.h"
#include "shell/BackgroundQuery.h"
#include "shell/Sessao.h"
#include "shell/uPermissaoAcesso.h"
#include "ui/ActionPanel.h"
#include "ui/Grid.h"
#include "ui/Keys.h"
#include "ui/WindowFrame.h"
#include "ui/uMensagem.h"

#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <optional>

using namespace ui;

namespace {

const QColor kAzulEmAberto(0x1f, 0x6f, 0xb2);
const QColor kVerdeRecebida(0x2e, 0x7d, 0x32);

// The status column: blue for an open bill, green for a received one.
QColor CorSituacao(const MemTable& table, int row, const QString& field) {
    if (field != QLatin1String("status"))
        return {};
    const QString s = table.asString(row, field);
    if (s.contains(kBillOpen))
        return kAzulEmAberto;
    if (s.contains(kBillReceived))
        return kVerdeRecebida;
    return {};
}

} // namespace

void AbreContas(QWidget* caller, BackgroundQueries& queries) {
    auto* tela = new TfrmContas(queries, caller);
    MemTable* bills = &tela->mt_bill_receive();
    // Shared between the steps: the work step writes the shop's data and a later step reads it.
    // Shared ownership keeps it alive after this function has returned.
    auto loja = std::make_shared<ShopInfo>();
    const bool iniciada = queries.query(caller)
                              .right(QStringLiteral("bill_view"))
                              .work([bills, loja](QueryWorker& w) {
                                  const SqlReply m = w.InjectSQL(BillShopSql(w.merchantId()));
                                  // Without a shop record the work ends here with that empty
                                  // reply, and the bills are not read.
                                  if (!m.hasRows())
                                      return m;
                                  *loja = ReadShopInfo(m);
                                  // Open bills without a name filter, matching the status the
                                  // constructor preselects in cbSituacao.
                                  const SqlReply r =
                                      w.InjectSQL(BillListSql(w.merchantId(), kBillOpen, std::nullopt));
                                  // Loaded before the reply is returned, so the rows are in place
                                  // when the following steps run.
                                  w.Load(*bills, r);
                                  return r;
                              })
                              .opens([tela] { return tela; })
                              .onRows([tela, loja](const SqlReply&) { tela->setLoja(*loja); })
                              .onEmpty([tela, loja] { tela->setLoja(*loja); })
                              .start();
    if (!iniciada)
        delete tela; // right refused: nothing was shown
}

// Builds the widgets around an empty bill table. The rows come later, from the query in AbreContas
// or from lista.
TfrmContas::TfrmContas(BackgroundQueries& queries, QWidget* parent)
    : QDialog(parent), m_queries(queries), m_bills(NovaTabela(QStringLiteral("mt_bill_receive"))) {
    setObjectName(QStringLiteral("frmContas"));
    setWindowTitle(QStringLiteral("Contas"));
    resize(900, 600);
    QVBoxLayout* raiz = createWindowFrame(this, QStringLiteral("Contas a receber"), QStringLiteral("Image1"),
                                          &pnTopo, &lbTitulo, &Image1);

    auto* corpo = new QWidget(this);
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(14, 10, 14, 10);
    auto* filtros = new QHBoxLayout;
    cbSituacao = new QComboBox(corpo);
    cbSituacao->setObjectName(QStringLiteral("cbSituacao"));
    ui::findAsYouType(cbSituacao);
    cbSituacao->setAccessibleName(QStringLiteral("Situação"));
    cbSituacao->addItems({kBillAll, kBillOpen, kBillReceived});
    // Index 1 is kBillOpen, the status AbreContas asks for. It is set before the signal is
    // connected further down, so it starts no search; reordering the items would make the combo
    // disagree with the first list.
    cbSituacao->setCurrentIndex(1);
    cbSituacao->setMinimumHeight(30);
    cbSituacao->setMinimumWidth(150);
    edtBuscar = new QLineEdit(corpo);
    edtBuscar->setObjectName(QStringLiteral("edtBuscar"));
    edtBuscar->setPlaceholderText(QStringLiteral("Digite o nome do cliente"));
    edtBuscar->setToolTip(QStringLiteral("Digite o nome do cliente"));
    edtBuscar->setAccessibleName(QStringLiteral("Cliente"));
    edtBuscar->setMinimumHeight(30);
    pnBuscar = createAction(corpo, QStringLiteral("Buscar"), QStringLiteral("Buscar"),
                            QStringLiteral("system-search"));
    btBuscar = pnBuscar->bt;
    filtros->addWidget(labelledField(QStringLiteral("Situação"), cbSituacao, corpo));
    filtros->addWidget(labelledField(QStringLiteral("Cliente"), edtBuscar, corpo), 1);
    filtros->addWidget(pnBuscar, 0, Qt::AlignBottom);
    col->addLayout(filtros);

    grdContas = new QTableView(corpo);
    grdContas->setObjectName(QStringLiteral("grdContas"));
    grdContas->setAccessibleName(QStringLiteral("Contas a receber"));
    const auto centro = Qt::AlignCenter;
    const auto direita = Qt::AlignRight | Qt::AlignVCenter;
    // The first entry of each column names the field of m_bills it shows. CorSituacao looks for
    // the name "status" and ContaAtual reads the same five fields, so a renamed field must change
    // in all these places.
    auto* model = new GridColumns(
        *m_bills,
        {{QStringLiteral("bill_id"), QStringLiteral("Conta Nº"), direita, direita, 90},
         {QStringLiteral("client_name"), QStringLiteral("Cliente"), Qt::AlignLeft | Qt::AlignVCenter,
          Qt::AlignLeft | Qt::AlignVCenter, 300},
         {QStringLiteral("date_created"), QStringLiteral("Abertura"), centro, centro, 110},
         {QStringLiteral("valor_total"), QStringLiteral("Valor Total"), direita, direita, 120},
         {QStringLiteral("status"), QStringLiteral("Situação"), centro, centro, 120}},
        CorSituacao, grdContas);
    setUpGrid(grdContas, model, *m_bills);
    grdContas->horizontalHeader()->setStretchLastSection(true);
    col->addWidget(grdContas, 1);
    // Takes the grid's place when the list is empty. Both have the same stretch, and ExistsDados
    // and NotExistsDados show one while hiding the other.
    lbResult = new QLabel(QStringLiteral("Nenhum registro encontrado"), corpo);
    lbResult->setObjectName(QStringLiteral("lbResult"));
    lbResult->setAlignment(Qt::AlignCenter); // centred however wide the window is
    QFont f = lbResult->font();
    f.setPointSize(f.pointSize() + 12);
    lbResult->setFont(f);
    lbResult->setStyleSheet(QStringLiteral("color: #8a949c;"));
    lbResult->hide();
    col->addWidget(lbResult, 1);
    raiz->addWidget(corpo, 1);

    QHBoxLayout* barra = nullptr;
    QFrame* rodape = createFooter(this, &barra);
    pnReceber = createAction(rodape, QStringLiteral("Receber"), QStringLiteral("Receber"),
                             QStringLiteral("emblem-ok"));
    pnVerDet = createAction(rodape, QStringLiteral("VerDet"), QStringLiteral("Ver detalhes"),
                            QStringLiteral("view-list-bullet"));
    pnImprimir = createAction(rodape, QStringLiteral("Imprimir"), QStringLiteral("Imprimir"),
                              QStringLiteral("printer"));
    btReceber = pnReceber->bt;
    btVerDet = pnVerDet->bt;
    btImprimir = pnImprimir->bt;
    barra->addStretch(1);
    barra->addWidget(pnReceber);
    barra->addWidget(pnVerDet);
    barra->addWidget(pnImprimir);
    raiz->addWidget(rodape);

    // Choosing a status searches at once, while a typed name waits for Enter or the Buscar button.
    // All three ways end in FiltroBusca.
    connect(cbSituacao, &QComboBox::currentIndexChanged, this, &TfrmContas::cbSituacaoChange);
    connect(btBuscar, &QPushButton::clicked, this, &TfrmContas::btBuscarClick);
    onEnter(edtBuscar, [this] { FiltroBusca(); });
    connect(btReceber, &QPushButton::clicked, this, &TfrmContas::btReceberClick);
    connect(btVerDet, &QPushButton::clicked, this, &TfrmContas::btVerDetClick);
    connect(btImprimir, &QPushButton::clicked, this, &TfrmContas::btImprimirClick);
    connect(grdContas, &QAbstractItemView::doubleClicked, this, &TfrmContas::grdContasDblClick);
    chainTabOrder({cbSituacao, edtBuscar, pnBuscar, grdContas, pnReceber, pnVerDet, pnImprimir});
}

TfrmContas::~TfrmContas() = default;

// Puts the focus on the top panel each time the window is shown, instead of on the first field of
// the tab order.
void TfrmContas::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    pnTopo->setFocus();
}

// For a list with rows. The three actions need a current bill, so they are enabled together with
// the grid.
void TfrmContas::ExistsDados() {
    lbResult->hide();
    grdContas->show();
    for (ActionPanel* p : {pnReceber, pnVerDet, pnImprimir})
        p->setEnabled(true);
}

// The counterpart of ExistsDados: with no bill to act on, the actions are disabled too.
void TfrmContas::NotExistsDados() {
    grdContas->hide();
    lbResult->show();
    for (ActionPanel* p : {pnReceber, pnVerDet, pnImprimir})
        p->setEnabled(false);
}

// A copy of the current row, so later changes to the table do not alter it. Without a current row
// it gives an empty Bill, and the callers take an id of 0 to mean that no bill is chosen. The time
// of date_created is dropped.
Bill TfrmContas::ContaAtual() const {
    if (m_bills->currentRow() < 0)
        return {};
    return Bill{m_bills->asInteger(QStringLiteral("bill_id")),
                m_bills->asString(QStringLiteral("client_name")),
                m_bills->asDateTime(QStringLiteral("date_created")).date(),
                m_bills->asString(QStringLiteral("status")),
                Money::fromDouble(m_bills->asFloat(QStringLiteral("valor_total")))};
}

void TfrmContas::cbSituacaoChange() { FiltroBusca(); }
void TfrmContas::btBuscarClick() { FiltroBusca(); }

void TfrmContas::FiltroBusca() { lista(edtBuscar->text()); }

// Reloads the list with the chosen status and, when given, a client name. With receber set it
// first receives the bill billId and afterwards tries to select that same bill again.
void TfrmContas::lista(const std::optional<QString>& nome, int billId, bool receber) {
    MemTable* bills = m_bills.get();
    // Read before the query starts, so the work step uses this copy and touches no widget.
    const QString situacao = cbSituacao->currentText();
    // The receipt, once it was stored; the list is loaded after it.
    auto recebimento = std::make_shared<std::optional<BillReceipt>>();
    // The receipt comes before the list in the same work step, so the reloaded rows already show
    // its effect. If ReceiveBill throws, the list is not read and recebimento stays empty, which
    // is how the next step tells the two failures apart.
    m_queries.query(this)
        .work([bills, situacao, nome, billId, receber, recebimento](QueryWorker& w) {
            if (receber) {
                // Received with the value it collects, once: a bill received meanwhile (by another
                // desk) stays as it was.
                OrderSaveContext contexto;
                contexto.merchantId = w.merchantId();
                // The time of the receipt comes from this computer's clock at the moment the work
                // runs, not from when the button was pressed.
                contexto.timestamp = TimestampText(QDateTime::currentDateTime());
                *recebimento = ReceiveBill(w.tables().gateway(), billId, contexto);
            }
            const SqlReply r = w.InjectSQL(BillListSql(w.merchantId(), situacao, nome));
            w.Load(*bills, r);
            return r;
        })
        .handBack([this, billId, receber, recebimento](const WorkOutcome& saida, QDialog*) {
            // Must be tested first: with an unknown outcome recebimento may be empty as well, and
            // the next test would report a failed receipt although it may have been stored.
            if (saida.isUnknown()) {
                // It may have been stored: the message says so, and that doing it again is safe.
                ShowMessage(this, saida.message());
                return;
            }
            // The receipt itself failed, so the reason is added to the general message. The grid
            // keeps its present state.
            if (receber && !recebimento->has_value()) {
                ShowMessage(this, kErroConexao + QStringLiteral("\n\n") + saida.message());
                return;
            }
            // A receipt, if one was asked for, has already returned by now; what failed came after
            // it.
            if (!saida.isValue()) {
                ShowMessage(this, kErroConexao);
                return;
            }
            const SqlReply& r = saida.reply();
            // The pointer is set from the start, so this tests the optional inside it, which is
            // filled only when a receipt was made. Its notices are shown even if the list below
            // turns out empty.
            if (*recebimento && !(*recebimento)->notices.isEmpty())
                ShowMessage(this, (*recebimento)->notices.join(QStringLiteral("\n\n")));
            // Clearing removes the bills of the previous filter, so no old row stays behind the
            // hidden grid.
            if (r.isNone()) {
                m_bills->clear();
                NotExistsDados();
                return;
            }
            // After receiving bill 42 the cursor returns to 42 if it is still listed. A plain
            // search (billId 0), or a bill the filter no longer includes, selects the first row.
            if (billId == 0 || !m_bills->locate(QStringLiteral("bill_id"), billId))
                m_bills->first();
            ExistsDados();
        })
        .start();
}

void TfrmContas::btReceberClick() {
    // Taken once before the question, so the bill that was current when the button was pressed is
    // the one received. Without a bill the right is not even checked.
    const Bill conta = ContaAtual();
    if (conta.id == 0 || !m_queries.permissions().CheckPermission(QStringLiteral("bill_receive"), this))
        return;
    // Asked after the right was checked, so a user without it does not get to confirm a receipt.
    if (!Pergunta(this, QStringLiteral("Confirma o recebimento do pagamento?")))
        return;
    // The list comes back with the status filter alone: the typed name applies at the next search.
    lista(std::nullopt, conta.id, true);
}

void TfrmContas::grdContasDblClick() { btVerDetClick(); }

void TfrmContas::btVerDetClick() {
    const Bill conta = ContaAtual();
    if (conta.id == 0)
        return;
    // Created with a copy of the bill before the query, since the work step loads the orders
    // straight into this window's table.
    auto* detalhes = new TfrmContasDetalhes(m_queries, conta, this);
    MemTable* pedidos = &detalhes->mt_list_order_bill();
    const bool iniciada = m_queries.query(this)
                              .right(QStringLiteral("bill_detail"))
                              .work([pedidos, id = conta.id](QueryWorker& w) {
                                  const SqlReply r = w.InjectSQL(BillOrdersSql(id));
                                  w.Load(*pedidos, r);
                                  return r;
                              })
                              .opens([detalhes] { return detalhes; })
                              .handBack([this](const SqlReply& r, QDialog* screen) {
                                  // An empty reply is treated like a failed one: the message
                                  // appears and the details stay closed.
                                  if (!r.hasRows()) {
                                      ShowMessage(this, kErroConexao);
                                      return; // released unshown
                                  }
                                  // The cast holds because the screen handed back is the one given
                                  // to opens. The window is switched to its filled state before it
                                  // is shown.
                                  static_cast<TfrmContasDetalhes*>(screen)->ExistsDados();
                                  BackgroundQueries::MostraTela(screen);
                              })
                              .start();
    // When start() gives false the query did not take the window over, so it is deleted here.
    if (!iniciada)
        delete detalhes;
}

// Prints from the row already in the table and the shop data that AbreContas stored with setLoja;
// no query is made. The preview setting is read at each print, so a change applies to the next
// one.
void TfrmContas::btImprimirClick() {
    const Bill conta = ContaAtual();
    if (conta.id == 0 || !m_queries.permissions().CheckPermission(QStringLiteral("bill_print"), this))
        return;
    sendPrintout(BillPrintout(m_loja, conta), 1, m_queries.sessao().ajustes.previewPrints,
                 QStringLiteral("Conta %1").arg(conta.id), this);
}
