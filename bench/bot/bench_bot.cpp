// The ordering bot against a locally started data server: a scripted full order (greeting to
// confirmation, delivery to a new address, cash with change) handled message by message.
// Reports messages handled per second, SQL round trips per message and the bot's own CPU time per
// message (its thread's, the data server's excluded; goal: at most 2 ms); the first run also prints
// the round trips of each message of the script.
//
// Starts its own data server (LocalDataServer) and stops it at the end. Not run by ctest.

#include "LocalDataServer.h"
#include "TestServer.h"
#include "bot/BotRunner.h"
#include "bot/BotSnapshot.h"
#include "bot/uBot.h"
#include "data/SqlGateway.h"
#include "whatsapp/SimulatedMessenger.h"

#include <benchmark/benchmark.h>

#include <QProcess>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <time.h>

namespace {

class GatewayContador : public SqlGateway {
public:
    using SqlGateway::SqlGateway;
    SqlReply InjectSQL(const QString& sql) const override {
        ++chamadas;
        return SqlGateway::InjectSQL(sql);
    }
    mutable std::atomic<long> chamadas{0};
};

const char* const kRoteiro[] = {
    "oi", "1", "10",           "101", "2",   "C", "10", "102", "0,5", "F", "Cliente Bench",
    "1",  "2", "Rua Bench, 1", "1",   "100", "N", "1"};
constexpr int kMensagens = int(sizeof(kRoteiro) / sizeof(kRoteiro[0]));

struct Ambiente {
    LocalDataServer servidor; // first: stopped after everything that uses it
    TestShop shop;
    std::unique_ptr<GatewayContador> gw;
    BotSnapshotHolder fotos;

    Ambiente() {
        shop = CreateTestShop("Bench Bot");
        gw = std::make_unique<GatewayContador>(QString::fromStdString(shop.url));
        const QString M = QString::number(shop.code);
        for (const QString& sql : {
                 "UPDATE mt_settings SET bot_power = 's', bot_list_command = 's', count_stock = 's' WHERE "
                 "merchant_id = " +
                     M,
                 "INSERT INTO mt_category (id, command, name, active, merchant_id) VALUES (10, 1, 'Lanches', "
                 "'Sim', " +
                     M + ")",
                 "INSERT INTO mt_product (id, command, name, value, active, category_id, qtd, type_unit, "
                 "merchant_id) "
                 "VALUES (101, 1, 'X-Burger', 15.50, 'Sim', 10, 1000000, 'UN', " +
                     M + "), (102, 2, 'Açaí', 30.00, 'Sim', 10, 1000000, 'KG', " + M + ")",
                 "INSERT INTO mt_district (id, command, name, tax, active, merchant_id) VALUES (2, 1, "
                 "'Centro', 5.00, "
                 "'Sim', " +
                     M + ")",
             }) {
            if (gw->InjectSQL(sql).isError())
                throw std::runtime_error("SQL recusado: " + sql.toStdString());
        }
        auto snapshot = std::make_shared<BotSnapshot>();
        if (!CarregaDadosBot(*gw, shop.code, *snapshot))
            throw std::runtime_error("dados do robô não carregaram");
        fotos.set(snapshot);
    }
};

Ambiente* g_ambiente = nullptr;

// CPU seconds the calling thread has used.
double CpuDaThread() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
long g_cliente = 0;

QString NovoChat() {
    return QStringLiteral("55119%1@c.us").arg(10000000 + ++g_cliente);
}

// Engine called directly, one message after another.
void BM_PedidoCompleto(benchmark::State& state) {
    Ambiente& a = *g_ambiente;
    SimulatedMessenger zap;
    TBotEngine bot(*a.gw, zap, a.fotos);
    bot.setGreetingPause(std::chrono::milliseconds(0));
    static bool detalhado = false;
    long mensagens = 0;
    const long sqlAntes = a.gw->chamadas;
    long respostas = 0;
    qint64 ts = 1700000000;
    const double cpuAntes = CpuDaThread();
    for (auto _ : state) {
        const QString chat = NovoChat();
        for (const char* texto : kRoteiro) {
            const long antes = a.gw->chamadas;
            bot.RecebeMensagem({chat, QString::fromUtf8(texto), ++ts, false, false});
            if (!detalhado)
                std::fprintf(stderr, "  %-14s %ld SQL\n", texto, long(a.gw->chamadas) - antes);
            ++mensagens;
        }
        detalhado = true;
        respostas += long(zap.takeSent().size());
    }
    state.counters["mensagens/s"] = benchmark::Counter(double(mensagens), benchmark::Counter::kIsRate);
    state.counters["SQL/mensagem"] = double(long(a.gw->chamadas) - sqlAntes) / double(mensagens);
    state.counters["respostas/pedido"] = double(respostas) / double(state.iterations());
    state.counters["CPU ms/mensagem"] = 1000.0 * (CpuDaThread() - cpuAntes) / double(mensagens);
}
BENCHMARK(BM_PedidoCompleto)->Unit(benchmark::kMillisecond)->UseRealTime();

// Several customers at once through the bot's own thread (the desk's way): posted together,
// answered one at a time in arrival order.
void BM_PedidosSimultaneosNaThreadDoRobo(benchmark::State& state) {
    Ambiente& a = *g_ambiente;
    SimulatedMessenger zap;
    TBotEngine bot(*a.gw, zap, a.fotos);
    bot.setGreetingPause(std::chrono::milliseconds(0));
    BotRunner runner(bot);
    const int clientes = int(state.range(0));
    long mensagens = 0;
    qint64 ts = 1800000000;
    for (auto _ : state) {
        std::vector<QString> chats;
        for (int c = 0; c < clientes; ++c)
            chats.push_back(NovoChat());
        for (const char* texto : kRoteiro) {
            ++ts;
            for (const QString& chat : chats)
                runner.Post(IncomingMessage{chat, QString::fromUtf8(texto), ts, false, false});
        }
        runner.WaitIdle();
        mensagens += long(clientes) * kMensagens;
        zap.takeSent();
    }
    state.counters["mensagens/s"] = benchmark::Counter(double(mensagens), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PedidosSimultaneosNaThreadDoRobo)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same order through brivento-botsim: JSON lines in, JSON lines out (one program run per
// batch of orders, start-up and loading included).
void BM_PedidosPeloBotsim(benchmark::State& state) {
    Ambiente& a = *g_ambiente;
    const int pedidos = int(state.range(0));
    long mensagens = 0;
    qint64 ts = 1900000000;
    for (auto _ : state) {
        QByteArray entrada;
        for (int p = 0; p < pedidos; ++p) {
            const QString chat = NovoChat();
            for (const char* texto : kRoteiro) {
                entrada += "{\"chat\":\"" + chat.toUtf8() + "\",\"text\":\"" + QByteArray(texto) +
                           "\",\"timestamp\":" + QByteArray::number(++ts) + "}\n";
            }
        }
        QProcess p;
        p.start(BOTSIM_EXE, {"--url", QString::fromStdString(a.shop.url), "--merchant",
                             QString::number(a.shop.code), "--greeting-pause-ms", "0"});
        p.waitForStarted();
        p.write(entrada);
        p.closeWriteChannel();
        p.waitForFinished(-1);
        if (p.exitCode() != 0) {
            state.SkipWithError("brivento-botsim falhou");
            break;
        }
        benchmark::DoNotOptimize(p.readAllStandardOutput());
        mensagens += long(pedidos) * kMensagens;
    }
    state.counters["mensagens/s"] = benchmark::Counter(double(mensagens), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PedidosPeloBotsim)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        Ambiente ambiente;
        g_ambiente = &ambiente;
        std::fprintf(stderr, "SQL por mensagem do roteiro (primeira execução):\n");
        benchmark::RunSpecifiedBenchmarks();
        g_ambiente = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_bot: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
