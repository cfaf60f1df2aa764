#include "FormDecoding.h"

#include <httplib.h>

namespace brivento::server {

namespace {

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Every '%' must start a two-digit hexadecimal escape.
bool wellFormedEscapes(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%') {
            if (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2])) {
                return false;
            }
            i += 2;
        }
    }
    return true;
}

} // namespace

FormField formField(std::string_view body, std::string_view name) {
    FormField result;
    bool found = false;
    size_t pos = 0;
    while (pos <= body.size()) {
        size_t end = body.find('&', pos);
        if (end == std::string_view::npos) {
            end = body.size();
        }
        const std::string_view pair = body.substr(pos, end - pos);
        pos = end + 1;
        if (pair.empty()) {
            continue;
        }
        const size_t eq = pair.find('=');
        const std::string_view rawName = pair.substr(0, eq);
        const std::string_view rawValue =
            eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
        if (!wellFormedEscapes(rawName) || !wellFormedEscapes(rawValue)) {
            result.error = "the request body is not valid form encoding (bad % escape)";
            return result;
        }
        if (httplib::detail::decode_url(std::string(rawName), true) != name) {
            continue;
        }
        result.present = true;
        if (eq == std::string_view::npos) {
            result.error = "the form field '" + std::string(name) + "' has no value";
            return result;
        }
        if (found) {
            result.error = "the form field '" + std::string(name) + "' is given more than once";
            return result;
        }
        found = true;
        result.value = httplib::detail::decode_url(std::string(rawValue), true);
    }
    if (!found) {
        result.error = "the request body has no form field '" + std::string(name) + "'";
        return result;
    }
    result.ok = true;
    return result;
}

bool isValidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len = 0;
        unsigned cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) {
            return false;
        }
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += len;
    }
    return true;
}

} // namespace brivento::server
