// The registries' SQL texts and rules, without widgets and without a server.

#include "registries/CategoriesSql.h"
#include "registries/CustomersSql.h"
#include "registries/DistrictsSql.h"
#include "registries/PaymentsSql.h"
#include "registries/ProductsSql.h"
#include "registries/RegistryRules.h"

#include <gtest/gtest.h>

#include <functional>

using namespace registries;

namespace {

// Pins the exact SQL text that the registry builders return and the results of the rules beside
// them, with no database involved. The cases sit in tables: a small struct holds the input and the
// expected result, a fixture's single test body compares them, and each instantiation supplies the
// rows. The SQL builders of every registry share one such fixture, so a new statement needs only a
// new row. Smaller tables then cover quoting, number reading, validation and payment protection,
// and the last tests drive the phone and address lists through sequences of add, load, replace and
// remove. No test changes state that another one reads.
struct SqlCase {
    const char* name;
    std::function<QString()> build;
    QString expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as the struct. Without it, a failing case would be printed as raw bytes instead of by
// its name.
void PrintTo(const SqlCase& c, std::ostream* os) {
    *os << c.name;
}

// Empty because a case carries everything it needs. Several instantiations feed this one suite,
// and their prefixes keep test names apart: "listing" and "delete" can occur under both Districts
// and Categories. Inside one instantiation a name must be unique and made of letters, digits and
// underscores, or GoogleTest rejects it.
class RegistrySqlTexts : public ::testing::TestWithParam<SqlCase> {};

TEST_P(RegistrySqlTexts, BuildsTheTextExactly) {
    // The builder runs here, inside the test, and not when the table is set up. The comparison is
    // character by character, so tabs, runs of spaces and a final semicolon count too. Converting
    // to std::string lets a failure show readable text.
    EXPECT_EQ(GetParam().build().toStdString(), GetParam().expected.toStdString());
}

// Common start of the customer list and the customer search, for merchant 7. It ends in a space
// because the next clause is appended directly. The joins demand a matching phone, address and
// district, so a client lacking one of them yields no row, and the three NOT LIKE conditions drop
// the placeholder entries.
const QString kClienteCabeca = QStringLiteral(
    "SELECT mt_client.id AS id,        mt_client.name AS name,        mt_client.obs AS obs,        "
    "mt_client_address.id AS address_id,        mt_client_phone.id AS phone_id,        mt_client_phone.phone "
    "AS phone,        mt_client_address.address AS address,        mt_district.name AS district FROM   "
    "mt_client, mt_client_address, mt_client_phone, mt_district WHERE  mt_client.id = "
    "mt_client_address.client_id AND    mt_client.id = mt_client_phone.client_id AND    "
    "mt_client_address.district_id = mt_district.id AND    mt_client.merchant_id = 7 "
    "AND    mt_client.name NOT LIKE 'Consumidor' AND    mt_client_phone.phone NOT LIKE 'S/T' "
    "AND    mt_client_address.address NOT LIKE 'S/L' ");
// Sorting "major" downwards puts 's' before 'n', so the main address and phone come first. Both
// customer queries place this after their GROUP BY.
const QString kClienteOrdem =
    QStringLiteral("ORDER BY mt_client.name ASC, mt_client_address.major DESC, mt_client_phone.major DESC");

// The product queries sort by column position, "ORDER BY 9 DESC, 3, 2", so the order of this
// select list matters: 9 is active, 3 is category_id and 2 is command. A column added ahead of one
// of these would silently change the sorting. Descending on active puts 'Sim' before 'Não'.
const QString kProdutoCabeca = QStringLiteral(
    "SELECT       mt_product.id AS id,       mt_product.command AS command,       mt_category.id AS "
    "category_id,       mt_category.name AS category_name,       mt_product.name AS name,       "
    "mt_product.value AS value,       mt_product.qtd AS qtd,       mt_product.detail AS detail,       "
    "mt_product.active AS active,       mt_product.type_unit,       mt_product.merchant_id FROM\tmt_product, "
    "mt_category WHERE\tmt_category.id = mt_product.category_id AND mt_category.merchant_id = 7 AND "
    "mt_product.merchant_id = 7 ");

// Sample product whose values exercise the conversions: the code "012" must come out as the number
// 12, the apostrophe in the name must be doubled, and 12.5 and 1.5 must be written with a decimal
// point. It carries no product id or merchant, which the builders take as separate arguments.
ProductData Pizza() {
    ProductData p;
    p.codigo = QStringLiteral("012");
    p.nome = QStringLiteral("Pizza d'água");
    p.detalhes = QStringLiteral("grande");
    p.valor = 12.5;
    p.status = QStringLiteral("Sim");
    p.categoriaId = 4;
    p.qtd = 1.5;
    p.tipo = QStringLiteral("KG");
    return p;
}

// The listing leaves out the placeholder district 'S/B', while the search has no such condition.
// An empty search still produces LIKE '%%', which matches any name that is not null. The reload
// after a status change sorts by name straight after active, without the command column that the
// other two queries use.
INSTANTIATE_TEST_SUITE_P(
    Districts, RegistrySqlTexts,
    ::testing::Values(
        SqlCase{
            "listing", [] { return DistrictListingSql(7); },
            "SELECT * FROM\tmt_district WHERE merchant_id = 7 AND name NOT LIKE 'S/B' ORDER BY active DESC, "
            "command, name"},
        SqlCase{"search_quotes_the_text", [] { return DistrictLookupSql(7, QStringLiteral("D'Ávila")); },
                "SELECT * FROM\tmt_district WHERE name LIKE '%D''Ávila%' AND merchant_id = 7 ORDER BY active "
                "DESC, "
                "command, name"},
        SqlCase{"search_empty", [] { return DistrictLookupSql(7, QString()); },
                "SELECT * FROM\tmt_district WHERE name LIKE '%%' AND merchant_id = 7 ORDER BY active DESC, "
                "command, "
                "name"},
        SqlCase{
            "status_reload", [] { return DistrictStatusReloadSql(7, QStringLiteral("Cen")); },
            "SELECT * FROM\tmt_district WHERE name LIKE '%Cen%' AND merchant_id = 7 ORDER BY active DESC, "
            "name ASC"},
        SqlCase{"delete", [] { return DistrictDeleteSql(31); }, "DELETE FROM mt_district WHERE id = 31"},
        SqlCase{"status", [] { return DistrictStatusSql(31, kNao); },
                "UPDATE mt_district SET active = 'Não' WHERE id = 31"},
        SqlCase{"insert_fee_with_thousands",
                [] {
                    // Two conversions in one row: the empty code becomes 0, and the fee "1.234,50"
                    // loses its thousands dot and gets a decimal point, giving 1234.50. Both go
                    // into the statement without quotes, so they have to be valid SQL numbers.
                    return DistrictInsertSql(7, QString(), QStringLiteral("Centro"),
                                             QStringLiteral("1.234,50"), kSim);
                },
                "INSERT INTO mt_district (id, command, name, tax, active, merchant_id) VALUES (NULL, 0, "
                "'Centro', "
                "1234.50, 'Sim', 7)"},
        SqlCase{
            "update",
            [] {
                // The row is addressed by its id alone; the merchant is neither written nor
                // checked in the WHERE clause. The fee "12,50" becomes 12.50 and keeps both
                // decimals.
                return DistrictUpdateSql(31, QStringLiteral("5"), QStringLiteral("Sé"),
                                         QStringLiteral("12,50"), kNao);
            },
            "UPDATE mt_district SET command = 5, name = 'Sé', tax = 12.50, active = 'Não' WHERE id = 31"}),
    [](const auto& info) { return std::string(info.param.name); });

// Deleting a category takes two statements, and joining them with " | " makes their order part of
// the expectation: the products that point to category 9 go first, then the category itself. The
// update row shows blank boxes being written, an empty code as 0 and an empty detail as ''.
INSTANTIATE_TEST_SUITE_P(
    Categories, RegistrySqlTexts,
    ::testing::Values(
        SqlCase{"listing", [] { return CategoryListingSql(7); },
                "SELECT * FROM\tmt_category WHERE merchant_id = 7 ORDER BY active DESC, command, name"},
        SqlCase{
            "search", [] { return CategoryLookupSql(7, QStringLiteral("Piz")); },
            "SELECT * FROM\tmt_category WHERE name LIKE '%Piz%' AND merchant_id = 7 ORDER BY active DESC, "
            "command, name"},
        SqlCase{"delete_products_first", [] { return CategoryDeleteSqls(9).join(QStringLiteral(" | ")); },
                "DELETE FROM mt_product WHERE category_id = 9 | DELETE FROM mt_category WHERE id = 9"},
        SqlCase{"status", [] { return CategoryStatusSql(9, kSim); },
                "UPDATE mt_category SET active = 'Sim' WHERE id = 9"},
        SqlCase{"insert",
                [] {
                    // The arguments after the merchant are code, name, detail and status. All but
                    // the merchant are text, so swapping two of them would still compile; the
                    // expected statement is what catches it.
                    return CategoryInsertSql(7, QStringLiteral("3"), QStringLiteral("Pizzas"),
                                             QStringLiteral("As da casa"), kSim);
                },
                "INSERT INTO mt_category (id, command, name, detail, active, merchant_id) VALUES (NULL, 3, "
                "'Pizzas', 'As da casa', 'Sim', 7)"},
        SqlCase{"update",
                [] { return CategoryUpdateSql(9, QString(), QStringLiteral("Bebidas"), QString(), kNao); },
                "UPDATE mt_category SET command = 0, name = 'Bebidas', detail = '', active = 'Não' WHERE id "
                "= 9"}),
    [](const auto& info) { return std::string(info.param.name); });

// Payment methods are sorted by active and command only, with no name as a tie-breaker. The status
// row uses id 1, a method that may not be deleted according to the protection cases further down,
// yet its availability can still be switched.
INSTANTIATE_TEST_SUITE_P(
    PaymentMethods, RegistrySqlTexts,
    ::testing::Values(
        SqlCase{"listing", [] { return PaymentListingSql(7); },
                "SELECT * FROM\tmt_payment WHERE merchant_id = 7 ORDER BY active DESC, command"},
        SqlCase{"search", [] { return PaymentLookupSql(7, QStringLiteral("Pix")); },
                "SELECT * FROM\tmt_payment WHERE name LIKE '%Pix%' AND merchant_id = 7 ORDER BY active DESC, "
                "command"},
        SqlCase{"delete", [] { return PaymentDeleteSql(5); }, "DELETE FROM mt_payment WHERE id = 5"},
        SqlCase{"status", [] { return PaymentStatusSql(1, kNao); },
                "UPDATE mt_payment SET active = 'Não' WHERE id = 1"},
        SqlCase{"insert",
                [] {
                    // A zero fee keeps its decimals and is written as 0.00. The last argument is
                    // the pix mark, stored as quoted text in the column that follows merchant_id.
                    return PaymentInsertSql(7, QStringLiteral("4"), QStringLiteral("Pix"),
                                            QStringLiteral("0,00"), kSim, QStringLiteral("s"));
                },
                "INSERT INTO mt_payment (id, command, name, taxa, active, merchant_id, pix) VALUES (NULL, 4, "
                "'Pix', "
                "0.00, 'Sim', 7, 's')"},
        SqlCase{"update_keeps_fee",
                [] {
                    // The fee typed as "2,50" must reach the taxa column as 2.50, so an edit
                    // writes the fee along with the name and the pix mark.
                    return PaymentUpdateSql(5, QStringLiteral("4"), QStringLiteral("Pix"),
                                            QStringLiteral("2,50"), kSim, QStringLiteral("n"));
                },
                "UPDATE mt_payment SET command = 4, name = 'Pix', taxa = 2.50, active = 'Sim', pix = 'n' "
                "WHERE id = 5"}),
    [](const auto& info) { return std::string(info.param.name); });

// Passing kAllCategories must give the same text as passing no category. A named category is
// compared with LIKE but without wildcards, while the search text gets % on both sides. The
// parentheses around the two search conditions matter: AND binds tighter than OR, so without them
// a match on the name would bypass the merchant and category conditions.
INSTANTIATE_TEST_SUITE_P(
    Products, RegistrySqlTexts,
    ::testing::Values(
        SqlCase{"categories_of_the_screen", [] { return ProductCategoriesSql(7); },
                "SELECT * FROM mt_category WHERE merchant_id = 7 ORDER BY id ASC;"},
        SqlCase{"opening", [] { return ProductListingSql(7); }, kProdutoCabeca + "ORDER BY 9 DESC, 3, 2"},
        SqlCase{"all_categories_adds_no_condition", [] { return ProductListingSql(7, kAllCategories); },
                kProdutoCabeca + "ORDER BY 9 DESC, 3, 2"},
        SqlCase{"category_condition", [] { return ProductListingSql(7, QStringLiteral("Pizzas")); },
                kProdutoCabeca + "AND mt_category.name LIKE 'Pizzas' ORDER BY 9 DESC, 3, 2"},
        SqlCase{
            "search_and_category",
            [] { return ProductLookupSql(7, QStringLiteral("Pizzas"), QStringLiteral("12")); },
            kProdutoCabeca +
                "AND mt_category.name LIKE 'Pizzas' AND (mt_product.id LIKE '%12%' OR   mt_product.name LIKE "
                "'%12%') ORDER BY 9 DESC, 3, 2"},
        SqlCase{"empty_search_keeps_condition", [] { return ProductLookupSql(7, kAllCategories, QString()); },
                kProdutoCabeca +
                    "AND (mt_product.id LIKE '%%' OR   mt_product.name LIKE '%%') ORDER BY 9 DESC, 3, 2"},
        SqlCase{"delete", [] { return ProductDeleteSql(8); }, "DELETE FROM mt_product WHERE id = 8"},
        SqlCase{"status", [] { return ProductStatusSql(8, kSim); },
                "UPDATE mt_product SET active = 'Sim' WHERE id = 8"},
        SqlCase{
            "insert_ends_with_semicolon", [] { return ProductInsertSql(7, Pizza()); },
            "INSERT INTO mt_product (id, command, name, detail, value, active, category_id, qtd, type_unit, "
            "merchant_id) VALUES (NULL, 12, 'Pizza d''água', 'grande', 12.5, 'Sim', 4, 1.5, 'KG', 7);"},
        SqlCase{
            "update", [] { return ProductUpdateSql(8, Pizza()); },
            "UPDATE mt_product SET command = 12, name = 'Pizza d''água', detail = 'grande', value = 12.5, "
            "active = 'Sim', category_id = 4, qtd = 1.5, type_unit = 'KG' WHERE id = 8"}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds a phone row from plain literals; fromUtf8 keeps accented characters intact. In these
// tests an id of 0 stands for a row that is not stored yet.
PhoneRow Tel(int id, const char* numero, const char* major) {
    return PhoneRow{id, QString::fromUtf8(numero), QString::fromUtf8(major)};
}
// The district name is fixed because the statements checked here write only the district's id. The
// name is there to complete the row.
AddressRow End(int id, const char* address, int district, const char* major) {
    return AddressRow{id, QString::fromUtf8(address), district, QStringLiteral("Centro"),
                      QString::fromUtf8(major)};
}

// The tile query selects the two "major" columns under aliases and sorts by them, whereas the list
// and the search sort by the table columns. The search compares six columns inside one pair of
// parentheses, so the merchant and placeholder conditions still apply to each match. Deletion
// clears addresses and phones before the client they refer to.
INSTANTIATE_TEST_SUITE_P(
    Customers, RegistrySqlTexts,
    ::testing::Values(
        SqlCase{"districts_of_the_tile", [] { return CustomerDistrictsSql(7); },
                "SELECT * FROM mt_district WHERE merchant_id = 7 AND name NOT LIKE 'S/B' ORDER BY id ASC"},
        SqlCase{
            "tile_listing", [] { return CustomerOpeningSql(7); },
            "SELECT DISTINCT        mt_client.id AS id,        mt_client_phone.major AS phone_major,        "
            "mt_client_address.major AS address_major,        mt_client.name AS name,        mt_client.obs "
            "AS "
            "obs,        mt_client_address.id AS address_id,        mt_client_phone.id AS phone_id,        "
            "mt_client_phone.phone AS phone,        mt_client_address.address AS address,        "
            "mt_district.name AS district FROM   mt_client, mt_client_address, mt_client_phone, mt_district "
            "WHERE  mt_client.id = mt_client_address.client_id AND    mt_client.id = "
            "mt_client_phone.client_id AND    mt_client_address.district_id = mt_district.id AND    "
            "mt_client.merchant_id = 7 AND    mt_client.name NOT LIKE 'Consumidor' AND    "
            "mt_client_phone.phone NOT LIKE 'S/T' AND    mt_client_address.address NOT LIKE 'S/L' GROUP BY "
            "mt_client.id ORDER BY name, phone_major DESC, address_major DESC"},
        SqlCase{"list", [] { return CustomerListingSql(7); },
                kClienteCabeca + "GROUP BY mt_client.id " + kClienteOrdem},
        SqlCase{
            "search", [] { return CustomerLookupSql(7, QStringLiteral("98765")); },
            kClienteCabeca +
                "AND   (mt_client.id LIKE '%98765%' OR     mt_client.name LIKE '%98765%' OR     "
                "mt_client.obs "
                "LIKE '%98765%' OR     mt_client_address.address LIKE '%98765%' OR     mt_district.name LIKE "
                "'%98765%' OR     mt_client_phone.phone LIKE '%98765%') GROUP BY mt_client.id " +
                kClienteOrdem},
        SqlCase{"phones", [] { return CustomerPhonesSql(40); },
                "SELECT * FROM mt_client_phone WHERE client_id = 40 ORDER BY major DESC"},
        SqlCase{
            "addresses", [] { return CustomerAddressesSql(40); },
            "SELECT DISTINCT mt_client_address.id AS id, mt_client_address.client_id AS client_id, "
            "mt_district.id AS district_id, mt_client_address.address AS address, mt_district.name AS "
            "district_name, mt_client_address.major AS major FROM mt_client_address, mt_district WHERE "
            "mt_client_address.district_id = mt_district.id AND mt_client_address.client_id = 40 ORDER BY "
            "mt_client_address.major DESC"},
        SqlCase{"delete_in_order", [] { return CustomerDeleteSqls(40).join(QStringLiteral(" | ")); },
                "DELETE FROM mt_client_address WHERE client_id = 40 | DELETE FROM mt_client_phone WHERE "
                "client_id "
                "= 40 | DELETE FROM mt_client WHERE id = 40"},
        SqlCase{"insert",
                [] { return CustomerInsertSql(7, QStringLiteral("Ana"), QStringLiteral("sem cebola")); },
                "INSERT INTO mt_client (id, name, obs, merchant_id) VALUES (NULL, 'Ana', 'sem cebola', 7)"},
        SqlCase{
            "phones_insert_one_statement",
            [] {
                // Both rows go into a single INSERT, separated by a comma with no space. The id 0
                // of a new row is written as NULL, and the client id 40 is repeated for each
                // phone.
                return CustomerPhonesInsertSql(40, {Tel(0, "11987654321", "s"), Tel(0, "31987654321", "n")});
            },
            "INSERT INTO mt_client_phone (id, client_id, phone, major) VALUES (NULL, 40, '11987654321', 's'),"
            "(NULL, 40, '31987654321', 'n')"},
        SqlCase{
            "addresses_insert_one_statement",
            [] { return CustomerAddressesInsertSql(40, {End(0, "Rua A, 1", 3, "s")}); },
            "INSERT INTO mt_client_address (id, client_id, address, district_id, major) VALUES (NULL, 40, "
            "'Rua A, 1', 3, 's')"},
        SqlCase{"update", [] { return CustomerUpdateSql(40, QStringLiteral("Ana"), QString()); },
                "UPDATE mt_client SET name = 'Ana', obs = '' WHERE id = 40"}),
    [](const auto& info) { return std::string(info.param.name); });

// One edit is run twice with different flags to show what decides the statements. In the first
// round an address is present but enderecoEdit has not been set, so no address statement appears.
// The client's own row is updated in both rounds.
TEST(CustomerUpdate, WritesOnlyTheChangedListsStoredRowsUpdatedNewOnesInsertedRemovedOnesDeleted) {
    CustomerEdit a;
    a.clientId = 40;
    a.nome = QStringLiteral("Ana");
    a.obs = QStringLiteral("x");
    a.enderecos = {End(5, "Rua A", 3, "s")};
    a.telefoneEdit = true;
    a.telefones = {Tel(8, "11987654321", "s"), Tel(0, "31987654321", "n")};
    // Id 9 is a stored phone; 0 is what the local list records when a row that was never stored is
    // removed. Zero is not filtered out, so it produces its own DELETE.
    a.deletePhone = {9, 0};
    // The expected order is the client, then the phones in list order, then the deletions. Phone 8
    // has an id and becomes an UPDATE; the phone with id 0 becomes an INSERT.
    const QStringList expected{
        "UPDATE mt_client SET name = 'Ana', obs = 'x' WHERE id = 40",
        "UPDATE mt_client_phone SET phone = '11987654321', major = 's' WHERE id = 8",
        "INSERT INTO mt_client_phone (id, client_id, phone, major) VALUES (NULL, 40, '31987654321', 'n')",
        "DELETE FROM mt_client_phone WHERE id = 9", "DELETE FROM mt_client_phone WHERE id = 0"};
    // Joining with line breaks checks the number and the order of the statements in one
    // comparison, and a failure shows the whole sequence.
    EXPECT_EQ(CustomerEditSqls(a).join('\n').toStdString(), expected.join('\n').toStdString());

    // The phones and the phone ids to delete are left filled in on purpose. With telefoneEdit off,
    // neither may produce a statement, so the flag governs deletions as well as updates and
    // inserts.
    a.enderecoEdit = true;
    a.telefoneEdit = false;
    a.enderecos.append(End(0, "Rua B", 4, "n"));
    a.deleteAddress = {6};
    const QStringList withAddresses{
        "UPDATE mt_client SET name = 'Ana', obs = 'x' WHERE id = 40",
        "UPDATE mt_client_address SET address = 'Rua A', district_id = 3, major = 's' WHERE id = 5",
        "INSERT INTO mt_client_address (id, client_id, address, district_id, major) VALUES (NULL, 40, 'Rua "
        "B', 4, "
        "'n')",
        "DELETE FROM mt_client_address WHERE id = 6"};
    EXPECT_EQ(CustomerEditSqls(a).join('\n').toStdString(), withAddresses.join('\n').toStdString());
}

// ---- Quoting and numbers ----

struct TextCase {
    // Used by the quoting, fee and code tables. This field also becomes the test's suffix, so it
    // may hold only letters, digits and underscores.
    const char* name;
    QString in;
    QString out;
};
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class QuotedCases : public ::testing::TestWithParam<TextCase> {};
// Quoted adds the surrounding apostrophes itself, so callers must not add their own. An apostrophe
// inside the text is doubled, which keeps it from ending the literal.
TEST_P(QuotedCases, KeepsTheTextInsideOneLiteral) {
    EXPECT_EQ(Quoted(GetParam().in).toStdString(), GetParam().out.toStdString());
}
// In the backslash row the input is a\' followed by more text. The backslash comes out once,
// unchanged, and only the apostrophe is doubled, so the result counts on a server that reads
// backslashes in literals as ordinary characters. Empty text gives '' and not NULL.
INSTANTIATE_TEST_SUITE_P(Texts, QuotedCases,
                         ::testing::Values(TextCase{"plain", "Centro", "'Centro'"},
                                           TextCase{"apostrophe", "D'Ávila", "'D''Ávila'"},
                                           TextCase{"backslash_is_plain", "a\\' OR 1=1 -- ",
                                                    "'a\\'' OR 1=1 -- '"},
                                           TextCase{"empty", "", "''"}),
                         [](const auto& info) { return std::string(info.param.name); });

class FeeCases : public ::testing::TestWithParam<TextCase> {};
// The result is placed in the SQL without quotes, so it has to be a number whatever was typed in
// the box.
TEST_P(FeeCases, WritesAPlainDecimal) {
    EXPECT_EQ(FeeTextForSql(GetParam().in).toStdString(), GetParam().out.toStdString());
}
// Text that reads as a number keeps its decimals, as in "0,00" to 0.00. Anything else falls back
// to a bare 0: "1,2,3" has two commas and is refused as a whole, not cut down to 1.2. An empty box
// gives the same 0.
INSTANTIATE_TEST_SUITE_P(
    Fees, FeeCases,
    ::testing::Values(TextCase{"typed_1250", "12,50", "12.50"}, TextCase{"thousands", "1.234,50", "1234.50"},
                      TextCase{"zero", "0,00", "0.00"}, TextCase{"not_a_number", "1,2,3", "0"},
                      TextCase{"sql_in_box", "1); DROP TABLE x", "0"}, TextCase{"empty", "", "0"}),
    [](const auto& info) { return std::string(info.param.name); });

class CodeCases : public ::testing::TestWithParam<TextCase> {};
// Codes go into the statements unquoted, like fees, so the text returned must always be a whole
// number.
TEST_P(CodeCases, IsAWholeNumber) {
    EXPECT_EQ(CodeText(GetParam().in).toStdString(), GetParam().out.toStdString());
}
// Characters that are not digits are dropped and the remaining ones close up, so "1a2" becomes 12.
// Leading zeros disappear, and an empty box counts as 0.
INSTANTIATE_TEST_SUITE_P(Codes, CodeCases,
                         ::testing::Values(TextCase{"empty_is_zero", "", "0"},
                                           TextCase{"leading_zeros", "007", "7"}, TextCase{"zero", "0", "0"},
                                           TextCase{"digits_only", "1a2", "12"}),
                         [](const auto& info) { return std::string(info.param.name); });

// One box text is read by both the price and the quantity reader. They must agree on the value and
// differ only in how they write it back: two decimals for money, three for weight.
struct BoxCase {
    const char* name;
    QString box;
    double value;
    QString money;
    QString weight;
};
void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}
class ReadingTheBoxes : public ::testing::TestWithParam<BoxCase> {};
// Each reader returns the number together with the rewritten text, and both halves are checked.
// The numbers are compared with GoogleTest's small floating-point tolerance, the texts exactly.
TEST_P(ReadingTheBoxes, ReadsAndRewrites) {
    const auto& c = GetParam();
    EXPECT_DOUBLE_EQ(readPriceBox(c.box).valor, c.value);
    EXPECT_EQ(readPriceBox(c.box).texto.toStdString(), c.money.toStdString());
    EXPECT_DOUBLE_EQ(readQuantityBox(c.box).valor, c.value);
    EXPECT_EQ(readQuantityBox(c.box).texto.toStdString(), c.weight.toStdString());
}
// The dot separates thousands and the comma decimals, so "1.234,50" is 1234.5 and is rewritten as
// "1.234,50" or "1.234,500". Unreadable and empty boxes become zero without reporting an error.
// The minus sign survives: "-2,000" is minus two, not minus two thousand.
INSTANTIATE_TEST_SUITE_P(Boxes, ReadingTheBoxes,
                         ::testing::Values(BoxCase{"money", "12,50", 12.5, "12,50", "12,500"},
                                           BoxCase{"thousands", "1.234,50", 1234.5, "1.234,50", "1.234,500"},
                                           BoxCase{"whole_units", "5", 5, "5,00", "5,000"},
                                           BoxCase{"stock_below_zero", "-2,000", -2, "-2,00", "-2,000"},
                                           BoxCase{"unreadable", "abc", 0, "0,00", "0,000"},
                                           BoxCase{"empty", "", 0, "0,00", "0,000"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Rules ----

struct ProdutoCase {
    const char* name;
    QString nome;
    int categoria;
    double valor;
    // Empty means the product passes, since failureMessage gives no text for a valid result.
    QString message;
};
void PrintTo(const ProdutoCase& c, std::ostream* os) {
    *os << c.name;
}
class ProductValidation : public ::testing::TestWithParam<ProdutoCase> {};
// Only one message comes back for a product, even if several fields are wrong, so the order of the
// checks decides what the user is told first.
TEST_P(ProductValidation, ChecksInOrder) {
    const auto& c = GetParam();
    EXPECT_EQ(failureMessage(validateProduct(c.nome, c.categoria, c.valor)).toStdString(),
              c.message.toStdString());
}
// The first row fails on all three fields and must report the name; the third has a name but
// neither category nor value and must report the category. Category 0 means none was chosen.
// Blanks are not trimmed, so two spaces pass as a name. A value of zero and a negative value have
// different messages.
INSTANTIATE_TEST_SUITE_P(
    Products, ProductValidation,
    ::testing::Values(ProdutoCase{"name_first", "", 0, 0, "Informe o NOME do produto!"},
                      ProdutoCase{"name_of_blanks_is_a_name", "  ", 3, 1, ""},
                      ProdutoCase{"category_before_value", "Pizza", 0, 0, "Informe a CATEGORIA do produto!"},
                      ProdutoCase{"zero_value", "Pizza", 3, 0, "Informe o VALOR do produto!"},
                      ProdutoCase{"negative_value", "Pizza", 3, -1,
                                  "O VALOR do produto não pode ser menor que zero!"},
                      ProdutoCase{"good", "Pizza", 3, 12.5, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The three flags are the unit buttons in the order UN, KG, LT, followed by the unit stored so
// far. A chosen button wins over the stored unit, which is why the first three calls pass a
// different one.
TEST(ProductUnits, TypeAndQuantityShownByUnit) {
    EXPECT_EQ(unitTypeToStore(true, false, false, "KG"), "UN");
    EXPECT_EQ(unitTypeToStore(false, true, false, "UN"), "KG");
    EXPECT_EQ(unitTypeToStore(false, false, true, "XX"), "LT");
    // A unit the buttons do not offer opens with none chosen and is stored again as it was.
    EXPECT_EQ(unitTypeToStore(false, false, false, "XX"), "XX");
    EXPECT_EQ(unitTypeToStore(false, false, false, "cx"), "cx");
    // The comparison is case-sensitive: "KG" is a unit the buttons offer, "kg" is not.
    EXPECT_TRUE(isKnownUnitType("LT"));
    EXPECT_FALSE(isKnownUnitType("XX"));
    EXPECT_FALSE(isKnownUnitType("kg"));
    // Only UN is shown without decimals. KG gets three, and so does a unit the program does not
    // know, so 2 of "XX" reads "2,000".
    EXPECT_EQ(quantityForDialog("KG", 1.5), "1,500");
    EXPECT_EQ(quantityForDialog("UN", 5), "5");
    EXPECT_EQ(quantityForDialog("XX", 2), "2,000");
    EXPECT_EQ(quantityForDialog("KG", -2), "-2,000");
    EXPECT_EQ(quantityForDialog("UN", -2), "-2");
    // This works on the text and not on the value: dots and commas are removed and the digits
    // stay. "1,500" therefore turns into "1500", not into 1 or 2, and the minus sign is kept.
    EXPECT_EQ(quantityAsUnits("1,500"), "1500");
    EXPECT_EQ(quantityAsUnits("1.234,500"), "1234500");
    EXPECT_EQ(quantityAsUnits("-2,000"), "-2000");
}

TEST(ProductUnits, TheUnitsBoxKeepsAtMostTheDigitsAQuantityHolds) {
    EXPECT_EQ(unitQuantityWithinDigits("12345678901234567"), "123456789012345");
    EXPECT_EQ(unitQuantityWithinDigits("123456789012345"), "123456789012345");
    EXPECT_EQ(unitQuantityWithinDigits("-2"), "-2");
    EXPECT_EQ(unitQuantityWithinDigits("1.234.567.890.123,4567"), "1.234.567.890.123,45");
}

struct ClienteCase {
    const char* name;
    QString nome;
    // Validation needs only how many phones and addresses there are, so the cases pass counts and
    // no lists.
    int telefones;
    int enderecos;
    QString message;
};
void PrintTo(const ClienteCase& c, std::ostream* os) {
    *os << c.name;
}
class CustomerValidation : public ::testing::TestWithParam<ClienteCase> {};
TEST_P(CustomerValidation, ChecksInOrder) {
    const auto& c = GetParam();
    EXPECT_EQ(failureMessage(validateCustomer(c.nome, c.telefones, c.enderecos)).toStdString(),
              c.message.toStdString());
}
// Each row fixes one more field than the row before, which pins the order name, phone, address. An
// empty message means the customer is accepted.
INSTANTIATE_TEST_SUITE_P(Customers, CustomerValidation,
                         ::testing::Values(ClienteCase{"name_first", "", 0, 0, "Informe o NOME do cliente!"},
                                           ClienteCase{"no_phone", "Ana", 0, 0, "Adicione um TELEFONE!"},
                                           ClienteCase{"no_address", "Ana", 1, 0, "Adicione um ENDEREÇO!"},
                                           ClienteCase{"good", "Ana", 1, 1, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The mask's brackets, space and hyphen are removed. An unfinished number is not padded: with one
// digit missing the result has 10 characters, so its length shows whether a mobile number is
// complete.
TEST(CustomerPhones, DigitsOfTheMaskedBox) {
    EXPECT_EQ(phoneBoxDigits("(11) 98765-4321"), "11987654321");
    EXPECT_EQ(phoneBoxDigits("(11) 98765-432").size(), 10);
}

struct PagamentoCase {
    const char* name;
    int id;
    QString nome;
    // True means the method with this id may be saved under the name given in the case, which
    // includes keeping its own name.
    bool renameAllowed;
    bool deleteAllowed;
};
void PrintTo(const PagamentoCase& c, std::ostream* os) {
    *os << c.name;
}
class PaymentProtection : public ::testing::TestWithParam<PagamentoCase> {};
// The two rules are separate: saving depends on the id and the name together, deleting on the id
// alone.
TEST_P(PaymentProtection, BuiltInMethodsKeepNameAndStay) {
    const auto& c = GetParam();
    EXPECT_EQ(paymentNameMayChange(c.id, c.nome), c.renameAllowed);
    EXPECT_EQ(paymentMayBeDeleted(c.id), c.deleteAllowed);
}
// Ids 1 and 2 are the protected methods. They accept their own name, with "a prazo" in lower case
// also passing, but no other name, and they cannot be deleted. Protection follows the id and not
// the name: method 7 may be called "Dinheiro" and still be renamed or deleted.
INSTANTIATE_TEST_SUITE_P(Payments, PaymentProtection,
                         ::testing::Values(PagamentoCase{"cash_own_name_any_case", 1, "Dinheiro", true,
                                                         false},
                                           PagamentoCase{"cash_renamed", 1, "Espécie", false, false},
                                           PagamentoCase{"on_account_lower_case", 2, "a prazo", true, false},
                                           PagamentoCase{"on_account_renamed", 2, "Fiado", false, false},
                                           PagamentoCase{"other_method", 3, "Pix", true, true},
                                           PagamentoCase{"other_method_any_name", 7, "Dinheiro", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The match is exact, so "sim" in lower case and an empty value both open as kNao. A change is
// needed only when the two statuses differ, so choosing the same one again asks for no update.
TEST(StatusRules, DialogShowsSimOnlyForExactlySim) {
    EXPECT_EQ(StatusForDialog("Sim"), kSim);
    EXPECT_EQ(StatusForDialog("Não"), kNao);
    EXPECT_EQ(StatusForDialog("sim"), kNao);
    EXPECT_EQ(StatusForDialog(""), kNao);
    EXPECT_FALSE(StatusChangeNeeded("Sim", "Sim"));
    EXPECT_TRUE(StatusChangeNeeded("Sim", "Não"));
}

// A status that is neither "Sim" nor "Não" keeps the default colour. For quantities red starts at
// zero and includes negative stock, while the smallest weight shown with three decimals, 0.001,
// already counts as in stock.
TEST(StatusRules, Colours) {
    EXPECT_EQ(AvailabilityColour("Sim"), CellColour::Green);
    EXPECT_EQ(AvailabilityColour("Não"), CellColour::Red);
    EXPECT_EQ(AvailabilityColour("?"), CellColour::Default);
    EXPECT_EQ(QuantityColour(0), CellColour::Red);
    EXPECT_EQ(QuantityColour(-2), CellColour::Red);
    EXPECT_EQ(QuantityColour(0.001), CellColour::Default);
}

// ---- Local lists of the customer dialog ----

TEST(LocalLists, FirstAddedIsMainLaterOnesNot) {
    PhoneList l;
    // The id and mark passed to add are deliberately wrong. The list must ignore both: the first
    // row gets id 0 and "s" despite 99 and "n", and the second gets "n" despite asking for "s".
    l.add(Tel(99, "11987654321", "n"));
    l.add(Tel(0, "31987654321", "s"));
    ASSERT_EQ(l.count(), 2);
    EXPECT_EQ(l.rows()[0].major, "s");
    EXPECT_EQ(l.rows()[0].id, 0);
    EXPECT_EQ(l.rows()[1].major, "n");
    // The row added last becomes the current one, so a following replace or remove would act on
    // it.
    EXPECT_EQ(l.current(), 1);
}

// Rows put in with load keep the id and mark they bring, unlike rows put in with add. Replacing
// takes only the content from the new row: id 0 and "n" are passed, yet the row stays 8 and "s".
// Losing the id would turn an update into an insert when the customer is saved.
TEST(LocalLists, ChangeKeepsIdAndMark) {
    PhoneList l;
    l.load(Tel(8, "11987654321", "s"));
    l.load(Tel(9, "31987654321", "n"));
    l.setCurrent(0);
    l.replace(Tel(0, "21987654321", "n"));
    EXPECT_EQ(l.rows()[0].id, 8);
    EXPECT_EQ(l.rows()[0].major, "s");
    EXPECT_EQ(l.rows()[0].telefone, "21987654321");
}

struct RemoveCase {
    const char* name;
    // Index of the row to remove, counted from zero. The rows are loaded with ids 5, 6 and 7, so
    // the id expected among the removed ones is 5 plus this index.
    int removeAt;
    QList<int> idsLeft;
    QStringList marksLeft;
    int current;
};
void PrintTo(const RemoveCase& c, std::ostream* os) {
    *os << c.name;
}
class Removal : public ::testing::TestWithParam<RemoveCase> {};
// Removal acts on the current row, so setCurrent has to come first. The list must end with exactly
// one main row, whichever row was taken out.
TEST_P(Removal, PassesTheMainMarkToTheRowThatBecomesCurrent) {
    const auto& c = GetParam();
    AddressList l;
    l.load(End(5, "A", 1, "s"));
    l.load(End(6, "B", 1, "n"));
    l.load(End(7, "C", 1, "n"));
    l.setCurrent(c.removeAt);
    l.remove();
    QList<int> ids;
    QStringList marks;
    for (const auto& e : l.rows()) {
        ids << e.id;
        marks << e.major;
    }
    EXPECT_EQ(ids, c.idsLeft);
    EXPECT_EQ(marks, c.marksLeft);
    EXPECT_EQ(l.current(), c.current);
    EXPECT_EQ(l.removedIds(), QList<int>{5 + c.removeAt});
}
// Removing index 0 moves row 6 into its place, and that row inherits "s". Removing index 1 leaves
// the current index at 1, now row 7, and the marks stay because the main row was not touched.
// Removing index 2 leaves nothing at that position, so the current index steps back to 1.
INSTANTIATE_TEST_SUITE_P(
    Addresses, Removal,
    ::testing::Values(RemoveCase{"main_first_next_becomes_main", 0, {6, 7}, {"s", "n"}, 0},
                      RemoveCase{"other_row_marks_unchanged", 1, {5, 7}, {"s", "n"}, 1},
                      RemoveCase{"last_row_previous_becomes_current", 2, {5, 6}, {"s", "n"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Here the main row is also the last one, so no following row can take the mark. The current row
// steps back to index 0, and that row changes from "n" to "s".
TEST(LocalLists, MainAtTheEndPassesToThePreviousRow) {
    AddressList l;
    l.load(End(6, "B", 1, "n"));
    l.load(End(5, "A", 1, "s"));
    l.setCurrent(1);
    l.remove();
    ASSERT_EQ(l.count(), 1);
    EXPECT_EQ(l.rows()[0].major, "s");
}

// No setCurrent is needed, because add already made the row current. Removing it leaves no current
// row and records id 0, the same zero that the customer edit test passes in deletePhone. The list
// then starts afresh, so the next row added is the main one again.
TEST(LocalLists, RemovingTheOnlyRowEmptiesTheListAndRecordsAddedRowsAsZero) {
    PhoneList l;
    l.add(Tel(0, "11987654321", ""));
    l.remove();
    EXPECT_TRUE(l.isEmpty());
    EXPECT_FALSE(l.hasCurrent());
    EXPECT_EQ(l.removedIds(), QList<int>{0});
    l.add(Tel(0, "31987654321", ""));
    EXPECT_EQ(l.rows()[0].major, "s");
}

} // namespace
