// The orders panel against the real data server: the listing on seeded orders, the panel's labels
// and keys, the automatic refresh (a bot order shows up without a click, a failed refresh keeps the
// rows and says so, an empty one shows the empty state), and status changes with their notices.

#include "bot/uBot.h"
#include "data/uFormat.h"
#include "data/uFunctions.h"
#include "orderdesk/uPedidos.h"
#include "orders/OrderStorage.h"
#include "registries/RegistryTestSupport.h"
#include "support/AvisosDaLoja.h"
#include "ui/ActionPanel.h"
#include "whatsapp/SimulatedMessenger.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct Seed {
    QString status = QStringLiteral("Pendente");
    QString tipo = QStringLiteral("Entrega");
    QDateTime criado = QDateTime::currentDateTime();
    QString bairro = QStringLiteral("Centro");
    QString atendente = QStringLiteral("Bot");
    QString cliente = QStringLiteral("Ana");
    QString fone = QStringLiteral("11987654321");
    bool enderecoPrincipal = true;
};

class Painel : public ::testing::Test {
protected:
    void SetUp() override {
        b = std::make_unique<Balcao>();
        m = QString::number(b->merchantId);
        b->sessao.FWhatsappConectado = true;
        ASSERT_TRUE(CarregaAvisos(*b->gateway, b->merchantId, b->sessao.avisos));
        b->sessao.operador.name = QStringLiteral("Gerente");
    }
    void TearDown() override {
        if (painel)
            painel->close();
        delete painel.data();
        b.reset();
    }

    int Insere(const QString& sql) { return InsertIdOf(b->Sql(sql)); }

    // An order with its customer (main address and phone) and its delivery record.
    int Pedido(const Seed& s) {
        const int cliente = Insere("INSERT INTO mt_client (name, merchant_id) VALUES (" + Quoted(s.cliente) + ", " + m + ")");
        Insere(QStringLiteral("INSERT INTO mt_client_phone (client_id, phone, major) VALUES (%1, %2, 's')")
                   .arg(cliente)
                   .arg(Quoted(s.fone)));
        Insere(QStringLiteral("INSERT INTO mt_client_address (client_id, address, district_id, major) VALUES "
                              "(%1, 'Rua A, 1', 1, '%2')")
                   .arg(cliente)
                   .arg(s.enderecoPrincipal ? "s" : "n"));
        const QString criado = Quoted(TimestampText(s.criado));
        const int pedido = Insere(
            QStringLiteral("INSERT INTO mt_order (merchant_id, client_id, payment_id, status, tipo_saida, "
                           "date_created, last_modified, input_type, valor_total, qty_items) VALUES "
                           "(%1, %2, 1, %3, %4, %5, %5, %6, 25.50, 1)")
                .arg(m)
                .arg(cliente)
                .arg(Quoted(s.status), Quoted(s.tipo), criado, Quoted(s.atendente)));
        Insere(QStringLiteral("INSERT INTO mt_delivery_info (client_id, order_id, phone, address, district_name, "
                              "client_name, date_created) VALUES (%1, %2, %3, 'Rua A, 1', %4, %5, %6)")
                   .arg(cliente)
                   .arg(pedido)
                   .arg(Quoted(s.fone), Quoted(s.bairro), Quoted(s.cliente), criado));
        return pedido;
    }

    // The ids the data server lists for the filters, in their order.
    QList<int> Lista(const OrderFilter& f) {
        QList<int> ids;
        const JsonRows rows = b->Sql(OrderListSql(f, b->merchantId, QDateTime::currentDateTime())).rows();
        for (int i = 0; i < rows.count(); ++i)
            ids << JsonInt(rows[i], "id");
        return ids;
    }

    // Opens the panel as its tile does and waits until it is up.
    TfrmPedidos& Abre(int intervaloMs = 1000) {
        AbrePedidos(nullptr, *b->queries, messenger, {QStringLiteral("Gerente"), QStringLiteral("D'Ávila")},
                    [this, intervaloMs](TfrmPedidos& p) {
                        painel = &p;
                        p.tmAutoBuscaPedido->setInterval(intervaloMs);
                    });
        EXPECT_TRUE(WaitFor([this] { return painel && painel->isVisible(); }));
        painel->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(painel));
        return *painel;
    }

    QList<int> IdsNaGrade() const {
        QList<int> ids;
        for (int r = 0; r < painel->mt_order().recordCount(); ++r)
            ids << painel->mt_order().asInteger(r, QStringLiteral("id"));
        return ids;
    }

    bool SelecionaPedido(int id) {
        const QList<int> ids = IdsNaGrade();
        const int row = int(ids.indexOf(id));
        if (row < 0)
            return false;
        painel->grdPedidos->selectRow(row);
        return painel->PedidoSelecionado() == id;
    }

    // Sets the selected order "Pronto" from the menu and waits for the panel to settle; the texts of
    // the message boxes it showed, each answered.
    QStringList MarcaPronto() {
        QStringList textos;
        Roteiro r;
        r.janela<QMessageBox>([&](QMessageBox* box) {
            textos << box->text();
            box->accept();
        });
        painel->Pronto2->trigger();
        EXPECT_TRUE(r.espera());
        EXPECT_TRUE(b->Ocioso());
        return textos;
    }

    std::unique_ptr<Balcao> b;
    QString m;
    SimulatedMessenger messenger;
    QPointer<TfrmPedidos> painel;
};

TEST_F(Painel, TheListingOnSeededOrdersHonoursEveryFilter) {
    const QDateTime agora = QDateTime::currentDateTime();
    Seed s;
    s.bairro = QStringLiteral("Olho d'Água");
    const int pendente = Pedido(s);
    s = Seed{};
    s.status = QStringLiteral("Em preparo");
    s.tipo = QStringLiteral("Retirada");
    s.atendente = QStringLiteral("D'Ávila");
    const int preparo = Pedido(s);
    s = Seed{};
    s.status = QStringLiteral("Cancelado pelo cliente");
    const int cancelado = Pedido(s);
    s = Seed{};
    s.status = QStringLiteral("Entregue");
    s.criado = agora.addSecs(-20 * 3600);
    const int ontem = Pedido(s);
    s = Seed{};
    s.status = QStringLiteral("Pronto");
    s.criado = agora.addDays(-3);
    Pedido(s); // older than every period
    s = Seed{};
    s.enderecoPrincipal = false; // a customer without a main address is not listed
    Pedido(s);
    const bool ontemEhHoje = agora.addSecs(-20 * 3600).date() == agora.date();

    OrderFilter f;
    QList<int> hoje{cancelado, preparo, pendente};
    if (ontemEhHoje)
        hoje.prepend(ontem);
    std::sort(hoje.begin(), hoje.end(), std::greater<int>());
    EXPECT_EQ(Lista(f), hoje);

    f.emPreparo = f.pronto = f.saiuEntrega = f.entregue = f.cancelado = false;
    EXPECT_EQ(Lista(f), QList<int>{pendente}) << "pending orders are always listed";
    f.cancelado = true;
    EXPECT_EQ(Lista(f), (QList<int>{cancelado, pendente})) << "\"Cancelado pelo cliente\" is a cancellation";

    f = OrderFilter{};
    f.bairro = QStringLiteral("Olho d'Água");
    EXPECT_EQ(Lista(f), QList<int>{pendente});
    f = OrderFilter{};
    f.atendente = QStringLiteral("D'Ávila");
    EXPECT_EQ(Lista(f), QList<int>{preparo});
    f = OrderFilter{};
    f.tipo = DeliveryTypeFilter::Pickup;
    EXPECT_EQ(Lista(f), QList<int>{preparo});
    f = OrderFilter{};
    f.periodo = OrderPeriod::Last12h;
    EXPECT_EQ(Lista(f), (QList<int>{cancelado, preparo, pendente}));
    f.periodo = OrderPeriod::Last24h;
    EXPECT_EQ(Lista(f), (QList<int>{ontem, cancelado, preparo, pendente}));
    f.pagamento = QStringLiteral("Nenhum assim");
    EXPECT_TRUE(Lista(f).isEmpty());
}

// The listing reads today's orders by a date range and leads its joins with the orders, so that the
// (merchant_id, date_created) index serves it. Its rows, columns and order stay those of the former
// text (today as a LIKE on the date's text, the optimiser free to order the joins), run here as
// the reference on orders at the day's edges.
TEST_F(Painel, TheListingGivesTheFormerTextsRowsForEveryFilter) {
    const QDateTime agora = QDateTime::currentDateTime();
    const QDate dia = agora.date();
    const QString hojeLike = "AND mt_order.date_created LIKE '" + dia.toString("yyyy-MM-dd") + "%' ";
    const auto antigo = [&](QString sql) {
        EXPECT_EQ(sql.count("SELECT DISTINCT STRAIGHT_JOIN "), 1) << sql.toStdString();
        sql.replace("SELECT DISTINCT STRAIGHT_JOIN ", "SELECT DISTINCT ");
        sql.replace(QRegularExpression("AND mt_order.date_created >= '[^']*' AND mt_order.date_created < '[^']*' "),
                    hojeLike);
        return sql;
    };
    const struct {
        const char* status;
        const char* tipo;
        QDateTime criado;
    } pedidos[] = {{"Pendente", "Entrega", QDateTime(dia.addDays(-1), QTime(23, 59, 59))},
                   {"Em preparo", "Retirada", QDateTime(dia, QTime(0, 0, 0))},
                   {"Saiu para entrega", "Entrega", QDateTime(dia, QTime(0, 0, 1))},
                   {"Pendente", "Mesa", agora.addSecs(-3600)},
                   {"Cancelado pelo cliente", "Entrega", agora.addSecs(-13 * 3600)},
                   {"Entregue", "Entrega", agora.addSecs(-23 * 3600)},
                   {"Pronto", "Retirada", QDateTime(dia, QTime(23, 59, 59))},
                   {"Pendente", "Entrega", QDateTime(dia.addDays(1), QTime(0, 0, 0))},
                   {"Saiu para entrega", "Entrega", agora.addDays(-2)}};
    for (const auto& p : pedidos) {
        Seed s;
        s.status = QString::fromUtf8(p.status);
        s.tipo = QString::fromUtf8(p.tipo);
        s.criado = p.criado;
        Pedido(s);
    }
    Insere("INSERT INTO mt_order (merchant_id, client_id, payment_id, status, date_created) VALUES (" + m +
           ", 1, 1, 'Pendente', NULL)");

    const auto filtro = [](std::function<void(OrderFilter&)> ajusta) {
        OrderFilter f;
        ajusta(f);
        return f;
    };
    const auto semStatus = [](OrderFilter& f) {
        f.emPreparo = f.pronto = f.saiuEntrega = f.entregue = f.cancelado = false;
    };
    const struct {
        const char* name;
        OrderFilter filtro;
    } casos[] = {
        {"Hoje", OrderFilter{}},
        {"Hoje, only pending", filtro(semStatus)},
        {"Hoje, pending and cancelled", filtro([&](OrderFilter& f) {
             semStatus(f);
             f.cancelado = true;
         })},
        {"Hoje, Entrega", filtro([](OrderFilter& f) { f.tipo = DeliveryTypeFilter::Delivery; })},
        {"Hoje, district", filtro([](OrderFilter& f) { f.bairro = QStringLiteral("Centro"); })},
        {"12h", filtro([](OrderFilter& f) { f.periodo = OrderPeriod::Last12h; })},
        {"24h", filtro([](OrderFilter& f) { f.periodo = OrderPeriod::Last24h; })},
        {"24h, Saiu para entrega", filtro([&](OrderFilter& f) {
             semStatus(f);
             f.saiuEntrega = true;
             f.periodo = OrderPeriod::Last24h;
         })},
    };
    int listados = 0;
    for (const auto& c : casos) {
        const QString sql = OrderListSql(c.filtro, b->merchantId, agora);
        const SqlReply novo = b->Sql(sql);
        const SqlReply velho = b->Sql(antigo(sql));
        ASSERT_FALSE(novo.isError()) << c.name << ": " << novo.message().toStdString();
        ASSERT_FALSE(velho.isError()) << c.name << ": " << velho.message().toStdString();
        EXPECT_EQ(novo.json(), velho.json()) << c.name;
        listados += novo.rows().count();
    }
    const QString abertura = OrderOpeningSql(b->merchantId, agora);
    const SqlReply novo = b->Sql(abertura);
    EXPECT_EQ(novo.json(), b->Sql(antigo(abertura)).json()) << "opening load";
    // Today's orders by the date alone: from 00:00:00 up to 23:59:59, never the next day's first second.
    int deHoje = 0;
    for (const auto& p : pedidos)
        deHoje += p.criado.date() == dia ? 1 : 0;
    EXPECT_GE(deHoje, 3);
    EXPECT_EQ(novo.rows().count(), deHoje);
    EXPECT_GT(listados, 0);
}

TEST_F(Painel, OpensWithItsLabelsListsAndKeys) {
    b->Sql("INSERT INTO mt_district (command, name, tax, active, merchant_id) VALUES (1, 'Centro', 5, 'Sim', " + m + ")");
    const int primeiro = Pedido(Seed{});
    Seed s;
    s.status = QStringLiteral("Cancelado pelo cliente");
    const int segundo = Pedido(s);
    TfrmPedidos& p = Abre();
    EXPECT_EQ(p.windowTitle(), "Painel de Pedidos");
    EXPECT_GE(p.minimumWidth(), 990);
    EXPECT_EQ(p.lbNumPedidos->text(), "Pedidos: 2");
    EXPECT_EQ(IdsNaGrade(), (QList<int>{segundo, primeiro}));
    EXPECT_TRUE(p.pnVer->isEnabled());
    EXPECT_FALSE(p.lbResult->isVisible());
    EXPECT_EQ(p.lbNovo->text(), "F2 - Novo");
    EXPECT_EQ(p.lbVer->text(), "F3 - Ver");
    EXPECT_EQ(p.cbBairros->itemText(0), "Todos os bairros");
    EXPECT_EQ(p.cbBairros->itemText(1), "Centro");
    EXPECT_EQ(p.cbBairros->count(), 2); // "S/B" is left out
    EXPECT_EQ(p.cbPagamento->itemText(0), "Todos os pagamentos");
    EXPECT_GE(p.cbPagamento->count(), 2);
    EXPECT_EQ(p.cbAtendente->itemText(2), "D'Ávila");
    const QStringList titulos{"Pedido Nº", "Nome", "Bairro", "Telefone", "Tipo", "Entrada", "Total", "Pagamento", "Status"};
    const int larguras[] = {65, 244, 196, 124, 79, 141, 96, 140, 130};
    for (int c = 0; c < titulos.size(); ++c) {
        EXPECT_EQ(p.grdPedidos->model()->headerData(c, Qt::Horizontal).toString(), titulos[c]);
        if (c < 8) {
            EXPECT_EQ(p.grdPedidos->columnWidth(c), larguras[c]) << c;
        }
    }
    // The status column keeps its 130 pixels, or more where the font needs them to show the longest
    // status ("Cancelado pelo cliente", listed here) whole.
    const QAbstractItemView* grade = p.grdPedidos;
    EXPECT_GE(p.grdPedidos->columnWidth(8), std::max(130, grade->sizeHintForColumn(8)));
    // Only the status column is coloured: "Cancelado pelo cliente" red, "Pendente" grey.
    QAbstractItemModel* model = p.grdPedidos->model();
    EXPECT_EQ(model->index(0, 8).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(model->index(1, 8).data(Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));
    EXPECT_FALSE(model->index(0, 1).data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(model->index(0, 6).data().toString(), "25,50");
    // The menus: "Mudar status e notificar" offers neither "Pendente" nor "Cancelado pelo cliente".
    QStringList notifica;
    for (QAction* a : p.Mudarstatusenotificar1->actions())
        notifica << a->text();
    EXPECT_EQ(notifica, (QStringList{"Em preparo", "Pronto", "Saiu para entrega", "Entregue", "Cancelado"}));
    EXPECT_EQ(p.Mudarstatus1->actions().size(), 7);

    // F3 opens the selected order (its id taken at the key), F2 a new one.
    QSignalSpy ver(&p, &TfrmPedidos::verPedidoSolicitado);
    QSignalSpy novo(&p, &TfrmPedidos::novoPedidoSolicitado);
    ASSERT_TRUE(SelecionaPedido(primeiro));
    QTest::keyClick(p.grdPedidos, Qt::Key_F3);
    ASSERT_EQ(ver.count(), 1);
    EXPECT_EQ(ver.at(0).at(0).toInt(), primeiro);
    EXPECT_FALSE(p.tmAutoBuscaPedido->isActive()); // stopped while the order form is open
    p.FormularioPedidoFechado();
    EXPECT_TRUE(p.tmAutoBuscaPedido->isActive());
    QTest::keyClick(p.cbBairros, Qt::Key_F2);
    EXPECT_EQ(novo.count(), 1);
    p.FormularioPedidoFechado();

    // A label click runs one search; clearing every box still lists the pending order.
    const int antes = b->gateway->total();
    QTest::mouseClick(p.Label7, Qt::LeftButton); // "Cancelado"
    ASSERT_TRUE(b->Ocioso());
    EXPECT_FALSE(p.cbCancelado->isChecked());
    EXPECT_EQ(b->gateway->total(), antes + 1);
    EXPECT_EQ(IdsNaGrade(), QList<int>{primeiro});
    EXPECT_EQ(p.lbNumPedidos->text(), "Pedidos: 1");
    // The district filter with nothing to list: the empty state, and F3 does nothing.
    p.cbBairros->setCurrentIndex(1);
    ASSERT_TRUE(b->Ocioso());
    p.rbEntrega->setChecked(true);
    ASSERT_TRUE(b->Ocioso());
    p.cbPagamento->setCurrentIndex(p.cbPagamento->count() - 1);
    ASSERT_TRUE(b->Ocioso());
    EXPECT_TRUE(p.lbResult->isVisible());
    EXPECT_EQ(p.lbResult->text(), "Nenhum registro encontrado");
    EXPECT_FALSE(p.grdPedidos->isVisible());
    EXPECT_FALSE(p.pnVer->isEnabled());
    EXPECT_EQ(p.lbNumPedidos->text(), "Pedidos: 0");
    QTest::keyClick(p.cbBairros, Qt::Key_F3);
    EXPECT_EQ(ver.count(), 1);
}

TEST_F(Painel, ABotOrderShowsUpAtTheNextAutomaticRefreshWithoutAClick) {
    for (const QString& sql : {
             "UPDATE mt_settings SET bot_power = 's', bot_list_command = 's' WHERE merchant_id = " + m,
             "INSERT INTO mt_category (id, command, name, active, merchant_id) VALUES (10, 1, 'Lanches', 'Sim', " + m + ")",
             "INSERT INTO mt_product (id, command, name, value, active, category_id, qtd, type_unit, merchant_id) "
             "VALUES (101, 1, 'X-Burger', 15.50, 'Sim', 10, 1000, 'UN', " + m + ")",
             "INSERT INTO mt_district (id, command, name, tax, active, merchant_id) VALUES (2, 1, 'Centro', 5.00, 'Sim', " + m + ")",
         })
        b->Sql(sql);
    TfrmPedidos& p = Abre(20);
    EXPECT_TRUE(p.lbResult->isVisible());
    QSignalSpy listas(&p, &TfrmPedidos::listaAtualizada);

    // The customer's conversation, as brivento-botsim runs it.
    BotSnapshotHolder fotos;
    auto foto = std::make_shared<BotSnapshot>();
    ASSERT_TRUE(CarregaDadosBot(*b->gateway, b->merchantId, *foto));
    fotos.set(foto);
    SimulatedMessenger cliente;
    TBotEngine bot(*b->gateway, cliente, fotos);
    bot.setGreetingPause(std::chrono::milliseconds(0));
    qint64 t = QDateTime::currentSecsSinceEpoch();
    for (const char* texto :
         {"oi", "1", "10", "101", "2", "F", "Cliente do Bot", "1", "2", "Rua do Bot, 1", "1", "100", "N", "1"})
        bot.RecebeMensagem({QStringLiteral("5511912345678@c.us"), QString::fromUtf8(texto), ++t});
    ASSERT_EQ(b->Linhas("SELECT id FROM mt_order WHERE merchant_id = " + m), 1)
        << cliente.sent().back().text.toStdString();

    // No click: the countdown's next search brings it to the top.
    ASSERT_TRUE(WaitFor([&] { return p.mt_order().recordCount() == 1; }));
    EXPECT_EQ(p.mt_order().asString(0, QStringLiteral("input_type")), "Bot");
    EXPECT_EQ(p.mt_order().asString(0, QStringLiteral("status")), "Pendente");
    EXPECT_EQ(p.mt_order().asString(0, QStringLiteral("imp_cliente")), "Cliente do Bot");
    EXPECT_TRUE(p.grdPedidos->isVisible());
    EXPECT_EQ(p.lbNumPedidos->text(), "Pedidos: 1");
    EXPECT_GE(listas.count(), 1);
    // The countdown goes on: it shows 14 right after a search, never 15 again.
    ASSERT_TRUE(WaitFor([&] { return p.lbBuscaPedidos->text() == "Nova busca em 14"; }));
}

TEST_F(Painel, AFailedRefreshKeepsTheRowsAndSaysSoAnEmptyOneShowsTheEmptyState) {
    const int id = Pedido(Seed{});
    TfrmPedidos& p = Abre(20);
    ASSERT_EQ(IdsNaGrade(), QList<int>{id});
    b->Desconecta(true);
    ASSERT_TRUE(WaitFor([&] { return p.lbAviso->isVisible(); }));
    EXPECT_TRUE(p.lbAviso->text().startsWith("Não foi possível atualizar a lista")) << p.lbAviso->text().toStdString();
    EXPECT_EQ(IdsNaGrade(), QList<int>{id});
    EXPECT_TRUE(p.grdPedidos->isVisible());
    EXPECT_TRUE(p.isEnabled()); // no waiting window, no message box
    b->Desconecta(false);
    ASSERT_TRUE(WaitFor([&] { return !p.lbAviso->isVisible(); }));
    // Every order left the listing (here: removed): the next refresh shows the empty state.
    b->Sql("DELETE FROM mt_delivery_info WHERE order_id = " + QString::number(id));
    ASSERT_TRUE(WaitFor([&] { return p.lbResult->isVisible(); }));
    EXPECT_FALSE(p.grdPedidos->isVisible());
    EXPECT_EQ(p.lbNumPedidos->text(), "Pedidos: 0");
    EXPECT_FALSE(p.pnVer->isEnabled());
}

TEST_F(Painel, AStatusChangeWithNoticeHandsTheCustomerTheExactText) {
    const int outro = Pedido(Seed{});
    Seed s;
    s.fone = QStringLiteral("21998765432");
    s.cliente = QStringLiteral("Bia");
    const int id = Pedido(s);
    b->Sql("UPDATE mt_bot_message_default SET msg_status_saiu_entrega = 'Oi [nome_cliente], o pedido "
           "[numero_pedido] saiu![mensagem_operador]' WHERE merchant_id = " + m);
    ASSERT_TRUE(CarregaAvisos(*b->gateway, b->merchantId, b->sessao.avisos));
    const QString modificado = b->Valor("SELECT last_modified FROM mt_order WHERE id = " + QString::number(id), "last_modified");
    TfrmPedidos& p = Abre();
    ASSERT_TRUE(SelecionaPedido(id));

    p.Saiuparaentrega2->trigger();
    ASSERT_TRUE(b->Ocioso());
    EXPECT_EQ(b->Valor("SELECT status FROM mt_order WHERE id = " + QString::number(id), "status"), "Saiu para entrega");
    EXPECT_EQ(b->Valor("SELECT last_modified FROM mt_order WHERE id = " + QString::number(id), "last_modified"), modificado);
    const auto enviados = messenger.takeSent();
    ASSERT_EQ(enviados.size(), 1u);
    EXPECT_EQ(enviados[0].chatId, "5521998765432@c.us");
    EXPECT_EQ(enviados[0].text, QString("Oi Bia, o pedido %1 saiu!").arg(id));
    EXPECT_EQ(p.PedidoSelecionado(), id); // the changed order stays selected
    EXPECT_EQ(p.mt_order().asString(p.mt_order().currentRow(), QStringLiteral("status")), "Saiu para entrega");

    // The same status again changes nothing and sends nothing; "Mudar status" never notifies.
    const int antes = b->gateway->total();
    p.Saiuparaentrega1->trigger();
    p.Saiuparaentrega2->trigger();
    ASSERT_TRUE(b->Ocioso());
    EXPECT_EQ(b->gateway->total(), antes);
    p.Entregue1->trigger();
    ASSERT_TRUE(b->Ocioso());
    EXPECT_EQ(b->Valor("SELECT status FROM mt_order WHERE id = " + QString::number(id), "status"), "Entregue");
    EXPECT_TRUE(messenger.takeSent().empty());

    // An order without a usable phone gets its status stored and no notice.
    b->Sql("UPDATE mt_delivery_info SET phone = 'S/T' WHERE order_id = " + QString::number(outro));
    p.FiltraBuscaPedidos();
    ASSERT_TRUE(b->Ocioso());
    ASSERT_TRUE(SelecionaPedido(outro));
    p.Pronto2->trigger();
    ASSERT_TRUE(b->Ocioso());
    EXPECT_EQ(b->Valor("SELECT status FROM mt_order WHERE id = " + QString::number(outro), "status"), "Pronto");
    EXPECT_TRUE(messenger.takeSent().empty());
}

TEST_F(Painel, AFailedUpdateSendsNoNoticeAndTellsTheOperator) {
    const int id = Pedido(Seed{});
    TfrmPedidos& p = Abre();
    ASSERT_TRUE(SelecionaPedido(id));
    b->gateway->recusaQuandoComeca = QStringLiteral("UPDATE mt_order");
    const QStringList textos = MarcaPronto();
    ASSERT_EQ(textos.size(), 1);
    const QString& texto = textos.first();
    EXPECT_TRUE(texto.startsWith("Não foi possível alterar o status do pedido.")) << texto.toStdString();
    EXPECT_TRUE(messenger.sent().empty());
    EXPECT_EQ(b->Valor("SELECT status FROM mt_order WHERE id = " + QString::number(id), "status"), "Pendente");
    EXPECT_EQ(IdsNaGrade(), QList<int>{id});
    EXPECT_TRUE(p.isEnabled());
}

// The commit of a status change goes unanswered and the data server stays out of reach: the
// operator is told the outcome is unknown and that doing it again is safe (not that it failed).
TEST_F(Painel, AStatusChangeWhoseOutcomeIsUnknownSaysSo) {
    const int id = Pedido(Seed{});
    TfrmPedidos& p = Abre();
    ASSERT_TRUE(SelecionaPedido(id));
    b->gateway->foraDoArDepoisDoCommit = 2;
    b->gateway->commitsSemResposta = 1;
    const QStringList textos = MarcaPronto();
    ASSERT_EQ(textos.size(), 1);
    const QString& texto = textos.first();
    EXPECT_TRUE(texto.startsWith("A conexão com o servidor de dados caiu enquanto")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("nada será gravado duas vezes")) << texto.toStdString();
    EXPECT_EQ(b->Valor("SELECT status FROM mt_order WHERE id = " + QString::number(id), "status"), "Pronto")
        << "the unanswered commit had stored it";
    EXPECT_TRUE(p.isEnabled());
}

// The status is stored but the list that follows it fails to load: the operator is told of the
// connection, not that the status was left unchanged.
TEST_F(Painel, AStoredStatusWhoseListFailsToLoadSaysTheConnectionFailed) {
    const int id = Pedido(Seed{});
    TfrmPedidos& p = Abre();
    ASSERT_TRUE(SelecionaPedido(id));
    b->gateway->recusaQuandoComeca = QStringLiteral("SELECT DISTINCT STRAIGHT_JOIN");
    EXPECT_EQ(MarcaPronto(), QStringList{QStringLiteral("Ocorreu um erro na conexão")});
    EXPECT_EQ(b->Valor("SELECT status FROM mt_order WHERE id = " + QString::number(id), "status"), "Pronto");
    EXPECT_TRUE(p.isEnabled());
}

// Cancelling from the panel, in a shop that counts stock, gives the order's lines back to stock and
// takes the order off the customer's open bill; bringing it back takes the stock out again.
TEST_F(Painel, CancellingGivesTheStockBackAndTakesTheOrderOffTheOpenBill) {
    b->Sql("UPDATE mt_settings SET count_stock = 's' WHERE merchant_id = " + m);
    b->Carrega(b->tabelas->mt_settings, "SELECT * FROM mt_settings WHERE merchant_id = " + m);
    const int id = Pedido(Seed{});
    const QString pedido = QString::number(id);
    const QString cliente = b->Valor("SELECT client_id FROM mt_order WHERE id = " + pedido, "client_id");
    const int categoria = Insere("INSERT INTO mt_category (command, name, merchant_id) VALUES (1, 'Lanches', " + m + ")");
    const QString produto = QString::number(
        Insere(QStringLiteral("INSERT INTO mt_product (name, value, category_id, qtd, type_unit, merchant_id) VALUES "
                              "('Pizza', 40, %1, 10, 'UN', %2)")
                   .arg(categoria)
                   .arg(m)));
    b->Sql("UPDATE mt_order SET payment_id = 2 WHERE id = " + pedido);
    b->Sql("INSERT INTO mt_cart (order_id, product_id, descricao_produto, valor_unit, qtd, total) VALUES (" + pedido +
           ", " + produto + ", 'Pizza', 40, 2, 80)");
    const int conta = Insere("INSERT INTO mt_bill_receive (client_id, status, merchant_id) VALUES (" + cliente +
                             ", 'Em aberto', " + m + ")");
    b->Sql("INSERT INTO mt_list_bill_receive (order_id, bill_receive_id) VALUES (" + pedido + ", " +
           QString::number(conta) + ")");
    TfrmPedidos& p = Abre();
    ASSERT_TRUE(SelecionaPedido(id));
    p.Cancelado1->trigger();
    ASSERT_TRUE(b->Ocioso());
    EXPECT_EQ(b->Valor("SELECT status FROM mt_order WHERE id = " + pedido, "status"), "Cancelado");
    EXPECT_EQ(b->Valor("SELECT qtd FROM mt_product WHERE id = " + produto, "qtd"), "12");
    EXPECT_EQ(b->Linhas("SELECT * FROM mt_bill_receive WHERE client_id = " + cliente), 0);

    ASSERT_TRUE(SelecionaPedido(id));
    p.Pendente1->trigger();
    ASSERT_TRUE(b->Ocioso());
    EXPECT_EQ(b->Valor("SELECT status FROM mt_order WHERE id = " + pedido, "status"), "Pendente");
    EXPECT_EQ(b->Valor("SELECT qtd FROM mt_product WHERE id = " + produto, "qtd"), "10");
    EXPECT_EQ(b->Linhas("SELECT mt_list_bill_receive.id FROM mt_list_bill_receive, mt_bill_receive WHERE "
                        "mt_bill_receive.id = bill_receive_id AND status = 'Em aberto' AND order_id = " + pedido),
              1)
        << "on account again";
}

// Another desk cancelled the order while this panel still lists it as pending: "Cancelado" here
// moves no stock again, tells the operator it already was, and sends the customer nothing.
TEST_F(Painel, AnOrderAnotherDeskAlreadyCancelledIsSaidAndMovesNothing) {
    b->Sql("UPDATE mt_settings SET count_stock = 's' WHERE merchant_id = " + m);
    b->Carrega(b->tabelas->mt_settings, "SELECT * FROM mt_settings WHERE merchant_id = " + m);
    const int id = Pedido(Seed{});
    const QString pedido = QString::number(id);
    const int categoria =
        Insere("INSERT INTO mt_category (command, name, merchant_id) VALUES (1, 'Lanches', " + m + ")");
    const QString produto = QString::number(
        Insere(QStringLiteral(
                   "INSERT INTO mt_product (name, value, category_id, qtd, type_unit, merchant_id) VALUES "
                   "('Pizza', 40, %1, 10, 'UN', %2)")
                   .arg(categoria)
                   .arg(m)));
    b->Sql("INSERT INTO mt_cart (order_id, product_id, descricao_produto, valor_unit, qtd, total) VALUES (" +
           pedido + ", " + produto + ", 'Pizza', 40, 2, 80)");
    ASSERT_TRUE(CarregaAvisos(*b->gateway, b->merchantId, b->sessao.avisos));
    b->sessao.FWhatsappConectado = true;
    TfrmPedidos& p = Abre();
    ASSERT_TRUE(SelecionaPedido(id));
    const OrderSaveContext outraMesa{b->merchantId, QStringLiteral("Outra mesa"),
                                     QStringLiteral("2024-03-01 10:00:00"), true};
    ASSERT_TRUE(CancelOrder(*b->gateway, id, outraMesa).changed);
    ASSERT_EQ(b->Valor("SELECT qtd FROM mt_product WHERE id = " + produto, "qtd"), "12");

    Roteiro r;
    r.mensagem(QString("O pedido %1 já estava com o status \"Cancelado\".").arg(id));
    p.Cancelado2->trigger();
    ASSERT_TRUE(r.espera());
    ASSERT_TRUE(b->Ocioso());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join('|').toStdString();
    EXPECT_EQ(b->Valor("SELECT qtd FROM mt_product WHERE id = " + produto, "qtd"), "12") << "back once";
    EXPECT_TRUE(messenger.sent().empty()) << "the customer was told by the desk that cancelled it";
}

TEST_F(Painel, WithTheAlertOnARefreshAnnouncesOnlyPendingOrdersNotSeenBefore) {
    const int antigo = Pedido(Seed{});
    TfrmPedidos& p = Abre(20);
    EXPECT_FALSE(p.alertaNovosPedidos()); // off unless the workstation turns it on
    p.setAlertaNovosPedidos(true);
    QSignalSpy novos(&p, &TfrmPedidos::novosPedidos);
    Seed s;
    s.status = QStringLiteral("Em preparo");
    Pedido(s); // not pending: no alert
    const int novo = Pedido(Seed{});
    ASSERT_TRUE(WaitFor([&] { return novos.count() == 1; }));
    EXPECT_EQ(novos.at(0).at(0).value<QList<int>>(), QList<int>{novo});
    EXPECT_NE(novo, antigo);
    // Seen once, never announced again.
    QSignalSpy listas(&p, &TfrmPedidos::listaAtualizada);
    ASSERT_TRUE(WaitFor([&] { return listas.count() >= 3; }));
    EXPECT_EQ(novos.count(), 1);
}

} // namespace

namespace {

// The title says "Fechado" while the shop's weekly hours say it is closed, and follows them.
TEST_F(Painel, OTituloDizFechadoEnquantoOHorarioDaLojaDizQueEstaFechado) {
    const QString semana = QStringLiteral("seg=;ter=;qua=;qui=;sex=;sab=;dom=");
    b->sessao.horario = ShopHoursFrom(semana, QStringLiteral("America/Sao_Paulo"));
    TfrmPedidos& p = Abre(50);
    EXPECT_EQ(p.windowTitle(), "Painel de Pedidos — Fechado");
    // Open every day, all day: the next tick puts the plain title back.
    b->sessao.horario = ShopHoursFrom(
        QStringLiteral("seg=00:00-00:00;ter=00:00-00:00;qua=00:00-00:00;qui=00:00-00:00;sex=00:00-00:00;"
                       "sab=00:00-00:00;dom=00:00-00:00"),
        QStringLiteral("America/Sao_Paulo"));
    EXPECT_TRUE(WaitFor([&] { return p.windowTitle() == "Painel de Pedidos"; }));
    // No schedule at all: never "Fechado".
    b->sessao.horario = ShopHours{};
    QTest::qWait(150);
    EXPECT_EQ(p.windowTitle(), "Painel de Pedidos");
}

} // namespace
