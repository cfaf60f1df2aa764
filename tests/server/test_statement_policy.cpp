#include "StatementPolicy.h"

#include <gtest/gtest.h>

using namespace brivento::server;

namespace {

struct PolicyCase {
    const char* name;
    std::string sql;
    bool allowed;
    std::string sent; // the statement as sent to the database (when allowed)
};

class StatementPolicyTest : public testing::TestWithParam<PolicyCase> {};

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

TEST(StatementPolicy, TellsTheKind) {
    EXPECT_EQ(checkStatement("select 1").kind, StatementKind::Select);
    EXPECT_EQ(checkStatement(" insert into t values (1)").kind, StatementKind::Insert);
    EXPECT_EQ(checkStatement("/* x */ UPDATE t SET a = 1").kind, StatementKind::Update);
    EXPECT_EQ(checkStatement("DELETE FROM t").kind, StatementKind::Delete);
    EXPECT_EQ(checkStatement("CALL UPT_PROD_QTY(1,1,'+')").kind, StatementKind::Call);
}

// A statement that names a user variable gets its session cleared afterwards; an e-mail address in
// a string or a comment does not count.
TEST(StatementPolicy, NotesUserVariables) {
    EXPECT_TRUE(checkStatement("SELECT @total := 3").touchesSession);
    EXPECT_TRUE(checkStatement("SELECT id INTO @ultimo FROM mt_order LIMIT 1").touchesSession);
    EXPECT_TRUE(checkStatement("UPDATE mt_order SET pago = @`x`").touchesSession);
    EXPECT_FALSE(checkStatement("SELECT 'ana@exemplo.com' AS email /* @x */").touchesSession);
    EXPECT_FALSE(checkStatement("SELECT 1").touchesSession);
}

TEST(StatementPolicy, RefusalNamesTheStatement) {
    EXPECT_NE(checkStatement("drop table x").error.find("DROP"), std::string::npos);
    EXPECT_NE(checkStatement("SELECT 1; SELECT 2").error.find("one statement"), std::string::npos);
}

} // namespace
