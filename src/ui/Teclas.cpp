/*
 * Gives behaviour to existing widgets without subclassing them: small event filters catch a mouse
 * release or a key press and run a stored function. Each filter is a child of the widget it
 * watches, so both are released together. A filter that returns true ends the event there, and the
 * widget never sees it. Keys meant for a whole window go through a QShortcut instead.
 */
#include "ui/Teclas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QWidget>

namespace ui {

namespace {
// Acts when the left button is released; the press before it still reaches the widget, as do the
// other buttons.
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

// The stored function decides: true swallows the key press, false lets it go on to the widget.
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
} // namespace

void AoClicar(QWidget* watched, std::function<void()> fn) {
    watched->installEventFilter(new Clique(watched, std::move(fn)));
}

void AoEnter(QWidget* watched, std::function<void()> fn) {
    watched->installEventFilter(new FiltroTecla(watched, [fn = std::move(fn)](QKeyEvent* e) {
        if (ehEnter(e)) {
            fn();
            return true;
        }
        return false;
    }));
}

// With boxes a, b and c, Enter in a focuses b, Enter in b focuses c, and c runs ultimo. Writing i
// + 1 < size keeps an empty list from wrapping below zero. The next box is held as a plain
// pointer, so it must live as long as the box before it.
void EnterAvanca(const std::vector<QWidget*>& boxes, std::function<void()> ultimo) {
    for (size_t i = 0; i + 1 < boxes.size(); ++i) {
        QWidget* proximo = boxes[i + 1];
        AoEnter(boxes[i], [proximo] { proximo->setFocus(); });
    }
    if (!boxes.empty() && ultimo) {
        AoEnter(boxes.back(), std::move(ultimo));
    }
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

void TeclaNaJanela(QWidget* window, int key, std::function<void()> fn) {
    auto* atalho = new QShortcut(QKeySequence(key), window);
    atalho->setContext(Qt::WindowShortcut);
    QObject::connect(atalho, &QShortcut::activated, window, [window, fn = std::move(fn)] {
        if (window->isEnabled()) {
            fn();
        }
    });
}

void EngoleTeclas(QWidget* watched) {
    // Only the first character counts. A letter or a space is printable and swallowed; Backspace
    // carries a control character and the arrows carry no text, so they pass.
    watched->installEventFilter(new FiltroTecla(
        watched, [](QKeyEvent* e) { return !e->text().isEmpty() && e->text().at(0).isPrint(); }));
}

} // namespace ui
