/*
 * Puts chosen fields of a table into a QTableView and keeps the view's selected row and the
 * table's current row in step. GridColumns leaves row numbers as they are and remaps columns
 * alone, reading the table live and passing its resets, row changes and data changes on to the
 * view. ColorDelegate picks up the cell colour that the model gives as ForegroundRole and carries
 * it into the selected row. setUpGrid joins model, delegate and table; both the model and the
 * connections made there hold the table by reference, so it must outlive them.
 */
#include "ui/Grid.h"

#include "data/MemTable.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QTableView>

namespace ui {

// ---- GridColumns ----

GridColumns::GridColumns(MemTable& table, std::vector<GridColumn> columns, ColorFn color, QObject* parent)
    : QAbstractProxyModel(parent), m_table(table), m_columns(std::move(columns)), m_color(std::move(color)) {
    // Field names are resolved once, here, so m_source runs parallel to m_columns and reflects the
    // table's field order at construction. A negative index stays in its place, and mapToSource
    // treats that column as having no source.
    for (const GridColumn& c : m_columns) {
        m_source.push_back(table.fieldIndex(c.field));
    }
    setSourceModel(&table);
    // The base proxy does not relay these signals, so each "about to" signal opens a change that
    // its partner closes. Row numbers pass through untouched because row n here is row n of the
    // table.
    connect(&table, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&table, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(&table, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(&table, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(&table, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    connect(&table, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(&table, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& tl, const QModelIndex& br) {
                // A change in any field repaints the whole row, since a cell's colour may depend
                // on other fields: a change in table row 3 with five columns shown is reported as
                // (3, 0) to (3, 4). With no columns there is no valid index to report.
                if (columnCount() > 0) {
                    emit dataChanged(index(tl.row(), 0), index(br.row(), columnCount() - 1));
                }
            });
}

// Compares names exactly, case included; when a field is shown twice the leftmost column wins.
int GridColumns::columnOf(const QString& field) const {
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].field == field) {
            return int(i);
        }
    }
    return -1;
}

QModelIndex GridColumns::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) {
        return QModelIndex();
    }
    // The model is flat, so row and column identify a cell and no internal pointer is stored.
    return createIndex(row, column);
}

QModelIndex GridColumns::parent(const QModelIndex&) const {
    return QModelIndex();
}

int GridColumns::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_table.recordCount();
}

int GridColumns::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QModelIndex GridColumns::mapToSource(const QModelIndex& proxyIndex) const {
    // The sign test must come before the size-dependent use below: a column without a source field
    // gives an invalid index instead of a lookup at a negative column.
    if (!proxyIndex.isValid() || proxyIndex.column() >= int(m_source.size()) ||
        m_source[size_t(proxyIndex.column())] < 0) {
        return QModelIndex();
    }
    return m_table.index(proxyIndex.row(), m_source[size_t(proxyIndex.column())]);
}

QModelIndex GridColumns::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid()) {
        return QModelIndex();
    }
    // A table field shown in two columns maps back to the first of them; a field the grid doesn't
    // show maps to nothing.
    for (size_t i = 0; i < m_source.size(); ++i) {
        if (m_source[i] == sourceIndex.column()) {
            return index(sourceIndex.row(), int(i));
        }
    }
    return QModelIndex();
}

QVariant GridColumns::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return QVariant();
    }
    // Unchecked access: a valid index is expected to come from this model's own index(), which
    // keeps the column in range.
    const GridColumn& c = m_columns[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        // Text is asked for by field name through displayText, not through the source model's
        // DisplayRole, so it doesn't pass through m_source.
        return m_table.displayText(index.row(), c.field);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(c.cell);
    case Qt::ForegroundRole:
        if (m_color) {
            const QColor color = m_color(m_table, index.row(), c.field);
            // An invalid colour falls through to an empty QVariant, which leaves the view's
            // palette in force.
            if (color.isValid()) {
                return color;
            }
        }
        return QVariant();
    default:
        // Other roles come from the table's own cell; for a column without a source the index is
        // invalid and the answer is an empty QVariant.
        return mapToSource(index).data(role);
    }
}

QVariant GridColumns::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
        return QVariant();
    }
    if (role == Qt::DisplayRole) {
        return m_columns[size_t(section)].title;
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(m_columns[size_t(section)].titleAlign);
    }
    return QVariant();
}

// Answers without asking the table, so cells here never carry the editable flag, whatever the
// source allows.
Qt::ItemFlags GridColumns::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// ---- ColorDelegate ----

void ColorDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant fg = index.data(Qt::ForegroundRole);
    if (fg.canConvert<QColor>()) {
        const QColor c = fg.value<QColor>();
        option->palette.setColor(QPalette::Text, c);
        // A selected cell is drawn with HighlightedText and an unselected one with Text, so both
        // roles need the colour. When the model gives none, the conversion test fails and the
        // palette stays as set by the grid.
        option->palette.setColor(QPalette::HighlightedText, c);
    }
}

void ColorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    // The base paints first, since its selection fill would cover the lines. Each cell draws its
    // own piece, and neighbouring cells join them into one line along the row.
    QStyledItemDelegate::paint(painter, option, index);
    if (option.state & QStyle::State_Selected) {
        painter->save();
        painter->setPen(kSelectionLineColor);
        painter->drawLine(option.rect.topLeft(), option.rect.topRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
}

int textWidthIn(QTableView* grid, const QString& text) {
    QStyleOptionViewItem celula;
    celula.initFrom(grid);
    celula.features |= QStyleOptionViewItem::HasDisplay;
    celula.text = text;
    celula.font = grid->font();
    celula.fontMetrics = grid->fontMetrics();
    // The grid line takes a pixel of the column, as the view counts it for its own size hints.
    return grid->style()->sizeFromContents(QStyle::CT_ItemViewItem, &celula, QSize(), grid).width() +
           (grid->showGrid() ? 1 : 0);
}

// ---- grids ----

void setUpGrid(QTableView* grid, GridColumns* model, MemTable& table) {
    // The model comes first: setModel creates the selection model connected below and the columns
    // whose widths are set. Giving the grid another model later would leave that connection on the
    // old selection model.
    grid->setModel(model);
    grid->setItemDelegate(new ColorDelegate(grid));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setTabKeyNavigation(false); // Tab leaves the grid for the next control
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(24);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setAlternatingRowColors(false);
    grid->setWordWrap(false);
    QPalette p = grid->palette();
    // Both groups get the same colours so that the selected row looks alike when the window loses
    // activation.
    for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Highlight, kSelectionColor);
        p.setColor(g, QPalette::HighlightedText, kSelectionTextColor);
    }
    grid->setPalette(p);
    for (int i = 0; i < int(model->columns().size()); ++i) {
        if (model->columns()[size_t(i)].width > 0) {
            grid->setColumnWidth(i, model->columns()[size_t(i)].width);
        }
    }

    auto seleciona = [grid, &table](int row) {
        if (row >= 0 && row < table.recordCount()) {
            // Moves to column 0 only when the row differs, so a click on another cell of the
            // current row keeps its column. selectRow still runs, because the row may be current
            // yet no longer selected.
            if (grid->currentIndex().row() != row) {
                grid->setCurrentIndex(grid->model()->index(row, 0));
            }
            grid->selectRow(row);
        }
    };
    QObject::connect(&table, &MemTable::currentRowChanged, grid, seleciona);
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
                     [&table](const QModelIndex& current) {
                         // The current index turns invalid when the view has no current cell; the
                         // table then keeps its row.
                         if (current.isValid()) {
                             table.setCurrentRow(current.row());
                         }
                     });
    // A reset model clears the view's selection: put it back on the table's current row.
    QObject::connect(model, &QAbstractItemModel::modelReset, grid,
                     [&table, seleciona] { seleciona(table.currentRow()); });
    // The signals report later changes only, so the present row is applied by hand; on an empty
    // table the range check makes this do nothing.
    seleciona(table.currentRow());
}

} // namespace ui
