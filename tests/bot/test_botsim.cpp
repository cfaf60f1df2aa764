// brivento-botsim driven as a program: customer messages as JSON lines in, the bot's messages as
// JSON lines out, against the real data server.

#include "BrCodeReader.h"
#include "QtPrint.h"
#include "data/SqlGateway.h"
#include "data/uJson.h"
#include "TestServer.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// What one finished run of the program left behind. The exit code stays -1 unless the process
// ended by itself, so a crash can never be mistaken for the 0, 1 or 2 the tests expect.
struct Saida {
    int exitCode = -1;
    std::vector<std::pair<QString, QString>> mensagens; // chat, text
    QString erros;
};

// Runs the program once from start to end: all input is written at once, then both outputs are
// read after it exits. A program that does not start within 10 s or end within 60 s throws, which
// gtest reports as a failure of the running test.
Saida Roda(const QString& programa, const QStringList& args, const QByteArray& entrada) {
    QProcess p;
    p.start(programa, args);
    if (!p.waitForStarted(10000))
        throw std::runtime_error("brivento-botsim não iniciou");
    p.write(entrada);
    // Tells the program that no more lines will come. QProcess closes the pipe only after the
    // pending bytes are written, so nothing of the input is lost.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        throw std::runtime_error("brivento-botsim não terminou");
    Saida s;
    // exitCode() means something only after a normal exit, hence the check of exitStatus() first.
    s.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.erros = QString::fromUtf8(p.readAllStandardError());
    // Splitting output that ends in a line break leaves an empty last piece, which is skipped. A
    // line that is not a JSON object is kept as a pair of empty strings, so stray output makes the
    // comparisons fail instead of going unnoticed.
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        s.mensagens.emplace_back(o.value("chat").toString(), o.value("text").toString());
    }
    return s;
}

// Gives each test a new shop with the bot switched on, short known message texts and one category,
// so the expected answers can be written out in full and no test sees another's conversation.
class Botsim : public ::testing::Test {
protected:
    void SetUp() override {
        // The quotes in the name are there on purpose: they must come through SQL, the greeting
        // and the JSON output unharmed.
        m_shop = CreateTestShop("Loja \"Botsim\"");
        m_url = QString::fromStdString(m_shop.url);
        SqlGateway db(m_url);
        const QString M = QString::number(m_shop.code);
        // ASSERT_FALSE inside a lambda leaves only the lambda, so the remaining statements still
        // run after a failure. The failure is fatal all the same, and gtest then skips the test
        // body.
        auto exec = [&](const QString& sql) { ASSERT_FALSE(db.InjectSQL(sql).isError()) << sql.toStdString(); };
        exec("UPDATE mt_settings SET bot_power = 's', bot_list_command = 's' WHERE merchant_id = " + M);
        // The doubled backslash sends a backslash and an n to the database, not a line break; the
        // tests expect the bot to print a real line break there. The words in brackets are filled
        // in by the bot: with no client name known, "Oi[nome_cliente]" comes out as "Oi, tudo
        // bem?".
        exec("UPDATE mt_bot_message_default SET msg_apresentacao = 'Oi[nome_cliente] — "
             "[nome_estabelecimento]', "
             "msg_menu_inicial = 'MENU\\n[1] Pedido', msg_menu_categoria = "
             "'Categorias:\\n[categorias]\\n[div]', "
             "msg_final = 'Tchau' WHERE merchant_id = " +
             M);
        // The id (7) and the command (1) differ so that the tests can tell them apart: the list
        // the customer gets shows *[7]*, the id.
        exec("INSERT INTO mt_category (id, command, name, active, merchant_id) VALUES (7, 1, 'Lanches \"da "
             "casa\"', "
             "'Sim', " +
             M + ")");
    }

    TestShop m_shop;
    QString m_url;
};

const QString kChat = QStringLiteral("5511912345678@c.us");

} // namespace

TEST_F(Botsim, ConversaCurtaEmLinhasJson) {
    // Seven lines of which three get answers: "oi", the first "1" and "cancelar". The group
    // message, the shop's own message, the blank line and the exact repeat of "1" must give none.
    // The last line also shows that a message without a timestamp is accepted.
    const QByteArray entrada =
        "{\"chat\":\"5511912345678@c.us\",\"text\":\"oi\",\"timestamp\":1000}\n"
        "{\"chat\":\"999-111@g.us\",\"text\":\"oi\",\"timestamp\":1001,\"group\":true}\n"
        "{\"chat\":\"5511912345678@c.us\",\"text\":\"eu\",\"timestamp\":1002,\"fromMe\":true}\n"
        "\n"
        "{\"chat\":\"5511912345678@c.us\",\"text\":\"1\",\"timestamp\":1003}\n"
        "{\"chat\":\"5511912345678@c.us\",\"text\":\"1\",\"timestamp\":1003}\n"
        "{\"chat\":\"5511912345678@c.us\",\"text\":\"cancelar\"}\n";
    const Saida s = Roda(
        BOTSIM_EXE, {"--url", m_url, "--merchant", QString::number(m_shop.code), "--greeting-pause-ms", "0"},
        entrada);
    EXPECT_EQ(s.exitCode, 0) << s.erros.toStdString();
    // The whole list is compared, so an extra answer, a missing one or a change of order fails.
    // "oi" alone accounts for the first two entries, greeting and menu.
    const std::vector<std::pair<QString, QString>> esperado = {
        {kChat, "Oi, tudo bem? — Loja \"Botsim\""},
        {kChat, "MENU\n[1] Pedido"},
        {kChat, "Categorias:\n*[7]* Lanches \"da casa\"\n=============================="},
        {kChat, "Tchau"},
    };
    EXPECT_EQ(s.mensagens, esperado);
}

// The program is copied into a directory of its own because it looks for connection.dat beside
// itself; with no --url given, that file is its only source for the address here.
TEST_F(Botsim, LeOEnderecoDoConnectionDatAoLadoELinhaRuimNaoPara) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString programa = dir.filePath("brivento-botsim");
    ASSERT_TRUE(QFile::copy(BOTSIM_EXE, programa));
    QFile dat(dir.filePath("connection.dat"));
    ASSERT_TRUE(dat.open(QIODevice::WriteOnly));
    dat.write(m_url.toUtf8() + "\nlinha ignorada\n");
    // Closing flushes the address to disk before the program starts and reads it.
    dat.close();

    const Saida s =
        Roda(programa, {"--merchant", QString::number(m_shop.code), "--greeting-pause-ms", "0"},
             "isto não é json\n{\"chat\":\"5511912345678@c.us\",\"text\":\"oi\",\"timestamp\":5}\n");
    // The unreadable first line is reported by its number and turns the exit code into 1, yet the
    // second line is still answered with greeting and menu.
    EXPECT_EQ(s.exitCode, 1);
    EXPECT_TRUE(s.erros.contains("linha 1")) << s.erros.toStdString();
    // Has to be an ASSERT, since the next line indexes the second message.
    ASSERT_EQ(s.mensagens.size(), 2u);
    EXPECT_EQ(s.mensagens[1].second, "MENU\n[1] Pedido");
}

// A shop that does not exist and a server that cannot be reached both end in 1, while missing
// arguments end in 2. For the unknown shop, nothing may reach standard output even though a
// message was waiting.
TEST_F(Botsim, LojaInexistenteOuSemServidorNaoConversa) {
    const Saida semLoja = Roda(BOTSIM_EXE, {"--url", m_url, "--merchant", "987654321"},
                               "{\"chat\":\"5511912345678@c.us\",\"text\":\"oi\"}\n");
    EXPECT_EQ(semLoja.exitCode, 1);
    EXPECT_TRUE(semLoja.mensagens.empty());
    const Saida semServidor = Roda(BOTSIM_EXE, {"--url", "http://127.0.0.1:1/sql", "--merchant", "1"}, "");
    EXPECT_EQ(semServidor.exitCode, 1);
    const Saida semArgumentos = Roda(BOTSIM_EXE, {}, "");
    EXPECT_EQ(semArgumentos.exitCode, 2);
}

namespace {

// A brivento-botsim that keeps running: lines are written to it as they come, its answers and its
// standard error read as they come.
class BotsimVivo {
public:
    explicit BotsimVivo(const QStringList& args) {
        m_p.start(BOTSIM_EXE, args);
        if (!m_p.waitForStarted(10000))
            throw std::runtime_error("brivento-botsim não iniciou");
    }
    // Kills a program that is still running, so a test that leaves early through a failed ASSERT
    // leaves no process behind. The wait lets the system finish with it before the QProcess goes
    // away.
    ~BotsimVivo() {
        if (m_p.state() != QProcess::NotRunning) {
            m_p.kill();
            m_p.waitForFinished(10000);
        }
    }
    // No Qt event loop runs in these tests, so the bytes would stay in QProcess's buffer without
    // the wait.
    void Escreve(const QByteArray& linhas) {
        m_p.write(linhas);
        m_p.waitForBytesWritten(5000);
    }
    // Waits (up to 20 s) until done() holds for what was read so far.
    bool Espera(const std::function<bool()>& done) {
        // Between checks of done(), the step waits up to 50 ms for output and then calls Le(), so
        // done() can look at mensagens and m_erros without reading anything itself.
        return WaitUntil(done, std::chrono::seconds(20), [this] {
            m_p.waitForReadyRead(50);
            Le();
        });
    }
    // Searches everything read from standard error since the start, so a text that was printed
    // before the call counts as well.
    bool DisseNoErro(const QString& texto) {
        return Espera([&] { return m_erros.contains(texto); });
    }
    // Output arrives in pieces that may end in the middle of a line. Bytes wait in m_saida until
    // their line break comes, and only whole lines are parsed; an unfinished rest stays for the
    // next call.
    void Le() {
        m_erros += QString::fromUtf8(m_p.readAllStandardError());
        m_saida += m_p.readAllStandardOutput();
        int fim;
        while ((fim = m_saida.indexOf('\n')) >= 0) {
            const QJsonObject o = QJsonDocument::fromJson(m_saida.left(fim)).object();
            m_saida.remove(0, fim + 1);
            mensagens.emplace_back(o.value("chat").toString(), o.value("text").toString());
        }
    }
    QProcess& processo() { return m_p; }
    const QString& erros() const { return m_erros; }

    std::vector<std::pair<QString, QString>> mensagens;

private:
    QProcess m_p;
    QByteArray m_saida;
    QString m_erros;
};

// Builds one input line. The text goes in without JSON escaping, so it must hold no quotes or
// backslashes. The ids let a test find a given message in the database later.
QByteArray Linha(const QString& chat, const char* texto, qint64 t, const char* id) {
    return QStringLiteral("{\"chat\":\"%1\",\"text\":\"%2\",\"timestamp\":%3,\"id\":\"%4\"}\n")
        .arg(chat, QString::fromUtf8(texto), QString::number(t), QString::fromLatin1(id))
        .toUtf8();
}

} // namespace

// Two programs on one shop read the same messages, as two desks linked to one WhatsApp number:
// one answers; killed, its lease expires and the other answers what was left, and nothing twice.
TEST_F(Botsim, DoisNaMesmaLojaUmRespondeEOOutroAssumeQuandoOPrimeiroMorre) {
    // Both programs get the same shop and differ only in the lease name, which the waiting one
    // prints to say who is active. The short times keep the takeover well within the 20 s that
    // Espera allows.
    auto args = [&](const char* nome) {
        return QStringList{"--url",
                           m_url,
                           "--merchant",
                           QString::number(m_shop.code),
                           "--greeting-pause-ms",
                           "0",
                           "--lease",
                           QString::fromUtf8(nome),
                           "--lease-renew-ms",
                           "200",
                           "--lease-expiry-ms",
                           "1500",
                           "--lease-margin-ms",
                           "500"};
    };
    // The second program starts only once the first reports itself active; started together,
    // either could win and the roles below would be left to chance.
    BotsimVivo balcao(args("Balcão"));
    ASSERT_TRUE(balcao.DisseNoErro("Robô ativo neste computador")) << balcao.erros().toStdString();
    BotsimVivo cozinha(args("Cozinha"));
    ASSERT_TRUE(cozinha.DisseNoErro("Robô ativo em: Balcão")) << cozinha.erros().toStdString();

    const QString outro = QStringLiteral("5511900000002@c.us");
    const QByteArray antes = Linha(kChat, "oi", 1000, "m1") + Linha(outro, "oi", 1000, "m2");
    balcao.Escreve(antes);
    cozinha.Escreve(antes);
    // Four messages are a greeting and a menu for each of the two chats.
    ASSERT_TRUE(balcao.Espera([&] { return balcao.mensagens.size() >= 4; }));
    // Killed between two messages: both answers stored. (Killed between a message's answer and the
    // storing of its stage, milliseconds, the other program would answer that message again.)
    SqlGateway db(m_url);
    ASSERT_TRUE(WaitUntil([&] {
        return db.InjectSQL("SELECT id FROM mt_bot_interaction WHERE handled_ids = 'm2' AND merchant_id = " +
                            QString::number(m_shop.code))
            .hasRows();
    }));

    // A kill gives the program no chance to give up its lease, so the other can take over only
    // through expiry.
    balcao.processo().kill();
    balcao.processo().waitForFinished(10000);
    // Sent to the second program alone, and before it is active, so it must hold the message until
    // it takes over. The right answer to "1" is the category list only because the menu was
    // already sent to this chat, by the other program.
    cozinha.Escreve(Linha(kChat, "1", 1001, "m3"));
    ASSERT_TRUE(cozinha.DisseNoErro("Robô ativo neste computador")) << cozinha.erros().toStdString();
    ASSERT_TRUE(cozinha.Espera([&] { return !cozinha.mensagens.empty(); }));
    // A moment more: anything answered twice would come now.
    cozinha.processo().waitForReadyRead(500);
    cozinha.Le();
    // One single answer: m1 and m2, which this program also read, were answered by the first and
    // must not appear again.
    const std::vector<std::pair<QString, QString>> esperado = {
        {kChat, "Categorias:\n*[7]* Lanches \"da casa\"\n=============================="}};
    EXPECT_EQ(cozinha.mensagens, esperado);

    // End of input is the orderly way to stop the program, which then exits with 0.
    cozinha.processo().closeWriteChannel();
    ASSERT_TRUE(cozinha.processo().waitForFinished(10000));
    EXPECT_EQ(cozinha.processo().exitCode(), 0);
}

// A shop that set its Pix key: an order paid by its method marked Pix ends with the order's "Pix copia
// e cola" code (read back as a bank app reads it) and the shop's Pix text, as brivento-botsim prints them.
TEST_F(Botsim, PixOrderEndsWithTheCodeAndTheShopsText) {
    SqlGateway db(m_url);
    const QString M = QString::number(m_shop.code);
    for (const QString& sql : {
             "INSERT INTO mt_product (id, command, name, value, active, category_id, qtd, type_unit, merchant_id) "
             "VALUES (71, 1, 'Pastel', 8.50, 'Sim', 7, 10, 'UN', " + M + ")",
             "INSERT INTO mt_payment (id, command, name, active, merchant_id, pix) VALUES (3, 3, 'Pix', 'Sim', " + M +
                 ", 's')",
             "UPDATE mt_settings SET pix_key_type = 'celular', pix_key = '+5511987654321', pix_name = 'Pastelaria', "
             "pix_city = 'Santos' WHERE merchant_id = " + M,
             "UPDATE mt_bot_message_default SET msg_pagamento_pix = 'Pedido [numero_pedido]: pague pelo Pix.' "
             "WHERE merchant_id = " + M}) {
        // Here the ASSERT stands in the test body itself, so a failed statement ends the test at
        // once.
        ASSERT_FALSE(db.InjectSQL(sql).isError()) << sql.toStdString();
    }
    QByteArray entrada;
    qint64 t = 2000;
    // The customer picks category 7, product 71 and a quantity of 2, and later payment 3, the Pix
    // one. Timestamps run from 2001 to 2011, all different, so that the texts sent twice ("1" and
    // "2") are not taken for repeats.
    for (const char* texto : {"oi", "1", "7", "71", "2", "F", "Rita", "2", "3", "N", "1"})
        entrada += QStringLiteral("{\"chat\":\"5511912345678@c.us\",\"text\":\"%1\",\"timestamp\":%2}\n")
                       .arg(QString::fromUtf8(texto))
                       .arg(++t)
                       .toUtf8();
    const Saida s = Roda(
        BOTSIM_EXE, {"--url", m_url, "--merchant", M, "--greeting-pause-ms", "0"}, entrada);
    EXPECT_EQ(s.exitCode, 0) << s.erros.toStdString();
    // Makes the size() - 2 index below valid.
    ASSERT_GE(s.mensagens.size(), 3u);
    const QString pedido = JsonText(db.InjectSQL("SELECT MAX(id) AS id FROM mt_order WHERE merchant_id = " + M)
                                        .rows()[0],
                                    "id");
    // The code travels alone in the message before the last, so that it can be copied whole; the
    // shop's text follows it.
    const BrCode code = ReadBrCode(s.mensagens[s.mensagens.size() - 2].second);
    // Checked before the fields, because at() throws for a field the reader did not find.
    ASSERT_EQ(code.error, "") << s.mensagens[s.mensagens.size() - 2].second.toStdString();
    EXPECT_EQ(code.crcGiven, code.crcComputed);
    EXPECT_EQ(code.account.at("01"), "+5511987654321");
    // Two pastéis at 8.50 make 17.00, written with a point and two decimals.
    EXPECT_EQ(code.fields.at("54"), "17.00");
    EXPECT_EQ(code.fields.at("59"), "Pastelaria");
    EXPECT_EQ(code.fields.at("60"), "Santos");
    // The code carries the order's id, the same number the shop's text shows below, which ties a
    // payment to its order.
    EXPECT_EQ(code.additional.at("05"), pedido.toStdString());
    EXPECT_EQ(s.mensagens.back().second, "Pedido " + pedido + ": pague pelo Pix.");
}
