// Keys typed ahead of a background query, sent as the window system sends them (to the window that
// has the keyboard): they reach the window the query opens, also when typed at the hand-back or as
// that window appears; after a search of the caller's own they go back to the caller's box; a key
// that opens a further window passes the rest on to it; and keys no window can take are dropped
// with a notice, never acting on the window underneath.

#include "ShellTestSupport.h"
#include "shell/TypeAhead.h"
#include "ui/Keys.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <future>

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// A window with one box that has the keyboard when it shows; as a screen it has the two list
// operations the background query calls.
class Janela : public QDialog {
public:
    explicit Janela(QWidget* parent, const QString& name) : QDialog(parent) {
        setObjectName(name);
        setWindowTitle(name);
        auto* layout = new QVBoxLayout(this);
        caixa = new QLineEdit(this);
        caixa->setObjectName(name + QStringLiteral("Caixa"));
        layout->addWidget(caixa);
        caixa->setFocus();
        resize(300, 120);
    }
    void ExistsDados() {}
    void NotExistsDados() {}
    QLineEdit* caixa = nullptr;
};

// The window system delivers keys to the window that has the keyboard.
QWindow* ComTeclado() {
    return QGuiApplication::focusWindow();
}
void Digita(const char* texto) {
    for (const char* c = texto; *c; ++c) {
        QWindow* w = ComTeclado();
        ASSERT_NE(w, nullptr) << "no window has the keyboard";
        QTest::keyClick(w, *c);
    }
}
void Tecla(Qt::Key key) {
    QWindow* w = ComTeclado();
    ASSERT_NE(w, nullptr) << "no window has the keyboard";
    QTest::keyClick(w, key);
}

// A worker step that waits until the test lets it go.
struct Trava {
    std::promise<void> solta;
    std::shared_future<void> solta_ = solta.get_future().share();
    std::atomic<bool> rodando{false};
    WorkerStep passo(SqlReply reply) {
        return [this, reply](QueryWorker&) {
            rodando = true;
            solta_.wait();
            return reply;
        };
    }
};

class TypeAheadTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        shop = CreateTestShop("Teclas");
        desk = std::make_unique<Desk>(shop.url);
        desk->frmPrincipal->show();
        ModalWatcher boxes;
        desk->Login(QString::number(shop.code), Q(shop.adminUser), Q(shop.adminPassword), boxes);
        ASSERT_TRUE(desk->frmPrincipal->logado());
        caller = new Janela(nullptr, QStringLiteral("caller"));
        caller->setAttribute(Qt::WA_DeleteOnClose);
        caller->show();
        caller->activateWindow();
        ASSERT_TRUE(WaitFor([&] { return ComTeclado() == caller->windowHandle(); }, 5000));
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* j = dynamic_cast<Janela*>(w))
                j->deleteLater();
        }
        WaitFor([&] { return desk->queries->running() == 0 && desk->queries->typeAhead().idle(); }, 5000);
        desk.reset();
    }

    TypeAhead& teclas() { return desk->queries->typeAhead(); }

    TestShop shop;
    std::unique_ptr<Desk> desk;
    QPointer<Janela> caller;
};

// The moment the keys are typed, relative to the query that opens the screen.
enum class Momento { DuranteAConsulta, NaDevolucao, AoAparecerATela };

struct CasoMomento {
    const char* name;
    Momento momento;
};

void PrintTo(const CasoMomento& c, std::ostream* os) {
    *os << c.name;
}

class TeclasParaATela : public TypeAheadTest, public ::testing::WithParamInterface<CasoMomento> {};

TEST_P(TeclasParaATela, ReachTheScreenThatOpens) {
    const Momento momento = GetParam().momento;
    Trava trava;
    QPointer<Janela> tela;
    auto q = desk->queries->query(caller)
                 .work(trava.passo(SqlReply::Rows(QStringLiteral("[{\"id\":1}]"))))
                 .opens([&] {
                     tela = new Janela(caller, QStringLiteral("tela"));
                     return tela.data();
                 });
    if (momento == Momento::NaDevolucao)
        q.onRows([&](const SqlReply&) { Digita("abc"); }); // before the screen shows
    if (momento == Momento::AoAparecerATela) {
        q.handBack([&](const SqlReply&, QDialog* screen) {
            BackgroundQueries::MostraTela(screen);
            // Typed as the screen appears, before or after it gets the keyboard.
            QTimer::singleShot(0, caller, [] { Digita("abc"); });
        });
    }
    ASSERT_TRUE(q.start());
    ASSERT_TRUE(WaitFor([&] { return trava.rodando.load(); }));
    if (momento == Momento::DuranteAConsulta)
        Digita("abc");
    trava.solta.set_value();

    ASSERT_TRUE(WaitFor([&] {
        return tela && tela->isVisible() && tela->caixa->text() == QLatin1String("abc");
    })) << "screen box: "
        << (tela ? tela->caixa->text().toStdString() : "no screen");
    EXPECT_EQ(caller->caixa->text(), QString());
    EXPECT_TRUE(WaitFor([&] { return !desk->frmLoading->isVisible(); }));
    EXPECT_TRUE(teclas().idle());
}

INSTANTIATE_TEST_SUITE_P(Momentos, TeclasParaATela,
                         ::testing::Values(CasoMomento{"DuranteAConsulta", Momento::DuranteAConsulta},
                                           CasoMomento{"NaDevolucao", Momento::NaDevolucao},
                                           CasoMomento{"AoAparecerATela", Momento::AoAparecerATela}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TypeAheadTest, AfterASearchOfItsOwnTheKeysGoBackToTheCallersBox) {
    Trava trava;
    bool atualizou = false;
    ASSERT_TRUE(desk->queries->query(caller)
                    .work(trava.passo(SqlReply::Rows(QStringLiteral("[{\"id\":1}]"))))
                    .onRows([&](const SqlReply&) { atualizou = true; })
                    .start());
    ASSERT_TRUE(WaitFor([&] { return trava.rodando.load(); }));
    EXPECT_FALSE(caller->isEnabled());
    Digita("xyz");
    trava.solta.set_value();
    ASSERT_TRUE(WaitFor([&] { return caller->caixa->text() == QLatin1String("xyz"); }))
        << caller->caixa->text().toStdString();
    EXPECT_TRUE(atualizou);
    // The box that had the keyboard before the search has it again.
    EXPECT_EQ(QApplication::focusWidget(), caller->caixa);
}

TEST_F(TypeAheadTest, AKeyThatOpensAWindowPassesTheKeysAfterItOn) {
    // The first screen's F5 opens a second screen through another query, as F6 in the order form
    // opens the customer lookup.
    Trava primeira;
    Trava segunda;
    QPointer<Janela> telaA;
    QPointer<Janela> telaB;
    ASSERT_TRUE(desk->queries->query(caller)
                    .work(primeira.passo(SqlReply::Rows(QStringLiteral("[{\"id\":1}]"))))
                    .opens([&] {
                        telaA = new Janela(caller, QStringLiteral("telaA"));
                        ui::onWindowKey(telaA, Qt::Key_F5, [&] {
                            (void)desk->queries->query(telaA)
                                .work(segunda.passo(SqlReply::None()))
                                .opens([&] {
                                    telaB = new Janela(telaA, QStringLiteral("telaB"));
                                    return telaB.data();
                                })
                                .start();
                        });
                        return telaA.data();
                    })
                    .start());
    ASSERT_TRUE(WaitFor([&] { return primeira.rodando.load(); }));
    Tecla(Qt::Key_F5);
    Digita("pq");
    primeira.solta.set_value();
    ASSERT_TRUE(WaitFor([&] { return segunda.rodando.load(); })) << "F5 did not reach the first screen";
    segunda.solta.set_value();
    ASSERT_TRUE(WaitFor([&] {
        return telaB && telaB->isVisible() && telaB->caixa->text() == QLatin1String("pq");
    })) << "second screen box: "
        << (telaB ? telaB->caixa->text().toStdString() : "no screen");
    EXPECT_EQ(telaA->caixa->text(), QString());
    EXPECT_EQ(caller->caixa->text(), QString());
}

// A key the window system still sends to a window that has just closed goes to the window that
// gets the keyboard after it, as the operator meant.
TEST_F(TypeAheadTest, AKeyIntoAWindowJustClosedGoesToTheWindowThatGetsTheKeyboard) {
    auto* dialogo = new Janela(caller, QStringLiteral("dialogo"));
    dialogo->setWindowModality(Qt::ApplicationModal);
    dialogo->show();
    dialogo->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return ComTeclado() == dialogo->windowHandle(); }));
    QWindow* fechada = dialogo->windowHandle();
    dialogo->hide();
    caller->activateWindow();
    QTest::keyClick(fechada, 'k'); // before the window system says who has the keyboard now
    ASSERT_TRUE(WaitFor([&] { return caller->caixa->text() == QLatin1String("k"); }))
        << caller->caixa->text().toStdString();
    EXPECT_EQ(dialogo->caixa->text(), QString());
    delete dialogo;
}

// Keys that no window takes: the outcome said why in a message, or closed the caller.
struct CasoDescarte {
    const char* name;
    SqlReply reply;
    bool fechaChamador;
};

void PrintTo(const CasoDescarte& c, std::ostream* os) {
    *os << c.name;
}

class TeclasDescartadas : public TypeAheadTest, public ::testing::WithParamInterface<CasoDescarte> {};

TEST_P(TeclasDescartadas, AreDroppedWithANoticeNeverActingOnTheWindowUnderneath) {
    const CasoDescarte caso = GetParam();
    ModalWatcher mensagens;
    QSignalSpy descartes(&teclas(), &TypeAhead::dropped);
    Trava trava;
    auto q = desk->queries->query(caller).work(trava.passo(caso.reply)).opens([&] {
        return new Janela(caller, QStringLiteral("tela"));
    });
    if (caso.fechaChamador)
        q.handBack([&](const SqlReply&, QDialog*) { caller->close(); }); // as a save closes its form
    ASSERT_TRUE(q.start());
    ASSERT_TRUE(WaitFor([&] { return trava.rodando.load(); }));
    Digita("x");
    Tecla(Qt::Key_Escape); // on the caller, Esc would close it
    trava.solta.set_value();

    ASSERT_TRUE(WaitFor([&] { return descartes.count() == 1; }));
    EXPECT_EQ(descartes.at(0).at(0).toString(),
              QStringLiteral("Teclas descartadas: x, Esc\n"
                             "A janela esperada não abriu; digite de novo."));
    if (!caso.fechaChamador) {
        EXPECT_EQ(mensagens.messages, QStringList{kErroConexao});
        QTest::qWait(100);
        ASSERT_TRUE(caller);
        EXPECT_TRUE(caller->isVisible());
        EXPECT_EQ(caller->caixa->text(), QString());
    }
    EXPECT_TRUE(teclas().idle());
}

INSTANTIATE_TEST_SUITE_P(Casos, TeclasDescartadas,
                         ::testing::Values(CasoDescarte{"ErroDeConexao", SqlReply::Error(QStringLiteral("x")),
                                                        false},
                                           CasoDescarte{"ChamadorFechado", SqlReply::None(), true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
