#pragma once
// Reading the request body: the URL-encoded form with the one field `sql`.

#include <optional>
#include <string>
#include <string_view>

namespace brivento::server {

struct FormField {
    bool ok = false;
    std::string value; // the decoded field when ok
    std::string error; // why the body was refused otherwise
    bool present = false; // the body names the field (even when it was refused)
};

// Percent-decoding: every '%' must start two hexadecimal digits (either case); with plusIsSpace
// (form bodies) '+' stands for a blank. nullopt when an escape is malformed.
std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace);

// Decodes an application/x-www-form-urlencoded body ("a=1&b=x+y%21") and returns the field
// `name`. Refused: malformed percent escapes, a missing field, the field given twice.
FormField formField(std::string_view body, std::string_view name);

// True when text is well-formed UTF-8 (no overlong forms, surrogates or code points above U+10FFFF).
bool isValidUtf8(std::string_view text);

} // namespace brivento::server
