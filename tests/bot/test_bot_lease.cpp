// Several desks on one shop: the bot lease on the real data server, and two bot runners fed the
// same messages through simulators (as two desks linked to one WhatsApp number read the same
// messages): only the holder answers, in order; when it stops or disappears the other takes over,
// answering what was left and nothing twice. The lease's times are short so that this takes
// seconds.

#include "BotConversa.h"
#include "WaitUntil.h"
#include "bot/BotLease.h"
#include "bot/BotRunner.h"

#include <QElapsedTimer>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

const BotLeaseTimes kTempos{.renew = 200ms, .expiry = 1500ms, .margin = 500ms, .retry = 100ms};

const QStringList kCategorias = {"*[10]* Lanches", "*[20]* Bebidas", "*[40]* Porções"};

// One desk's bot: its own connection to the data server, messenger, engine, lease and runner.
struct Mesa {
    Mesa(const QString& url, int merchant, const BotSnapshotHolder& fotos, const QString& nome)
        : gw(url), bot(gw, zap, fotos), lease(gw, merchant, nome, kTempos) {
        bot.setGreetingPause(0ms);
        BotRunner::Gate gate;
        gate.mayAnswer = [this] { return lease.Holds(); };
        runner = std::make_unique<BotRunner>(bot, gate);
        keeper = std::make_unique<BotLeaseKeeper>(lease, nullptr, [this](const BotLeaseState& s) {
            if (s.held)
                runner->Resume();
            std::lock_guard lock(mutex);
            estado = s;
        });
    }
    ~Mesa() { Para(true); }

    BotLeaseState Estado() {
        std::lock_guard lock(mutex);
        return estado;
    }
    // The desk closes (release) or disappears (no release): the message in hand is finished, the
    // queued ones are lost with it.
    void Para(bool libera) {
        if (keeper)
            keeper->Stop(false);
        keeper.reset();
        runner.reset();
        if (libera)
            lease.Release();
    }
    // The texts sent, per chat, in order.
    std::map<QString, QStringList> Enviadas() const {
        std::map<QString, QStringList> porChat;
        for (const auto& s : zap.sent())
            porChat[s.chatId] << s.text;
        return porChat;
    }

    GatewayDeTeste gw;
    SimulatedMessenger zap;
    TBotEngine bot;
    BotLease lease;
    std::unique_ptr<BotRunner> runner;
    std::unique_ptr<BotLeaseKeeper> keeper;
    std::mutex mutex;
    BotLeaseState estado;
};

IncomingMessage Msg(const QString& chat, const char* texto, qint64 t, const char* id) {
    IncomingMessage m;
    m.chatId = chat;
    m.body = QString::fromUtf8(texto);
    m.timestamp = t;
    m.id = QString::fromLatin1(id);
    return m;
}

class DuasMesas : public ConversaTest {
protected:
    void SetUp() override { CriaLoja({.porId = true}); }

    std::unique_ptr<Mesa> NovaMesa(const QString& nome) {
        return std::make_unique<Mesa>(QString::fromStdString(m_shop.url), m_merchant, m_fotos, nome);
    }
    // Balcão holds the lease, Cozinha knows it.
    void Abre() {
        m_balcao = NovaMesa(QStringLiteral("Balcão"));
        ASSERT_TRUE(WaitUntil([&] { return m_balcao->lease.Holds(); }));
        m_cozinha = NovaMesa(QStringLiteral("Cozinha"));
        ASSERT_TRUE(WaitUntil([&] { return m_cozinha->Estado().holder == QStringLiteral("Balcão"); }));
        EXPECT_FALSE(m_cozinha->Estado().held);
    }
    void ParaAmbas(const std::vector<IncomingMessage>& m) {
        m_balcao->runner->Post(m);
        m_cozinha->runner->Post(m);
        m_balcao->runner->WaitIdle();
        m_cozinha->runner->WaitIdle();
    }

    std::unique_ptr<Mesa> m_balcao, m_cozinha;
};

TEST_F(DuasMesas, SoQuemTemAVezRespondeCadaMensagemEmOrdem) {
    Abre();
    ParaAmbas({Msg(kMaria, "oi", 100, "a1"), Msg(kNovo, "oi", 100, "b1"), Msg(kMaria, "1", 101, "a2"),
               Msg(kOutro, "oi", 101, "c1"), Msg(kNovo, "1", 102, "b2")});

    const auto balcao = m_balcao->Enviadas();
    EXPECT_EQ(balcao.at(kMaria), (QStringList{Saudacao("Maria"), kMenu, MenuCategorias(kCategorias)}));
    EXPECT_EQ(balcao.at(kNovo), (QStringList{Saudacao(""), kMenu, MenuCategorias(kCategorias)}));
    EXPECT_EQ(balcao.at(kOutro), (QStringList{Saudacao(""), kMenu}));
    // The other desk stays quiet and leaves the chats unread; it keeps the messages for a takeover.
    EXPECT_TRUE(m_cozinha->zap.sent().empty());
    EXPECT_TRUE(m_cozinha->zap.readChats().empty());
    EXPECT_EQ(m_cozinha->runner->kept(), 5u);
}

// The holder closes: it finishes the message in hand and releases the lease; the other desk takes
// over at its next round and answers what the first left, continuing each conversation from the
// stage stored, and nothing the first answered.
TEST_F(DuasMesas, QuemParaLiberaEAOutraAssumeSemRepetirNemDeixarSemResposta) {
    Abre();
    ParaAmbas({Msg(kMaria, "oi", 200, "a1"), Msg(kNovo, "oi", 200, "b1")});
    m_balcao->Para(true);
    // Read by the kitchen only: the counter is gone.
    m_cozinha->runner->Post({Msg(kMaria, "1", 201, "a2"), Msg(kOutro, "oi", 201, "c1")});

    ASSERT_TRUE(WaitUntil([&] { return m_cozinha->lease.Holds(); }));
    ASSERT_TRUE(WaitUntil([&] { return m_cozinha->zap.sent().size() >= 3; }));
    m_cozinha->runner->WaitIdle();
    const auto cozinha = m_cozinha->Enviadas();
    EXPECT_EQ(cozinha.at(kMaria), QStringList{MenuCategorias(kCategorias)});
    EXPECT_EQ(cozinha.at(kOutro), (QStringList{Saudacao(""), kMenu}));
    EXPECT_EQ(cozinha.count(kNovo), 0u);
    EXPECT_EQ(m_balcao->Enviadas().at(kMaria), (QStringList{Saudacao("Maria"), kMenu}));
    EXPECT_EQ(m_cozinha->Estado().holder, QStringLiteral("Cozinha"));
}

// The holder disappears without a word (its program killed): its lease expires, the other desk
// takes over at its first round after that and answers what was left once.
TEST_F(DuasMesas, QuemSomeDeixaAVezExpirarEAOutraAssume) {
    Abre();
    ParaAmbas({Msg(kMaria, "oi", 300, "a1"), Msg(kMaria, "1", 301, "a2")});
    QElapsedTimer desde;
    desde.start();
    m_balcao->Para(false);
    m_cozinha->runner->Post(Msg(kMaria, "10", 302, "a3"));

    ASSERT_TRUE(WaitUntil([&] { return m_cozinha->lease.Holds(); }));
    // Not before the counter's lease could have expired.
    EXPECT_GE(desde.elapsed(), (kTempos.expiry - kTempos.renew).count());
    ASSERT_TRUE(WaitUntil([&] { return !m_cozinha->zap.sent().empty(); }));
    m_cozinha->runner->WaitIdle();
    const auto cozinha = m_cozinha->Enviadas();
    ASSERT_EQ(cozinha.size(), 1u);
    EXPECT_EQ(cozinha.at(kMaria).size(), 1);
    EXPECT_TRUE(cozinha.at(kMaria).front().startsWith("Lanches:"))
        << cozinha.at(kMaria).front().toStdString();
    EXPECT_EQ(Estagio(kMaria), "menu_produto");
}

// ---------------------------------------------------------------------------------------------
// The lease itself, round by round, against the real data server.

class Vez : public ConversaTest {
protected:
    void SetUp() override { CriaLoja({}); }
    GatewayDeTeste& Gw(std::unique_ptr<GatewayDeTeste>& gw) {
        gw = std::make_unique<GatewayDeTeste>(QString::fromStdString(m_shop.url));
        return *gw;
    }
    std::unique_ptr<GatewayDeTeste> m_gwA, m_gwB;
};

TEST_F(Vez, UmPedidoPorRodadaParaQuemTemEParaQuemEspera) {
    GatewayDeTeste& gwA = Gw(m_gwA);
    GatewayDeTeste& gwB = Gw(m_gwB);
    BotLease a(gwA, m_merchant, QStringLiteral("Balcão"), kTempos);
    BotLease b(gwB, m_merchant, QStringLiteral("Cozinha"), kTempos);

    // The shop's first lease: read (none), created held.
    BotLeaseState s = a.Tick(true);
    EXPECT_TRUE(s.held);
    EXPECT_EQ(s.holder, "Balcão");
    EXPECT_TRUE(a.Holds());
    EXPECT_EQ(gwA.chamadas, 2);
    s = b.Tick(true);
    EXPECT_FALSE(s.held);
    EXPECT_EQ(s.holder, "Balcão");
    EXPECT_FALSE(b.Holds());
    EXPECT_EQ(gwB.chamadas, 1);

    // Steady rounds: one statement each.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(a.Tick(true).held);
        EXPECT_FALSE(b.Tick(true).held);
    }
    EXPECT_EQ(gwA.chamadas, 2 + 5);
    EXPECT_EQ(gwB.chamadas, 1 + 5);
    EXPECT_EQ(LeaseStatusText(b.Tick(true), true), "Robô ativo em: Balcão");
    EXPECT_EQ(LeaseStatusText(a.Tick(true), true), "Robô ativo neste computador");
    EXPECT_EQ(LeaseStatusText(a.Tick(true), false), "");

    // Released: the other desk takes it at its next round (read, take).
    a.Release();
    EXPECT_FALSE(a.Holds());
    const int antes = gwB.chamadas;
    s = b.Tick(true);
    EXPECT_TRUE(s.held);
    EXPECT_EQ(gwB.chamadas, antes + 2);
    EXPECT_EQ(a.Tick(true).holder, "Cozinha");

    // A desk that may not answer (its WhatsApp is down) gives the lease up and takes none.
    s = b.Tick(false);
    EXPECT_FALSE(s.held);
    EXPECT_EQ(s.holder, "");
    EXPECT_EQ(LeaseStatusText(s, true), "Robô parado: nenhum computador com o WhatsApp conectado");
    EXPECT_FALSE(b.Tick(false).held);
    EXPECT_TRUE(a.Tick(true).held);
}

// Renewals in the same millisecond still say "held", with one statement each.
TEST_F(Vez, RenovacoesSeguidasContinuamComAVez) {
    GatewayDeTeste& gw = Gw(m_gwA);
    BotLease a(gw, m_merchant, QStringLiteral("Balcão"), kTempos);
    ASSERT_TRUE(a.Tick(true).held);
    const int antes = gw.chamadas;
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(a.Tick(true).held) << i;
    EXPECT_EQ(gw.chamadas, antes + 50);
}

TEST_F(Vez, SemRenovarParaDeResponderAntesDeExpirarEPerdeAVez) {
    BotLease a(Gw(m_gwA), m_merchant, QStringLiteral("Balcão"), kTempos);
    BotLease b(Gw(m_gwB), m_merchant, QStringLiteral("Cozinha"), kTempos);
    ASSERT_TRUE(a.Tick(true).held);
    EXPECT_FALSE(b.Tick(true).held);

    // Not renewed: the holder stops answering a margin before the expiry, while the lease is still
    // its own on the server.
    ASSERT_TRUE(WaitUntil([&] { return !a.Holds(); }));
    EXPECT_FALSE(b.Tick(true).held);
    // After the expiry the waiting desk takes it, and the old holder finds it lost.
    std::this_thread::sleep_for(kTempos.margin + 100ms);
    EXPECT_TRUE(b.Tick(true).held);
    const BotLeaseState s = a.Tick(true);
    EXPECT_FALSE(s.held);
    EXPECT_EQ(s.holder, "Cozinha");
    EXPECT_FALSE(a.Holds());
}

TEST_F(Vez, ServidorForaDoArMantemOEstadoETentaDeNovoLogo) {
    GatewayDeTeste& gw = Gw(m_gwA);
    BotLease a(gw, m_merchant, QStringLiteral("Balcão"), kTempos);
    ASSERT_TRUE(a.Tick(true).held);
    EXPECT_EQ(a.nextRound(), kTempos.renew);
    gw.falhaNaChamada = gw.chamadas + 1;
    const BotLeaseState s = a.Tick(true);
    EXPECT_TRUE(s.held);
    EXPECT_EQ(a.nextRound(), kTempos.retry);
    EXPECT_TRUE(a.Tick(true).held);
    EXPECT_EQ(a.nextRound(), kTempos.renew);
}

// Desks looking at a free lease at the same moment: the database lets one take it.
TEST_F(Vez, DuasMesasAoMesmoTempoSoUmaFicaComAVez) {
    std::vector<std::unique_ptr<GatewayDeTeste>> gws;
    std::vector<std::unique_ptr<BotLease>> leases;
    for (int i = 0; i < 4; ++i) {
        gws.push_back(std::make_unique<GatewayDeTeste>(QString::fromStdString(m_shop.url)));
        leases.push_back(
            std::make_unique<BotLease>(*gws.back(), m_merchant, "Mesa " + QString::number(i), kTempos));
    }
    for (int rodada = 0; rodada < 5; ++rodada) {
        std::vector<BotLeaseState> estados(leases.size());
        std::vector<std::thread> ts;
        for (size_t i = 0; i < leases.size(); ++i)
            ts.emplace_back([&, i] { estados[i] = leases[i]->Tick(true); });
        for (auto& t : ts)
            t.join();
        int comAVez = 0;
        for (size_t i = 0; i < leases.size(); ++i)
            comAVez += estados[i].held && leases[i]->Holds();
        EXPECT_EQ(comAVez, 1) << "rodada " << rodada;
        for (auto& l : leases)
            l->Release();
    }
}

TEST_F(Vez, NomeLongoOuComAspasCabeNaColuna) {
    const QString nome = "Caixa d'água " + QString(150, QLatin1Char('x'));
    BotLease a(Gw(m_gwA), m_merchant, nome, kTempos);
    BotLease b(Gw(m_gwB), m_merchant, QStringLiteral("Cozinha"), kTempos);
    ASSERT_TRUE(a.Tick(true).held);
    EXPECT_EQ(b.Tick(true).holder, nome.left(100));
}

TEST(LeaseSqlTexto, ComandosDaVez) {
    EXPECT_EQ(
        LeaseSql::Take(7, "Balcão", "t-1", 20000ms),
        "UPDATE mt_bot_lease SET holder = 'Balcão', holder_token = 't-1', expires_at = UTC_TIMESTAMP(3) + "
        "INTERVAL 20000000 MICROSECOND, renewals = renewals + 1 WHERE merchant_id = 7 AND (holder_token = "
        "'t-1' OR expires_at IS NULL OR expires_at <= UTC_TIMESTAMP(3))");
    EXPECT_EQ(
        LeaseSql::Create(7, "O'Neil", "t-1", 1500ms),
        "INSERT INTO mt_bot_lease (merchant_id, holder, holder_token, expires_at) VALUES (7, 'O''Neil', "
        "'t-1', "
        "UTC_TIMESTAMP(3) + INTERVAL 1500000 MICROSECOND) ON DUPLICATE KEY UPDATE merchant_id = merchant_id");
    EXPECT_EQ(LeaseSql::Read(7),
              "SELECT holder, holder_token, IF(expires_at > UTC_TIMESTAMP(3), 's', 'n') AS ativo "
              "FROM mt_bot_lease WHERE merchant_id = 7");
    EXPECT_EQ(LeaseSql::Release(7, "t-1"),
              "UPDATE mt_bot_lease SET holder = '', holder_token = '', expires_at = "
              "NULL WHERE merchant_id = 7 AND holder_token = 't-1'");
}

} // namespace
