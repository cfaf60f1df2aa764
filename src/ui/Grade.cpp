/*
 * Shows chosen fields of a MemTable in a table view. ColunasGrade is a flat proxy with the table's
 * rows one for one and its own list of columns; it refers to the table, which must outlive it, and
 * passes the table's change signals on as its own. The colour it gives a cell reaches the screen
 * through CorDelegate, which keeps it on selected rows. PreparaGrade joins view, proxy and table
 * and ties the selected row to the table's current row in both directions.
 */
#include "ui/Grade.h"

#include "data/MemTable.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QTableView>

namespace ui {

// ---- ColunasGrade ----

ColunasGrade::ColunasGrade(MemTable& table, std::vector<Coluna> colunas, Cor cor, QObject* parent)
    : QAbstractProxyModel(parent), m_table(table), m_colunas(std::move(colunas)), m_cor(std::move(cor)) {
    for (const Coluna& c : m_colunas) {
        // Positions are looked up once, so the table's field order has to stay as it is now. If
        // the third column shows the field at position 4, m_source[2] is 4; a negative entry marks
        // a column with no field behind it.
        m_source.push_back(table.fieldIndex(c.field));
    }
    setSourceModel(&table);
    // Resets and row changes are passed on in pairs: the begin call has to run before the table
    // changes and the end call after, or views hold stale rows. Rows match one for one, so first
    // and last need no mapping.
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
                // A change is widened to whole rows, since the colour of one cell may depend on
                // another field: with four columns, a change in row 5 goes out as (5,0) to (5,3).
                // Without columns there is no last cell to name.
                if (columnCount() > 0) {
                    emit dataChanged(index(tl.row(), 0), index(br.row(), columnCount() - 1));
                }
            });
}

int ColunasGrade::columnOf(const QString& field) const {
    for (size_t i = 0; i < m_colunas.size(); ++i) {
        if (m_colunas[i].field == field) {
            return int(i);
        }
    }
    return -1;
}

QModelIndex ColunasGrade::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) {
        return QModelIndex();
    }
    return createIndex(row, column);
}

QModelIndex ColunasGrade::parent(const QModelIndex&) const {
    return QModelIndex();
}

int ColunasGrade::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_table.recordCount();
}

int ColunasGrade::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_colunas.size());
}

QModelIndex ColunasGrade::mapToSource(const QModelIndex& proxyIndex) const {
    // A column with no field gives an invalid index, and roles read through it come back empty.
    if (!proxyIndex.isValid() || proxyIndex.column() >= int(m_source.size()) ||
        m_source[size_t(proxyIndex.column())] < 0) {
        return QModelIndex();
    }
    return m_table.index(proxyIndex.row(), m_source[size_t(proxyIndex.column())]);
}

QModelIndex ColunasGrade::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid()) {
        return QModelIndex();
    }
    // A field shown twice maps to its first column; one not shown maps to an invalid index.
    for (size_t i = 0; i < m_source.size(); ++i) {
        if (m_source[i] == sourceIndex.column()) {
            return index(sourceIndex.row(), int(i));
        }
    }
    return QModelIndex();
}

QVariant ColunasGrade::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return QVariant();
    }
    const Coluna& c = m_colunas[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return m_table.displayText(index.row(), c.field);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(c.cell);
    case Qt::ForegroundRole:
        if (m_cor) {
            const QColor cor = m_cor(m_table, index.row(), c.field);
            if (cor.isValid()) {
                return cor;
            }
        }
        return QVariant();
    default:
        return mapToSource(index).data(role);
    }
}

QVariant ColunasGrade::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
        return QVariant();
    }
    if (role == Qt::DisplayRole) {
        return m_colunas[size_t(section)].title;
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(m_colunas[size_t(section)].titleAlign);
    }
    return QVariant();
}

Qt::ItemFlags ColunasGrade::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// ---- CorDelegate ----

void CorDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    // The base call fills the option from the model, so it comes first. The colour goes into
    // HighlightedText too, so that it stays when the row is selected.
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant fg = index.data(Qt::ForegroundRole);
    if (fg.canConvert<QColor>()) {
        const QColor c = fg.value<QColor>();
        option->palette.setColor(QPalette::Text, c);
        option->palette.setColor(QPalette::HighlightedText, c);
    }
}

void CorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    // Drawn after the cell, or its background would cover the lines; side by side, the cells'
    // pieces make one line along the top of the row and one along the bottom.
    if (option.state & QStyle::State_Selected) {
        painter->save();
        painter->setPen(kLinhaSelecao);
        painter->drawLine(option.rect.topLeft(), option.rect.topRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
}

int LarguraDoTexto(QTableView* grid, const QString& texto) {
    QStyleOptionViewItem celula;
    celula.initFrom(grid);
    // Without this flag the style leaves the text out when it measures.
    celula.features |= QStyleOptionViewItem::HasDisplay;
    celula.text = texto;
    celula.font = grid->font();
    celula.fontMetrics = grid->fontMetrics();
    // The grid line takes a pixel of the column, as the view counts it for its own size hints.
    return grid->style()->sizeFromContents(QStyle::CT_ItemViewItem, &celula, QSize(), grid).width() +
           (grid->showGrid() ? 1 : 0);
}

// ---- grids ----

void PreparaGrade(QTableView* grid, ColunasGrade* model, MemTable& table) {
    // Comes before the connections below: it creates the selection model they use, and lets the
    // view handle a reset before the row is selected again.
    grid->setModel(model);
    // The view doesn't take ownership of a delegate; the grid deletes it as its parent.
    grid->setItemDelegate(new CorDelegate(grid));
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
    for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Highlight, kSelecao);
        p.setColor(g, QPalette::HighlightedText, kTextoSelecao);
    }
    grid->setPalette(p);
    for (int i = 0; i < int(model->colunas().size()); ++i) {
        if (model->colunas()[size_t(i)].width > 0) {
            grid->setColumnWidth(i, model->colunas()[size_t(i)].width);
        }
    }

    // The row test ends the echo between the two connections below: when the table goes to row 7
    // with the grid on 3, the grid moves and reports 7 back, and a further call with 7 finds it
    // current and only selects. A row outside the table, such as -1, leaves the selection alone.
    auto seleciona = [grid, &table](int row) {
        if (row >= 0 && row < table.recordCount()) {
            if (grid->currentIndex().row() != row) {
                grid->setCurrentIndex(grid->model()->index(row, 0));
            }
            grid->selectRow(row);
        }
    };
    QObject::connect(&table, &MemTable::currentRowChanged, grid, seleciona);
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
                     [&table](const QModelIndex& current) {
                         // Having no current cell isn't passed on, so the table keeps its own row.
                         if (current.isValid()) {
                             table.setCurrentRow(current.row());
                         }
                     });
    // A reset model clears the view's selection: put it back on the table's current row.
    QObject::connect(model, &QAbstractItemModel::modelReset, grid,
                     [&table, seleciona] { seleciona(table.currentRow()); });
    seleciona(table.currentRow());
}

} // namespace ui
