#include "Replies.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

using namespace brivento::server;

namespace {

TEST(RowsJsonWriter, KeepsColumnOrderDuplicatesNullsAndBytes) {
    RowsJsonWriter w({"id", "x", "x", "note"});
    const char* row1[] = {"1", "a", "b", nullptr};
    const unsigned long len1[] = {1, 1, 1, 0};
    const std::string quoted = "say \"hi\"\\\n\ttab ã 🛒";
    const char* row2[] = {"2", "", quoted.c_str(), "12.50"};
    const unsigned long len2[] = {1, 0, static_cast<unsigned long>(quoted.size()), 5};
    w.addRow(row1, len1);
    w.addRow(row2, len2);
    const std::string json = w.finish();
    EXPECT_EQ(json,
              "[{\"id\":\"1\",\"x\":\"a\",\"x\":\"b\",\"note\":null},"
              "{\"id\":\"2\",\"x\":\"\",\"x\":\"say \\\"hi\\\"\\\\\\n\\ttab ã 🛒\",\"note\":\"12.50\"}]");
    rapidjson::Document doc;
    doc.Parse(json.c_str());
    ASSERT_FALSE(doc.HasParseError());
    EXPECT_EQ(std::string(doc[1].MemberBegin()[2].value.GetString()), quoted);
}

TEST(RowsJsonWriter, KeepsEmbeddedNulBytes) {
    RowsJsonWriter w({"b"});
    const char value[] = {'a', '\0', 'b'};
    const char* row[] = {value};
    const unsigned long len[] = {3};
    w.addRow(row, len);
    EXPECT_EQ(w.finish(), "[{\"b\":\"a\\u0000b\"}]");
}

struct Utf8Case {
    const char* name;
    std::string value;
    std::string json; // the value as written into the reply
};

class NonUtf8Values : public ::testing::TestWithParam<Utf8Case> {};

// A byte outside valid UTF-8 becomes the character of the same number (U+0080..U+00FF); valid
// sequences around it stay as they are.
TEST_P(NonUtf8Values, AreWrittenAsTheirLatin1Character) {
    RowsJsonWriter w({"v"});
    const char* row[] = {GetParam().value.data()};
    const unsigned long len[] = {static_cast<unsigned long>(GetParam().value.size())};
    w.addRow(row, len);
    const std::string json = w.finish();
    EXPECT_EQ(json, "[{\"v\":\"" + GetParam().json + "\"}]");
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseValidateEncodingFlag>(json.c_str(), json.size());
    EXPECT_FALSE(doc.HasParseError()) << json;
}

INSTANTIATE_TEST_SUITE_P(
    Replies, NonUtf8Values,
    ::testing::Values(Utf8Case{"binary", std::string("\x00\xff", 2), "\\u0000\xc3\xbf"},
                      Utf8Case{"latin1_text", "p\xe3o", "p\xc3\xa3o"},
                      Utf8Case{"valid_kept", "p\xc3\xa3o \xf0\x9f\x9b\x92", "p\xc3\xa3o \xf0\x9f\x9b\x92"},
                      Utf8Case{"truncated_sequence_at_end", "a\xc3", "a\xc3\x83"},
                      Utf8Case{"overlong_encoding", "\xc0\xaf", "\xc3\x80\xc2\xaf"},
                      Utf8Case{"surrogate_half", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Replies, WriteResult) {
    EXPECT_EQ(writeResultJson(3, 0), "[{\"affected_rows\":\"3\",\"insert_id\":\"0\"}]");
    EXPECT_EQ(writeResultJson(1, 18446744073709551615ull),
              "[{\"affected_rows\":\"1\",\"insert_id\":\"18446744073709551615\"}]");
}

TEST(Replies, ErrorIsJsonEscaped) {
    EXPECT_EQ(errorJson("near 'x\"' at line 1"), "{\"error\":\"near 'x\\\"' at line 1\"}");
}

} // namespace
