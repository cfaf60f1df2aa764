#pragma once
// The background query: how every screen loads and saves without freezing the windows.
//
//   queries.query(this)                        // the calling window
//       .right("district_view")                // optional: asked first; refused = nothing happens
//       .work([](QueryWorker& w) {             // worker step, on a thread of the pool
//           const SqlReply r = w.InjectSQL(SqlBairros(w.merchantId()));
//           w.Load(w.tables().mt_district, r); // prepared aside, swapped in at hand-back
//           return r;                          // the deciding reply
//       })
//       .opens<TfrmBairros>([&] { return new TfrmBairros(...); })
//       .start();
//
// Order of events (start() on the user-interface thread):
//   1. the right is asked (CheckPermission); when refused start() returns false and nothing else
//      happens (no window disabled, no waiting window);
//   2. the calling window is disabled, TfrmLoading shown (it cannot be closed), the screen created
//      unshown, and the worker step runs on a thread of the pool; keys typed meanwhile into the
//      caller or the waiting window are held (TypeAhead.h);
//   3. the worker step ends in one typed outcome (WorkOutcome.h): its returned reply is the value
//      (an error reply an error), and what it throws is told apart in one place (RunWork): an
//      order refused -> refused, with its message; an outcome unknown -> unknown; anything else ->
//      error;
//   4. hand-back, on the user-interface thread: the prepared rows are swapped into their tables (and
//      AtHandBack actions run, in the order the worker step gave them), the caller is enabled, the
//      waiting window set to close (it closes once the window the outcome shows has the keyboard,
//      at once when it shows none), then by the outcome:
//        refused, unknown, error -> onError with the outcome's reply (default: a message box with
//                 the refusal's or the unknown outcome's own message, the connection-error text for
//                 an error); the screen is released unshown;
//        none  -> onEmpty, then the screen's NotExistsDados() and the screen shown modally;
//        rows  -> onRows, then the screen's ExistsDados() and the screen shown modally;
//      the screen is shown without a nested event loop and released when it closes. handBack()
//      replaces this outcome step entirely, given the outcome (or only its reply);
//   5. the keys held go to the window the outcome opened, or back to the caller when the outcome
//      opened nothing and showed no message; otherwise they are dropped with a notice.
// Live screens add:
//   .quiet()        no waiting window and the caller stays enabled (automatic refreshes);
//   .latestFor(key) per key (a table), the latest request wins: a query whose hand-back comes
//                   after a newer query for the same key was started is dropped whole (no swap,
//                   no outcome), so a filter search and a refresh never overwrite each other.
// The worker step must not touch any widget nor read any table: it only sends SQL, prepares rows
// with Load and queues user-interface work with AtHandBack.

#include "data/uTabelas.h"
#include "shell/WorkOutcome.h"

#include <QDialog>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QWidget>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class PermissionChecker;
class TfrmLoading;
class TypeAhead;
struct QueryRun;
struct Sessao;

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

    // Sends one SQL text and returns its typed reply.
    SqlReply InjectSQL(const QString& sql) const { return m_tables.InjectSQL(sql); }

    // The tables, only to name the one a reply goes into (never read them here).
    TTabelas& tables() const { return m_tables; }

    // Prepares the reply's rows for table now (PrepareRows; throws DataError as it does) and swaps
    // them in at the hand-back. A reply without rows loads nothing.
    void Load(MemTable& table, const SqlReply& reply);
    // The same for a JSON text already rewritten by the caller (CommaDecimals).
    void Load(MemTable& table, const QString& json);

    // Runs fn on the user-interface thread at the hand-back, after the loads given before it.
    // Also when the query ends in an error: what was done before the error stays done.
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

// The worker step: returns the deciding reply (the last one sent, or one it makes).
using WorkerStep = std::function<SqlReply(QueryWorker&)>;

class BackgroundQueries;

// One background query being described; start() runs it. Build it with BackgroundQueries::query.
class [[nodiscard]] BackgroundQuery {
public:
    // The right asked before anything (a right column of mt_operator, or "admin").
    BackgroundQuery& right(const QString& name);
    // The message shown on an error (default "Ocorreu um erro de conexão").
    BackgroundQuery& connectionError(const QString& message);
    BackgroundQuery& work(WorkerStep step);
    // No waiting window, the caller stays enabled.
    BackgroundQuery& quiet();
    // The latest query for key wins; older ones are dropped at their hand-back (onDropped runs
    // instead of the outcome).
    BackgroundQuery& latestFor(const void* key);
    BackgroundQuery& onDropped(std::function<void()> fn);

    // The screen opened after the query: created (unshown) before the worker starts, then given
    // ExistsDados() or NotExistsDados() and shown modally; released when closed, or unshown on an
    // error. Screen is a QDialog with the two operations.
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
    BackgroundQuery& onRows(std::function<void(const SqlReply& reply)> fn);
    BackgroundQuery& onEmpty(std::function<void()> fn);
    // Replaces the default error message box.
    BackgroundQuery& onError(std::function<void(const SqlReply& reply)> fn);

    // Replaces the whole outcome step: called on the user-interface thread after the tables were
    // swapped, the caller enabled and the waiting window closed, with the outcome (or only its
    // deciding reply, for fn taking a SqlReply) and the screen (null when none). A screen that fn
    // shows (BackgroundQueries::MostraTela) is released when it closes; one it leaves unshown is
    // released after fn returns.
    BackgroundQuery& handBack(std::function<void(const WorkOutcome& outcome, QDialog* screen)> fn);
    template <class Fn, std::enable_if_t<!std::is_invocable_v<Fn&, const WorkOutcome&, QDialog*> &&
                                             std::is_invocable_v<Fn&, const SqlReply&, QDialog*>,
                                         int> = 0>
    BackgroundQuery& handBack(Fn fn) {
        return handBack([fn = std::move(fn)](const WorkOutcome& outcome, QDialog* screen) mutable {
            fn(outcome.reply(), screen);
        });
    }

    // Runs the query. False when the right was refused (nothing happened); true once the worker
    // has been queued. Call once.
    bool start();

private:
    friend class BackgroundQueries;
    BackgroundQuery(BackgroundQueries& owner, QWidget* caller) : m_owner(&owner), m_caller(caller) {}

    BackgroundQueries* m_owner;
    QPointer<QWidget> m_caller;
    QString m_right;
    QString m_errorMessage = kErroConexao;
    WorkerStep m_work;
    bool m_quiet = false;
    const void* m_latestKey = nullptr;
    std::function<QDialog*()> m_makeScreen;
    std::function<void(QDialog*)> m_exists;
    std::function<void(QDialog*)> m_notExists;
    std::function<void(const SqlReply&)> m_onRows;
    std::function<void()> m_onEmpty;
    std::function<void(const SqlReply&)> m_onError;
    std::function<void(const WorkOutcome&, QDialog*)> m_handBack;
    std::function<void()> m_onDropped;
    bool m_started = false;
};

// Which request for a key is the newest: begin() hands out increasing tickets, isLatest() tells
// whether a ticket is still the newest of its key. User-interface thread only.
class LatestRequests {
public:
    quint64 begin(const void* key);
    bool isLatest(const void* key, quint64 ticket) const;

private:
    QHash<const void*, quint64> m_latest;
    quint64 m_next = 0;
};

// Runs the background queries of the program. Created once at start with the data module, the
// waiting window, the permission check and the session; screens get it passed in.
class BackgroundQueries : public QObject {
    Q_OBJECT
public:
    // The session gives FMerchantID (read on the user-interface thread when a query starts).
    BackgroundQueries(TTabelas& tables, TfrmLoading& loading, PermissionChecker& permissions,
                      const Sessao& sessao, QObject* parent = nullptr);
    // Waits for running worker steps to end; their hand-backs are then dropped.
    ~BackgroundQueries() override;

    BackgroundQuery query(QWidget* caller) { return BackgroundQuery(*this, caller); }

    TTabelas& tables() const { return m_tables; }
    PermissionChecker& permissions() const { return m_permissions; }
    TfrmLoading& loading() const { return m_loading; }
    const Sessao& sessao() const { return m_sessao; }
    int merchantId() const;

    // Queries whose hand-back has not run yet.
    int running() const { return m_running; }
    // The keys typed ahead while queries run.
    TypeAhead& typeAhead() const { return *m_typeAhead; }

    // Shows a screen modally without a nested event loop.
    static void MostraTela(QDialog* screen);

signals:
    // After each hand-back has run to its end (its screen, when shown, closed), with the outcome's
    // deciding reply.
    void finished(const SqlReply& reply);
    // A query was dropped at its hand-back because a newer one for its key had started.
    void dropped();

private:
    friend class BackgroundQuery;
    bool start(BackgroundQuery& q);
    void handBack(const std::shared_ptr<QueryRun>& run);
    void outcome(const std::shared_ptr<QueryRun>& run, const WorkOutcome& outcome);

    TTabelas& m_tables;
    TfrmLoading& m_loading;
    PermissionChecker& m_permissions;
    const Sessao& m_sessao;
    int m_running = 0;
    int m_waiting = 0; // running queries that show the waiting window
    LatestRequests m_latest;
    TypeAhead* m_typeAhead = nullptr;
    QThreadPool m_pool;
};
