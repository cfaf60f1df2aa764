/*
 * Turns the preview setting on, clicks a screen's print button and returns the text of the page
 * that the preview dialog paints into a temporary PDF.
 */
#include "PreviewTeste.h"

#include "PdfText.h"
#include "registries/RegistryTestSupport.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

QString TextoDoPreview(Balcao& b, QPushButton* imprimir, QString* titulo) {
    const QString M = QString::number(b.merchantId);
    b.Sql("UPDATE mt_settings SET pre_visualizar_impressao = 's' WHERE merchant_id = " + M);
    // The row is read again because the UPDATE changes the database, not the table held in memory.
    b.Carrega(b.tabelas->mt_settings, "SELECT * FROM mt_settings WHERE merchant_id = " + M);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("preview.pdf");
    Roteiro r;
    r.janela<QPrintPreviewDialog>([&](QPrintPreviewDialog* d) {
        *titulo = d->windowTitle();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // Emitting paintRequested makes the screen draw its pages on this PDF printer, so no paper
        // is needed.
        emit d->paintRequested(&printer);
        d->reject();
    });
    imprimir->click();
    EXPECT_TRUE(r.espera());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    EXPECT_TRUE(b.Ocioso());
    return PdfText(pdf);
}
