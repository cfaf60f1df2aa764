/*
 * Adds click, key and type-ahead behaviour to existing widgets through event filters, without
 * subclassing them. The helpers wrap a callback in a filter object parented to the watched widget,
 * so it lives as long as the widget does; a filter that returns true ends the event there. Qt runs
 * the newest filter on a widget first, so a later handler that swallows a key hides it from
 * earlier ones. onWindowKey uses a QShortcut instead, to cover the whole window.
 */
#include "ui/Keys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QWidget>

namespace ui {

namespace {
// Acts on the release of the left button and swallows it, so the widget doesn't see that release;
// presses and other buttons pass through.
class ClickFilter : public QObject {
public:
    ClickFilter(QObject* parent, std::function<void()> fn) : QObject(parent), m_fn(std::move(fn)) {}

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

// The callback's result decides the key's fate: true swallows it, false lets it reach the widget.
class KeyFilter : public QObject {
public:
    KeyFilter(QObject* parent, std::function<bool(QKeyEvent*)> fn) : QObject(parent), m_fn(std::move(fn)) {}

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

bool isEnter(const QKeyEvent* e) {
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// Without accents and case: "São" and "sao" compare equal.
QString folded(const QString& text) {
    // Decomposition splits an accented letter into base and mark: "São" becomes S, a, combining
    // tilde, o; dropping the mark and folding case leaves "sao".
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    }
    return out.toCaseFolded();
}

// The letters typed into a list box (or its open list), gathered while they come in quick
// succession.
class TypeAheadFinder : public QObject {
public:
    explicit TypeAheadFinder(QComboBox* box) : QObject(box), m_box(box) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto* k = static_cast<QKeyEvent*>(event);
        const QString text = k->text();
        // Arrows, Backspace, Enter and shortcuts with Ctrl, Alt or Meta keep their usual effect,
        // as they have no printable text or carry a modifier.
        if (text.isEmpty() || !text.at(0).isPrint() ||
            (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return QObject::eventFilter(watched, event);
        // The timer is invalid until the first accepted letter, and each later one restarts it, so
        // the limit applies to the gap between letters, not to the whole word.
        if (!m_timer.isValid() || m_timer.elapsed() > QApplication::keyboardInputInterval())
            m_typed.clear();
        // A blank inside a name being typed is part of it; on its own it opens the list.
        if (text.at(0).isSpace() && m_typed.isEmpty())
            return QObject::eventFilter(watched, event);
        m_timer.start();
        QStringList entries;
        for (int i = 0; i < m_box->count(); ++i)
            entries << m_box->itemText(i);
        // With "Ana", "São Paulo" and "Santos", typing s, a, n gives "s" and "sa" on São Paulo,
        // then "san" on Santos. A following "a" finds no "sana", so it starts a new word and lands
        // on Ana.
        int row = itemStartingWith(entries, m_typed + text);
        if (row >= 0) {
            m_typed += text;
        } else {
            // A new word: the letter alone.
            row = itemStartingWith(entries, text);
            m_typed = text;
        }
        // Swallowed even without a match, so that the box's own keyboard search doesn't act on the
        // letter as well.
        if (row < 0)
            return true;
        QAbstractItemView* list = m_box->view();
        // In the open list only the highlight moves, leaving the choice to be confirmed. In the
        // closed box setCurrentIndex doesn't emit activated, so it is emitted here, and only when
        // the row really changes.
        if (watched == list || watched == list->viewport()) {
            list->setCurrentIndex(m_box->model()->index(row, m_box->modelColumn(), m_box->rootModelIndex()));
        } else if (row != m_box->currentIndex()) {
            m_box->setCurrentIndex(row);
            emit m_box->activated(row);
        }
        return true;
    }

private:
    QComboBox* m_box;
    QString m_typed;
    QElapsedTimer m_timer;
};
} // namespace

int itemStartingWith(const QStringList& items, const QString& typed) {
    const QString wanted = folded(typed);
    // Every text starts with an empty one, so without this test an empty search would match the
    // first item.
    if (wanted.isEmpty())
        return -1;
    for (int i = 0; i < items.size(); ++i) {
        if (folded(items.at(i)).startsWith(wanted))
            return i;
    }
    return -1;
}

void findAsYouType(QComboBox* box) {
    // One finder serves both the box and its list, so a word begun in one continues in the other.
    auto* finder = new TypeAheadFinder(box);
    box->installEventFilter(finder);
    box->view()->installEventFilter(finder);
}

void onClick(QWidget* watched, std::function<void()> fn) {
    watched->installEventFilter(new ClickFilter(watched, std::move(fn)));
}

void onEnter(QWidget* watched, std::function<void()> fn) {
    watched->installEventFilter(new KeyFilter(watched, [fn = std::move(fn)](QKeyEvent* e) {
        if (isEnter(e)) {
            fn();
            return true;
        }
        return false;
    }));
}

void enterAdvances(const std::vector<QWidget*>& boxes, std::function<void()> last) {
    // Written as i + 1 < size() because size() - 1 would wrap around for an empty vector.
    for (size_t i = 0; i + 1 < boxes.size(); ++i) {
        QWidget* next = boxes[i + 1];
        onEnter(boxes[i], [next] { next->setFocus(Qt::TabFocusReason); });
    }
    if (!boxes.empty() && last) {
        onEnter(boxes.back(), std::move(last));
    }
    chainTabOrder(boxes);
}

void chainTabOrder(const std::vector<QWidget*>& order) {
    for (size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

void onKey(QWidget* watched, int key, std::function<void()> fn) {
    watched->installEventFilter(new KeyFilter(watched, [key, fn = std::move(fn)](QKeyEvent* e) {
        if (e->key() == key) {
            fn();
            return true;
        }
        return false;
    }));
}

void onWindowKey(QWidget* window, int key, std::function<void()> fn) {
    auto* shortcut = new QShortcut(QKeySequence(key), window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, [window, fn = std::move(fn)] {
        if (window->isEnabled()) {
            fn();
        }
    });
}

void swallowKeys(QWidget* watched) {
    // Keys such as Backspace and Tab yield control characters, which are not printable, and arrows
    // yield no text; those pass.
    watched->installEventFilter(new KeyFilter(
        watched, [](QKeyEvent* e) { return !e->text().isEmpty() && e->text().at(0).isPrint(); }));
}

} // namespace ui
