#pragma once
// Fixture of the bot's conversation tests: a shop of its own on the real data server (test
// fixture), a catalogue inserted with SQL, short templates, and the engine driven message by
// message through a simulated messenger.

#include "QtPrint.h"
#include "TestServer.h"
#include "bot/BotSnapshot.h"
#include "bot/uBot.h"
#include "data/SqlGateway.h"
#include "data/uJson.h"
#include "whatsapp/SimulatedMessenger.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Forwards to the real data server; counts the calls; can fail call number N (a data server
// going away in the middle of a handler) or run a hook after a statement (another program
// writing at the same moment).
class GatewayDeTeste : public SqlGateway {
public:
    using SqlGateway::SqlGateway;
    SqlReply InjectSQL(const QString& sql) const override;
    // Statements inside a transaction count, fail and run the hook the same way (a failed one is
    // a reply that never came, so the transaction is rolled back).
    TransactionReply InjectSQLInTransaction(const QString& token, const QString& sql) const override;

    mutable std::atomic<int> chamadas{0};
    int falhaNaChamada = 0; // 0: never fails
    std::function<bool(const QString& sql)> falhaQuando; // fails every statement it answers true for
    std::function<void(const QString& sql)> depois;
};

struct Passo {
    QString mensagem;
    QStringList esperado; // the texts the bot sends, in order
};

inline const QString DIV = QStringLiteral("==============================");
inline const QString VOLTAR = QStringLiteral("*[V]* Voltar");

// Chats: Maria is a stored customer of the shop (phone 11987654321); the others are not.
inline const QString kMaria = QStringLiteral("5511987654321@c.us");
inline const QString kNovo = QStringLiteral("5511912345678@c.us");
inline const QString kOutro = QStringLiteral("553187654321@c.us"); // phone 31987654321

struct ConfigLoja {
    bool porId = true;            // bot_list_command "s"
    bool bloqueiaEstoque = false; // block_negative_stock "s"
    bool contaEstoque = false;    // count_stock "s"
};

class ConversaTest : public ::testing::Test {
protected:
    void CriaLoja(const ConfigLoja& config);

    // One customer message with a fresh timestamp; the texts the bot sent for it.
    QStringList Diz(const QString& chat, const QString& texto);
    // The same with a given timestamp.
    QStringList DizEm(const QString& chat, const QString& texto, qint64 timestamp);
    // Walks a table of steps; stops at the first step whose answer differs.
    void Roteiro(const QString& chat, const std::vector<Passo>& passos);

    // Test-side access to the shop's data (not through the bot).
    SqlReply Exec(const QString& sql);
    QString Valor(const QString& sql, const char* coluna = "v");
    int Conta(const QString& sql); // rows of a SELECT
    QString Estagio(const QString& chat);
    // The first row of a SELECT, column by column ({} when no row).
    std::map<std::string, QString> Linha(const QString& sql);
    std::vector<std::map<std::string, QString>> Linhas(const QString& sql);
    QString IdPedidoTemp(const QString& chat);
    QString Mq() const { return QString::number(m_merchant); }

    // Texts of the shop's templates as the bot sends them.
    static QString Saudacao(const QString& nome);
    static QString MenuCategorias(const QStringList& linhas);
    static QString MenuProdutos(const QString& categoria, const QStringList& linhas);
    static QString PerguntaQuantidade(const QString& produto);
    static QString ProdutoAdicionado();
    static QString TipoRetirada(const QStringList& linhas);
    static QString Enderecos(const QStringList& linhas);
    static QString Bairros(const QStringList& linhas);
    static QString Pagamentos(const QString& total, const QStringList& linhas);
    static QString WithDivVoltar(const QString& corpo);

    static const QString kMenu, kPosCompra, kNome, kCadastroEndereco, kTroco, kObs, kConfirmado, kCancelado,
        kFinal;

    TestShop m_shop;
    int m_merchant = 0;
    std::unique_ptr<GatewayDeTeste> m_gw; // the bot's
    std::unique_ptr<SqlGateway> m_db;     // the test's
    SimulatedMessenger m_zap;
    BotSnapshotHolder m_fotos;
    std::unique_ptr<TBotEngine> m_bot;
    qint64 m_relogio = 1700000000;
};
