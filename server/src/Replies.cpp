#include "Replies.h"

namespace brivento::server {

namespace {

// Length of the valid UTF-8 sequence at s[0] (1 to 4), or 0 when the byte starts none.
size_t utf8SequenceLength(const unsigned char* s, size_t n) {
    const unsigned char c = s[0];
    if (c < 0x80) {
        return 1;
    }
    size_t len = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        lo = c == 0xE0 ? 0xA0 : 0x80;
        hi = c == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        lo = c == 0xF0 ? 0x90 : 0x80;
        hi = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (n < len || s[1] < lo || s[1] > hi) {
        return 0;
    }
    for (size_t i = 2; i < len; ++i) {
        if (s[i] < 0x80 || s[i] > 0xBF) {
            return 0;
        }
    }
    return len;
}

} // namespace

void writeJsonText(rapidjson::Writer<JsonStringOutput>& writer, const char* data, size_t length) {
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    size_t i = 0;
    while (i < length) {
        const size_t len = utf8SequenceLength(s + i, length - i);
        if (len == 0) {
            break;
        }
        i += len;
    }
    if (i == length) {
        writer.String(data, static_cast<rapidjson::SizeType>(length));
        return;
    }
    std::string text;
    text.reserve(length + length / 2);
    for (i = 0; i < length;) {
        const size_t len = utf8SequenceLength(s + i, length - i);
        if (len == 0) {
            text.push_back(static_cast<char>(0xC0 | (s[i] >> 6)));
            text.push_back(static_cast<char>(0x80 | (s[i] & 0x3F)));
            ++i;
        } else {
            text.append(data + i, len);
            i += len;
        }
    }
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

RowsJsonWriter::RowsJsonWriter(std::vector<std::string> columnNames)
    : m_names(std::move(columnNames)), m_writer(m_out) {
    m_writer.StartArray();
}

void RowsJsonWriter::addRow(const char* const* values, const unsigned long* lengths) {
    m_writer.StartObject();
    for (size_t i = 0; i < m_names.size(); ++i) {
        writeJsonText(m_writer, m_names[i].data(), m_names[i].size());
        if (values[i] == nullptr) {
            m_writer.Null();
        } else {
            writeJsonText(m_writer, values[i], lengths[i]);
        }
    }
    m_writer.EndObject();
}

std::string RowsJsonWriter::finish() {
    m_writer.EndArray();
    return m_out.take();
}

std::string writeResultJson(uint64_t affectedRows, uint64_t insertId) {
    JsonStringOutput out;
    rapidjson::Writer<JsonStringOutput> w(out);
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
    return out.take();
}

std::string errorJson(std::string_view message) {
    JsonStringOutput out;
    rapidjson::Writer<JsonStringOutput> w(out);
    w.StartObject();
    w.Key("error");
    writeJsonText(w, message.data(), message.size());
    w.EndObject();
    return out.take();
}

} // namespace brivento::server
