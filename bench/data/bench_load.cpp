// Loading the orders panel's reply (10,000 rows, 30 columns) into mt_order: the rewrite, the parse
// and the conversion, each alone, the whole load, and a bare JSON parse of the same text.
// Goal: the whole load within 3x the bare parse.

#include "data/uTabelas.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <rapidjson/document.h>

#include <cstring>

namespace {

constexpr int kRows = 10000;

// A reply like the orders panel's: every value a JSON string, decimals with a point, moments as
// yyyy-mm-dd hh:nn:ss, accented names, one column the desk has no field for.
const QString& ordersReply() {
    static const QString reply = [] {
        static const char* const statuses[] = {"Pendente", "Em preparo", "Pronto", "Saiu para entrega",
                                               "Entregue"};
        static const char* const saidas[] = {"Entrega", "Retirada", "Mesa"};
        QString json;
        json.reserve(kRows * 1100);
        json += '[';
        for (int i = 1; i <= kRows; ++i) {
            if (i > 1)
                json += ',';
            const int day = 1 + i % 28, hour = i % 24, minute = i % 60;
            const QString when = QString("2024-%1-%2 %3:%4:%5")
                                     .arg(1 + i % 12, 2, 10, QChar('0'))
                                     .arg(day, 2, 10, QChar('0'))
                                     .arg(hour, 2, 10, QChar('0'))
                                     .arg(minute, 2, 10, QChar('0'))
                                     .arg(i % 60, 2, 10, QChar('0'));
            const double subtotal = 10 + (i % 500) * 0.37;
            json +=
                QString::fromUtf8(
                    R"({"id":"%1","client_id":"%2","client_name":"João da Conceição %2","client_phone":"119%3",)"
                    R"("client_district_id":"%4","client_address":"Rua das Acácias, %5 - apto 12",)"
                    R"("client_address_id":"%2","client_phone_id":"%2","payment_id":"%6","payment_name":"Cartão",)"
                    R"("status":"%7","tipo_saida":"%8","date_created":"%9","input_type":"Bot",)"
                    R"("last_modified":"%9","check_bot":"n",)")
                    .arg(i)
                    .arg(1 + i % 900)
                    .arg(10000000 + i, 8, 10, QChar('0'))
                    .arg(1 + i % 30)
                    .arg(i % 2000)
                    .arg(1 + i % 4)
                    .arg(QString::fromLatin1(statuses[i % 5]))
                    .arg(QString::fromLatin1(saidas[i % 3]))
                    .arg(when);
            json +=
                QString(R"("pago":"%1","troco":"%2","subtotal":"%3","desconto":"0.00","acrescimo":"1.50",)"
                        R"("valor_total":"%4","qty_items":"%5",)")
                    .arg(subtotal + 20, 0, 'f', 2)
                    .arg(20.0, 0, 'f', 2)
                    .arg(subtotal, 0, 'f', 2)
                    .arg(subtotal + 6.5, 0, 'f', 2)
                    .arg(1 + i % 7);
            json +=
                QString::fromUtf8(
                    R"("imp_cliente":"João da Conceição %1","delivery_fee":"5.00",)"
                    R"("imp_endereco":"Rua das Acácias, %2 - apto 12","imp_obs":"Sem cebola, por favor 😀",)"
                    R"("imp_telefone":"119%3","imp_num_mesa":"","imp_bairro":"Centro"})")
                    .arg(1 + i % 900)
                    .arg(i % 2000)
                    .arg(10000000 + i, 8, 10, QChar('0'));
        }
        json += ']';
        return json;
    }();
    return reply;
}

const QByteArray& ordersBytes() {
    static const QByteArray bytes = ordersReply().toUtf8();
    return bytes;
}

const QByteArray& rewrittenBytes() {
    static const QByteArray bytes = [] {
        QByteArray b = ordersBytes();
        RewriteReplyBytes(b.data(), size_t(b.size()));
        return b;
    }();
    return bytes;
}

void setCounters(benchmark::State& state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * ordersBytes().size());
    state.counters["rows"] = kRows;
}

// The reference: RapidJSON parsing the reply's UTF-8 bytes into a DOM, nothing else.
void BM_BareParse(benchmark::State& state) {
    const QByteArray& bytes = ordersBytes();
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse(bytes.constData(), size_t(bytes.size()));
        benchmark::DoNotOptimize(doc.Size());
    }
    setCounters(state);
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);

// Step 1: the reply text to UTF-8 bytes and the decimal and date rewrite over them.
void BM_Rewrite(benchmark::State& state) {
    for (auto _ : state) {
        QByteArray bytes = ordersReply().toUtf8();
        RewriteReplyBytes(bytes.data(), size_t(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
    }
    setCounters(state);
}
BENCHMARK(BM_Rewrite)->Unit(benchmark::kMillisecond);

// Step 2: parsing the rewritten bytes in place (a fresh copy each time, copy included).
void BM_Parse(benchmark::State& state) {
    for (auto _ : state) {
        QByteArray bytes = rewrittenBytes();
        bytes.detach();
        rapidjson::Document doc;
        doc.ParseInsitu(bytes.data());
        benchmark::DoNotOptimize(doc.Size());
    }
    setCounters(state);
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

// Step 3: converting the parsed rows into mt_order's typed fields, and the swap into the table.
void BM_Load(benchmark::State& state) {
    TTabelas tabelas;
    QByteArray bytes = rewrittenBytes();
    bytes.detach();
    rapidjson::Document doc;
    doc.ParseInsitu(bytes.data());
    for (auto _ : state) {
        tabelas.mt_order.swapIn(ConvertRows(tabelas.mt_order, doc));
        benchmark::DoNotOptimize(tabelas.mt_order.recordCount());
    }
    setCounters(state);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

// The whole load as the desk does it: JsonToDataset on the reply text.
void BM_WholeLoad(benchmark::State& state) {
    TTabelas tabelas;
    for (auto _ : state) {
        tabelas.JsonToDataset(tabelas.mt_order, ordersReply());
        benchmark::DoNotOptimize(tabelas.mt_order.recordCount());
    }
    if (tabelas.mt_order.recordCount() != kRows)
        state.SkipWithError("the load did not give every row");
    setCounters(state);
}
BENCHMARK(BM_WholeLoad)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    ordersReply();
    rewrittenBytes();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
