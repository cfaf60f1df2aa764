/*
 * Carries a described query from the user-interface thread to a pool thread and back. start()
 * moves the description into a QueryRun, sets up the waiting state and queues the worker step. Its
 * result returns as a queued call to handBack(), which undoes the waiting state, applies what the
 * worker queued and passes on to outcome(). start() and handBack() both run on the user-interface
 * thread, so the counters and tickets they share need no lock. The worker writes only to its own
 * run, which the queued call then hands over.
 */
#include "shell/BackgroundQuery.h"

#include "shell/Sessao.h"
#include "shell/TypeAhead.h"
#include "shell/uLoading.h"
#include "shell/uPermissaoAcesso.h"
#include "ui/uMensagem.h"

#include <QThread>
#include <QtGlobal>

// ---- QueryWorker ----

void QueryWorker::Load(MemTable& table, const SqlReply& reply) {
    // A reply without rows queues no step, so the table keeps its old rows; a caller that wants it
    // empty must queue the clearing with AtHandBack.
    if (reply.hasRows())
        Load(table, reply.json());
}

void QueryWorker::Load(MemTable& table, const QString& json) {
    // The costly parsing happens here on the worker thread, leaving only the swap for the
    // user-interface thread. If it throws, no step is added for this table, and the steps queued
    // earlier remain.
    auto rows = std::make_shared<LoadedRows>(PrepareRows(table, json));
    m_steps.push_back(Step{&table, std::move(rows), {}});
}

void QueryWorker::AtHandBack(std::function<void()> fn) {
    m_steps.push_back(Step{nullptr, nullptr, std::move(fn)});
}

void QueryWorker::runHandBackSteps() {
    // The steps run from a local list, so an action that reaches m_steps cannot disturb the loop.
    // The clear() gives the moved-from vector a definite empty state.
    std::vector<Step> steps = std::move(m_steps);
    m_steps.clear();
    for (Step& step : steps) {
        if (step.table)
            step.table->swapIn(std::move(*step.rows));
        else if (step.action)
            step.action();
    }
}

// ---- BackgroundQuery ----

BackgroundQuery& BackgroundQuery::right(const QString& name) {
    m_right = name;
    return *this;
}

BackgroundQuery& BackgroundQuery::connectionError(const QString& message) {
    m_errorMessage = message;
    return *this;
}

BackgroundQuery& BackgroundQuery::work(WorkerStep step) {
    m_work = std::move(step);
    return *this;
}

BackgroundQuery& BackgroundQuery::quiet() {
    m_quiet = true;
    return *this;
}

BackgroundQuery& BackgroundQuery::latestFor(const void* key) {
    // The address only serves as an identity to compare; it is never dereferenced.
    m_latestKey = key;
    return *this;
}

BackgroundQuery& BackgroundQuery::onDropped(std::function<void()> fn) {
    m_onDropped = std::move(fn);
    return *this;
}

BackgroundQuery& BackgroundQuery::onRows(std::function<void(const SqlReply&)> fn) {
    m_onRows = std::move(fn);
    return *this;
}

BackgroundQuery& BackgroundQuery::onEmpty(std::function<void()> fn) {
    m_onEmpty = std::move(fn);
    return *this;
}

BackgroundQuery& BackgroundQuery::onError(std::function<void(const SqlReply&)> fn) {
    m_onError = std::move(fn);
    return *this;
}

BackgroundQuery& BackgroundQuery::handBack(std::function<void(const WorkOutcome&, QDialog*)> fn) {
    m_handBack = std::move(fn);
    return *this;
}

bool BackgroundQuery::start() {
    if (m_started) {
        qWarning("BackgroundQuery::start called twice");
        return false;
    }
    // Set before the owner is asked, so a query refused for its right cannot be started a second
    // time either.
    m_started = true;
    return m_owner->start(*this);
}

// ---- LatestRequests ----

quint64 LatestRequests::begin(const void* key) {
    // One counter serves all keys, and the first ticket is 1. If key A gets 1, key B 2 and then A
    // again 3, ticket 1 is stale for A, while 2 is still the latest for B.
    const quint64 ticket = ++m_next;
    m_latest.insert(key, ticket);
    return ticket;
}

bool LatestRequests::isLatest(const void* key, quint64 ticket) const {
    const auto it = m_latest.constFind(key);
    return it != m_latest.constEnd() && *it == ticket;
}

// ---- BackgroundQueries ----

// Everything one running query carries from its start to its hand-back.
struct QueryRun {
    // The QPointers become null when their widget is destroyed while the query runs, so they are
    // tested before use at the hand-back.
    QPointer<QWidget> caller;
    QPointer<QWidget> focus; // the caller's focused box when it was disabled
    QString errorMessage;
    WorkerStep work;
    bool quiet = false;
    const void* latestKey = nullptr;
    quint64 ticket = 0;
    QPointer<QDialog> screen;
    std::function<void(QDialog*)> exists;
    std::function<void(QDialog*)> notExists;
    std::function<void(const SqlReply&)> onRows;
    std::function<void()> onEmpty;
    std::function<void(const SqlReply&)> onError;
    std::function<void(const WorkOutcome&, QDialog*)> handBack;
    std::function<void()> onDropped;
    // Holds the queued loads and actions from the end of the worker step until the hand-back.
    std::unique_ptr<QueryWorker> worker;
    // How the worker step ended, written by the worker before it hands back.
    WorkOutcome outcome = WorkOutcome::Error(QStringLiteral("Nenhuma resposta"));
};

BackgroundQueries::BackgroundQueries(TTabelas& tables, TfrmLoading& loading, PermissionChecker& permissions,
                                     const Sessao& sessao, QObject* parent)
    : QObject(parent), m_tables(tables), m_loading(loading), m_permissions(permissions), m_sessao(sessao) {
    // Requests wait on the network, not on the processor: a few at once.
    m_pool.setMaxThreadCount(4);
    // Another query may have begun waiting by the time the callback runs, so the count is looked
    // at again before the window closes.
    m_typeAhead = new TypeAhead(
        &m_loading,
        [this] {
            if (m_waiting == 0)
                m_loading.Fecha();
        },
        this);
}

BackgroundQueries::~BackgroundQueries() {
    // Running worker steps use this object and the tables through their run, so the pool must be
    // idle before the members are destroyed.
    m_pool.waitForDone();
}

int BackgroundQueries::merchantId() const {
    return m_sessao.FMerchantID;
}

void BackgroundQueries::MostraTela(QDialog* screen) {
    // Must come before show(): changing the modality of a visible window has no effect until it is
    // hidden and shown again.
    screen->setWindowModality(Qt::ApplicationModal);
    screen->show();
    screen->raise();
    screen->activateWindow();
}

bool BackgroundQueries::start(BackgroundQuery& q) {
    Q_ASSERT(QThread::currentThread() == thread());
    // The checks that can fail come before any counter or window is touched, so an early return
    // has nothing to undo.
    if (!q.m_work) {
        qWarning("BackgroundQuery started without a worker step");
        return false;
    }
    // 1. The right first: refused means nothing at all happens.
    if (!q.m_right.isEmpty() && !m_permissions.CheckPermission(q.m_right, q.m_caller))
        return false;

    auto run = std::make_shared<QueryRun>();
    run->caller = q.m_caller;
    run->errorMessage = q.m_errorMessage;
    run->work = std::move(q.m_work);
    run->quiet = q.m_quiet;
    run->latestKey = q.m_latestKey;
    // The ticket is taken when the query starts, so the order of starting decides which one wins,
    // not the order in which replies arrive.
    if (run->latestKey)
        run->ticket = m_latest.begin(run->latestKey);
    run->exists = std::move(q.m_exists);
    run->notExists = std::move(q.m_notExists);
    run->onRows = std::move(q.m_onRows);
    run->onEmpty = std::move(q.m_onEmpty);
    run->onError = std::move(q.m_onError);
    run->handBack = std::move(q.m_handBack);
    run->onDropped = std::move(q.m_onDropped);
    run->worker = std::make_unique<QueryWorker>(m_tables, merchantId());

    // 2. Caller disabled, waiting window up, screen created unshown, worker queued.
    ++m_running;
    if (!run->quiet) {
        if (run->caller) {
            // The focus is noted and the key holding set up before the caller is disabled, since
            // disabling it would move the focus.
            run->focus = run->caller->window()->focusWidget();
            m_typeAhead->hold(run->caller);
            run->caller->setEnabled(false);
        }
        // Counts overlapping queries that share the waiting window: with two running it goes 1, 2,
        // and the first to return leaves 1, so the window stays up until the second brings it to
        // 0.
        ++m_waiting;
        m_loading.Mostra(run->caller ? run->caller->window() : nullptr);
        m_typeAhead->waitingShown();
    }
    // Widgets must be created on this thread, so the screen is made before the worker is queued.
    // If the maker returns null, outcome() treats the query as one without a screen.
    if (q.m_makeScreen)
        run->screen = q.m_makeScreen();

    // The outcome is written before the queued call is posted, so the user-interface thread sees
    // it complete. The lambda is mutable so that run can be moved out of it.
    m_pool.start([this, run]() mutable {
        run->outcome = RunWork([&run] { return run->work(*run->worker); });
        // The run travels with the hand-back: nothing of it is released on this thread.
        QMetaObject::invokeMethod(
            this, [this, r = std::move(run)] { handBack(r); }, Qt::QueuedConnection);
    });
    return true;
}

void BackgroundQueries::handBack(const std::shared_ptr<QueryRun>& run) {
    // Lowered first and for quiet queries too, so running() no longer counts this query while its
    // outcome is handled.
    --m_running;
    QList<TypeAhead::Key> keys;
    if (!run->quiet) {
        if (run->caller) {
            run->caller->setEnabled(true);
            // Disabling took the focus away from the caller's box: it gets it back.
            QWidget* window = run->caller->window();
            // The focus is given back only when nothing else in the window has taken it and the
            // old box still exists, is visible and belongs to the same window.
            if (!window->focusWidget() && run->focus && run->focus->window() == window &&
                run->focus->isVisible())
                run->focus->setFocus(Qt::OtherFocusReason);
            // Only collected here; endOutcome() delivers them once it is settled which window the
            // outcome has opened.
            keys = m_typeAhead->release(run->caller);
        }
        // The waiting window closes once the window the outcome shows has the keyboard.
        if (--m_waiting == 0)
            m_typeAhead->closeWaiting(run->caller);
    }

    m_typeAhead->beginOutcome();
    // Tested after the waiting state is undone, because a dropped query must still enable its
    // caller and lower the count.
    if (run->latestKey && !m_latest.isLatest(run->latestKey, run->ticket)) {
        // A newer request for the same table is under way: this reply is stale.
        delete run->screen.data();
        if (run->onDropped)
            run->onDropped();
        emit dropped();
    } else {
        // An exception thrown by a step is turned into an outcome here instead of escaping into
        // the event loop. The None reply only means that the steps went through.
        const WorkOutcome steps = RunWork([&run] {
            run->worker->runHandBackSteps();
            return SqlReply::None();
        });
        if (!steps.isValue())
            qWarning("background query hand-back failed: %s", qUtf8Printable(steps.message()));
        // A failed step overrides the worker's result: even if the worker returned rows, the query
        // then ends through the error path rather than showing tables that were not fully swapped
        // in.
        outcome(run, steps.isValue() ? run->outcome : steps);
    }
    m_typeAhead->endOutcome(keys, run->caller);
}

void BackgroundQueries::outcome(const std::shared_ptr<QueryRun>& run, const WorkOutcome& outcome) {
    const SqlReply& reply = outcome.reply();
    QDialog* screen = run->screen.data();
    bool shown = false;
    if (run->handBack) {
        run->handBack(outcome, screen);
        // The handler may have deleted the screen, which leaves the local pointer dangling, so
        // run->screen is tested before isVisible() is called.
        shown = screen && run->screen && screen->isVisible();
    } else if (!outcome.isValue()) {
        if (run->onError)
            run->onError(reply);
        else
            // A refusal and an unknown outcome say themselves what the operator is to do.
            ShowMessage(run->caller ? run->caller->window() : nullptr,
                        outcome.isError() ? run->errorMessage : outcome.message());
    } else if (reply.isNone()) {
        if (run->onEmpty)
            run->onEmpty();
        if (screen) {
            run->notExists(screen);
            MostraTela(screen);
            shown = true;
        }
    } else {
        if (run->onRows)
            run->onRows(reply);
        if (screen) {
            run->exists(screen);
            MostraTela(screen);
            shown = true;
        }
    }
    if (!shown) {
        // Goes through the QPointer because a handler may already have deleted the screen;
        // deleting null does nothing.
        delete run->screen.data(); // released unshown
        emit finished(reply);
        return;
    }
    // Released when it closes, after which the query has run to its end.
    connect(screen, &QDialog::finished, screen, &QObject::deleteLater);
    // The signal waits for the screen's destruction, not just its closing. The reply is captured
    // by value because the run may be released long before then, and this as context drops the
    // connection if the object goes first.
    connect(screen, &QObject::destroyed, this, [this, reply] { emit finished(reply); });
}
