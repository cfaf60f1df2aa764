#pragma once
// Amounts in whole cents and quantities in whole thousandths: every sum and comparison of an
// order is exact, and a line's total is rounded to the cent once, when the line is made.

#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromCents(int64_t cents) { return Money(cents); }
    // An amount that came as a floating-point number (a loaded DECIMAL(12,2) column), to the
    // nearest cent.
    static Money fromDouble(double value);

    constexpr int64_t cents() const { return m_cents; }
    constexpr bool isZero() const { return m_cents == 0; }
    constexpr bool isNegative() const { return m_cents < 0; }

    // "#,0.00" the Brazilian way: 123456 cents -> "1.234,56"; -5 -> "-0,05".
    QString text() const;
    // For SQL texts: the general form with a decimal point and no trailing zeros:
    // 1250 -> "12.5", 300 -> "3", 1604 -> "16.04".
    QString sqlText() const;

    friend constexpr Money operator+(Money a, Money b) { return Money(a.m_cents + b.m_cents); }
    friend constexpr Money operator-(Money a, Money b) { return Money(a.m_cents - b.m_cents); }
    constexpr Money& operator+=(Money b) {
        m_cents += b.m_cents;
        return *this;
    }
    constexpr Money& operator-=(Money b) {
        m_cents -= b.m_cents;
        return *this;
    }
    friend constexpr auto operator<=>(Money, Money) = default;

private:
    explicit constexpr Money(int64_t cents) : m_cents(cents) {}
    int64_t m_cents = 0;
};

class Quantity {
public:
    constexpr Quantity() = default;
    static constexpr Quantity fromThousandths(int64_t thousandths) { return Quantity(thousandths); }
    static constexpr Quantity units(int64_t n) { return Quantity(n * 1000); }
    // A quantity that came as a floating-point number (a loaded qtd column), to the nearest thousandth.
    static Quantity fromDouble(double value);

    constexpr int64_t thousandths() const { return m_thousandths; }

    // "#,0.000": 1250000 -> "1.250,000".
    QString text() const;
    // For SQL texts: 1235 -> "1.235", 1000 -> "1".
    QString sqlText() const;

    friend constexpr Quantity operator+(Quantity a, Quantity b) {
        return Quantity(a.m_thousandths + b.m_thousandths);
    }
    friend constexpr auto operator<=>(Quantity, Quantity) = default;

private:
    explicit constexpr Quantity(int64_t t) : m_thousandths(t) {}
    int64_t m_thousandths = 0;
};

// A line's total: quantity times unit price, rounded to the nearest cent (halves away from zero).
// 1,235 x 12,99 = 16,04265 -> 16,04.
Money LineTotal(Quantity quantity, Money unitPrice);

// Reads an amount typed the Brazilian way ("1.234,56", "12,5", "7", "-3,00"): thousands dots
// ignored, at most two decimals after the comma. nullopt for anything else (empty, letters, a
// third decimal).
std::optional<Money> ParseMoney(const QString& text);

// Reads a quantity typed in the quantity window: blanks removed, an empty text is one unit, dots
// are thousands dots ("1.250,000" is 1250), at most three decimals after the comma. nullopt when the
// text is no such number; the caller refuses a quantity that is not greater than zero.
std::optional<Quantity> ParseQuantity(const QString& text);
