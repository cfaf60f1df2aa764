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

TEST(Replies, WriteResult) {
    EXPECT_EQ(writeResultJson(3, 0), "[{\"affected_rows\":\"3\",\"insert_id\":\"0\"}]");
    EXPECT_EQ(writeResultJson(1, 18446744073709551615ull),
              "[{\"affected_rows\":\"1\",\"insert_id\":\"18446744073709551615\"}]");
}

TEST(Replies, ErrorIsJsonEscaped) {
    EXPECT_EQ(errorJson("near 'x\"' at line 1"), "{\"error\":\"near 'x\\\"' at line 1\"}");
}

} // namespace
