// The ordering bot against a locally started data server: a scripted full order (greeting to
// confirmation, delivery to a new address, cash with change) handled message by message.
// Reports messages handled per second, SQL round trips per message and the bot's own CPU time per
// message (its thread's, the data server's excluded; goal: at most 2 ms); the first run also prints
// the round trips of each message of the script.
//
// Starts its own data server (LocalDataServer) and stops it at the end. Not run by ctest.

#include "LocalDataServer.h"
#include "TestServer.h"
#include "bot/BotLease.h"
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

// The shop's hours as each run of BM_PedidoCompleto sees them: 0 no schedule; 1 a weekly schedule
// with "Responder fora do horário" on, open when the messages are written (the script runs on a
// Tuesday from 19:13 in São Paulo); 2 a schedule closed then (every message gets the hours and the
// next opening).
BotSnapshotPtr FotoComHorario(const BotSnapshot& base, int modo) {
    auto s = std::make_shared<BotSnapshot>(base);
    if (modo == 0)
        return s;
    const QString dia = modo == 1 ? QStringLiteral("11:00-15:00,18:00-02:00") : QStringLiteral("08:00-12:00");
    QStringList dias;
    for (const char* d : {"seg", "ter", "qua", "qui", "sex", "sab", "dom"})
        dias << QString::fromLatin1(d) + "=" + dia;
    s->merchant.hours = ShopHoursFrom(dias.join(';'), QStringLiteral("America/Sao_Paulo"));
    s->settings.answersOutOfHours = true;
    s->templates.FMsgForaHorario = QStringLiteral("Fechados. Voltamos [proxima_abertura].\\n[horarios]");
    return s;
}

// Engine called directly, one message after another.
void BM_PedidoCompleto(benchmark::State& state) {
    Ambiente& a = *g_ambiente;
    SimulatedMessenger zap;
    BotSnapshotHolder fotos(FotoComHorario(*a.fotos.get(), int(state.range(0))));
    TBotEngine bot(*a.gw, zap, fotos);
    bot.setGreetingPause(std::chrono::milliseconds(0));
    static bool detalhado = false;
    detalhado = detalhado || state.range(0) != 0;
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
BENCHMARK(BM_PedidoCompleto)
    ->ArgName("horario")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The bot lease of two desks on one shop, round after round (a round is 10 s in the desk): the
// statements each desk sends per round and the CPU time of a round.
void BM_VezDoRoboDuasMesas(benchmark::State& state) {
    Ambiente& a = *g_ambiente;
    GatewayContador gwBalcao(QString::fromStdString(a.shop.url));
    GatewayContador gwCozinha(QString::fromStdString(a.shop.url));
    BotLease balcao(gwBalcao, a.shop.code, QStringLiteral("Balcão"));
    BotLease cozinha(gwCozinha, a.shop.code, QStringLiteral("Cozinha"));
    // The first rounds take and find the lease; the steady rounds are measured.
    balcao.Tick(true);
    cozinha.Tick(true);
    const long antesBalcao = gwBalcao.chamadas, antesCozinha = gwCozinha.chamadas;
    long rodadas = 0, comAVez = 0;
    const double cpuAntes = CpuDaThread();
    for (auto _ : state) {
        comAVez += balcao.Tick(true).held;
        comAVez += cozinha.Tick(true).held;
        ++rodadas;
    }
    state.counters["SQL/rodada quem tem"] = double(long(gwBalcao.chamadas) - antesBalcao) / double(rodadas);
    state.counters["SQL/rodada quem espera"] =
        double(long(gwCozinha.chamadas) - antesCozinha) / double(rodadas);
    state.counters["com a vez/rodada"] = double(comAVez) / double(rodadas);
    state.counters["CPU ms/rodada de uma mesa"] = 1000.0 * (CpuDaThread() - cpuAntes) / double(2 * rodadas);
    balcao.Release();
}
BENCHMARK(BM_VezDoRoboDuasMesas)->Unit(benchmark::kMillisecond)->UseRealTime();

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
