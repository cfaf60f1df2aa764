// Unit tests of the bot's texts: the number formats the bot writes (the data layer's), reading what
// customers type, what a messenger delivers, and SQL texts compared with the texts the conversation is
// written with.

#include "bot/BotFormat.h"
#include "bot/BotSql.h"
#include "QtPrint.h"
#include "data/uFormat.h"
#include "whatsapp/SimulatedMessenger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace bot;

// PrintTo is declared ahead of the struct so that GoogleTest finds it, by the type of its
// argument, when the suites below are instantiated; otherwise it would print a failing case as raw
// bytes. The case types sit outside an anonymous namespace, so another source linked into the same
// program must not define a different global type with one of these names.
struct CasoNumero;
void PrintTo(const CasoNumero& c, std::ostream* os);
struct CasoNumero {
    // Becomes the last part of the test's name through the lambda of each instantiation, so it
    // must be unique within its table and hold only ASCII letters, digits and underscores:
    // GoogleTest accepts no accents or spaces there.
    const char* nome;
    double valor;
    const char* esperado;
};

// CasoNumero serves three suites, one per formatter. A class derived for each lets the same kind
// of row run against a different function.
class Dinheiro : public ::testing::TestWithParam<CasoNumero> {};
TEST_P(Dinheiro, Formata) {
    EXPECT_EQ(MoneyText(GetParam().valor), QString::fromUtf8(GetParam().esperado));
}
// Two rows guard against binary remainders. 3 * 4.10 is held as 12.299999999999999 and must still
// read 12,30. 0.3 - (0.1 + 0.2) is about -5.6e-17, not zero, and must read 0,00 without a minus
// sign, which plain rounding of a tiny negative would leave.
INSTANTIATE_TEST_SUITE_P(
    Bot, Dinheiro,
    ::testing::Values(CasoNumero{"milhar", 1234.5, "1.234,50"}, CasoNumero{"zero", 0, "0,00"},
                      CasoNumero{"centavos", 0.05, "0,05"}, CasoNumero{"arredonda", 12.345678, "12,35"},
                      CasoNumero{"milhao", 1234567.891, "1.234.567,89"},
                      CasoNumero{"linha_3x4_10", 3 * 4.10, "12,30"},
                      CasoNumero{"resto_negativo_de_soma_e_zero", 0.3 - (0.1 + 0.2), "0,00"}),
    [](const auto& info) { return std::string(info.param.nome); });

class Quantidade : public ::testing::TestWithParam<CasoNumero> {};
TEST_P(Quantidade, Formata) {
    EXPECT_EQ(QuantityText(GetParam().valor), QString::fromUtf8(GetParam().esperado));
}
// Three decimals are written even for whole quantities, with the dot grouping thousands and the
// comma before the decimals. The two are easy to confuse: 1.5 gives 1,500 while 1500 gives
// 1.500,000.
INSTANTIATE_TEST_SUITE_P(Bot, Quantidade,
                         ::testing::Values(CasoNumero{"meio", 0.5, "0,500"},
                                           CasoNumero{"um_e_meio", 1.5, "1,500"},
                                           CasoNumero{"milhar", 1500, "1.500,000"}),
                         [](const auto& info) { return std::string(info.param.nome); });

class NumeroParaSql : public ::testing::TestWithParam<CasoNumero> {};
// The result is meant for SQL, where the decimal mark must be a dot and digits cannot be grouped:
// a comma would split one number into two values of a list.
TEST_P(NumeroParaSql, FormaGeralComPonto) {
    EXPECT_EQ(SqlNumber(GetParam().valor), QString(GetParam().esperado));
}
// The rows bound the precision from both sides. 0.1 + 0.2 is 0.30000000000000004 and must give
// 0.3, so seventeen significant digits are too many; 123456789.5 must survive whole, so at least
// ten are needed. The usual six digits of a general format would turn 1234567.5 into 1.23457e+06.
// Very small values may use an exponent, which SQL reads as a number, and negative zero loses its
// sign.
INSTANTIATE_TEST_SUITE_P(
    Bot, NumeroParaSql,
    ::testing::Values(CasoNumero{"decimal", 12.5, "12.5"}, CasoNumero{"inteiro", 7, "7"},
                      CasoNumero{"linha_3x4_10", 3 * 4.10, "12.3"},
                      CasoNumero{"soma_imprecisa", 0.1 + 0.2, "0.3"},
                      CasoNumero{"troco_imprecisa", 50 - 35.1, "14.9"},
                      CasoNumero{"zero_negativo", -0.0, "0"}, CasoNumero{"negativo", -2.25, "-2.25"},
                      CasoNumero{"grande_sem_agrupamento", 1234567.5, "1234567.5"},
                      CasoNumero{"um_decimo_de_milionesimo", 1e-7, "1e-07"},
                      CasoNumero{"meio_acima_de_cem_milhoes", 123456789.5, "123456789.5"}),
    [](const auto& info) { return std::string(info.param.nome); });

struct CasoLeitura;
void PrintTo(const CasoLeitura& c, std::ostream* os);
struct CasoLeitura {
    const char* nome;
    const char* texto;
    // An empty optional means that the text must be refused, which is different from being read as
    // 0. The integer suite uses this field too, with its expected value held as a double.
    std::optional<double> esperado;
};

class NumeroLocal : public ::testing::TestWithParam<CasoLeitura> {};
TEST_P(NumeroLocal, Le) {
    const auto lido = LeNumeroLocal(QString::fromUtf8(GetParam().texto));
    // This has to be an ASSERT: once both sides agree on having a value, the check of lido below
    // also covers the dereference of esperado. If the test went on after a mismatch, it could read
    // an empty optional.
    ASSERT_EQ(lido.has_value(), GetParam().esperado.has_value());
    if (lido) {
        EXPECT_DOUBLE_EQ(*lido, *GetParam().esperado);
    }
}
// The comma is the only decimal mark, and a dot is refused rather than interpreted, so 1.5 is
// neither one and a half nor fifteen, and 1.000,00 fails as well. Blanks at the ends are ignored.
// A minus sign is accepted, so whoever needs a positive amount has to check the range after
// reading.
INSTANTIATE_TEST_SUITE_P(
    Bot, NumeroLocal,
    ::testing::Values(CasoLeitura{"virgula", "1,5", 1.5}, CasoLeitura{"inteiro", "50", 50.0},
                      CasoLeitura{"dois_decimais", "50,00", 50.0}, CasoLeitura{"negativo", "-5", -5.0},
                      CasoLeitura{"zero", "0", 0.0}, CasoLeitura{"brancos_nas_pontas", " 2 ", 2.0},
                      CasoLeitura{"ponto_nao_e_decimal", "1.5", std::nullopt},
                      CasoLeitura{"milhar_nao_aceito", "1.000,00", std::nullopt},
                      CasoLeitura{"palavra", "cinquenta", std::nullopt},
                      CasoLeitura{"vazio", "", std::nullopt}, CasoLeitura{"moeda", "R$ 50", std::nullopt},
                      CasoLeitura{"duas_virgulas", "1,2,3", std::nullopt}),
    [](const auto& info) { return std::string(info.param.nome); });

class NumeroInteiro : public ::testing::TestWithParam<CasoLeitura> {};
TEST_P(NumeroInteiro, Le) {
    const auto lido = LeNumeroInteiro(QString::fromUtf8(GetParam().texto));
    ASSERT_EQ(lido.has_value(), GetParam().esperado.has_value());
    if (lido) {
        EXPECT_EQ(double(*lido), *GetParam().esperado);
    }
}
// Stricter than the decimal reader: a sign is refused, so -1 is no number here although -5 is one
// there. Leading zeros do not mean octal, and 007 reads as 7. A run of digits too long for a
// 64-bit integer gives no value instead of a wrapped or clamped one.
INSTANTIATE_TEST_SUITE_P(
    Bot, NumeroInteiro,
    ::testing::Values(CasoLeitura{"digitos", "12", 12.0}, CasoLeitura{"brancos", " 3 ", 3.0},
                      CasoLeitura{"zero_a_esquerda", "007", 7.0}, CasoLeitura{"letra", "2a", std::nullopt},
                      CasoLeitura{"negativo", "-1", std::nullopt},
                      CasoLeitura{"decimal", "2,5", std::nullopt}, CasoLeitura{"vazio", "", std::nullopt},
                      CasoLeitura{"enorme", "99999999999999999999999", std::nullopt}),
    [](const auto& info) { return std::string(info.param.nome); });

// What the bot stores of a customer's text: bounded in UTF-8 bytes (not characters), never a NUL.
struct CasoTexto {
    const char* nome;
    // A QString, unlike the char pointers of the other cases, because one row carries a NUL in the
    // middle, where a C string would end, and others are built to a length computed from
    // kMaxCustomerTextBytes.
    QString texto;
    bool guardavel;
};
void PrintTo(const CasoTexto& c, std::ostream* os) {
    *os << c.nome;
}
class TextoGuardavel : public ::testing::TestWithParam<CasoTexto> {};
// StorableText only answers yes or no; it does not shorten the text, so a caller that gets false
// still holds the whole of it.
TEST_P(TextoGuardavel, Decide) {
    EXPECT_EQ(StorableText(GetParam().texto), GetParam().guardavel);
}
// The rows at the limit fill it exactly only while kMaxCustomerTextBytes is a multiple of four.
// With a limit of 10, for example, 10 / 4 gives two emoji, or 8 bytes, and one more letter makes
// 9, which would still fit, so the row expecting a refusal would fail. An accented letter such as
// é counts as two bytes though it is one UTF-16 unit.
INSTANTIATE_TEST_SUITE_P(
    Bot, TextoGuardavel,
    ::testing::Values(
        CasoTexto{"vazio", QString(), true}, CasoTexto{"curto", QStringLiteral("Rua A, 10 🏠"), true},
        CasoTexto{"no_limite", QString(kMaxCustomerTextBytes, QLatin1Char('a')), true},
        CasoTexto{"um_byte_a_mais", QString(kMaxCustomerTextBytes + 1, QLatin1Char('a')), false},
        CasoTexto{"acentos_no_limite", QString(kMaxCustomerTextBytes / 2, QChar(0xE9)), true},
        CasoTexto{"acentos_um_byte_a_mais", QString(kMaxCustomerTextBytes / 2, QChar(0xE9)) + "a", false},
        // 4 UTF-8 bytes each, though 2 UTF-16 units
        CasoTexto{"emoji_no_limite", QStringLiteral("😀").repeated(kMaxCustomerTextBytes / 4), true},
        CasoTexto{"emoji_um_byte_a_mais", QStringLiteral("😀").repeated(kMaxCustomerTextBytes / 4) + "a",
                  false},
        CasoTexto{"nul_no_meio", QStringLiteral("Ana") + QChar(0) + QStringLiteral("Maria"), false},
        CasoTexto{"so_nul", QString(QChar(0)), false}),
    [](const auto& info) { return std::string(info.param.nome); });

// The accepted range is symmetric around zero: ten digits before the decimal mark and two after
// it. The limit applies to the value rounded to cents, not to the raw double.
TEST(BotTextos, ValorGuardavelCabeNasColunasDeDinheiro) {
    EXPECT_TRUE(StorableAmount(0));
    EXPECT_TRUE(StorableAmount(9999999999.99));
    EXPECT_TRUE(StorableAmount(-9999999999.99));
    EXPECT_FALSE(StorableAmount(9999999999.995)); // rounds to 10.000.000.000,00
    EXPECT_FALSE(StorableAmount(1e10));
    EXPECT_FALSE(StorableAmount(-1e10));
    EXPECT_FALSE(StorableAmount(1e12));
    EXPECT_FALSE(StorableAmount(std::numeric_limits<double>::infinity()));
    // Comparisons with NaN are false, so a check written only as "refuse when above the maximum"
    // would let it through; it needs a test of its own or a condition that must hold to accept.
    EXPECT_FALSE(StorableAmount(std::numeric_limits<double>::quiet_NaN()));
}

TEST(BotTextos, MaiusculasSoDeAaZ) {
    EXPECT_EQ(MaiusculasAscii(QStringLiteral("cancelar")), QStringLiteral("CANCELAR"));
    // Accented letters stay as typed: a full Unicode conversion would give AÇÃO V. Code comparing
    // the result with a command must therefore spell that command in plain ASCII letters.
    EXPECT_EQ(MaiusculasAscii(QStringLiteral("ação v")), QStringLiteral("AçãO V"));
}

// In a LIKE pattern _ matches one character and % a run of them, so each gets a backslash to stand
// for itself. The backslash already in the text must be doubled in the same pass or before the
// others; doubling it afterwards would also double the ones just added.
TEST(BotTextos, PadraoLiteralEscapaCuringasEBarra) {
    EXPECT_EQ(PadraoLiteral(QStringLiteral("Rua _, 10 \\ 5% ção")),
              QStringLiteral("Rua \\_, 10 \\\\ 5\\% ção"));
}

// The input holds a backslash followed by the letter n, two characters, and both come out
// unchanged, as do the double quotes. Only the single quote is doubled.
TEST(BotTextos, QuotedDobraAspasSimplesEGuardaBarras) {
    EXPECT_EQ(Quoted(QStringLiteral("D'Ávila \\n \"x\"")), QStringLiteral("'D''Ávila \\n \"x\"'"));
    // A null QString gives an empty SQL string, not the keyword NULL.
    EXPECT_EQ(Quoted(QString()), QStringLiteral("''"));
}

// What the messenger delivers for a text sent to a chat.
struct CasoEnvio;
void PrintTo(const CasoEnvio& c, std::ostream* os);
struct CasoEnvio {
    const char* nome;
    const char* chat;
    const char* texto;
    // Empty means that nothing may be recorded as sent.
    std::optional<const char*> entregue;
};

class Envio : public ::testing::TestWithParam<CasoEnvio> {};
TEST_P(Envio, RegrasDeEntrega) {
    SimulatedMessenger m;
    m.Send(QString::fromUtf8(GetParam().chat), QString::fromUtf8(GetParam().texto));
    const auto sent = m.sent();
    if (!GetParam().entregue) {
        EXPECT_TRUE(sent.empty());
        return;
    }
    // Stops the test here when nothing was sent, since the lines below index the first element.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].chatId, QString::fromUtf8(GetParam().chat));
    EXPECT_EQ(sent[0].text, QString::fromUtf8(*GetParam().entregue));
}
// The typed backslash and n become a line break before the check for blank text: two such pairs
// turn into two line breaks, which count as blank, so nothing goes out. With the steps swapped, a
// message of empty lines would be sent. Blanks decide only whether to send; they are not trimmed
// from the text delivered, as the last row shows.
INSTANTIATE_TEST_SUITE_P(
    Bot, Envio,
    ::testing::Values(CasoEnvio{"barra_n_vira_quebra", "5511987654321@c.us", "a\\nb\\n\\nc", "a\nb\n\nc"},
                      CasoEnvio{"vazio_nao_envia", "5511987654321@c.us", "", std::nullopt},
                      CasoEnvio{"so_brancos_nao_envia", "5511987654321@c.us", "  \t ", std::nullopt},
                      CasoEnvio{"so_quebras_nao_envia", "5511987654321@c.us", "\\n\\n", std::nullopt},
                      CasoEnvio{"chat_sem_arroba_nao_envia", "5511987654321", "oi", std::nullopt},
                      CasoEnvio{"emoji_e_acentos", "5511987654321@c.us", "Olá 👋 ação", "Olá 👋 ação"},
                      CasoEnvio{"brancos_internos_ficam", "5511987654321@c.us", " a  b ", " a  b "}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(BotTextos, SimuladorGuardaChatsLidosEmOrdem) {
    SimulatedMessenger m;
    m.ReadMessages(QStringLiteral("a@c.us"));
    m.ReadMessages(QStringLiteral("b@c.us"));
    EXPECT_EQ(m.readChats(), (std::vector<QString>{QStringLiteral("a@c.us"), QStringLiteral("b@c.us")}));
}

// SQL texts as the conversation writes them (M = 7, chat 5511987654321@c.us).
struct CasoSql;
void PrintTo(const CasoSql& c, std::ostream* os);
struct CasoSql {
    const char* nome;
    // Built while GoogleTest registers the cases, before the first test body runs, so the BotSql
    // functions used in the table must work from their arguments alone, without a connection or
    // fixture.
    QString gerado;
    const char* esperado;
};

void PrintTo(const CasoNumero& c, std::ostream* os) {
    *os << c.nome;
}
void PrintTo(const CasoLeitura& c, std::ostream* os) {
    *os << c.nome;
}
void PrintTo(const CasoEnvio& c, std::ostream* os) {
    *os << c.nome;
}
void PrintTo(const CasoSql& c, std::ostream* os) {
    *os << c.nome;
}

// In the query for product and order, each scalar subselect on mt_bot_order_temp yields NULL when
// the chat has no temporary order, and the product row still comes back. More than one such order
// for the same chat and merchant would make the statement fail, so the conversation must keep at
// most one.
class TextoSql : public ::testing::TestWithParam<CasoSql> {};
// The comparison is exact, down to runs of spaces and tabs, so reformatting a query in BotSql
// means updating its expected text here even when its meaning is the same.
TEST_P(TextoSql, IgualAoDaConversa) {
    EXPECT_EQ(GetParam().gerado, QString::fromUtf8(GetParam().esperado));
}

// The expected texts write this id out in full, so a new value here has to be repeated in them.
static const QString C = QStringLiteral("5511987654321@c.us");

// Text arguments come out quoted and escaped, while the cart line's numbers go in bare and must
// already be in SQL form. The typed district code 1' OR '1'='1 ends up inside one string literal
// and is merely compared with command. The boolean choosing between id and code changes the ORDER
// BY column of the categories and the column that the customer's choice is matched with. One
// timestamp fills both date_created and last_modified on insert; the update touches only
// last_modified, so the creation date stays.
INSTANTIATE_TEST_SUITE_P(
    Bot, TextoSql,
    ::testing::Values(
        CasoSql{"interacao", BotSql::Interacao(C, 7),
                "SELECT * FROM mt_bot_interaction WHERE number_whatsapp = '5511987654321@c.us' AND "
                "merchant_id = 7"},
        CasoSql{
            "insere_interacao",
            BotSql::InsereInteracao("1700000000", 7, C, "2024-03-05 19:07:45", "menu_inicial", "wamid-1"),
            "INSERT INTO mt_bot_interaction (id, message_id, merchant_id, district_id, category_select, "
            "cmd_catg_select, product_select, cmd_prod_select, number_whatsapp, date_created, last_modified, "
            "stage, name, address, handled_ids) VALUES (NULL, '1700000000', 7, 0, 0, 0, 0, 0, "
            "'5511987654321@c.us', '2024-03-05 19:07:45', '2024-03-05 19:07:45', 'menu_inicial', '', '', "
            "'wamid-1')"},
        CasoSql{"atualiza_interacao",
                BotSql::AtualizaInteracao("2024-03-05 19:07:45", "quantidade", "1700000001", C, 7,
                                          "wamid-1 wamid-2"),
                "UPDATE mt_bot_interaction SET last_modified = '2024-03-05 19:07:45', stage = 'quantidade', "
                "message_id = '1700000001', handled_ids = 'wamid-1 wamid-2' WHERE number_whatsapp = "
                "'5511987654321@c.us' AND merchant_id = 7"},
        CasoSql{"categorias_por_id", BotSql::Categorias(7, true),
                "SELECT * FROM mt_category WHERE active LIKE 'Sim' AND merchant_id = 7 ORDER BY id"},
        CasoSql{"categorias_por_codigo", BotSql::Categorias(7, false),
                "SELECT * FROM mt_category WHERE active LIKE 'Sim' AND merchant_id = 7 ORDER BY command"},
        CasoSql{
            "produtos_por_codigo_com_estoque", BotSql::ProdutosCategoria(7, true, false, "2"),
            "SELECT DISTINCT    mt_product.id AS product_id,    mt_product.command AS product_command,    "
            "mt_product.name AS product_name,    mt_category.id AS category_id,    mt_category.name AS "
            "category_name,    mt_product.value AS product_value FROM mt_product, mt_category WHERE "
            "mt_product.category_id = mt_category.id AND mt_category.active LIKE 'Sim' AND mt_product.active "
            "LIKE 'Sim' AND mt_category.merchant_id = 7 AND mt_product.merchant_id = 7 AND mt_product.qtd > "
            "0 "
            "AND mt_category.command = '2' ORDER BY 2 ASC"},
        CasoSql{
            "produto_e_pedido_com_tabs", BotSql::ProdutoEPedido(7, C),
            "SELECT DISTINCT    mt_product.id AS product_id,    mt_product.name AS product_name,    "
            "mt_product.type_unit AS product_type_unit,    mt_product.value AS product_value,   (SELECT id "
            "FROM mt_bot_order_temp WHERE merchant_id = 7    AND number_whatsapp = '5511987654321@c.us') AS "
            "order_id,   (SELECT subtotal FROM mt_bot_order_temp WHERE merchant_id = 7    AND "
            "number_whatsapp = '5511987654321@c.us') AS order_subtotal,   (SELECT delivery_fee FROM "
            "mt_bot_order_temp WHERE merchant_id = 7    AND number_whatsapp = '5511987654321@c.us') AS "
            "order_delivery_fee FROM mt_product, mt_bot_interaction WHERE mt_product.id = "
            "mt_bot_interaction.product_select AND\tmt_product.merchant_id = 7 "
            "AND\tmt_bot_interaction.merchant_id "
            "= 7 AND\tmt_bot_interaction.number_whatsapp = '5511987654321@c.us'"},
        CasoSql{"insere_linha_carrinho",
                BotSql::InsereCarrinhoTemp("3", "Pão d'água", "UN", "2", "101", "15.50", "31"),
                "INSERT INTO mt_bot_cart_temp (id, order_id, description, type_unit, qty, product_id, "
                "product_value, total) VALUES (NULL, 3, 'Pão d''água', 'UN', 2, 101, 15.50, 31)"},
        CasoSql{"mostra_carrinho_com_tabs", BotSql::MostraCarrinho(C, 7),
                "SELECT       mt_bot_cart_temp.id AS cart_id,       mt_bot_cart_temp.qty AS cart_qty,       "
                "mt_bot_cart_temp.description AS description,       mt_bot_cart_temp.type_unit AS type_unit, "
                "      "
                "mt_bot_cart_temp.product_value AS product_value,       mt_bot_cart_temp.total AS cart_total "
                "FROM\tmt_bot_cart_temp, mt_bot_order_temp WHERE\tmt_bot_cart_temp.order_id = "
                "mt_bot_order_temp.id "
                "AND\t\tmt_bot_order_temp.number_whatsapp = '5511987654321@c.us' "
                "AND\t\tmt_bot_order_temp.merchant_id "
                "= 7"},
        CasoSql{
            "bairro_por_codigo", BotSql::BairroEscolhido(7, C, false, "1' OR '1'='1"),
            "SELECT id, tax,   (SELECT subtotal FROM mt_bot_order_temp WHERE merchant_id = 7    AND "
            "number_whatsapp = '5511987654321@c.us') AS subtotal,   (SELECT id FROM mt_bot_order_temp WHERE "
            "merchant_id = 7    AND number_whatsapp = '5511987654321@c.us') AS order_id FROM mt_district "
            "WHERE merchant_id = 7 AND active LIKE 'Sim' AND name NOT LIKE 'S/B' AND command = '1'' OR "
            "''1''=''1'"},
        CasoSql{"pagamento_por_id", BotSql::PagamentoEscolhido(7, true, "3"),
                "SELECT * FROM mt_payment WHERE merchant_id = 7 AND active LIKE 'Sim' AND name NOT LIKE 'A "
                "prazo' "
                "AND id = '3'"}),
    [](const auto& info) { return std::string(info.param.nome); });
