/*
 * Asks the user for a CSV file name and writes text to the chosen file; the caller tests the name
 * for empty before writing.
 */
#include "backoffice/CsvExport.h"

#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>

QString askCsvFileName(QWidget* parent, const QString& nome) {
    const QString pasta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString arquivo = QFileDialog::getSaveFileName(parent, QStringLiteral("Exportar CSV"),
                                                   pasta + QLatin1Char('/') + nome + QStringLiteral(".csv"),
                                                   QStringLiteral("CSV (*.csv)"));
    if (!arquivo.isEmpty() && !arquivo.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        arquivo += QStringLiteral(".csv");
    return arquivo;
}

bool writeCsv(const QString& arquivo, const QString& csv) {
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF") + csv.toUtf8();
    // QFile buffers, so a full disk may show only at the flush; both the byte count and the flush
    // decide success.
    return f.write(bytes) == bytes.size() && f.flush();
}
