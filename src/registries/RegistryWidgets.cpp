/*
 * Adapts the registries' colour rules, which answer in CellColour, to the colour functions the
 * grids take, and sizes the code column.
 */
#include "registries/RegistryWidgets.h"

#include "data/MemTable.h"

#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace registries {

QColor CorDe(CellColour cor) {
    switch (cor) {
    case CellColour::Green:
        return kVerde;
    case CellColour::Red:
        return kVermelho;
    case CellColour::Default:
        break;
    }
    return QColor();
}

GridColumns::ColorFn CoresDaGrade(CorRegistro regra) {
    if (!regra) {
        // Handing on an empty function matters: a wrapper around an empty rule would throw when
        // called.
        return {};
    }
    return [regra = std::move(regra)](const MemTable& table, int row, const QString& field) {
        return CorDe(regra(table, row, field));
    };
}

void ColunaDeCodigo(QTableView* grid, int column) {
    if (column < 0) {
        return;
    }
    // The largest of three widths wins, so a column already wide enough is not narrowed.
    grid->setColumnWidth(column, std::max({grid->columnWidth(column),
                                           textWidthIn(grid, QString(kDigitosCodigo, QLatin1Char('9'))),
                                           grid->horizontalHeader()->sectionSizeHint(column)}));
}

CellColour CorDisponivel(const MemTable& table, int row, const QString& field) {
    // Other fields keep Default, even when their text contains "Sim".
    if (field != QStringLiteral("active")) {
        return CellColour::Default;
    }
    return AvailabilityColour(table.asString(row, QStringLiteral("active")));
}

} // namespace registries
