/*
 * Sends SQL to the data server as form fields and turns HTTP status and body into typed replies or
 * exceptions. Each call uses a request object of its own. A plain statement reports failures
 * inside its reply, whereas calls within a transaction throw. A transaction starts by obtaining a
 * token that every later call must carry; the guard object holds it, refuses calls after the end
 * and rolls back on destruction if still open. The server's URL can be read from a local file.
 */
#include "data/SqlGateway.h"

#include "data/Requisicao.h"
#include "data/uJson.h"

#include <QDir>
#include <QFile>

#include <rapidjson/document.h>

#include <string>

SqlGateway::SqlGateway(QString url) : m_url(std::move(url)) {}

void SqlGateway::setUrl(const QString& url) {
    m_url = url;
}

QString SqlGateway::url() const {
    return m_url;
}

void SqlGateway::setTimeouts(int connectMs, int readMs) {
    m_connectMs = connectMs;
    m_readMs = readMs;
}

void SqlGateway::setCaFile(const QString& pemFile) {
    m_caFile = pemFile;
}

namespace {
// The data server's {"error":"..."} text of a failure reply; empty when the body holds none.
QString ServerErrorText(const QString& body) {
    rapidjson::Document doc;
    const QByteArray utf8 = body.toUtf8();
    doc.Parse(utf8.constData(), size_t(utf8.size()));
    // The order matters: HasMember must precede the index operator, since rapidjson requires the
    // member to exist there.
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("error") || !doc["error"].IsString())
        return QString();
    return QString::fromUtf8(doc["error"].GetString(), int(doc["error"].GetStringLength()));
}
} // namespace

// When the POST throws, status and location stay as the caller set them. location may be null when
// the caller does not need it.
QString SqlGateway::send(const QStringList& fields, long& status, QString* location) const {
    // A fresh request object and HTTP client for every call, released before the status test
    // (and when the POST fails).
    TRequisicao requisicao;
    requisicao.setTimeouts(m_connectMs, m_readMs);
    requisicao.setCaFile(m_caFile);
    QString body = requisicao.POST(m_url, fields);
    // Read after the POST, which clears and then fills both values.
    status = requisicao.responseCode();
    if (location)
        *location = requisicao.location();
    return body;
}

// Failures to get a reply are caught and returned as an error reply, so callers need to check the
// reply and not only catch exceptions.
SqlReply SqlGateway::InjectSQL(const QString& sql) const {
    long status = 0;
    QString body;
    try {
        body = send(QStringList{QStringLiteral("sql=") + sql}, status);
    } catch (const GatewayError& e) {
        return SqlReply::Error(QString::fromUtf8(e.what()));
    }
    if (status == 200)
        return body.contains(QLatin1String("nothing")) ? SqlReply::None() : SqlReply::Rows(body);
    // The server's own error text is preferred; the status message is used when the body is not a
    // JSON object with a text "error".
    const QString server = ServerErrorText(body);
    return SqlReply::Error(server.isEmpty()
                               ? QStringLiteral("O servidor de dados respondeu com o status HTTP %1").arg(status)
                               : server,
                           int(status));
}

// Takes the id from the first row only: [{"affected_rows":1,"insert_id":57}] gives 57. An empty
// array, or an insert_id that is absent or null, throws DataError.
int InsertIdOf(const SqlReply& writeReply) {
    const JsonRows rows = writeReply.orThrow().rows();
    if (!rows.isArray() || rows.count() == 0)
        throw DataError("Resposta de gravação sem insert_id");
    const JsonRow& row = rows[0];
    if (!row.IsObject() || !row.HasMember("insert_id") || row["insert_id"].IsNull())
        throw DataError("Resposta de gravação sem insert_id");
    return JsonInt(row, "insert_id");
}

QString ReadConnectionUrl(const QString& dir) {
    const QString path = QDir(dir).filePath(QStringLiteral("connection.dat"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Não foi possível ler " + path.toStdString() + ": " + file.errorString().toStdString());
    QByteArray content = file.readAll();
    // readAll returns whatever it could read even when it fails midway, so the error state must be
    // tested separately or a cut-off URL could be used.
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error("Não foi possível ler " + path.toStdString() + ": " + file.errorString().toStdString());
    // Only the first line counts. A carriage return is removed only in front of a line feed; a
    // file without a line feed is taken whole, and blanks are not trimmed.
    const qsizetype lf = content.indexOf('\n');
    if (lf >= 0) {
        content.truncate(lf);
        if (content.endsWith('\r'))
            content.chop(1);
    }
    return QString::fromUtf8(content);
}

TransactionError::TransactionError(const std::string& message, int status, bool outcomeUnknown)
    : GatewayError(message), m_status(status), m_outcomeUnknown(outcomeUnknown) {}

namespace {

// Ends in "=", so that appending the token gives a complete form line. Since FormBody splits at
// the first "=", a token that itself holds one still arrives whole.
const QString kTxTokenField = QStringLiteral("tx_token=");

// A member of the JSON object of a transaction answer ({"tx_token":"..."}, {"error":"...","tx":"..."});
// empty when the body is no such object or lacks it.
QString objectMember(const QString& body, const char* name) {
    rapidjson::Document doc;
    const QByteArray bytes = body.toUtf8();
    doc.Parse(bytes.constData(), size_t(bytes.size()));
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember(name) || !doc[name].IsString())
        return {};
    return QString::fromUtf8(doc[name].GetString(), qsizetype(doc[name].GetStringLength()));
}

} // namespace

// Any status but 200 becomes a TransactionError. A GatewayError from send, when no reply came at
// all, passes through unchanged, and the guard's methods rely on that difference.
QString SqlGateway::sendInTransaction(const QStringList& fields) const {
    long status = 0;
    const QString body = send(fields, status);
    if (status == 200)
        return body;
    QString error = objectMember(body, "error");
    if (error.isEmpty())
        error = QStringLiteral("status HTTP %1").arg(status);
    // The server marks an unclear outcome with "tx":"unknown". {"error":"x","tx":"unknown"} gives
    // the "not known" message and sets the flag; without that member the message says the write
    // was undone.
    const bool unknown = objectMember(body, "tx") == QLatin1String("unknown");
    const QString message = (unknown ? QStringLiteral("Não se sabe se a gravação foi concluída: ")
                                     : QStringLiteral("A gravação foi desfeita pelo servidor de dados: ")) +
                            error;
    throw TransactionError(message.toStdString(), int(status), unknown);
}

QString SqlGateway::BeginTransaction() const {
    const QString body = sendInTransaction(QStringList{QStringLiteral("tx=begin")});
    // A 200 reply without a token is still a failure, because no later call could name the
    // transaction.
    const QString token = objectMember(body, "tx_token");
    if (token.isEmpty())
        throw TransactionError("Resposta sem tx_token ao abrir a transação", 200);
    return token;
}

TransactionReply SqlGateway::InjectSQLInTransaction(const QString& token, const QString& sql) const {
    TransactionReply reply;
    const QString body = sendInTransaction(QStringList{kTxTokenField + token, QStringLiteral("sql=") + sql});
    // Only a body of exactly "nothing" is no rows here: a row may well hold that word.
    reply.reply = body == QLatin1String("nothing") ? SqlReply::None() : SqlReply::Rows(body);
    // A write answer is recognised by this exact beginning, so a blank or another key in front
    // would make it count as ordinary rows. For those, insertId keeps its initial value.
    if (body.startsWith(QLatin1String("[{\"affected_rows\":")))
        reply.insertId = InsertIdOf(reply.reply);
    return reply;
}

void SqlGateway::CommitTransaction(const QString& token) const {
    // Only the status matters here: a return without an exception means the server answered 200,
    // and the body is ignored.
    sendInTransaction(QStringList{QStringLiteral("tx=commit"), kTxTokenField + token});
}

void SqlGateway::RollbackTransaction(const QString& token) const {
    sendInTransaction(QStringList{QStringLiteral("tx=rollback"), kTxTokenField + token});
}

// If BeginTransaction throws, the object never exists and its destructor does not run, so no
// rollback is sent for a transaction without a token.
SqlTransaction::SqlTransaction(const SqlGateway& gateway)
    : m_gateway(gateway), m_token(gateway.BeginTransaction()), m_open(true) {}

SqlTransaction::~SqlTransaction() {
    if (!m_open)
        return;
    // An exception leaving a destructor would end the program, so a failed rollback is dropped
    // here. Callers who need to know call rollback() themselves.
    try {
        m_gateway.RollbackTransaction(m_token);
    } catch (const std::exception&) {
        // Already ended on the server, or out of reach: it rolls back by itself when idle.
    }
}

void SqlTransaction::requireOpen() const {
    // A logic_error, not a GatewayError: using an ended transaction is a mistake in the calling
    // code, not a server failure.
    if (!m_open)
        throw std::logic_error("the transaction has already ended");
}

TransactionReply SqlTransaction::exec(const QString& sql) {
    requireOpen();
    try {
        return m_gateway.InjectSQLInTransaction(m_token, sql);
    } catch (const TransactionError&) {
        // An error answer counts as the end of the transaction, so the destructor sends no
        // rollback. Other exceptions, such as a GatewayError for a lost connection, leave it open
        // and the destructor still tries.
        m_open = false;
        throw;
    }
}

void SqlTransaction::commit() {
    requireOpen();
    try {
        m_gateway.CommitTransaction(m_token);
    } catch (const TransactionError&) {
        // As in exec, an answered refusal ends the transaction, whether or not its outcome is
        // known.
        m_open = false;
        throw;
    }
    // Cleared only once the server has confirmed; after a commit without a reply, the destructor
    // sends a rollback.
    m_open = false;
}

void SqlTransaction::rollback() {
    requireOpen();
    // Cleared before sending, so that when the rollback throws, the destructor does not send a
    // second one.
    m_open = false;
    m_gateway.RollbackTransaction(m_token);
}
