#include "shell/TypeAhead.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QToolTip>
#include <QWindow>

namespace {

bool isKeyEvent(QEvent::Type t) {
    return t == QEvent::KeyPress || t == QEvent::KeyRelease || t == QEvent::ShortcutOverride;
}

bool isModifier(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

TypeAhead::Key copyOf(const QKeyEvent& k) {
    TypeAhead::Key key;
    key.type = k.type();
    key.key = k.key();
    key.modifiers = k.modifiers();
    key.text = k.text();
    key.autoRepeat = k.isAutoRepeat();
    key.nativeScanCode = k.nativeScanCode();
    key.nativeVirtualKey = k.nativeVirtualKey();
    key.nativeModifiers = k.nativeModifiers();
    return key;
}

} // namespace

TypeAhead::TypeAhead(QWidget* waiting, std::function<void()> closeWaiting, QObject* parent)
    : QObject(parent), m_waiting(waiting), m_closeWaiting(std::move(closeWaiting)) {
    m_pump.setSingleShot(true);
    connect(&m_pump, &QTimer::timeout, this, &TypeAhead::pump);
    qApp->installEventFilter(this);
}

TypeAhead::~TypeAhead() {
    if (qApp)
        qApp->removeEventFilter(this);
}

// ---- holding ----

QWidget* TypeAhead::topLevelOf(QObject* receiver) const {
    if (receiver->isWidgetType())
        return static_cast<QWidget*>(receiver)->window();
    if (auto* window = qobject_cast<QWindow*>(receiver)) {
        const QList<QWidget*> tops = QApplication::topLevelWidgets();
        for (QWidget* w : tops) {
            if (w->windowHandle() == window)
                return w;
        }
    }
    return nullptr;
}

TypeAhead::Hold* TypeAhead::holdOf(QWidget* topLevel) {
    if (!topLevel)
        return nullptr;
    if (topLevel == m_waiting)
        return m_holds.isEmpty() ? nullptr : &m_holds.last();
    for (Hold& h : m_holds) {
        if (h.window == topLevel)
            return &h;
    }
    return nullptr;
}

void TypeAhead::hold(QWidget* window) {
    QWidget* top = window ? window->window() : nullptr;
    if (!top)
        return;
    for (Hold& h : m_holds) {
        if (h.window == top) {
            ++h.count;
            return;
        }
    }
    Hold h;
    h.window = top;
    h.count = 1;
    m_holds.append(h);
}

QList<TypeAhead::Key> TypeAhead::release(QWidget* window) {
    QWidget* top = window ? window->window() : nullptr;
    for (qsizetype i = 0; i < m_holds.size(); ++i) {
        Hold& h = m_holds[i];
        if (h.window != top)
            continue;
        if (--h.count > 0)
            return {};
        QList<Key> keys = std::move(h.keys);
        m_holds.removeAt(i);
        return keys;
    }
    return {};
}

bool TypeAhead::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show) {
        if (watched->isWidgetType())
            windowShown(static_cast<QWidget*>(watched));
        return false;
    }
    if (type == QEvent::WindowActivate) {
        // The window shown after the waiting window has the keyboard: the waiting window goes.
        if (m_closing && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() &&
            watched != m_waiting)
            finishClosing();
        return false;
    }
    if (!isKeyEvent(type) || m_delivering)
        return false;
    // A key sent to a window passes here once for the window and once for its focus widget: it is
    // taken at the first.
    QWidget* top = topLevelOf(watched);
    if (!top || (m_holds.isEmpty() && m_queue.isEmpty() && !m_closing && top->isVisible()))
        return false;
    QList<Key>* into = nullptr;
    if (top == m_waiting && m_closing)
        into = m_marks.isEmpty() ? &m_queue : &m_overKeys;
    else if (Hold* h = holdOf(top))
        into = &h->keys;
    else if (!m_queue.isEmpty())
        into = &m_queue; // keys still on their way go first: this one waits behind them
    else if (!top->isVisible() && type == QEvent::KeyPress && top->windowType() != Qt::Popup)
        into = &m_queue; // typed into a window that just closed: for the one that gets the keyboard
    if (!into)
        return false;
    auto* k = static_cast<QKeyEvent*>(event);
    if (type == QEvent::ShortcutOverride) {
        // The key is held, so no shortcut acts on it now.
        k->accept();
        return true;
    }
    into->append(copyOf(*k));
    if (into == &m_queue)
        schedule(0);
    return true;
}

// ---- the waiting window's way out ----

void TypeAhead::waitingShown() {
    m_closing = false;
    m_next = nullptr;
}

void TypeAhead::closeWaiting(QWidget* waitedBy) {
    m_closing = true;
    m_next = nullptr;
    m_waitedBy = waitedBy ? waitedBy->window() : nullptr;
    m_closingSince.start();
}

void TypeAhead::windowShown(QWidget* w) {
    const Qt::WindowType kind = w->windowType();
    if (!w->isWindow() || w == m_waiting || kind == Qt::ToolTip || kind == Qt::Popup)
        return;
    if (!m_marks.isEmpty())
        m_shown.append(w);
    if (m_closing && m_waiting && m_waiting->isVisible()) {
        // The waiting window keeps the keyboard until w has it. Shown before w is, as a window of
        // w's, it is not blocked by w: what is typed meanwhile reaches it and is held for w.
        if (QWindow* handle = w->windowHandle(); handle && m_waiting->windowHandle())
            m_waiting->windowHandle()->setTransientParent(handle);
        m_next = w;
        schedule(20);
    }
}

void TypeAhead::finishClosing() {
    if (!m_closing)
        return;
    m_closing = false;
    const bool tinhaTeclado = m_waiting && m_waiting->isActiveWindow();
    QPointer<QWidget> next = m_next ? m_next : m_waitedBy;
    m_next = nullptr;
    m_waitedBy = nullptr;
    if (m_closeWaiting)
        m_closeWaiting();
    // Not every window system gives the keyboard back to the window that waited.
    if (tinhaTeclado && next && next->isVisible() && !QApplication::activeWindow())
        next->activateWindow();
    if (!m_queue.isEmpty())
        schedule(0);
}

// ---- outcomes ----

void TypeAhead::beginOutcome() {
    m_marks.append(int(m_shown.size()));
}

void TypeAhead::endOutcome(QList<Key> keys, QWidget* caller) {
    QList<QPointer<QWidget>> shown;
    if (!m_marks.isEmpty()) {
        const int from = m_marks.takeLast();
        shown = m_shown.mid(from);
        if (m_marks.isEmpty()) {
            m_shown.clear();
            keys.append(std::exchange(m_overKeys, {}));
        }
    }
    QWidget* opened = nullptr;
    bool message = false;
    for (const QPointer<QWidget>& w : shown) {
        if (w && w->isVisible())
            opened = w;
        else
            message = true;
    }
    if (m_closing && (!m_next || !m_next->isVisible()))
        finishClosing(); // nothing is opening: the waiting window goes now
    // The keys go to the window the outcome opened; after a search of the caller's own, back to
    // the caller. A message shown (and closed) or a caller gone means no window waits for them.
    QWidget* target = nullptr;
    if (opened)
        target = opened;
    else if (!message && caller && caller->isVisible())
        target = caller;
    if (!target) {
        drop(keys);
        return;
    }
    if (!keys.isEmpty() || (m_closing && m_queue.isEmpty()))
        deliver(keys, target); // also the keys still to come into the closing waiting window
}

// ---- delivering ----

void TypeAhead::deliver(const QList<Key>& typed, QWidget* target) {
    // A release whose press was not held (the press of the key that started the query) means
    // nothing to the window that opens.
    QList<Key> keys;
    QList<int> pressed;
    for (const Key& k : typed) {
        if (k.type == QEvent::KeyPress)
            pressed << k.key;
        else if (!pressed.removeOne(k.key))
            continue;
        keys << k;
    }
    if (keys.isEmpty() && !m_closing)
        return;
    if (m_queue.isEmpty()) {
        m_target = target ? target->window() : nullptr;
        m_targetSet = target != nullptr;
        m_waitingSince.start();
    }
    m_queue.append(keys);
    schedule(0);
}

void TypeAhead::schedule(int ms) {
    if (!m_pump.isActive() || ms == 0)
        m_pump.start(ms);
}

void TypeAhead::pump() {
    if (m_delivering)
        return;
    if (m_closing && m_marks.isEmpty() &&
        ((m_next && !m_next->isVisible()) || !m_next || m_closingSince.elapsed() > kWaitMs))
        finishClosing(); // the window it waited for is gone, or never got the keyboard
    if (m_queue.isEmpty()) {
        m_targetSet = false;
        m_target = nullptr;
        if (m_closing)
            schedule(20);
        return;
    }
    if (m_targetSet && (!m_target || !m_target->isVisible())) {
        // The window the keys were meant for closed before it could take them.
        drop(std::exchange(m_queue, {}));
        return;
    }
    QWidget* active = QApplication::activeWindow();
    QWidget* modal = QApplication::activeModalWidget();
    const bool opening = m_closing || !active || active == m_waiting || (modal && modal != active) ||
                         (m_target && active != m_target);
    if (opening) {
        // A window is still on its way to the keyboard.
        if (m_waitingSince.elapsed() > kWaitMs) {
            drop(std::exchange(m_queue, {}));
            return;
        }
        schedule(20);
        return;
    }
    if (Hold* h = holdOf(active)) {
        // The window is busy again (a key before opened a window from it): the rest waits for that.
        h->keys = m_queue + h->keys;
        m_queue.clear();
        m_targetSet = false;
        m_target = nullptr;
        return;
    }
    m_targetSet = false;
    m_target = nullptr;
    const Key key = m_queue.takeFirst();
    QWidget* receiver = QApplication::focusWidget();
    if (!receiver || receiver->window() != active)
        receiver = active;
    QKeyEvent event(key.type, key.key, key.modifiers, key.nativeScanCode, key.nativeVirtualKey,
                    key.nativeModifiers, key.text, key.autoRepeat);
    beginOutcome();
    m_delivering = true;
    QCoreApplication::sendEvent(receiver, &event);
    m_delivering = false;
    const int from = m_marks.takeLast();
    const QList<QPointer<QWidget>> shown = m_shown.mid(from);
    if (m_marks.isEmpty())
        m_shown.clear();
    bool cameAndWent = false;
    for (const QPointer<QWidget>& w : shown)
        cameAndWent = cameAndWent || !w || !w->isVisible();
    if (cameAndWent && !m_queue.isEmpty()) {
        // The key brought up a message that is gone now: what was typed after it was typed
        // before the operator read it.
        drop(std::exchange(m_queue, {}));
        return;
    }
    m_waitingSince.start();
    if (!m_queue.isEmpty())
        schedule(0);
}

// ---- dropping ----

QString TypeAhead::names(const QList<Key>& keys) {
    QStringList nomes;
    for (const Key& k : keys) {
        if (k.type != QEvent::KeyPress || isModifier(k.key))
            continue;
        if (k.key == Qt::Key_Return || k.key == Qt::Key_Enter)
            nomes << QStringLiteral("Enter");
        else if (k.key == Qt::Key_Escape)
            nomes << QStringLiteral("Esc");
        else if (!k.text.isEmpty() && k.text.at(0).isPrint())
            nomes << k.text;
        else
            nomes << QKeySequence(QKeyCombination(k.modifiers, Qt::Key(k.key)))
                         .toString(QKeySequence::NativeText);
    }
    return nomes.join(QStringLiteral(", "));
}

QString TypeAhead::notice(const QList<Key>& keys) {
    return QStringLiteral("Teclas descartadas: %1\nA janela esperada não abriu; digite de novo.")
        .arg(names(keys));
}

void TypeAhead::drop(const QList<Key>& keys) {
    if (names(keys).isEmpty())
        return; // only modifiers and releases: nothing the operator meant
    const QString text = notice(keys);
    QWidget* near = QApplication::activeWindow();
    if (!near || near == m_waiting) {
        near = nullptr;
        const QList<QWidget*> tops = QApplication::topLevelWidgets();
        for (QWidget* w : tops) {
            if (w->isVisible() && w != m_waiting && w->windowType() != Qt::ToolTip)
                near = w;
        }
    }
    QApplication::beep();
    if (near)
        QToolTip::showText(near->mapToGlobal(near->rect().center()), text, near, QRect(), 6000);
    emit dropped(text);
}

bool TypeAhead::idle() const {
    if (!m_queue.isEmpty() || m_closing || !m_overKeys.isEmpty())
        return false;
    for (const Hold& h : m_holds) {
        if (!h.keys.isEmpty())
            return false;
    }
    return true;
}
