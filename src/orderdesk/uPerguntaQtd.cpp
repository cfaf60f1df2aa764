/*
 * Asks for the amount of one picked product and hands it to the caller. The constructor builds the
 * edit and the button and wires them so that a click and Enter both end in btnAdicionarClick,
 * while each text change passes through edtQtdChange. On confirmation the text becomes a Quantity,
 * must be above zero and must pass m_confere before m_adiciona receives it. A refusal at either
 * point leaves the window open with the typed text still there.
 */
#include "orderdesk/uPerguntaQtd.h"

#include "data/uFormat.h"
#include "ui/ActionPanel.h"
#include "ui/Keys.h"
#include "ui/WindowFrame.h"
#include "ui/uMensagem.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TfrmPerguntaQtd::TfrmPerguntaQtd(const ProdutoEscolhido& produto,
                                 std::function<std::optional<QString>(const ProdutoEscolhido&, Quantity)> confere,
                                 std::function<void(const ProdutoEscolhido&, Quantity)> adiciona, QWidget* parent)
    : QDialog(parent), m_produto(produto), m_confere(std::move(confere)), m_adiciona(std::move(adiciona)) {
    setObjectName(QStringLiteral("frmPerguntaQtd"));
    setWindowTitle(QStringLiteral("Quantidade"));
    setAccessibleName(QStringLiteral("Quantidade"));
    setModal(true);
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(16, 12, 16, 12);
    Label1 = new QLabel(QStringLiteral("Quantidade"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont f = Label1->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    Label1->setFont(f);
    auto* nome = new QLabel(produto.name, this);
    nome->setObjectName(QStringLiteral("lbProduto"));
    nome->setWordWrap(true);
    edtQtd = new QLineEdit(this);
    edtQtd->setObjectName(QStringLiteral("edtQtd"));
    edtQtd->setAccessibleName(QStringLiteral("Quantidade"));
    edtQtd->setAlignment(Qt::AlignRight);
    QFont fe = edtQtd->font();
    fe.setPointSize(fe.pointSize() + 6);
    edtQtd->setFont(fe);
    // Digits only for unit products; weighed ones are re-shaped from their digits at every change.
    if (produto.porUnidade())
        edtQtd->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), edtQtd));
    // Set before textChanged is connected below, so edtQtdChange does not run for it: a weighed
    // product's starting text must already have its three decimals. Here 1,000 means one, not a
    // thousand.
    edtQtd->setText(produto.porUnidade() ? QStringLiteral("1") : QStringLiteral("1,000"));
    pnAdicionar = ui::createAction(this, QStringLiteral("Adicionar"), QStringLiteral("Adicionar"),
                                   QStringLiteral("list-add"));
    pnAdicionar->bt->setObjectName(QStringLiteral("btnAdicionar"));
    pnAdicionar->setAccessibleName(QStringLiteral("Adicionar"));
    imgAdicionar = pnAdicionar->img;
    lbAdicionar = pnAdicionar->lb;
    btnAdicionar = pnAdicionar->bt;
    raiz->addWidget(Label1);
    raiz->addWidget(nome);
    raiz->addWidget(edtQtd);
    raiz->addWidget(pnAdicionar, 0, Qt::AlignRight);
    connect(edtQtd, &QLineEdit::textChanged, this, &TfrmPerguntaQtd::edtQtdChange);
    connect(btnAdicionar, &QPushButton::clicked, this, &TfrmPerguntaQtd::btnAdicionarClick);
    ui::onEnter(edtQtd, [this] { btnAdicionar->click(); }); // edtQtdKeyPress
    setMinimumWidth(280);
}

void TfrmPerguntaQtd::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    edtQtd->setFocus(); // FormShow
    // With the cursor at the end, typing extends the preset text instead of replacing it: 5 typed
    // after a unit product's "1" gives 15.
    edtQtd->setCursorPosition(edtQtd->text().size());
}

void TfrmPerguntaQtd::edtQtdChange() {
    if (!m_produto.porUnidade())
        Formatar(edtQtd, TFormato::Peso);
}

void TfrmPerguntaQtd::btnAdicionarClick() {
    QString texto = edtQtd->text();
    texto.remove(QLatin1Char(' '));
    if (texto.isEmpty())
        texto = QStringLiteral("1");
    const std::optional<Quantity> q = ParseQuantity(texto);
    // Unreadable text and zero share one message: "1,500" passes as 1500 thousandths, while
    // "0,000" parses but stops here.
    if (!q || q->thousandths() <= 0) {
        ShowMessage(this, QStringLiteral("A quantidade deve ser maior que zero!"));
        return;
    }
    if (m_confere) {
        // An empty optional means no objection; otherwise its text is shown and nothing is added.
        // Without a callback the check is skipped.
        if (const auto recusa = m_confere(m_produto, *q)) {
            ShowMessage(this, *recusa);
            return;
        }
    }
    if (m_adiciona)
        m_adiciona(m_produto, *q);
    accept();
}
