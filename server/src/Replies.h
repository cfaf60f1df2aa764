#pragma once
// The JSON bodies the server answers with.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace brivento::server {

// Body of a SELECT without rows.
inline constexpr std::string_view kNoRowsBody = "nothing";

// Writes the rows of a result as a JSON array of objects: keys are the column names in column
// order (duplicates kept), values JSON strings exactly as the text protocol gives them, SQL NULL
// as null.
class RowsJsonWriter {
public:
    explicit RowsJsonWriter(std::vector<std::string> columnNames);
    // values[i] == nullptr is SQL NULL; lengths[i] is the byte length of values[i].
    void addRow(const char* const* values, const unsigned long* lengths);
    std::string finish();

private:
    std::vector<std::string> m_names;
    rapidjson::StringBuffer m_buffer;
    rapidjson::Writer<rapidjson::StringBuffer> m_writer;
};

// [{"affected_rows":"N","insert_id":"M"}]
std::string writeResultJson(uint64_t affectedRows, uint64_t insertId);

// {"error":"message"}
std::string errorJson(std::string_view message);

} // namespace brivento::server
