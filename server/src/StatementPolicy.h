#pragma once
// Which statements a shop may send: one SELECT, INSERT, UPDATE, DELETE, or CALL of the stock
// procedure per request. This is a first check that gives clear errors; what a statement may
// touch is decided by the shop's database account.
//
// The decision is taken on the tokens of the text (SqlTokenizer.h), read the way the shop sessions
// read it (sql_mode NO_BACKSLASH_ESCAPES: inside '...' and "..." only a doubled quote escapes),
// never on substrings: a name is the same name in any case and quoted with backticks or double
// quotes.

#include <string>
#include <string_view>

namespace brivento::server {

enum class StatementKind { Select, Insert, Update, Delete, Call };

struct PolicyDecision {
    bool allowed = false;
    StatementKind kind = StatementKind::Select;
    std::string_view statement; // the statement without a trailing ';' and blanks (when allowed)
    std::string error;          // the reason (when refused)
    // The session must be cleared before it serves another request: the statement names a user
    // variable (@name) or calls a function that can leave something in the session or hold it
    // (SLEEP; the lock functions, which are refused, count too should one ever get through).
    bool touchesSession = false;
};

inline constexpr std::string_view kStockProcedure = "UPT_PROD_QTY";

PolicyDecision checkStatement(std::string_view sql);

// Named locks are shared by every account of the database server: refused in every spelling.
inline constexpr std::string_view kLockFunctions[] = {"GET_LOCK", "RELEASE_LOCK", "RELEASE_ALL_LOCKS",
                                                      "IS_FREE_LOCK", "IS_USED_LOCK"};

} // namespace brivento::server
