// brivento-sql: sends one SQL text to a data server exactly as the desk does and prints the reply.
//
//   brivento-sql [--url URL] [--connect-timeout SECONDS] [--read-timeout SECONDS] [SQL | -]
//
// The URL defaults to the first line of connection.dat beside this program. The SQL text is the
// argument, or standard input when it is "-" or missing. Exit status:
//   0  the server answered rows (or a write's reply), printed on standard output
//   2  "sql_vazio" (no rows), printed
//   3  "sql_erro" (a 2xx status other than 200, or a redirect), printed
//   4  no reply, a time-out, or a status of 300 or more; the reason on standard error
//   64 wrong usage, or connection.dat could not be read

#include "data/SqlGateway.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <exception>

namespace {

constexpr int kExitRows = 0;
constexpr int kExitVazio = 2;
constexpr int kExitErro = 3;
constexpr int kExitFailure = 4;
constexpr int kExitUsage = 64;

int usage(const char* why) {
    std::fprintf(stderr,
                 "%s\nUso: brivento-sql [--url URL] [--connect-timeout SEGUNDOS] [--read-timeout SEGUNDOS] "
                 "[SQL | -]\n",
                 why);
    return kExitUsage;
}

void print(FILE* out, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
    if (!bytes.endsWith('\n'))
        std::fputc('\n', out);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();

    QString url;
    bool haveUrl = false;
    int connectMs = SqlGateway::kConnectTimeoutMs;
    int readMs = SqlGateway::kReadTimeoutMs;
    QString sql;
    bool haveSql = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        auto valueOf = [&](QString& out) {
            if (i + 1 >= args.size())
                return false;
            out = args.at(++i);
            return true;
        };
        QString v;
        if (a == QLatin1String("--url")) {
            if (!valueOf(url))
                return usage("--url sem valor");
            haveUrl = true;
        } else if (a == QLatin1String("--connect-timeout") || a == QLatin1String("--read-timeout")) {
            bool ok = false;
            const double seconds = valueOf(v) ? v.toDouble(&ok) : 0;
            if (!ok || seconds <= 0)
                return usage("tempo limite inválido");
            (a == QLatin1String("--connect-timeout") ? connectMs : readMs) = int(seconds * 1000);
        } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            usage("Envia um texto SQL ao servidor de dados como o Brivento envia.");
            return 0;
        } else if (!haveSql) {
            sql = a;
            haveSql = true;
        } else {
            return usage("mais de um texto SQL");
        }
    }
    if (!haveSql || sql == QLatin1String("-")) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            return usage("não foi possível ler a entrada padrão");
        sql = QString::fromUtf8(in.readAll());
    }
    if (!haveUrl) {
        try {
            url = ReadConnectionUrl(QCoreApplication::applicationDirPath());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return kExitUsage;
        }
    }

    SqlGateway gateway(url);
    gateway.setTimeouts(connectMs, readMs);
    const SqlReply reply = gateway.InjectSQL(sql);
    switch (reply.kind()) {
    case SqlReply::Kind::Rows:
        print(stdout, reply.json());
        return kExitRows;
    case SqlReply::Kind::None:
        print(stdout, QStringLiteral("sql_vazio"));
        return kExitVazio;
    case SqlReply::Kind::Error:
        break;
    }
    // A 2xx status other than 200, or a redirect, is an answer that is not a reply; anything else
    // (no answer, a failure status) is a failed call.
    if (reply.httpStatus() > 200 && reply.httpStatus() < 400) {
        print(stdout, QStringLiteral("sql_erro"));
        return kExitErro;
    }
    std::fprintf(stderr, "%s\n", reply.message().toUtf8().constData());
    return kExitFailure;
}
