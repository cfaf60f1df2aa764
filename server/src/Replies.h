#pragma once
// The JSON bodies the server answers with.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/writer.h>

namespace brivento::server {

// Body of a SELECT without rows.
inline constexpr std::string_view kNoRowsBody = "nothing";

// rapidjson output straight into a std::string (no second copy of a large reply). The string
// grows in doubling steps and each character costs one comparison and one store.
class JsonStringOutput {
public:
    using Ch = char;
    void Put(char c) {
        if (m_used == m_text.size()) {
            m_text.resize(m_text.size() < 128 ? 256 : m_text.size() * 2);
        }
        m_text[m_used++] = c;
    }
    void Flush() {}
    size_t size() const { return m_used; }
    // The text written; the output is empty afterwards.
    std::string take() {
        m_text.resize(m_used);
        m_used = 0;
        return std::move(m_text);
    }

private:
    std::string m_text; // its size is the room; m_used the part written
    size_t m_used = 0;
};

// Appends a value as a JSON string. Text that is valid UTF-8 is kept as it is; every byte that is
// not part of a valid UTF-8 sequence is written as the character with the same number (U+0080 to
// U+00FF, as ISO-8859-1 reads it), so the reply is always valid UTF-8 JSON.
void writeJsonText(rapidjson::Writer<JsonStringOutput>& writer, const char* data, size_t length);

// Writes the rows of a result as a JSON array of objects: keys are the column names in column
// order (duplicates kept), values JSON strings exactly as the text protocol gives them, SQL NULL
// as null.
class RowsJsonWriter {
public:
    explicit RowsJsonWriter(std::vector<std::string> columnNames);
    // values[i] == nullptr is SQL NULL; lengths[i] is the byte length of values[i].
    void addRow(const char* const* values, const unsigned long* lengths);
    // Bytes written so far.
    size_t size() const { return m_out.size(); }
    std::string finish();

private:
    std::vector<std::string> m_names;
    JsonStringOutput m_out;
    rapidjson::Writer<JsonStringOutput> m_writer;
};

// [{"affected_rows":"N","insert_id":"M"}]
std::string writeResultJson(uint64_t affectedRows, uint64_t insertId);

// {"error":"message"}
std::string errorJson(std::string_view message);

} // namespace brivento::server
