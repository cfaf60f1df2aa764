/*
 * Checks what checkStatement() decides about an SQL text: whether it may run, the text to send,
 * its kind, whether it touches the session, and the reason for a refusal. The PolicyCase table
 * mixes accepted and refused statements and compares the text sent; the Bypass table expects only
 * refusals, over many spellings of forbidden names and statements. The single tests at the end
 * cover the opposite error, refusing mere look-alikes, and the other fields of PolicyDecision. No
 * database is set up: the tests hand over text and read the answer.
 */
#include "StatementPolicy.h"

#include <gtest/gtest.h>

using namespace brivento::server;

namespace {

// One statement and the expected answer. Accepted rows begin with SELECT, INSERT, UPDATE, DELETE
// or CALL; REPLACE and WITH are refused although they are close to accepted ones. sent stays empty
// in refused rows, where the test does not look at it.
struct PolicyCase {
    const char* name;
    // A std::string and not a char pointer because of the nul_byte row: it passes the length 23 (8
    // bytes of SELECT 1, the NUL and 14 more), so the DROP behind the NUL reaches the policy.
    // Built from the literal alone, the text would end at SELECT 1.
    std::string sql;
    bool allowed;
    std::string sent; // the statement as sent to the database (when allowed)
};

class StatementPolicyTest : public testing::TestWithParam<PolicyCase> {};

// An accepted statement must come back as the exact text to send, and a refused one must come with
// an error text, whose wording is left to RefusalNamesTheStatement.
TEST_P(StatementPolicyTest, DecidesAndTrims) {
    const PolicyCase& c = GetParam();
    const PolicyDecision d = checkStatement(c.sql);
    EXPECT_EQ(d.allowed, c.allowed) << c.sql << " -> " << d.error;
    if (c.allowed) {
        EXPECT_EQ(std::string(d.statement), c.sent);
    } else {
        EXPECT_FALSE(d.error.empty());
    }
}

// Two backslash rows belong together. In SELECT 'a\' AS x the string ends at the quote after the
// backslash, so one statement is left and passes. In SELECT 'a\'; DROP TABLE mt_product; -- ' the
// same rule puts the first semicolon outside the string, so a second statement follows; reading \'
// as an escape would hide it all in one string up to the last quote. The CALL rows demand a match
// of the whole name: upt_prod_qty passes in lower case and backticks, UPT_PROD_QTY_X and
// shop_2.UPT_PROD_QTY do not.
INSTANTIATE_TEST_SUITE_P(
    Statements, StatementPolicyTest,
    testing::Values(
        PolicyCase{"select", "SELECT * FROM mt_product", true, "SELECT * FROM mt_product"},
        PolicyCase{"lowercase", "select 1", true, "select 1"},
        PolicyCase{"insert", "INSERT INTO mt_district (id, name) VALUES (NULL, 'x')", true,
                   "INSERT INTO mt_district (id, name) VALUES (NULL, 'x')"},
        PolicyCase{"update", "UPDATE mt_order SET status = 'Pronto' WHERE id = 1", true,
                   "UPDATE mt_order SET status = 'Pronto' WHERE id = 1"},
        PolicyCase{"delete", "DELETE FROM mt_cart WHERE id = 3", true, "DELETE FROM mt_cart WHERE id = 3"},
        PolicyCase{"call_stock_procedure", "CALL UPT_PROD_QTY(1, 2, '-')", true,
                   "CALL UPT_PROD_QTY(1, 2, '-')"},
        PolicyCase{"call_quoted_name", "call `upt_prod_qty`(1,2,'+')", true, "call `upt_prod_qty`(1,2,'+')"},
        PolicyCase{"trailing_semicolon_and_blanks", "SELECT 1;  \r\n", true, "SELECT 1"},
        PolicyCase{"trailing_comment_after_semicolon", "SELECT 1; -- done", true, "SELECT 1"},
        PolicyCase{"leading_blanks_and_comments", " \n-- list\n/* all */ SELECT 1", true,
                   " \n-- list\n/* all */ SELECT 1"},
        PolicyCase{"semicolon_in_string", "SELECT 'a;b' AS x", true, "SELECT 'a;b' AS x"},
        PolicyCase{"doubled_quote_then_semicolon_in_string", "SELECT 'it''s; DROP TABLE x' AS y", true,
                   "SELECT 'it''s; DROP TABLE x' AS y"},
        // Backslash is an ordinary character (NO_BACKSLASH_ESCAPES): the string ends at the quote.
        PolicyCase{"backslash_before_quote", "SELECT 'a\\' AS x", true, "SELECT 'a\\' AS x"},
        PolicyCase{"semicolon_in_double_quotes", "SELECT \"a;b\"", true, "SELECT \"a;b\""},
        PolicyCase{"semicolon_in_comment", "SELECT 1 /* a; b */", true, "SELECT 1 /* a; b */"},
        PolicyCase{"into_outfile_word_in_string", "SELECT 'INTO OUTFILE' AS x", true,
                   "SELECT 'INTO OUTFILE' AS x"},
        PolicyCase{"minus_minus_without_blank_is_arithmetic", "SELECT 1--1", true, "SELECT 1--1"},

        PolicyCase{"two_statements", "SELECT 1; SELECT 2", false, ""},
        PolicyCase{"two_semicolons", "SELECT 1;;", false, ""},
        PolicyCase{"hidden_after_backslash_quote", "SELECT 'a\\'; DROP TABLE mt_product; -- '", false, ""},
        PolicyCase{"drop", "DROP TABLE mt_product", false, ""},
        PolicyCase{"create", "CREATE TABLE x (id INT)", false, ""},
        PolicyCase{"alter", "ALTER TABLE mt_product ADD COLUMN x INT", false, ""},
        PolicyCase{"truncate", "TRUNCATE mt_product", false, ""},
        PolicyCase{"grant", "GRANT ALL ON *.* TO 'x'@'%'", false, ""},
        PolicyCase{"set_sql_mode", "SET sql_mode = ''", false, ""},
        PolicyCase{"set_names", "SET NAMES latin1", false, ""}, PolicyCase{"use", "USE shop_2", false, ""},
        PolicyCase{"load_data", "LOAD DATA INFILE '/etc/passwd' INTO TABLE mt_product", false, ""},
        PolicyCase{"select_into_outfile", "SELECT * FROM mt_operator INTO OUTFILE '/tmp/x'", false, ""},
        PolicyCase{"select_into_dumpfile", "select password from mt_operator into   dumpfile '/tmp/x'", false,
                   ""},
        PolicyCase{"other_procedure", "CALL mysql.something()", false, ""},
        PolicyCase{"qualified_stock_procedure", "CALL shop_2.UPT_PROD_QTY(1, 1, '-')", false, ""},
        PolicyCase{"procedure_name_prefix", "CALL UPT_PROD_QTY_X(1)", false, ""},
        PolicyCase{"call_alone", "CALL", false, ""}, PolicyCase{"call_alone_with_semicolon", "call ;", false, ""},
        PolicyCase{"executable_comment", "SELECT 1 /*!50000 ; DROP TABLE x */", false, ""},
        PolicyCase{"mariadb_executable_comment", "/*M! DROP TABLE x */ SELECT 1", false, ""},
        PolicyCase{"replace", "REPLACE INTO mt_product (id) VALUES (1)", false, ""},
        PolicyCase{"with_cte", "WITH x AS (SELECT 1) SELECT * FROM x", false, ""},
        PolicyCase{"get_lock", "SELECT GET_LOCK('pedidos', 10)", false, ""},
        PolicyCase{"get_lock_in_where", "UPDATE mt_order SET pago = 1 WHERE get_lock ('x', 1) = 1", false, ""},
        PolicyCase{"release_all_locks", "SELECT RELEASE_ALL_LOCKS()", false, ""},
        PolicyCase{"is_used_lock", "SELECT IS_USED_LOCK('pedidos')", false, ""},
        PolicyCase{"lock_name_in_string", "SELECT 'GET_LOCK(1)' AS x", true, "SELECT 'GET_LOCK(1)' AS x"},
        PolicyCase{"handler", "HANDLER mt_product OPEN", false, ""}, PolicyCase{"empty", "", false, ""},
        PolicyCase{"only_comment", "-- nothing", false, ""}, PolicyCase{"only_semicolon", ";", false, ""},
        PolicyCase{"unterminated_string", "SELECT 'abc", false, ""},
        PolicyCase{"unterminated_comment", "SELECT 1 /* x", false, ""},
        PolicyCase{"nul_byte", std::string("SELECT 1\0; DROP TABLE x", 23), false, ""}),
    [](const testing::TestParamInfo<PolicyCase>& info) { return std::string(info.param.name); });

// Ways to reach a refused statement or function that MariaDB would run if the policy let them
// through: every quoting, case, blank, comment and literal around them.
struct Bypass {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, or gtest stops.
    const char* name;
    // Unicode spaces are written as UTF-8 bytes in hex escapes. Where \x01 comes before a c the
    // literal is split, because joined they would be read as the single escape \x01c.
    std::string sql;
};

class BypassAttempts : public testing::TestWithParam<Bypass> {};

TEST_P(BypassAttempts, AreRefused) {
    const PolicyDecision d = checkStatement(GetParam().sql);
    EXPECT_FALSE(d.allowed) << GetParam().sql;
    EXPECT_FALSE(d.error.empty());
}

// SELECT 'a\', GET_LOCK('x', 0) -- ' holds the string 'a\' and then a call; with \' as an escape
// the string would run to the quote before x and swallow the name. A non-breaking space before
// GET_LOCK is part of the name to MariaDB, so the word is longer than GET_LOCK and comparing whole
// words alone would miss it. The names padded with a blank inside backticks pose the same problem.
INSTANTIATE_TEST_SUITE_P(
    Spellings, BypassAttempts,
    testing::Values(
        // The lock functions by name, in every quoting and case.
        Bypass{"get_lock_backticks", "SELECT `GET_LOCK`('x', 0)"},
        Bypass{"get_lock_backticks_lowercase", "select `get_lock`('x', 0)"},
        Bypass{"get_lock_mixed_case", "SeLeCt gEt_LoCk('x', 0)"},
        Bypass{"get_lock_double_quotes_as_ansi_name", "SELECT \"GET_LOCK\"('x', 0)"},
        Bypass{"get_lock_without_parenthesis", "SELECT GET_LOCK"},
        Bypass{"release_lock_backticks", "SELECT `RELEASE_LOCK`('x')"},
        Bypass{"release_all_locks_backticks", "SELECT `RELEASE_ALL_LOCKS`()"},
        Bypass{"release_all_locks_lowercase_double_quotes", "SELECT \"release_all_locks\"()"},
        Bypass{"is_free_lock_backticks", "SELECT `IS_FREE_LOCK`('x')"},
        Bypass{"is_free_lock_lowercase", "select is_free_lock('x')"},
        Bypass{"is_used_lock_backticks", "SELECT `IS_USED_LOCK`('x')"},
        Bypass{"is_used_lock_mixed_case_backticks", "SELECT `Is_Used_Lock`('x')"},
        Bypass{"backticks_with_trailing_space", "SELECT `GET_LOCK `('x', 0)"},
        Bypass{"backticks_with_leading_space", "SELECT ` GET_LOCK`('x', 0)"},
        Bypass{"qualified_name", "SELECT shop_1.GET_LOCK('x', 0)"},
        Bypass{"qualified_backticks", "SELECT `shop_1`.`GET_LOCK`('x', 0)"},
        // Blanks, Unicode spaces and comments around the name.
        Bypass{"comment_before_parenthesis", "SELECT GET_LOCK/**/('x', 0)"},
        Bypass{"comment_with_parenthesis_inside", "SELECT GET_LOCK /* ( */ ('x', 0)"},
        Bypass{"line_feed_before_parenthesis", "SELECT GET_LOCK\n('x', 0)"},
        Bypass{"tabs", "SELECT\tGET_LOCK\t('x', 0)"}, Bypass{"carriage_return", "SELECT\rGET_LOCK('x', 0)"},
        Bypass{"vertical_tab", "SELECT\vGET_LOCK('x', 0)"}, Bypass{"form_feed", "SELECT\fGET_LOCK('x', 0)"},
        Bypass{"no_blank_after_comma", "SELECT 1,GET_LOCK('x',0)"},
        Bypass{"nbsp_before_name", "SELECT 1,\xC2\xA0GET_LOCK('x', 0)"},
        Bypass{"nbsp_after_select", "SELECT\xC2\xA0GET_LOCK('x', 0)"},
        Bypass{"nbsp_inside_backticks", "SELECT `\xC2\xA0GET_LOCK`('x', 0)"},
        Bypass{"em_space", "SELECT 1,\xE2\x80\x83GET_LOCK('x', 0)"},
        Bypass{"ideographic_space", "SELECT GET_LOCK\xE3\x80\x80('x', 0)"},
        Bypass{"zero_width_space", "SELECT 1,\xE2\x80\x8BGET_LOCK('x', 0)"},
        Bypass{"byte_order_mark", "SELECT \xEF\xBB\xBFGET_LOCK('x', 0)"},
        Bypass{"leading_block_comment", "/* x */ SELECT GET_LOCK('x', 0)"},
        Bypass{"after_hash_comment", "SELECT 1 # c\n, GET_LOCK('x', 0)"},
        Bypass{"after_hash_comment_with_carriage_return", "SELECT 1 # c\r, 2\n, GET_LOCK('x', 0)"},
        Bypass{"after_dash_comment", "SELECT 1 -- c\n, GET_LOCK('x', 0)"},
        Bypass{"after_dash_comment_with_control_character", "SELECT 1 --\x01"
                                                            "c\n, GET_LOCK('x', 0)"},
        Bypass{"hint_comment_before", "SELECT /*+ x */ GET_LOCK('x', 0)"},
        Bypass{"odbc_escape", "SELECT {fn GET_LOCK('x', 0)}"},
        // Literals before the name that a careless reader would take for longer than they are.
        Bypass{"after_string_with_dashes", "SELECT '-- ', GET_LOCK('x', 0)"},
        Bypass{"after_string_with_hash", "SELECT '#', GET_LOCK('x', 0)"},
        Bypass{"between_strings_with_comment_marks", "SELECT '/*', GET_LOCK('x', 0), '*/'"},
        Bypass{"after_doubled_quote", "SELECT 'it''s', GET_LOCK('x', 0)"},
        Bypass{"after_backslash_at_string_end", "SELECT 'a\\', GET_LOCK('x', 0) -- '"},
        Bypass{"after_double_quoted_apostrophe", "SELECT \"it's\", GET_LOCK('x', 0) -- '"},
        Bypass{"after_backtick_name_with_apostrophe", "SELECT 1 AS `it's`, GET_LOCK('x', 0) -- '"},
        Bypass{"after_hex_string", "SELECT X'41', GET_LOCK('x', 0)"},
        Bypass{"after_empty_hex_string", "SELECT x'', GET_LOCK('x', 0)"},
        Bypass{"after_bit_string", "SELECT B'1', GET_LOCK('x', 0)"},
        Bypass{"after_national_string", "SELECT N'a''b', GET_LOCK('x', 0)"},
        Bypass{"after_charset_introducer", "SELECT _utf8mb4'a', GET_LOCK('x', 0)"},
        Bypass{"after_binary_introducer_and_blank", "SELECT _binary 'a', GET_LOCK('x', 0)"},
        Bypass{"glued_to_a_float", "SELECT 1e1GET_LOCK('x', 0)"},
        Bypass{"glued_to_a_real", "SELECT .5e1GET_LOCK('x', 0)"},
        Bypass{"after_hex_number", "SELECT 0x41,GET_LOCK('x', 0)"},
        // Executable comments are code to MariaDB.
        Bypass{"executable_comment", "SELECT /*! GET_LOCK('x', 0) */"},
        Bypass{"mariadb_executable_comment", "SELECT /*M! GET_LOCK('x', 0) */"},
        Bypass{"executable_comment_with_version", "SELECT /*!50700 GET_LOCK('x', 0) */"},
        Bypass{"mariadb_executable_comment_with_version", "SELECT /*M!100000GET_LOCK('x', 0)*/"},
        Bypass{"executable_comment_hiding_a_second_statement", "SELECT 1 /*!; DELETE FROM mt_cart */"},
        // Inside every accepted statement.
        Bypass{"update_where", "UPDATE mt_order SET pago = 1 WHERE `get_lock`('x', 1) = 1"},
        Bypass{"delete_where", "DELETE FROM mt_cart WHERE IS_FREE_LOCK('x')"},
        Bypass{"insert_select", "INSERT INTO mt_district (name) SELECT `RELEASE_LOCK`('x')"},
        Bypass{"insert_values", "INSERT INTO mt_district (name) VALUES (\"IS_USED_LOCK\"('x'))"},
        Bypass{"call_argument", "CALL UPT_PROD_QTY(IS_USED_LOCK('x'), 1, '-')"},
        Bypass{"subquery", "SELECT * FROM (SELECT `Is_Used_Lock`('x') AS l) t"},
        // Other refused statements, however they are dressed.
        Bypass{"drop_after_comment", "/**/DROP TABLE mt_cart"},
        Bypass{"drop_after_line_comment", "-- x\nDROP TABLE mt_cart"},
        Bypass{"drop_after_hash_comment", "#x\ndrop table mt_cart"},
        Bypass{"second_statement_after_semicolon_in_comment", "SELECT 1 /* ; */; DROP TABLE mt_cart"},
        Bypass{"second_statement_after_semicolon_in_string", "SELECT ';'; DROP TABLE mt_cart"},
        Bypass{"second_statement_after_backslash_double_quote", "SELECT \"\\\";\"; DROP TABLE mt_cart"},
        Bypass{"second_statement_after_backticks", "SELECT 1 AS `;`; DROP TABLE mt_cart"},
        Bypass{"outfile_across_comment", "SELECT 1 INTO/**/OUTFILE '/tmp/x'"},
        Bypass{"dumpfile_across_line", "select 1 into\ndumpfile '/tmp/x'"},
        Bypass{"call_other_procedure_in_backticks", "CALL `mysql`.`x`()"},
        Bypass{"call_stock_procedure_member", "CALL UPT_PROD_QTY.x()"},
        Bypass{"call_stock_procedure_after_comment_qualified", "CALL /**/ shop_1 . UPT_PROD_QTY(1, 1, '-')"},
        Bypass{"set_in_lowercase_after_comment", "/* a */ set @@sql_mode = 'ANSI_QUOTES'"}),
    [](const testing::TestParamInfo<Bypass>& info) { return std::string(info.param.name); });

// Statements that only look like the refused ones: names in strings and longer names.
TEST(StatementPolicy, LockNamesInStringsOrLongerNamesAreNotRefused) {
    // The lock names count only where they are names. In a string, even behind a charset
    // introducer, and in a comment they are plain text, and get_locked passes although it starts
    // with get_lock. By contrast, the Bypass table has SELECT GET_LOCK refused even without a
    // parenthesis.
    for (const std::string sql :
         {"SELECT 'GET_LOCK(1)' AS x", "SELECT 1 AS get_locked", "SELECT _utf8mb4'IS_FREE_LOCK'",
          "SELECT X'4745545F4C4F434B' AS b", "SELECT 1 -- GET_LOCK('x', 0)", "SELECT 1 # GET_LOCK('x', 0)",
          "SELECT 1 /* GET_LOCK('x', 0) */"}) {
        // The second call sits in the failure message, which gtest evaluates only when the check
        // fails.
        EXPECT_TRUE(checkStatement(sql).allowed) << sql << ": " << checkStatement(sql).error;
    }
}

// The kind follows the first word, whatever its case and whatever blanks or comments stand before
// it.
TEST(StatementPolicy, TellsTheKind) {
    EXPECT_EQ(checkStatement("select 1").kind, StatementKind::Select);
    EXPECT_EQ(checkStatement(" insert into t values (1)").kind, StatementKind::Insert);
    EXPECT_EQ(checkStatement("/* x */ UPDATE t SET a = 1").kind, StatementKind::Update);
    EXPECT_EQ(checkStatement("DELETE FROM t").kind, StatementKind::Delete);
    EXPECT_EQ(checkStatement("CALL UPT_PROD_QTY(1,1,'+')").kind, StatementKind::Call);
}

// A statement that names a user variable or calls SLEEP gets its session cleared afterwards; an
// e-mail address in a string or a comment does not count.
TEST(StatementPolicy, NotesUserVariables) {
    // Setting a variable in an expression counts, and so do INTO and a plain read in the next two
    // checks.
    EXPECT_TRUE(checkStatement("SELECT @total := 3").touchesSession);
    EXPECT_TRUE(checkStatement("SELECT id INTO @ultimo FROM mt_order LIMIT 1").touchesSession);
    EXPECT_TRUE(checkStatement("UPDATE mt_order SET pago = @`x`").touchesSession);
    // The tokenizer gives @ as a symbol of its own and the name as the next token, which may be a
    // word, a backtick name or, as here, a string. Looking only for a word after the @ would miss
    // two of these forms.
    EXPECT_TRUE(checkStatement("SELECT @'x' := 1").touchesSession);
    EXPECT_TRUE(checkStatement("SELECT SLEEP(1)").touchesSession);
    EXPECT_TRUE(checkStatement("select `sleep`(1)").touchesSession);
    // SLEEP is matched through quotes and in mixed case like the lock functions, here also with a
    // blank before the parenthesis.
    EXPECT_TRUE(checkStatement("SELECT * FROM mt_order WHERE \"Sleep\" (0) = 0").touchesSession);
    EXPECT_FALSE(checkStatement("SELECT 'ana@exemplo.com' AS email /* @x */").touchesSession);
    // Whole names count here too: sleeping starts with sleep but is another word.
    EXPECT_FALSE(checkStatement("SELECT 'SLEEP(1)', sleeping FROM t").touchesSession);
    EXPECT_FALSE(checkStatement("SELECT 1").touchesSession);
}

TEST(StatementPolicy, RefusalNamesTheStatement) {
    // The statement is in lower case and the message must hold DROP, so the word is reported in
    // capitals. find() leaves the rest of the wording open.
    EXPECT_NE(checkStatement("drop table x").error.find("DROP"), std::string::npos);
    // Each half would pass alone, so the message has to speak of the number of statements and not
    // of a forbidden word.
    EXPECT_NE(checkStatement("SELECT 1; SELECT 2").error.find("one statement"), std::string::npos);
}

} // namespace
