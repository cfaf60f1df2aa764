// The customer lookup without a display: its texts, the search pattern's quoting, what a take-over
// puts on the order (and when it is refused), and where the change question puts its groups.

#include "data/uTabelas.h"
#include "orderdesk/ConsultaClienteSql.h"
#include "registries/CustomersSql.h"

#include <gtest/gtest.h>

namespace {

// Opening applies no search pattern and joins no other table, so a customer without phone or
// address would be listed as well.
TEST(ConsultaClienteSql, OpeningListsEveryCustomerOfTheShopByName) {
    EXPECT_EQ(ClientQuerySql(42), "SELECT * FROM mt_client WHERE merchant_id = 42 ORDER BY name ASC;");
}

// Pins the text of the search, down to the spaces, and then uses it to check the registry's own
// search.
TEST(ConsultaClienteSql, SearchQuotesThePatternAndKeepsTheDefaultCustomer) {
    const QString sql = registries::CustomerLookupAllSql(7, QStringLiteral("D'Ávila"));
    // Every one of the six fields is compared with the quoted pattern, the quote doubled.
    EXPECT_EQ(sql.count(QStringLiteral("LIKE '%D''Ávila%'")), 6) << sql.toStdString();
    // The bracket after AND holds the six comparisons together. Without it the ORs between them
    // would let customers of other shops through.
    EXPECT_TRUE(sql.contains(QStringLiteral("mt_client.merchant_id = 7 AND   (mt_client.id LIKE")));
    // The default customer must stay findable in the order form, so none of the conditions that
    // leave out his rows may appear.
    EXPECT_FALSE(sql.contains(QStringLiteral("Consumidor")));
    EXPECT_FALSE(sql.contains(QStringLiteral("S/L")));
    // Grouping by the customer's id gives one row per customer, however many phones and addresses
    // are joined to him.
    EXPECT_TRUE(sql.endsWith(QStringLiteral(") GROUP BY mt_client.id ORDER BY mt_client.name ASC, "
                                            "mt_client_address.major DESC, mt_client_phone.major DESC")));
    // The registry's own search is the same with the default rows left out.
    const QString registro = registries::CustomerLookupSql(7, QStringLiteral("D'Ávila"));
    EXPECT_TRUE(registro.contains(QStringLiteral("NOT LIKE 'Consumidor'")));
    // The three exclusions are cut out as one piece and the rest has to equal the lookup's text. A
    // change made to only one of the two searches therefore fails here.
    QString semPadrao = registro;
    semPadrao.remove(QStringLiteral("AND    mt_client.name NOT LIKE 'Consumidor' "
                                    "AND    mt_client_phone.phone NOT LIKE 'S/T' "
                                    "AND    mt_client_address.address NOT LIKE 'S/L' "));
    EXPECT_EQ(semPadrao, sql);
}

// Tables as the lookup loads them: customers 10 and 20, addresses and phones of the customers given.
struct Tabelas {
    // The tables start with the columns of the real ones but without rows; the constructor fills
    // them.
    std::unique_ptr<MemTable> clientes = NovaTabela(QStringLiteral("mt_client"));
    std::unique_ptr<MemTable> enderecos = NovaTabela(QStringLiteral("mt_client_address"));
    std::unique_ptr<MemTable> telefones = NovaTabela(QStringLiteral("mt_client_phone"));

    // Both owners can be chosen freely, which lets a test build the moment when the customer has
    // changed but the details are still those of the previous one. Each owner gets two rows:
    // addresses 5 and 6, phones 7 and 8.
    Tabelas(int clienteDoEndereco, int clienteDoTelefone) {
        clientes->swapIn(PrepareRows(
            *clientes,
            QStringLiteral(
                R"([{"id":"10","name":"Ana","obs":"sem cebola"},{"id":"20","name":"Bruno","obs":""}])")));
        enderecos->swapIn(PrepareRows(
            *enderecos,
            QStringLiteral(
                R"([{"id":"5","client_id":"%1","district_id":"1","address":"Rua A, 1","district_name":"S/B","major":"s"},)"
                R"({"id":"6","client_id":"%1","district_id":"3","address":"Rua B, 2","district_name":"Centro","major":"n"}])")
                .arg(clienteDoEndereco)));
        telefones->swapIn(PrepareRows(
            *telefones, QStringLiteral(R"([{"id":"7","client_id":"%1","phone":"11911112222","major":"s"},)"
                                       R"({"id":"8","client_id":"%1","phone":"11933334444","major":"n"}])")
                            .arg(clienteDoTelefone)));
    }
};

// Addresses and phones are moved to their second row while the customers stay on the first. The
// expected ids 10, 6 and 8 can then only come from the current row of each table.
TEST(clientToTake, HandsTheCurrentCustomerAddressAndPhone) {
    Tabelas t(10, 10);
    t.enderecos->setCurrentRow(1);
    t.telefones->setCurrentRow(1);
    const auto r = clientToTake(*t.clientes, *t.enderecos, *t.telefones);
    // The result holds either the customer to take over or the text that explains the refusal, so
    // the kind is checked before the value is read.
    ASSERT_TRUE(std::holds_alternative<ChosenClient>(r));
    const ChosenClient& c = std::get<ChosenClient>(r);
    EXPECT_EQ(c.clientId, 10);
    EXPECT_EQ(c.addressId, 6);
    EXPECT_EQ(c.phoneId, 8);
    EXPECT_EQ(c.districtId, 3);
    EXPECT_EQ(c.districtName, "Centro");
    EXPECT_EQ(c.nome, "Ana");
    EXPECT_EQ(c.endereco, "Rua B, 2");
    EXPECT_EQ(c.telefone, "11933334444");
    EXPECT_EQ(c.obs, "sem cebola");
}

// Nothing is moved here, so the first address is current, with district 1 named S/B. It counts as
// a valid district at this point and does not cause a refusal.
TEST(clientToTake, KeepsThePlaceholderDistrictForTheOrderFormToReplace) {
    Tabelas t(10, 10);
    const ChosenClient c = std::get<ChosenClient>(clientToTake(*t.clientes, *t.enderecos, *t.telefones));
    EXPECT_EQ(c.districtName, "S/B");
    EXPECT_EQ(c.districtId, 1);
}

// A current customer and the owners of the loaded details, with the verdict expected for them.
struct RecusaCase {
    const char* name;
    int clienteAtual; // row of the customers table
    int clienteDoEndereco;
    int clienteDoTelefone;
    bool aceita;
};

void PrintTo(const RecusaCase& c, std::ostream* os) {
    *os << c.name;
}

class Recusa : public testing::TestWithParam<RecusaCase> {};

// Row 1 is customer 20. With addresses of customer 10 and phones of customer 20 the address does
// not belong to him, and the whole take-over is refused, not just the address.
TEST_P(Recusa, RowsOfAnotherCustomerAreNeverTakenOver) {
    const RecusaCase& k = GetParam();
    Tabelas t(k.clienteDoEndereco, k.clienteDoTelefone);
    t.clientes->setCurrentRow(k.clienteAtual);
    const auto r = clientToTake(*t.clientes, *t.enderecos, *t.telefones);
    EXPECT_EQ(std::holds_alternative<ChosenClient>(r), k.aceita);
    if (!k.aceita) {
        EXPECT_EQ(std::get<QString>(r), kNoPhoneOrAddress);
    }
}

// One wrong owner is enough for a refusal, whichever table it is in; only 20 and 20 is accepted
// for customer 20.
INSTANTIATE_TEST_SUITE_P(ConsultaCliente, Recusa,
                         testing::Values(RecusaCase{"own_rows", 1, 20, 20, true},
                                         RecusaCase{"address_of_previous", 1, 10, 20, false},
                                         RecusaCase{"phone_of_previous", 1, 20, 10, false},
                                         RecusaCase{"both_of_previous", 1, 10, 10, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The phones are emptied first while customer and address still match, so a missing phone alone
// must refuse. Then the customers are emptied too, and the answer must again be a text and not a
// customer built from no row.
TEST(clientToTake, EmptyDetailsAreRefused) {
    Tabelas t(10, 10);
    t.telefones->clear();
    EXPECT_TRUE(std::holds_alternative<QString>(clientToTake(*t.clientes, *t.enderecos, *t.telefones)));
    t.clientes->clear();
    EXPECT_TRUE(std::holds_alternative<QString>(clientToTake(*t.clientes, *t.enderecos, *t.telefones)));
}

} // namespace
