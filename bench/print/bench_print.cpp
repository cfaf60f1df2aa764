// Rendering printouts: a receipt of 10 lines with a long address and notes, a 500-line sales
// report and a bill's 500 lines (two printed lines each), each laid out and drawn into a PDF in
// memory; the receipt also paid by Pix (its QR code and code). Goals: receipt <= 20 ms, report <= 300 ms.

#include "backoffice/BillsSql.h"
#include "backoffice/ReportsSql.h"
#include "orders/PixCode.h"
#include "print/Receipt.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

namespace {

void RenderToMemory(const Printout& printout) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(600);
    Render(printout, 1, writer);
    benchmark::DoNotOptimize(buffer.size());
}

// A receipt of 10 lines with a long address and notes.
OrderReceipt ReceiptExample() {
    OrderReceipt p;
    p.loja = ShopInfo{"Pizzaria Bom Gosto", "Rua Augusta, 500", "Consolação",
                      "(11) 99999-0000",    "(11) 3333-4444",   "Obrigado pela preferência!"};
    p.pedido = 123456;
    p.tipo = "Entrega";
    p.cliente = "Ana Paula Souza";
    p.endereco = "Avenida Brigadeiro Faria Lima, 3477, bloco B, apartamento 1204, entrada pela rua lateral";
    p.observacoes = "Sem cebola na pizza, borda recheada com catupiry, cortar em 12 pedaços";
    for (int i = 0; i < 10; ++i)
        p.linhas.push_back(
            ReceiptLine{1.0 + i, QStringLiteral("Produto número %1").arg(i), 9.9, 9.9 * (1 + i)});
    return p;
}

void BM_Receipt(benchmark::State& state) {
    const OrderReceipt p = ReceiptExample();
    for (auto _ : state)
        RenderToMemory(receiptPrintout(p));
}
BENCHMARK(BM_Receipt)->Unit(benchmark::kMillisecond);

// The same receipt paid by Pix: its QR code and the code's text below it.
void BM_ReceiptWithPix(benchmark::State& state) {
    OrderReceipt p = ReceiptExample();
    p.valorTotal = 544.5;
    p.pix = PixPayload(PixReceiver{PixKeyKind::Cnpj, QStringLiteral("11222333000181"),
                                   QStringLiteral("Pizzaria Bom Gosto"), QStringLiteral("São Paulo")},
                       Money::fromCents(54450), PixTxid(p.pedido));
    for (auto _ : state)
        RenderToMemory(receiptPrintout(p));
}
BENCHMARK(BM_ReceiptWithPix)->Unit(benchmark::kMillisecond);

void BM_Report500(benchmark::State& state) {
    std::vector<SalesRow> linhas;
    for (int i = 0; i < 500; ++i)
        linhas.push_back(
            SalesRow{QStringLiteral("Forma de pagamento %1").arg(i), i, Money::fromCents(1050 * i)});
    const ShopInfo loja{"Pizzaria Bom Gosto", "", "", "", "", "Obrigado!"};
    for (auto _ : state)
        RenderToMemory(SalesReportPrintout({QDate(2024, 2, 1), QDate(2024, 2, 29)}, linhas, loja));
}
BENCHMARK(BM_Report500)->Unit(benchmark::kMillisecond);

void BM_BillLines500(benchmark::State& state) {
    std::vector<BillLine> linhas;
    const QDateTime quando(QDate(2024, 2, 29), QTime(12, 30));
    for (int i = 0; i < 500; ++i)
        linhas.push_back(BillLine{1000 + i / 3, QStringLiteral("Produto de nome comprido número %1").arg(i),
                                  Quantity::fromThousandths(1500), Money::fromCents(1290),
                                  Money::fromCents(1935), quando});
    const Bill conta{17, QStringLiteral("Ana Paula Souza"), QDate(2024, 2, 1), QStringLiteral("Em aberto"),
                     Money::fromCents(967500)};
    for (auto _ : state)
        RenderToMemory(BillLinesPrintout(conta, linhas));
}
BENCHMARK(BM_BillLines500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
