// The text, phone and value helpers, and the Brazilian number and date texts.

#include "data/uFormat.h"
#include "data/uFunctions.h"
#include "data/uMD5.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {
// Decodes the literal's bytes as UTF-8, so an accented letter becomes one UTF-16 unit and an emoji
// such as 😀 becomes two. The Md5 cases lean on that count: one "?" for é, two for the emoji.
QString u(const char* s) {
    return QString::fromUtf8(s);
}
} // namespace

// ---- one-argument text routines -------------------------------------------------------------

struct TextCase {
    // Becomes the last part of the test's name through the lambda that closes the table.
    // GoogleTest wants it unique within the table and made of letters, digits or underscores, with
    // no blanks.
    const char* name;
    // A plain function pointer, so a routine fits only if it takes one const QString& and returns
    // a QString. ApplyMask and FormatarTexto are called with more arguments and have their own
    // case types.
    QString (*fn)(const QString&);
    QString in;
    // An empty text is the answer to several refusals: DigitsToDate for 31022023,
    // PhoneToWhatsappId for "(1", StateTaxIdMask for "XX". The money and weight routines differ
    // and give "0,00" or "0,000" instead. In the two Md5 cases with "?" the expected value is
    // itself an MD5Hex result, so the literal digests are what pin the algorithm.
    QString out;
};

class TextRoutineTest : public testing::TestWithParam<TextCase> {};

// The body knows nothing of the routine under test, which comes with the row. A new one-argument
// routine therefore needs new rows only, no new test.
TEST_P(TextRoutineTest, Gives) {
    EXPECT_EQ(GetParam().fn(GetParam().in), GetParam().out);
}

// A blank, a tab and 300 letters, which shows the order of steps in TrimText. Leading blanks go
// first and the cut to 255 comes after, so 255 letters remain; cutting first would leave 253. A
// second trim follows the cut: 254 letters, two blanks and "y" are cut to 254 letters and one
// blank, and that blank goes too.
const QString k300 = QString(" \t") + QString(300, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, TextRoutineTest,
    testing::Values(
        // MD5Hex: RFC 1321 vectors, lowercase; characters above 127 count as "?".
        TextCase{"Md5Empty", MD5Hex, "", "d41d8cd98f00b204e9800998ecf8427e"},
        TextCase{"Md5Abc", MD5Hex, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        TextCase{"Md5Message", MD5Hex, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        TextCase{"Md5AccentIsQuestionMark", MD5Hex, u("senhaé"), MD5Hex("senha?")},
        TextCase{"Md5EmojiIsTwoQuestionMarks", MD5Hex, u("a😀"), MD5Hex("a??")},
        // TrimText
        TextCase{"TrimKeepsInnerBlank", TrimText, "  Maria  Silva \r\n", "Maria  Silva"},
        TextCase{"TrimDropsAccentAtTheEnds", TrimText, u("éJosé"), "Jos"},
        TextCase{"TrimKeepsAccentInside", TrimText, u(" Conceição "), u("Conceição")},
        TextCase{"TrimCuts255AfterLeadingBlanks", TrimText, k300, QString(255, 'x')},
        TextCase{"TrimDropsBlanksAfterTheCut", TrimText, QString(254, 'x') + "  y", QString(254, 'x')},
        TextCase{"TrimAllBlank", TrimText, u(" \t é "), ""},
        TextCase{"TrimEmoji", TrimText, u("😀 ok 😀"), "ok"},
        // Quoted: single quotes doubled, backslashes and double quotes kept as they are
        TextCase{"QuotedDoublesApostrophes", Quoted, u("D'Ávila \\n \"x\""), u("'D''Ávila \\n \"x\"'")},
        TextCase{"QuotedEmpty", Quoted, "", "''"}, TextCase{"QuotedOnlyApostrophe", Quoted, "'", "''''"},
        TextCase{"QuotedCannotEndEarly", Quoted, "x'; DROP TABLE t; --", "'x''; DROP TABLE t; --'"},
        // OnlyDigits
        TextCase{"DigitsOfPhone", OnlyDigits, "(11) 98765-4321", "11987654321"},
        TextCase{"DigitsNone", OnlyDigits, u("abc é"), ""},
        TextCase{"DigitsNotOtherScripts", OnlyDigits, u("1٣2"), "12"},
        // PhoneToWhatsappId
        TextCase{"ChatIdLowAreaKeepsNinthDigit", PhoneToWhatsappId, "(11) 98765-4321", "5511987654321@c.us"},
        TextCase{"ChatIdHighAreaDropsThirdChar", PhoneToWhatsappId, "(31) 98765-4321", "553187654321@c.us"},
        TextCase{"ChatIdAreaThirty", PhoneToWhatsappId, "30912345678", "553012345678@c.us"},
        TextCase{"ChatIdAreaTwentyNine", PhoneToWhatsappId, "29912345678", "5529912345678@c.us"},
        TextCase{"ChatIdEmptyPhone", PhoneToWhatsappId, "", ""},
        TextCase{"ChatIdOneDigit", PhoneToWhatsappId, "(1", ""},
        TextCase{"ChatIdNoAreaCode", PhoneToWhatsappId, "S/T", ""},
        TextCase{"ChatIdOnlyAreaCode", PhoneToWhatsappId, "31", "5531@c.us"},
        // WhatsappIdToPhone
        TextCase{"PhoneFromTwelveDigitId", WhatsappIdToPhone, "553187654321@c.us", "31987654321"},
        TextCase{"PhoneFromThirteenDigitId", WhatsappIdToPhone, "5511987654321@c.us", "11987654321"},
        TextCase{"PhoneWithoutSuffix", WhatsappIdToPhone, "553187654321", "31987654321"},
        TextCase{"PhoneOtherCountryKept", WhatsappIdToPhone, "14155550123@c.us", "14155550123"},
        // DigitsToMoney / DigitsToWeight / DigitsToDate
        TextCase{"MoneyCents", DigitsToMoney, "12345", "123,45"},
        TextCase{"MoneySmall", DigitsToMoney, "5", "0,05"}, TextCase{"MoneyEmpty", DigitsToMoney, "", "0,00"},
        TextCase{"MoneyThousands", DigitsToMoney, "123456789", u("1.234.567,89")},
        TextCase{"MoneyNotANumber", DigitsToMoney, "abc", "0,00"},
        TextCase{"MoneyLeadingZeros", DigitsToMoney, "000150", "1,50"},
        TextCase{"WeightThousandths", DigitsToWeight, "1500", "1,500"},
        TextCase{"WeightEmpty", DigitsToWeight, "", "0,000"},
        TextCase{"WeightThousands", DigitsToWeight, "1234567", "1.234,567"},
        TextCase{"DatePartial", DigitsToDate, "3101", "31/01"},
        TextCase{"DatePartialFive", DigitsToDate, "31012", "31/01/2"},
        TextCase{"DateValid", DigitsToDate, "31012023", "31/01/2023"},
        TextCase{"DateInvalidDay", DigitsToDate, "31022023", ""},
        TextCase{"DateLeapDay", DigitsToDate, "29022024", "29/02/2024"},
        TextCase{"DateNotLeap", DigitsToDate, "29022023", ""},
        TextCase{"DateExtraDigitsDropped", DigitsToDate, "0102202399", "01/02/2023"},
        TextCase{"DateMonth13", DigitsToDate, "01132023", ""}, TextCase{"DateEmpty", DigitsToDate, "", ""},
        // StateTaxIdMask
        TextCase{"MaskSP", StateTaxIdMask, "SP", "###.###.###.###"},
        TextCase{"MaskMS", StateTaxIdMask, "MS", "#########"},
        TextCase{"MaskPE", StateTaxIdMask, "PE", "##.#.###.#######-#"},
        TextCase{"MaskRR", StateTaxIdMask, "RR", "########-#"},
        TextCase{"MaskUnknown", StateTaxIdMask, "XX", ""}, TextCase{"MaskEmpty", StateTaxIdMask, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// One phone as typed and the verdict expected for it; the text goes to IsValidPhone with its
// punctuation still in place.
struct PhoneCase {
    const char* name;
    QString phone;
    bool valid;
};

class IsValidPhoneTest : public testing::TestWithParam<PhoneCase> {};

// The cases fit a count of eleven letters and digits with punctuation left out: "(11) 98765-4321"
// passes like its bare digits, ten or twelve digits fail. A letter counts as well, so
// "1198765432a" passes, and a true result does not prove that the text is all digits.
TEST_P(IsValidPhoneTest, Checks) {
    EXPECT_EQ(IsValidPhone(GetParam().phone), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Cases, IsValidPhoneTest,
                         testing::Values(PhoneCase{"Mobile", "(11) 98765-4321", true},
                                         PhoneCase{"Landline", "(11) 8765-4321", false},
                                         PhoneCase{"DigitsOnly", "11987654321", true},
                                         PhoneCase{"LettersCountToo", "1198765432a", true},
                                         PhoneCase{"TwelveDigits", "119876543210", false},
                                         PhoneCase{"Empty", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Holds no expected value, because the phone is its own expectation: what comes back must be its
// digits.
struct RoundTripCase {
    const char* name;
    QString phone;
};

class PhoneRoundTripTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(PhoneRoundTripTest, ChatIdBackToTheStoredPhone) {
    // Compared with the bare digits because the id carries no brackets, blanks or hyphen that
    // could be restored.
    EXPECT_EQ(WhatsappIdToPhone(PhoneToWhatsappId(GetParam().phone)), OnlyDigits(GetParam().phone));
}

INSTANTIATE_TEST_SUITE_P(Cases, PhoneRoundTripTest,
                         testing::Values(RoundTripCase{"SaoPaulo", "(11) 98765-4321"},
                                         RoundTripCase{"BeloHorizonte", "(31) 98765-4321"},
                                         RoundTripCase{"Manaus", "(92) 99999-0000"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- ApplyMask --------------------------------------------------------------------------------

struct MaskCase {
    const char* name;
    // Each "#" takes the next character and anything else is a literal. A mask without any "#"
    // comes out unchanged, as "abc" does.
    QString mask;
    QString chars;
    // Literals are written only when another character follows them, so "11" under the phone mask
    // gives "(11" and not "(11) ". Someone deleting backwards in a field is then not stopped by a
    // bracket that keeps coming back.
    QString out;
};

class ApplyMaskTest : public testing::TestWithParam<MaskCase> {};

TEST_P(ApplyMaskTest, Lays) {
    EXPECT_EQ(ApplyMask(GetParam().mask, GetParam().chars), GetParam().out);
}

// "119" under "(##) #####-####" runs as "(", 1, 1, then ") " because a 9 is still waiting, then 9:
// "(11) 9". When the mask runs out first, the rest is dropped, so "123456" under "##-##" ends as
// "12-34".
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyMaskTest,
    testing::Values(MaskCase{"PartialPhone", "(##) #####-####", "119", "(11) 9"},
                    MaskCase{"NoCharacters", "(##) #####-####", "", ""},
                    MaskCase{"StopsBeforeDanglingLiteral", "(##) #####-####", "11", "(11"},
                    MaskCase{"FullPhone", "(##) #####-####", "11987654321", "(11) 98765-4321"},
                    MaskCase{"ExtraCharactersDropped", "##-##", "123456", "12-34"},
                    MaskCase{"LeadingLiteralBeforeFirst", "(##)", "1", "(1"},
                    MaskCase{"EmptyMask", "", "123", ""}, MaskCase{"NoHashCopiesMask", "abc", "1", "abc"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- FormatarTexto: every kind --------------------------------------------------------------

struct FormatCase {
    const char* name;
    TFormato kind;
    // May already carry punctuation, as a field being retyped does: "12.345.678/0001-9" comes out
    // unchanged because its separators are taken off and laid again.
    QString text;
    // Its meaning depends on the kind: the state for InscricaoEstadual, the mask for
    // Personalizado, the currency symbol for Money, where an empty text gives "R$". The rows of
    // the other kinds leave it empty.
    QString extra;
    QString out;
};

class FormatarTextoTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatarTextoTest, Gives) {
    EXPECT_EQ(FormatarTexto(GetParam().kind, GetParam().text, GetParam().extra), GetParam().out);
}

// Separators typed into amounts carry no weight, only the digits do. "1.234,5" as Valor is read as
// 12345 and its last two digits become cents, so it gives 123,45; "1,5" as Peso is 15 thousandths,
// 0,015. CNPJorCPF chooses by length: eleven digits take the CPF layout, twelve already take the
// CNPJ one.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatarTextoTest,
    testing::Values(
        FormatCase{"Cnpj", TFormato::CNPJ, "12345678000195", "", "12.345.678/0001-95"},
        FormatCase{"CnpjRetyped", TFormato::CNPJ, "12.345.678/0001-9", "", "12.345.678/0001-9"},
        FormatCase{"Cpf", TFormato::CPF, "12345678909", "", "123.456.789-09"},
        FormatCase{"CpfPartial", TFormato::CPF, "1234", "", "123.4"},
        FormatCase{"StateTaxSP", TFormato::InscricaoEstadual, "110042490114", "SP", "110.042.490.114"},
        FormatCase{"StateTaxUnknownEmpties", TFormato::InscricaoEstadual, "123456", "ZZ", ""},
        FormatCase{"CnpjOrCpfElevenIsCpf", TFormato::CNPJorCPF, "12345678909", "", "123.456.789-09"},
        FormatCase{"CnpjOrCpfTwelveIsCnpj", TFormato::CNPJorCPF, "123456789012", "", "12.345.678/9012"},
        FormatCase{"Landline", TFormato::TelefoneFixo, "1133334444", "", "(11) 3333-4444"},
        FormatCase{"Mobile", TFormato::Celular, "(11) 9876", "", "(11) 9876"},
        FormatCase{"MobileFull", TFormato::Celular, "11987654321", "", "(11) 98765-4321"},
        FormatCase{"Custom", TFormato::Personalizado, "12345", "#-#-#", "1-2-3"},
        FormatCase{"Valor", TFormato::Valor, "1.234,5", "", u("123,45")},
        FormatCase{"ValorEmpty", TFormato::Valor, "", "", "0,00"},
        FormatCase{"MoneyDefaultSymbol", TFormato::Money, "R$ 12,345", "", "R$ 123,45"},
        FormatCase{"MoneySymbol", TFormato::Money, "500", "US$", "US$ 5,00"},
        FormatCase{"Cep", TFormato::CEP, "01310100", "", "01.310-100"},
        FormatCase{"DateValid", TFormato::Dt, "10/05/2021", "", "10/05/2021"},
        FormatCase{"DateInvalid", TFormato::Dt, "31/02/2023", "", ""},
        FormatCase{"Weight", TFormato::Peso, "1,5", "", "0,015"},
        FormatCase{"WeightTyped", TFormato::Peso, "1500", "", "1,500"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Brazilian texts ------------------------------------------------------------------------

TEST(BrazilianTexts, DoNotDependOnTheProcessLocale) {
    // A default-constructed QLocale is a copy of the current default, so it has to be taken before
    // setDefault replaces that.
    const QLocale saved;
    // United States English writes 1,234.50, with both separators the other way round, so a
    // routine that followed the default locale would fail the checks below.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(MoneyText(1234.5), u("1.234,50"));
    EXPECT_EQ(QuantityText(1.5), "1,500");
    EXPECT_EQ(DigitsToMoney("123456"), u("1.234,56"));
    // The default locale belongs to the whole process, and later tests would inherit the change.
    // The checks above are EXPECT and not ASSERT, so a failed one still reaches this line.
    QLocale::setDefault(saved);
}

// One value and the four ways it is written. Money and quantity have fixed decimals and thousands
// points; general and sql have neither and differ in the decimal sign, a comma against a point.
struct NumberCase {
    const char* name;
    double value;
    QString money;
    QString quantity;
    QString general;
    QString sql;
};

class NumberTextTest : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberTextTest, Writes) {
    const NumberCase& c = GetParam();
    EXPECT_EQ(MoneyText(c.value), c.money);
    EXPECT_EQ(QuantityText(c.value), c.quantity);
    EXPECT_EQ(FloatText(c.value), c.general);
    EXPECT_EQ(SqlNumber(c.value), c.sql);
}

// Rounding and sign are the delicate cases. -0.0001 rounds to zero in money and quantity and must
// lose its minus there, while the general and SQL texts keep -0,0001 and -0.0001. Negative zero is
// written without a sign in all four. 0.1 + 0.2 is slightly more than 0.3 as a double, yet must
// come out as 0,3 and not with its full binary tail.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberTextTest,
    testing::Values(NumberCase{"Thousands", 1234.5, u("1.234,50"), u("1.234,500"), "1234,5", "1234.5"},
                    NumberCase{"Zero", 0, "0,00", "0,000", "0", "0"},
                    NumberCase{"NegativeZero", -0.0, "0,00", "0,000", "0", "0"},
                    NumberCase{"Negative", -12.25, "-12,25", "-12,250", "-12,25", "-12.25"},
                    NumberCase{"TinyNegativeIsZero", -0.0001, "0,00", "0,000", "-0,0001", "-0.0001"},
                    NumberCase{"Millions", 1234567.891, u("1.234.567,89"), u("1.234.567,891"), "1234567,891",
                               "1234567.891"},
                    NumberCase{"SumOfTenths", 0.1 + 0.2, "0,30", "0,300", "0,3", "0.3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BrazilianTexts, Dates) {
    EXPECT_EQ(DateText(QDate(2021, 5, 10)), "10/05/2021");
    EXPECT_EQ(DateTimeText(QDateTime(QDate(2021, 5, 10), QTime(14, 30, 0))), "10/05/2021 14:30:00");
    // A time of exactly midnight is left out, so a moment at 00:00:00 and a bare date read the
    // same.
    EXPECT_EQ(DateTimeText(QDateTime(QDate(2021, 5, 10), QTime(0, 0))), "10/05/2021");
    EXPECT_EQ(DateTimeText(QDateTime()), "");
}

struct ParseCase {
    const char* name;
    QString text;
    bool ok;
    // Looked at only when ok is true; the zeros in the refused rows are fillers.
    double value;
};

class ParseBrFloatTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseBrFloatTest, Reads) {
    // A start value that no row expects, so a parser that reports success without storing a number
    // is caught.
    double v = -99;
    EXPECT_EQ(ParseBrFloat(GetParam().text, v), GetParam().ok);
    if (GetParam().ok) {
        EXPECT_DOUBLE_EQ(v, GetParam().value);
    }
}

// The point is refused altogether, even as a thousands sign. Reading "1.234,50" or "12.50"
// leniently could change an amount a hundredfold, so both fail. An exponent is accepted: "1,5E3"
// is 1500.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseBrFloatTest,
    testing::Values(ParseCase{"Comma", "12,50", true, 12.5}, ParseCase{"Whole", "7", true, 7},
                    ParseCase{"Negative", "-3,5", true, -3.5}, ParseCase{"Plus", "+2", true, 2},
                    ParseCase{"Exponent", "1,5E3", true, 1500}, ParseCase{"PointRefused", "12.50", false, 0},
                    ParseCase{"ThousandsRefused", "1.234,50", false, 0}, ParseCase{"Empty", "", false, 0},
                    ParseCase{"Word", "abc", false, 0}, ParseCase{"TwoCommas", "1,2,3", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct DateParseCase {
    const char* name;
    QString text;
    QDateTime expected; // invalid: refused
};

class ParseBrDateTimeTest : public testing::TestWithParam<DateParseCase> {};

TEST_P(ParseBrDateTimeTest, Reads) {
    QDateTime v;
    // The validity of the expected moment doubles as the expected return value, so a refused text
    // needs no flag of its own.
    EXPECT_EQ(ParseBrDateTime(GetParam().text, v), GetParam().expected.isValid());
    if (GetParam().expected.isValid()) {
        EXPECT_EQ(v, GetParam().expected);
    }
}

// Missing parts count as zero: no time means midnight, no seconds means :00. Texts in year-first
// order are refused here; in a table load the reply rewrite turns them round before they are
// parsed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseBrDateTimeTest,
    testing::Values(
        DateParseCase{"DateAndTime", "10/05/2021 14:30:00", QDateTime(QDate(2021, 5, 10), QTime(14, 30))},
        DateParseCase{"DateOnly", "10/05/2021", QDateTime(QDate(2021, 5, 10), QTime(0, 0))},
        DateParseCase{"NoSeconds", "10/05/2021 14:30", QDateTime(QDate(2021, 5, 10), QTime(14, 30))},
        DateParseCase{"ServerOrderRefused", "2021-05-10 14:30:00", QDateTime()},
        DateParseCase{"NoSuchDay", "31/02/2021", QDateTime()},
        DateParseCase{"NoSuchHour", "10/05/2021 25:00:00", QDateTime()},
        DateParseCase{"ZeroDate", "00/00/0000 00:00:00", QDateTime()},
        DateParseCase{"Empty", "", QDateTime()}),
    [](const auto& info) { return std::string(info.param.name); });
