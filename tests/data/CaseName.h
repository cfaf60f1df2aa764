#pragma once
// Test parameters with a name print as that name in test listings and failures.

#include <concepts>
#include <ostream>

template <typename T>
requires requires(const T& c) {
    { c.name } -> std::convertible_to<const char*>;
}
void PrintTo(const T& c, std::ostream* os) {
    *os << c.name;
}
