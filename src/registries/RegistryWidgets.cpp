#include "RegistryWidgets.h"

#include "data/uFunctions.h"
#include "data/uTabelas.h"
#include "shell/Icones.h"
#include "shell/PainelAcao.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace registries {

// ---- ColunasGrade ----

ColunasGrade::ColunasGrade(MemTable& table, std::vector<Coluna> colunas, Cor cor, QObject* parent)
    : QAbstractProxyModel(parent), m_table(table), m_colunas(std::move(colunas)), m_cor(std::move(cor)) {
    for (const Coluna& c : m_colunas) {
        m_source.push_back(table.fieldIndex(c.field));
    }
    setSourceModel(&table);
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
            switch (m_cor(m_table, index.row(), c.field)) {
            case CellColour::Green:
                return kVerde;
            case CellColour::Red:
                return kVermelho;
            case CellColour::Default:
                break;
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

CellColour CorDisponivel(const MemTable& table, int row, const QString& field) {
    if (field != QStringLiteral("active")) {
        return CellColour::Default;
    }
    return AvailabilityColour(table.asString(row, QStringLiteral("active")));
}

// ---- CorDelegate ----

void CorDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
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
    if (option.state & QStyle::State_Selected) {
        painter->save();
        painter->setPen(kLinhaSelecao);
        painter->drawLine(option.rect.topLeft(), option.rect.topRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
}

void ColunaDeCodigo(QTableView* grid, int column) {
    if (column < 0) {
        return;
    }
    // The width the grid's cells ask for a code of every digit, measured as the item delegate
    // measures a cell.
    QStyleOptionViewItem celula;
    celula.initFrom(grid);
    celula.features |= QStyleOptionViewItem::HasDisplay;
    celula.text = QString(kDigitosCodigo, QLatin1Char('9'));
    celula.font = grid->font();
    celula.fontMetrics = grid->fontMetrics();
    const int digitos = grid->style()->sizeFromContents(QStyle::CT_ItemViewItem, &celula, QSize(), grid).width();
    grid->setColumnWidth(column, std::max({grid->columnWidth(column), digitos,
                                           grid->horizontalHeader()->sectionSizeHint(column)}));
}

// ---- grids ----

void PreparaGrade(QTableView* grid, ColunasGrade* model, MemTable& table) {
    grid->setModel(model);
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
                         if (current.isValid()) {
                             table.setCurrentRow(current.row());
                         }
                     });
    // A reset model clears the view's selection: put it back on the table's current row.
    QObject::connect(model, &QAbstractItemModel::modelReset, grid,
                     [&table, seleciona] { seleciona(table.currentRow()); });
    seleciona(table.currentRow());
}

// ---- title bar ----

namespace {
class Clique : public QObject {
public:
    Clique(QObject* parent, std::function<void()> fn) : QObject(parent), m_fn(std::move(fn)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton) {
                m_fn();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_fn;
};

class FiltroTecla : public QObject {
public:
    FiltroTecla(QObject* parent, std::function<bool(QKeyEvent*)> fn) : QObject(parent), m_fn(std::move(fn)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            if (m_fn(static_cast<QKeyEvent*>(event))) {
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QKeyEvent*)> m_fn;
};
} // namespace

QFrame* CriaBarraTitulo(QWidget* window, const QString& titulo, const QString& voltarName, QLabel** lbTitulo,
                        QLabel** imgVoltar, std::function<void()> voltar) {
    auto* pnTopo = new QFrame(window);
    pnTopo->setObjectName(QStringLiteral("pnTopo"));
    pnTopo->setFixedHeight(46);
    // Holds the focus when a window shows (so that no box has it) but is no Tab stop.
    pnTopo->setFocusPolicy(Qt::NoFocus);
    pnTopo->setStyleSheet(QStringLiteral("#pnTopo { background: #1f6fb2; } QLabel { color: white; }"));
    auto* layout = new QHBoxLayout(pnTopo);
    layout->setContentsMargins(10, 4, 10, 4);
    auto* img = new QLabel(pnTopo);
    img->setObjectName(voltarName);
    img->setToolTip(QStringLiteral("Voltar"));
    img->setPixmap(IconePixmap(QStringLiteral("go-previous"), 26, Qt::white));
    img->setCursor(Qt::PointingHandCursor);
    img->setFixedWidth(34);
    img->installEventFilter(new Clique(img, std::move(voltar)));
    auto* lb = new QLabel(titulo, pnTopo);
    lb->setObjectName(QStringLiteral("lbTitulo"));
    lb->setAlignment(Qt::AlignCenter);
    QFont f = lb->font();
    f.setPointSize(f.pointSize() + 5);
    f.setBold(true);
    lb->setFont(f);
    auto* direita = new QWidget(pnTopo);
    direita->setFixedWidth(34);
    layout->addWidget(img);
    layout->addWidget(lb, 1);
    layout->addWidget(direita);
    *lbTitulo = lb;
    *imgVoltar = img;
    return pnTopo;
}

QVBoxLayout* CriaMoldura(QDialog* window, const QString& titulo, const QString& voltarName, QFrame** pnTopo,
                         QLabel** lbTitulo, QLabel** imgVoltar) {
    window->setStyleSheet(QStringLiteral("QDialog { background: #f4f6f8; }"));
    auto* raiz = new QVBoxLayout(window);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    *pnTopo = CriaBarraTitulo(window, titulo, voltarName, lbTitulo, imgVoltar, [window] { window->close(); });
    raiz->addWidget(*pnTopo);
    return raiz;
}

QFrame* CriaRodape(QWidget* window, QHBoxLayout** barra) {
    auto* rodape = new QFrame(window);
    rodape->setObjectName(QStringLiteral("pnRodape"));
    rodape->setStyleSheet(QStringLiteral("#pnRodape { background: #e3e8ec; }"));
    *barra = new QHBoxLayout(rodape);
    (*barra)->setContentsMargins(14, 8, 14, 8);
    return rodape;
}

PainelAcao* CriaAcao(QWidget* parent, const QString& nome, const QString& caption, const QString& icone) {
    auto* p =
        new PainelAcao(QStringLiteral("pn") + nome, QStringLiteral("img") + nome, QStringLiteral("lb") + nome,
                       QStringLiteral("bt") + nome, caption, icone, PainelAcao::Forma::Botao, parent);
    p->bt->setAutoDefault(false);
    return p;
}

QFrame* CriaRodapeSalvarCancelar(QWidget* window, PainelAcao** pnSalvar, PainelAcao** pnCancelar) {
    QHBoxLayout* barra = nullptr;
    QFrame* rodape = CriaRodape(window, &barra);
    *pnSalvar =
        CriaAcao(rodape, QStringLiteral("Salvar"), QStringLiteral("Salvar"), QStringLiteral("document-save"));
    *pnCancelar = CriaAcao(rodape, QStringLiteral("Cancelar"), QStringLiteral("Cancelar"),
                           QStringLiteral("window-close"));
    barra->addStretch(1);
    barra->addWidget(*pnSalvar);
    barra->addWidget(*pnCancelar);
    return rodape;
}

void AoClicar(QWidget* watched, std::function<void()> fn) {
    watched->installEventFilter(new Clique(watched, std::move(fn)));
}

QLabel* CriaImagem(QWidget* parent, const QString& name, const QString& icone, const QString& dica,
                   std::function<void()> fn) {
    auto* img = new QLabel(parent);
    img->setObjectName(name);
    img->setToolTip(dica);
    img->setPixmap(IconePixmap(icone, 22));
    img->setCursor(Qt::PointingHandCursor);
    img->setFixedSize(28, 28);
    img->setAlignment(Qt::AlignCenter);
    AoClicar(img, std::move(fn));
    return img;
}

void AoEnter(QWidget* watched, std::function<void()> fn) {
    watched->installEventFilter(new FiltroTecla(watched, [fn = std::move(fn)](QKeyEvent* e) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            fn();
            return true;
        }
        return false;
    }));
}

void OrdemTab(const std::vector<QWidget*>& ordem) {
    for (size_t i = 1; i < ordem.size(); ++i) {
        QWidget::setTabOrder(ordem[i - 1], ordem[i]);
    }
}

void SequenciaEnter(const std::vector<QWidget*>& campos) {
    for (size_t i = 1; i < campos.size(); ++i) {
        QWidget* proximo = campos[i];
        AoEnter(campos[i - 1], [proximo] { proximo->setFocus(Qt::TabFocusReason); });
    }
    OrdemTab(campos);
}

void AoTecla(QWidget* watched, int key, std::function<void()> fn) {
    watched->installEventFilter(new FiltroTecla(watched, [key, fn = std::move(fn)](QKeyEvent* e) {
        if (e->key() == key) {
            fn();
            return true;
        }
        return false;
    }));
}

namespace {
class PreviaTeclado : public QObject {
public:
    PreviaTeclado(QWidget* window, int key, std::function<void()> fn)
        : QObject(window), m_window(window), m_key(key), m_fn(std::move(fn)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == m_key) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && w->window() == m_window && m_window->isEnabled()) {
                m_fn();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
    int m_key;
    std::function<void()> m_fn;
};
} // namespace

void TeclaNaJanela(QWidget* window, int key, std::function<void()> fn) {
    new PreviaTeclado(window, key, std::move(fn));
}

void EngoleTeclas(QWidget* watched) {
    watched->installEventFilter(new FiltroTecla(
        watched, [](QKeyEvent* e) { return !e->text().isEmpty() && e->text().at(0).isPrint(); }));
}

QString Apara(QLineEdit* box) {
    const QString texto = TrimText(box->text());
    box->setText(texto);
    box->setCursorPosition(texto.size());
    return texto;
}

QString Apara(QPlainTextEdit* box) {
    const QString texto = TrimText(box->toPlainText());
    box->setPlainText(texto);
    box->moveCursor(QTextCursor::End);
    return texto;
}

QWidget* Campo(const QString& rotulo, QWidget* box, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(3);
    auto* lb = new QLabel(rotulo, w);
    l->addWidget(lb);
    l->addWidget(box);
    return w;
}

} // namespace registries
