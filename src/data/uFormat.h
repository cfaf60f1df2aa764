#pragma once
// Brazilian number and date texts, masks, and the as-you-type formatting of edit fields.
//
// Everything here is pure and thread-safe except Formatar, which touches an edit field and lives in
// the small library brivento_data_widgets (link it to use Formatar).

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

class QObject;

// The kinds of Formatar, in this order.
enum class TFormato {
    CNPJ,              // "##.###.###/####-##"
    CPF,               // "###.###.###-##"
    InscricaoEstadual, // StateTaxIdMask(extra)
    CNPJorCPF,         // CNPJ mask for more than 11 digits, else CPF
    TelefoneFixo,      // "(##) ####-####"
    Celular,           // "(##) #####-####"
    Personalizado,     // the mask in extra
    Valor,             // DigitsToMoney
    Money,             // extra (default "R$"), a blank, DigitsToMoney
    CEP,               // "##.###-###"
    Dt,                // DigitsToDate
    Peso               // DigitsToWeight, negative when the text holds a "-" (stock below zero)
};

// Lays chars into mask: "#" takes the next character, other mask characters are copied; stops at
// the end of the mask or right after the last character placed. Empty chars give the empty text.
QString ApplyMask(const QString& mask, const QString& chars);

// The most digits an amount box accepts: what the data server's columns hold. Money is
// DECIMAL(12,2); quantities are DOUBLE, which keeps 15 significant decimal digits exactly.
inline constexpr int kMoneyDigits = 12;
inline constexpr int kWeightDigits = 15;

// Digits as cents: "12345" -> "123,45"; empty -> "0,00"; not a number -> "0,00". Formatted from
// the digits as a whole number, never through a floating-point value; leading zeros dropped, and
// at most kMoneyDigits digits kept (those past the limit, at the right, are dropped).
QString DigitsToMoney(const QString& digits);
// Digits as thousandths: "1500" -> "1,500"; the same rules with at most kWeightDigits digits.
QString DigitsToWeight(const QString& digits);
// First 8 characters laid into "##/##/####". Fewer than 8: the partial date unvalidated;
// 8: the date when it is a valid dd/mm/yyyy date, else the empty text.
QString DigitsToDate(const QString& digits);
// The state tax number mask of a two-letter state code; empty for any other code.
QString StateTaxIdMask(const QString& state);

// What Formatar writes for a field text: the text's digits laid out by the kind's rule.
QString FormatarTexto(TFormato kind, const QString& text, const QString& extra = QString());

// Rewrites an edit field (QLineEdit) by FormatarTexto and puts the caret at the end. Runs on the
// field's thread: at once when called there, queued to it otherwise. Writes only when the text
// changes; an object that is not an edit field is left alone. In brivento_data_widgets.
void Formatar(QObject* field, TFormato kind, const QString& extra = QString());

// ---- Brazilian regional texts (decimal comma, thousands dot, dd/mm/yyyy, hh:nn:ss) ----

// The locale of every number and date text the operator sees; independent of the process locale.
const QLocale& BrLocale();

// "#,0.00": 1234.5 -> "1.234,50".
QString MoneyText(double value);
// "#,0.000": 1.5 -> "1,500".
QString QuantityText(double value);
// Thousands dots and a fixed number of decimals after the comma.
QString NumberText(double value, int decimals);
// A number in general form with the decimal comma and no thousands dots: 12.5 -> "12,5".
QString FloatText(double value);
// "dd/mm/yyyy".
QString DateText(const QDate& date);
// "dd/mm/yyyy hh:nn:ss"; only "dd/mm/yyyy" when the time is midnight.
QString DateTimeText(const QDateTime& value);

// The timestamp text of the workstation's moment: "yyyy-mm-dd hh:nn:ss" on the 24-hour clock; its
// first 10 characters are the date.
QString TimestampText(const QDateTime& when);

// An amount for an SQL text: general form with a decimal point (12.5 -> "12.5", 3 -> "3").
QString SqlNumber(double value);

// Reads a number written the Brazilian way ("12,50", "-3", "1,5E3"; no thousands dots). Returns
// false when the text is not such a number.
bool ParseBrFloat(const QString& text, double& value);
// Reads "dd/mm/yyyy", "dd/mm/yyyy hh:nn" or "dd/mm/yyyy hh:nn:ss" as a local date and time.
// Returns false when the text is not such a valid date.
bool ParseBrDateTime(const QString& text, QDateTime& value);
