#include "orderdesk/uConsultaPagamento.h"

#include "data/MemTable.h"
#include "data/uFormat.h"
#include "orderdesk/CadastroPedidoSql.h"
#include "shell/BackgroundQuery.h"
#include "ui/Moldura.h"
#include "ui/PainelAcao.h"
#include "ui/Teclas.h"
#include "ui/uMensagem.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmConsultaPagamento::TfrmConsultaPagamento(const Order& order, MemTable& payments,
                                             std::function<void(const PagamentoConfirmado&)> aoConfirmar,
                                             QWidget* parent)
    : QDialog(parent), m_order(order), m_payments(payments), m_aoConfirmar(std::move(aoConfirmar)) {
    setObjectName(QStringLiteral("frmConsultaPagamento"));
    setWindowTitle(QStringLiteral("Pagamento"));
    setAccessibleName(QStringLiteral("Pagamento"));
    setMinimumWidth(380);
    QFrame* pnTopo = nullptr;
    QLabel* lbTitulo = nullptr;
    QLabel* imgVoltar = nullptr;
    QVBoxLayout* raiz = ui::CriaMoldura(this, QStringLiteral("Pagamento"), QStringLiteral("imgVoltar"), &pnTopo,
                                        &lbTitulo, &imgVoltar);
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
    ui::ProcuraAoDigitar(cbTipoPagamento);
    cbTipoPagamento->setAccessibleName(QStringLiteral("Forma de pagamento"));
    cbTipoPagamento->setModel(&m_payments);
    cbTipoPagamento->setModelColumn(m_payments.fieldIndex(QStringLiteral("name")));
    cbTipoPagamento->setCurrentIndex(m_payments.currentRow());
    connect(cbTipoPagamento, &QComboBox::currentIndexChanged, this, [this](int row) { m_payments.setCurrentRow(row); });
    corpo->addWidget(ui::Campo(QStringLiteral("Forma de pagamento"), cbTipoPagamento, this));

    auto dinheiro = [this](const char* name, const QString& rotulo) {
        auto* e = new QLineEdit(QStringLiteral("0,00"), this);
        e->setObjectName(QString::fromLatin1(name));
        e->setAccessibleName(rotulo);
        e->setAlignment(Qt::AlignRight);
        connect(e, &QLineEdit::textChanged, this, [this, e] {
            Formatar(e, TFormato::Valor);
            edtValorPagoChange();
        });
        return e;
    };
    edtAcrescimo = dinheiro("edtAcrescimo", QStringLiteral("Acréscimo"));
    edtDesconto = dinheiro("edtDesconto", QStringLiteral("Desconto"));
    edtValorPago = dinheiro("edtValorPago", QStringLiteral("Valor Pago"));
    corpo->addWidget(ui::Campo(QStringLiteral("Acréscimo"), edtAcrescimo, this));
    corpo->addWidget(ui::Campo(QStringLiteral("Desconto"), edtDesconto, this));
    corpo->addWidget(ui::Campo(QStringLiteral("Valor Pago"), edtValorPago, this));
    raiz->addLayout(corpo);

    QHBoxLayout* barra = nullptr;
    QFrame* rodape = ui::CriaRodape(this, &barra);
    pnConfirma = ui::CriaAcao(rodape, QStringLiteral("Confirma"), QStringLiteral("Confirmar"), QStringLiteral("emblem-ok"));
    pnConfirma->setAccessibleName(QStringLiteral("Confirmar"));
    btConfirma = pnConfirma->bt;
    barra->addStretch(1);
    barra->addWidget(pnConfirma);
    raiz->addWidget(rodape);

    connect(btConfirma, &QPushButton::clicked, this, &TfrmConsultaPagamento::btConfirmaClick);
    ui::AoEnter(edtAcrescimo, [this] { edtDesconto->setFocus(); });  // edtAcrescimoKeyPress
    ui::AoEnter(edtDesconto, [this] { edtValorPago->setFocus(); });   // edtDescontoKeyPress
    ui::AoEnter(edtValorPago, [this] { btConfirmaClick(); });         // edtValorPagoKeyPress
    ui::TeclaNaJanela(this, Qt::Key_F9, [this] { btConfirmaClick(); }); // FormKeyDown
}

Money TfrmConsultaPagamento::valorDe(const QLineEdit* box) const {
    return ParseMoney(box->text()).value_or(Money());
}

void TfrmConsultaPagamento::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FormShow
    const OrderPayment& p = m_order.payment;
    edtDesconto->setText(p.discount.text());
    edtAcrescimo->setText(p.surcharge.text());
    edtValorPago->setText(p.paid.isZero() ? m_order.total().text() : p.paid.text());
    edtValorPagoChange();
    edtValorPago->setFocus();
    edtValorPago->setCursorPosition(edtValorPago->text().size());
}

void TfrmConsultaPagamento::edtValorPagoChange() {
    const Money due = m_order.subtotal() - valorDe(edtDesconto) + valorDe(edtAcrescimo) + m_order.effectiveDeliveryFee();
    lbValorTotal->setText(due.text());
}

void TfrmConsultaPagamento::btConfirmaClick() {
    if (m_payments.currentRow() < 0)
        return;
    PagamentoConfirmado c;
    c.discount = valorDe(edtDesconto);
    c.surcharge = valorDe(edtAcrescimo);
    c.paid = valorDe(edtValorPago);
    c.paymentId = m_payments.asInteger(QStringLiteral("id"));
    c.paymentName = m_payments.asString(QStringLiteral("name"));
    if (const auto recusa = CheckPaymentEntry(m_order, c.discount, c.surcharge, c.paid, c.paymentId)) {
        ShowMessage(this, *recusa);
        return;
    }
    if (m_aoConfirmar)
        m_aoConfirmar(c);
    accept();
}

void AbreConsultaPagamento(BackgroundQueries& queries, QWidget* formPedido, const Order& order, MemTable& payments,
                           std::function<void(const PagamentoConfirmado&)> aoConfirmar) {
    MemTable* tabela = &payments;
    const QString sql = PaymentEntrySql(queries.merchantId());
    const int escolhido = order.payment.paymentId;
    queries.query(formPedido)
        .work([sql, tabela](QueryWorker& w) {
            const SqlReply r = w.InjectSQL(sql);
            w.Load(*tabela, r);
            return r;
        })
        .handBack([&order, tabela, escolhido, formPedido, aoConfirmar = std::move(aoConfirmar)](const SqlReply& r,
                                                                                               QDialog*) {
            if (r.isError()) {
                ShowMessage(formPedido, QStringLiteral("Erro na conexão"));
                return;
            }
            if (r.isNone()) {
                ShowMessage(formPedido, QStringLiteral("Nenhum pagamento disponível"));
                return;
            }
            if (escolhido <= 0 || !tabela->locate(QStringLiteral("id"), escolhido))
                tabela->first();
            auto* tela = new TfrmConsultaPagamento(order, *tabela, aoConfirmar, formPedido);
            tela->setAttribute(Qt::WA_DeleteOnClose);
            BackgroundQueries::MostraTela(tela);
        })
        .start();
}
