/*
 * Checks how tokenizeSql() cuts an SQL text into words, quoted names, strings, numbers and
 * symbols, and that comments leave no token unless they are executable. describe() turns the
 * tokens into short texts, so one comparison covers kinds, bounds, the executable mark and a final
 * error. The LexCase table runs under the default SqlLexMode; the tests after it cover the mode's
 * flags, tokenName() and the flag for executable comments.
 */
#include "SqlTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brivento::server;

namespace {

// A token as text: its kind's letter and its text (W word, Q `name`, D "text", S string,
// N number, Y symbol), with a "!" when it stands inside an executable comment.
std::vector<std::string> describe(std::string_view sql, SqlLexMode mode = {}) {
    // The tokens hold begin and end offsets, so their text must be cut from the very sql that was
    // tokenized.
    const SqlTokens tokens = tokenizeSql(sql, mode);
    std::vector<std::string> out;
    for (const SqlToken& t : tokens.tokens) {
        // Indexed by the number of the kind, so the letters must keep the order of the
        // enumerators.
        static constexpr char kLetters[] = {'W', 'Q', 'D', 'S', 'N', 'Y'};
        std::string d(1, kLetters[static_cast<int>(t.kind)]);
        if (t.inExecutableComment) {
            d += "!";
        }
        out.push_back(d + " " + std::string(sql.substr(t.begin, t.end - t.begin)));
    }
    // Comes last, behind the tokens read before it: SELECT 'abc gives W SELECT, then error. The
    // message's wording is not compared.
    if (!tokens.error.empty()) {
        out.push_back("error");
    }
    return out;
}

struct LexCase {
    const char* name;
    // A hex escape takes all hex digits that follow it, so a text where b follows \xA0 is split
    // into two adjacent literals.
    std::string sql;
    std::vector<std::string> tokens;
};

class Tokenizer : public testing::TestWithParam<LexCase> {};

TEST_P(Tokenizer, SplitsAsMariaDbDoes) {
    EXPECT_EQ(describe(GetParam().sql), GetParam().tokens) << GetParam().sql;
}

// A real with a full exponent ends at its last digit, so 1e1GET_LOCK( gives the number 1e1 and
// then a name. In 1e+x no digit follows the exponent, so 1e is a name and + a symbol.
INSTANTIATE_TEST_SUITE_P(
    Texts, Tokenizer,
    testing::Values(
        LexCase{"words_numbers_symbols",
                "SELECT a, 12 FROM t",
                {"W SELECT", "W a", "Y ,", "N 12", "W FROM", "W t"}},
        LexCase{"backticks_with_doubled_backtick", "SELECT `a``b` x", {"W SELECT", "Q `a``b`", "W x"}},
        LexCase{"string_with_doubled_quote", "'it''s' x", {"S 'it''s'", "W x"}},
        // NO_BACKSLASH_ESCAPES: the backslash is an ordinary character and the quote ends the string.
        LexCase{"backslash_is_plain", "'a\\' , b", {"S 'a\\'", "Y ,", "W b"}},
        LexCase{"double_quoted_text", "\"a\"\"b\" c", {"D \"a\"\"b\"", "W c"}},
        LexCase{
            "hex_bit_and_national_strings", "X'41' b'01' N'ã' x", {"S X'41'", "S b'01'", "S N'ã'", "W x"}},
        LexCase{
            "charset_introducer", "_utf8mb4'a' _binary 'b'", {"W _utf8mb4", "S 'a'", "W _binary", "S 'b'"}},
        LexCase{"hash_comment_to_line_feed_only", "a # b \r c\nd", {"W a", "W d"}},
        LexCase{"dash_comment_needs_a_blank", "a -- b\nc", {"W a", "W c"}},
        LexCase{"dash_comment_after_control_character", "a --\x01 b\nc", {"W a", "W c"}},
        LexCase{"dash_comment_at_the_end", "a --", {"W a"}},
        LexCase{"two_dashes_without_blank_are_minus", "1--1", {"N 1", "Y -", "Y -", "N 1"}},
        LexCase{"two_dashes_before_nbsp_are_minus", "1--\xC2\xA0x", {"N 1", "Y -", "Y -", "W \xC2\xA0x"}},
        LexCase{"block_comment_ends_at_first_close", "a /* /* */ b */", {"W a", "W b", "Y *", "Y /"}},
        LexCase{"hint_comment_is_a_comment", "a /*+ b */ c", {"W a", "W c"}},
        LexCase{"executable_comment_is_code", "a /*! b */ c", {"W a", "W! b", "W c"}},
        LexCase{"mariadb_executable_comment_with_version", "a /*M!100100 b*/", {"W a", "W! b"}},
        LexCase{"executable_comment_with_five_digit_version",
                "/*!50700GET_LOCK(1)*/",
                {"W! GET_LOCK", "Y! (", "N! 1", "Y! )"}},
        LexCase{"executable_comment_short_number_is_code", "/*!123 x*/", {"N! 123", "W! x"}},
        // MariaDB reads a non-breaking space (and every other multi-byte character) as part of a name.
        LexCase{"nbsp_is_part_of_a_name",
                "a\xC2\xA0"
                "b c",
                {"W a\xC2\xA0"
                 "b",
                 "W c"}},
        LexCase{"blanks", "a\tb\nc\rd\ve\ff", {"W a", "W b", "W c", "W d", "W e", "W f"}},
        LexCase{"float_then_name", "1e1GET_LOCK(", {"N 1e1", "W GET_LOCK", "Y ("}},
        LexCase{"digits_then_letters_are_a_name", "1abc 1e 1e+x", {"W 1abc", "W 1e", "W 1e", "Y +", "W x"}},
        LexCase{"reals", "1.5 .5e1 1.e1 2E-3", {"N 1.5", "N .5e1", "N 1.e1", "N 2E-3"}},
        LexCase{"hex_and_binary_numbers", "0x1F 0b101 0X1F 0x1g", {"N 0x1F", "N 0b101", "W 0X1F", "W 0x1g"}},
        LexCase{"user_and_system_variables",
                "@a @`b` @'c' @@d",
                {"Y @", "W a", "Y @", "Q `b`", "Y @", "S 'c'", "Y @", "Y @", "W d"}},
        LexCase{"unterminated_string", "SELECT 'abc", {"W SELECT", "error"}},
        LexCase{"unterminated_name", "SELECT `abc", {"W SELECT", "error"}},
        LexCase{"unterminated_comment", "SELECT /* abc", {"W SELECT", "error"}},
        LexCase{"unterminated_executable_comment", "SELECT /*! abc", {"W SELECT", "W! abc", "error"}},
        LexCase{"unterminated_hex_string", "X'41", {"error"}}),
    [](const testing::TestParamInfo<LexCase>& info) { return std::string(info.param.name); });

TEST(Tokenizer, BackslashEscapesWhenTheModeHasThem) {
    const std::string sql = "'a\\' , z' c";
    EXPECT_EQ(describe(sql, SqlLexMode{true, false}), (std::vector<std::string>{"S 'a\\' , z'", "W c"}));
    // By default the string ends at the quote after the backslash, and the quote after z opens a
    // second string that never closes.
    EXPECT_EQ(describe(sql), (std::vector<std::string>{"S 'a\\'", "Y ,", "W z", "error"}));
}

TEST(Tokenizer, DoubleQuotesNameUnderAnsiQuotes) {
    // Under ANSI_QUOTES a backslash escapes nothing inside "...", even with backslash escapes on.
    EXPECT_EQ(describe("\"a\\\" b", SqlLexMode{true, true}), (std::vector<std::string>{"D \"a\\\"", "W b"}));
    // Without ANSI_QUOTES the escaped quote does not end the text. The kind is D in both modes, so
    // it alone does not tell a name from a text.
    EXPECT_EQ(describe("\"a\\\" b\"", SqlLexMode{true, false}), (std::vector<std::string>{"D \"a\\\" b\""}));
}

// The outer quotes go and doubled ones become one, for double quotes even in the default mode; a
// single-quoted string comes back as written, quotes included.
TEST(Tokenizer, NamesLoseTheirQuotes) {
    const std::string sql = "`a``b` \"c\"\"d\" e 'f'";
    const SqlTokens t = tokenizeSql(sql);
    ASSERT_EQ(t.tokens.size(), 4u);
    EXPECT_EQ(tokenName(sql, t.tokens[0]), "a`b");
    EXPECT_EQ(tokenName(sql, t.tokens[1]), "c\"d");
    EXPECT_EQ(tokenName(sql, t.tokens[2]), "e");
    EXPECT_EQ(tokenName(sql, t.tokens[3]), "'f'");
}

TEST(Tokenizer, MarksExecutableComments) {
    // The comment holds no code, so the flag cannot depend on finding a marked token.
    EXPECT_TRUE(tokenizeSql("SELECT 1 /*!*/").executableComment);
    EXPECT_TRUE(tokenizeSql("SELECT 1 /*M!*/").executableComment);
    // The first mark stands in a string; in the second a blank parts the star from the exclamation
    // mark, which makes it a plain comment.
    EXPECT_FALSE(tokenizeSql("SELECT '/*!' /* ! */").executableComment);
}

} // namespace
