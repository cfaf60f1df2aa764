/*
 * Sends HTTP requests with libcurl and returns the reply as text. Form lines are percent-encoded
 * into a body, and every verb ends in one function that clears the request object's handle, sets
 * its options anew, runs the blocking transfer and decodes the body by its Content-Type. A
 * progress callback shares a small state record with that function to end transfers that have gone
 * silent. Status and redirect target are kept in the object until the next request. A transfer
 * that fails throws GatewayError, while an HTTP error status is returned like any other reply.
 */
#include "data/Requisicao.h"

#include "data/SqlGateway.h"

#include <QStringDecoder>

#include <curl/curl.h>

#include <chrono>
#include <mutex>
#include <string>

QByteArray FormEncode(const QString& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    // Worst case, when every byte becomes three characters, so the loop does not reallocate.
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        // Where char is signed, bytes from 0x80 up are negative and would index kHex out of range;
        // the cast keeps c in 0 to 255.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
            c == '-' || c == '.' || c == '_') {
            out.append(char(c));
        } else if (c == ' ') {
            out.append('+');
        } else {
            out.append('%');
            // High half first: "ã" is the UTF-8 bytes C3 A3. C3 gives index 12 and 3, so "%C3",
            // and the whole letter becomes "%C3%A3".
            out.append(kHex[c >> 4]);
            out.append(kHex[c & 0x0F]);
        }
    }
    return out;
}

QByteArray FormBody(const QStringList& lines) {
    QByteArray body;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            body.append('&');
        const QString& line = lines.at(i);
        // Only the first "=" separates name from value; later ones belong to the value and are
        // encoded. "sql=SELECT a=1" becomes "sql=SELECT+a%3D1".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            body.append(FormEncode(line));
            body.append('=');
        } else {
            body.append(FormEncode(line.left(eq)));
            body.append('=');
            body.append(FormEncode(line.mid(eq + 1)));
        }
    }
    return body;
}

namespace {

// The charset parameter of a Content-Type value ("application/json; charset=utf-8" -> "utf-8").
QByteArray charsetOf(const QByteArray& contentType) {
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        // More than 8 characters are required, so a bare "charset=" counts as no charset. The
        // parameter name matches in any letter case.
        if (p.size() > 8 && p.left(8).toLower() == "charset=") {
            QByteArray value = p.mid(8).trimmed();
            // The length test keeps a lone quote from counting as both the opening and the closing
            // one.
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

// libcurl calls this for each piece of the body, which is not zero-terminated. Returning anything
// but the full byte count would make libcurl fail the transfer.
size_t appendBody(char* data, size_t size, size_t count, void* target) {
    static_cast<QByteArray*>(target)->append(data, qsizetype(size * count));
    return size * count;
}

void startCurlOnce() {
    static std::once_flag once;
    // If the start-up throws, the flag stays unset and the next request object tries again.
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw GatewayError("Não foi possível iniciar o cliente HTTP");
    });
}

// The read time-out: the transfer is abandoned when no byte has gone either way for readMs.
// (libcurl's low-speed check averages over several seconds, so an uploaded body would hide a
// silent server for that long.) libcurl calls this at least once a second.
struct Stall {
    // Needed because libcurl hands the callback only this record, and the connect time must be
    // asked from the handle.
    CURL* handle = nullptr;
    std::chrono::steady_clock::time_point lastProgress = std::chrono::steady_clock::now();
    // Downloaded plus uploaded bytes at the last progress; any change in the sum restarts the
    // clock.
    curl_off_t lastBytes = 0;
    std::chrono::milliseconds limit{0};
    // Tells perform that the abort came from here, since libcurl's own code only says that a
    // callback stopped the transfer.
    bool timedOut = false;
};

// Returning non-zero makes libcurl abort. With a limit of 5000 ms and lastBytes 1200, a call that
// still sees 1200 bytes after 5200 ms aborts, while one that sees 1300 stores the new sum and
// starts counting again.
int checkStall(void* data, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* stall = static_cast<Stall*>(data);
    const auto now = std::chrono::steady_clock::now();
    curl_off_t connectedAfter = 0;
    curl_easy_getinfo(stall->handle, CURLINFO_CONNECT_TIME_T, &connectedAfter);
    // The connect time stays 0 until the connection is made, so the clock starts only then.
    if (connectedAfter == 0 || dlnow + ulnow != stall->lastBytes) { // connecting has its own time-out
        stall->lastBytes = dlnow + ulnow;
        stall->lastProgress = now;
        return 0;
    }
    if (now - stall->lastProgress >= stall->limit) {
        stall->timedOut = true;
        return 1;
    }
    return 0;
}

struct HeaderList {
    curl_slist* list = nullptr;
    // Runs on return and on throw alike, so the list lives through the transfer and is freed in
    // either case.
    ~HeaderList() { curl_slist_free_all(list); }
    void add(const char* line) { list = curl_slist_append(list, line); }
};

} // namespace

QString DecodeBody(const QByteArray& body, const QByteArray& contentType) {
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        // An unknown charset name gives an invalid decoder, and control falls through to Latin-1,
        // where every byte maps to a character.
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromLatin1(body);
}

TRequisicao::TRequisicao()
    : m_connectMs(SqlGateway::kConnectTimeoutMs), m_readMs(SqlGateway::kReadTimeoutMs) {
    // Must come before curl_easy_init, which would otherwise do the global start-up itself,
    // outside the once flag.
    startCurlOnce();
    HTTP = curl_easy_init();
    if (!HTTP)
        throw GatewayError("Não foi possível criar o cliente HTTP");
}

TRequisicao::~TRequisicao() {
    curl_easy_cleanup(static_cast<CURL*>(HTTP));
}

void TRequisicao::setTimeouts(int connectMs, int readMs) {
    m_connectMs = connectMs;
    m_readMs = readMs;
}

QString TRequisicao::GET(const QString& servico) {
    return perform("GET", servico, nullptr);
}

QString TRequisicao::POST(const QString& servico, const QStringList& paramter) {
    const QByteArray body = FormBody(paramter);
    return perform("POST", servico, &body);
}

QString TRequisicao::PUT(const QString& servico, const QString& paramter) {
    // Unlike POST, nothing is form-encoded here: the text goes out as its plain UTF-8 bytes.
    const QByteArray body = paramter.toUtf8();
    return perform("PUT", servico, &body);
}

QString TRequisicao::DELETE(const QString& servico) {
    return perform("DELETE", servico, nullptr);
}

QString TRequisicao::perform(const char* method, const QString& url, const QByteArray* body) {
    CURL* h = static_cast<CURL*>(HTTP);
    // Drops the options of the previous request. Without it, the custom verb of a PUT would still
    // apply to a following GET, and pointers to the last call's local variables would remain in
    // use.
    curl_easy_reset(h);
    // Cleared first, so that a failed request does not leave the status and location of an earlier
    // one.
    m_status = 0;
    m_location.clear();

    const QByteArray urlBytes = url.toUtf8();
    QByteArray reply;
    char error[CURL_ERROR_SIZE] = {};
    HeaderList headers;
    // A header name with nothing after the colon makes libcurl leave that header out, so a body is
    // not held back for a "100 Continue" answer.
    headers.add("Expect:");

    curl_easy_setopt(h, CURLOPT_URL, urlBytes.constData());
    // Any other scheme, such as file or ftp, fails the transfer and so throws GatewayError.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    // A new connection for every request, closed after it.
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // No signals: requests run on several threads at once.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Time-outs: connecting, and a reply that stalls (no byte for readMs once connected).
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(m_connectMs));
    Stall stall;
    stall.handle = h;
    stall.limit = std::chrono::milliseconds(m_readMs);
    // libcurl does not call the progress function by default; without this line the read time-out
    // would never fire.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, checkStall);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &stall);
    // https: the peer's certificate and host name are verified (libcurl's defaults, stated here).
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = m_caFile.toLocal8Bit();
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);

    const std::string verb = method;
    if (body) {
        headers.add("Content-Type: application/x-www-form-urlencoded");
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // libcurl does not copy the body: the caller's QByteArray must outlive the transfer, as
        // the locals in POST and PUT do. The explicit size means the length is not sought by a
        // terminating zero.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->constData());
        // CURLOPT_CUSTOMREQUEST changes only the verb in the request line; a PUT is otherwise sent
        // just like a POST with a body.
        if (verb != "POST")
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method);
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        if (verb != "GET")
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method);
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);

    const CURLcode rc = curl_easy_perform(h);
    // Reached only when the transfer itself failed. A 404 or 500 reply gives CURLE_OK and is left
    // for the caller to judge by status.
    if (rc != CURLE_OK) {
        // The stall comes first because libcurl's text would only mention an abort. The error
        // buffer is next, being more specific than the general text for the code, but it can be
        // empty.
        const std::string detail = stall.timedOut ? "tempo esgotado sem resposta"
                                   : error[0]     ? error
                                                  : curl_easy_strerror(rc);
        throw GatewayError("Sem resposta do servidor (" + url.toStdString() + "): " + detail);
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    m_status = status;
    char* redirect = nullptr;
    // Set only for a redirect reply. The string belongs to the handle, so it is copied before the
    // next request resets it.
    if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect)
        m_location = QString::fromUtf8(redirect);
    char* contentType = nullptr;
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
    return DecodeBody(reply, contentType ? QByteArray(contentType) : QByteArray());
}
