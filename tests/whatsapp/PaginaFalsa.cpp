/*
 * Builds the options that open a local HTML page with a script read from disk as its library, both
 * from the folder compiled in as WHATSAPP_FAKE_DIR.
 */
#include "PaginaFalsa.h"

#include <QFile>
#include <QUrl>

#include <stdexcept>

QString ArquivoDaPaginaFalsa(const QString& name) {
    return QStringLiteral(WHATSAPP_FAKE_DIR "/") + name;
}

WhatsappWebMessenger::Options OpcoesDaPaginaFalsa(const QString& profilePath) {
    QFile fake(ArquivoDaPaginaFalsa(QStringLiteral("fake_wpp.js")));
    if (!fake.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + fake.fileName().toStdString());
    // Fields not set here keep their defaults; callers adjust them afterwards.
    WhatsappWebMessenger::Options o;
    o.url = QUrl::fromLocalFile(ArquivoDaPaginaFalsa(QStringLiteral("whatsapp.html")));
    o.profilePath = profilePath;
    o.libraryScript = QString::fromUtf8(fake.readAll());
    return o;
}
