/*
 * Supplies the shared registry list with what is particular to districts. ConfigBairros gives the
 * base class its texts, columns, colour rule and right names, and the overrides hand it the SQL
 * for districts. The edit dialog is filled from the list's current row, or opened with starting
 * values for a new district, and receives the list itself so that it can save through it.
 */
#include "registries/uBairros.h"

#include "registries/DistrictsSql.h"
#include "registries/uCadastroBairro.h"

#include "data/uFormat.h"
#include "data/uTabelas.h"
#include "shell/BackgroundQuery.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableView>

using namespace registries;

namespace {
ListaConfig ConfigBairros() {
    ListaConfig c;
    c.caption = QStringLiteral("Bairros");
    c.titulo = QStringLiteral("Bairros");
    c.voltarName = QStringLiteral("Image1");
    c.gridName = QStringLiteral("grdBairros");
    c.rotuloBusca = QStringLiteral("Filtro de busca");
    c.dicaBusca = QStringLiteral("Digite o nome do bairro");
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    // The order here fixes the grid's column numbers, on which the constructor's widths rely: 0
    // code, 1 name, 2 fee, 3 availability.
    c.colunas = {{QStringLiteral("command"), QStringLiteral("Cód."), right, right},
                 {QStringLiteral("name"), QStringLiteral("Nome"), left, left},
                 {QStringLiteral("tax"), QStringLiteral("Taxa"), right, left},
                 {QStringLiteral("active"), QStringLiteral("Disponível"), left, left}};
    c.cor = CorDisponivel;
    c.direitoInsert = QStringLiteral("district_insert");
    c.direitoUpdate = QStringLiteral("district_update");
    c.direitoDelete = QStringLiteral("district_delete");
    c.perguntaExclusao = QStringLiteral("Deseja mesmo excluir este bairro?");
    return c;
}
} // namespace

TfrmBairros::TfrmBairros(BackgroundQueries& queries, QWidget* parent)
    : TfrmCadastroLista(queries, QStringLiteral("mt_district"), ConfigBairros(), parent) {
    grid->setColumnWidth(1, 360);
    grid->setColumnWidth(2, 110);
}

QString TfrmBairros::sqlBusca(int m, const QString& texto) const {
    return DistrictLookupSql(m, texto);
}

QStringList TfrmBairros::sqlExclusao(int id) const {
    return {DistrictDeleteSql(id)};
}

QString TfrmBairros::sqlStatus(int id, const QString& status) const {
    return DistrictStatusSql(id, status);
}

QString TfrmBairros::sqlReloadStatus(int m, const QString& texto) const {
    return DistrictStatusReloadSql(m, texto);
}

// exec runs the dialog until it closes, so mode, id and boxes must be set before it: btSalvarClick
// picks insert or update by FModoEdit, and the update writes to FBairroID.
void TfrmBairros::abreDialogo(bool edicao) {
    TfrmCadastroBairro dlg(*this);
    dlg.FModoEdit = edicao;
    if (edicao) {
        const MemTable& t = tabela();
        dlg.FBairroID = t.asInteger(QStringLiteral("id"));
        dlg.edtCodigo->setText(QString::number(t.asInteger(QStringLiteral("command"))));
        dlg.edtNome->setText(t.asString(QStringLiteral("name")));
        // Setting the text also runs the dialog's Formatar, which is tied to textChanged.
        dlg.edtTaxa->setText(MoneyText(t.asFloat(QStringLiteral("tax"))));
        dlg.setStatus(t.asString(QStringLiteral("active")));
        dlg.lbTitulo->setText(QStringLiteral("Editar bairro"));
    } else {
        dlg.FBairroID = 0;
        dlg.setStatus(kSim);
        dlg.lbTitulo->setText(QStringLiteral("Novo bairro"));
    }
    dlg.exec();
}
