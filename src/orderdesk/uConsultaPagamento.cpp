/*
 * Takes the payment of an order: the methods are loaded in the background, then a dialog opens in
 * which every edit recomputes the amount due and, for a Pix method, its QR code. The current row
 * of the payments table is the chosen method; the combo box only moves that row, and both the Pix
 * panel and the confirmation read it from there. The order is only read here: a confirmed entry
 * leaves through the callback once the check accepts it. The order and the table are held by
 * reference, so both must outlive the dialog.
 */
#include "orderdesk/uConsultaPagamento.h"

#include "data/MemTable.h"
#include "data/uFormat.h"
#include "data/uTabelas.h"
#include "orderdesk/CadastroPedidoSql.h"
#include "shell/BackgroundQuery.h"
#include "shell/Sessao.h"
#include "ui/ActionPanel.h"
#include "ui/Keys.h"
#include "ui/QrCode.h"
#include "ui/WindowFrame.h"
#include "ui/uMensagem.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kModuloPix = 5;                     // pixels per module of the QR code on screen
// 16 is the panel's left layout margin and 57 is 49 modules plus 8 of margin, so the width is 16 +
// 57 * 5 = 301 pixels. The panel is fixed to it, so a larger kModuloPix must go through this sum
// too.
constexpr int kLarguraPix = 16 + 57 * kModuloPix; // room for a code of up to 49 modules and its margin
} // namespace

TfrmConsultaPagamento::TfrmConsultaPagamento(const Order& order, MemTable& payments,
                                             std::function<void(const PagamentoConfirmado&)> aoConfirmar,
                                             QWidget* parent, PixReceiver pix)
    : QDialog(parent), m_order(order), m_payments(payments), m_aoConfirmar(std::move(aoConfirmar)),
      m_pix(std::move(pix)) {
    setObjectName(QStringLiteral("frmConsultaPagamento"));
    setWindowTitle(QStringLiteral("Pagamento"));
    setAccessibleName(QStringLiteral("Pagamento"));
    setMinimumWidth(380);
    QFrame* pnTopo = nullptr;
    QLabel* lbTitulo = nullptr;
    QLabel* imgVoltar = nullptr;
    QVBoxLayout* raiz = ui::createWindowFrame(this, QStringLiteral("Pagamento"), QStringLiteral("imgVoltar"),
                                              &pnTopo, &lbTitulo, &imgVoltar);
    auto* corpo = new QVBoxLayout;
    corpo->setContentsMargins(16, 12, 16, 12);
    auto* valor = new QHBoxLayout;
    auto* lbValorAPagar = new QLabel(QStringLiteral("Valor a Pagar:"), this);
    valor->addWidget(lbValorAPagar);
    lbValorTotal = new QLabel(this);
    lbValorTotal->setObjectName(QStringLiteral("lbValorTotal"));
    lbValorAPagar->setBuddy(lbValorTotal); // a screen reader reads the amount labelled by its caption
    QFont f = lbValorTotal->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 6);
    lbValorTotal->setFont(f);
    valor->addWidget(lbValorTotal, 1, Qt::AlignRight);
    corpo->addLayout(valor);

    cbTipoPagamento = new QComboBox(this);
    cbTipoPagamento->setObjectName(QStringLiteral("cbTipoPagamento"));
    ui::findAsYouType(cbTipoPagamento);
    cbTipoPagamento->setAccessibleName(QStringLiteral("Forma de pagamento"));
    cbTipoPagamento->setModel(&m_payments);
    cbTipoPagamento->setModelColumn(m_payments.fieldIndex(QStringLiteral("name")));
    cbTipoPagamento->setCurrentIndex(m_payments.currentRow());
    // Connected only after the model and index are set. QComboBox selects an entry of its own in
    // setModel, which would otherwise move the table's current row, and mostraPix would run before
    // pnPix exists. The chosen row stays current in the table even if the window is closed without
    // confirming.
    connect(cbTipoPagamento, &QComboBox::currentIndexChanged, this, [this](int row) {
        m_payments.setCurrentRow(row);
        mostraPix();
    });
    corpo->addWidget(ui::labelledField(QStringLiteral("Forma de pagamento"), cbTipoPagamento, this));

    auto dinheiro = [this](const char* name, const QString& rotulo) {
        // The starting text goes in before textChanged is connected. Otherwise creating the first
        // box would run edtValorPagoChange while edtDesconto is still null, and devido reads it.
        auto* e = new QLineEdit(QStringLiteral("0,00"), this);
        e->setObjectName(QString::fromLatin1(name));
        e->setAccessibleName(rotulo);
        e->setAlignment(Qt::AlignRight);
        connect(e, &QLineEdit::textChanged, this, [this, e] {
            // Formatar comes first so that the amount due is computed from the text as it leaves
            // it.
            Formatar(e, TFormato::Valor);
            edtValorPagoChange();
        });
        return e;
    };
    edtAcrescimo = dinheiro("edtAcrescimo", QStringLiteral("Acréscimo"));
    edtDesconto = dinheiro("edtDesconto", QStringLiteral("Desconto"));
    edtValorPago = dinheiro("edtValorPago", QStringLiteral("Valor Pago"));
    corpo->addWidget(ui::labelledField(QStringLiteral("Acréscimo"), edtAcrescimo, this));
    corpo->addWidget(ui::labelledField(QStringLiteral("Desconto"), edtDesconto, this));
    corpo->addWidget(ui::labelledField(QStringLiteral("Valor Pago"), edtValorPago, this));

    // Beside the fields, so the window grows wider rather than taller than a small screen.
    pnPix = new QWidget(this);
    pnPix->setObjectName(QStringLiteral("pnPix"));
    pnPix->setFixedWidth(kLarguraPix);
    auto* lp = new QVBoxLayout(pnPix);
    lp->setContentsMargins(16, 0, 0, 0);
    lbPix = new QLabel(pnPix);
    lbPix->setObjectName(QStringLiteral("lbPix"));
    lbPix->setWordWrap(true);
    lbPix->setAlignment(Qt::AlignHCenter);
    lbPix->setMinimumHeight(2 * lbPix->fontMetrics().lineSpacing()); // two lines, laid out before they wrap
    imgPix = new QLabel(pnPix);
    imgPix->setObjectName(QStringLiteral("imgPix"));
    imgPix->setAccessibleName(QStringLiteral("QR code Pix"));
    imgPix->setAlignment(Qt::AlignHCenter);
    lp->addWidget(lbPix);
    lp->addWidget(imgPix);
    lp->addStretch(1);
    // Starts hidden so that the first mostraPix with a Pix method sees a change and enlarges the
    // window.
    pnPix->hide();
    corpo->addStretch(1); // the fields stay together at the top beside a taller QR code
    auto* campos = new QWidget(this);
    campos->setLayout(corpo);
    campos->setMinimumWidth(380);
    auto* lado = new QHBoxLayout;
    lado->setContentsMargins(0, 0, 16, 0);
    lado->addWidget(campos, 1);
    lado->addWidget(pnPix);
    raiz->addLayout(lado);

    QHBoxLayout* barra = nullptr;
    QFrame* rodape = ui::createFooter(this, &barra);
    pnConfirma = ui::createAction(rodape, QStringLiteral("Confirma"), QStringLiteral("Confirmar"),
                                  QStringLiteral("emblem-ok"));
    pnConfirma->setAccessibleName(QStringLiteral("Confirmar"));
    btConfirma = pnConfirma->bt;
    barra->addStretch(1);
    barra->addWidget(pnConfirma);
    raiz->addWidget(rodape);

    connect(btConfirma, &QPushButton::clicked, this, &TfrmConsultaPagamento::btConfirmaClick);
    // Enter walks from surcharge to discount to amount paid and confirms from there; F9 confirms
    // without the walk.
    ui::onEnter(edtAcrescimo, [this] { edtDesconto->setFocus(); });   // edtAcrescimoKeyPress
    ui::onEnter(edtDesconto, [this] { edtValorPago->setFocus(); });   // edtDescontoKeyPress
    ui::onEnter(edtValorPago, [this] { btConfirmaClick(); });         // edtValorPagoKeyPress
    ui::onWindowKey(this, Qt::Key_F9, [this] { btConfirmaClick(); }); // FormKeyDown
}

// Text that ParseMoney cannot read counts as a default Money, so a half-typed or empty box does
// not interrupt the sum.
Money TfrmConsultaPagamento::valorDe(const QLineEdit* box) const {
    return ParseMoney(box->text()).value_or(Money());
}

void TfrmConsultaPagamento::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FormShow
    const OrderPayment& p = m_order.payment;
    edtDesconto->setText(p.discount.text());
    edtAcrescimo->setText(p.surcharge.text());
    // With nothing paid yet, the order's total is proposed; an amount entered earlier is kept. The
    // proposal does not follow later edits: with a total of 50,00, typing a discount of 5,00
    // lowers the label to 45,00 and leaves 50,00 in this box.
    edtValorPago->setText(p.paid.isZero() ? m_order.total().text() : p.paid.text());
    // Needed besides the textChanged handlers: QLineEdit does not emit that signal when the new
    // text equals the old, and the label would then stay blank.
    edtValorPagoChange();
    edtValorPago->setFocus();
    edtValorPago->setCursorPosition(edtValorPago->text().size());
}

// Uses the discount and surcharge in the boxes, not those stored in the order, and leaves the
// amount paid out. For example, a subtotal of 100,00, discount 10,00, surcharge 5,00 and fee 8,00
// give 103,00.
Money TfrmConsultaPagamento::devido() const {
    return m_order.subtotal() - valorDe(edtDesconto) + valorDe(edtAcrescimo) + m_order.effectiveDeliveryFee();
}

// Runs for a change in any of the three money boxes, not just the amount paid.
void TfrmConsultaPagamento::edtValorPagoChange() {
    lbValorTotal->setText(devido().text());
    mostraPix();
}

// Brings the Pix panel in line with the current method and amount due. It runs on each edit and
// each change of method, because the amount is part of the code and an earlier code would ask for
// the wrong sum.
void TfrmConsultaPagamento::mostraPix() {
    const bool pix =
        m_payments.currentRow() >= 0 && m_payments.asString(QStringLiteral("pix")) == QLatin1String("s");
    const Money due = devido();
    m_codigoPix = pix ? PixPayload(m_pix, due, PixTxid(m_order.id)) : QString();
    // Must be read before setVisible below. isVisibleTo answers for the panel's own state even
    // while the dialog itself is not on screen yet, where isVisible would be false either way.
    const bool mudou = pix != pnPix->isVisibleTo(this);
    pnPix->setVisible(pix);
    if (!pix) {
        if (mudou)
            ajustaTamanho();
        return;
    }
    if (!CanReceivePix(m_pix)) {
        lbPix->setText(QStringLiteral("Para mostrar o QR code do Pix, informe a chave Pix da loja em Geral, "
                                      "Configurações."));
    } else if (m_codigoPix.isEmpty()) {
        lbPix->setText(QStringLiteral("Sem valor a pagar com Pix."));
    } else {
        lbPix->setText(
            QStringLiteral("Pix de R$ %1: aponte a câmera do celular para o QR code.").arg(due.text()));
    }
    // Without a code the label is hidden and its pixmap cleared, so the code of an earlier amount
    // does not linger.
    imgPix->setVisible(!m_codigoPix.isEmpty());
    imgPix->setPixmap(m_codigoPix.isEmpty()
                          ? QPixmap()
                          : QPixmap::fromImage(QrCodeImage(m_codigoPix.toLatin1(), kModuloPix)));
    // Resizes when the panel has just appeared or the content no longer fits. Otherwise the size
    // is left alone, so typing does not shrink a window the operator enlarged: a hint 420 high
    // resizes a window of 400 but not one of 500.
    const QSize hint = sizeHint();
    if (mudou || hint.height() > height() || hint.width() > width())
        ajustaTamanho();
}

void TfrmConsultaPagamento::ajustaTamanho() {
    // The whole code in sight (and the window narrow again when Pix is left): its own size, never
    // cut to part of the screen as adjustSize() would.
    // The layouts of the panel just shown or changed settle first (their requests are posted).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // expandedTo takes the larger value of each dimension: a hint of 700 x 400 with a minimum of
    // 380 x 450 gives 700 x 450.
    resize(sizeHint().expandedTo(minimumSizeHint()));
}

// Reached from the button, F9 and Enter in edtValorPago. Without a current method it does nothing,
// since there would be no row to read the id and name from.
void TfrmConsultaPagamento::btConfirmaClick() {
    if (m_payments.currentRow() < 0)
        return;
    PagamentoConfirmado c;
    c.discount = valorDe(edtDesconto);
    c.surcharge = valorDe(edtAcrescimo);
    c.paid = valorDe(edtValorPago);
    c.paymentId = m_payments.asInteger(QStringLiteral("id"));
    c.paymentName = m_payments.asString(QStringLiteral("name"));
    // A refusal is shown and the window stays open with the entries as typed; the callback does
    // not run.
    if (const auto recusa = CheckPaymentEntry(m_order, c.discount, c.surcharge, c.paid, c.paymentId)) {
        ShowMessage(this, *recusa);
        return;
    }
    // The callback runs before accept, while the window and its references are still in use.
    if (m_aoConfirmar)
        m_aoConfirmar(c);
    accept();
}

void AbreConsultaPagamento(BackgroundQueries& queries, QWidget* formPedido, const Order& order, MemTable& payments,
                           std::function<void(const PagamentoConfirmado&)> aoConfirmar) {
    MemTable* tabela = &payments;
    // The SQL text and the chosen id are taken before the query starts, so the work step needs
    // only its own copy of the text and the table pointer.
    const QString sql = PaymentEntrySql(queries.merchantId());
    const int escolhido = order.payment.paymentId;
    queries.query(formPedido)
        .work([sql, tabela](QueryWorker& w) {
            const SqlReply r = w.InjectSQL(sql);
            w.Load(*tabela, r);
            return r;
        })
        .handBack([&queries, &order, tabela, escolhido, formPedido,
                   aoConfirmar = std::move(aoConfirmar)](const SqlReply& r, QDialog*) {
            if (r.isError()) {
                ShowMessage(formPedido, QStringLiteral("Erro na conexão"));
                return;
            }
            if (r.isNone()) {
                ShowMessage(formPedido, QStringLiteral("Nenhum pagamento disponível"));
                return;
            }
            // The table has just been reloaded, so the selection is made anew: the order's method
            // if it is still listed, otherwise the first row. An id of 0 or less means none was
            // chosen and is not looked up.
            if (escolhido <= 0 || !tabela->locate(QStringLiteral("id"), escolhido))
                tabela->first();
            const PixReceiver pix = queries.sessao().ajustes.pix;
            auto* tela = new TfrmConsultaPagamento(order, *tabela, aoConfirmar, formPedido, pix);
            // Nothing keeps a pointer to the dialog, so it deletes itself when it closes.
            tela->setAttribute(Qt::WA_DeleteOnClose);
            BackgroundQueries::MostraTela(tela);
        })
        .start();
}
