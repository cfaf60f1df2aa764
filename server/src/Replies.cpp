#include "Replies.h"

namespace brivento::server {

RowsJsonWriter::RowsJsonWriter(std::vector<std::string> columnNames)
    : m_names(std::move(columnNames)), m_writer(m_buffer) {
    m_writer.StartArray();
}

void RowsJsonWriter::addRow(const char* const* values, const unsigned long* lengths) {
    m_writer.StartObject();
    for (size_t i = 0; i < m_names.size(); ++i) {
        m_writer.Key(m_names[i].data(), static_cast<rapidjson::SizeType>(m_names[i].size()));
        if (values[i] == nullptr) {
            m_writer.Null();
        } else {
            m_writer.String(values[i], static_cast<rapidjson::SizeType>(lengths[i]));
        }
    }
    m_writer.EndObject();
}

std::string RowsJsonWriter::finish() {
    m_writer.EndArray();
    return std::string(m_buffer.GetString(), m_buffer.GetSize());
}

std::string writeResultJson(uint64_t affectedRows, uint64_t insertId) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    const std::string affected = std::to_string(affectedRows);
    const std::string id = std::to_string(insertId);
    w.StartArray();
    w.StartObject();
    w.Key("affected_rows");
    w.String(affected.data(), static_cast<rapidjson::SizeType>(affected.size()));
    w.Key("insert_id");
    w.String(id.data(), static_cast<rapidjson::SizeType>(id.size()));
    w.EndObject();
    w.EndArray();
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string errorJson(std::string_view message) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    w.Key("error");
    w.String(message.data(), static_cast<rapidjson::SizeType>(message.size()));
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace brivento::server
