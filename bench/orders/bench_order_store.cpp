// Saving a 20-line delivery order for a known customer with SaveOrder (what it takes from the shop's
// lists and its key checked, the customer's notes and main phone and address, the order's row,
// delivery data, the stock of its 20 products and its lines) in one data-server transaction, end to
// end through HTTP; and changing a stored 20-line order's status back and forth between "Cancelado"
// and "Pendente" (its stock given back and taken out again). Reports the time per save or change and
// the round trips of each (transaction begin and commit included).
//
// Starts its own data server (LocalDataServer) and stops it at the end. Not run by ctest.

#include "LocalDataServer.h"
#include "TestServer.h"
#include "data/SqlGateway.h"
#include "orders/OrderStorage.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

// Counts the requests of every transaction call.
class CountingGateway : public SqlGateway {
public:
    using SqlGateway::SqlGateway;
    QString BeginTransaction() const override {
        ++requests;
        return SqlGateway::BeginTransaction();
    }
    TransactionReply InjectSQLInTransaction(const QString& token, const QString& sql) const override {
        ++requests;
        return SqlGateway::InjectSQLInTransaction(token, sql);
    }
    void CommitTransaction(const QString& token) const override {
        ++requests;
        SqlGateway::CommitTransaction(token);
    }
    mutable std::atomic<long> requests{0};
};

constexpr int kLines = 20;

struct Environment {
    LocalDataServer server; // first: stopped after everything that uses it
    TestShop shop;
    std::unique_ptr<CountingGateway> gateway;
    Order order;

    Environment() {
        shop = CreateTestShop("Bench Pedidos");
        gateway = std::make_unique<CountingGateway>(QString::fromStdString(shop.url));
        const QString m = QString::number(shop.code);
        gateway->InjectSQL(
            "INSERT INTO mt_category (id, command, name, merchant_id) VALUES (10, 1, 'Lanches', " + m + ")");
        QString products;
        for (int p = 1; p <= kLines; ++p) {
            products += QStringLiteral("%1(%2, %2, 'Produto %2', 9.90, 10, 1000000, 'UN', %3)")
                            .arg(p > 1 ? "," : "")
                            .arg(100 + p)
                            .arg(m);
        }
        if (!gateway
                 ->InjectSQL("INSERT INTO mt_product (id, command, name, value, category_id, "
                             "qtd, type_unit, merchant_id) VALUES " +
                             products)
                 .hasRows())
            throw std::runtime_error("products not stored");
        const int client =
            InsertIdOf(gateway->InjectSQL("INSERT INTO mt_client (name, obs, merchant_id) VALUES "
                                          "('Cliente Bench', '', " +
                                          m + ")"));
        order.deliveryType = DeliveryType::Delivery;
        order.nameOnOrder = QStringLiteral("Cliente Bench");
        order.phoneDigits = QStringLiteral("11987654321");
        order.address = QStringLiteral("Rua Bench, 1");
        order.districtId = 1;
        order.districtName = QStringLiteral("S/B");
        const QString c = QString::number(client);
        order.customer.clientId = client;
        order.customer.clientPhoneId = InsertIdOf(gateway->InjectSQL(
            "INSERT INTO mt_client_phone (client_id, phone, major) VALUES (" + c + ", '11987654321', 's')"));
        order.customer.clientAddressId = InsertIdOf(gateway->InjectSQL(
            "INSERT INTO mt_client_address (client_id, address, district_id, major) VALUES (" + c +
            ", 'Rua Bench, 1', 1, 's')"));
        order.customer.name = order.nameOnOrder;
        order.customer.address = order.address;
        order.customer.phone = order.phoneDigits;
        for (int p = 1; p <= kLines; ++p)
            order.addLine(100 + p, QStringLiteral("Produto %1").arg(100 + p), Quantity::units(p % 3 + 1),
                          Money::fromCents(990));
        order.payment = OrderPayment{1, QStringLiteral("Dinheiro"), Money(), Money(), order.total(), Money()};
    }
};

Environment* g_environment = nullptr;

void BM_SaveTwentyLineDeliveryOrderForAKnownCustomer(benchmark::State& state) {
    Environment& e = *g_environment;
    const OrderSaveContext context{e.shop.code, QStringLiteral("bench"),
                                   QStringLiteral("2026-12-16 10:00:00"), true};
    long orders = 0;
    const long before = e.gateway->requests;
    for (auto _ : state) {
        Order order = e.order;
        order.key = NewOrderKey();
        benchmark::DoNotOptimize(SaveOrder(*e.gateway, order, context));
        ++orders;
    }
    state.counters["round_trips/order"] = double(e.gateway->requests - before) / double(orders);
}
BENCHMARK(BM_SaveTwentyLineDeliveryOrderForAKnownCustomer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StatusChangeOfATwentyLineOrder(benchmark::State& state) {
    Environment& e = *g_environment;
    const OrderSaveContext context{e.shop.code, QStringLiteral("bench"),
                                   QStringLiteral("2026-12-16 10:00:00"), true};
    Order order = e.order;
    const int id = SaveOrder(*e.gateway, order, context).id;
    long changes = 0;
    const long before = e.gateway->requests;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ChangeOrderStatus(
            *e.gateway, id, changes % 2 == 0 ? kStatusCancelado : kStatusPendente, context));
        ++changes;
    }
    state.counters["round_trips/change"] = double(e.gateway->requests - before) / double(changes);
}
BENCHMARK(BM_StatusChangeOfATwentyLineOrder)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        Environment environment;
        g_environment = &environment;
        benchmark::RunSpecifiedBenchmarks();
        g_environment = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_order_store: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
