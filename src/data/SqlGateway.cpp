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
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("error") || !doc["error"].IsString())
        return QString();
    return QString::fromUtf8(doc["error"].GetString(), int(doc["error"].GetStringLength()));
}
} // namespace

SqlReply SqlGateway::InjectSQL(const QString& sql) const {
    long status = 0;
    QString body;
    try {
        // A fresh request object and HTTP client for every call, released before the status test
        // (and when the POST fails).
        TRequisicao requisicao;
        requisicao.setTimeouts(m_connectMs, m_readMs);
        requisicao.setCaFile(m_caFile);
        body = requisicao.POST(m_url, QStringList{QStringLiteral("sql=") + sql});
        status = requisicao.responseCode();
    } catch (const GatewayError& e) {
        return SqlReply::Error(QString::fromUtf8(e.what()));
    }
    if (status == 200)
        return body.contains(QLatin1String("nothing")) ? SqlReply::None() : SqlReply::Rows(body);
    const QString server = ServerErrorText(body);
    return SqlReply::Error(server.isEmpty()
                               ? QStringLiteral("O servidor de dados respondeu com o status HTTP %1").arg(status)
                               : server,
                           int(status));
}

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
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error("Não foi possível ler " + path.toStdString() + ": " + file.errorString().toStdString());
    const qsizetype lf = content.indexOf('\n');
    if (lf >= 0) {
        content.truncate(lf);
        if (content.endsWith('\r'))
            content.chop(1);
    }
    return QString::fromUtf8(content);
}

