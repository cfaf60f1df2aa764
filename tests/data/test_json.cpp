// The reply rewrite (decimal and date rules), the row parser and the readers.

#include "data/uJson.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <limits>

// Checks the path of a server reply from raw text to single values. The rewrite turns decimal
// points into commas and year-first dates into day-first ones over the whole text, ParseRows makes
// rows of JSON, and JsonText, JsonInt and JsonFloat read one key of a row. The rewrite and the
// parser are tested apart from each other, and that matters for the readers: JsonFloat accepts
// "12.50" but refuses the rewritten "12,50".
struct RewriteCase {
    const char* name;
    const char* in;
    const char* commaDecimals; // CommaDecimals alone
    const char* rewritten;     // the whole walk of a load
};

class RewriteTest : public testing::TestWithParam<RewriteCase> {};

TEST_P(RewriteTest, CommaDecimals) {
    EXPECT_EQ(CommaDecimals(QString::fromUtf8(GetParam().in)), QString::fromUtf8(GetParam().commaDecimals));
}

TEST_P(RewriteTest, RewriteReply) {
    EXPECT_EQ(RewriteReply(QString::fromUtf8(GetParam().in)), QString::fromUtf8(GetParam().rewritten));
}

// Both rules keep the length, since a comma replaces a point and 2021-05-10 and 10/05/2021 are ten
// characters each, so the bytes can be changed in place. Bytes of a multi-byte UTF-8 character are
// never ASCII digits, points or hyphens, so walking bytes must give the same result as walking
// characters.
TEST_P(RewriteTest, RewriteReplyBytesMatchesTheCharacterWalk) {
    // A deep copy of the literal, because the rewrite writes into the buffer it is given.
    QByteArray bytes = QByteArray(GetParam().in);
    RewriteReplyBytes(bytes.data(), size_t(bytes.size()));
    EXPECT_EQ(QString::fromUtf8(bytes), QString::fromUtf8(GetParam().rewritten));
}

// A point changes only between two digits, hence ".5" and "5." stay. A date is found by shape
// alone: 1234-56-78 becomes 78/56/1234 although there is no month 56. In 12021-05-10 the match
// starts at the second digit, which leaves the 1 in front: 110/05/2021.
INSTANTIATE_TEST_SUITE_P(
    Cases, RewriteTest,
    testing::Values(
        RewriteCase{"Decimal", "12.5", "12,5", "12,5"},
        RewriteCase{"SeveralPoints", "1.2.3", "1,2,3", "1,2,3"},
        RewriteCase{"LeadingPointStays", ".5", ".5", ".5"},
        RewriteCase{"TrailingPointStays", "5.", "5.", "5."},
        RewriteCase{"LetterBeforePointStays", "a.5", "a.5", "a.5"},
        RewriteCase{"EndsInDigitAndPoint", R"([{"a":"1"}]9.)", R"([{"a":"1"}]9.)", R"([{"a":"1"}]9.)"},
        RewriteCase{"Date", "2021-05-10", "2021-05-10", "10/05/2021"},
        RewriteCase{"DateTimeKeepsTheTime", "2021-05-10 14:30:00", "2021-05-10 14:30:00",
                    "10/05/2021 14:30:00"},
        RewriteCase{"FiveDigitYearMatchesFromTheSecond", "12021-05-10", "12021-05-10", "110/05/2021"},
        RewriteCase{"TrailingDigitsAfterDate", "2021-05-1099", "2021-05-1099", "10/05/202199"},
        RewriteCase{"DateLikeRunInsideText", "Rua 1234-56-78", "Rua 1234-56-78", "Rua 78/56/1234"},
        RewriteCase{"ShortMonthIsNoDate", "2021-5-10", "2021-5-10", "2021-5-10"},
        RewriteCase{"DateAtTheVeryEnd", "x2021-05-1", "x2021-05-1", "x2021-05-1"},
        RewriteCase{"KeysAreRewrittenToo", R"({"a1.2":"3.25"})", R"({"a1,2":"3,25"})", R"({"a1,2":"3,25"})"},
        RewriteCase{"DecimalNextToAccents", "ã1.5é", "ã1,5é", "ã1,5é"},
        RewriteCase{"AccentBreaksADate", "2021-0ã-10", "2021-0ã-10", "2021-0ã-10"},
        RewriteCase{"EmojiBetweenDigitsAndPoint", "1😀.5", "1😀.5", "1😀.5"},
        RewriteCase{"RowOfAReply", R"([{"id":"1","value":"12.50","date_created":"2021-05-10 14:30:00"}])",
                    R"([{"id":"1","value":"12,50","date_created":"2021-05-10 14:30:00"}])",
                    R"([{"id":"1","value":"12,50","date_created":"10/05/2021 14:30:00"}])"},
        RewriteCase{"Empty", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseRows, ReadsAnArrayOfRows) {
    const JsonRows rows = ParseRows(QString::fromUtf8(R"([{"name":"Pão de queijo 😀"},{"name":"b"}])"));
    ASSERT_TRUE(rows.isArray());
    EXPECT_EQ(rows.count(), 2);
    EXPECT_EQ(JsonText(rows[0], "name"), QString::fromUtf8("Pão de queijo 😀"));
    EXPECT_EQ(JsonText(rows[1], "name"), "b");
}

// The rows object that did the parsing is gone when the copy is read, so a copy must keep the
// parsed data alive by itself.
TEST(ParseRows, CopiesShareTheParsedRows) {
    JsonRows copy;
    {
        const JsonRows rows = ParseRows(R"([{"a":"1"}])");
        copy = rows;
    }
    EXPECT_EQ(JsonInt(copy[0], "a"), 1);
}

// An empty array still counts as an array, and that is how a caller tells "no rows" from a reply
// that was not JSON, since count() is 0 for both.
TEST(ParseRows, EmptyArrayHasNoRows) {
    const JsonRows rows = ParseRows("[]");
    EXPECT_TRUE(rows.isArray());
    EXPECT_EQ(rows.count(), 0);
    EXPECT_THROW(rows.row(0), DataError);
}

struct NotJsonCase {
    const char* name;
    const char* reply;
};

class ParseRowsNotJsonTest : public testing::TestWithParam<NotJsonCase> {};

// Text that cannot be parsed does not throw at once; the failure shows in isArray() or on the
// first row read.
TEST_P(ParseRowsNotJsonTest, GivesNoArrayAndReadingARowFails) {
    const JsonRows rows = ParseRows(GetParam().reply);
    EXPECT_FALSE(rows.isArray());
    EXPECT_EQ(rows.count(), 0);
    EXPECT_THROW(rows.row(0), DataError);
}

// The last case is what the rewrite makes of a bare 12.5: the comma splits the number and the
// reply stops being JSON. A quoted decimal survives the same change.
INSTANTIATE_TEST_SUITE_P(Cases, ParseRowsNotJsonTest,
                         testing::Values(NotJsonCase{"StatusWordErro", "sql_erro"},
                                         NotJsonCase{"StatusWordVazio", "sql_vazio"},
                                         NotJsonCase{"Empty", ""},
                                         NotJsonCase{"HtmlPage", "<html><body>500</body></html>"},
                                         NotJsonCase{"CommaDecimalBareNumber", R"([{"a":12,5}])"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Valid JSON of the wrong shape throws in ParseRows itself, unlike the unparsable replies above.
TEST(ParseRows, JsonThatIsNotAnArrayFailsAtOnce) {
    EXPECT_THROW(ParseRows(R"({"a":"1"})"), DataError);
    EXPECT_THROW(ParseRows("42"), DataError);
    EXPECT_THROW(ParseRows(R"("text")"), DataError);
}

// Expected results of the three readers for one row. Where a fails flag is set, the number next to
// it is not looked at.
struct ReaderCase {
    const char* name;
    const char* row;
    QString text;
    int integer;
    bool integerFails;
    double number;
    bool numberFails;
};

class JsonReaderTest : public testing::TestWithParam<ReaderCase> {};

// The defaults "def", -1 and -1.5 differ from each other and from the values in the rows, so a
// default that slips in where a value was expected shows up.
TEST_P(JsonReaderTest, ReadsKeyV) {
    const ReaderCase& c = GetParam();
    const JsonRows rows = ParseRows(QString::fromUtf8("[") + QString::fromUtf8(c.row) + "]");
    const JsonRow& row = rows[0];
    EXPECT_EQ(JsonText(row, "v", "def"), c.text);
    if (c.integerFails) {
        EXPECT_THROW(JsonInt(row, "v", -1), DataError);
    } else {
        EXPECT_EQ(JsonInt(row, "v", -1), c.integer);
    }
    if (c.numberFails) {
        EXPECT_THROW(JsonFloat(row, "v", -1.5), DataError);
    } else {
        EXPECT_DOUBLE_EQ(JsonFloat(row, "v", -1.5), c.number);
    }
}

// Defaults stand in for a missing key or null only. An empty string is a value: its text is "" and
// both number readers throw. 3000000000 is above the int limit of 2147483647, so JsonInt throws
// while JsonFloat reads 3e9.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonReaderTest,
    testing::Values(ReaderCase{"MissingKeyGivesDefaults", R"({"w":"1"})", "def", -1, false, -1.5, false},
                    ReaderCase{"NullGivesDefaults", R"({"v":null})", "def", -1, false, -1.5, false},
                    ReaderCase{"StringWholeNumber", R"({"v":"42"})", "42", 42, false, 42.0, false},
                    ReaderCase{"NegativeString", R"({"v":"-7"})", "-7", -7, false, -7.0, false},
                    ReaderCase{"StringDecimalPoint", R"({"v":"12.50"})", "12.50", 0, true, 12.5, false},
                    ReaderCase{"StringDecimalCommaFails", R"({"v":"12,50"})", "12,50", 0, true, 0, true},
                    ReaderCase{"BareInteger", R"({"v":42})", "42", 42, false, 42.0, false},
                    ReaderCase{"BareDecimal", R"({"v":2.5})", "2.5", 0, true, 2.5, false},
                    ReaderCase{"EmptyString", R"({"v":""})", "", 0, true, 0, true},
                    ReaderCase{"Word", R"({"v":"abc"})", "abc", 0, true, 0, true},
                    ReaderCase{"NumberWithTrailingText", R"({"v":"12abc"})", "12abc", 0, true, 0, true},
                    ReaderCase{"TooBigForInt", R"({"v":"3000000000"})", "3000000000", 0, true, 3e9, false},
                    ReaderCase{"LiteralTrue", R"({"v":true})", "true", 0, true, 0, true},
                    ReaderCase{"Accented", R"({"v":"Não"})", QString::fromUtf8("Não"), 0, true, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonReaders, KeysAreCaseSensitive) {
    const JsonRows rows = ParseRows(R"([{"Name":"a"}])");
    EXPECT_EQ(JsonText(rows[0], "name", "none"), "none");
}
