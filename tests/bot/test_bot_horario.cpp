// The bot and the shop's weekly hours, through the simulated messenger at chosen timestamps: with
// "Responder fora do horário" a customer who writes while the shop is closed gets the hours and the
// next opening and starts no order, and the conversation goes on once the shop is open; option 3
// shows the schedule. And a message answered before, known by its id, is not answered again.

#include "BotConversa.h"

#include <QDateTime>

namespace {

const QStringList kCategorias = {"*[10]* Lanches", "*[20]* Bebidas", "*[40]* Porções"};
const QStringList kLanches = {"*[101]* X-Burger (R$15,50)", "*[102]* Açaí (R$30,00)",
                              "*[103]* Pastel (R$4,10)"};

const QString kHorarios = QStringLiteral("Segunda: fechado\n"
                                         "Terça a quinta: 18:00 às 23:00\n"
                                         "Sexta: 18:00 às 02:00\n"
                                         "Sábado: 11:00 às 15:00 e 18:00 às 02:00\n"
                                         "Domingo: 11:00 às 15:00");

// Seconds since 1970 of a moment written with its offset (São Paulo is -03:00 all year since 2019).
qint64 Em(const char* iso) {
    const QDateTime at = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    EXPECT_TRUE(at.isValid()) << iso;
    return at.toSecsSinceEpoch();
}

QString Fechado(const QString& proxima) {
    return "Fechado! Voltamos " + proxima + ".\n" + kHorarios + "\nLanchonete Teste";
}

class ConversaHorario : public ConversaTest {
protected:
    void SetUp() override {
        CriaLoja({.porId = true});
        Exec(
            "UPDATE mt_merchant SET opening_schedule = 'seg=;ter=18:00-23:00;qua=18:00-23:00;qui=18:00-23:00;"
            "sex=18:00-02:00;sab=11:00-15:00,18:00-02:00;dom=11:00-15:00', time_zone = 'America/Sao_Paulo' "
            "WHERE id = " +
            Mq());
        Exec("UPDATE mt_bot_message_default SET msg_fora_horario = 'Fechado! Voltamos [proxima_abertura].\\n"
             "[horarios]\\n[nome_estabelecimento]' WHERE merchant_id = " +
             Mq());
        ForaDoHorario(true);
    }

    // Switches "Responder fora do horário" and reloads what the bot reads.
    void ForaDoHorario(bool on) {
        Exec(QStringLiteral("UPDATE mt_settings SET bot_out_of_hours = '%1' WHERE merchant_id = %2")
                 .arg(on ? "s" : "n", Mq()));
        auto snapshot = std::make_shared<BotSnapshot>();
        ASSERT_TRUE(CarregaDadosBot(*m_db, m_merchant, *snapshot));
        m_fotos.set(snapshot);
    }
};

TEST_F(ConversaHorario, FechadoRespondeHorarioEProximaAberturaEAConversaSegueAoAbrir) {
    // Monday, closed all day: no greeting, no order, no conversation stage.
    EXPECT_EQ(DizEm(kMaria, "oi", Em("2024-06-03T12:00:00-03:00")), QStringList{Fechado("amanhã às 18:00")});
    EXPECT_EQ(DizEm(kMaria, "1", Em("2024-06-03T12:01:00-03:00")), QStringList{Fechado("amanhã às 18:00")});
    EXPECT_EQ(Estagio(kMaria), "");
    EXPECT_EQ(Conta("SELECT id FROM mt_bot_order_temp"), 0);
    EXPECT_EQ(m_zap.readChats(), (std::vector<QString>{kMaria, kMaria}));

    // Tuesday at opening: greeted as a new conversation.
    EXPECT_EQ(DizEm(kMaria, "oi", Em("2024-06-04T18:00:00-03:00")), (QStringList{Saudacao("Maria"), kMenu}));
    EXPECT_EQ(DizEm(kMaria, "1", Em("2024-06-04T22:59:00-03:00")), QStringList{MenuCategorias(kCategorias)});
    // Closing time in the middle of the order: the conversation waits where it is.
    EXPECT_EQ(DizEm(kMaria, "10", Em("2024-06-04T23:00:00-03:00")), QStringList{Fechado("amanhã às 18:00")});
    EXPECT_EQ(Estagio(kMaria), "menu_categoria");
    // Wednesday evening it goes on from the category list.
    EXPECT_EQ(DizEm(kMaria, "10", Em("2024-06-05T18:05:00-03:00")),
              QStringList{MenuProdutos("Lanches", kLanches)});
    EXPECT_EQ(Estagio(kMaria), "menu_produto");
}

TEST_F(ConversaHorario, ProximaAberturaPeloDiaDaLoja) {
    struct Caso {
        const char* quando;
        const char* proxima;
    };
    const Caso casos[] = {
        {"2024-06-08T02:00:00-03:00", "hoje às 11:00"},   // Saturday, when Friday's night ends
        {"2024-06-08T15:30:00-03:00", "hoje às 18:00"},   // between Saturday's two intervals
        {"2024-06-09T16:00:00-03:00", "terça às 18:00"},  // Sunday afternoon, Monday closed
        {"2024-06-06T23:10:00-03:00", "amanhã às 18:00"}, // Thursday after closing
    };
    qint64 chat = 5511900000001;
    for (const Caso& c : casos) {
        const QString id = QString::number(chat++) + "@c.us";
        EXPECT_EQ(DizEm(id, "oi", Em(c.quando)), QStringList{Fechado(QString::fromUtf8(c.proxima))})
            << c.quando;
    }
    // Open past midnight: Friday's night and Saturday's.
    EXPECT_EQ(DizEm(kNovo, "oi", Em("2024-06-08T01:59:00-03:00")), (QStringList{Saudacao(""), kMenu}));
    EXPECT_EQ(DizEm(kOutro, "oi", Em("2024-06-09T01:00:00-03:00")), (QStringList{Saudacao(""), kMenu}));
}

TEST_F(ConversaHorario, CancelarFechadoEncerraAConversa) {
    EXPECT_EQ(DizEm(kMaria, "oi", Em("2024-06-04T19:00:00-03:00")), (QStringList{Saudacao("Maria"), kMenu}));
    EXPECT_EQ(DizEm(kMaria, "cancelar", Em("2024-06-04T23:30:00-03:00")), QStringList{kFinal});
    EXPECT_EQ(Estagio(kMaria), "neutro");
    // A first message "CANCELAR" while closed is not a conversation to end: the hours answer it.
    EXPECT_EQ(DizEm(kNovo, "CANCELAR", Em("2024-06-04T23:30:00-03:00")),
              QStringList{Fechado("amanhã às 18:00")});
}

TEST_F(ConversaHorario, OpcaoTresMostraOHorarioSemanalOuOTextoLivre) {
    EXPECT_EQ(DizEm(kMaria, "oi", Em("2024-06-04T19:00:00-03:00")), (QStringList{Saudacao("Maria"), kMenu}));
    EXPECT_EQ(DizEm(kMaria, "3", Em("2024-06-04T19:01:00-03:00")),
              QStringList{"*Horário de funcionamento*\n" + kHorarios});

    // No schedule: the shop's own text, as before.
    Exec("UPDATE mt_merchant SET opening_schedule = '' WHERE id = " + Mq());
    ForaDoHorario(true);
    EXPECT_EQ(DizEm(kMaria, "3", Em("2024-06-03T12:00:00-03:00")),
              QStringList{"Seg a Sex 18h-23h\nSáb 18h-01h"});
}

TEST_F(ConversaHorario, SemResponderForaDoHorarioAtendeComoSempre) {
    ForaDoHorario(false);
    EXPECT_EQ(DizEm(kMaria, "oi", Em("2024-06-03T12:00:00-03:00")), (QStringList{Saudacao("Maria"), kMenu}));
    EXPECT_EQ(DizEm(kMaria, "1", Em("2024-06-03T12:01:00-03:00")), QStringList{MenuCategorias(kCategorias)});
}

// A message is known by WhatsApp's id: offered again after a later one (as a desk taking the bot
// over offers what it read meanwhile), it is not answered twice.
TEST_F(ConversaHorario, MensagemJaAtendidaPeloIdNaoEhRespondidaDeNovo) {
    ForaDoHorario(false);
    auto diz = [&](const char* id, const char* texto, qint64 t) {
        m_zap.takeSent();
        IncomingMessage m;
        m.chatId = kMaria;
        m.body = QString::fromUtf8(texto);
        m.timestamp = t;
        m.id = QString::fromLatin1(id);
        m_bot->RecebeMensagem(m);
        QStringList texts;
        for (const auto& s : m_zap.takeSent())
            texts << s.text;
        return texts;
    };
    EXPECT_EQ(diz("wamid.A", "oi", 9000), (QStringList{Saudacao("Maria"), kMenu}));
    EXPECT_EQ(diz("wamid.B", "1", 9001), QStringList{MenuCategorias(kCategorias)});
    EXPECT_EQ(diz("wamid.A", "oi", 9000), QStringList{});
    EXPECT_EQ(diz("wamid.B", "1", 9001), QStringList{});
    EXPECT_EQ(Estagio(kMaria), "menu_categoria");
    EXPECT_EQ(Valor("SELECT handled_ids AS v FROM mt_bot_interaction"), "wamid.A wamid.B");
    EXPECT_EQ(diz("wamid.C", "V", 9002), QStringList{kMenu});
}

TEST(HandledIds, KeepsTheNewestInOrder) {
    QString ids;
    for (int i = 1; i <= kHandledIdsKept + 5; ++i)
        ids = HandledIdsWith(ids, QString::number(i));
    const QStringList list = ids.split(' ');
    ASSERT_EQ(list.size(), kHandledIdsKept);
    EXPECT_EQ(list.front(), QString::number(6));
    EXPECT_EQ(list.back(), QString::number(kHandledIdsKept + 5));
    EXPECT_TRUE(HandledIdsContain(ids, "6"));
    EXPECT_FALSE(HandledIdsContain(ids, "5"));
    EXPECT_FALSE(HandledIdsContain(ids, "")); // "1 2" holds no empty id
    EXPECT_FALSE(HandledIdsContain(QStringLiteral("11 22"), "1"));

    IncomingMessage semId{kMaria, "oi", 1700000000};
    EXPECT_EQ(MessageKey(semId), "1700000000");
    IncomingMessage comId = semId;
    comId.id = QStringLiteral("false_5511@c.us_3EB0 X");
    EXPECT_EQ(MessageKey(comId), "false_5511@c.us_3EB0_X");
}

} // namespace
