#pragma once
// Grids over an in-memory table: the columns a grid shows (titles, alignment, a text colour per
// cell), the delegate that keeps a cell's colour in the selected row, and the set-up that ties the
// grid's selection to the table's current row.

#include <QAbstractProxyModel>
#include <QColor>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

class MemTable;
class QTableView;

namespace ui {

// One grid column: the table's field, its title, how it is aligned and its width in pixels (0: the
// view's default).
struct GridColumn {
    QString field;
    QString title;
    Qt::Alignment cell = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment titleAlign = Qt::AlignLeft | Qt::AlignVCenter;
    int width = 0;
};

// The columns a grid shows of an in-memory table, in its own order, with a text colour per cell.
class GridColumns : public QAbstractProxyModel {
    Q_OBJECT
public:
    // The text colour of a cell; an invalid colour keeps the grid's own.
    using ColorFn = std::function<QColor(const MemTable& table, int row, const QString& field)>;
    GridColumns(MemTable& table, std::vector<GridColumn> columns, ColorFn color = {},
                QObject* parent = nullptr);

    int columnOf(const QString& field) const;
    const std::vector<GridColumn>& columns() const { return m_columns; }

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
    std::vector<GridColumn> m_columns;
    std::vector<int> m_source; // source column of each column
    ColorFn m_color;
};

// The selected row of the grids: a pale fill on which coloured texts stay readable (the registries'
// green at 4.5:1), dark text, and a blue line above and below the row.
inline const QColor kSelectionColor(0xe8, 0xf1, 0xfb);
inline const QColor kSelectionTextColor(0x1b, 0x27, 0x33);
inline const QColor kSelectionLineColor(0x1f, 0x6f, 0xb2);

// Draws a cell's own text colour in the selected row too, and marks the selected row with a line
// above and below it.
class ColorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// The width a column of grid needs to show text whole in its cells, measured as the item delegate
// measures it, the grid line included.
int textWidthIn(QTableView* grid, const QString& text);

// Sets a grid up over the columns: whole-row selection that follows the table's current row and
// moves it, no editing, selection always drawn in the colours above, Tab leaving the grid, the
// columns' widths where they give one.
void setUpGrid(QTableView* grid, GridColumns* model, MemTable& table);

} // namespace ui
