/*
 * Takes one field out of a URL-encoded form body and, separately, checks text for UTF-8.
 * formField() walks the pairs between '&' signs, decodes each name to compare it and decodes the
 * value of the wanted field alone; other values only have their escapes checked. Decoding can
 * yield arbitrary bytes and formField() does not look at them, so a caller that needs UTF-8 has to
 * pass the result to isValidUtf8().
 */
#include "FormDecoding.h"

namespace brivento::server {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Every '%' starts two hexadecimal digits.
bool wellFormedEscapes(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%') {
            // Both digits must lie inside the text: in "a%4" the '%' is at 1 and the size is 3, so
            // 1 + 2 >= 3 refuses it.
            if (i + 2 >= s.size() || hexValue(s[i + 1]) < 0 || hexValue(s[i + 2]) < 0) {
                return false;
            }
            i += 2;
        }
    }
    return true;
}

} // namespace

std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
            // Read only after the first digit passed, which also proves that this index exists.
            // "%2B" gives 2 * 16 + 11 = 43, a '+' that stays a plus even with plusIsSpace.
            const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
            if (low < 0) {
                return std::nullopt;
            }
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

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
        // Moved on before the checks below, so that each continue goes to the next pair.
        pos = end + 1;
        if (pair.empty()) {
            continue;
        }
        // Only the first '=' separates: "sql=a=b" has the value "a=b".
        const size_t eq = pair.find('=');
        const std::string_view rawName = pair.substr(0, eq);
        const std::string_view rawValue =
            eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
        const std::optional<std::string> decodedName = percentDecode(rawName, true);
        // A bad escape refuses the whole body, even when it is in another field.
        if (!decodedName || !wellFormedEscapes(rawValue)) {
            result.error = "the request body is not valid form encoding (bad % escape)";
            return result;
        }
        if (*decodedName != name) {
            continue;
        }
        result.present = true;
        if (eq == std::string_view::npos) {
            result.error = "the form field '" + std::string(name) + "' has no value";
            return result;
        }
        // The first value is already in result.value here, so callers must go by ok.
        if (found) {
            result.error = "the form field '" + std::string(name) + "' is given more than once";
            return result;
        }
        found = true;
        // Holds a value, because wellFormedEscapes() applied the same test to rawValue above.
        result.value = *percentDecode(rawValue, true);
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
        // 0xC0 and 0xC1 could only start overlong forms, so two-byte sequences need no minimum
        // check below.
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
            // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // E0 80 80 would give 0, an overlong form, and F4 90 80 80 would give 0x110000, past the
        // last code point.
        if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += len;
    }
    return true;
}

} // namespace brivento::server
