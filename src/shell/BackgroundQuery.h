#pragma once
// The background query: how every screen loads and saves without freezing the windows.
//
//   queries.query(this)                        // the calling window
//       .right("district_view")                // optional: asked first; refused = nothing happens
//       .work([](QueryWorker& w) {             // worker step, on a new worker thread
//           QString r = w.InjectSQL(SqlBairros(w.merchantId()));
//           if (!IsStatusWord(r))
//               w.Load(w.tables().mt_district, r);  // prepared aside, swapped in at hand-back
//           return r;                          // the deciding reply
//       })
//       .opens<TfrmBairros>([&] { return new TfrmBairros(...); })
//       .start();
//
// Order of events (start() on the user-interface thread):
//   1. the right is asked (CheckPermission); when refused start() returns false and nothing else
//      happens (no window disabled, no waiting window);
//   2. the calling window is disabled, TfrmLoading shown (it cannot be closed), the screen created
//      unshown, and one new worker thread runs the worker step;
//   3. any exception in the worker step makes the deciding reply "sql_erro";
//   4. hand-back, on the user-interface thread: the prepared rows are swapped into their tables (and
//      AtHandBack actions run, in the order the worker step gave them), the caller is enabled, the
//      waiting window closed, then by the deciding reply:
//        "sql_erro"  -> onError (default: a message box with the connection-error text); the
//                       screen is released unshown;
//        "sql_vazio" -> onEmpty, then the screen's NotExistsDados() and the screen shown modally;
//        rows        -> onRows, then the screen's ExistsDados() and the screen shown modally;
//      the screen is released when it closes. handBack() replaces this outcome step entirely.
// The worker step must not touch any widget nor read any table: it only sends SQL, prepares rows
// with Load and queues user-interface work with AtHandBack.

#include "data/uTabelas.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

class PermissionChecker;
class TfrmLoading;
struct QueryRun;

// The connection-error texts of the screens.
inline const QString kErroConexao = QStringLiteral("Ocorreu um erro de conexão");
inline const QString kErroNaConexao = QStringLiteral("Ocorreu um erro na conexão");

// What a worker step may use. Lives on the worker thread for the length of the step.
class QueryWorker {
public:
    QueryWorker(TTabelas& tables, int merchantId) : m_tables(tables), m_merchantId(merchantId) {}

    // FMerchantID when the query started, and M (its decimal text) for SQL texts.
    int merchantId() const { return m_merchantId; }
    QString M() const { return QString::number(m_merchantId); }

    // Sends one SQL text; returns the body, "sql_erro" or "sql_vazio". Throws GatewayError when no
    // reply came (the query then ends as "sql_erro").
    QString InjectSQL(const QString& sql) const { return m_tables.InjectSQL(sql); }

    // The tables, only to name the one a reply goes into (never read them here).
    TTabelas& tables() const { return m_tables; }

    // Prepares the reply's rows for table now (PrepareRows; throws DataError as it does) and swaps
    // them in at the hand-back. Call only with a reply that is neither status word.
    void Load(MemTable& table, const QString& reply);

    // Runs fn on the user-interface thread at the hand-back, after the loads given before it.
    // Also when the query ends in "sql_erro": what was done before the error stays done.
    void AtHandBack(std::function<void()> fn);

private:
    friend class BackgroundQueries;
    struct Step {
        MemTable* table = nullptr;
        std::shared_ptr<LoadedRows> rows;
        std::function<void()> action;
    };
    void runHandBackSteps();

    TTabelas& m_tables;
    int m_merchantId;
    std::vector<Step> m_steps;
};

// The worker step: returns the deciding reply (the last one sent, or a status word).
using WorkerStep = std::function<QString(QueryWorker&)>;

class BackgroundQueries;

// One background query being described; start() runs it. Build it with BackgroundQueries::query.
class [[nodiscard]] BackgroundQuery {
public:
    // The right asked before anything (a right column of mt_operator, or "admin").
    BackgroundQuery& right(const QString& name);
    // The message shown on "sql_erro" (default "Ocorreu um erro de conexão").
    BackgroundQuery& connectionError(const QString& message);
    BackgroundQuery& work(WorkerStep step);

    // The screen opened after the query: created (unshown) before the worker starts, then given
    // ExistsDados() or NotExistsDados() and shown modally; released when closed, or unshown on
    // "sql_erro". Screen is a QDialog with the two operations.
    template <class Screen> BackgroundQuery& opens(std::function<Screen*()> make) {
        m_makeScreen = [make]() -> QDialog* { return make(); };
        m_exists = [](QDialog* s) { static_cast<Screen*>(s)->ExistsDados(); };
        m_notExists = [](QDialog* s) { static_cast<Screen*>(s)->NotExistsDados(); };
        return *this;
    }
    template <class Make> BackgroundQuery& opens(Make make) {
        using Screen = std::remove_pointer_t<decltype(make())>;
        return opens<Screen>(std::function<Screen*()>(std::move(make)));
    }

    // Hand-back outcomes for queries that refresh controls instead of (or besides) opening a
    // screen: called with the deciding reply, before the screen's ExistsDados/NotExistsDados.
    BackgroundQuery& onRows(std::function<void(const QString& reply)> fn);
    BackgroundQuery& onEmpty(std::function<void()> fn);
    // Replaces the default error message box.
    BackgroundQuery& onError(std::function<void()> fn);

    // Replaces the whole outcome step: called on the user-interface thread after the tables were
    // swapped, the caller enabled and the waiting window closed, with the deciding reply and the
    // screen (null when none). The screen is released after fn returns.
    BackgroundQuery& handBack(std::function<void(const QString& reply, QDialog* screen)> fn);

    // Runs the query. False when the right was refused (nothing happened); true once the worker
    // has started. Call once.
    bool start();

private:
    friend class BackgroundQueries;
    BackgroundQuery(BackgroundQueries& owner, QWidget* caller) : m_owner(&owner), m_caller(caller) {}

    BackgroundQueries* m_owner;
    QPointer<QWidget> m_caller;
    QString m_right;
    QString m_errorMessage = kErroConexao;
    WorkerStep m_work;
    std::function<QDialog*()> m_makeScreen;
    std::function<void(QDialog*)> m_exists;
    std::function<void(QDialog*)> m_notExists;
    std::function<void(const QString&)> m_onRows;
    std::function<void()> m_onEmpty;
    std::function<void()> m_onError;
    std::function<void(const QString&, QDialog*)> m_handBack;
    bool m_started = false;
};

// Runs the background queries of the program. Created once at start with the data module, the
// waiting window and the permission check; screens get it passed in.
class BackgroundQueries : public QObject {
    Q_OBJECT
public:
    // merchantId gives FMerchantID (read on the user-interface thread when a query starts).
    BackgroundQueries(TTabelas& tables, TfrmLoading& loading, PermissionChecker& permissions,
                      std::function<int()> merchantId, QObject* parent = nullptr);
    // Waits for running worker steps to end; their hand-backs are then dropped.
    ~BackgroundQueries() override;

    BackgroundQuery query(QWidget* caller) { return BackgroundQuery(*this, caller); }

    TTabelas& tables() const { return m_tables; }
    PermissionChecker& permissions() const { return m_permissions; }
    TfrmLoading& loading() const { return m_loading; }
    int merchantId() const { return m_merchantId(); }

    // Queries whose hand-back has not run yet.
    int running() const { return m_running; }

signals:
    // After each hand-back has run to its end (the modal screen closed), with the deciding reply.
    void finished(const QString& reply);

private:
    friend class BackgroundQuery;
    bool start(BackgroundQuery& q);
    void handBack(const std::shared_ptr<QueryRun>& run);
    void reapThreads();

    TTabelas& m_tables;
    TfrmLoading& m_loading;
    PermissionChecker& m_permissions;
    std::function<int()> m_merchantId;
    int m_running = 0;

    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex m_threadsMutex;
    std::vector<Worker> m_threads;
};
