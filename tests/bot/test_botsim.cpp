// brivento-botsim driven as a program: customer messages as JSON lines in, the bot's messages as
// JSON lines out, against the real data server.

#include "BrCodeReader.h"
#include "QtPrint.h"
#include "data/SqlGateway.h"
#include "data/uJson.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>
#include <utility>
#include <vector>

namespace {

struct Saida {
    int exitCode = -1;
    std::vector<std::pair<QString, QString>> mensagens; // chat, text
    QString erros;
};

Saida Roda(const QString& programa, const QStringList& args, const QByteArray& entrada) {
    QProcess p;
    p.start(programa, args);
    if (!p.waitForStarted(10000))
        throw std::runtime_error("brivento-botsim não iniciou");
    p.write(entrada);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        throw std::runtime_error("brivento-botsim não terminou");
    Saida s;
    s.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.erros = QString::fromUtf8(p.readAllStandardError());
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        s.mensagens.emplace_back(o.value("chat").toString(), o.value("text").toString());
    }
    return s;
}

class Botsim : public ::testing::Test {
protected:
    void SetUp() override {
        m_shop = CreateTestShop("Loja \"Botsim\"");
        m_url = QString::fromStdString(m_shop.url);
        SqlGateway db(m_url);
        const QString M = QString::number(m_shop.code);
        auto exec = [&](const QString& sql) { ASSERT_FALSE(db.InjectSQL(sql).isError()) << sql.toStdString(); };
        exec("UPDATE mt_settings SET bot_power = 's', bot_list_command = 's' WHERE merchant_id = " + M);
        exec("UPDATE mt_bot_message_default SET msg_apresentacao = 'Oi[nome_cliente] — "
             "[nome_estabelecimento]', "
             "msg_menu_inicial = 'MENU\\n[1] Pedido', msg_menu_categoria = "
             "'Categorias:\\n[categorias]\\n[div]', "
             "msg_final = 'Tchau' WHERE merchant_id = " +
             M);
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
    const std::vector<std::pair<QString, QString>> esperado = {
        {kChat, "Oi, tudo bem? — Loja \"Botsim\""},
        {kChat, "MENU\n[1] Pedido"},
        {kChat, "Categorias:\n*[7]* Lanches \"da casa\"\n=============================="},
        {kChat, "Tchau"},
    };
    EXPECT_EQ(s.mensagens, esperado);
}

TEST_F(Botsim, LeOEnderecoDoConnectionDatAoLadoELinhaRuimNaoPara) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString programa = dir.filePath("brivento-botsim");
    ASSERT_TRUE(QFile::copy(BOTSIM_EXE, programa));
    QFile dat(dir.filePath("connection.dat"));
    ASSERT_TRUE(dat.open(QIODevice::WriteOnly));
    dat.write(m_url.toUtf8() + "\nlinha ignorada\n");
    dat.close();

    const Saida s =
        Roda(programa, {"--merchant", QString::number(m_shop.code), "--greeting-pause-ms", "0"},
             "isto não é json\n{\"chat\":\"5511912345678@c.us\",\"text\":\"oi\",\"timestamp\":5}\n");
    EXPECT_EQ(s.exitCode, 1);
    EXPECT_TRUE(s.erros.contains("linha 1")) << s.erros.toStdString();
    ASSERT_EQ(s.mensagens.size(), 2u);
    EXPECT_EQ(s.mensagens[1].second, "MENU\n[1] Pedido");
}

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
        ASSERT_FALSE(db.InjectSQL(sql).isError()) << sql.toStdString();
    }
    QByteArray entrada;
    qint64 t = 2000;
    for (const char* texto : {"oi", "1", "7", "71", "2", "F", "Rita", "2", "3", "N", "1"})
        entrada += QStringLiteral("{\"chat\":\"5511912345678@c.us\",\"text\":\"%1\",\"timestamp\":%2}\n")
                       .arg(QString::fromUtf8(texto))
                       .arg(++t)
                       .toUtf8();
    const Saida s = Roda(
        BOTSIM_EXE, {"--url", m_url, "--merchant", M, "--greeting-pause-ms", "0"}, entrada);
    EXPECT_EQ(s.exitCode, 0) << s.erros.toStdString();
    ASSERT_GE(s.mensagens.size(), 3u);
    const QString pedido = JsonText(db.InjectSQL("SELECT MAX(id) AS id FROM mt_order WHERE merchant_id = " + M)
                                        .rows()[0],
                                    "id");
    const BrCode code = ReadBrCode(s.mensagens[s.mensagens.size() - 2].second);
    ASSERT_EQ(code.error, "") << s.mensagens[s.mensagens.size() - 2].second.toStdString();
    EXPECT_EQ(code.crcGiven, code.crcComputed);
    EXPECT_EQ(code.account.at("01"), "+5511987654321");
    EXPECT_EQ(code.fields.at("54"), "17.00");
    EXPECT_EQ(code.fields.at("59"), "Pastelaria");
    EXPECT_EQ(code.fields.at("60"), "Santos");
    EXPECT_EQ(code.additional.at("05"), pedido.toStdString());
    EXPECT_EQ(s.mensagens.back().second, "Pedido " + pedido + ": pague pelo Pix.");
}
