/*
 * Turns a shop's Pix receiver and an amount into the "copia e cola" text, and decides whether a
 * receiver can be used at all. A receiver read from a row or table is carried over unchecked;
 * CheckPixReceiver then tests kind, key, name and city in that order, handing the key to
 * NormalizePixKey, which picks the rule for its kind. PixPayload runs that same check itself and
 * builds the code from the normalized copy, so callers may pass a receiver as typed. Refusals come
 * back as values, and an empty payload means no code could be made. The functions share no
 * changing state.
 */
#include "orders/PixCode.h"

#include "data/MemTable.h"

#include <QRegularExpression>

#include <boost/crc.hpp>

#include <array>

namespace {

struct KindWord {
    PixKeyKind kind;
    const char* word;
};
// Both lookups read this table, so a word and its kind stay in step. The words are matched
// exactly, case included: after changing one, rows holding the old word would read back as None.
constexpr std::array<KindWord, 5> kKindWords = {{
    {PixKeyKind::Cpf, "cpf"},
    {PixKeyKind::Cnpj, "cnpj"},
    {PixKeyKind::Phone, "celular"},
    {PixKeyKind::Email, "email"},
    {PixKeyKind::Random, "aleatoria"},
}};

// Field 26 has room for exactly this: its first inner field takes 4 + 14 characters and the key's
// takes 4 + 77, 99 in all, the largest length two digits can state.
constexpr qsizetype kEmailMax = 77;

// The digits of a key typed with its usual punctuation (dots, dashes, slashes, blanks); nullopt when
// anything else is in it.
std::optional<QString> DigitsOf(const QString& typed, const QString& punctuation) {
    // Text without digits gives an empty string, not nullopt; the callers' length checks turn it
    // down.
    QString digits;
    for (const QChar c : typed) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
        else if (!punctuation.contains(c))
            return std::nullopt;
    }
    return digits;
}

// front() needs at least one digit; both callers have checked the length before they get here.
bool AllSame(const QString& digits) {
    return digits.count(digits.front()) == digits.size();
}

// The check digit of the digits weighted by weights (mod 11: a remainder below 2 gives 0).
int CheckDigit(const QString& digits, const int* weights, int count) {
    // For 529982247 with the weights 10 down to 2 the sum is 295, 295 % 11 is 9, and the digit is
    // 11 - 9 = 2. Without the rule for remainders 0 and 1 the result would be 11 or 10, which is
    // no single digit.
    int sum = 0;
    for (int i = 0; i < count; ++i)
        sum += digits[i].digitValue() * weights[i];
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}

bool AllDigits(const QString& text) {
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Reduces what was typed to area code and number, 11 digits, then puts "+55" in front. The plus
// sign comes off first because DigitsOf would refuse it.
std::optional<QString> NormalizePhone(const QString& typed) {
    QString text = typed.trimmed();
    const bool international = text.startsWith(QLatin1Char('+'));
    if (international)
        text.remove(0, 1);
    std::optional<QString> digits = DigitsOf(text, QStringLiteral(" ()-."));
    if (!digits)
        return std::nullopt;
    QString d = *digits;
    // 13 digits are 55, the area code and the number, so they count as international even without
    // the plus. 11 digits starting with 55 are left whole, since there 55 is the area code: "(55)
    // 98765-4321" becomes "+5555987654321".
    if (international || d.size() == 13) {
        if (!d.startsWith(QLatin1String("55")))
            return std::nullopt; // only Brazilian numbers are Pix keys
        d.remove(0, 2);
    } else if (d.size() == 12 && d.startsWith(QLatin1Char('0'))) {
        d.remove(0, 1); // the long-distance 0 before the area code
    }
    // The area code (two digits, neither 0) and the mobile number (9 digits starting with 9).
    if (d.size() != 11 || d[0] == QLatin1Char('0') || d[1] == QLatin1Char('0') || d[2] != QLatin1Char('9'))
        return std::nullopt;
    return QStringLiteral("+55") + d;
}

// Trimming and lower-casing come before the match: the pattern lists lower-case letters only, and
// its $ would also accept a line break at the end. The domain needs at least one dot.
std::optional<QString> NormalizeEmail(const QString& typed) {
    static const QRegularExpression email(QStringLiteral(
        "^[a-z0-9.!#$&'*+/"
        "=?^_`{|}~-]+@[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?(?:\\.[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?)+$"));
    const QString e = typed.trimmed().toLower();
    if (e.size() > kEmailMax || !email.match(e).hasMatch())
        return std::nullopt;
    return e;
}

// Checks the shape only: 32 hex digits in groups of 8, 4, 4, 4 and 12 with four hyphens, 36
// characters together.
std::optional<QString> NormalizeRandom(const QString& typed) {
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    const QString k = typed.trimmed().toLower();
    if (!uuid.match(k).hasMatch())
        return std::nullopt;
    return k;
}

// Keeps one character equal to one byte, which the lengths written by Field and the bytes given to
// the CRC rely on.
bool PrintableAscii(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// Name and city as they enter the code: accents off, trimmed; nullopt when empty, too long or
// holding what the code cannot carry.
std::optional<PixRefusal> CheckPlainText(const QString& text, int max, PixRefusal::Field field) {
    // Length and characters are judged on the accent-free text because that is what PixPayload
    // writes. A result of nullopt means the text passed.
    const QString plain = WithoutAccents(text.trimmed());
    const bool name = field == PixRefusal::Field::Name;
    if (plain.isEmpty())
        return PixRefusal{name ? QStringLiteral("Informe o nome do recebedor Pix!")
                               : QStringLiteral("Informe a cidade do recebedor Pix!"),
                          field};
    if (plain.size() > max)
        return PixRefusal{
            (name ? QStringLiteral("O nome do recebedor Pix deve ter no máximo %1 caracteres!")
                  : QStringLiteral("A cidade do recebedor Pix deve ter no máximo %1 caracteres!"))
                .arg(max),
            field};
    if (!PrintableAscii(plain))
        return PixRefusal{
            (name ? QStringLiteral("O nome do recebedor Pix tem caracteres que o Pix não aceita: "
                                   "use letras, números e espaços.")
                  : QStringLiteral("A cidade do recebedor Pix tem caracteres que o Pix não aceita: "
                                   "use letras, números e espaços.")),
            field};
    return std::nullopt;
}

QString KeyMessage(PixKeyKind kind) {
    switch (kind) {
    case PixKeyKind::Cpf:
        return QStringLiteral("CPF inválido: confira os 11 números da chave Pix.");
    case PixKeyKind::Cnpj:
        return QStringLiteral("CNPJ inválido: confira os 14 números da chave Pix.");
    case PixKeyKind::Phone:
        return QStringLiteral(
            "Celular inválido: informe o DDD e o número de 9 dígitos, como (11) 98765-4321.");
    case PixKeyKind::Email:
        return QStringLiteral("E-mail inválido: confira a chave Pix.");
    case PixKeyKind::Random:
        return QStringLiteral(
            "Chave aleatória inválida: copie a chave de 36 caracteres do aplicativo do banco.");
    case PixKeyKind::None:
        break;
    }
    return QStringLiteral("Escolha o tipo da chave Pix!");
}

// One field of the code: id, two-digit length, value.
QString Field(const char* id, const QString& value) {
    // The length counts characters and must stay below 100, or a reader would take its third digit
    // for the value. Field("54", "1234.50") gives "54071234.50".
    return QLatin1String(id) + QString::number(value.size()).rightJustified(2, QLatin1Char('0')) + value;
}

// "1234.50": whole reais, a point and the two digits of the cents.
QString AmountText(Money amount) {
    // Works on whole cents, so nothing is rounded: 5 cents give "0" and "05", hence "0.05". The
    // amount must not be negative, as the remainder would bring its own minus sign; PixPayload has
    // refused such amounts before.
    return QString::number(amount.cents() / 100) + QLatin1Char('.') +
           QString::number(amount.cents() % 100).rightJustified(2, QLatin1Char('0'));
}

} // namespace

QString PixKeyKindText(PixKeyKind kind) {
    for (const KindWord& k : kKindWords)
        if (k.kind == kind)
            return QLatin1String(k.word);
    return QString();
}

PixKeyKind PixKeyKindFromText(const QString& text) {
    for (const KindWord& k : kKindWords)
        if (text == QLatin1String(k.word))
            return k.kind;
    return PixKeyKind::None;
}

// Takes bare digits, without punctuation. Repeated digits need their own test because they satisfy
// the arithmetic: 11111111111 gives sums 54 and 65, both with remainder 10, so both check digits
// come out as 1.
bool IsValidCpf(const QString& digits) {
    static constexpr int w1[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr int w2[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    if (digits.size() != 11 || !AllDigits(digits) || AllSame(digits))
        return false;
    return CheckDigit(digits, w1, 9) == digits[9].digitValue() &&
           CheckDigit(digits, w2, 10) == digits[10].digitValue();
}

// The weights run 2 to 9 from the right and then start again at 2. For 11222333000181 the sums are
// 102 and 120, the remainders 3 and 10, and the check digits 8 and 1.
bool IsValidCnpj(const QString& digits) {
    static constexpr int w1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr int w2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    if (digits.size() != 14 || !AllDigits(digits) || AllSame(digits))
        return false;
    return CheckDigit(digits, w1, 12) == digits[12].digitValue() &&
           CheckDigit(digits, w2, 13) == digits[13].digitValue();
}

// Punctuation may stand anywhere, since just the digits are judged; the slash is accepted for a
// CNPJ but makes a CPF invalid.
std::optional<QString> NormalizePixKey(PixKeyKind kind, const QString& typed) {
    switch (kind) {
    case PixKeyKind::Cpf: {
        const auto d = DigitsOf(typed, QStringLiteral(" .-"));
        return d && IsValidCpf(*d) ? d : std::nullopt;
    }
    case PixKeyKind::Cnpj: {
        const auto d = DigitsOf(typed, QStringLiteral(" .-/"));
        return d && IsValidCnpj(*d) ? d : std::nullopt;
    }
    case PixKeyKind::Phone:
        return NormalizePhone(typed);
    case PixKeyKind::Email:
        return NormalizeEmail(typed);
    case PixKeyKind::Random:
        return NormalizeRandom(typed);
    case PixKeyKind::None:
        break;
    }
    return std::nullopt;
}

QString WithoutAccents(const QString& text) {
    // Form KD splits "ã" into "a" and a combining tilde, which the loop drops. It also unfolds
    // compatibility characters ("º" becomes "o", the ligature "ﬁ" two letters), so the result can
    // be longer than the text. Letters that do not decompose, such as "ø", stay and are refused
    // later by PrintableAscii.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    return out;
}

PixReceiver PixReceiverFromRow(const JsonRow& row) {
    return PixReceiver{PixKeyKindFromText(JsonText(row, "pix_key_type")), JsonText(row, "pix_key"),
                       JsonText(row, "pix_name"), JsonText(row, "pix_city")};
}

PixReceiver PixReceiverFromTable(const MemTable& table, int row) {
    return PixReceiver{PixKeyKindFromText(table.asString(row, QStringLiteral("pix_key_type"))),
                       table.asString(row, QStringLiteral("pix_key")),
                       table.asString(row, QStringLiteral("pix_name")),
                       table.asString(row, QStringLiteral("pix_city"))};
}

// On a refusal normalized is left untouched.
std::optional<PixRefusal> CheckPixReceiver(const PixReceiver& receiver, PixReceiver* normalized) {
    if (receiver.kind == PixKeyKind::None)
        return PixRefusal{KeyMessage(PixKeyKind::None), PixRefusal::Field::Kind};
    if (receiver.key.trimmed().isEmpty())
        return PixRefusal{QStringLiteral("Informe a chave Pix!"), PixRefusal::Field::Key};
    const std::optional<QString> key = NormalizePixKey(receiver.kind, receiver.key);
    if (!key)
        return PixRefusal{KeyMessage(receiver.kind), PixRefusal::Field::Key};
    if (auto r = CheckPlainText(receiver.name, kPixNameMax, PixRefusal::Field::Name))
        return r;
    if (auto r = CheckPlainText(receiver.city, kPixCityMax, PixRefusal::Field::City))
        return r;
    // Name and city keep their accents here; PixPayload takes them off when it writes the code.
    if (normalized)
        *normalized = PixReceiver{receiver.kind, *key, receiver.name.trimmed(), receiver.city.trimmed()};
    return std::nullopt;
}

bool CanReceivePix(const PixReceiver& receiver) {
    return !CheckPixReceiver(receiver);
}

QString PixTxid(int orderId) {
    return orderId > 0 ? QString::number(orderId) : QStringLiteral("***");
}

// The ASCII text "123456789" must give 0x29B1, a quick test if the library call is ever replaced.
quint16 Crc16CcittFalse(QByteArrayView data) {
    boost::crc_ccitt_false_t crc;
    crc.process_bytes(data.data(), size_t(data.size()));
    return crc.checksum();
}

QString PixPayload(const PixReceiver& receiver, Money amount, const QString& txid) {
    PixReceiver r;
    if (CheckPixReceiver(receiver, &r) || amount <= Money())
        return QString();
    const QString value = AmountText(amount);
    // 13 characters reach up to 9999999999.99.
    if (value.size() > 13)
        return QString();
    // Filtering comes before the cut, so the 25 count only characters that are kept: "PED-12"
    // becomes "PED12". The "***" from PixTxid loses its asterisks here and gets them back below.
    QString id;
    for (const QChar c : txid)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            id += c;
    id = id.left(25);
    if (id.isEmpty())
        id = QStringLiteral("***");

    // Inner fields are built first so that the outer length covers them: txid "12" becomes
    // "050212" and then "6206050212". The closing "6304" is the checksum's own id and length, and
    // has to be in place before the CRC is computed.
    QString payload = Field("00", QStringLiteral("01")) +
                      Field("26", Field("00", QStringLiteral("br.gov.bcb.pix")) + Field("01", r.key)) +
                      Field("52", QStringLiteral("0000")) + Field("53", QStringLiteral("986")) +
                      Field("54", value) + Field("58", QStringLiteral("BR")) +
                      Field("59", WithoutAccents(r.name)) + Field("60", WithoutAccents(r.city)) +
                      Field("62", Field("05", id)) + QStringLiteral("6304");
    const QByteArray bytes = payload.toLatin1();
    // Padding keeps the checksum at the four characters already announced: 0x1AB is written as
    // "01AB".
    payload += QString::number(Crc16CcittFalse(bytes), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return payload;
}
