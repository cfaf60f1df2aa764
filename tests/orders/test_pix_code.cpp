// The order's "Pix copia e cola" code against codes written out by hand from the field rules, and
// the checks of the five kinds of Pix key, the receiver's name and city.

#include "BrCodeReader.h"
#include "orders/PixCode.h"

#include <gtest/gtest.h>

namespace {

// ---- the code ----

struct PayloadCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ from the names of the other cases.
    const char* name;
    PixKeyKind kind;
    const char* key;
    const char* receiverName;
    const char* city;
    // In cents: 123450 comes out as "1234.50", with a point, two decimals and no thousands
    // separator.
    int64_t cents;
    // Either what PixTxid makes of an order number or raw text, which PixPayload cleans itself:
    // "A-B C" goes into the code as "ABC".
    QString txid;
    // The expected code, field by field: id, length and value, then the CRC.
    std::vector<const char*> parts;
};

// A field is a two-digit id, a two-digit length and a value; 26 and 62 hold whole fields as their
// value. In the first case field 26 is 4 + 14 for the domain name plus 4 + 11 for the CPF, 33 in
// all, hence "2633". Lengths count the text after accents and outer blanks are gone: "  Ana Souza
// " gives "5909". The CRC keeps its leading zero, as in "06C5", because its length is fixed at 04.
// After changing a value, redo its length, the enclosing length and the CRC.
const PayloadCase kPayloads[] = {
    {"cpf_ten_cents_accents",
     PixKeyKind::Cpf,
     "529.982.247-25",
     "Lanchonete São João",
     "São Paulo",
     10,
     PixTxid(123),
     {"000201", "2633", "0014br.gov.bcb.pix", "0111", "52998224725", "52040000", "5303986", "5404", "0.10",
      "5802BR", "5919", "Lanchonete Sao Joao", "6009", "Sao Paulo", "6207", "0503", "123", "6304", "95E8"}},
    {"random_key_thousands_no_order_yet",
     PixKeyKind::Random,
     "123E4567-E89B-12D3-A456-426614174000",
     "Padaria Pão Quente",
     "Brasília",
     123450,
     PixTxid(0),
     {"000201", "2658", "0014br.gov.bcb.pix", "0136", "123e4567-e89b-12d3-a456-426614174000", "52040000",
      "5303986", "5407", "1234.50", "5802BR", "5918", "Padaria Pao Quente", "6008", "Brasilia", "6207",
      "0503", "***", "6304", "ADD3"}},
    {"email_name_and_city_at_their_limits",
     PixKeyKind::Email,
     " Contato@Pizzaria.com.br ",
     "PIZZARIA BOM GOSTO LTDA M",
     "Ribeirão Branco",
     7740,
     QStringLiteral("4567"),
     {"000201", "2645", "0014br.gov.bcb.pix", "0123", "contato@pizzaria.com.br", "52040000", "5303986",
      "5405", "77.40", "5802BR", "5925", "PIZZARIA BOM GOSTO LTDA M", "6015", "Ribeirao Branco", "6208",
      "0504", "4567", "6304", "7C6C"}},
    {"phone_whole_reais_trimmed_name",
     PixKeyKind::Phone,
     "+55 (11) 98765-4321",
     "  Ana Souza  ",
     "Recife",
     500,
     PixTxid(98765),
     {"000201", "2636", "0014br.gov.bcb.pix", "0114", "+5511987654321", "52040000", "5303986", "5404", "5.00",
      "5802BR", "5909", "Ana Souza", "6006", "Recife", "6209", "0505", "98765", "6304", "06C5"}},
    {"cnpj_large_amount_txid_cleaned",
     PixKeyKind::Cnpj,
     "11.222.333/0001-81",
     "Mercado União",
     "Ponta Grossa",
     10000000,
     QStringLiteral("A-B C"),
     {"000201", "2636", "0014br.gov.bcb.pix", "0114", "11222333000181", "52040000", "5303986", "5409",
      "100000.00", "5802BR", "5913", "Mercado Uniao", "6012", "Ponta Grossa", "6207", "0503", "ABC", "6304",
      "FB83"}},
};

// GoogleTest finds this overload by the argument's type and prints the case's name in failure
// messages; without it the struct would show as raw bytes.
void PrintTo(const PayloadCase& c, std::ostream* os) {
    *os << c.name;
}

class PixPayloadTest : public testing::TestWithParam<PayloadCase> {};

// The code is checked twice: as a whole against the joined parts, then field by field through the
// reader, which shows that ids, lengths and CRC also agree with each other.
TEST_P(PixPayloadTest, MatchesTheCodeWrittenByHand) {
    const PayloadCase& c = GetParam();
    const PixReceiver receiver{c.kind, QString::fromUtf8(c.key), QString::fromUtf8(c.receiverName),
                               QString::fromUtf8(c.city)};
    QString expected;
    // The cuts between parts are only for the eye; joined without separators they are the whole
    // code.
    for (const char* part : c.parts)
        expected += QString::fromUtf8(part);
    const QString payload = PixPayload(receiver, Money::fromCents(c.cents), c.txid);
    EXPECT_EQ(payload.toStdString(), expected.toStdString());

    // Read back as a bank app reads it.
    const BrCode code = ReadBrCode(payload);
    // Ends the test when the code can't be read, so the lookups with at() below don't run on a
    // failed reading.
    ASSERT_EQ(code.error, "");
    // The order counts, not just the set, and the CRC comes last because it covers the text before
    // it. Fields nested in 26 and 62 are not in this list; the reader gives them in account and
    // additional.
    EXPECT_EQ(code.ids,
              (std::vector<std::string>{"00", "26", "52", "53", "54", "58", "59", "60", "62", "63"}));
    EXPECT_EQ(code.account.at("00"), "br.gov.bcb.pix");
    EXPECT_EQ(code.crcGiven, code.crcComputed);
}

INSTANTIATE_TEST_SUITE_P(Cases, PixPayloadTest, testing::ValuesIn(kPayloads),
                         [](const auto& info) { return std::string(info.param.name); });

// These inputs test the CRC alone, so that a failure in the codes above can be traced either to
// the checksum or to the fields.
TEST(PixCrc, MatchesTheStandardsCheckValueAndTheManualsExample) {
    // The check value of CRC-16/CCITT-FALSE.
    EXPECT_EQ(Crc16CcittFalse(QByteArrayView("123456789")), 0x29B1);
    // The static code printed as an example in the Central Bank's BR Code manual, CRC 1D3D.
    EXPECT_EQ(
        Crc16CcittFalse(QByteArrayView("00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-426655440000"
                                       "5204000053039865802BR5913Fulano de Tal6008BRASILIA62070503***6304")),
        0x1D3D);
    // Nothing: the initial value, no final XOR.
    EXPECT_EQ(Crc16CcittFalse(QByteArrayView("")), 0xFFFF);
}

// PixPayload refuses by returning an empty string. Each refusal below changes one thing in a
// receiver and amount that work, so nothing else can be the cause. The upper limit in numbers:
// 1000000000000 cents is "10000000000.00", that is 11 digits, a point and 2 decimals, 14
// characters against the 13 allowed.
TEST(PixPayload, NoCodeWithoutAReceiverOrAnAmount) {
    const PixReceiver ok{PixKeyKind::Cpf, QStringLiteral("52998224725"), QStringLiteral("Loja"),
                         QStringLiteral("Recife")};
    // One cent must pass. This also proves that ok itself is good; otherwise the checks for an
    // empty result could succeed for the wrong reason.
    EXPECT_FALSE(PixPayload(ok, Money::fromCents(1), PixTxid(1)).isEmpty());
    EXPECT_TRUE(PixPayload(ok, Money(), PixTxid(1)).isEmpty());
    EXPECT_TRUE(PixPayload(ok, Money::fromCents(-100), PixTxid(1)).isEmpty());
    // An amount wider than the 13 characters of its field.
    EXPECT_TRUE(PixPayload(ok, Money::fromCents(1000000000000), PixTxid(1)).isEmpty());

    PixReceiver none = ok;
    // The key is still a valid CPF here; without a kind it is refused all the same.
    none.kind = PixKeyKind::None;
    EXPECT_TRUE(PixPayload(none, Money::fromCents(100), PixTxid(1)).isEmpty());
    PixReceiver badKey = ok;
    // Right length, but the last digit is 4 where the check digit is 5. PixPayload checks the key
    // itself and does not rely on the caller having done so.
    badKey.key = QStringLiteral("52998224724");
    EXPECT_TRUE(PixPayload(badKey, Money::fromCents(100), PixTxid(1)).isEmpty());
}

// Cleaning comes before cutting. "Pedido-Nº 1234567890123456789012" loses the dash, the º and the
// blank, which leaves 7 letters and 22 digits; the first 25 characters are the 7 letters and 18
// digits, so the final 9012 goes. Cutting first would leave only 22 characters. The º is dropped
// here, not turned into "o" as WithoutAccents does.
TEST(PixPayload, TxidKeepsTwentyFiveLettersAndDigits) {
    const PixReceiver r{PixKeyKind::Cpf, QStringLiteral("52998224725"), QStringLiteral("Loja"),
                        QStringLiteral("Recife")};
    const BrCode code =
        ReadBrCode(PixPayload(r, Money::fromCents(100), QStringLiteral("Pedido-Nº 1234567890123456789012")));
    ASSERT_EQ(code.error, "");
    EXPECT_EQ(code.additional.at("05"), "PedidoN123456789012345678");
    EXPECT_EQ(code.additional.at("05").size(), 25u);
    EXPECT_EQ(PixTxid(42), QStringLiteral("42"));
    // Zero means no order number yet. The random key case above shows that these asterisks pass
    // through PixPayload although they are neither letters nor digits.
    EXPECT_EQ(PixTxid(0), QStringLiteral("***"));
}

// ---- the keys ----

struct KeyCase {
    const char* name;
    PixKeyKind kind;
    const char* typed;
    const char* stored; // nullptr: refused
};

// The last two digits of a CPF are check digits. For 529982247 the weights 10 down to 2 give 295,
// remainder 9 by 11, so the first is 11 - 9 = 2; the weights 11 down to 2 over ten digits give
// 347, remainder 6, so the second is 5. Repeated digits such as 111.111.111-11 satisfy these sums
// and need a refusal of their own. A phone ends up as +55, a two-digit area code and nine digits:
// "011 98765-4321" drops the 0 and gains +55.
const KeyCase kKeys[] = {
    {"cpf_punctuated", PixKeyKind::Cpf, "529.982.247-25", "52998224725"},
    {"cpf_digits_with_blanks", PixKeyKind::Cpf, " 111 444 777 35 ", "11144477735"},
    {"cpf_first_check_digit_wrong", PixKeyKind::Cpf, "529.982.247-35", nullptr},
    {"cpf_second_check_digit_wrong", PixKeyKind::Cpf, "529.982.247-24", nullptr},
    {"cpf_all_same_digit", PixKeyKind::Cpf, "111.111.111-11", nullptr},
    {"cpf_ten_digits", PixKeyKind::Cpf, "5299822472", nullptr},
    {"cpf_with_a_letter", PixKeyKind::Cpf, "529.982.247-2x", nullptr},
    {"cpf_leading_zeros", PixKeyKind::Cpf, "000.000.001-91", "00000000191"},
    {"cnpj_punctuated", PixKeyKind::Cnpj, "11.222.333/0001-81", "11222333000181"},
    {"cnpj_digits", PixKeyKind::Cnpj, "06990590000123", "06990590000123"},
    {"cnpj_check_digit_wrong", PixKeyKind::Cnpj, "11.222.333/0001-82", nullptr},
    {"cnpj_all_same_digit", PixKeyKind::Cnpj, "00.000.000/0000-00", nullptr},
    {"cnpj_a_cpf", PixKeyKind::Cnpj, "52998224725", nullptr},
    {"phone_as_shown", PixKeyKind::Phone, "(11) 98765-4321", "+5511987654321"},
    {"phone_international", PixKeyKind::Phone, "+55 21 99876-5432", "+5521998765432"},
    {"phone_stored_form", PixKeyKind::Phone, "+5511987654321", "+5511987654321"},
    {"phone_with_country_digits", PixKeyKind::Phone, "5511987654321", "+5511987654321"},
    {"phone_long_distance_zero", PixKeyKind::Phone, "011 98765-4321", "+5511987654321"},
    {"phone_without_area_code", PixKeyKind::Phone, "98765-4321", nullptr},
    {"phone_landline", PixKeyKind::Phone, "(11) 3456-7890", nullptr},
    {"phone_eight_digit_mobile", PixKeyKind::Phone, "(11) 8765-4321", nullptr},
    {"phone_area_code_with_zero", PixKeyKind::Phone, "(10) 98765-4321", nullptr},
    {"phone_another_country", PixKeyKind::Phone, "+1 212 98765-4321", nullptr},
    {"phone_with_letters", PixKeyKind::Phone, "(11) 9876S-4321", nullptr},
    {"email_lower_cased", PixKeyKind::Email, "Maria.Souza+pix@Exemplo.COM.br",
     "maria.souza+pix@exemplo.com.br"},
    {"email_without_at", PixKeyKind::Email, "maria.exemplo.com", nullptr},
    {"email_without_domain_dot", PixKeyKind::Email, "maria@exemplo", nullptr},
    {"email_with_blank_inside", PixKeyKind::Email, "maria souza@exemplo.com", nullptr},
    {"email_domain_starting_with_dash", PixKeyKind::Email, "maria@-exemplo.com", nullptr},
    {"email_77_characters", PixKeyKind::Email,
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa@site.com",
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa@site.com"},
    {"email_78_characters", PixKeyKind::Email,
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa@site.com", nullptr},
    {"random_upper_case", PixKeyKind::Random, "C4249323-B4CA-43F2-8139-8232AAB09B93",
     "c4249323-b4ca-43f2-8139-8232aab09b93"},
    {"random_without_dashes", PixKeyKind::Random, "c4249323b4ca43f281398232aab09b93", nullptr},
    {"random_dash_misplaced", PixKeyKind::Random, "c4249323b-4ca-43f2-8139-8232aab09b93", nullptr},
    {"random_not_hex", PixKeyKind::Random, "g4249323-b4ca-43f2-8139-8232aab09b93", nullptr},
    {"none_kind", PixKeyKind::None, "52998224725", nullptr},
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class PixKeyTest : public testing::TestWithParam<KeyCase> {};

// An accepted key goes through NormalizePixKey a second time and must not change:
// "+5511987654321", for example, must not gain another +55.
TEST_P(PixKeyTest, IsStoredAsThePixDirectoryHoldsItOrRefused) {
    const KeyCase& c = GetParam();
    const std::optional<QString> key = NormalizePixKey(c.kind, QString::fromUtf8(c.typed));
    // The return keeps refused cases away from *key below, which must not be read while the
    // optional is empty.
    if (!c.stored) {
        // The key has a value just when this check fails, and the message then shows what was
        // accepted; value_or covers the empty one.
        EXPECT_FALSE(key.has_value()) << key.value_or(QString()).toStdString();
        return;
    }
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->toStdString(), c.stored);
    // A stored key is taken again as it is.
    EXPECT_EQ(NormalizePixKey(c.kind, *key), key);
}

INSTANTIATE_TEST_SUITE_P(Keys, PixKeyTest, testing::ValuesIn(kKeys),
                         [](const auto& info) { return std::string(info.param.name); });

// The settings row holds the kind as a word in pix_key_type, "cpf" for instance, so kind and word
// must convert both ways.
TEST(PixKeyKind, StoredWordsReadBack) {
    for (PixKeyKind k :
         {PixKeyKind::Cpf, PixKeyKind::Cnpj, PixKeyKind::Phone, PixKeyKind::Email, PixKeyKind::Random})
        EXPECT_EQ(PixKeyKindFromText(PixKeyKindText(k)), k);
    EXPECT_EQ(PixKeyKindText(PixKeyKind::None), QString());
    // Words match by exact case, and an unknown one reads as None, for which PixPayload gives no
    // code.
    EXPECT_EQ(PixKeyKindFromText(QStringLiteral("CPF")), PixKeyKind::None);
    EXPECT_EQ(PixKeyKindFromText(QString()), PixKeyKind::None);
}

// ---- the receiver ----

TEST(PixReceiver, FirstRefusalInFieldOrderThenTheStoredForm) {
    // A receiver can have several faults at once, but a single refusal comes back, for the first
    // field in the order kind, key, name, city.
    struct Case {
        const char* name;
        PixReceiver receiver;
        // nullopt marks a receiver that must be accepted; message is not compared then.
        std::optional<PixRefusal::Field> refused;
        const char* message;
    };
    // Typed with punctuation, so that the accepted case can show the key coming back as bare
    // digits.
    const QString cpf = QStringLiteral("529.982.247-25");
    // "bad_key_before_name" lacks a name and a city too, yet the key is reported. The limits count
    // characters: "São João del-Rei" has 16, one too many for a city. "Açaí & Cia. Pães e Doces"
    // has 24 characters but 27 bytes in UTF-8, so counting bytes would refuse it at the limit of
    // 25.
    const Case cases[] = {
        {"no_kind",
         {PixKeyKind::None, cpf, "Loja", "Recife"},
         PixRefusal::Field::Kind,
         "Escolha o tipo da chave Pix!"},
        {"no_key", {PixKeyKind::Cpf, "  ", "", ""}, PixRefusal::Field::Key, "Informe a chave Pix!"},
        {"bad_key_before_name",
         {PixKeyKind::Cpf, "123", "", ""},
         PixRefusal::Field::Key,
         "CPF inválido: confira os 11 números da chave Pix."},
        {"no_name",
         {PixKeyKind::Cpf, cpf, "   ", "Recife"},
         PixRefusal::Field::Name,
         "Informe o nome do recebedor Pix!"},
        {"name_26",
         {PixKeyKind::Cpf, cpf, "Lanchonete Sabor da Vila 2", "Recife"},
         PixRefusal::Field::Name,
         "O nome do recebedor Pix deve ter no máximo 25 caracteres!"},
        {"name_with_emoji",
         {PixKeyKind::Cpf, cpf, "Lanche 🍔", "Recife"},
         PixRefusal::Field::Name,
         "O nome do recebedor Pix tem caracteres que o Pix não aceita: use letras, números e espaços."},
        {"no_city",
         {PixKeyKind::Cpf, cpf, "Loja", ""},
         PixRefusal::Field::City,
         "Informe a cidade do recebedor Pix!"},
        {"city_16",
         {PixKeyKind::Cpf, cpf, "Loja", "São João del-Rei"},
         PixRefusal::Field::City,
         "A cidade do recebedor Pix deve ter no máximo 15 caracteres!"},
        {"accents_do_not_count",
         {PixKeyKind::Cpf, cpf, "Açaí & Cia. Pães e Doces", "Ribeirão Branco"},
         std::nullopt,
         ""},
    };
    for (const Case& c : cases) {
        // Adds the case's name to any failure in this pass; the line number alone would not tell
        // the cases apart.
        SCOPED_TRACE(c.name);
        PixReceiver stored;
        const std::optional<PixRefusal> r = CheckPixReceiver(c.receiver, &stored);
        // The yes-or-no check must agree with the detailed one in each case.
        EXPECT_EQ(CanReceivePix(c.receiver), !c.refused.has_value());
        if (!c.refused) {
            EXPECT_FALSE(r.has_value()) << r->message.toStdString();
            EXPECT_EQ(stored.key, QStringLiteral("52998224725"));
            // The name is stored with its accents; they come off when the code is built, as the
            // payload cases show.
            EXPECT_EQ(stored.name, c.receiver.name);
            continue;
        }
        // The lines below read through r, so it must hold a value. ASSERT leaves the whole test
        // here, not just this case.
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->field, *c.refused);
        EXPECT_EQ(r->message.toStdString(), c.message);
    }
}

// Upper and lower case are kept, and "º" becomes a plain "o", so "Nº 5" reads "No 5".
TEST(PixText, AccentsComeOffOtherCharactersStay) {
    EXPECT_EQ(WithoutAccents(QStringLiteral("São João, Açaí, Ãngela, Müller, Nº 5")),
              QStringLiteral("Sao Joao, Acai, Angela, Muller, No 5"));
    // A character with no plain letter behind it must stay and not vanish: a name that silently
    // lost its emoji would look acceptable, while the receiver cases above expect a refusal.
    EXPECT_EQ(WithoutAccents(QStringLiteral("Lanche 🍔")), QStringLiteral("Lanche 🍔"));
}

} // namespace
