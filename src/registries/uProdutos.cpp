/*
 * Shows the products through two filters that work together, a category box and a search text.
 * Every search reads both controls as they stand, and choosing a category starts one at once. Code
 * that fills or moves the category box therefore blocks its signals, so that no query starts by
 * accident. The category table belongs to this screen and must be loaded before PreencheCategorias
 * copies its names into the box. The dialog for a new or existing product is filled here from the
 * current row or from starting values.
 */
#include "registries/uProdutos.h"

#include "registries/ProductsSql.h"
#include "registries/uCadastroProduto.h"

#include "data/uFormat.h"
#include "data/uTabelas.h"
#include "shell/BackgroundQuery.h"
#include "ui/Keys.h"
#include "ui/uMensagem.h"

#include "ui/ActionPanel.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>

using namespace registries;

namespace {
// Only the stock column is coloured by its number; the other fields keep the colouring shared with
// the other lists.
CellColour CorProduto(const MemTable& table, int row, const QString& field) {
    if (field == QStringLiteral("qtd")) {
        return QuantityColour(table.asFloat(row, QStringLiteral("qtd")));
    }
    return CorDisponivel(table, row, field);
}

ListaConfig ConfigProdutos() {
    ListaConfig c;
    c.caption = QStringLiteral("Produtos");
    c.titulo = QStringLiteral("Produtos");
    c.voltarName = QStringLiteral("imgVoltar");
    c.gridName = QStringLiteral("grdProdutos");
    c.rotuloBusca = QString();
    c.dicaBusca = QStringLiteral("Digite o nome ou código do produto");
    c.buscaName = QStringLiteral("edtBuscar");
    c.nenhum = QStringLiteral("Nenhum registro encontrado");
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    const auto centre = Qt::AlignHCenter | Qt::AlignVCenter;
    // Indexes 1 to 5 get their widths in the constructor, so a column inserted or moved here
    // shifts those widths as well.
    c.colunas = {{QStringLiteral("command"), QStringLiteral("Cód."), right, right},
                 {QStringLiteral("category_name"), QStringLiteral("Categoria"), left, left},
                 {QStringLiteral("name"), QStringLiteral("Produto"), left, left},
                 {QStringLiteral("type_unit"), QStringLiteral("Tipo"), centre, centre},
                 {QStringLiteral("value"), QStringLiteral("Preço"), right, right},
                 {QStringLiteral("qtd"), QStringLiteral("Qtde."), right, right},
                 {QStringLiteral("active"), QStringLiteral("Disponível"), centre, centre}};
    c.cor = CorProduto;
    c.direitoInsert = QStringLiteral("product_insert");
    c.direitoUpdate = QStringLiteral("product_update");
    c.direitoDelete = QStringLiteral("product_delete");
    c.perguntaExclusao = QStringLiteral("Deseja mesmo excluir este produto?");
    c.temFoco = true;
    c.largura = 860;
    c.altura = 540;
    return c;
}
} // namespace

TfrmProdutos::TfrmProdutos(BackgroundQueries& queries, QWidget* parent)
    : TfrmCadastroLista(queries, QStringLiteral("mt_product"), ConfigProdutos(), parent),
      m_categorias(NovaTabela(QStringLiteral("mt_category"))) {
    // A second name for the same widget, not a second box.
    edtBuscar = edtBusca;
    // The single filter label of the base gives way to one label for each of the two fields.
    lbFiltro->hide();
    cbCategoria = new QComboBox(this);
    cbCategoria->setObjectName(QStringLiteral("cbCategoria"));
    ui::findAsYouType(cbCategoria);
    cbCategoria->setMinimumWidth(220);
    cbCategoria->setMinimumHeight(30);
    // removeWidget only takes the box out of the layout and does not delete it. It is then wrapped
    // with its label and put back at position 1, where the stretch of 1 gives it the spare width.
    m_linhaBusca->removeWidget(edtBusca);
    m_linhaBusca->insertWidget(0, labelledField(QStringLiteral(" Categoria "), cbCategoria, this));
    m_linhaBusca->insertWidget(1, labelledField(QStringLiteral(" Pesquisar "), edtBusca, this), 1);
    m_linhaBusca->setAlignment(pnBuscar, Qt::AlignBottom);
    swallowKeys(cbCategoria);
    onEnter(cbCategoria, [this] { edtBuscar->setFocus(); });
    // The category box is created after the base's widgets and would come behind them in the
    // default tab order, so the whole chain is set explicitly.
    chainTabOrder({cbCategoria, edtBuscar, pnBuscar, grid, pnNovo, pnAlterar, pnExcluir});
    // Fires on changes made by code as well as by the operator, which is why the two methods below
    // block signals.
    connect(cbCategoria, &QComboBox::currentIndexChanged, this, [this] { FiltroBuscaProduto(); });
    grid->setColumnWidth(1, 150);
    grid->setColumnWidth(2, 230);
    grid->setColumnWidth(3, 50);
    grid->setColumnWidth(4, 90);
    grid->setColumnWidth(5, 90);
}

TfrmProdutos::~TfrmProdutos() = default;

void TfrmProdutos::PreencheCategorias() {
    // Covers the whole method: clear(), the first addItem (which moves the index from -1 to 0) and
    // setCurrentIndex could each emit currentIndexChanged and start a search.
    const QSignalBlocker bloqueio(cbCategoria);
    cbCategoria->clear();
    // The entry for all categories comes first, so table row r ends up at box index r + 1: row 0
    // at index 1, row 1 at index 2.
    cbCategoria->addItem(kAllCategories);
    const MemTable& cat = *m_categorias;
    for (int r = 0; r < cat.recordCount(); ++r) {
        cbCategoria->addItem(cat.asString(r, QStringLiteral("name")));
    }
    cbCategoria->setCurrentIndex(0);
}

void TfrmProdutos::SelecionaCategoria(const QString& nome) {
    const QSignalBlocker bloqueio(cbCategoria);
    // The match is exact and case-sensitive. A name that is not in the box gives -1 and leaves the
    // filter where it was.
    const int i = cbCategoria->findText(nome);
    if (i >= 0) {
        cbCategoria->setCurrentIndex(i);
    }
}

void TfrmProdutos::btBuscarClick() {
    edtFoco->setFocus();
    FiltroBuscaProduto();
}

// Text already typed in the search box counts even when a category change started the search.
void TfrmProdutos::FiltroBuscaProduto() {
    recarrega({}, sqlBusca(queries().merchantId(), edtBuscar->text()), std::nullopt);
}

// The category comes from the box and not from a parameter, so callers get it applied without
// knowing of it. Since it reads a widget, this must run on the user-interface thread and not in a
// worker step.
QString TfrmProdutos::sqlBusca(int m, const QString& texto) const {
    return ProductLookupSql(m, cbCategoria->currentText(), texto);
}

QStringList TfrmProdutos::sqlExclusao(int id) const {
    return {ProductDeleteSql(id)};
}

// Keeps the chosen category but not the search text: after a deletion the list is read back for
// the whole category.
QString TfrmProdutos::sqlReloadExclusao(int m) const {
    return ProductListingSql(m, cbCategoria->currentText());
}

QString TfrmProdutos::sqlStatus(int id, const QString& status) const {
    return ProductStatusSql(id, status);
}

// Repeats the full search, so the list keeps both filters after a status change.
QString TfrmProdutos::sqlReloadStatus(int m, const QString& texto) const {
    return sqlBusca(m, texto);
}

// The dialog is modal and local; its fields are set before exec(), which returns only when it has
// closed.
void TfrmProdutos::abreDialogo(bool edicao) {
    TfrmCadastroProduto dlg(*this);
    dlg.FModoEdit = edicao;
    if (edicao) {
        const MemTable& t = tabela();
        dlg.FProductID = t.asInteger(QStringLiteral("id"));
        dlg.lbTitulo->setText(QStringLiteral("Detalhes do produto"));
        dlg.edtCodigo->setText(QString::number(t.asInteger(QStringLiteral("command"))));
        dlg.edtNome->setText(t.asString(QStringLiteral("name")));
        // The dialog takes the category by id, whereas the list's filter works by name.
        dlg.SelecionaCategoria(t.asInteger(QStringLiteral("category_id")));
        dlg.edtValor->setText(MoneyText(t.asFloat(QStringLiteral("value"))));
        dlg.setStatus(t.asString(QStringLiteral("active")));
        // Read once and used for both the unit selection and the quantity text, because the way
        // the quantity is written depends on the unit.
        const QString tipo = t.asString(QStringLiteral("type_unit"));
        dlg.SelecionaTipo(tipo);
        dlg.edtQtd->setText(quantityForDialog(tipo, t.asFloat(QStringLiteral("qtd"))));
        dlg.mmDetalhes->setPlainText(t.asString(QStringLiteral("detail")));
    } else {
        // There is no row to copy, so these are starting values: id 0, status kSim, category 0 and
        // unit UN. The code, name, price and quantity boxes keep what the dialog itself gives
        // them.
        dlg.FProductID = 0;
        dlg.lbTitulo->setText(QStringLiteral("Novo produto"));
        dlg.setStatus(kSim);
        dlg.SelecionaCategoria(0);
        dlg.SelecionaTipo(QStringLiteral("UN"));
    }
    dlg.exec();
}
