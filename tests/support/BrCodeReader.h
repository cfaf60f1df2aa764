#pragma once
// Reads a "Pix copia e cola" code the way a paying bank app does, independently of the code that
// builds it: the fields in order as two-digit id, two-digit length and value (nothing left over,
// no length running past the end), the templates 26 (merchant account) and 62 (additional data)
// read the same way inside, and field 63 last, holding the CRC16/CCITT-FALSE of everything up to
// and including "6304", in upper-case hex.

#include <QString>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

struct BrCode {
    std::string error;            // empty when the code reads whole
    std::vector<std::string> ids; // the top-level ids in order
    std::map<std::string, std::string> fields, account, additional;
    std::string crcGiven, crcComputed;
};

inline bool ReadEmvFields(const std::string& text, std::vector<std::string>& ids,
                          std::map<std::string, std::string>& out, std::string& error) {
    size_t at = 0;
    while (at < text.size()) {
        if (at + 4 > text.size()) {
            error = "field header cut at " + std::to_string(at);
            return false;
        }
        const std::string id = text.substr(at, 2);
        const std::string len = text.substr(at + 2, 2);
        if (len.find_first_not_of("0123456789") != std::string::npos) {
            error = "length of " + id + " is not two digits";
            return false;
        }
        const size_t n = size_t(std::stoi(len));
        if (at + 4 + n > text.size()) {
            error = "field " + id + " runs past the end";
            return false;
        }
        if (out.count(id)) {
            error = "field " + id + " twice";
            return false;
        }
        out[id] = text.substr(at + 4, n);
        ids.push_back(id);
        at += 4 + n;
    }
    return true;
}

// CRC16/CCITT-FALSE, bit by bit.
inline uint16_t BrCodeCrc(const std::string& data) {
    uint16_t crc = 0xFFFF;
    for (const unsigned char byte : data) {
        crc ^= uint16_t(byte) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

inline BrCode ReadBrCode(const QString& payload) {
    BrCode code;
    const std::string text = payload.toStdString();
    for (const QChar c : payload) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            code.error = "a character that is not printable ASCII";
            return code;
        }
    }
    if (!ReadEmvFields(text, code.ids, code.fields, code.error))
        return code;
    if (code.ids.empty() || code.ids.back() != "63" || code.fields["63"].size() != 4) {
        code.error = "field 63 is not the last, or not 4 characters";
        return code;
    }
    std::vector<std::string> inner;
    if (!ReadEmvFields(code.fields["26"], inner, code.account, code.error) ||
        !ReadEmvFields(code.fields["62"], inner, code.additional, code.error))
        return code;
    code.crcGiven = code.fields["63"];
    char hex[5];
    std::snprintf(hex, sizeof hex, "%04X", BrCodeCrc(text.substr(0, text.size() - 4)));
    code.crcComputed = hex;
    return code;
}
