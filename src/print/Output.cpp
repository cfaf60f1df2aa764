/*
 * Sends a finished printout to one of three places and reports which one. With preview on, a
 * dialog draws it and can save it as PDF, whether or not a printer exists. Without preview it goes
 * to the default printer, or to savePdf if there is none and the user agrees. Every path draws
 * through Render or RenderPdf, so the layout rules are the same everywhere.
 */
#include "print/Output.h"

#include "data/MemTable.h"

#include <QAction>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QToolBar>

#include <memory>

bool savePdf(const Printout& printout, int copies, const QString& title, QWidget* parent) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString file = QFileDialog::getSaveFileName(parent, QStringLiteral("Salvar em PDF"),
                                                folder + QLatin1Char('/') + title + QStringLiteral(".pdf"),
                                                QStringLiteral("PDF (*.pdf)"));
    // An empty name means the user cancelled: false without a message. A failed write also gives
    // false, but after a warning.
    if (file.isEmpty())
        return false;
    if (!file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    if (RenderPdf(printout, copies, file))
        return true;
    QMessageBox::warning(parent, QStringLiteral("Impressão"),
                         QStringLiteral("Não foi possível gravar o arquivo %1.").arg(file));
    return false;
}

PrintDestination sendPrintout(const Printout& printout, int copies, bool preview, const QString& title,
                              QWidget* parent) {
    const QPrinterInfo device = QPrinterInfo::defaultPrinter();
    if (preview) {
        // A QPrinter built without a device lets the preview open on a workstation that has no
        // printer.
        auto printer = device.isNull() ? std::make_unique<QPrinter>(QPrinter::HighResolution)
                                           : std::make_unique<QPrinter>(device, QPrinter::HighResolution);
        // Puts the origin at the paper's corner; the layout already keeps its own distance from
        // the edges.
        printer->setFullPage(true);
        printer->setDocName(title);
        QPrintPreviewDialog dialog(printer.get(), parent);
        dialog.setWindowTitle(title);
        // The preview asks for painting whenever it needs its pages again, so this may run several
        // times. Capturing by reference works because exec() blocks until the dialog closes, while
        // the arguments are still alive.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                         [&](QPrinter* p) { Render(printout, copies, *p); });
        // The toolbar belongs to Qt's own dialog; if it is not found, the preview just opens
        // without the PDF button.
        if (QToolBar* bar = dialog.findChild<QToolBar*>()) {
            QAction* pdf = bar->addAction(QStringLiteral("Salvar PDF"));
            pdf->setObjectName(QStringLiteral("actSalvarPdf"));
            pdf->setToolTip(QStringLiteral("Salvar a impressão em PDF"));
            QObject::connect(pdf, &QAction::triggered, &dialog,
                             [&] { savePdf(printout, copies, title, &dialog); });
        }
        // Without a printer the preview's print button has nowhere to go; the PDF button stays.
        dialog.exec();
        // Returned however the dialog was closed, so it does not tell whether anything was printed
        // or saved.
        return PrintDestination::Preview;
    }
    if (device.isNull()) {
        // Pdf is reported only after a yes and a written file; a no, a cancelled file dialog or a
        // failed write all end in None.
        if (QMessageBox::question(parent, QStringLiteral("Impressão"), kNoPrinterQuestion,
                                  QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes &&
            savePdf(printout, copies, title, parent))
            return PrintDestination::Pdf;
        return PrintDestination::None;
    }
    QPrinter printer(device, QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(title);
    if (!Render(printout, copies, printer)) {
        QMessageBox::warning(
            parent, QStringLiteral("Impressão"),
            QStringLiteral("Não foi possível imprimir em %1.").arg(device.printerName()));
        return PrintDestination::None;
    }
    return PrintDestination::Printer;
}
