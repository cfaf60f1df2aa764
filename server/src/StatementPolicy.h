#pragma once
// Which statements a shop may send: one SELECT, INSERT, UPDATE, DELETE, or CALL of the stock
// procedure per request. This is a first check that gives clear errors; what a statement may
// touch is decided by the shop's database account.
//
// The texts are read the way the shop sessions read them (sql_mode NO_BACKSLASH_ESCAPES):
// inside '...' and "..." only a doubled quote escapes, a backslash is an ordinary character.

#include <string>
#include <string_view>

namespace brivento::server {

enum class StatementKind { Select, Insert, Update, Delete, Call };

struct PolicyDecision {
    bool allowed = false;
    StatementKind kind = StatementKind::Select;
    std::string_view statement; // the statement without a trailing ';' and blanks (when allowed)
    std::string error;          // the reason (when refused)
    // The statement names a user variable (@name), the one thing an accepted statement can leave
    // in its session: named locks, temporary tables, SET and PREPARE are all refused.
    bool touchesSession = false;
};

inline constexpr std::string_view kStockProcedure = "UPT_PROD_QTY";

PolicyDecision checkStatement(std::string_view sql);

} // namespace brivento::server
