#include "EmbeddedSql.h"
#include "SqlScript.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace brivento::server;

namespace {

using Statements = std::vector<std::string>;

struct SplitCase {
    const char* name;
    std::string script;
    Statements expected;
};

class SplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, Splits) {
    EXPECT_EQ(splitSqlScript(GetParam().script), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SplitTest,
    testing::Values(
        SplitCase{"two_statements",
                  "CREATE TABLE a (x INT);\nINSERT INTO a VALUES (1);\n",
                  {"CREATE TABLE a (x INT)", "INSERT INTO a VALUES (1)"}},
        SplitCase{"no_final_delimiter", "SELECT 1;\nSELECT 2", {"SELECT 1", "SELECT 2"}},
        SplitCase{"comments_and_blank_lines",
                  "-- header; with semicolon\n\n# other; comment\nSELECT 1; -- tail\n\n",
                  {"SELECT 1"}},
        SplitCase{"semicolon_in_strings",
                  "INSERT INTO t VALUES ('a;b', \"c;d\", 'it''s;');\nSELECT 2;",
                  {"INSERT INTO t VALUES ('a;b', \"c;d\", 'it''s;')", "SELECT 2"}},
        SplitCase{"backslash_is_plain",
                  "INSERT INTO t VALUES ('line\\n', 'x\\');\nSELECT 3;",
                  {"INSERT INTO t VALUES ('line\\n', 'x\\')", "SELECT 3"}},
        SplitCase{"dashes_inside_string",
                  "INSERT INTO t VALUES ('-- not a comment');",
                  {"INSERT INTO t VALUES ('-- not a comment')"}},
        SplitCase{"block_comment_kept", "SELECT /* a; b */ 1;", {"SELECT /* a; b */ 1"}},
        SplitCase{
            "delimiter_blocks",
            "DELIMITER //\nCREATE OR REPLACE PROCEDURE p()\nBEGIN\n  UPDATE t SET a = 1;\n  UPDATE t SET b = "
            "2;\nEND //\nDELIMITER ;\nSELECT 1;\n",
            {"CREATE OR REPLACE PROCEDURE p()\nBEGIN\n  UPDATE t SET a = 1;\n  UPDATE t SET b = 2;\nEND",
             "SELECT 1"}},
        SplitCase{"lowercase_delimiter_command",
                  "delimiter $$\nSELECT 1$$\ndelimiter ;\nSELECT 2;",
                  {"SELECT 1", "SELECT 2"}},
        SplitCase{"delimiter_word_inside_statement",
                  "INSERT INTO t VALUES (\n'x'\n);\n",
                  {"INSERT INTO t VALUES (\n'x'\n)"}},
        SplitCase{"empty", "  \n-- only a comment\n", {}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(SqlQuoted, DoublesSingleQuotesOnly) {
    EXPECT_EQ(sqlQuoted("O'Brien \\ \"x\""), "'O''Brien \\ \"x\"'");
    EXPECT_EQ(sqlQuoted(""), "''");
    EXPECT_EQ(sqlQuoted("'; DROP TABLE x; --"), "'''; DROP TABLE x; --'");
}

TEST(FillPlaceholders, ReplacesEveryOccurrence) {
    EXPECT_EQ(fillPlaceholders("INSERT INTO t VALUES ({{merchant_id}}, {{ merchant_name }}, {{merchant_id}})",
                               {{"merchant_id", "7"}, {"merchant_name", "'Bar do Zé'"}}),
              "INSERT INTO t VALUES (7, 'Bar do Zé', 7)");
}

TEST(FillPlaceholders, RefusesUnknownNames) {
    EXPECT_THROW(fillPlaceholders("SELECT {{nope}}", {{"merchant_id", "1"}}), std::runtime_error);
    EXPECT_THROW(fillPlaceholders("SELECT {{merchant_id", {{"merchant_id", "1"}}), std::runtime_error);
}

// The built-in files split into statements the server can run, and use only known placeholders.
TEST(EmbeddedSqlFiles, SplitAndFill) {
    const std::map<std::string, std::string> values = {{"merchant_id", "1"},
                                                       {"merchant_name", "'x'"},
                                                       {"admin_name", "'x'"},
                                                       {"admin_user", "'x'"},
                                                       {"admin_password_md5", "'x'"}};
    ASSERT_FALSE(embeddedSqlFile("control.sql").empty());
    for (const char* file : {"control.sql", "schema.sql", "procedures.sql", "provision.sql", "demo.sql"}) {
        for (const auto& statement : splitSqlScript(embeddedSqlFile(file))) {
            EXPECT_NO_THROW(fillPlaceholders(statement, values)) << file << ": " << statement.substr(0, 80);
            EXPECT_EQ(statement.find("DELIMITER"), std::string::npos) << file;
        }
    }
}

} // namespace
