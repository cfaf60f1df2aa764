/*
 * Builds the dialog that creates or changes a product, and keeps its price and quantity boxes well
 * formed while the operator types. Key presses are filtered first, each text change is then
 * reformatted, and leaving a box or saving runs LeCaixas, which turns the texts into FValor and
 * FQtd. A save validates the name, category and price, gathers everything in dados and hands the
 * SQL to the base's executaSalvar. The category box shows the products screen's own category
 * table, so a combo index is also a row number in that table.
 */
#include "registries/uCadastroProduto.h"

#include "registries/ProductsSql.h"
#include "registries/RegistryWidgets.h"
#include "registries/uCadastroLista.h"
#include "registries/uProdutos.h"

#include "data/uFormat.h"
#include "data/uTabelas.h"
#include "shell/BackgroundQuery.h"
#include "ui/ActionPanel.h"
#include "ui/Keys.h"
#include "ui/uMensagem.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace registries;

TfrmCadastroProduto::TfrmCadastroProduto(TfrmProdutos& lista)
    : TfrmCadastroRegistro(lista, QStringLiteral("Cadastro de Produto"), QStringLiteral("Nome do produto"),
                           QStringLiteral("Digite aqui o nome do produto"), QStringLiteral("Status")),
      m_produtos(lista) {
    MemTable& categorias = lista.mt_category();
    cbCategoria = new QComboBox(this);
    cbCategoria->setObjectName(QStringLiteral("cbCategoria"));
    ui::findAsYouType(cbCategoria);
    // The combo uses the list screen's table directly, without a copy, so that table has to
    // outlive the dialog.
    cbCategoria->setModel(&categorias);
    cbCategoria->setModelColumn(categorias.fieldIndex(QStringLiteral("name")));
    // A combo box given a filled model selects its first row by itself; -1 undoes that, so a new
    // product starts with no category.
    cbCategoria->setCurrentIndex(-1);

    edtValor = new QLineEdit(QStringLiteral("0,00"), this);
    edtValor->setObjectName(QStringLiteral("edtValor"));
    edtValor->setAlignment(Qt::AlignRight);
    edtQtd = new QLineEdit(QStringLiteral("0"), this);
    edtQtd->setObjectName(QStringLiteral("edtQtd"));
    edtQtd->setAlignment(Qt::AlignRight);

    auto* tipo = new QGroupBox(QStringLiteral("Tipo"), this);
    auto* tipoLayout = new QHBoxLayout(tipo);
    rbUn = new QRadioButton(QStringLiteral("UN"), tipo);
    rbUn->setObjectName(QStringLiteral("rbUn"));
    rbKg = new QRadioButton(QStringLiteral("KG"), tipo);
    rbKg->setObjectName(QStringLiteral("rbKg"));
    rbLt = new QRadioButton(QStringLiteral("LT"), tipo);
    rbLt->setObjectName(QStringLiteral("rbLt"));
    // Checked before the toggled handlers are connected, so this default does not rewrite the
    // quantity.
    rbUn->setChecked(true);
    tipoLayout->addWidget(rbUn);
    tipoLayout->addWidget(rbKg);
    tipoLayout->addWidget(rbLt);

    mmDetalhes = new QPlainTextEdit(this);
    mmDetalhes->setObjectName(QStringLiteral("mmDetalhes"));
    // Lets Tab leave this multi-line box; otherwise it would insert a tab character and break the
    // tab chain to Salvar.
    mmDetalhes->setTabChangesFocus(true);

    m_campos->addWidget(labelledField(QStringLiteral("Categoria"), cbCategoria, this), 1, 0, 1, 2);
    m_campos->addWidget(labelledField(QStringLiteral("Valor"), edtValor, this), 2, 0);
    m_campos->addWidget(labelledField(QStringLiteral("Qtd."), edtQtd, this), 2, 1);
    m_campos->addWidget(tipo, 3, 0);
    m_campos->addWidget(labelledField(QStringLiteral("Status"), cbStatus, this), 3, 1);
    m_campos->addWidget(labelledField(QStringLiteral("Detalhes"), mmDetalhes, this), 4, 0, 1, 2);

    // Only a choice by the operator moves the table's current row. SelecionaCategoria uses
    // setCurrentIndex, which does not emit activated, so it leaves that row alone.
    connect(cbCategoria, &QComboBox::activated, this,
            [&categorias](int row) { categorias.setCurrentRow(row); });
    connect(edtValor, &QLineEdit::textChanged, this, [this] { Formatar(edtValor, TFormato::Valor); });
    // The unit type decides how the quantity is shaped: whole units under UN, the Peso format
    // under KG, LT or no type at all. The unit branch writes back only a text that differs,
    // because setText would move the cursor to the end on every keystroke.
    connect(edtQtd, &QLineEdit::textChanged, this, [this] {
        if (!rbUn->isChecked()) {
            Formatar(edtQtd, TFormato::Peso);
        } else if (const QString limitado = unitQuantityWithinDigits(edtQtd->text());
                   limitado != edtQtd->text()) {
            edtQtd->setText(limitado);
        }
    });
    connect(rbKg, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            Formatar(edtQtd, TFormato::Peso);
        }
    });
    connect(rbLt, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            Formatar(edtQtd, TFormato::Peso);
        }
    });
    // rbUn already counts as checked when this runs, so the textChanged that setText causes takes
    // the unit branch above and not the Peso one.
    connect(rbUn, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            edtQtd->setText(quantityAsUnits(edtQtd->text()));
        }
    });

    ordemDosCampos({edtCodigo, edtNome, cbCategoria, edtValor, edtQtd, cbStatus, mmDetalhes});
    // The unit type, which Enter passes by, is a Tab stop right after the quantity it shapes.
    chainTabOrder({edtQtd, rbUn, rbKg, rbLt, cbStatus});
    edtValor->installEventFilter(this);
    edtQtd->installEventFilter(this);
    setFixedSize(540, 480);
}

bool TfrmCadastroProduto::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && (watched == edtValor || watched == edtQtd)) {
        LeCaixas();
    } else if (event->type() == QEvent::KeyPress && (watched == edtValor || watched == edtQtd)) {
        // The price box lets through digits, "," and "."; the quantity box digits only.
        auto* k = static_cast<QKeyEvent*>(event);
        const QString t = k->text();
        // Keys without printable text, such as the arrows or Backspace, pass on to the box.
        // Returning true swallows the key: "-" reaches neither box, and "," reaches the price box
        // alone.
        if (!t.isEmpty() && t.at(0).isPrint()) {
            const QChar c = t.at(0);
            const bool digito = c.isDigit();
            const bool separador = watched == edtValor && (c == QLatin1Char(',') || c == QLatin1Char('.'));
            if (!digito && !separador) {
                return true;
            }
        }
    }
    return TfrmCadastroRegistro::eventFilter(watched, event);
}

// Checking a button here fires its toggled handler, which reshapes whatever edtQtd holds at that
// moment, so the order in which a caller sets the type and the quantity matters. The stored type
// is remembered first, whatever it is, because dados hands it to unitTypeToStore along with the
// three button states.
void TfrmCadastroProduto::SelecionaTipo(const QString& tipo) {
    m_tipoGravado = tipo;
    if (tipo == QStringLiteral("UN")) {
        rbUn->setChecked(true);
    } else if (tipo == QStringLiteral("KG")) {
        rbKg->setChecked(true);
    } else if (tipo == QStringLiteral("LT")) {
        rbLt->setChecked(true);
    } else {
        // None chosen: an exclusive button is unchecked only with its exclusivity off.
        for (QRadioButton* rb : {rbUn, rbKg, rbLt}) {
            rb->setAutoExclusive(false);
            rb->setChecked(false);
            rb->setAutoExclusive(true);
        }
    }
}

// Searches the table from row 0 and uses the row found as the combo index. An id that is not in
// the table clears the choice, as 0 is meant to do.
void TfrmCadastroProduto::SelecionaCategoria(int id) {
    const MemTable& categorias = m_produtos.mt_category();
    for (int r = 0; r < categorias.recordCount(); ++r) {
        if (categorias.asInteger(r, QStringLiteral("id")) == id) {
            cbCategoria->setCurrentIndex(r);
            return;
        }
    }
    cbCategoria->setCurrentIndex(-1);
}

int TfrmCadastroProduto::categoriaId() const {
    const int r = cbCategoria->currentIndex();
    const MemTable& categorias = m_produtos.mt_category();
    // The range check covers both the -1 of an empty choice and an index past the table's last
    // row; either gives 0, which btSalvarClick passes on to validateProduct.
    return r >= 0 && r < categorias.recordCount() ? categorias.asInteger(r, QStringLiteral("id")) : 0;
}

QString TfrmCadastroProduto::categoriaNome() const {
    return cbCategoria->currentIndex() >= 0 ? cbCategoria->currentText() : QString();
}

// The number is taken from the reading and the box gets the reading's text, so what is shown and
// what will be stored come from the same parse. Setting the text fires the textChanged handlers
// again.
void TfrmCadastroProduto::LeCaixas() {
    const BoxReading valor = readPriceBox(edtValor->text());
    FValor = valor.valor;
    edtValor->setText(valor.texto);
    const BoxReading qtd = readQuantityBox(edtQtd->text());
    FQtd = qtd.valor;
    edtQtd->setText(qtd.texto);
}

// Price and quantity come from FValor and FQtd, not from the boxes, so LeCaixas has to run before
// this; btSalvarClick sees to that.
ProductData TfrmCadastroProduto::dados() const {
    ProductData p;
    p.codigo = edtCodigo->text();
    p.nome = edtNome->text();
    p.detalhes = mmDetalhes->toPlainText();
    p.valor = FValor;
    p.status = cbStatus->currentText();
    p.categoriaId = categoriaId();
    p.qtd = FQtd;
    p.tipo = unitTypeToStore(rbUn->isChecked(), rbKg->isChecked(), rbLt->isChecked(), m_tipoGravado);
    return p;
}

void TfrmCadastroProduto::btSalvarClick() {
    // Read again here because a save can start while the cursor is still in a box, with no loss of
    // focus to trigger the reading.
    LeCaixas();
    codigoVazioZero();
    const ProductError falha = validateProduct(edtNome->text(), categoriaId(), FValor);
    if (falha != ProductError::None) {
        ShowMessage(this, failureMessage(falha));
        // Puts the cursor in the box the message is about; an error other than name or category
        // goes to the price.
        switch (falha) {
        case ProductError::Name:
            edtNome->setFocus();
            break;
        case ProductError::Category:
            cbCategoria->setFocus();
            break;
        default:
            edtValor->setFocus();
            break;
        }
        return;
    }
    if (!FModoEdit) {
        Salvar();
    } else {
        Atualizar();
    }
}

// The category name is taken once, at the click, and used both for the reload and for the list's
// category selection afterwards, so the two agree. If the insert succeeds but the reload fails,
// FProductID already holds the new id, say 57, and FModoEdit is true, so the next Salvar goes to
// Atualizar and changes row 57.
void TfrmCadastroProduto::Salvar() {
    const int m = m_lista.queries().merchantId();
    const QString categoria = categoriaNome();
    TfrmProdutos* lista = &m_produtos;
    executaSalvar(
        {ProductInsertSql(m, dados())}, true, 0, ProductListingSql(m, categoria), m_lista.tabela(),
        [this](int id) { FProductID = id; }, [lista, categoria] { lista->SelecionaCategoria(categoria); });
}

void TfrmCadastroProduto::Atualizar() {
    const int m = m_lista.queries().merchantId();
    const QString categoria = categoriaNome();
    TfrmProdutos* lista = &m_produtos;
    executaSalvar(
        {ProductUpdateSql(FProductID, dados())}, false, FProductID, ProductListingSql(m, categoria),
        m_lista.tabela(), [](int) {}, [lista, categoria] { lista->SelecionaCategoria(categoria); });
}
