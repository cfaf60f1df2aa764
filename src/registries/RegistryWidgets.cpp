#include "registries/RegistryWidgets.h"

#include "data/MemTable.h"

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

ColunasGrade::Cor CoresDaGrade(CorRegistro regra) {
    if (!regra) {
        return {};
    }
    return [regra = std::move(regra)](const MemTable& table, int row, const QString& field) {
        return CorDe(regra(table, row, field));
    };
}

CellColour CorDisponivel(const MemTable& table, int row, const QString& field) {
    if (field != QStringLiteral("active")) {
        return CellColour::Default;
    }
    return AvailabilityColour(table.asString(row, QStringLiteral("active")));
}

} // namespace registries
