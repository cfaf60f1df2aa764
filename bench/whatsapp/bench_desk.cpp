// The whole desk with the tests' fake WhatsApp Web page and a locally started data server: signed in
// to a demo shop (bot on), the orders panel open and the bot running as the desk runs it.
// 1. at rest: CPU of the desk's process and of the browser engine's processes, in % of one core
//    (goal: at most 5%);
// 2. fifty customers writing at once ("oi", then "1"): every customer must get the greeting, the
//    first menu and the categories, in that order.
// Starts brivento-dataserver with the test fixture's script in a temporary folder and stops it at
// the end. Not run by ctest. Usage: bench_desk [seconds at rest, default 10]

#include "CpuDoProcesso.h"
#include "GuiTestSupport.h"
#include "TestServer.h"
#include "data/uTabelas.h"
#include "orderdesk/uPedidos.h"
#include "shell/BackgroundQuery.h"
#include "app/DeskBot.h"
#include "shell/uLoading.h"
#include "shell/uPermissaoAcesso.h"
#include "shell/uPrincipal.h"
#include "whatsapp/PageScript.h"
#include "LocalDataServer.h"
#include "whatsapp/PaginaFalsa.h"
#include "whatsapp/WhatsappWeb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWebEnginePage>

#include <cstdio>
#include <cstdlib>
#include <map>

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    PreparaMotorNavegador();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const LocalDataServer servidor; // stopped when main returns

    const TestShop shop = CreateTestShop("Bench da Mesa", true);
    {
        SqlGateway gw(QString::fromStdString(shop.url));
        if (gw.InjectSQL(QStringLiteral("UPDATE mt_settings SET bot_power = 's' WHERE merchant_id = %1")
                             .arg(shop.code))
                .isError())
            return 1;
    }
    QTemporaryDir deskDir;
    {
        QFile f(deskDir.filePath(QStringLiteral("connection.dat")));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(QByteArray::fromStdString(shop.url) + "\n");
    }

    // The desk's objects in the program's order, and its WhatsApp connection on the fake page.
    TfrmPrincipal frmPrincipal(deskDir.path());
    TTabelas tabelas;
    TfrmLoading frmLoading;
    TfrmPermissaoAcesso frmPermissaoAcesso(frmPrincipal.sessao());
    BackgroundQueries queries(tabelas, frmLoading, frmPermissaoAcesso, frmPrincipal.sessao());
    frmPrincipal.Inicializa(tabelas, queries, frmPermissaoAcesso);

    QTemporaryDir profile;
    WhatsappWebMessenger zap(OpcoesDaPaginaFalsa(profile.path() + QStringLiteral("/whatsapp")));
    DeskBot bot(frmPrincipal, zap, [&](DeskBot::MessageHandler h) { zap.setMessageHandler(std::move(h)); },
                [&] { zap.Inicia(); });

    frmPrincipal.show();
    frmPrincipal.edtMerchant->setText(QString::number(shop.code));
    frmPrincipal.edtUsuario->setText(QString::fromStdString(shop.adminUser));
    frmPrincipal.edtSenha->setText(QString::fromStdString(shop.adminPassword));
    frmPrincipal.btEntrarClick();
    if (!WaitFor([&] { return frmPrincipal.logado() && bot.running(); }, 30000)) {
        std::fprintf(stderr, "the login did not end\n");
        return 1;
    }
    AbrePedidos(&frmPrincipal, queries, zap, {});
    if (!WaitFor([&] {
            auto* painel = frmPrincipal.findChild<TfrmPedidos*>();
            return painel && painel->isVisible();
        }, 30000) ||
        !WaitFor([&] { return zap.conectado(); }, 30000)) {
        std::fprintf(stderr, "the orders panel or the fake WhatsApp Web page did not open\n");
        return 1;
    }
    WaitFor([] { return false; }, 2000); // let the engine settle

    QElapsedTimer wall;
    wall.start();
    double before = CpuSeconds();
    WaitFor([] { return false; }, seconds * 1000);
    const double idlePercent = 100.0 * (CpuSeconds() - before) / (wall.elapsed() / 1000.0);
    std::printf("desk at rest (signed in, orders panel open, fake page connected, bot running): %.2f%% of one "
                "core over %d s (goal: at most 5%%)\n",
                idlePercent, seconds);

    constexpr int kCustomers = 50;
    constexpr int kTexts = 3; // greeting, first menu, categories
    QString add;
    for (int c = 0; c < kCustomers; ++c)
        add += QStringLiteral("fake.add('55119%1@c.us', 'oi', {t: %2}); fake.add('55119%1@c.us', '1', {t: %3});")
                   .arg(20000000 + c)
                   .arg(1700000000 + 2 * c)
                   .arg(1700000001 + 2 * c);
    wall.restart();
    before = CpuSeconds();
    RunPageScript(zap.page(), add);
    const int expected = kCustomers * kTexts;
    const bool all = WaitFor([&] { return RunPageScript(zap.page(), QStringLiteral("fake.sent.length")).toInt() >= expected; },
                             expected * 1000 + 60000);
    const double busySeconds = wall.elapsed() / 1000.0;
    const double busyCpu = CpuSeconds() - before;
    bot.waitIdle();

    const QJsonArray sent =
        QJsonDocument::fromJson(RunPageScript(zap.page(), QStringLiteral("JSON.stringify(fake.sent)")).toString().toUtf8())
            .array();
    std::map<QString, QStringList> porChat;
    for (const auto& v : sent)
        porChat[v.toObject()[QStringLiteral("chat")].toString()] << v.toObject()[QStringLiteral("text")].toString();
    // Every conversation gets the same three texts in the same order (no customer is known yet).
    const QStringList referencia = porChat.empty() ? QStringList() : porChat.begin()->second;
    int emOrdem = 0;
    for (const auto& [chat, textos] : porChat)
        emOrdem += textos.size() == kTexts && textos == referencia ? 1 : 0;
    std::printf("fifty customers: %d of %d texts delivered in %.1f s; %d of %d conversations complete and in "
                "order\n",
                int(sent.size()), expected, busySeconds, emOrdem, kCustomers);
    std::printf("CPU of the desk (bot, connection, engine, panel) per customer message: %.2f ms\n",
                1000.0 * busyCpu / (2 * kCustomers));
    bot.stop();
    return all && emOrdem == kCustomers ? 0 : 1;
}
