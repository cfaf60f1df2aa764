// The WhatsApp Web connection with the tests' fake WhatsApp Web page:
// 1. at rest (connected, polling every second, nothing to read): CPU of the desk's process and of
//    the browser engine's processes, in % of one core (goal: at most 5%);
// 2. fifty customers writing at once, each answered with three texts by a bot thread: every
//    conversation must come back complete and in order; CPU per message of the connection.
// Usage: bench_whatsapp [seconds at rest, default 10]

#include "CpuDoProcesso.h"
#include "whatsapp/PageScript.h"
#include "whatsapp/PaginaFalsa.h"
#include "whatsapp/WhatsappWeb.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <condition_variable>
#include <mutex>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <thread>

namespace {

QVariant Js(QWebEnginePage* page, const QString& code) {
    return RunPageScript(page, code);
}

void Idle(int ms) {
    WaitFor([] { return false; }, ms);
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    PreparaMotorNavegador();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir profile;
    WhatsappWebMessenger messenger(OpcoesDaPaginaFalsa(profile.path() + QStringLiteral("/whatsapp")));
    messenger.Inicia();
    if (!WaitFor([&] { return messenger.conectado(); }, 30000)) {
        std::fprintf(stderr, "the fake WhatsApp Web page did not connect\n");
        return 1;
    }
    Idle(2000); // let the engine settle

    QElapsedTimer wall;
    wall.start();
    double before = CpuSeconds();
    Idle(seconds * 1000);
    const double idlePercent = 100.0 * (CpuSeconds() - before) / (wall.elapsed() / 1000.0);
    std::printf("at rest: %.2f%% of one core over %d s (goal: at most 5%%)\n", idlePercent, seconds);

    // Fifty customers at once; a bot thread answers each message with three texts.
    constexpr int kCustomers = 50;
    constexpr int kReplies = 3;
    std::vector<IncomingMessage> inbox;
    std::mutex inboxMutex;
    std::condition_variable inboxWake;
    bool stop = false;
    std::thread bot([&] {
        std::unique_lock lock(inboxMutex);
        for (;;) {
            inboxWake.wait(lock, [&] { return stop || !inbox.empty(); });
            if (stop)
                return;
            const auto batch = std::move(inbox);
            inbox.clear();
            lock.unlock();
            for (const IncomingMessage& m : batch) {
                messenger.ReadMessages(m.chatId);
                for (int r = 1; r <= kReplies; ++r)
                    messenger.Send(m.chatId, QStringLiteral("%1 %2").arg(r).arg(m.body));
            }
            lock.lock();
        }
    });
    messenger.setMessageHandler([&](const std::vector<IncomingMessage>& m) {
        std::lock_guard lock(inboxMutex);
        inbox.insert(inbox.end(), m.begin(), m.end());
        inboxWake.notify_one();
    });
    QString add;
    for (int c = 0; c < kCustomers; ++c)
        add += QStringLiteral("fake.add('55119%1@c.us', 'oi %1', {t: %2});")
                   .arg(10000000 + c)
                   .arg(1700000000 + c);

    wall.restart();
    before = CpuSeconds();
    Js(messenger.page(), add);
    const int expected = kCustomers * kReplies;
    // Each text waits a random pause below one second: about half a second each on average.
    const bool all =
        WaitFor([&] { return Js(messenger.page(), QStringLiteral("fake.sent.length")).toInt() >= expected; },
                expected * 1000 + 30000);
    const double busySeconds = wall.elapsed() / 1000.0;
    const double busyCpu = CpuSeconds() - before;
    {
        std::lock_guard lock(inboxMutex);
        stop = true;
    }
    inboxWake.notify_one();
    bot.join();

    const QJsonArray sent =
        QJsonDocument::fromJson(
            Js(messenger.page(), QStringLiteral("JSON.stringify(fake.sent)")).toString().toUtf8())
            .array();
    std::map<QString, int> next;
    bool inOrder = true;
    for (const auto& v : sent) {
        const QJsonObject s = v.toObject();
        const int n = s[QStringLiteral("text")].toString().section(QLatin1Char(' '), 0, 0).toInt();
        if (n != ++next[s[QStringLiteral("chat")].toString()])
            inOrder = false;
    }
    int complete = 0;
    for (const auto& [chat, n] : next)
        complete += n == kReplies ? 1 : 0;
    std::printf("fifty customers: %d of %d texts delivered in %.1f s; %d of %d conversations complete; %s\n",
                static_cast<int>(sent.size()), expected, busySeconds, complete, kCustomers,
                inOrder ? "every conversation in order" : "SOME CONVERSATION OUT OF ORDER");
    std::printf(
        "CPU of the connection (desk and engine) per customer message: %.2f ms, per text sent: %.2f ms\n",
        1000.0 * busyCpu / kCustomers, 1000.0 * busyCpu / std::max<int>(1, static_cast<int>(sent.size())));
    return all && inOrder && complete == kCustomers ? 0 : 1;
}
