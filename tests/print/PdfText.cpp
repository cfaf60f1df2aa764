/*
 * Turns printouts and images into text, QR contents and page sizes that tests can compare, by
 * running command-line tools and reading their output. A printout is first rendered to a PDF in
 * the caller's folder; the other readers take a PDF or image by its path. pdftotext, pdftoppm,
 * zbarimg and pdfinfo must be on the PATH. Where text is returned, a tool's failure comes back as
 * a string that a comparison will show.
 */
#include "PdfText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

// The platform is set before the constructor reads it, and a value already in the environment
// wins. QGuiApplication needs argc and argv for as long as it lives, so they are static; the
// object is made on the first call and not deleted.
QGuiApplication& GuiApp() {
    static int argc = 1;
    static char name[] = "test_print";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

QString PdfText(const QString& pdfFile) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfFile, QStringLiteral("-")});
    // waitForFinished is false both when the tool could not start and when 30 seconds pass.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("ERRO pdftotext: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString PrintoutText(const Printout& printout, int copies, const QString& dir, const QString& name) {
    const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".pdf");
    if (!RenderPdf(printout, copies, file))
        return QStringLiteral("ERRO RenderPdf");
    // BRIVENTO_PRINT_OUT=folder keeps a copy of every PDF, to look at the pages.
    const QString keep = qEnvironmentVariable("BRIVENTO_PRINT_OUT");
    if (!keep.isEmpty()) {
        // QFile::copy does not overwrite, so the copy from an earlier run has to go first.
        QFile::remove(keep + QLatin1Char('/') + name + QStringLiteral(".pdf"));
        QFile::copy(file, keep + QLatin1Char('/') + name + QStringLiteral(".pdf"));
    }
    return PdfText(file);
}

QString ExpectedText(const QString& name, const QString& actual) {
    const QString path = QStringLiteral(BRIVENTO_PRINT_EXPECTED_DIR "/") + name + QStringLiteral(".txt");
    QFile file(path);
    if (qEnvironmentVariableIntValue("BRIVENTO_UPDATE_EXPECTED") == 1) {
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(actual.toUtf8());
        // Returning actual lets the caller's comparison pass in the run that rewrites the file.
        return actual;
    }
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QStringList PdfQrCodes(const QString& pdfFile, int dpi) {
    // pdftoppm adds ".png" to this name itself, so x.pdf becomes x.pdf.qr.png; -singlefile keeps a
    // page number out of it.
    const QString png = pdfFile + QStringLiteral(".qr");
    QProcess raster;
    raster.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QStringLiteral("1"),
                  QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                  QStringLiteral("-png"), pdfFile, png});
    if (!raster.waitForFinished(30000) || raster.exitCode() != 0)
        return {QStringLiteral("ERRO pdftoppm: ") + QString::fromUtf8(raster.readAllStandardError())};
    return QrCodesIn(png + QStringLiteral(".png"));
}

QStringList QrCodesIn(const QString& imageFile) {
    QProcess scan;
    // --raw: each code's text alone; -Sdisable -Sqrcode.enable: QR codes only. Exit 4: none found.
    scan.start(QStringLiteral("zbarimg"),
               {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                QStringLiteral("-Sqrcode.enable"), imageFile});
    // A page without codes gives an empty list, unlike a failure, which gives one text.
    if (!scan.waitForFinished(30000) || (scan.exitCode() != 0 && scan.exitCode() != 4))
        return {QStringLiteral("ERRO zbarimg: ") + QString::fromUtf8(scan.readAllStandardError())};
    return QString::fromUtf8(scan.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QList<QSizeF> PdfPageSizesMm(const QString& pdfFile) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                        QStringLiteral("99"), pdfFile});
    p.waitForFinished(30000);
    QList<QSizeF> sizes;
    // With -f and -l pdfinfo prints a line per page, such as "Page 1 size: 595.28 x 841.89 pts".
    static const QRegularExpression re(QStringLiteral(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)"));
    auto it = re.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
    while (it.hasNext()) {
        const auto m = it.next();
        // A point is 1/72 inch and an inch 25.4 mm: 595.28 * 25.4 / 72 = 210.0, the width of A4.
        sizes << QSizeF(m.captured(1).toDouble() * 25.4 / 72.0, m.captured(2).toDouble() * 25.4 / 72.0);
    }
    return sizes;
}
