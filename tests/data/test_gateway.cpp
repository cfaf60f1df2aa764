// The gateway client against a tiny local HTTP server: the exact request bytes, the status words,
// failures, decoding of the reply, time-outs and concurrent calls.

#include "RawHttpServer.h"
#include "data/Requisicao.h"
#include "data/SqlGateway.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

// The 4 skips the blank line's own CR LF CR LF. A request that lacks it gives an empty string, so
// a comparison with an expected body fails cleanly instead of throwing.
std::string bodyOf(const std::string& request) {
    const size_t end = request.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : request.substr(end + 4);
}

// The + 2 keeps the CR LF that ends the last header line, so every header, the last one included,
// can be searched for with a line break on both sides. The request must contain the blank line.
std::string headOf(const std::string& request) {
    return request.substr(0, request.find("\r\n\r\n") + 2);
}

} // namespace

// The name becomes the suffix of the generated test's name, so it has to be unique in its table
// and made of characters that GoogleTest accepts there; the same goes for the other case tables
// below.
struct EncodeCase {
    const char* name;
    QString text;
    const char* encoded;
};

class FormEncodeTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(FormEncodeTest, EncodesUtf8BytesTheFormWay) {
    EXPECT_EQ(FormEncode(GetParam().text).toStdString(), GetParam().encoded);
}

// Form encoding differs from plain URL encoding: a blank turns into + and so a real + must become
// %2B, * stays as it is, and ~ is escaped. Other characters are escaped byte by byte from their
// UTF-8 form with upper-case hex, so ã gives two escapes and the emoji four.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormEncodeTest,
    testing::Values(EncodeCase{"KeptCharacters", "AZaz09*-._", "AZaz09*-._"},
                    EncodeCase{"BlankIsPlus", "a b  c", "a+b++c"}, EncodeCase{"TildeIsEncoded", "~", "%7E"},
                    EncodeCase{"QuotesEqualsAmpersand", "'a'=\"b\"&c", "%27a%27%3D%22b%22%26c"},
                    EncodeCase{"LineBreaksAndTab", "a\r\nb\tc", "a%0D%0Ab%09c"},
                    EncodeCase{"AccentIsUtf8UpperHex", QString::fromUtf8("ã"), "%C3%A3"},
                    EncodeCase{"EmojiFourBytes", QString::fromUtf8("😀"), "%F0%9F%98%80"},
                    EncodeCase{"PlusAndPercent", "1+1%", "1%2B1%25"},
                    EncodeCase{"SlashAndSemicolon", "/;", "%2F%3B"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the first = separates name from value. In "sql=a=b c" the name is sql and the value "a=b
// c", whose own = is escaped to %3D. This lets a caller pass raw SQL containing = after "sql=".
// Lines are joined with a plain &.
TEST(FormBody, SplitsEachLineAtItsFirstEquals) {
    EXPECT_EQ(FormBody({"sql=a=b c"}).toStdString(), "sql=a%3Db+c");
    EXPECT_EQ(FormBody({"a=1", "b=2"}).toStdString(), "a=1&b=2");
}

TEST(Gateway, SendsTheExactRequestBytes) {
    RawHttpServer server([](const std::string&) { return HttpReply(200, "[]"); });
    SqlGateway gateway(QString::fromStdString(server.url("/api/sql?key=abc")));
    // The statement holds what an encoder most easily spoils: a two-byte letter, an & that would
    // otherwise start a new field, quotes, a bare line feed (expected as %0A, with no CR added)
    // and a closing semicolon.
    const QString sql = QString::fromUtf8("SELECT * FROM mt_client WHERE name = 'João & Maria'\n AND x=1;");
    EXPECT_EQ(gateway.InjectSQL(sql), SqlReply::Rows("[]"));

    // Fatal on purpose: front() on an empty list would be undefined behaviour.
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string request = server.requests().front();
    const std::string expectedBody =
        "sql=SELECT+*+FROM+mt_client+WHERE+name+%3D+%27Jo%C3%A3o+%26+Maria%27%0A+AND+x%3D1%3B";
    EXPECT_EQ(bodyOf(request), expectedBody);
    const std::string head = headOf(request);
    // rfind with position 0 can match only at the very start, so this is a "starts with" test. It
    // also pins HTTP/1.0 and the query string, which must stay in the request line.
    EXPECT_EQ(head.rfind("POST /api/sql?key=abc HTTP/1.0\r\n", 0), 0u) << head;
    // The leading line break anchors the match to the start of a header line, and the trailing one
    // rules out extra text after the value.
    EXPECT_NE(head.find("\r\nUser-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 "
                        "Firefox/12.0\r\n"),
              std::string::npos)
        << head;
    EXPECT_NE(head.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos)
        << head;
    // The length counts encoded bytes, not characters of the SQL.
    EXPECT_NE(head.find("\r\nContent-Length: " + std::to_string(expectedBody.size()) + "\r\n"),
              std::string::npos);
    // Headers that must not appear: an Expect header would have the client wait for an interim
    // answer before sending the body, Keep-Alive would contradict one connection per call, and the
    // content type carries no charset although the body is UTF-8.
    EXPECT_EQ(head.find("Expect:"), std::string::npos) << head;
    EXPECT_EQ(head.find("Keep-Alive"), std::string::npos) << head;
    EXPECT_EQ(head.find("charset"), std::string::npos) << head;
}

TEST(Gateway, UsesANewConnectionForEveryCall) {
    RawHttpServer server([](const std::string&) { return HttpReply(200, "[]"); });
    SqlGateway gateway(QString::fromStdString(server.url()));
    for (int i = 0; i < 3; ++i)
        gateway.InjectSQL("SELECT 1");
    // The same gateway object makes all three calls, so a count below 3 would mean that a
    // connection was reused.
    EXPECT_EQ(server.connections(), 3);
}

using Kind = SqlReply::Kind;

struct ReplyCase {
    const char* name;
    std::string reply; // whole HTTP reply
    Kind kind;
    QString text;   // rows: the JSON text; error: a piece of the message (empty: any message)
    int status = 0; // error: the reply's status (0 when no reply came)
};

class GatewayReplyTest : public testing::TestWithParam<ReplyCase> {};

TEST_P(GatewayReplyTest, TurnsTheReplyIntoRowsNoneOrAnError) {
    const ReplyCase& c = GetParam();
    // The reply goes out exactly as the case holds it, which is what allows malformed HTTP in the
    // table.
    RawHttpServer server([&](const std::string&) { return c.reply; });
    SqlGateway gateway(QString::fromStdString(server.url()));
    const SqlReply r = gateway.InjectSQL("SELECT 1");
    // Stops at a wrong kind, with the reply described, since the checks below make sense only for
    // the expected one.
    ASSERT_EQ(r.kind(), c.kind) << Describe(r).toStdString();
    switch (c.kind) {
    case Kind::Rows:
        EXPECT_EQ(r.json(), c.text);
        break;
    case Kind::None:
        EXPECT_TRUE(r.json().isEmpty());
        break;
    case Kind::Error:
        EXPECT_FALSE(r.message().isEmpty());
        // An empty text is contained in every string, so for those cases only the non-empty check
        // above has any effect.
        EXPECT_TRUE(r.message().contains(c.text)) << r.message().toStdString();
        EXPECT_EQ(r.httpStatus(), c.status);
        EXPECT_THROW(r.orThrow(), GatewayError);
        break;
    }
}

// The status is judged before the body: "nothing" with 404 is an error, and 201 and 204 are errors
// too. With 200, the lower-case word anywhere in the body, even inside a value, means None.
// Redirects are not followed: the 302 case expects status 302, whereas following its Location
// would report on another request. The broken reply promises 100 bytes and delivers 5, so its
// status is 0 even though a 200 line arrived.
INSTANTIATE_TEST_SUITE_P(
    Cases, GatewayReplyTest,
    testing::Values(
        ReplyCase{"RowsUnchanged", HttpReply(200, R"([{"id":"1"}])"), Kind::Rows, R"([{"id":"1"}])"},
        ReplyCase{"EmptyArrayIsNotNone", HttpReply(200, "[]"), Kind::Rows, "[]"},
        ReplyCase{"NothingIsNone", HttpReply(200, "nothing"), Kind::None, ""},
        ReplyCase{"NothingInsideAValueIsNone", HttpReply(200, R"([{"name":"nothing at all"}])"), Kind::None, ""},
        ReplyCase{"NothingIsCaseSensitive", HttpReply(200, R"([{"name":"Nothing"}])"), Kind::Rows,
                  R"([{"name":"Nothing"}])"},
        ReplyCase{"EmptyBodyReturnedEmpty", HttpReply(200, ""), Kind::Rows, ""},
        ReplyCase{"NoContentIsAnError", HttpReply(204, ""), Kind::Error, "204", 204},
        ReplyCase{"CreatedIsAnError", HttpReply(201, "[]"), Kind::Error, "201", 201},
        ReplyCase{"RedirectWithLocationIsAnError", HttpReply(302, "", "Location: http://127.0.0.1:1/x\r\n"),
                  Kind::Error, "302", 302},
        ReplyCase{"RedirectWithoutLocationIsAnError", HttpReply(302, ""), Kind::Error, "302", 302},
        ReplyCase{"NotModifiedIsAnError", HttpReply(304, "", "Location: http://127.0.0.1:1/x\r\n"), Kind::Error,
                  "304", 304},
        ReplyCase{"NotFoundIsAnError", HttpReply(404, "nothing"), Kind::Error, "404", 404},
        ReplyCase{"ServerErrorIsAnError", HttpReply(500, "erro"), Kind::Error, "500", 500},
        ReplyCase{"TheServersOwnErrorTextIsTheMessage",
                  HttpReply(400, R"({"error":"Table 'shop_1.mt_x' doesn't exist"})"), Kind::Error,
                  "Table 'shop_1.mt_x' doesn't exist", 400},
        ReplyCase{"BrokenReplyIsAnError", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n[{\"a\"", Kind::Error,
                  "", 0},
        ReplyCase{"GarbageIsAnError", "not http at all\r\n\r\n", Kind::Error, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct DecodeCase {
    const char* name;
    std::string contentType;
    std::string bytes;
    QString expected;
};

class GatewayDecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(GatewayDecodeTest, DecodesTheBodyByTheReplyCharset) {
    const DecodeCase& c = GetParam();
    RawHttpServer server([&](const std::string&) {
        // An empty contentType passes no extra header, which tests the default charset.
        return HttpReply(200, c.bytes,
                         c.contentType.empty() ? "" : "Content-Type: " + c.contentType + "\r\n");
    });
    SqlGateway gateway(QString::fromStdString(server.url()));
    EXPECT_EQ(gateway.InjectSQL("SELECT 1"), SqlReply::Rows(c.expected));
}

// Without a charset the bytes are read as Latin-1: C3 A3 is ã in UTF-8, but comes out as the two
// characters Ã£ here. The parameter's name and value match in any letter case, and quotes around
// the value are dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, GatewayDecodeTest,
    testing::Values(
        DecodeCase{"Utf8Charset", "application/json; charset=utf-8", "S\xC3\xA3o \xF0\x9F\x98\x80",
                   QString::fromUtf8("São 😀")},
        DecodeCase{"QuotedUpperCaseCharset", "application/json; Charset=\"UTF-8\"", "\xC3\xA9",
                   QString::fromUtf8("é")},
        DecodeCase{"NoCharsetIsLatin1", "application/json", "S\xC3\xA3o", QString::fromUtf8("SÃ£o")},
        DecodeCase{"NoContentTypeIsLatin1", "", "\xE9", QString::fromUtf8("é")},
        DecodeCase{"Latin1Charset", "text/plain; charset=ISO-8859-1", "\xE7", QString::fromUtf8("ç")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Gateway, FailsWhenNothingListens) {
    int port = 0;
    {
        // This server exists only to obtain a port number. The inner block destroys it before the
        // call, so the port is one where it no longer listens.
        RawHttpServer gone([](const std::string&) { return std::string(); });
        port = gone.port();
    }
    SqlGateway gateway(QString("http://127.0.0.1:%1/sql").arg(port));
    const SqlReply r = gateway.InjectSQL("SELECT 1");
    EXPECT_TRUE(r.isError());
    EXPECT_EQ(r.httpStatus(), 0);
    EXPECT_FALSE(r.message().isEmpty());
}

TEST(Gateway, FailsWhenTheUrlCannotBeUsed) {
    // Three different ways to fail before any reply: no URL at all, a scheme that is not HTTP, and
    // a host under .invalid, a domain reserved so that it never resolves.
    for (const char* url : {"", "file:///etc/passwd", "http://host.invalid/sql"}) {
        const SqlReply r = SqlGateway(url).InjectSQL("SELECT 1");
        EXPECT_TRUE(r.isError()) << url;
        EXPECT_EQ(r.httpStatus(), 0) << url;
    }
}

// The URL carries the shop's access key; a failure's message (shown to the operator, logged) names
// the server without it.
TEST(Gateway, FailureMessagesNeverHoldTheAccessKey) {
    int port = 0;
    {
        RawHttpServer gone([](const std::string&) { return std::string(); });
        port = gone.port();
    }
    const QString key = QStringLiteral("S3gr3d0Da10ja");
    // arg() fills the lowest-numbered marker wherever it occurs, so one arg(key) puts the key in
    // every %2 place: the query, the password and the fragment. The rows also vary the failure: a
    // closed port, a port above 65535, an unsupported scheme and an unresolvable host.
    const struct {
        QString url;
        const char* shown; // what the message names instead, empty when nothing is expected
    } cases[] = {
        {QString("http://127.0.0.1:%1/sql?key=%2").arg(port).arg(key), "127.0.0.1"},
        {QString("http://brv:%2@127.0.0.1:%1/sql?key=%2").arg(port).arg(key), "127.0.0.1"},
        {QString("http://127.0.0.1:%1/sql?key=%2#%2").arg(port).arg(key), "/sql"},
        {QString("http://127.0.0.1:99999/sql?key=%1").arg(key), ""},
        {QString("ftp://127.0.0.1/sql?key=%1").arg(key), ""},
        {QString("http://host.invalid/sql?key=%1").arg(key), "host.invalid"},
    };
    for (const auto& c : cases) {
        const SqlReply r = SqlGateway(c.url).InjectSQL("SELECT 1");
        ASSERT_TRUE(r.isError()) << c.url.toStdString();
        EXPECT_FALSE(r.message().contains(key)) << r.message().toStdString();
        // Looks for the parameter's name as well, so a message that quotes the query with a
        // shortened or altered key fails too.
        EXPECT_FALSE(r.message().contains("key=")) << r.message().toStdString();
        EXPECT_TRUE(r.message().contains(QString::fromLatin1(c.shown))) << r.message().toStdString();
        // The lower-level client throws instead of returning an error reply, so the exception's
        // text needs its own check. ADD_FAILURE is not fatal, and the remaining URLs still run.
        try {
            TRequisicao().GET(c.url);
            ADD_FAILURE() << "no failure for " << c.url.toStdString();
        } catch (const GatewayError& e) {
            EXPECT_EQ(std::string(e.what()).find(key.toStdString()), std::string::npos) << e.what();
        }
    }
}

TEST(Gateway, AServerThatNeverAnswersFailsWithinTheReadTimeout) {
    RawHttpServer silent([](const std::string&) { return std::string(); }, /*silent=*/true);
    SqlGateway gateway(QString::fromStdString(silent.url()));
    gateway.setTimeouts(1000, 1000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(gateway.InjectSQL("SELECT 1").isError());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The upper bound leaves generous room for a slow machine. The lower one, a little under the
    // 1000 ms set above, shows that the call really waited and did not fail early for another
    // reason.
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    EXPECT_GE(elapsed, std::chrono::milliseconds(900));
}

TEST(Gateway, OverlappingCallsFromManyThreadsGetTheirOwnReplies) {
    RawHttpServer server([](const std::string& request) {
        // Echo the statement back, after a pause so that calls overlap.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return HttpReply(200, bodyOf(request), "Content-Type: text/plain; charset=utf-8\r\n");
    });
    // One const gateway is shared by all the threads, so InjectSQL must keep no per-call state in
    // the object.
    const SqlGateway gateway(QString::fromStdString(server.url()));
    std::vector<std::future<SqlReply>> calls;
    // launch::async forces a thread for each call; the default policy may defer the work until
    // get(), and the calls would then run one after another.
    for (int i = 0; i < 16; ++i)
        calls.push_back(std::async(std::launch::async,
                                   [&gateway, i] { return gateway.InjectSQL(QString("SELECT %1").arg(i)); }));
    // The server echoes the form body, so call 3 must get back "sql=SELECT+3"; a mixed-up reply
    // would carry another number.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(calls[size_t(i)].get(), SqlReply::Rows(QString("sql=SELECT+%1").arg(i)));
    EXPECT_EQ(server.connections(), 16);
}

TEST(Requisicao, OtherVerbsSendTheUserAgentAndReturnTheBody) {
    RawHttpServer server([](const std::string&) { return HttpReply(201, "ok"); });
    TRequisicao requisicao;
    EXPECT_EQ(requisicao.GET(QString::fromStdString(server.url("/a"))), "ok");
    // A 201 is an ordinary answer at this level; it is the gateway that accepts nothing but 200.
    EXPECT_EQ(requisicao.responseCode(), 201);
    EXPECT_EQ(requisicao.PUT(QString::fromStdString(server.url("/b")), "x=1 2"), "ok");
    EXPECT_EQ(requisicao.DELETE(QString::fromStdString(server.url("/c"))), "ok");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].rfind("GET /a HTTP/1.0\r\n", 0), 0u);
    EXPECT_EQ(requests[1].rfind("PUT /b HTTP/1.0\r\n", 0), 0u);
    // PUT sends the text as given, blank included, although it declares the form content type; any
    // encoding is up to the caller.
    EXPECT_EQ(bodyOf(requests[1]), "x=1 2");
    EXPECT_NE(requests[1].find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    EXPECT_EQ(requests[2].rfind("DELETE /c HTTP/1.0\r\n", 0), 0u);
    for (const auto& r : requests)
        EXPECT_NE(
            r.find("User-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0"),
            std::string::npos);
}

// The id may be a JSON string or a number. Rows without it, an empty array and None raise
// DataError, while an error reply raises GatewayError, so a caller can tell a refused statement
// from an unusable answer.
TEST(InsertIdOf, ReadsTheInsertIdOrFails) {
    EXPECT_EQ(InsertIdOf(SqlReply::Rows(R"([{"affected_rows":"1","insert_id":"42"}])")), 42);
    EXPECT_EQ(InsertIdOf(SqlReply::Rows(R"([{"affected_rows":1,"insert_id":7}])")), 7);
    EXPECT_THROW(InsertIdOf(SqlReply::Rows(R"([{"affected_rows":"1"}])")), DataError);
    EXPECT_THROW(InsertIdOf(SqlReply::Rows(R"([])")), DataError);
    EXPECT_THROW(InsertIdOf(SqlReply::None()), DataError);
    EXPECT_THROW(InsertIdOf(SqlReply::Error("falhou", 400)), GatewayError);
}

// The transaction requests as they go out, and a commit whose outcome the server cannot tell: the
// error says so, and the guard sends nothing more (the server has already forgotten the token).
TEST(GatewayTransaction, SendsTheProtocolFieldsAndReportsAnUnknownCommit) {
    // A scripted server that keeps no state: it recognises each step by its body alone, and any
    // request outside the expected protocol gets a 409.
    RawHttpServer server([](const std::string& request) {
        const std::string body = bodyOf(request);
        if (body == "tx=begin")
            return HttpReply(200, R"({"tx_token":"ab12"})");
        if (body.rfind("tx_token=ab12&sql=", 0) == 0)
            return HttpReply(200, R"([{"affected_rows":"1","insert_id":"41"}])");
        if (body == "tx=commit&tx_token=ab12")
            return HttpReply(503, R"({"error":"the database went away during commit","tx":"unknown"})");
        return HttpReply(409, R"({"error":"no open transaction for this tx_token"})");
    });
    const SqlGateway gateway(QString::fromStdString(server.url("/sql?key=k")));
    {
        SqlTransaction tx(gateway);
        EXPECT_EQ(tx.exec("INSERT INTO t VALUES ('a b')").insertId, 41);
        try {
            tx.commit();
            FAIL() << "the commit's outcome is unknown";
        } catch (const TransactionError& e) {
            // A 503 alone does not say whether the data was saved; the flag tells the caller not
            // to treat the commit as simply failed and repeat it blindly.
            EXPECT_TRUE(e.outcomeUnknown());
            EXPECT_EQ(e.status(), 503);
            EXPECT_NE(std::string(e.what()).find("went away during commit"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(tx.isOpen());
    }
    // Collected after the block above has closed, so a rollback sent by the guard's destructor
    // would show up as a fourth body.
    std::vector<std::string> bodies;
    for (const std::string& r : server.requests())
        bodies.push_back(bodyOf(r));
    // The comparison fixes the order as well as the content: the token comes before sql in a
    // statement but after tx in a commit, and it travels in the body, not in the URL.
    EXPECT_EQ(bodies, (std::vector<std::string>{"tx=begin", "tx_token=ab12&sql=INSERT+INTO+t+VALUES+%28%27a+b%27%29",
                                                "tx=commit&tx_token=ab12"}));
}
