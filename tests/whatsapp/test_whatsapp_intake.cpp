// What the desk reads from WhatsApp Web without the browser: the page script's report, which
// unread messages reach the bot, the connection's states, and the engine's flags.

#include "whatsapp/WhatsappWebIntake.h"

#include <gtest/gtest.h>

namespace {

// A plain text message; the phone and the flags keep WebMessage's defaults until a case changes
// them.
WebMessage Msg(QString id, QString chat, QString body, qint64 t) {
    WebMessage m;
    m.id = std::move(id);
    m.chat = std::move(chat);
    m.body = std::move(body);
    m.type = QStringLiteral("chat");
    m.t = t;
    return m;
}

// Of the connection's flags only online is false, so a reader that mixed it up with another one
// would fail here. The non-ASCII body checks that the text survives the JSON step.
TEST(WhatsappReport, ReadsTheFieldsOfThePageScriptReport) {
    const auto r = LeRelatorioWhatsapp(QStringLiteral(
        R"({"library":true,"ready":true,"authenticated":true,"online":false,"mainReady":true,)"
        R"("events":["conn.offline"],"errors":["send x: boom"],)"
        R"("messages":[{"id":"a1","chat":"1@lid","phone":"5511999999999@c.us","group":false,"broadcast":false,)"
        R"("fromMe":true,"type":"chat","body":"olá ✓","t":1700000123}]})"));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->library && r->ready && r->authenticated && r->mainReady);
    EXPECT_FALSE(r->online);
    EXPECT_EQ(r->events, QStringList{QStringLiteral("conn.offline")});
    EXPECT_EQ(r->errors, QStringList{QStringLiteral("send x: boom")});
    ASSERT_EQ(r->messages.size(), 1u);
    EXPECT_EQ(r->messages[0].phone, QStringLiteral("5511999999999@c.us"));
    EXPECT_TRUE(r->messages[0].fromMe);
    EXPECT_EQ(r->messages[0].body, QStringLiteral("olá ✓"));
    EXPECT_EQ(r->messages[0].t, 1700000123);

    // No report comes from an empty text, nor from valid JSON whose top level is an array instead
    // of an object.
    EXPECT_FALSE(LeRelatorioWhatsapp(QString()));
    EXPECT_FALSE(LeRelatorioWhatsapp(QStringLiteral("[1]")));
}

TEST(WhatsappIntake, OnlyCustomersTextsReachTheBot) {
    struct Case {
        const char* name;
        WebMessage message;
        QString chatId; // empty: skipped
        // Whether the filter must leave a log line. Groups, broadcasts, newsletters and own
        // messages go silently, while a customer's message that cannot be passed on is logged.
        bool logged;
    };
    // Takes the message by value and returns the changed copy, so that each variant fits in its
    // table row.
    auto with = [](WebMessage m, auto change) {
        change(m);
        return m;
    };
    const QString customer = QStringLiteral("5511987654321@c.us");
    const std::vector<Case> cases = {
        {"text", Msg("1", customer, "oi", 1), customer, false},
        {"group by flag",
         with(Msg("2", customer, "oi", 1), [](WebMessage& m) { m.group = true; }),
         {},
         false},
        {"group by id", Msg("3", "120363@g.us", "oi", 1), {}, false},
        {"broadcast", Msg("4", "status@broadcast", "oi", 1), {}, false},
        {"newsletter", Msg("5", "123@newsletter", "oi", 1), {}, false},
        {"own message", with(Msg("6", customer, "oi", 1), [](WebMessage& m) { m.fromMe = true; }), {}, false},
        {"lid resolved", with(Msg("7", "999@lid", "oi", 1), [&](WebMessage& m) { m.phone = customer; }),
         customer, false},
        {"lid unresolved", Msg("8", "999@lid", "oi", 1), {}, true},
        {"picture with caption",
         with(Msg("9", customer, "legenda", 1), [](WebMessage& m) { m.type = QStringLiteral("image"); }),
         customer, false},
        {"picture without caption",
         with(Msg("10", customer, "", 1), [](WebMessage& m) { m.type = QStringLiteral("image"); }),
         {},
         true},
    };
    for (const Case& c : cases) {
        // A new filter for each case keeps the ids remembered from one row out of the next.
        WhatsappIntakeFilter filter;
        QStringList log;
        const auto out = filter.Filtra({c.message}, log);
        if (c.chatId.isEmpty()) {
            EXPECT_TRUE(out.empty()) << c.name;
        } else {
            ASSERT_EQ(out.size(), 1u) << c.name;
            // In the resolved lid case the message came from 999@lid, and the bot must see the
            // phone's id instead, since replies go to chatId.
            EXPECT_EQ(out[0].chatId, c.chatId) << c.name;
            EXPECT_EQ(out[0].body, c.message.body) << c.name;
            EXPECT_FALSE(out[0].isGroup || out[0].fromMe) << c.name;
        }
        EXPECT_EQ(!log.isEmpty(), c.logged) << c.name;
    }
}

TEST(WhatsappIntake, EachMessageOnceInArrivalOrder) {
    // Built with 3 so that a handful of messages is enough to overflow its memory of ids.
    WhatsappIntakeFilter filter(3);
    QStringList log;
    const QString a = QStringLiteral("5511911111111@c.us"), b = QStringLiteral("5511922222222@c.us");
    // Times 20, 10, 15, 20 must come out as 10, 15, 20, 20, sorted across both chats. All four
    // pass although the memory is smaller: the bound limits what is remembered, not what one poll
    // delivers.
    auto first = filter.Filtra({Msg("a2", a, "segunda", 20), Msg("a1", a, "primeira", 10),
                                Msg("b1", b, "b", 15), Msg("a3", a, "mesmo segundo", 20)},
                               log);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0].body, QStringLiteral("primeira"));
    EXPECT_EQ(first[1].body, QStringLiteral("b"));
    EXPECT_EQ(first[2].body, QStringLiteral("segunda")); // same second: report order kept
    EXPECT_EQ(first[3].body, QStringLiteral("mesmo segundo"));

    // The next poll reports the still-unread messages again: only the new one passes.
    auto second = filter.Filtra({Msg("a3", a, "mesmo segundo", 20), Msg("a4", a, "nova", 30)}, log);
    // a3 is dropped by its id, which the first poll already delivered; a4 has a new one.
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].body, QStringLiteral("nova"));
    // Memory is bounded: the oldest ids are forgotten first.
    EXPECT_EQ(filter.Filtra({Msg("a1", a, "primeira", 10)}, log).size(), 1u);
    // Five different ids have gone through by now, so a1 was forgotten and passed again as if new,
    // while the recent a4 is still held back.
    EXPECT_TRUE(filter.Filtra({Msg("a4", a, "nova", 30)}, log).empty());
}

// The page's report with the library loaded. Signed in and main screen ready move together here:
// State(false, true) is the QR code on screen, State(true, false) a signed-in page that lost the
// network.
WebPollReport State(bool mainReady, bool online, QStringList events = {}) {
    WebPollReport r;
    r.library = true;
    r.ready = true;
    r.authenticated = mainReady;
    r.mainReady = mainReady;
    r.online = online;
    r.events = std::move(events);
    return r;
}

// One tracker lives through the whole test, so the order of the steps counts: each starts from the
// state the previous one left. The 2 is the number of failed polls that leads to a reopen.
TEST(WhatsappConnection, DropReconnectAndSignOut) {
    WhatsappConnectionTracker t(2);
    // The QR code is showing: not connected, nothing reopened however long it takes.
    auto c = t.Relatorio(State(false, true));
    EXPECT_FALSE(c.connected);
    EXPECT_EQ(c.status, kWhatsappDesconectado);
    // Five unanswered polls are well past the limit of two, yet a page that has not been connected
    // must stay open for the QR code to be scanned.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(t.SemResposta().reload);

    c = t.Relatorio(State(true, true));
    EXPECT_TRUE(c.connectedChanged && c.connected);
    EXPECT_EQ(c.status, kWhatsappConectado);
    // An empty status means that nothing changed, so the status is reported once and not at each
    // poll.
    EXPECT_TRUE(t.Relatorio(State(true, true)).status.isEmpty()); // unchanged

    // A drop: disconnected at once, reopened after two failed polls, reconnected.
    c = t.Relatorio(State(true, false));
    EXPECT_TRUE(c.connectedChanged);
    EXPECT_FALSE(c.connected);
    EXPECT_EQ(c.status, kWhatsappDesconectado);
    EXPECT_FALSE(c.reload);
    // The offline report above was the first failure and this missing answer is the second: both
    // kinds add to the same count, and two reach the limit.
    c = t.SemResposta();
    EXPECT_TRUE(c.reload);
    EXPECT_EQ(c.status, kWhatsappReconectando);
    c = t.Relatorio(State(true, true));
    EXPECT_TRUE(c.connected);
    EXPECT_EQ(c.status, kWhatsappConectado);
    EXPECT_EQ(c.log, QStringLiteral("WhatsApp: reconectado"));

    // A long sync after signing in again is waited for, never cut short by a reopen.
    WebPollReport syncing = State(false, true);
    // Signed in while the main screen is not ready, a pair that State cannot build by itself.
    syncing.authenticated = true;
    c = t.Relatorio(State(true, false));
    // The offline report just before counts as one failure, so if syncing polls counted too, the
    // first of them would already reopen the page.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(t.Relatorio(syncing).reload) << i;
    EXPECT_TRUE(t.Relatorio(State(true, true)).connected);

    // Signed out: disconnected and never reopened.
    c = t.Relatorio(State(false, true, {QStringLiteral("conn.logout")}));
    // The conn.logout event is what separates this from a drop: the five polls below, not signed
    // in, must not reopen the page even though it was connected before.
    EXPECT_FALSE(c.connected);
    EXPECT_EQ(c.status, kWhatsappDesconectado);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(t.Relatorio(State(false, true)).reload);

    // A renderer that ends is always reopened.
    EXPECT_TRUE(t.PaginaPerdida().reload);
}

TEST(WhatsappEngine, FlagsKeepTheHiddenPageRunningAndTheSandboxOffOnlyForRoot) {
    struct Case {
        const char* name;
        QString existing;
        bool root;
        bool noSandbox;
    };
    for (const Case& c :
         std::vector<Case>{{"user", {}, false, false},
                           {"root", {}, true, true},
                           {"keeps existing", QStringLiteral("--lang=pt-BR"), false, false}}) {
        // Splitting at blanks makes contains compare whole flags, not parts of a longer one.
        const QStringList flags = ChromiumFlags(c.existing, c.root).split(' ');
        EXPECT_TRUE(flags.contains(QStringLiteral("--disable-background-timer-throttling"))) << c.name;
        EXPECT_TRUE(flags.contains(QStringLiteral("--disable-renderer-backgrounding"))) << c.name;
        EXPECT_TRUE(flags.contains(QStringLiteral("--disable-backgrounding-occluded-windows"))) << c.name;
        // Chromium does not start as root with its sandbox on, so the flag must appear for root
        // and must stay absent for an ordinary user.
        EXPECT_EQ(flags.contains(QStringLiteral("--no-sandbox")), c.noSandbox) << c.name;
        if (!c.existing.isEmpty()) {
            EXPECT_EQ(flags.first(), c.existing) << c.name;
        }
        // Feeding the result back in must change nothing, so running the setup twice in one
        // process does not make the flags grow.
        EXPECT_EQ(ChromiumFlags(ChromiumFlags(c.existing, c.root), c.root), ChromiumFlags(c.existing, c.root))
            << c.name << ": flags are not repeated";
    }
}

} // namespace
