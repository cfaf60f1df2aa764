#pragma once
// Keys typed ahead. Operators type faster than windows open: while a background query runs, the
// keys pressed into its calling window (disabled) or into the waiting window are held here, and
// when the query hands back they go, in the order they were typed, to the window that is then in
// front: the screen the query opened, or the caller itself after a search of its own. A key that
// opens another window (F6 in the order form) sends the keys after it on to that window in turn.
// Keys no window can take (the window did not open, a message said why, the caller closed) are
// dropped with a notice on screen; they never reach the window underneath.
//
// No key falls between two windows: the waiting window is not modal, so keys typed into the
// caller before it shows are held too; and at the hand-back it stays up, above the window the
// outcome shows, until that window has the keyboard, so the keys typed meanwhile are held as well.
//
// Order of events, seen from a query (BackgroundQueries does this):
//   start:     hold(caller), waitingShown()    keys into the caller or the waiting window are kept
//   hand-back: keys = release(caller)          the caller is enabled again
//              closeWaiting(caller)            when no other query waits: the waiting window goes
//              beginOutcome()                  the outcome runs (it may show a screen or a message)
//              endOutcome(keys, caller)        the keys go to the window it opened, or back to the
//                                              caller when it opened nothing and said nothing;
//                                              otherwise they are dropped
// Delivery waits until the window has the keyboard, then sends the keys one at a time as the
// window system would, so window shortcuts (F5, F9) act as typed.

#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class TypeAhead : public QObject {
    Q_OBJECT
public:
    // One key event as it was typed.
    struct Key {
        QEvent::Type type = QEvent::KeyPress;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool autoRepeat = false;
        quint32 nativeScanCode = 0;
        quint32 nativeVirtualKey = 0;
        quint32 nativeModifiers = 0;
    };

    // waiting: the waiting window; closeWaiting closes it. Watches the whole application's key
    // events while it lives.
    TypeAhead(QWidget* waiting, std::function<void()> closeWaiting, QObject* parent = nullptr);
    ~TypeAhead() override;

    // Keys typed into window's top-level window are held from now on (holds of one window nest).
    void hold(QWidget* window);
    // Ends one hold of window; when it was the last, returns the keys it kept (else nothing).
    QList<Key> release(QWidget* window);

    // The waiting window was shown (again): it stays.
    void waitingShown();
    // No query waits any more: the waiting window closes once the window shown next has the
    // keyboard (at once when the outcome shows none, giving the keyboard back to waitedBy).
    void closeWaiting(QWidget* waitedBy);

    // Around the outcome of a hand-back: the windows it shows decide where keys go.
    void beginOutcome();
    void endOutcome(QList<Key> keys, QWidget* caller);

    // Sends keys, after those still waiting, to target once it is the active window.
    void deliver(const QList<Key>& keys, QWidget* target);
    // Drops keys with a notice near the active window.
    void drop(const QList<Key>& keys);

    // The names of the pressed keys as the notice lists them ("F6, Enter, a").
    static QString names(const QList<Key>& keys);
    // The text of the notice for these keys.
    static QString notice(const QList<Key>& keys);

    // No key held or waiting to be delivered, and the waiting window not on its way out.
    bool idle() const;

    // How long keys (and the closing waiting window) wait for a window to get the keyboard.
    static constexpr int kWaitMs = 3000;

signals:
    // Keys were dropped; text is the notice shown.
    void dropped(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Hold {
        QPointer<QWidget> window;
        int count = 0;
        QList<Key> keys;
    };
    Hold* holdOf(QWidget* topLevel);
    QWidget* topLevelOf(QObject* receiver) const;
    void windowShown(QWidget* window);
    void finishClosing();
    void pump();
    void schedule(int ms);

    QPointer<QWidget> m_waiting;
    std::function<void()> m_closeWaiting;
    QList<Hold> m_holds;

    // Keys on their way to a window, and the window they wait for (none: the active window).
    QList<Key> m_queue;
    QPointer<QWidget> m_target;
    bool m_targetSet = false;
    QElapsedTimer m_waitingSince;
    QTimer m_pump;
    bool m_delivering = false;

    // The outcomes running (they nest) and the windows they showed.
    QList<int> m_marks;
    QList<QPointer<QWidget>> m_shown;

    // The waiting window on its way out: the window it hands the keyboard to, and the keys typed
    // into it while the outcome ran.
    bool m_closing = false;
    QPointer<QWidget> m_next;
    QPointer<QWidget> m_waitedBy;
    QElapsedTimer m_closingSince;
    QList<Key> m_overKeys;
};
