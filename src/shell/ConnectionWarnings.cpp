/*
 * Builds the start-up warning from two independent checks, the server address and the certificate
 * file, without opening a connection. Each check that fails adds one paragraph, and when neither
 * does the text is empty.
 */
#include "shell/ConnectionWarnings.h"

#include "data/Requisicao.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QUrl>

namespace {

// localhost, an address of 127.0.0.0/8 or ::1 (as QUrl gives hosts: IPv6 without brackets).
bool IsThisComputer(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 || host == QStringLiteral("::1"))
        return true;
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts.at(0) != QStringLiteral("127"))
        return false;
    for (const QString& part : parts) {
        bool number = false;
        const int n = part.toInt(&number);
        if (!number || n < 0 || n > 255)
            return false;
    }
    return true;
}

} // namespace

QString CaFileSetting(const QSettings& settings) {
    // A missing entry and one holding only blanks both come out empty, which ConnectionWarning
    // takes as no file named.
    return settings.value(QLatin1String(kCaFileSetting)).toString().trimmed();
}

QString ConnectionWarning(const QString& url, const QString& caFile) {
    QStringList warnings;
    const QUrl parsed(url.trimmed());
    // An address that does not parse or has no host gives no warning here.
    if (parsed.isValid() && parsed.scheme().compare(QStringLiteral("http"), Qt::CaseInsensitive) == 0 &&
        !parsed.host().isEmpty() && !IsThisComputer(parsed.host())) {
        warnings << QStringLiteral(
                        "O endereço do servidor de dados (%1) usa http:// sem criptografia: a chave "
                        "de acesso da loja e os dados dos pedidos passam pela rede sem proteção. "
                        "Peça ao responsável pelo servidor um endereço https:// e troque a "
                        "primeira linha de connection.dat.")
                        .arg(UrlForMessages(url));
    }
    // isFile() is also false for a folder, so naming one warns too.
    if (!caFile.isEmpty() && !QFileInfo(caFile).isFile()) {
        warnings << QStringLiteral(
                        "O arquivo de certificados indicado nas configurações (certificadoCA) não "
                        "foi encontrado: %1. As conexões https:// ao servidor de dados vão falhar.")
                        .arg(caFile);
    }
    return warnings.join(QStringLiteral("\n\n"));
}
