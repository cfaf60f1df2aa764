// Access rights with the real operator rows of a shop: administrators pass, ordinary operators
// pass unless their right holds "n", "admin" is for administrators, and a refused right can be
// granted once by an administrator's password.

#include "ShellTestSupport.h"
#include "data/uMD5.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The unnamed namespace keeps this helper local, so the one of the same name in the login tests
// does not clash with it at link time.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// An ordinary operator of the shop whose every right holds rightValue, except client_view which
// holds clientView.
void AddOperator(const TestShop& shop, const QString& user, const QString& password, const QString& level,
                 const QString& clientView, const QString& others) {
    // These are the columns filled with others. client_view is left out because it has its own
    // argument, and naming it twice would make the INSERT invalid.
    const QStringList rights = {QStringLiteral("client_insert"),   QStringLiteral("client_update"),
                                QStringLiteral("client_delete"),   QStringLiteral("district_view"),
                                QStringLiteral("district_insert"), QStringLiteral("district_update"),
                                QStringLiteral("district_delete"), QStringLiteral("category_view"),
                                QStringLiteral("product_view"),    QStringLiteral("payment_view"),
                                QStringLiteral("report_sale"),     QStringLiteral("bill_view")};
    QStringList vals;
    // Adds one quoted value per column, so both lists stay equal in length when a right is added.
    // A null others gives '', an empty text and not a NULL.
    for (int i = 0; i < rights.size(); ++i)
        vals << QStringLiteral("'") + others + QStringLiteral("'");
    // The column list takes %1 and the code %2; the last arg call then fills %3 to %7 in one pass.
    // The user fills %3 twice, so "caixa" gets the name "Operador caixa".
    RunSql(shop, QStringLiteral(
                     "INSERT INTO mt_operator (id, merchant_id, name, user, password, level, client_view, "
                     "%1) VALUES (NULL, %2, 'Operador %3', '%3', '%4', '%5', '%6', %7)")
                     .arg(rights.join(QStringLiteral(", ")))
                     .arg(shop.code)
                     .arg(user, MD5Hex(password), level, clientView, vals.join(QStringLiteral(", "))));
}

// Signs in one of three prepared operators and asks for a right, while a callback plays the person
// in front of the permission window. Tests call SignIn first and then Check as often as they need.
class PermissionTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        shop = CreateTestShop("Permissoes");
        // The three operators cover the cases: caixa is refused client_view and allowed the rest,
        // vazio has every right empty, and gerente is an administrator whose every right says "n".
        // They are stored before any login, so the login can read them.
        AddOperator(shop, QStringLiteral("caixa"), QStringLiteral("senha-caixa"), QStringLiteral("Operador"),
                    QStringLiteral("n"), QStringLiteral("s"));
        AddOperator(shop, QStringLiteral("vazio"), QStringLiteral("senha-vazio"), QStringLiteral("Operador"),
                    QString(), QString());
        AddOperator(shop, QStringLiteral("gerente"), QStringLiteral("senha-gerente"),
                    QStringLiteral("Administrador"), QStringLiteral("n"), QStringLiteral("n"));
        desk = std::make_unique<Desk>(shop.url);
        desk->frmPrincipal->show();
    }

    // The assertion ends only this helper when it fails, not the test that called it.
    void SignIn(const QString& user, const QString& password) {
        ModalWatcher boxes;
        desk->Login(QString::number(shop.code), user, password, boxes);
        ASSERT_TRUE(desk->frmPrincipal->logado()) << boxes.messages.join(u'|').toStdString();
    }

    // Runs CheckPermission; every time the permission window comes up, answer(window) runs.
    bool Check(const QString& right, std::function<void(TfrmPermissaoAcesso&)> answer) {
        // Restarts the count, so shown tells how many windows the latest Check answered and not a
        // running total.
        shown = 0;
        // The callback stays in the watcher after Check returns, so it holds its own copy of
        // answer.
        watcher.other = [this, answer](QWidget* w) {
            // Leaves other windows alone; only the permission window gets the answer.
            if (w != desk->frmPermissaoAcesso.get())
                return;
            // The callback may run again while the window is still open, and a second answer would
            // type the password twice.
            if (w->property("answered").toBool())
                return;
            // Set before answer runs, because a wrong password opens a message box and the
            // callback can be entered again while that is up.
            w->setProperty("answered", true);
            ++shown;
            answer(*desk->frmPermissaoAcesso);
        };
        // Does not return until the question is settled, so the callback above has to be in place
        // before this call or nobody would answer the window.
        const bool ok = desk->frmPermissaoAcesso->CheckPermission(right, desk->frmPrincipal.get());
        // Clears the mark for the next Check, which uses the same window object; otherwise its
        // window would be left unanswered.
        desk->frmPermissaoAcesso->setProperty("answered", false);
        return ok;
    }

    static void Close(TfrmPermissaoAcesso& f) { f.close(); }
    // Returns an answer that types the password and presses Enter. The password is copied, as the
    // answer runs after this function has returned.
    static std::function<void(TfrmPermissaoAcesso&)> Type(const QString& password) {
        return [password](TfrmPermissaoAcesso& f) {
            QTest::keyClicks(f.edtSenha, password);
            QTest::keyClick(f.edtSenha, Qt::Key_Return);
        };
    }

    int SignedInId() const { return desk->frmPrincipal->sessao().operador.id; }

    TestShop shop;
    std::unique_ptr<Desk> desk;
    ModalWatcher watcher;
    int shown = 0;
};

// gerente has "n" in every right, so a pass can only come from the level. Close would refuse any
// window that did appear.
TEST_F(PermissionTest, AdministratorIsNeverAskedWhateverTheRightColumnsHold) {
    SignIn(QStringLiteral("gerente"), QStringLiteral("senha-gerente"));
    for (const char* right : {"client_view", "district_view", "bill_view", "admin"}) {
        EXPECT_TRUE(Check(QString::fromLatin1(right), Close)) << right;
        EXPECT_EQ(shown, 0) << right;
    }
}

TEST_F(PermissionTest, OrdinaryOperatorPassesWithS) {
    SignIn(QStringLiteral("caixa"), QStringLiteral("senha-caixa"));
    EXPECT_TRUE(Check(QStringLiteral("district_view"), Close));
    EXPECT_EQ(shown, 0);
}

TEST_F(PermissionTest, OrdinaryOperatorPassesWithAnEmptyRight) {
    // Both rights hold empty text here, so only an explicit "n" refuses.
    SignIn(QStringLiteral("vazio"), QStringLiteral("senha-vazio"));
    EXPECT_TRUE(Check(QStringLiteral("client_view"), Close));
    EXPECT_TRUE(Check(QStringLiteral("district_view"), Close));
    EXPECT_EQ(shown, 0);
}

TEST_F(PermissionTest, RefusedRightClosedWithoutPasswordIsRefused) {
    SignIn(QStringLiteral("caixa"), QStringLiteral("senha-caixa"));
    EXPECT_FALSE(Check(QStringLiteral("client_view"), Close));
    EXPECT_EQ(shown, 1);
    // Closing the window must leave this flag false. No message is expected either, because no
    // password was tried.
    EXPECT_FALSE(desk->frmPermissaoAcesso->FValido);
    EXPECT_TRUE(watcher.messages.isEmpty());
}

// "admin" is not among the columns AddOperator fills, and no right held by an ordinary operator
// satisfies it.
TEST_F(PermissionTest, AdminRightAsksAnOrdinaryOperatorEvenWithEveryRightS) {
    SignIn(QStringLiteral("caixa"), QStringLiteral("senha-caixa"));
    EXPECT_FALSE(Check(QStringLiteral("admin"), Close));
    EXPECT_EQ(shown, 1);
}

TEST_F(PermissionTest, PermissionWindowLooksAsTheShopExpects) {
    SignIn(QStringLiteral("caixa"), QStringLiteral("senha-caixa"));
    TfrmPermissaoAcesso& f = *desk->frmPermissaoAcesso;
    // The checks in the callback run while the window is open, before it closes itself; the call
    // then reports a refusal, since no password was confirmed.
    EXPECT_FALSE(Check(QStringLiteral("client_view"), [](TfrmPermissaoAcesso& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Permissão"));
        EXPECT_EQ(w.lbSenhaAdministrador->text(), QStringLiteral("Senha de Administrador"));
        EXPECT_EQ(w.lbConfirma->text(), QStringLiteral("Confirmar"));
        EXPECT_EQ(w.edtSenha->echoMode(), QLineEdit::Password);
        // The box must be empty whenever the window opens, so that a password typed earlier cannot
        // be confirmed again.
        EXPECT_TRUE(w.edtSenha->text().isEmpty());
        QTest::keyClicks(w.edtSenha, QStringLiteral("xy"));
        EXPECT_EQ(w.edtSenha->displayText(), QStringLiteral("**"));
        EXPECT_FALSE(w.FValido);
        EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
        w.close();
    }));
    // The Confirmar panel is centred.
    EXPECT_NEAR(f.pnConfirma->x() + f.pnConfirma->width() / 2, f.width() / 2, 1);
}

TEST_F(PermissionTest, AdministratorPasswordGrantsOneActionAndKeepsTheOperatorRow) {
    SignIn(QStringLiteral("caixa"), QStringLiteral("senha-caixa"));
    // Taken before the grant, to show afterwards that the administrator's password did not switch
    // the session to the administrator.
    const int me = SignedInId();
    const QString name = desk->frmPrincipal->lbUser->text();

    EXPECT_TRUE(Check(QStringLiteral("client_view"), Type(QStringLiteral("senha-gerente"))));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(watcher.messages.isEmpty());
    // Still the signed-in operator.
    EXPECT_EQ(SignedInId(), me);
    EXPECT_EQ(desk->frmPrincipal->sessao().operador.name, name);

    // Good for that one action: the next one asks again.
    EXPECT_FALSE(Check(QStringLiteral("client_view"), Close));
    // Check starts the count again, so 1 here means that this second request opened a window of
    // its own.
    EXPECT_EQ(shown, 1);
    // The shop's own administrator (created with the shop) is accepted too.
    EXPECT_TRUE(Check(QStringLiteral("admin"), Type(Q(shop.adminPassword))));
    EXPECT_EQ(SignedInId(), me);
}

TEST_F(PermissionTest, WrongOrNonAdministratorPasswordSaysSenhaInvalidaAndTheWindowStays) {
    SignIn(QStringLiteral("caixa"), QStringLiteral("senha-caixa"));
    // Filled in by the callback while the window is still open; after Check returns it would be
    // closed in any case.
    bool stayedOpen = false;
    const bool ok = Check(QStringLiteral("client_view"), [&](TfrmPermissaoAcesso& w) {
        // Own password (an ordinary operator), then a wrong one: both refused, window stays.
        QTest::keyClicks(w.edtSenha, QStringLiteral("senha-caixa"));
        QTest::keyClick(w.edtSenha, Qt::Key_Return);
        // Without this the second attempt would be typed after whatever the box still holds.
        w.edtSenha->clear();
        QTest::keyClicks(w.edtSenha, QStringLiteral("nada"));
        // The first attempt uses Enter and this one the button, so both ways of confirming are
        // covered.
        w.btConfirma->click();
        stayedOpen = w.isVisible();
        w.close();
    });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(stayedOpen);
    // One message for each attempt: the valid password of an ordinary operator gets the same
    // answer as one that matches nobody.
    EXPECT_EQ(watcher.messages,
              (QStringList{QStringLiteral("Senha inválida!"), QStringLiteral("Senha inválida!")}));
}

TEST_F(PermissionTest, PasswordHashIsComparedIgnoringLetterCase) {
    // A stored hash in upper case still matches.
    RunSql(shop,
           QStringLiteral("UPDATE mt_operator SET password = UPPER(password) WHERE user = 'gerente' AND "
                          "merchant_id = %1")
               .arg(shop.code));
    // Signs in after the UPDATE, so the login reads the hash in upper case.
    SignIn(QStringLiteral("caixa"), QStringLiteral("senha-caixa"));
    EXPECT_TRUE(Check(QStringLiteral("client_view"), Type(QStringLiteral("senha-gerente"))));
}

} // namespace

namespace {

// The operators' table has a current row that screens may move, so rights have to come from the
// session and not from wherever that row stands.
TEST_F(PermissionTest, MovingTheOperatorsRowNeverChangesTheSignedInOperatorsRights) {
    SignIn(QStringLiteral("caixa"), QStringLiteral("senha-caixa"));
    MemTable& ops = desk->tabelas->mt_operator;
    // The three operators of the fixture and the administrator created with the shop.
    ASSERT_GE(ops.recordCount(), 4);
    const int me = SignedInId();
    // With an id of 0 the later comparison could pass without anyone being signed in.
    ASSERT_NE(me, 0);
    // A grid of operators (the settings screen) selects an administrator's row...
    ASSERT_TRUE(ops.locate(QStringLiteral("user"), QStringLiteral("gerente")));
    // ...and the check still reads the signed-in operator: refused, the window asks.
    EXPECT_FALSE(Check(QStringLiteral("client_view"), Close));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(SignedInId(), me);
    // Reloading the operators' table changes nothing either.
    ops.clear();
    // With the table empty, client_view is still refused to caixa, so the right is not looked up
    // in its rows.
    EXPECT_FALSE(Check(QStringLiteral("client_view"), Close));
    EXPECT_EQ(shown, 1);
    // The administrator's password still grants the action, so the hashes it is compared with do
    // not come from the emptied table either.
    EXPECT_TRUE(Check(QStringLiteral("client_view"), Type(QStringLiteral("senha-gerente"))));
}

} // namespace
