// The background query: order of events, the waiting window that cannot be closed, tables swapped
// in only at the hand-back, outcomes and errors; the window staying responsive on a slow server;
// the tile bar of the working screen.

#include "ShellTestSupport.h"
#include "data/uJson.h"
#include "orders/OrderStorage.h"
#include "shell/uLogin.h"
#include "ui/ActionPanel.h"

#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <future>
#include <optional>

namespace {

// TestShop keeps its user names and passwords as std::string, while the login takes QString.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// A list screen as the later screens are: ExistsDados / NotExistsDados, shown modally.
class TelaTeste : public QDialog {
public:
    // The log is held by reference and written again by the destructor, so the list must still
    // exist when the screen is released.
    explicit TelaTeste(QWidget* parent, QStringList& log) : QDialog(parent), m_log(log) {
        m_log << QStringLiteral("created");
    }
    ~TelaTeste() override { m_log << QStringLiteral("released"); }
    void ExistsDados() { m_log << QStringLiteral("ExistsDados"); }
    void NotExistsDados() { m_log << QStringLiteral("NotExistsDados"); }

protected:
    // The entry's place in the list matters: the tests expect it after ExistsDados or
    // NotExistsDados, so a screen put up before it was told about its data would fail them.
    void showEvent(QShowEvent* e) override {
        m_log << QStringLiteral("shown");
        QDialog::showEvent(e);
    }

private:
    QStringList& m_log;
};

// Gives each test a freshly created shop, a desk signed in as that shop's administrator, and a
// visible dialog that plays the screen asking for data. Queries report through the finished
// signal, screens through log, and message boxes through watcher.
class BackgroundTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        shop = CreateTestShop("Consultas");
        desk = std::make_unique<Desk>(shop.url);
        desk->frmPrincipal->show();
        ModalWatcher boxes;
        desk->Login(QString::number(shop.code), Q(shop.adminUser), Q(shop.adminPassword), boxes);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a desk
        // that is not signed in.
        ASSERT_TRUE(desk->frmPrincipal->logado());
        caller = std::make_unique<QDialog>();
        // Shown so that it has a native window; the first test compares the waiting window's
        // transient parent with this dialog's window handle.
        caller->show();
        // Modal screens are closed as soon as they are up.
        watcher.other = [this](QWidget* w) {
            if (auto* tela = dynamic_cast<TelaTeste*>(w))
                tela->accept();
        };
    }

    // Also called from work lambdas on the worker's thread. It reads just shop.code, which stays
    // unchanged after SetUp.
    QString DistrictsSql() const {
        return QStringLiteral("SELECT * FROM mt_district WHERE merchant_id = %1").arg(shop.code);
    }

    TestShop shop;
    std::unique_ptr<Desk> desk;
    std::unique_ptr<QDialog> caller;
    ModalWatcher watcher;
    // Filled by the TelaTeste screens in the order things happen to them; it stays empty when no
    // screen is created.
    QStringList log;
};

// Parks the worker between its load and its return, which makes the state "loaded but not handed
// back" last long enough to be checked.
TEST_F(BackgroundTest, OrderOfEventsFromStartToHandBack) {
    // If an assertion ends the test early, destroying the promise makes the shared state ready, so
    // wait() returns and the worker is not left hanging.
    std::promise<void> release;
    // A shared_future can be copied, so the work lambda captures its own copy by value; a plain
    // std::future can only be moved.
    std::shared_future<void> released = release.get_future().share();
    // Written on the worker's thread and polled from the test's thread, hence atomic.
    std::atomic<bool> workerRan{false};
    QSignalSpy done(desk->queries.get(), &BackgroundQueries::finished);

    const bool started = desk->queries->query(caller.get())
                             .right(QStringLiteral("client_view"))
                             .work([&, released](QueryWorker& w) {
                                 // Set before the SQL is sent, so it tells that the worker has
                                 // started and not that its rows have arrived.
                                 workerRan = true;
                                 const SqlReply r =
                                     w.InjectSQL(QStringLiteral("SELECT * FROM mt_district WHERE "
                                                                "merchant_id = ") +
                                                 w.M());
                                 // The target table is named here but not filled yet: its record
                                 // count is still 0 while the worker waits below, and at least 1
                                 // after the hand-back.
                                 w.Load(w.tables().mt_district, r);
                                 released.wait();
                                 // The returned reply chooses the screen's entry: with rows it is
                                 // ExistsDados, without rows NotExistsDados.
                                 return r;
                             })
                             .opens([&] { return new TelaTeste(caller.get(), log); })
                             .start();
    ASSERT_TRUE(started);

    // While the worker runs: caller disabled, waiting window up, screen created unshown,
    // table not touched yet.
    ASSERT_TRUE(WaitFor([&] { return workerRan.load(); }));
    EXPECT_FALSE(caller->isEnabled());
    EXPECT_TRUE(desk->frmLoading->isVisible());
    // Not modal (keys typed into the disabled caller are held for the next window), but kept above
    // the caller.
    EXPECT_EQ(desk->frmLoading->windowModality(), Qt::NonModal);
    // windowHandle() is null until a widget has a native window, so this guards the dereference on
    // the next line.
    ASSERT_NE(desk->frmLoading->windowHandle(), nullptr);
    EXPECT_EQ(desk->frmLoading->windowHandle()->transientParent(), caller->windowHandle());
    EXPECT_EQ(desk->frmLoading->lbAguarde->text(), QStringLiteral("Aguarde..."));
    EXPECT_FALSE(desk->frmLoading->FClose);
    EXPECT_EQ(log, QStringList{QStringLiteral("created")});
    // workerRan says nothing about the load being finished. Without this pause the count of 0
    // below could simply mean that the reply had not come yet.
    QTest::qWait(300); // the worker has loaded aside by now
    EXPECT_EQ(desk->tabelas->mt_district.recordCount(), 0);

    release.set_value();
    // By the time finished is seen the modal screen has come and gone, which is why the log can be
    // compared right after it, "released" included.
    ASSERT_TRUE(WaitFor([&] { return done.count() == 1; }));
    EXPECT_TRUE(caller->isEnabled());
    EXPECT_FALSE(desk->frmLoading->isVisible());
    // FClose follows the query: false while it runs, true again once the hand-back is over.
    EXPECT_TRUE(desk->frmLoading->FClose);
    EXPECT_GE(desk->tabelas->mt_district.recordCount(), 1); // the shop's "S/B"
    EXPECT_EQ(log, (QStringList{QStringLiteral("created"), QStringLiteral("ExistsDados"),
                                QStringLiteral("shown"), QStringLiteral("released")}));
    EXPECT_TRUE(watcher.messages.isEmpty());
}

// Tries several ways of closing the waiting window while the worker is parked, then checks that
// the hand-back can still take it down.
TEST_F(BackgroundTest, WaitingWindowRefusesToCloseWhileTheQueryRuns) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    QSignalSpy done(desk->queries.get(), &BackgroundQueries::finished);
    // No right is asked for and no screen is opened: a query runs with just its work, and None is
    // enough for it to finish.
    ASSERT_TRUE(desk->queries->query(caller.get())
                    .work([released](QueryWorker&) {
                        released.wait();
                        return SqlReply::None();
                    })
                    .start());
    TfrmLoading& loading = *desk->frmLoading;
    ASSERT_TRUE(WaitFor([&] { return loading.isVisible(); }));
    EXPECT_TRUE(loading.windowFlags() & Qt::FramelessWindowHint);

    loading.close(); // the program or the system asking
    EXPECT_TRUE(loading.isVisible());
    // Escape is tried separately because it arrives as a key press, which a QDialog answers with
    // reject() by default.
    QTest::keyClick(&loading, Qt::Key_Escape);
    EXPECT_TRUE(loading.isVisible());
    // A QCloseEvent starts out accepted, so finding it not accepted proves that the window's
    // handler refused it. sendEvent() delivers before it returns, so the event can live on the
    // stack.
    QCloseEvent alt; // Alt+F4 arrives as a close event
    QCoreApplication::sendEvent(&loading, &alt);
    EXPECT_FALSE(alt.isAccepted());
    EXPECT_TRUE(loading.isVisible());

    release.set_value();
    ASSERT_TRUE(WaitFor([&] { return done.count() == 1; }));
    EXPECT_FALSE(loading.isVisible());
}

TEST_F(BackgroundTest, RefusedRightDoesNothingAtAll) {
    // Sign in as an operator whose client_view is "n"; the permission window is closed unanswered.
    RunSql(shop, QStringLiteral(
                     "INSERT INTO mt_operator (id, merchant_id, name, user, password, level, client_view) "
                     "VALUES (NULL, %1, 'Caixa', 'caixa', MD5('x'), 'Operador', 'n')")
                     .arg(shop.code));
    // A second desk on the same shop, because the fixture's desk is signed in as the
    // administrator, who passes the check even when the right holds "n".
    Desk other(shop.url);
    other.frmPrincipal->show();
    ModalWatcher boxes;
    other.Login(QString::number(shop.code), QStringLiteral("caixa"), QStringLiteral("x"), boxes);
    ASSERT_TRUE(other.frmPrincipal->logado());

    bool loadingSeen = false;
    // Set after the login, since the login shows the same waiting window and would turn
    // loadingSeen true by itself.
    boxes.other = [&](QWidget* w) {
        if (w == other.frmLoading.get())
            loadingSeen = true;
        // Closing the permission window without a password leaves the right refused.
        if (w == other.frmPermissaoAcesso.get())
            w->close();
    };
    std::atomic<bool> workerRan{false};
    // The right is settled inside start(), whose false result already carries the refusal; no
    // finished signal has to be awaited.
    const bool started = other.queries->query(caller.get())
                             .right(QStringLiteral("client_view"))
                             .work([&](QueryWorker&) {
                                 workerRan = true;
                                 return SqlReply::None();
                             })
                             .opens([&] { return new TelaTeste(caller.get(), log); })
                             .start();
    EXPECT_FALSE(started);
    // A worker started by mistake would need a moment to show itself; checking at once could miss
    // it.
    QTest::qWait(200);
    EXPECT_FALSE(workerRan.load());
    EXPECT_FALSE(loadingSeen);
    EXPECT_FALSE(other.frmLoading->isVisible());
    EXPECT_TRUE(caller->isEnabled());
    EXPECT_TRUE(log.isEmpty()); // no screen created
    EXPECT_EQ(other.queries->running(), 0);
}

namespace {

// Builds the refusal that the workers throw and also supplies the expected text, so both sides of
// the comparison come from one place.
NotOffered Recusa() {
    NotOffered n;
    n.kind = NotOffered::Kind::Payment;
    n.name = QStringLiteral("Cheque");
    n.message = QStringLiteral("A forma de pagamento \"Cheque\" não está mais disponível.");
    return n;
}

} // namespace

// One way for the work to end, with the screen events and message boxes expected from it.
struct OutcomeCase {
    // Also becomes the suffix of the test's name, where GoogleTest accepts only letters, digits
    // and underscores, and which must be unique in the suite.
    const char* name;
    // The case lambdas capture nothing because they are built outside any fixture; they get the
    // merchant from the worker through w.M().
    std::function<SqlReply(QueryWorker&)> work;
    QStringList log;
    // The complete list of boxes in order; an empty list means that none may appear.
    QStringList messages;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; otherwise it
// would dump the bytes of the struct.
void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.name;
}

// WithParamInterface adds the parameter to a fixture that already derives from ::testing::Test;
// TestWithParam would bring in a second Test base.
class BackgroundOutcome : public BackgroundTest, public ::testing::WithParamInterface<OutcomeCase> {};

// Runs the same query for each case, so a difference in screen events or boxes can come only from
// how the work ended.
TEST_P(BackgroundOutcome, HandBackByTheDecidingReply) {
    const OutcomeCase& c = GetParam();
    QSignalSpy done(desk->queries.get(), &BackgroundQueries::finished);
    // connectionError() replaces the default text. LoadsBeforeAnErrorAreStillSwappedIn sets none
    // and expects "Ocorreu um erro de conexão", whereas kErrorBox here says "na conexão", which
    // tells the two apart.
    ASSERT_TRUE(desk->queries->query(caller.get())
                    .connectionError(kErroNaConexao)
                    .work(c.work)
                    .opens([&] { return new TelaTeste(caller.get(), log); })
                    .start());
    ASSERT_TRUE(WaitFor([&] { return done.count() == 1; }));
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(watcher.messages, c.messages);
    // Checked for failures as well as successes: an error must not leave the caller disabled or
    // the waiting window up.
    EXPECT_TRUE(caller->isEnabled());
    EXPECT_FALSE(desk->frmLoading->isVisible());
}

const QStringList kShown = {QStringLiteral("created"), QStringLiteral("ExistsDados"), QStringLiteral("shown"),
                            QStringLiteral("released")};
// An empty result still opens the screen; it differs from kShown just in which of the two methods
// was called.
const QStringList kEmpty = {QStringLiteral("created"), QStringLiteral("NotExistsDados"),
                            QStringLiteral("shown"), QStringLiteral("released")};
// The screen is created before the outcome is known, so after an error it has to be released
// without having been shown.
const QStringList kUnshown = {QStringLiteral("created"), QStringLiteral("released")};
const QStringList kErrorBox = {QStringLiteral("Ocorreu um erro na conexão")};

INSTANTIATE_TEST_SUITE_P(
    Outcomes, BackgroundOutcome,
    ::testing::Values(
        OutcomeCase{"rows",
                    [](QueryWorker& w) {
                        return w.InjectSQL(QStringLiteral("SELECT * FROM mt_district WHERE merchant_id = ") +
                                           w.M());
                    },
                    kShown,
                    {}},
        OutcomeCase{"no_rows",
                    [](QueryWorker& w) {
                        // A new shop already has a district, so the impossible id is what makes
                        // the reply empty.
                        return w.InjectSQL(QStringLiteral("SELECT * FROM mt_district WHERE merchant_id = ") +
                                           w.M() + QStringLiteral(" AND id < 0"));
                    },
                    kEmpty,
                    {}},
        OutcomeCase{
            "server_error_status",
            [](QueryWorker& w) { return w.InjectSQL(QStringLiteral("SELECT * FROM tabela_que_nao_existe")); },
            kUnshown, kErrorBox},
        OutcomeCase{"exception_in_worker",
                    [](QueryWorker&) -> SqlReply { throw std::runtime_error("falhou"); }, kUnshown,
                    kErrorBox},
        OutcomeCase{"load_that_fails",
                    [](QueryWorker& w) {
                        // An object stands where an array of rows is expected. The reply returned
                        // next is not an error, yet the case expects the error box: a failed load
                        // outweighs what the work returns.
                        w.Load(w.tables().mt_district, QStringLiteral("{\"not\":\"an array\"}"));
                        return SqlReply::Rows(QStringLiteral("[]"));
                    },
                    kUnshown, kErrorBox},
        // A refusal and an unknown outcome are told in their own words, not as a connection error.
        OutcomeCase{"order_refused",
                    [](QueryWorker&) -> SqlReply { throw OrderRefused(Recusa()); },
                    kUnshown,
                    {Recusa().message}},
        OutcomeCase{"outcome_unknown",
                    [](QueryWorker&) -> SqlReply { throw OutcomeUnknown("Não se sabe se foi gravado."); },
                    kUnshown,
                    {QStringLiteral("Não se sabe se foi gravado.")}}),
    [](const auto& info) { return std::string(info.param.name); });

// A hand-back that reads the outcome is given its kind and message; the screen is released unshown
// and the finished signal carries the outcome's error reply.
TEST_F(BackgroundTest, HandBackReadsTheTypedOutcome) {
    QSignalSpy done(desk->queries.get(), &BackgroundQueries::finished);
    // Starts empty, so has_value() further down proves that the hand-back really ran.
    std::optional<WorkOutcome> lido;
    ASSERT_TRUE(desk->queries->query(caller.get())
                    .work([](QueryWorker&) -> SqlReply { throw OrderRefused(Recusa()); })
                    .opens([&] { return new TelaTeste(caller.get(), log); })
                    .handBack([&](const WorkOutcome& o, QDialog* screen) {
                        // The screen is passed even though the work was refused, because it was
                        // created at the start of the query.
                        EXPECT_NE(screen, nullptr);
                        // Copied out so that the outcome can be examined after the hand-back has
                        // returned.
                        lido = o;
                    })
                    .start());
    ASSERT_TRUE(WaitFor([&] { return done.count() == 1; }));
    ASSERT_TRUE(lido.has_value());
    EXPECT_TRUE(lido->isRefused());
    EXPECT_EQ(lido->message(), Recusa().message);
    // The spy keeps signal arguments as QVariant: the first index picks the emission, the second
    // its argument.
    EXPECT_EQ(done.at(0).at(0).value<SqlReply>().message(), Recusa().message);
    EXPECT_EQ(log, kUnshown);
    // With a handBack of its own the query shows no box for the refusal; the "order_refused" case,
    // which has none, expects the same text in a box.
    EXPECT_TRUE(watcher.messages.isEmpty());
}

// An exception does not undo what was loaded before it: the rows set aside reach the table
// although the query ends as an error.
TEST_F(BackgroundTest, LoadsBeforeAnErrorAreStillSwappedIn) {
    QSignalSpy done(desk->queries.get(), &BackgroundQueries::finished);
    ASSERT_TRUE(desk->queries->query(caller.get())
                    .work([](QueryWorker& w) -> SqlReply {
                        const SqlReply r = w.InjectSQL(
                            QStringLiteral("SELECT * FROM mt_district WHERE merchant_id = ") + w.M());
                        // This load is complete before the throw below, which is what separates
                        // this case from "load_that_fails".
                        w.Load(w.tables().mt_district, r);
                        throw std::runtime_error("depois da carga");
                    })
                    .start());
    ASSERT_TRUE(WaitFor([&] { return done.count() == 1; }));
    EXPECT_TRUE(done.at(0).at(0).value<SqlReply>().isError());
    EXPECT_GE(desk->tabelas->mt_district.recordCount(), 1);
    EXPECT_EQ(watcher.messages, QStringList{QStringLiteral("Ocorreu um erro de conexão")});
}

// A quiet query still loads, swaps its table in and emits finished; what it leaves out is
// disabling the caller and showing the waiting window.
TEST_F(BackgroundTest, AQuietQueryLeavesTheCallerEnabledAndShowsNoWaitingWindow) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> workerRan{false};
    QSignalSpy done(desk->queries.get(), &BackgroundQueries::finished);
    bool rows = false;
    ASSERT_TRUE(desk->queries->query(caller.get())
                    .quiet()
                    .work([&, released](QueryWorker& w) {
                        workerRan = true;
                        const SqlReply r = w.InjectSQL(DistrictsSql());
                        w.Load(w.tables().mt_district, r);
                        // Keeps the query under way while the caller and the waiting window are
                        // checked; otherwise it might be over before the first look.
                        released.wait();
                        return r;
                    })
                    .onRows([&](const SqlReply&) { rows = true; })
                    .start());
    ASSERT_TRUE(WaitFor([&] { return workerRan.load(); }));
    EXPECT_TRUE(caller->isEnabled());
    EXPECT_FALSE(desk->frmLoading->isVisible());
    // Quiet queries are counted as running too, although nothing on the screen shows them.
    EXPECT_EQ(desk->queries->running(), 1);
    release.set_value();
    ASSERT_TRUE(WaitFor([&] { return done.count() == 1; }));
    EXPECT_TRUE(rows);
    EXPECT_GE(desk->tabelas->mt_district.recordCount(), 1);
    EXPECT_FALSE(desk->frmLoading->isVisible());
}

TEST_F(BackgroundTest, AnOlderReplyForTheSameTableIsDroppedWhenANewerRequestStarted) {
    // The table's address is the key given to latestFor(): two queries compete when they name the
    // same table.
    MemTable& table = desk->tabelas->mt_district;
    // With the shop's own district there are now at least two rows. The older request would leave
    // two or more in the table and the newer one exactly 1, so the count shows which reply won.
    RunSql(shop, QStringLiteral("INSERT INTO mt_district (command, name, tax, active, merchant_id) "
                                "VALUES (5, 'Centro', 3.5, 'Sim', %1)")
                     .arg(shop.code));
    std::promise<void> releaseOld;
    std::shared_future<void> oldReleased = releaseOld.get_future().share();
    QSignalSpy done(desk->queries.get(), &BackgroundQueries::finished);
    // A query that has been overtaken emits dropped in place of finished, so the two are counted
    // separately.
    QSignalSpy dropped(desk->queries.get(), &BackgroundQueries::dropped);
    QStringList outcomes;

    // The older request (a refresh) holds every district; it answers last.
    ASSERT_TRUE(desk->queries->query(caller.get())
                    .quiet()
                    .latestFor(&table)
                    .work([this, oldReleased](QueryWorker& w) {
                        const SqlReply r = w.InjectSQL(DistrictsSql());
                        w.Load(w.tables().mt_district, r);
                        // The older rows are already loaded aside when the worker stops here, so
                        // dropping the query has to discard them as well as the reply.
                        oldReleased.wait();
                        return r;
                    })
                    .onRows([&](const SqlReply&) { outcomes << QStringLiteral("old"); })
                    .onEmpty([&] { outcomes << QStringLiteral("old"); })
                    .start());
    // The newer one (a filter search) holds only "Centro" and answers first.
    ASSERT_TRUE(desk->queries->query(caller.get())
                    .quiet()
                    .latestFor(&table)
                    .work([this](QueryWorker& w) {
                        const SqlReply r = w.InjectSQL(DistrictsSql() + QStringLiteral(" AND name = 'Centro'"));
                        w.Load(w.tables().mt_district, r);
                        return r;
                    })
                    .onRows([&](const SqlReply&) { outcomes << QStringLiteral("new"); })
                    .start());
    // The older worker is still parked, so this first finished can only belong to the newer
    // request.
    ASSERT_TRUE(WaitFor([&] { return done.count() == 1; }));
    releaseOld.set_value();
    ASSERT_TRUE(WaitFor([&] { return dropped.count() == 1; }));
    // Leaves time for a late finished signal or a late "old" entry, which the checks below would
    // then catch.
    QTest::qWait(100);
    EXPECT_EQ(outcomes, QStringList{QStringLiteral("new")});
    EXPECT_EQ(done.count(), 1);
    ASSERT_EQ(table.recordCount(), 1);
    EXPECT_EQ(table.asString(0, QStringLiteral("name")), QStringLiteral("Centro"));
    EXPECT_EQ(desk->queries->running(), 0);
}

// Does not use BackgroundTest, because the desk has to reach the server through the relay from its
// very first request.
TEST(SlowServer, WindowsKeepWorkingWhileTheLoginWaitsOnTheNetwork) {
    App();
    const TestShop shop = CreateTestShop("Servidor Lento");
    SlowRelay relay(TestServerBase(), std::chrono::milliseconds(700));
    Desk desk(relay.urlFor(shop));
    ModalWatcher watcher;
    desk.frmPrincipal->show();

    int ticks = 0;
    int ticksWhileWaiting = 0;
    // Qt timers fire only when their thread's event loop runs, so the ticks measure whether the
    // windows could still react.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (desk.frmLoading->isVisible())
            ++ticksWhileWaiting;
    });
    timer.start(20);

    desk.frmPrincipal->edtMerchant->setText(QString::number(shop.code));
    desk.frmPrincipal->edtUsuario->setText(Q(shop.adminUser));
    desk.frmPrincipal->edtSenha->setText(Q(shop.adminPassword));
    // Connected before the click so that the signal cannot be missed.
    QSignalSpy spy(desk.frmPrincipal.get(), &TfrmPrincipal::loginConcluido);
    QElapsedTimer clock;
    clock.start();
    desk.frmPrincipal->btEntrar->click();
    // The click returned at once, with the query under way.
    EXPECT_LT(clock.elapsed(), 300);
    EXPECT_TRUE(desk.frmLoading->isVisible());
    EXPECT_FALSE(desk.frmPrincipal->isEnabled());

    ASSERT_TRUE(WaitFor([&] { return spy.count() == 1; }, 60000));
    EXPECT_TRUE(desk.frmPrincipal->logado()) << watcher.messages.join(u'|').toStdString();
    // The login sends several texts, each held 700 ms by the relay: the user-interface thread kept
    // ticking all the while.
    EXPECT_GE(relay.requests(), 6);
    // Six requests held one after another take at least 6 * 700 = 4200 ms.
    EXPECT_GE(clock.elapsed(), 6 * 700);
    // In 4200 ms a 20 ms timer could fire about 210 times. Asking for 50 leaves room for a busy
    // machine, while a blocked event loop would stay far below.
    EXPECT_GE(ticksWhileWaiting, 50);
    (void)ticks;
}

TEST_F(BackgroundTest, TilesStandAGapApartForSeveralWidths) {
    TfrmPrincipal& w = *desk->frmPrincipal;
    // Wire every tile (the screens do it at start) and check the layout at a few widths.
    int clicks = 0;
    // Defining a tile is also what makes it visible, and the layout loop below requires each one
    // to be.
    for (int i = 0; i < TfrmPrincipal::kTiles; ++i)
        w.DefineTile(TfrmPrincipal::Tile(i), [&](TfrmPrincipal&) { ++clicks; });
    // Takes the window out of any maximised state, so that resize() can set its width.
    w.showNormal();
    // Indexed by the tile's number, so the order must match the Tile enumeration and there must be
    // at least kTiles entries.
    const QStringList captions = {
        QStringLiteral("Clientes"), QStringLiteral("Bairros"),    QStringLiteral("Categorias"),
        QStringLiteral("Produtos"), QStringLiteral("Painel"),     QStringLiteral("Pagamentos"),
        QStringLiteral("Contas"),   QStringLiteral("Relatórios"), QStringLiteral("Geral")};
    for (int width : {900, 1110, 1366, 1920}) {
        w.resize(width, 700);
        // The window system may apply a resize later, so the layout is read only once the width
        // has arrived.
        ASSERT_TRUE(WaitFor([&] { return w.width() == width; })) << width;
        // At width 1110 the gap is 30, so a tile starts 31 pixels after the right edge of the one
        // before it.
        const int gap = GapTiles(width);
        for (int i = 0; i < TfrmPrincipal::kTiles; ++i) {
            ActionPanel* t = w.tile(TfrmPrincipal::Tile(i));
            ASSERT_TRUE(t->isVisible());
            EXPECT_EQ(t->lb->text(), captions[i]);
            if (i == 0)
                EXPECT_EQ(t->x(), 20);
            else
                EXPECT_EQ(t->x(), w.tile(TfrmPrincipal::Tile(i - 1))->x() +
                                      w.tile(TfrmPrincipal::Tile(i - 1))->width() + gap + 1)
                    << "width " << width << " tile " << i;
        }
        // Logo centred; version label and WhatsApp state at the right of the status bar.
        EXPECT_NEAR(w.imgLogo->x() + w.imgLogo->width() / 2.0, width / 2.0, 1.0);
        // These positions are relative to the status panel: the state ends 10 pixels before its
        // right edge, and the title ends 5 pixels before the state begins.
        EXPECT_EQ(w.lbStatusWhatsapp->x() + w.lbStatusWhatsapp->width(), w.pnStatus->width() - 10);
        EXPECT_EQ(w.lbWhatsappTitulo->x() + w.lbWhatsappTitulo->width(), w.lbStatusWhatsapp->x() - 5);
        EXPECT_EQ(w.lbVersao->x() + w.lbVersao->width(), w.pnStatus->width() - 5);
        // The label's bottom edge lies 5 pixels above the top of the status bar.
        EXPECT_EQ(w.lbVersao->y() + w.lbVersao->height(), w.pnStatus->y() - 5);
    }
    // A tile answers to its button and to its caption alike: one click on each, on two different
    // tiles, makes 2.
    w.tile(TfrmPrincipal::Tile::Geral)->bt->click();
    QTest::mouseClick(w.tile(TfrmPrincipal::Tile::Clientes)->lb, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
}

// A tile stays hidden until DefineTile gives it something to open, even for a signed-in
// administrator.
TEST_F(BackgroundTest, TilesWithoutAScreenAreNotShown) {
    TfrmPrincipal& w = *desk->frmPrincipal;
    for (int i = 0; i < TfrmPrincipal::kTiles; ++i)
        EXPECT_FALSE(w.tile(TfrmPrincipal::Tile(i))->isVisible()) << i;
    w.DefineTile(TfrmPrincipal::Tile::Bairros, [](TfrmPrincipal&) {});
    EXPECT_TRUE(w.tile(TfrmPrincipal::Tile::Bairros)->isVisible());
    // Bairros is not the first tile, yet it stands at the starting position 20: hidden tiles take
    // up no room in the row.
    EXPECT_EQ(w.tile(TfrmPrincipal::Tile::Bairros)->x(), 20);
}

} // namespace
