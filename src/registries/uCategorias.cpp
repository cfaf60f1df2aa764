/*
 * Supplies the category-specific parts of the shared list screen. ConfigCategorias describes the
 * texts, columns and rights, and the overrides give the base the SQL for searching, deleting and
 * changing the status. abreDialogo opens the edit dialog, empty for a new category or filled from
 * the table's current row for a change.
 */
#include "registries/uCategorias.h"

#include "registries/CategoriesSql.h"
#include "registries/uCadastroCategoria.h"

#include "data/uTabelas.h"
#include "shell/BackgroundQuery.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>

using namespace registries;

namespace {
ListaConfig ConfigCategorias() {
    ListaConfig c;
    c.caption = QStringLiteral("Categorias");
    c.titulo = QStringLiteral("Categorias");
    c.voltarName = QStringLiteral("imgVoltar");
    c.gridName = QStringLiteral("grdCategorias");
    c.rotuloBusca = QStringLiteral(" Filtro de busca ");
    c.dicaBusca = QStringLiteral("Digite o nome da categoria");
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    // Each entry names the table field, then the heading and its alignments. The order matters:
    // the constructor sets widths by position, counted from 0.
    c.colunas = {{QStringLiteral("command"), QStringLiteral("Cód."), right, right},
                 {QStringLiteral("name"), QStringLiteral("Nome"), left, left},
                 {QStringLiteral("active"), QStringLiteral("Disponível"), left, left},
                 {QStringLiteral("detail"), QStringLiteral("Detalhes"), left, left}};
    c.cor = CorDisponivel;
    c.direitoInsert = QStringLiteral("category_insert");
    c.direitoUpdate = QStringLiteral("category_update");
    c.direitoDelete = QStringLiteral("category_delete");
    // The question promises that the category's products go too, so its wording and
    // CategoryDeleteSqls have to be changed together.
    c.perguntaExclusao = QStringLiteral(
        "Deseja mesmo excluir esta categoria? Todos os produtos desta categoria serão excluídos também");
    c.temFoco = true;
    c.focoNovoAposDireito = true;
    c.largura = 760;
    return c;
}
} // namespace

TfrmCategorias::TfrmCategorias(BackgroundQueries& queries, QWidget* parent)
    : TfrmCadastroLista(queries, QStringLiteral("mt_category"), ConfigCategorias(), parent) {
    m_focoNoTitulo = false;
    // Column 1 is the name and column 2 the availability, following the order of c.colunas.
    grid->setColumnWidth(1, 260);
    grid->setColumnWidth(2, 90);
}

QString TfrmCategorias::sqlBusca(int m, const QString& texto) const {
    return CategoryLookupSql(m, texto);
}

QStringList TfrmCategorias::sqlExclusao(int id) const {
    return CategoryDeleteSqls(id);
}

QString TfrmCategorias::sqlStatus(int id, const QString& status) const {
    return CategoryStatusSql(id, status);
}

void TfrmCategorias::abreDialogo(bool edicao) {
    // The dialog lives on the stack and exec returns only once it is closed, so everything it
    // shows has to be set before that call.
    TfrmCadastroCategoria dlg(*this);
    dlg.FModoEdit = edicao;
    if (edicao) {
        const MemTable& t = tabela();
        // Goes with FModoEdit = true: the id tells the dialog which row to change, while the code
        // shown to the operator is the separate field "command".
        dlg.FCategoriaID = t.asInteger(QStringLiteral("id"));
        dlg.edtCodigo->setText(QString::number(t.asInteger(QStringLiteral("command"))));
        dlg.edtNome->setText(t.asString(QStringLiteral("name")));
        dlg.setStatus(t.asString(QStringLiteral("active")));
        dlg.mmDetalhes->setPlainText(t.asString(QStringLiteral("detail")));
        dlg.lbTitulo->setText(QStringLiteral("Editar categoria"));
    } else {
        // A new category has no id yet, so 0 stands in, and it starts as available.
        dlg.FCategoriaID = 0;
        dlg.setStatus(kSim);
        dlg.lbTitulo->setText(QStringLiteral("Nova categoria"));
    }
    dlg.exec();
}
