/*
 * Synthesises a two-tone chime in memory, wraps it in a WAV header and plays it from a temporary
 * file. The file and the player are built on the first successful call and reused afterwards. Both
 * belong to the application object, which must exist before the first call.
 */
#include "orderdesk/OrderAlertSound.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QSoundEffect>
#include <QTemporaryFile>
#include <QUrl>

#include <cmath>

namespace {

// 16-bit mono PCM, 22,050 Hz: 880 Hz then 1,320 Hz, 0.15 s each, faded at both ends.
QByteArray Chime() {
    constexpr int kRate = 22050;
    // 6,615 samples in all; the halving below rounds down to 3,307 per tone.
    constexpr int kSamples = kRate * 3 / 10;
    QByteArray pcm;
    QDataStream out(&pcm, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    for (int i = 0; i < kSamples; ++i) {
        const double t = double(i) / kRate;
        const double f = i < kSamples / 2 ? 880.0 : 1320.0;
        const int j = i % (kSamples / 2);
        // Ramps over 400 samples, about 18 ms, so neither tone starts or ends with a click: at j =
        // 200 the factor is 0.5.
        const double fade = std::min(1.0, std::min(j, kSamples / 2 - j) / 400.0);
        out << qint16(std::lround(9000.0 * fade * std::sin(2 * M_PI * f * t)));
    }
    QByteArray wav;
    QDataStream w(&wav, QIODevice::WriteOnly);
    // QDataStream writes big-endian by default, while RIFF fields are little-endian.
    w.setByteOrder(QDataStream::LittleEndian);
    w.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 36 header bytes plus 13,230 of samples gives
    // 13,266.
    w << quint32(36 + pcm.size());
    w.writeRawData("WAVEfmt ", 8);
    w << quint32(16) << quint16(1) << quint16(1) << quint32(kRate) << quint32(kRate * 2) << quint16(2)
      << quint16(16);
    w.writeRawData("data", 4);
    w << quint32(pcm.size());
    w.writeRawData(pcm.constData(), int(pcm.size()));
    return wav;
}

} // namespace

void playNewOrderSound() {
    static QTemporaryFile* arquivo = nullptr;
    static QSoundEffect* som = nullptr;
    // Set only after the file has opened, so a failed open is tried again at the next alert.
    if (!som) {
        arquivo = new QTemporaryFile(QCoreApplication::instance());
        arquivo->setFileTemplate(QStringLiteral("brivento-alerta-XXXXXX.wav"));
        if (!arquivo->open())
            return;
        arquivo->write(Chime());
        // The player reads the file by name, so buffered bytes must be on disk first.
        arquivo->flush();
        som = new QSoundEffect(QCoreApplication::instance());
        som->setSource(QUrl::fromLocalFile(arquivo->fileName()));
        som->setVolume(0.8f);
    }
    som->play();
}
