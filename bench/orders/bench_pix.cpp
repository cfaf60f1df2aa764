// The "Pix copia e cola" code of an order and its QR code: the key checked, the payload with its CRC
// built, then the QR code drawn as the receipt draws it (one pixel per module) and as the payment
// window shows it (five pixels per module). Goal: a payload and its QR code in 1 ms or less.
// Not run by ctest: build/bench/orders/bench_pix

#include "orders/PixCode.h"
#include "ui/QrCode.h"

#include <benchmark/benchmark.h>

namespace {

// The longest key there is (an e-mail of 77 characters) and a name and city at their limits: the
// largest payload, so the largest QR code.
const PixReceiver kLongest{PixKeyKind::Email,
                           QStringLiteral("atendimento.pedidos.delivery.lanchonete.sabor.da.vila@exemplo-da-loja1.com.br"),
                           QStringLiteral("Lanchonete Sabor da Vila"), QStringLiteral("São José do Rio")};
const PixReceiver kCpf{PixKeyKind::Cpf, QStringLiteral("529.982.247-25"), QStringLiteral("Pastelaria do Zé"),
                       QStringLiteral("São Paulo")};

void BM_Payload(benchmark::State& state) {
    int64_t cents = 100;
    for (auto _ : state) {
        const QString code = PixPayload(kCpf, Money::fromCents(++cents), PixTxid(123456));
        benchmark::DoNotOptimize(code.size());
    }
}
BENCHMARK(BM_Payload)->Unit(benchmark::kMicrosecond);

void PayloadAndQr(benchmark::State& state, const PixReceiver& receiver, int modulePx) {
    int64_t cents = 100;
    qsizetype length = 0;
    int side = 0;
    for (auto _ : state) {
        const QString code = PixPayload(receiver, Money::fromCents(++cents), PixTxid(123456));
        const QImage qr = QrCodeImage(code.toLatin1(), modulePx);
        benchmark::DoNotOptimize(qr.constBits());
        length = code.size();
        side = qr.width();
    }
    state.counters["payload_chars"] = double(length);
    state.counters["image_px"] = double(side);
}

void BM_PayloadAndReceiptQr(benchmark::State& state) {
    PayloadAndQr(state, kCpf, 1);
}
BENCHMARK(BM_PayloadAndReceiptQr)->Unit(benchmark::kMicrosecond);

void BM_PayloadAndScreenQr(benchmark::State& state) {
    PayloadAndQr(state, kCpf, 5);
}
BENCHMARK(BM_PayloadAndScreenQr)->Unit(benchmark::kMicrosecond);

void BM_LongestPayloadAndScreenQr(benchmark::State& state) {
    PayloadAndQr(state, kLongest, 5);
}
BENCHMARK(BM_LongestPayloadAndScreenQr)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
