#pragma once
// Pieces shared by the registry windows: the grid's column model over an in-memory table (titles,
// alignment, the green and red of "Disponível"), the title bar with its "Voltar" picture, and the
// Enter key that moves on or runs an action.

#include "RegistryRules.h"

#include <QAbstractProxyModel>
#include <QColor>
#include <QObject>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

class MemTable;
class PainelAcao;
class QDialog;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace registries {

inline const QColor kVerde(0, 128, 0);
inline const QColor kVermelho(255, 0, 0);
// The selected row of the registry grids: a pale fill on which the green and red of "Disponível"
// stay readable (green at 4.5:1), with dark text and a blue line above and below the row.
inline const QColor kSelecao(0xe8, 0xf1, 0xfb);
inline const QColor kTextoSelecao(0x1b, 0x27, 0x33);
inline const QColor kLinhaSelecao(0x1f, 0x6f, 0xb2);

// One grid column: the table's field, its title and how it is aligned.
struct Coluna {
    QString field;
    QString title;
    Qt::Alignment cell = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment titleAlign = Qt::AlignLeft | Qt::AlignVCenter;
};

// The columns a grid shows of an in-memory table, in its own order, with a text colour per cell.
class ColunasGrade : public QAbstractProxyModel {
    Q_OBJECT
public:
    using Cor = std::function<CellColour(const MemTable& table, int row, const QString& field)>;
    ColunasGrade(MemTable& table, std::vector<Coluna> colunas, Cor cor = {}, QObject* parent = nullptr);

    int columnOf(const QString& field) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    MemTable& m_table;
    std::vector<Coluna> m_colunas;
    std::vector<int> m_source; // source column of each column
    Cor m_cor;
};

// Colour rule of the registries with an availability flag: "Disponível" green or red by active.
CellColour CorDisponivel(const MemTable& table, int row, const QString& field);

// Draws a cell's own text colour in the selected row too, and marks the selected row with a line
// above and below it.
class CorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// The most digits a "Código" box takes; the "Cód." columns are wide enough for them.
inline constexpr int kDigitosCodigo = 9;
// Widens a grid's code column so that a code of kDigitosCodigo digits shows whole.
void ColunaDeCodigo(QTableView* grid, int column);

// Sets a grid up over the columns: whole-row selection that follows the table's current row and
// moves it, no editing, selection always drawn.
void PreparaGrade(QTableView* grid, ColunasGrade* model, MemTable& table);

// The title bar of a registry window: pnTopo holding the centred lbTitulo and, at its left, a
// picture with the hint "Voltar" (named voltarName) that runs voltar. Returns pnTopo.
QFrame* CriaBarraTitulo(QWidget* window, const QString& titulo, const QString& voltarName, QLabel** lbTitulo,
                        QLabel** imgVoltar, std::function<void()> voltar);

// The frame every registry window is built in: its background, a column layout without margins
// and, on top, the title bar (as CriaBarraTitulo) whose picture closes the window. The caller adds
// the body and the footer to the returned column.
QVBoxLayout* CriaMoldura(QDialog* window, const QString& titulo, const QString& voltarName, QFrame** pnTopo,
                         QLabel** lbTitulo, QLabel** imgVoltar);
// The footer bar of a registry window (pnRodape); *barra receives its row layout.
QFrame* CriaRodape(QWidget* window, QHBoxLayout** barra);
// An action of a registry window: a button panel named "pn", "img", "lb" and "bt" + nome, that
// Enter in a box does not press by default.
PainelAcao* CriaAcao(QWidget* parent, const QString& nome, const QString& caption, const QString& icone);
// The footer of an edit dialog: the actions Salvar and Cancelar at its right.
QFrame* CriaRodapeSalvarCancelar(QWidget* window, PainelAcao** pnSalvar, PainelAcao** pnCancelar);

// A left click on watched runs fn.
void AoClicar(QWidget* watched, std::function<void()> fn);
// A picture that acts when clicked: an icon of the bundled set, a hint, an objectName.
QLabel* CriaImagem(QWidget* parent, const QString& name, const QString& icone, const QString& dica,
                   std::function<void()> fn);

// Enter (or keypad Enter) in watched runs fn and is swallowed.
void AoEnter(QWidget* watched, std::function<void()> fn);
// Tab visits the controls in this order (hidden ones are passed over).
void OrdemTab(const std::vector<QWidget*>& ordem);
// Enter in each control moves to the next one (swallowed; the last one is left to its caller) and
// Tab follows the same order.
void SequenciaEnter(const std::vector<QWidget*>& campos);
// A key in watched runs fn when it is key; swallowed.
void AoTecla(QWidget* watched, int key, std::function<void()> fn);
// The window's key preview: key pressed in any control of window runs fn (swallowed).
void TeclaNaJanela(QWidget* window, int key, std::function<void()> fn);
// Every typed character (text input) in watched is swallowed; navigation keys pass.
void EngoleTeclas(QWidget* watched);

// Trims a box's text with TrimText and writes it back with the caret at its end; returns the text.
QString Apara(QLineEdit* box);
QString Apara(QPlainTextEdit* box);

// A label over its box, the way the registry dialogs lay out their fields.
QWidget* Campo(const QString& rotulo, QWidget* box, QWidget* parent);

} // namespace registries
