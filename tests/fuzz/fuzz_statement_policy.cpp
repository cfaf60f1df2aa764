// Any text through the tokenizer (in every lexing mode) and the statement policy: no crash, no
// read outside the text, and tokens that tile the text in order.

#include "SqlTokenizer.h"
#include "StatementPolicy.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace brivento::server;

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void tokens(std::string_view sql, SqlLexMode mode) {
    const SqlTokens t = tokenizeSql(sql, mode);
    size_t last = 0;
    for (const SqlToken& token : t.tokens) {
        check(token.begin >= last && token.begin < token.end && token.end <= sql.size());
        last = token.end;
        const std::string name = tokenName(sql, token);
        check(name.size() <= token.end - token.begin);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view sql(reinterpret_cast<const char*>(data), size);
    for (const bool backslash : {false, true}) {
        for (const bool ansi : {false, true}) {
            tokens(sql, SqlLexMode{backslash, ansi});
        }
    }
    const PolicyDecision d = checkStatement(sql);
    if (d.allowed) {
        // What is sent is the text itself, cut before a trailing ';'.
        check(sql.substr(0, d.statement.size()) == d.statement && !d.statement.empty());
        check(d.error.empty());
    } else {
        check(!d.error.empty());
    }
    return 0;
}
