/*
 * Checks how a form body becomes SQL text, in three layers: picking one field out of the body,
 * percent-decoding, and validating UTF-8. Each layer has a struct for a case, an empty
 * parameterised fixture, one test body and a table of cases, so new behaviour is covered by adding
 * a row. The cases are independent of each other and need no server.
 */
#include "FormDecoding.h"

#include <gtest/gtest.h>

#include <optional>

using namespace brivento::server;

namespace {

// With ok false, value is not compared; the test asks for a non-empty error text instead.
struct FormCase {
    const char* name;
    std::string body;
    bool ok;
    std::string value;
};

class FormDecodingTest : public testing::TestWithParam<FormCase> {};

TEST_P(FormDecodingTest, DecodesTheSqlField) {
    const FormCase& c = GetParam();
    const FormField f = formField(c.body, "sql");
    EXPECT_EQ(f.ok, c.ok) << f.error;
    if (c.ok) {
        EXPECT_EQ(f.value, c.value);
    } else {
        EXPECT_FALSE(f.error.empty());
    }
}

// The body is split before it is decoded: in desk_encoding %26 becomes an '&' inside the value
// instead of ending the field. Only the first '=' separates name from value, so "sql=a=b" gives
// "a=b". An empty value is accepted, but a field without '=' is refused, and so is a repeated one,
// rather than one of the two being chosen.
INSTANTIATE_TEST_SUITE_P(
    Bodies, FormDecodingTest,
    testing::Values(FormCase{"plain", "sql=SELECT+1", true, "SELECT 1"},
                    // What the desk sends for: SELECT 'ã' & "=" with a line break
                    FormCase{"desk_encoding", "sql=SELECT+%27%C3%A3%27+%26+%22%3D%22%0D%0Ax", true,
                             "SELECT 'ã' & \"=\"\r\nx"},
                    FormCase{"plus_encoded_as_percent", "sql=1%2B1", true, "1+1"},
                    FormCase{"lowercase_hex", "sql=%c3%a3", true, "ã"},
                    FormCase{"other_fields_around", "a=1&sql=SELECT+2&b=3", true, "SELECT 2"},
                    FormCase{"empty_value", "sql=", true, ""},
                    FormCase{"value_with_equals", "sql=a=b", true, "a=b"},
                    FormCase{"missing_field", "query=SELECT+1", false, ""},
                    FormCase{"raw_sql_body", "SELECT 1", false, ""}, FormCase{"empty_body", "", false, ""},
                    FormCase{"field_twice", "sql=SELECT+1&sql=SELECT+2", false, ""},
                    FormCase{"bad_escape", "sql=SELECT+%ZZ", false, ""},
                    FormCase{"truncated_escape", "sql=SELECT+%4", false, ""},
                    FormCase{"percent_u_escape", "sql=%u0041", false, ""},
                    FormCase{"field_without_equals", "sql", false, ""}),
    [](const testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

// decoded is nullopt when the text must be refused as a whole, which differs from the empty string
// that an empty text yields.
struct PercentCase {
    const char* name;
    std::string text;
    // Governs a literal '+' only: "a+b" gives "a b" when true and stays as it is when false.
    bool plusIsSpace;
    std::optional<std::string> decoded;
};

class PercentDecoding : public testing::TestWithParam<PercentCase> {};

TEST_P(PercentDecoding, DecodesStrictly) {
    EXPECT_EQ(percentDecode(GetParam().text, GetParam().plusIsSpace), GetParam().decoded);
}

// Decoding is a single pass, so "%2541" gives "%41" and not "A". An escape needs two hex digits
// right after the '%', which rules out "%4g" and also "%+1", where a lenient number parser would
// take the sign. The nul_byte case passes a length of 3 because a string built from the bare
// literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(Texts, PercentDecoding,
                         testing::Values(PercentCase{"plain", "abc", true, "abc"},
                                         PercentCase{"empty", "", true, ""},
                                         PercentCase{"both_cases_of_hex", "%41%6a%6A", true, "Ajj"},
                                         PercentCase{"utf8_bytes", "%C3%A3", true, "ã"},
                                         PercentCase{"nul_byte", "a%00b", true, std::string("a\0b", 3)},
                                         PercentCase{"plus_in_forms", "a+b%2B", true, "a b+"},
                                         PercentCase{"plus_elsewhere", "a+b", false, "a+b"},
                                         PercentCase{"percent_encoded_percent", "%2541", true, "%41"},
                                         PercentCase{"lone_percent", "100%", true, std::nullopt},
                                         PercentCase{"one_digit", "%4", true, std::nullopt},
                                         PercentCase{"one_digit_then_more", "%4g", true, std::nullopt},
                                         PercentCase{"not_hex", "%zz", false, std::nullopt},
                                         PercentCase{"unicode_escape", "%u00e3", true, std::nullopt},
                                         PercentCase{"sign_is_not_a_digit", "%+1", true, std::nullopt}),
                         [](const testing::TestParamInfo<PercentCase>& info) {
                             // The case name becomes part of the test's name, so within a table it
                             // must be unique and made of ASCII letters, digits and underscores.
                             return std::string(info.param.name);
                         });

struct Utf8Case {
    const char* name;
    std::string text;
    bool valid;
};

class Utf8Test : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, Validates) {
    EXPECT_EQ(isValidUtf8(GetParam().text), GetParam().valid);
}

// The invalid rows each break a different rule: C0 AF and E0 80 AF are overlong forms of '/', ED
// A0 80 would be the surrogate U+D800, F4 90 80 80 would be U+110000, one past the maximum, and F0
// 9F 9B is the cart emoji without its last byte. In latin1_byte, E3 opens a three-byte sequence
// that the 'o' cannot continue.
INSTANTIATE_TEST_SUITE_P(Texts, Utf8Test,
                         testing::Values(Utf8Case{"ascii", "SELECT 1", true},
                                         Utf8Case{"accent", "ação", true}, Utf8Case{"emoji", "🛒", true},
                                         Utf8Case{"latin1_byte", "a\xE3o", false},
                                         Utf8Case{"lone_continuation", "\x80", false},
                                         Utf8Case{"overlong_slash", "\xC0\xAF", false},
                                         Utf8Case{"overlong_three_bytes", "\xE0\x80\xAF", false},
                                         Utf8Case{"surrogate", "\xED\xA0\x80", false},
                                         Utf8Case{"above_max", "\xF4\x90\x80\x80", false},
                                         Utf8Case{"truncated", "\xF0\x9F\x9B", false}),
                         [](const testing::TestParamInfo<Utf8Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
