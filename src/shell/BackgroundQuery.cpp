#include "BackgroundQuery.h"

#include "uLoading.h"
#include "uMensagem.h"
#include "uPermissaoAcesso.h"

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>

// ---- QueryWorker ----

void QueryWorker::Load(MemTable& table, const QString& reply) {
    auto rows = std::make_shared<LoadedRows>(PrepareRows(table, reply));
    m_steps.push_back(Step{&table, std::move(rows), {}});
}

void QueryWorker::AtHandBack(std::function<void()> fn) {
    m_steps.push_back(Step{nullptr, nullptr, std::move(fn)});
}

void QueryWorker::runHandBackSteps() {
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

BackgroundQuery& BackgroundQuery::onRows(std::function<void(const QString&)> fn) {
    m_onRows = std::move(fn);
    return *this;
}

BackgroundQuery& BackgroundQuery::onEmpty(std::function<void()> fn) {
    m_onEmpty = std::move(fn);
    return *this;
}

BackgroundQuery& BackgroundQuery::onError(std::function<void()> fn) {
    m_onError = std::move(fn);
    return *this;
}

BackgroundQuery& BackgroundQuery::handBack(std::function<void(const QString&, QDialog*)> fn) {
    m_handBack = std::move(fn);
    return *this;
}

bool BackgroundQuery::start() {
    if (m_started) {
        qWarning("BackgroundQuery::start called twice");
        return false;
    }
    m_started = true;
    return m_owner->start(*this);
}

// ---- BackgroundQueries ----

// Everything one running query carries from its start to its hand-back.
struct QueryRun {
    QPointer<QWidget> caller;
    QString errorMessage;
    WorkerStep work;
    QPointer<QDialog> screen;
    std::function<void(QDialog*)> exists;
    std::function<void(QDialog*)> notExists;
    std::function<void(const QString&)> onRows;
    std::function<void()> onEmpty;
    std::function<void()> onError;
    std::function<void(const QString&, QDialog*)> handBack;
    std::unique_ptr<QueryWorker> worker;
    QString reply; // the deciding reply, written by the worker before it hands back
};

BackgroundQueries::BackgroundQueries(TTabelas& tables, TfrmLoading& loading, PermissionChecker& permissions,
                                     std::function<int()> merchantId, QObject* parent)
    : QObject(parent), m_tables(tables), m_loading(loading), m_permissions(permissions),
      m_merchantId(std::move(merchantId)) {}

BackgroundQueries::~BackgroundQueries() {
    std::vector<Worker> threads;
    {
        std::lock_guard lock(m_threadsMutex);
        threads = std::move(m_threads);
    }
    for (Worker& w : threads)
        if (w.thread.joinable())
            w.thread.join();
}

void BackgroundQueries::reapThreads() {
    std::lock_guard lock(m_threadsMutex);
    for (auto it = m_threads.begin(); it != m_threads.end();) {
        if (it->done->load()) {
            if (it->thread.joinable())
                it->thread.join();
            it = m_threads.erase(it);
        } else {
            ++it;
        }
    }
}

bool BackgroundQueries::start(BackgroundQuery& q) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!q.m_work) {
        qWarning("BackgroundQuery started without a worker step");
        return false;
    }
    // 1. The right first: refused means nothing at all happens.
    if (!q.m_right.isEmpty() && !m_permissions.CheckPermission(q.m_right, q.m_caller))
        return false;

    reapThreads();

    auto run = std::make_shared<QueryRun>();
    run->caller = q.m_caller;
    run->errorMessage = q.m_errorMessage;
    run->work = std::move(q.m_work);
    run->exists = std::move(q.m_exists);
    run->notExists = std::move(q.m_notExists);
    run->onRows = std::move(q.m_onRows);
    run->onEmpty = std::move(q.m_onEmpty);
    run->onError = std::move(q.m_onError);
    run->handBack = std::move(q.m_handBack);
    run->worker = std::make_unique<QueryWorker>(m_tables, m_merchantId ? m_merchantId() : 0);

    // 2. Caller disabled, waiting window up, screen created unshown, worker started.
    if (run->caller)
        run->caller->setEnabled(false);
    ++m_running;
    m_loading.Mostra(run->caller ? run->caller->window() : nullptr);
    if (q.m_makeScreen)
        run->screen = q.m_makeScreen();

    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([this, run = std::move(run), done]() mutable {
        QString reply;
        try {
            reply = run->work(*run->worker);
        } catch (...) {
            reply = kSqlErro;
        }
        run->reply = reply;
        // The run travels with the hand-back: nothing of it is released on this thread.
        QMetaObject::invokeMethod(
            this, [this, r = std::move(run)] { handBack(r); }, Qt::QueuedConnection);
        done->store(true);
    });
    std::lock_guard lock(m_threadsMutex);
    m_threads.push_back(Worker{std::move(worker), done});
    return true;
}

void BackgroundQueries::handBack(const std::shared_ptr<QueryRun>& run) {
    QString reply = run->reply;
    try {
        run->worker->runHandBackSteps();
    } catch (const std::exception& e) {
        qWarning("background query hand-back failed: %s", e.what());
        reply = kSqlErro;
    }

    if (run->caller)
        run->caller->setEnabled(true);
    if (--m_running == 0)
        m_loading.Fecha();

    QDialog* screen = run->screen.data();
    if (run->handBack) {
        run->handBack(reply, screen);
    } else if (reply == kSqlErro) {
        if (run->onError)
            run->onError();
        else
            ShowMessage(run->caller ? run->caller->window() : nullptr, run->errorMessage);
    } else if (reply == kSqlVazio) {
        if (run->onEmpty)
            run->onEmpty();
        if (screen) {
            run->notExists(screen);
            screen->exec();
        }
    } else {
        if (run->onRows)
            run->onRows(reply);
        if (screen) {
            run->exists(screen);
            screen->exec();
        }
    }
    delete run->screen.data(); // released shown or unshown
    emit finished(reply);
}
