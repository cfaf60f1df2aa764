// The order form on the user-interface thread: opening a stored order of 50 lines, and the product
// list of 2,000 products, against the local data server. Reports the longest time the event loop
// went without running (a 1 ms timer's largest gap) while each opens; goal: at most 50 ms.
//   build/bench/orderdesk/bench_formulario [rounds]

#include "LocalDataServer.h"
#include "TestServer.h"
#include "data/uFormat.h"
#include "data/uTabelas.h"
#include "orderdesk/PedidosSql.h"
#include "orderdesk/uCadastroPedido.h"
#include "orderdesk/uLIstaProdutos.h"
#include "orders/OrderStorage.h"
#include "shell/BackgroundQuery.h"
#include "shell/Sessao.h"
#include "shell/uLoading.h"
#include "shell/uPermissaoAcesso.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

// Gives the reply back because the callers read the inserted id, the JSON text or the rows from
// it.
SqlReply Executa(const SqlGateway& gw, const QString& sql) {
    const SqlReply r = gw.InjectSQL(sql);
    if (r.isError())
        throw std::runtime_error("SQL recusado: " + r.message().toStdString() + "\n" + sql.left(300).toStdString());
    return r;
}

// The largest gap between the ticks of a 1 ms timer on the user-interface thread while pronto()
// is false: how long the windows went without answering.
struct Medida {
    double bloqueioMs = 0;
    double totalMs = 0;
};

// Runs inicia, then the event loop until pronto returns true. Ticks at 1, 2 and 40 ms give a block
// of 38 ms; an idle loop still shows about 1 ms, the timer's own interval.
Medida Mede(const std::function<void()>& inicia, const std::function<bool()>& pronto) {
    QElapsedTimer relogio;
    relogio.start();
    qint64 ultimo = relogio.nsecsElapsed();
    qint64 maior = 0;
    QTimer tique;
    tique.setTimerType(Qt::PreciseTimer);
    tique.setInterval(1);
    QObject::connect(&tique, &QTimer::timeout, [&] {
        const qint64 agora = relogio.nsecsElapsed();
        maior = std::max(maior, agora - ultimo);
        ultimo = agora;
    });
    tique.start();
    inicia();
    // The timer cannot tick while inicia holds the thread, so that stretch is added by hand. The
    // clock mark then moves forward so that the first tick does not count it again.
    maior = std::max(maior, relogio.nsecsElapsed() - ultimo); // the start itself
    ultimo = relogio.nsecsElapsed();
    while (!pronto()) {
        // The short limit brings control back often enough to test pronto and the 60 s deadline.
        // The deadline is checked only between batches of events, so it does not interrupt a
        // handler that blocks.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (relogio.elapsed() > 60000)
            throw std::runtime_error("a janela não abriu em 60 s");
    }
    // Counts the stretch since the last tick, which would be lost when the window becomes ready
    // inside one long handler.
    maior = std::max(maior, relogio.nsecsElapsed() - ultimo);
    return {maior / 1e6, relogio.nsecsElapsed() / 1e6};
}

// Takes a copy because it sorts, and needs at least one measurement. With 10 rounds the p50 is
// element 5, the sixth smallest block; the time until ready is averaged instead.
void Relata(const char* nome, std::vector<Medida> v) {
    std::sort(v.begin(), v.end(), [](const Medida& a, const Medida& b) { return a.bloqueioMs < b.bloqueioMs; });
    double total = 0;
    for (const Medida& m : v)
        total += m.totalMs;
    std::printf("%s: maior bloqueio da thread da interface p50 %.1f ms, máx %.1f ms (meta <= 50 ms); "
                "até a janela pronta, média %.1f ms (%zu rodadas)\n",
                nome, v[v.size() / 2].bloqueioMs, v.back().bloqueioMs, total / double(v.size()), v.size());
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin when constructed; offscreen
    // lets the windows open without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Text that is not a number gives 0 from atoi and is raised to 1, so Relata gets at least one
    // round.
    const int rodadas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    int rc = 0;
    try {
        // Declared first in the block, so it is destroyed last, after the tables, queries and
        // windows that talk to it, also when an exception leaves the block.
        const LocalDataServer servidor;
        const TestShop shop = CreateTestShop("Loja do formulário");
        const QString M = QString::number(shop.code);
        TTabelas tabelas(std::make_unique<SqlGateway>(QString::fromStdString(shop.url)));
        const SqlGateway& gw = tabelas.gateway();

        // 2,000 active products in one category, by doubling.
        const int categoria = InsertIdOf(
            Executa(gw, "INSERT INTO mt_category (command, name, active, merchant_id) VALUES (1, 'Lanches', 'Sim', " + M + ")"));
        Executa(gw, "INSERT INTO mt_product (command, name, value, category_id, qtd, type_unit, active, merchant_id) "
                    "VALUES (1, 'Produto 1', 9.90, " + QString::number(categoria) + ", 100, 'UN', 'Sim', " + M + ")");
        // n is both the count so far and the shift of the command numbers, which keeps them
        // distinct: 1 to 1,024 become 1,025 onwards. The last pass has n = 1,024 and copies only
        // 976 rows, ending at exactly 2,000.
        for (int n = 1; n < 2000; n *= 2) {
            Executa(gw, QStringLiteral("INSERT INTO mt_product (command, name, value, category_id, qtd, type_unit, active, "
                                       "merchant_id) SELECT command + %1, CONCAT('Produto ', id + %1), value + 0.01 * id, "
                                       "category_id, qtd, type_unit, active, merchant_id FROM mt_product ORDER BY id LIMIT %2")
                            .arg(n)
                            .arg(std::min(n, 2000 - n)));
        }
        const QString produtos = Executa(gw, "SELECT COUNT(*) AS n FROM mt_product WHERE merchant_id = " + M).json();

        // A stored order of 50 lines.
        Order o;
        o.deliveryType = DeliveryType::PickUp;
        o.nameOnOrder = QStringLiteral("Cliente");
        o.customer.clientId = 1;
        o.customer.clientAddressId = 1;
        o.customer.clientPhoneId = 1;
        // The ids as stored (a bulk INSERT ... SELECT may leave gaps between them).
        const JsonRows ids = Executa(gw, "SELECT id FROM mt_product WHERE merchant_id = " + M + " ORDER BY id LIMIT 50").rows();
        for (int i = 0; i < ids.count(); ++i)
            o.addLine(JsonInt(ids[i], "id"), QStringLiteral("Produto %1").arg(i + 1), Quantity::units(1 + i % 3),
                      Money::fromCents(990 + i));
        o.payment.paymentId = 1;
        o.payment.paymentName = QStringLiteral("Dinheiro");
        // Set after the lines are in, because the total comes from them.
        o.payment.paid = o.total();
        const OrderSaveContext ctx{shop.code, QStringLiteral("Caixa"), TimestampText(QDateTime::currentDateTime()), false};
        const int pedido = SaveOrder(gw, o, ctx).id;

        // The desk, as the program wires it.
        Sessao sessao;
        sessao.FMerchantID = shop.code;
        TfrmLoading loading;
        TfrmPermissaoAcesso permissao(sessao);
        // Built on the tables, the loading window, the permission window and the session, so it is
        // declared after them and destroyed before them.
        BackgroundQueries queries(tabelas, loading, permissao, sessao);
        auto listagem = NovaTabela(QStringLiteral("mt_order"));
        OrderFilter filtro;
        listagem->swapIn(PrepareRows(*listagem, Executa(gw, OrderListSql(filtro, shop.code, QDateTime::currentDateTime())).json()));
        // Besides checking that the new order is listed, locate moves the table to its row, which
        // currentRow reads just below.
        if (!listagem->locate(QStringLiteral("id"), pedido))
            throw std::runtime_error("o pedido não está na listagem");
        const PanelOrder linha = PanelOrderAt(*listagem, listagem->currentRow());
        std::printf("loja: %s produtos; pedido %d com %zu linhas\n", produtos.toUtf8().constData(), pedido, o.lines.size());

        QWidget painel;
        painel.resize(1200, 800);
        painel.show();
        std::vector<Medida> aberturas, listas;
        for (int i = 0; i < rodadas; ++i) {
            // A QPointer turns null when its window is deleted, so the readiness test does not
            // touch a dead form. It stays null until aoAbrir hands the form over.
            QPointer<TfrmCadastroPedido> form;
            LigacaoFormulario l;
            l.queries = &queries;
            l.caller = &painel;
            l.aoAbrir = [&form](TfrmCadastroPedido& f) { form = &f; };
            // Being visible is not enough: the form counts as open only once no background query
            // is running, so the time spent filling in its data is measured too.
            aberturas.push_back(Mede([&] { AbrePedidoExistente(l, linha); },
                                     [&] { return form && form->isVisible() && queries.running() == 0; }));
            // Keeps a form that opened with incomplete data from passing as a fast one.
            if (form->pedido().lines.size() != 50)
                throw std::runtime_error("o formulário não trouxe as 50 linhas");
            QPointer<TfrmListaProdutos> lista;
            listas.push_back(Mede(
                [&] { AbreListaProdutos(queries, form, false, {}, {}); },
                [&] {
                    // The list is not handed back, so it is looked up among the form's children on
                    // each test until it exists. Ready then means visible, no query running and
                    // all 2,000 products in its table.
                    if (!lista)
                        lista = form->findChild<TfrmListaProdutos*>();
                    return lista && lista->isVisible() && queries.running() == 0 && lista->mt_product().recordCount() >= 2000;
                }));
            // The list goes before the form that owns it, and the pending events run now so that
            // closing work is not counted in the next round.
            lista->close();
            form->close();
            QCoreApplication::processEvents();
        }
        Relata("abrir o pedido de 50 linhas", aberturas);
        Relata("abrir a lista de 2.000 produtos", listas);
    } catch (const std::exception& e) {
        // Any failure, from a refused statement to a window that does not open in time, ends the
        // run here with exit code 1 and without the two summaries, which print only after the last
        // round.
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    return rc;
}
