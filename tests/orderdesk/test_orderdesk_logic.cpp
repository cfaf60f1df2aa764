// The orders panel's rules without a display: the listing text for the filter combinations, the
// countdown, the status colours, the status dialog's preselection and band colours.

#include "orderdesk/OrdersPanelRules.h"
#include "orderdesk/PedidosSql.h"

#include <gtest/gtest.h>

namespace {

// A fixed moment keeps the expected texts the same on any day. Hour, minute and second all have
// one digit, so the leading zeros in '09:05:07' are tested too.
const QDateTime kAgora(QDate(2026, 12, 16), QTime(9, 5, 7));

// A filter and the exact SQL it has to add. Comparing the whole tail also catches a condition too
// many or in the wrong place.
struct ListagemCase {
    const char* name;
    OrderFilter filtro;
    QString tail; // everything the listing appends after its fixed head
    // Only the cases about the limits of a day set their own moment.
    QDateTime agora = kAgora;
};

void PrintTo(const ListagemCase& c, std::ostream* os) {
    *os << c.name;
}

// Starts from the default filter and lets the case change what it is about, so a case shows only
// its difference from the defaults.
OrderFilter Filtro(std::function<void(OrderFilter&)> ajusta) {
    OrderFilter f;
    ajusta(f);
    return f;
}

// Six patterns serve the seven statuses: '%CANCELADO%' also matches an order cancelled by the
// customer, because the text may continue after the word.
const QString kTodosStatus =
    QStringLiteral("AND (mt_order.status LIKE '%PENDENTE%' OR mt_order.status LIKE '%EM PREPARO%' OR "
                   "mt_order.status LIKE '%PRONTO%' OR mt_order.status LIKE '%SAIU PARA ENTREGA%' OR "
                   "mt_order.status LIKE '%ENTREGUE%' OR mt_order.status LIKE '%CANCELADO%') ORDER BY "
                   "mt_order.id DESC");
// The day runs from midnight up to, but not including, the next midnight. No order of the last
// second is lost and none is counted on two days.
const QString kHoje = QStringLiteral(
    "AND mt_order.date_created >= '2026-12-16 00:00:00' AND mt_order.date_created < '2026-12-17 00:00:00' ");

class Listagem : public testing::TestWithParam<ListagemCase> {};

TEST_P(Listagem, AppendsEachFilterInItsOrder) {
    const ListagemCase& c = GetParam();
    const QString sql = OrderListSql(c.filtro, 42, c.agora);
    const QString head = OrderListHeadSql(42);
    // The head has to match before its length can be used to cut it off; the rest of the text is
    // then the tail.
    ASSERT_TRUE(sql.startsWith(head));
    EXPECT_EQ(sql.mid(head.size()), c.tail);
}

// The tail has a fixed order: district, payment, attendant, type, period, status, then the
// sorting. On 31 December 2026 the upper limit must be 2027-01-01, and on 29 February 2028 it must
// be 2028-03-01, so the next day has to come from the calendar.
INSTANTIATE_TEST_SUITE_P(
    Filtros, Listagem,
    testing::Values(
        ListagemCase{"defaults", OrderFilter{}, kHoje + kTodosStatus},
        ListagemCase{"every_box_cleared_still_lists_pending", Filtro([](OrderFilter& f) {
                         // These five are all the boxes switched off here, and the pending orders
                         // are still asked for. The condition on the status therefore never
                         // becomes an empty bracket.
                         f.emPreparo = f.pronto = f.saiuEntrega = f.entregue = f.cancelado = false;
                     }),
                     kHoje + "AND (mt_order.status LIKE '%PENDENTE%') ORDER BY mt_order.id DESC"},
        ListagemCase{"some_boxes", Filtro([](OrderFilter& f) { f.emPreparo = f.entregue = false; }),
                     kHoje + "AND (mt_order.status LIKE '%PENDENTE%' OR mt_order.status LIKE '%PRONTO%' OR "
                             "mt_order.status LIKE '%SAIU PARA ENTREGA%' OR mt_order.status LIKE "
                             "'%CANCELADO%') ORDER BY mt_order.id DESC"},
        ListagemCase{
            "today_ends_at_the_next_year", OrderFilter{},
            QStringLiteral("AND mt_order.date_created >= '2026-12-31 00:00:00' AND mt_order.date_created < "
                           "'2027-01-01 00:00:00' ") +
                kTodosStatus,
            QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))},
        ListagemCase{
            "today_holds_the_29th_of_february", OrderFilter{},
            QStringLiteral("AND mt_order.date_created >= '2028-02-29 00:00:00' AND mt_order.date_created < "
                           "'2028-03-01 00:00:00' ") +
                kTodosStatus,
            QDateTime(QDate(2028, 2, 29), QTime(0, 0, 0))},
        ListagemCase{"last_12h_by_the_workstation_clock",
                     Filtro([](OrderFilter& f) { f.periodo = OrderPeriod::Last12h; }),
                     "AND mt_order.date_created >= DATE_SUB('2026-12-16 09:05:07', INTERVAL 12 HOUR) " +
                         kTodosStatus},
        ListagemCase{"last_24h", Filtro([](OrderFilter& f) { f.periodo = OrderPeriod::Last24h; }),
                     "AND mt_order.date_created >= DATE_SUB('2026-12-16 09:05:07', INTERVAL 24 HOUR) " +
                         kTodosStatus},
        ListagemCase{"type_table", Filtro([](OrderFilter& f) { f.tipo = DeliveryTypeFilter::Table; }),
                     "AND mt_order.tipo_saida LIKE 'Mesa' " + kHoje + kTodosStatus},
        ListagemCase{"names_with_quotes_in_every_list", Filtro([](OrderFilter& f) {
                         // Each quote inside a value is doubled. For the payment this ends in
                         // three quotes: two stand for the one after débito and the third closes
                         // the SQL string.
                         f.bairro = QStringLiteral("Olho d'Água");
                         f.pagamento = QStringLiteral("Cartão 'débito'");
                         f.atendente = QStringLiteral("D'Ávila");
                         f.tipo = DeliveryTypeFilter::Delivery;
                     }),
                     QStringLiteral("AND mt_delivery_info.district_name LIKE 'Olho d''Água' "
                                    "AND mt_payment.name LIKE 'Cartão ''débito''' "
                                    "AND mt_order.input_type LIKE 'D''Ávila' "
                                    "AND mt_order.tipo_saida LIKE 'Entrega' ") +
                         kHoje + kTodosStatus}),
    [](const auto& info) { return std::string(info.param.name); });

// This plain suite can share its name with the fixture above, because the parameterised tests run
// under the name Filtros/Listagem.
TEST(Listagem, HeadListsTheThirtyColumnsAndEndsWithTheMerchant) {
    const QString head = OrderListHeadSql(42);
    // STRAIGHT_JOIN makes MySQL join the tables in the order they are written, so the place of
    // mt_order right after FROM is part of the behaviour and not a matter of style.
    EXPECT_TRUE(head.startsWith("SELECT DISTINCT STRAIGHT_JOIN mt_order.id AS id, mt_client.id AS client_id, "));
    EXPECT_TRUE(head.contains(" FROM mt_order, ")) << "the orders lead the joins";
    EXPECT_EQ(head.count(QStringLiteral(" AS ")), 30);
    // The customer's id is selected twice under the same name, and both count towards the thirty
    // columns.
    EXPECT_EQ(head.count(QStringLiteral("mt_client.id AS client_id")), 2);
    // The head ends with a space after the merchant, because the conditions are appended directly,
    // starting with AND. Only the main address and phone are joined, which keeps an order from
    // being repeated for each of the customer's others.
    EXPECT_TRUE(head.endsWith("AND mt_client_address.major LIKE 's' AND mt_client_phone.major LIKE 's' AND "
                              "mt_merchant.id = 42 "));
}

TEST(Listagem, OpeningAndStatusTexts) {
    // The opening takes the orders of today in any status, so no status condition stands between
    // the period and the sorting.
    EXPECT_EQ(OrderOpeningSql(7, kAgora),
              OrderListHeadSql(7) + kHoje + "ORDER BY mt_order.id DESC;");
    EXPECT_EQ(PanelPaymentsSql(7), "SELECT * FROM mt_payment WHERE merchant_id = 7 AND active LIKE 'Sim' ORDER BY id");
    EXPECT_EQ(PanelDistrictsSql(7),
              "SELECT * FROM mt_district WHERE merchant_id = 7 AND name NOT LIKE 'S/B' ORDER BY id ASC");
    EXPECT_EQ(OrderStatusUpdateSql(15, QStringLiteral("Saiu para entrega")),
              "UPDATE mt_order SET status = 'Saiu para entrega' WHERE id = 15");
    // A status is quoted like any other text, although the usual ones contain no quote.
    EXPECT_EQ(OrderStatusUpdateSql(15, QStringLiteral("it's")), "UPDATE mt_order SET status = 'it''s' WHERE id = 15");
}

// ---- countdown ----

TEST(Contagem, CountsDownSearchesEveryFifteenTicksAndNeverShowsFifteenAgain) {
    // Drives the countdown by hand through a full round, a search and a pause, without a timer.
    // tick returns true only when a search is due.
    SearchCountdown c;
    EXPECT_EQ(c.caption(), "Nova busca em 15");
    EXPECT_FALSE(c.tick()); // not running before the panel is shown
    EXPECT_EQ(c.caption(), "Nova busca em 15");
    c.resume();
    QStringList captions;
    // Fourteen ticks lead from 14 down to 1 and none of them may ask for a search.
    for (int i = 0; i < 14; ++i) {
        EXPECT_FALSE(c.tick()) << i;
        captions << c.caption();
    }
    EXPECT_EQ(captions.first(), "Nova busca em 14");
    EXPECT_EQ(captions.last(), "Nova busca em 1");
    EXPECT_TRUE(c.tick()); // the fifteenth tick searches
    EXPECT_EQ(c.caption(), "Buscando...");
    // The counter is already back at 15 while the caption says that the search is running, so the
    // number 15 is not shown again.
    EXPECT_EQ(c.tag(), 15);
    EXPECT_FALSE(c.isRunning());
    EXPECT_FALSE(c.tick()); // stopped while the search runs
    EXPECT_EQ(c.caption(), "Buscando...");
    // Starts the countdown again. The next tick goes from 15 to 14 at once, which is why the
    // caption continues with 14.
    c.searchDone();
    EXPECT_FALSE(c.tick());
    EXPECT_EQ(c.caption(), "Nova busca em 14");
    // Stopped while an order form is open, then on again where it was.
    c.stop();
    EXPECT_FALSE(c.tick());
    // A stopped countdown keeps its value: it stays at 14 and continues with 13, so a pause does
    // not restart the fifteen ticks.
    EXPECT_EQ(c.tag(), 14);
    c.resume();
    EXPECT_FALSE(c.tick());
    EXPECT_EQ(c.caption(), "Nova busca em 13");
}

// ---- colours ----

struct CorCase {
    const char* status;
    QColor cor; // invalid: the grid's own
};

TEST(Cores, GridColourByTheUpperCasedStatus) {
    // Upper or lower case makes no difference, but the rest of the text does: "Em preparo " with a
    // space at the end gets no colour, as does an unknown or empty status.
    const CorCase casos[] = {
        {"Pendente", QColor(128, 128, 128)},   {"PENDENTE", QColor(128, 128, 128)},
        {"Em preparo", QColor(168, 133, 26)},  {"EM PREPARO", QColor(168, 133, 26)},
        {"Pronto", QColor(0, 196, 0)},         {"Saiu para entrega", QColor(0, 128, 255)},
        {"Entregue", QColor(0, 128, 0)},       {"Cancelado", QColor(255, 0, 0)},
        {"Cancelado pelo cliente", QColor(255, 0, 0)}, {"Em preparo ", QColor()},
        {"Aguardando", QColor()},              {"", QColor()},
    };
    // An invalid colour equals another invalid one, so the same comparison also covers the
    // statuses that leave the grid's own colour.
    for (const CorCase& c : casos)
        EXPECT_EQ(statusGridColor(QString::fromUtf8(c.status)), c.cor) << c.status;
}

TEST(Cores, FormBandByTheExactStatusText) {
    // The result is optional, and these lines read it directly because the four constants are
    // statuses with a band of their own.
    EXPECT_EQ(statusBandColors(kStatusEmPreparo)->faixa, QColor(255, 255, 0));
    EXPECT_EQ(statusBandColors(kStatusEmPreparo)->texto, QColor(126, 130, 11));
    EXPECT_EQ(statusBandColors(kStatusCanceladoPeloCliente)->texto, QColor(108, 0, 0));
    EXPECT_EQ(statusBandColors(kStatusPendente)->texto, QColor(58, 58, 58));
    // Another case colours the grid but leaves the band as it is.
    EXPECT_FALSE(statusBandColors(QStringLiteral("EM PREPARO")).has_value());
    EXPECT_TRUE(statusGridColor(QStringLiteral("EM PREPARO")).isValid());
}

// The status dialog ignores case as the grid does, so an order stored as "PENDENTE" still finds
// its option.
TEST(StatusDialogo, PreselectsByTheUpperCasedStatus) {
    EXPECT_EQ(preselectedDialogStatus("PENDENTE"), kStatusPendente);
    EXPECT_EQ(preselectedDialogStatus("em preparo"), kStatusEmPreparo);
    EXPECT_EQ(preselectedDialogStatus("Saiu para entrega"), kStatusSaiuParaEntrega);
    EXPECT_EQ(preselectedDialogStatus("cancelado"), kStatusCancelado);
    EXPECT_EQ(preselectedDialogStatus("Cancelado pelo cliente"), kStatusCanceladoPeloCliente);
    // A text that is not recognised falls through to the cancellation by the customer; the dialog
    // thus opens with an option chosen for any status.
    EXPECT_EQ(preselectedDialogStatus("qualquer coisa"), kStatusCanceladoPeloCliente);
    EXPECT_EQ(OrderStatuses().size(), 7);
}

} // namespace
