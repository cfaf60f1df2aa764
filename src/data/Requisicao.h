#pragma once
// One HTTP request object: a fresh libcurl handle per object, released with it. Nothing is kept
// between objects (no connection reuse, no cookies).
//
// libcurl's global start-up runs once per process, the first time a request object is created
// (std::call_once), and is never undone before the process ends.

#include <QByteArray>
#include <QString>
#include <QStringList>

// The form encoding of a text: its UTF-8 bytes, A-Z a-z 0-9 and "*-._" kept, a blank as "+",
// every other byte as "%" and two uppercase hexadecimal digits.
QByteArray FormEncode(const QString& text);

// The form body of lines "name=value": each name and value form-encoded, joined by "&".
// A line without "=" is a name with an empty value.
QByteArray FormBody(const QStringList& lines);

// The text of a reply body: decoded by the charset of contentType, as ISO 8859-1 when it names
// none (or one that is not known).
QString DecodeBody(const QByteArray& body, const QByteArray& contentType);

// A URL as it may be shown or logged: without its query (the data server's access key travels
// there as "?key=..."), user name, password and fragment. A text that is no URL at all becomes
// "(endereço inválido)".
QString UrlForMessages(const QString& url);

inline const char* const kUserAgent =
    "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0";

class TRequisicao {
public:
    TRequisicao(); // create: makes the HTTP client
    ~TRequisicao();
    TRequisicao(const TRequisicao&) = delete;
    TRequisicao& operator=(const TRequisicao&) = delete;

    // Each sends one request over a new HTTP/1.0 connection with the User-Agent kUserAgent and
    // returns the reply body as text, whatever the reply's status (read it with responseCode()).
    // Redirects are not followed. Throws GatewayError when no reply could be had (connection,
    // name resolution, time-out, broken transfer).
    QString GET(const QString& servico);
    QString POST(const QString& servico, const QStringList& paramter); // form fields "name=value"
    QString PUT(const QString& servico, const QString& paramter);      // text body, form content type
    QString DELETE(const QString& servico);

    // Of the last reply: status code (0 before any), the Location of a redirect (empty when none).
    long responseCode() const { return m_status; }
    QString location() const { return m_location; }

    // Time-outs in milliseconds: connecting, and a reply that stalls (no byte for readMs).
    void setTimeouts(int connectMs, int readMs);
    // PEM certificates of the authorities that https servers are verified against, in place of the
    // system's (empty: the system's). Verification is never switched off.
    void setCaFile(const QString& pemFile) { m_caFile = pemFile; }

private:
    QString perform(const char* method, const QString& url, const QByteArray* body);

    void* HTTP = nullptr; // CURL*
    long m_status = 0;
    QString m_location;
    int m_connectMs;
    int m_readMs;
    QString m_caFile;
};
