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

bool ehEnter(const QKeyEvent* e) {
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// Without accents and case: "São" and "sao" compare equal.
QString Dobra(const QString& texto) {
    const QString decomposto = texto.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposto.size());
    for (const QChar c : decomposto) {
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    }
    return out.toCaseFolded();
}

// The letters typed into a list box (or its open list), gathered while they come in quick
// succession.
class Procura : public QObject {
public:
    explicit Procura(QComboBox* box) : QObject(box), m_box(box) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto* k = static_cast<QKeyEvent*>(event);
        const QString texto = k->text();
        if (texto.isEmpty() || !texto.at(0).isPrint() ||
            (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return QObject::eventFilter(watched, event);
        if (!m_tempo.isValid() || m_tempo.elapsed() > QApplication::keyboardInputInterval())
            m_digitado.clear();
        // A blank inside a name being typed is part of it; on its own it opens the list.
        if (texto.at(0).isSpace() && m_digitado.isEmpty())
            return QObject::eventFilter(watched, event);
        m_tempo.start();
        QStringList itens;
        for (int i = 0; i < m_box->count(); ++i)
            itens << m_box->itemText(i);
        int row = itemStartingWith(itens, m_digitado + texto);
        if (row >= 0) {
            m_digitado += texto;
        } else {
            // A new word: the letter alone.
            row = itemStartingWith(itens, texto);
            m_digitado = texto;
        }
        if (row < 0)
            return true;
        QAbstractItemView* lista = m_box->view();
        if (watched == lista || watched == lista->viewport()) {
            lista->setCurrentIndex(m_box->model()->index(row, m_box->modelColumn(), m_box->rootModelIndex()));
        } else if (row != m_box->currentIndex()) {
            m_box->setCurrentIndex(row);
            emit m_box->activated(row);
        }
        return true;
    }

private:
    QComboBox* m_box;
    QString m_digitado;
    QElapsedTimer m_tempo;
};
} // namespace

int itemStartingWith(const QStringList& items, const QString& typed) {
    const QString procurado = Dobra(typed);
    if (procurado.isEmpty())
        return -1;
    for (int i = 0; i < items.size(); ++i) {
        if (Dobra(items.at(i)).startsWith(procurado))
            return i;
    }
    return -1;
}

void findAsYouType(QComboBox* box) {
    auto* procura = new Procura(box);
    box->installEventFilter(procura);
    box->view()->installEventFilter(procura);
}

void onClick(QWidget* watched, std::function<void()> fn) {
    watched->installEventFilter(new Clique(watched, std::move(fn)));
}

void onEnter(QWidget* watched, std::function<void()> fn) {
    watched->installEventFilter(new FiltroTecla(watched, [fn = std::move(fn)](QKeyEvent* e) {
        if (ehEnter(e)) {
            fn();
            return true;
        }
        return false;
    }));
}

void enterAdvances(const std::vector<QWidget*>& boxes, std::function<void()> ultimo) {
    for (size_t i = 0; i + 1 < boxes.size(); ++i) {
        QWidget* proximo = boxes[i + 1];
        onEnter(boxes[i], [proximo] { proximo->setFocus(Qt::TabFocusReason); });
    }
    if (!boxes.empty() && ultimo) {
        onEnter(boxes.back(), std::move(ultimo));
    }
    chainTabOrder(boxes);
}

void chainTabOrder(const std::vector<QWidget*>& ordem) {
    for (size_t i = 1; i < ordem.size(); ++i) {
        QWidget::setTabOrder(ordem[i - 1], ordem[i]);
    }
}

void onKey(QWidget* watched, int key, std::function<void()> fn) {
    watched->installEventFilter(new FiltroTecla(watched, [key, fn = std::move(fn)](QKeyEvent* e) {
        if (e->key() == key) {
            fn();
            return true;
        }
        return false;
    }));
}

void onWindowKey(QWidget* window, int key, std::function<void()> fn) {
    auto* atalho = new QShortcut(QKeySequence(key), window);
    atalho->setContext(Qt::WindowShortcut);
    QObject::connect(atalho, &QShortcut::activated, window, [window, fn = std::move(fn)] {
        if (window->isEnabled()) {
            fn();
        }
    });
}

void swallowKeys(QWidget* watched) {
    watched->installEventFilter(new FiltroTecla(
        watched, [](QKeyEvent* e) { return !e->text().isEmpty() && e->text().at(0).isPrint(); }));
}

} // namespace ui
