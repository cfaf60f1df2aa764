#pragma once
// What the registry windows add to the shared screen pieces of ui: the green and red of
// "Disponível" and the colour rule of the registries with an availability flag.

#include "registries/RegistryRules.h"
#include "ui/Grid.h"
#include "ui/Keys.h"
#include "ui/WindowFrame.h"

#include <QColor>

#include <functional>

class MemTable;
class QTableView;

namespace registries {

// The registry windows are built from the shared screen pieces.
using namespace ui;

inline const QColor kVerde(0, 128, 0);
inline const QColor kVermelho(255, 0, 0);

// The most digits a "Código" box takes; the "Cód." columns are wide enough for them.
inline constexpr int kDigitosCodigo = 9;
// Widens a grid's code column so that a code of kDigitosCodigo digits and its title show whole.
void ColunaDeCodigo(QTableView* grid, int column);

// The text colour of a cell of a registry grid.
using CorRegistro = std::function<CellColour(const MemTable& table, int row, const QString& field)>;

// The grid colour of a registry's colour rule (an invalid colour for Default).
QColor CorDe(CellColour cor);
// The grid's colour function for a registry's rule (none when the rule is empty).
GridColumns::ColorFn CoresDaGrade(CorRegistro regra);

// Colour rule of the registries with an availability flag: "Disponível" green or red by active.
CellColour CorDisponivel(const MemTable& table, int row, const QString& field);

} // namespace registries
