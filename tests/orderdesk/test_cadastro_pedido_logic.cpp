// The order form's logic without a display: the texts of its openings and of the product list, a
// panel row read into the order the form opens with, and the small readings of stored values.

#include "../data/CaseName.h"
#include "data/uTabelas.h"
#include "orderdesk/CadastroPedidoSql.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The statements are compared as literal text, run against no database, so even the runs of spaces
// inside them count: a change of spacing in a builder breaks these checks just as a changed
// condition does.
TEST(CadastroPedidoSql, OpeningAndProductTexts) {
    // The three tables are joined by plain equality, so the default customer comes back only when
    // it has both a phone and an address row. The LIKE patterns carry no wildcard, so each asks
    // for the whole stored value.
    EXPECT_EQ(DefaultClientSql(7),
              "SELECT DISTINCT mt_client.id AS client_id, mt_client_phone.id AS client_phone_id, "
              "mt_client_address.id AS client_address_id FROM mt_client, mt_client_phone, mt_client_address "
              "WHERE mt_client.id = mt_client_address.client_id AND mt_client.id = mt_client_phone.client_id "
              "AND mt_client.merchant_id = 7 AND mt_client.name LIKE 'Consumidor' "
              "AND mt_client_phone.phone LIKE 'S/T' AND mt_client_address.address LIKE 'S/L'");
    EXPECT_EQ(OrderCartSql(42), "SELECT * FROM mt_cart WHERE order_id = 42 ORDER BY id ASC;");
    EXPECT_EQ(PaymentEntrySql(7), "SELECT * FROM mt_payment WHERE active = 'Sim' AND merchant_id = 7 ORDER BY id ASC;");
    const QString lista = ProductListSql(7, false);
    EXPECT_TRUE(lista.startsWith("SELECT DISTINCT mt_product.id AS id, mt_product.name AS name, "));
    // ORDER BY goes by column position, 2 being the product name, so a column added or moved near
    // the front of the SELECT changes the sort without any error.
    EXPECT_TRUE(lista.endsWith("AND mt_category.merchant_id = 7 AND     mt_product.merchant_id = 7 ORDER BY 2 ASC, 6 ASC"))
        << lista.toStdString();
    // With the flag true, the stock condition has to land before ORDER BY; the rest of the ending
    // is the same as with false.
    EXPECT_TRUE(ProductListSql(7, true).endsWith("AND     mt_product.merchant_id = 7 AND mt_product.qtd > 0 ORDER BY 2 ASC, 6 ASC"));
    // The search has no DISTINCT, and a quote typed stays inside its text.
    const QString busca = ProductSearchSql(7, QStringLiteral("d'água"), true);
    EXPECT_TRUE(busca.startsWith("SELECT mt_product.id AS id, mt_category.id AS category_id, "));
    // One typed term feeds three LIKEs, its quote doubled in each. The parentheses around the ORs
    // matter: AND binds tighter, so without them the merchant and stock conditions would each hold
    // for just one of the alternatives.
    EXPECT_TRUE(busca.endsWith("AND    (mt_product.id LIKE '%d''água%' OR      mt_category.name LIKE '%d''água%' "
                               "OR      mt_product.name LIKE '%d''água%') AND mt_product.qtd > 0 ORDER BY 2 ASC, 6 ASC"))
        << busca.toStdString();
}

struct TipoCase {
    const char* name;
    QString tipoSaida;
    DeliveryType tipo;
};

class TipoSaidaTest : public ::testing::TestWithParam<TipoCase> {};

TEST_P(TipoSaidaTest, StoredTypeChoosesTheRadioButton) {
    EXPECT_EQ(DeliveryTypeOf(GetParam().tipoSaida), GetParam().tipo);
}

// Case is ignored for delivery and pick-up, and Table is the fallback: an unknown text such as
// "Balcão", or an empty one, gives Table and no error.
INSTANTIATE_TEST_SUITE_P(Cases, TipoSaidaTest,
                         ::testing::Values(TipoCase{"entrega", "Entrega", DeliveryType::Delivery},
                                           TipoCase{"upper", "ENTREGA", DeliveryType::Delivery},
                                           TipoCase{"retirada", "retirada", DeliveryType::PickUp},
                                           TipoCase{"mesa", "Mesa", DeliveryType::Table},
                                           TipoCase{"anything_else", "Balcão", DeliveryType::Table},
                                           TipoCase{"empty", "", DeliveryType::Table}));

struct MesaCase {
    const char* name;
    QString numMesa;
    // Zero-based position of the item, or -1 when the stored text selects none.
    int index;
};

class MesaTest : public ::testing::TestWithParam<MesaCase> {};

TEST_P(MesaTest, StoredTableSelectsItsItem) {
    EXPECT_EQ(TableIndexOf(GetParam().numMesa), GetParam().index);
}

// The text is read as a number and lowered by one, so "003" gives 2 and the padding is harmless.
// Tables 1 to 10 map to 0 to 9; "0", "11", empty text and letters all give -1.
INSTANTIATE_TEST_SUITE_P(Cases, MesaTest,
                         ::testing::Values(MesaCase{"one", "1", 0}, MesaCase{"padded", "003", 2},
                                           MesaCase{"ten", "010", 9}, MesaCase{"eleven", "11", -1},
                                           MesaCase{"zero", "0", -1}, MesaCase{"empty", "", -1},
                                           MesaCase{"letters", "A1", -1}));

// Row order is part of the fixture: the tests expect row positions 0 to 3, not the ids 3 to 6. Two
// names begin with "Centro" and a third differs from them in case, so both first-match and case
// rules show up.
std::unique_ptr<MemTable> Bairros() {
    auto t = NovaTabela(QStringLiteral("mt_district"));
    const std::pair<int, const char*> linhas[] = {{3, "Centro"}, {4, "Centro Histórico"}, {5, "centro velho"}, {6, "Jardim"}};
    for (const auto& [id, nome] : linhas) {
        const int r = t->appendRow();
        t->setValue(r, QStringLiteral("id"), id);
        // The accented name is stored as UTF-8 bytes in a char array, so it is decoded explicitly.
        t->setValue(r, QStringLiteral("name"), QString::fromUtf8(nome));
        t->setValue(r, QStringLiteral("tax"), 4.5);
    }
    return t;
}

TEST(DistrictRowFor, FirstWhoseNameBeginsWithTheStoredOneCaseCounting) {
    const auto t = Bairros();
    // Rows 0 and 1 both begin with "Centro"; the earlier one wins, and the result is its position,
    // not its id 3.
    EXPECT_EQ(DistrictRowFor(*t, QStringLiteral("Centro")), 0);
    EXPECT_EQ(DistrictRowFor(*t, QStringLiteral("Centro H")), 1);
    // The capitalised rows 0 and 1 are passed over, leaving "centro velho" at row 2.
    EXPECT_EQ(DistrictRowFor(*t, QStringLiteral("centro")), 2);
    EXPECT_EQ(DistrictRowFor(*t, QStringLiteral("Jd")), -1);
    // An empty text is a prefix of every name, so a bare prefix test would pick row 0; no stored
    // district must give -1 instead.
    EXPECT_EQ(DistrictRowFor(*t, QString()), -1);
}

// A panel row and its cart, as the data server lists them, read into the order the form edits.
TEST(OrderFromStored, PanelRowAndCartBecomeTheOrder) {
    auto pedidos = NovaTabela(QStringLiteral("mt_order"));
    pedidos->swapIn(PrepareRows(
        *pedidos,
        QStringLiteral(R"([{"id":"77","client_id":"9","client_address_id":"21","client_phone_id":"31",
        "client_name":"Ana","client_address":"Rua A, 1","client_district_id":"3","client_phone":"11987654321",
        "payment_id":"1","payment_name":"Dinheiro","status":"Em preparo","tipo_saida":"Mesa",
        "desconto":"1.50","acrescimo":"0.25","pago":"50.00","troco":"10.75","subtotal":"40.00",
        "valor_total":"38.75","qty_items":"2","delivery_fee":"5.00","imp_cliente":"Ana da Mesa",
        "imp_endereco":"","imp_bairro":"Centro","imp_obs":"sem cebola","imp_telefone":"",
        "imp_num_mesa":"004"}])")));
    // Asserted, not just expected, because row 0 is read right after and must exist.
    ASSERT_EQ(pedidos->recordCount(), 1);
    auto carrinho = NovaTabela(QStringLiteral("mt_cart"));
    carrinho->swapIn(PrepareRows(
        *carrinho, QStringLiteral(R"([{"id":"501","order_id":"77","product_id":"8","descricao_produto":"Pizza",
        "valor_unit":"12.99","qtd":"1.235","total":"16.04"},
        {"id":"502","order_id":"77","product_id":"9","descricao_produto":"Suco","valor_unit":"12.00",
        "qtd":"2","total":"24.00"}])")));

    const PanelOrder row = PanelOrderAt(*pedidos, 0);
    // The district id and name are handed in by the caller, next to the row and its cart.
    const Order o = OrderFromStored(row, *carrinho, 3, QStringLiteral("Centro"));
    EXPECT_EQ(o.id, 77);
    EXPECT_EQ(o.status, "Em preparo");
    EXPECT_EQ(o.deliveryType, DeliveryType::Table);
    // The table keeps its stored text, padding included; turning "004" into a list position is
    // left to TableIndexOf.
    EXPECT_EQ(o.table, "004");
    // Comes from imp_cliente, the name on this order, and not from client_name, which holds "Ana".
    EXPECT_EQ(o.nameOnOrder, "Ana da Mesa");
    EXPECT_EQ(o.notes, "sem cebola");
    EXPECT_EQ(o.districtId, 3);
    EXPECT_EQ(o.customer.clientId, 9);
    EXPECT_EQ(o.customer.clientAddressId, 21);
    EXPECT_EQ(o.customer.clientPhoneId, 31);
    EXPECT_EQ(o.customer.districtId, 3);
    EXPECT_TRUE(o.customer.isReal());
    EXPECT_EQ(o.payment.paymentId, 1);
    EXPECT_EQ(o.payment.discount.cents(), 150);
    EXPECT_EQ(o.payment.surcharge.cents(), 25);
    EXPECT_EQ(o.payment.paid.cents(), 5000);
    EXPECT_EQ(o.payment.change.cents(), 1075);
    EXPECT_EQ(o.deliveryFee.cents(), 500);
    ASSERT_EQ(o.lines.size(), 2u);
    EXPECT_EQ(o.lines[0].id, 501);
    // The line keeps its cart id, while item is a running number from 1 in cart order; lastItem
    // ends on the highest one given.
    EXPECT_EQ(o.lines[0].item, 1);
    // Quantities are held in thousandths, so "1.235" becomes 1235 with no rounding.
    EXPECT_EQ(o.lines[0].quantity.thousandths(), 1235);
    EXPECT_EQ(o.lines[0].total.cents(), 1604); // as stored
    EXPECT_EQ(o.lines[1].item, 2);
    EXPECT_EQ(o.lastItem, 2);
    // Summed from the lines, 1604 + 2400 = 4004, and not taken from the row, whose stored subtotal
    // is "40.00".
    EXPECT_EQ(o.subtotal().cents(), 4004);
    EXPECT_EQ(o.effectiveDeliveryFee().cents(), 0); // a table order pays no fee
    // Filling in the stored lines does not count as a change to the cart.
    EXPECT_FALSE(o.cartModified);
}

// What the order changes of its customer's record, and when the question is asked.
TEST(ClientDifferencesOf, EachDetailAgainstTheRecordAndOnlyForARealCustomer) {
    Order o;
    ChosenClient c;
    c.clientId = 4;
    c.addressId = 5;
    c.phoneId = 6;
    c.nome = QStringLiteral("Ana");
    c.endereco = QStringLiteral("Rua A, 1");
    c.telefone = QStringLiteral("11911112222");
    // The order's own fields below are then set to the same values and district 3, giving a
    // baseline with no difference; every case departs from it by its own edit.
    TakeClient(o, c, 3);
    o.nameOnOrder = c.nome;
    o.address = c.endereco;
    o.phoneDigits = c.telefone;
    o.districtId = 3;
    struct Caso {
        const char* name;
        std::function<void(Order&)> muda;
        // The first three are the differences expected, the last whether the question is asked.
        // They are separate because a difference can exist without a question.
        bool nome, telefone, endereco, pergunta;
    };
    const Caso casos[] = {
        {"nothing_differs", [](Order&) {}, false, false, false, false},
        {"name", [](Order& x) { x.nameOnOrder = QStringLiteral("Ana Lima"); }, true, false, false, true},
        {"phone", [](Order& x) { x.phoneDigits = QStringLiteral("11933334444"); }, false, true, false, true},
        {"address_text", [](Order& x) { x.address = QStringLiteral("Rua B, 2"); }, false, false, true, true},
        {"district", [](Order& x) { x.districtId = 8; }, false, false, true, true},
        // A pick-up has no address: a different one (or district) is no question, the phone is.
        {"pickup_address_not_asked",
         [](Order& x) {
             // Address and district both differ from the record here, yet endereco stays false:
             // the order type already suppresses it in ClientDifferencesOf, before ShouldAskClient
             // is reached.
             x.deliveryType = DeliveryType::PickUp;
             x.address = QStringLiteral("Rua B, 2");
             x.districtId = 8;
         },
         false, false, false, false},
        {"pickup_phone_asked",
         [](Order& x) {
             x.deliveryType = DeliveryType::PickUp;
             x.address = QString();
             x.phoneDigits = QStringLiteral("11933334444");
         },
         false, true, false, true},
        {"table_phone_and_address_not_asked",
         [](Order& x) {
             // Emptied phone and address on a table order must not read as edits, or the
             // customer's record could be offered blank values.
             x.deliveryType = DeliveryType::Table;
             x.phoneDigits = QString();
             x.address = QString();
         },
         false, false, false, false},
        {"table_never_asks",
         [](Order& x) {
             // The name still counts as a difference here; it is ShouldAskClient that turns the
             // question down because of the order type.
             x.nameOnOrder = QStringLiteral("Mesa 3");
             x.deliveryType = DeliveryType::Table;
         },
         true, false, false, false},
        {"default_customer_never_differs",
         [](Order& x) {
             x.customer = OrderCustomer{};
             x.nameOnOrder = QStringLiteral("Zé");
         },
         false, false, false, false},
        {"half_default_customer_is_not_real",
         [](Order& x) {
             // The ids 4, 5 and 6 stay in place, yet the default phone alone is enough for no
             // difference to be reported.
             x.customer.phone = kDefaultClientPhone;
             x.nameOnOrder = QStringLiteral("Zé");
         },
         false, false, false, false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.name);
        // Each case edits its own copy, so no change leaks into the next.
        Order x = o;
        k.muda(x);
        const ClientDifferences d = ClientDifferencesOf(x);
        EXPECT_EQ(d.nome, k.nome);
        EXPECT_EQ(d.telefone, k.telefone);
        EXPECT_EQ(d.endereco, k.endereco);
        EXPECT_EQ(ShouldAskClient(x, d), k.pergunta);
    }
    // Answer 1 means Update and 2 means Add, given in the order name, phone, address; an answer
    // left at its default changes nothing.
    const CustomerChanges m = ClientChangesFrom(ClientAnswers{1, 2, 1});
    EXPECT_EQ(m.name, CustomerChange::Update);
    EXPECT_EQ(m.phone, CustomerChange::Add);
    EXPECT_EQ(m.address, CustomerChange::Update);
    EXPECT_EQ(ClientChangesFrom(ClientAnswers{}).phone, CustomerChange::Leave);
}

TEST(PhoneDigitsOf, MaskCharactersGoTheRestStays) {
    EXPECT_EQ(PhoneDigitsOf(QStringLiteral("(11) 98765-4321")), "11987654321");
    // Letters and the slash survive, so the default customer's phone text, the one
    // DefaultClientSql searches for, passes through whole. Keeping digits alone would empty it.
    EXPECT_EQ(PhoneDigitsOf(QStringLiteral("S/T")), "S/T");
    EXPECT_EQ(PhoneDigitsOf(QString()), "");
}

TEST(MoneyLabel, RealsWithBrazilianSeparators) {
    // 123456 cents split into 1234 reais and 56 cents, with a point for thousands and a comma for
    // decimals; zero still shows both decimals.
    EXPECT_EQ(MoneyLabel(Money::fromCents(123456)), "R$ 1.234,56");
    EXPECT_EQ(MoneyLabel(Money()), "R$ 0,00");
}

} // namespace
