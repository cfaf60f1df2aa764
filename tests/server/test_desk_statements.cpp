// The desk's hardest SQL texts, run as the desk writes them against a shop with known rows.

#include "ServerClient.h"
#include "TestServer.h"

#include <gtest/gtest.h>

using namespace brivento::test;

namespace {

// One shop with known rows serves the whole suite: gtest runs SetUpTestSuite once before the first
// test but builds a new fixture object for each test, so what the tests share is held in statics.
// The tests compare exact sums and row counts, so a row added to the setup, or a change that a
// test leaves behind, can alter the results expected elsewhere.
class DeskStatements : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The shop comes first because run() posts to s_shop.url and the later inserts carry its
        // code as merchant_id.
        s_shop = CreateTestShop("Pizzaria Teste");
        M = std::to_string(s_shop.code);
        // The database supplies the dates, so they follow its own clock and time zone rather than
        // the test process's. Asking for them in one statement keeps the four consistent with each
        // other even close to midnight.
        const auto dates =
            parseRows(run("SELECT CURDATE() AS today, CURDATE() - INTERVAL 1 DAY AS yesterday, "
                          "DATE_FORMAT(CURDATE(), '%Y-%m-01') AS first_day, LAST_DAY(CURDATE()) AS "
                          "last_day"))
                .at(0);
        s_today = value(dates, "today").value();
        s_yesterday = value(dates, "yesterday").value();
        s_firstDay = value(dates, "first_day").value();
        s_lastDay = value(dates, "last_day").value();

        // Each insert's id feeds the rows after it: the client's id goes into its phone, its
        // address, the orders and the bill.
        s_client = insert("INSERT INTO mt_client (id, name, obs, merchant_id) VALUES (NULL, 'Maria', '', " +
                          M + ")");
        // The phone and the address below need major 's': the join in ordersHead() asks for it on
        // both, and without either row this client's orders would drop out of the panel listings.
        insert("INSERT INTO mt_client_phone (id, client_id, phone, major) VALUES (NULL, " + s_client +
               ", '11999990000', 's')");
        insert("INSERT INTO mt_client_address (id, client_id, address, district_id, major) VALUES (NULL, " +
               s_client + ", 'Rua A, 1', 1, 's')");
        const std::string category =
            insert("INSERT INTO mt_category (id, command, name, active, merchant_id) VALUES "
                   "(NULL, 1, 'Pizzas', 'Sim', " +
                   M + ")");
        // The starting stock of 10 is what StockProcedureMovesStock counts from.
        s_product =
            insert("INSERT INTO mt_product (id, command, name, value, qtd, category_id, active, merchant_id) "
                   "VALUES (NULL, 1, 'Calabresa', 12.50, 10, " +
                   category + ", 'Sim', " + M + ")");
        // Noon lies inside each range of today that the tests use: the whole day, the month, and
        // the window that opens at 08:00 in OrdersPanelLastHoursAndCancelled.
        const std::string noon = quoted(s_today + " 12:00:00");
        // The amounts let a wrongly counted order show up in a sum. Without the cancelled order
        // the totals give 30.00 + 12.50 = 42.50 and the subtotals 25.00 + 12.50 = 37.50; with it
        // they would be 52.50 and 47.50. The order of creation matters too, since the listings
        // sort by id descending.
        s_order1 = order("Pendente", "1", "25.00", "30.00", noon);
        s_cancelled = order("Cancelado", "2", "10.00", "10.00", noon);
        s_order3 = order("Entregue", "2", "12.50", "12.50", noon);
        insert("INSERT INTO mt_cart (id, order_id, date_created, product_id, descricao_produto, valor_unit, "
               "qtd, total) "
               "VALUES (NULL, " +
               s_order1 + ", " + noon + ", " + s_product + ", 'Calabresa', 12.50, 2, 25.00)");
        insert("INSERT INTO mt_cart (id, order_id, date_created, product_id, descricao_produto, valor_unit, "
               "qtd, total) "
               "VALUES (NULL, " +
               s_cancelled + ", " + noon + ", " + s_product + ", 'Calabresa', 12.50, 1, 12.50)");
        s_bill = insert(
            "INSERT INTO mt_bill_receive (id, client_id, date_created, status, merchant_id) VALUES (NULL, " +
            s_client + ", " + noon + ", 'Em aberto', " + M + ")");
        // Two orders on one bill make the bill list add up more than one row, and make its outer
        // join meet the same bill twice.
        for (const auto& o : {s_order1, s_order3}) {
            insert("INSERT INTO mt_list_bill_receive (id, order_id, bill_receive_id) VALUES (NULL, " + o +
                   ", " + s_bill + ")");
        }
    }

    // Posts to the suite's shop and returns the raw reply body. Any status but 200 throws, with
    // the statement and the server's answer in the message, so a failed insert stops the setup
    // instead of leaving later tests to fail on missing rows.
    static std::string run(const std::string& sql) {
        const HttpReply r = postSql(s_shop.url, sql);
        if (r.status != 200) {
            throw std::runtime_error("status " + std::to_string(r.status) + " for " + sql + ": " + r.body);
        }
        return r.body;
    }
    // A write answers one row holding affected_rows and insert_id; the id stays text because it is
    // pasted into further SQL and compared with reply values, which are strings as well. A reply
    // without rows or without that key throws.
    static std::string insert(const std::string& sql) {
        return value(parseRows(run(sql)).at(0), "insert_id").value();
    }
    // Stores an order together with its delivery row and returns the order's id. The caller passes
    // when as a finished SQL literal, already quoted, while status is quoted here; payment and the
    // amounts go in bare as numbers. The total is stored as given, not worked out from subtotal
    // and fee.
    static std::string order(const std::string& status, const std::string& payment,
                             const std::string& subtotal, const std::string& total, const std::string& when) {
        const std::string id = insert(
            "INSERT INTO mt_order (id, merchant_id, client_id, payment_id, status, tipo_saida, date_created, "
            "last_modified, input_type, subtotal, valor_total, qty_items, delivery_fee) VALUES (NULL, " +
            M + ", " + s_client + ", " + payment + ", " + quoted(status) + ", 'Entrega', " + when + ", " +
            when + ", 'Bot', " + subtotal + ", " + total + ", 1, 5.00)");
        // ordersHead() joins mt_delivery_info by order_id, so an order without this row would
        // never be listed.
        insert("INSERT INTO mt_delivery_info (id, client_id, order_id, phone, address, district_name, obs, "
               "client_name, "
               "date_created, num_mesa) VALUES (NULL, " +
               s_client + ", " + id +
               ", '11999990000', 'Rua A, 1', 'S/B', "
               "'', 'Maria', " +
               when + ", '')");
        return id;
    }

    // Filled by SetUpTestSuite and only read by the tests.
    static inline TestShop s_shop;
    static inline std::string M;
    static inline std::string s_today, s_yesterday, s_firstDay, s_lastDay;
    static inline std::string s_client, s_product, s_order1, s_cancelled, s_order3, s_bill;
};

// The customer-bills list, with the select-list alias bill_id used inside its sub-select.
TEST_F(DeskStatements, CustomerBillsList) {
    // The sub-select lists mt_list_bill_receive in its own FROM, which hides the outer table of
    // that name, so bill_id is its one link to the outer row. ORDER BY goes by column position: 4
    // is status, 3 date_created, 2 client_name.
    const std::string sql =
        "SELECT DISTINCT    mt_bill_receive.id AS bill_id,      mt_client.name AS client_name,      "
        "mt_bill_receive.date_created AS date_created,      mt_bill_receive.status AS status,     (SELECT "
        "SUM(mt_order.valor_total) FROM mt_order, mt_list_bill_receive      WHERE mt_order.id = "
        "mt_list_bill_receive.order_id      AND mt_list_bill_receive.bill_receive_id = bill_id)  AS "
        "valor_total FROM "
        "mt_bill_receive, mt_list_bill_receive, mt_client WHERE mt_bill_receive.id = "
        "mt_list_bill_receive.bill_receive_id AND mt_bill_receive.client_id = mt_client.id AND "
        "mt_bill_receive.merchant_id = " +
        M + " " + "AND mt_bill_receive.status LIKE 'Em aberto' " + "ORDER BY 4 ASC, 3 DESC, 2 ASC";
    // The bill joins two list rows, which DISTINCT folds into one, while the sub-select still adds
    // both orders: 30.00 + 12.50. Comparing the whole body also pins the key order, the values
    // sent as strings and the two decimals.
    EXPECT_EQ(run(sql), "[{\"bill_id\":\"" + s_bill + "\",\"client_name\":\"Maria\",\"date_created\":\"" +
                            s_today + " 12:00:00\",\"status\":\"Em aberto\",\"valor_total\":\"42.50\"}]");
}

// Builds the part shared by both orders-panel queries: 30 columns and the joins, with the WHERE
// left open and a trailing space so that callers can append further AND conditions and an ORDER
// BY. These are inner joins, so an order needs its payment, client, main address, main phone and
// delivery row to appear. client_id is selected twice on purpose for the tests, at positions 1 and
// 4 counted from zero.
std::string ordersHead(const std::string& m) {
    return "SELECT DISTINCT mt_order.id AS id, mt_client.id AS client_id, mt_client_address.id AS "
           "client_address_id, "
           "mt_client_phone.id AS client_phone_id, mt_client.id AS client_id, mt_client.name AS client_name, "
           "mt_client_address.address AS client_address, mt_client_address.district_id AS "
           "client_district_id, "
           "mt_client_phone.phone AS client_phone, mt_payment.id AS payment_id, mt_payment.name AS "
           "payment_name, "
           "mt_order.status AS status, mt_order.tipo_saida AS tipo_saida, mt_order.date_created AS "
           "date_created, "
           "mt_order.last_modified AS last_modified, mt_order.input_type AS input_type, mt_order.desconto AS "
           "desconto, mt_order.acrescimo AS acrescimo, mt_order.pago AS pago, mt_order.troco AS troco, "
           "mt_order.subtotal AS subtotal, mt_order.valor_total AS valor_total, mt_order.qty_items AS "
           "qty_items, "
           "mt_order.delivery_fee AS delivery_fee, mt_delivery_info.client_name AS imp_cliente, "
           "mt_delivery_info.address AS imp_endereco, mt_delivery_info.district_name AS imp_bairro, "
           "mt_delivery_info.obs AS imp_obs, mt_delivery_info.phone AS imp_telefone, "
           "mt_delivery_info.num_mesa AS "
           "imp_num_mesa\tFROM mt_order, mt_client, mt_client_address, mt_client_phone, mt_payment, "
           "mt_merchant, "
           "mt_delivery_info WHERE mt_order.merchant_id = mt_merchant.id AND mt_order.id = "
           "mt_delivery_info.order_id "
           "AND mt_order.payment_id = mt_payment.id AND mt_order.client_id = mt_client.id AND mt_client.id = "
           "mt_client_address.client_id AND mt_client.id = mt_client_phone.client_id AND "
           "mt_client_address.major "
           "LIKE 's' AND mt_client_phone.major LIKE 's' AND mt_merchant.id = " +
           m + " ";
}

TEST_F(DeskStatements, OrdersPanelListing) {
    // The stored statuses are 'Pendente' and 'Entregue' while the patterns are in capitals, so the
    // rows are found only if LIKE ignores case. The date pattern is today's date plus '%', which
    // takes any time of that day.
    const std::string sql =
        ordersHead(M) + "AND mt_order.tipo_saida LIKE 'Entrega' " + "AND mt_order.date_created LIKE " +
        quoted(s_today + "%") + " " + "AND (mt_order.status LIKE " + quoted("%PENDENTE%") +
        " OR mt_order.status LIKE " + quoted("%ENTREGUE%") + ") ORDER BY mt_order.id DESC";
    const auto rows = parseRows(run(sql));
    // The cancelled order matches neither status pattern; the other two come newest first.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(value(rows[0], "id"), s_order3);
    EXPECT_EQ(value(rows[1], "id"), s_order1);
    ASSERT_EQ(rows[0].size(), 30u);
    // Both client_id columns must survive in the reply. value() returns the first key of a name,
    // so the second is checked by its position.
    EXPECT_EQ(rows[0][1].first, "client_id");
    EXPECT_EQ(rows[0][4].first, "client_id");
    EXPECT_EQ(rows[0][4].second, s_client);
    EXPECT_EQ(rows[0][29].first, "imp_num_mesa");
    EXPECT_EQ(value(rows[1], "valor_total"), "30.00");
    EXPECT_EQ(value(rows[1], "date_created"), s_today + " 12:00:00");
    EXPECT_EQ(value(rows[1], "payment_name"), "Dinheiro");
}

TEST_F(DeskStatements, OrdersPanelLastHoursAndCancelled) {
    // A fixed 20:00 less 12 hours gives 08:00, so the orders at noon fall inside the window
    // whatever the hour at which the test runs.
    const std::string sql =
        ordersHead(M) + "AND mt_order.date_created >= DATE_SUB(" + quoted(s_today + " 20:00:00") +
        ", INTERVAL 12 HOUR) " + "AND (mt_order.status LIKE " + quoted("%PENDENTE%") +
        " OR mt_order.status LIKE " + quoted("%CANCELADO%") + ") ORDER BY mt_order.id DESC";
    const auto rows = parseRows(run(sql));
    // The delivered order is within the window but fits neither status, which leaves the cancelled
    // one, created later and so listed first, and the pending one.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(value(rows[0], "id"), s_cancelled);
    EXPECT_EQ(value(rows[1], "id"), s_order1);
}

TEST_F(DeskStatements, SalesReport) {
    const std::string start = quoted(s_today + " 00:00:00");
    const std::string end = quoted(s_today + " 23:59:59");
    // A pattern of wildcards alone matches any payment name, as with a filter left blank.
    const std::string filter = quoted("%%");
    // Both sub-selects read mt_order alone, so mt_payment.id and the alias pp_id refer to the
    // outer row, and each count and sum covers one payment method. The status, date and merchant
    // conditions are repeated inside because those of the outer WHERE do not reach into a
    // sub-select.
    const std::string sql =
        "SELECT DISTINCT    mt_payment.id AS pp_id,    mt_payment.name AS payment_name,   (SELECT "
        "COUNT(mt_order.id) FROM mt_order    WHERE mt_order.payment_id = mt_payment.id    AND "
        "mt_order.status <> "
        "'Cancelado'    AND mt_order.status <> 'Cancelado pelo cliente'    AND mt_order.date_created "
        "BETWEEN " +
        start + " AND " + end + " " + "   AND mt_order.merchant_id = " + M + " " +
        "   AND mt_payment.id = pp_id) AS qtd_pedidos, " +
        "  (SELECT SUM(mt_order.valor_total) FROM mt_order " +
        "   WHERE mt_order.payment_id = mt_payment.id " + "   AND mt_order.status <> 'Cancelado' " +
        "   AND mt_order.status <> 'Cancelado pelo cliente' " + "   AND mt_order.date_created BETWEEN " +
        start + " AND " + end + " " + "   AND mt_order.merchant_id = " + M + " " +
        "   AND mt_payment.id = pp_id) AS valor_total " + "FROM mt_order, mt_payment " +
        "WHERE mt_order.payment_id = mt_payment.id " + "AND  mt_order.status <> 'Cancelado' " +
        "AND  mt_order.status <> 'Cancelado pelo cliente' " + "AND mt_order.date_created BETWEEN " + start +
        " AND " + end + " " + "AND mt_order.merchant_id = " + M + " " + "AND mt_payment.name LIKE " + filter +
        " " + "GROUP BY mt_payment.name " + "ORDER BY mt_payment.id ASC";
    // Payment 1 has the pending order of 30.00. Payment 2 has two orders, but the cancelled one of
    // 10.00 is left out, hence a count of 1 and 12.50. Methods without a matching order are absent
    // because of the join.
    EXPECT_EQ(
        run(sql),
        "[{\"pp_id\":\"1\",\"payment_name\":\"Dinheiro\",\"qtd_pedidos\":\"1\",\"valor_total\":\"30.00\"},"
        "{\"pp_id\":\"2\",\"payment_name\":\"A prazo\",\"qtd_pedidos\":\"1\",\"valor_total\":\"12.50\"}]");
}

TEST_F(DeskStatements, RevenueBoard) {
    const std::string sub = "    AND status NOT LIKE 'CANCELADO%' ";
    std::string sql =
        "SELECT     SUM(valor_total) AS total_todo,    (SELECT SUM(subtotal) FROM mt_order     WHERE "
        "status NOT LIKE 'CANCELADO%'     AND merchant_id = " +
        M + ") AS subtotal_todo, " + "   (SELECT COUNT(id) FROM mt_order " +
        "    WHERE status NOT LIKE 'CANCELADO%' " + "    AND merchant_id = " + M + ") AS qtd_pedidos_todo, " +
        "   (SELECT AVG(subtotal) FROM mt_order " + "    WHERE status NOT LIKE 'CANCELADO%' " +
        "    AND merchant_id = " + M + ") AS ticket_medio_todo, ";
    // The order of the ranges fixes the order of the columns: 'ontem' comes last, so the final
    // column checked below is ticket_medio_ontem.
    const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> ranges = {
        {"hoje", {s_today + " 00:00:00", s_today + " 23:59:59"}},
        {"mes", {s_firstDay + " 00:00:00", s_lastDay + " 23:59:59"}},
        {"ontem", {s_yesterday + " 00:00:00", s_yesterday + " 23:59:59"}}};
    // openers and names run in parallel: entry k of one is the aggregate whose alias starts with
    // entry k of the other.
    const char* openers[] = {"   (SELECT SUM(valor_total) FROM mt_order ",
                             "   (SELECT SUM(subtotal) FROM mt_order ", "   (SELECT COUNT(id) FROM mt_order ",
                             "   (SELECT AVG(subtotal) FROM mt_order "};
    const char* names[] = {"total_", "subtotal_", "qtd_pedidos_", "ticket_medio_"};
    for (size_t r = 0; r < ranges.size(); ++r) {
        for (int k = 0; k < 4; ++k) {
            // The very last column is followed by FROM, so it ends in a blank where the others
            // need a comma.
            const bool last = r == ranges.size() - 1 && k == 3;
            sql += std::string(openers[k]) + "    WHERE date_created BETWEEN " +
                   quoted(ranges[r].second.first) + " AND " + quoted(ranges[r].second.second) + " " +
                   "    AND status NOT LIKE 'CANCELADO%' " + "    AND merchant_id = " + M + ") AS " +
                   names[k] + ranges[r].first + (last ? " " : ", ");
        }
    }
    sql += "FROM mt_order " + std::string("WHERE status NOT LIKE 'CANCELADO%' ") + "AND merchant_id = " + M;
    const auto rows = parseRows(run(sql));
    ASSERT_EQ(rows.size(), 1u);
    // Four columns over all time plus four for each of three ranges: 4 + 3 * 4 = 16.
    ASSERT_EQ(rows[0].size(), 16u);
    EXPECT_EQ(value(rows[0], "total_todo"), "42.50");
    EXPECT_EQ(value(rows[0], "qtd_pedidos_todo"), "2");
    EXPECT_EQ(value(rows[0], "total_hoje"), "42.50");
    EXPECT_EQ(value(rows[0], "subtotal_mes"), "37.50");
    // SUM over no rows is NULL, which arrives as nullopt, while COUNT over no rows is 0. A missing
    // column would throw in value() and so cannot pass for a null.
    EXPECT_EQ(value(rows[0], "total_ontem"), std::nullopt);
    EXPECT_EQ(value(rows[0], "qtd_pedidos_ontem"), "0");
    EXPECT_EQ(rows[0][15].first, "ticket_medio_ontem");
}

TEST_F(DeskStatements, StockProcedureMovesStock) {
    // A CALL is answered in the same shape as a write. The stock goes from 10 to 7.5 and the
    // second call brings it back to 10, so the shared product ends as it began.
    EXPECT_EQ(run("CALL UPT_PROD_QTY(" + s_product + ", 2.5, '-')"),
              "[{\"affected_rows\":\"1\",\"insert_id\":\"0\"}]");
    EXPECT_EQ(run("SELECT qtd FROM mt_product WHERE id = " + s_product), "[{\"qtd\":\"7.5\"}]");
    // The closing semicolon is part of the check: run() throws if the server refuses the statement
    // because of it.
    run("CALL UPT_PROD_QTY(" + s_product + ", 2.5, '+');");
    EXPECT_EQ(run("SELECT qtd FROM mt_product WHERE id = " + s_product), "[{\"qtd\":\"10\"}]");
    // The connection stays usable after a CALL (its extra result is read).
    EXPECT_EQ(run("SELECT 1 AS ok"), "[{\"ok\":\"1\"}]");
}

TEST_F(DeskStatements, DemoShopHasSomethingOnEveryScreen) {
    const TestShop demo = CreateTestShop("Demonstração", true);
    for (const char* table :
         {"mt_category", "mt_product", "mt_client", "mt_order", "mt_cart", "mt_delivery_info"}) {
        const HttpReply r = postSql(demo.url, std::string("SELECT COUNT(*) AS c FROM ") + table);
        // The status is settled first, since the text of an error would also differ from a zero
        // count and pass the next check.
        ASSERT_EQ(r.status, 200) << table;
        EXPECT_NE(r.body, "[{\"c\":\"0\"}]") << table;
    }
    // The demo orders must include some of the current day, by the database's date; LIKE on the
    // date plus '%' ignores the time.
    const HttpReply today = postSql(demo.url, "SELECT COUNT(*) AS c FROM mt_order WHERE date_created LIKE "
                                              "CONCAT(CURDATE(), '%')");
    EXPECT_NE(today.body, "[{\"c\":\"0\"}]");
}

} // namespace
