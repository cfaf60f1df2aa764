#include "SqlGateway.h"

#include "Requisicao.h"
#include "uJson.h"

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

QString SqlGateway::InjectSQL(const QString& sql) const {
    long status = 0;
    QString body;
    QString location;
    {
        // A fresh request object and HTTP client for every call, released before the status test
        // (and when the POST fails).
        TRequisicao requisicao;
        requisicao.setTimeouts(m_connectMs, m_readMs);
        requisicao.setCaFile(m_caFile);
        body = requisicao.POST(m_url, QStringList{QStringLiteral("sql=") + sql});
        status = requisicao.responseCode();
        location = requisicao.location();
    }
    if (status == 200)
        return body.contains(QLatin1String("nothing")) ? kSqlVazio : body;
    if (status > 200 && status < 300)
        return kSqlErro;
    if (status >= 300 && status < 400 && status != 304 && !location.isEmpty())
        return kSqlErro; // a redirect is not followed
    throw GatewayError("O servidor de dados respondeu com o status HTTP " + std::to_string(status));
}

int InsertIdOf(const QString& writeReply) {
    const JsonRows rows = ParseRows(writeReply);
    if (!rows.isArray() || rows.count() == 0)
        throw DataError("Resposta de gravação sem insert_id");
    const JsonRow& row = rows[0];
    if (!row.IsObject() || !row.HasMember("insert_id") || row["insert_id"].IsNull())
        throw DataError("Resposta de gravação sem insert_id");
    return JsonInt(row, "insert_id");
}
