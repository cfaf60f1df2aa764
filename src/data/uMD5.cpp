/*
 * Hashes text one byte per UTF-16 unit, so a character stored as a surrogate pair counts as two
 * question marks.
 */
#include "data/uMD5.h"

#include <QCryptographicHash>

QString MD5Hex(const QString& text) {
    QByteArray ascii(text.size(), '?');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c <= 127)
            ascii[i] = char(c);
    }
    return QString::fromLatin1(QCryptographicHash::hash(ascii, QCryptographicHash::Md5).toHex());
}
