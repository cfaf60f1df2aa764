// Any request body through the form decoder, and any text through percent-decoding and the UTF-8
// check: no crash, and what decodes is what an encoder would have sent.

#include "FormDecoding.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace brivento::server;

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::string encodeEveryByte(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    for (const std::string_view name : {"sql", "tx", "tx_token"}) {
        const FormField f = formField(body, name);
        check(f.ok == f.error.empty());
        check(!f.ok || (f.present && f.value.size() <= body.size()));
    }
    for (const bool plus : {false, true}) {
        if (const auto decoded = percentDecode(body, plus)) {
            check(decoded->size() <= body.size());
            check(percentDecode(encodeEveryByte(*decoded), plus) == decoded);
        }
    }
    const bool valid = isValidUtf8(body);
    // A valid text stays valid when cut at a character boundary.
    if (valid && !body.empty()) {
        size_t cut = body.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        check(isValidUtf8(body.substr(0, cut)));
    }
    return 0;
}
