// The Brivento desk: the order desk program of a shop. Reads no arguments; the data server's
// address comes from connection.dat beside the executable, read when the main window is shown.

#include "data/uTabelas.h"
#include "shell/BackgroundQuery.h"
#include "shell/uLoading.h"
#include "shell/uPermissaoAcesso.h"
#include "shell/uPrincipal.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brivento"));
    // Brazilian formats everywhere: decimal comma, thousands dot, dd/mm/yyyy.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

    // Created once for the run, in this order.
    TfrmPrincipal frmPrincipal;
    TTabelas Tabelas;
    TfrmLoading frmLoading;
    TfrmPermissaoAcesso frmPermissaoAcesso(Tabelas);

    BackgroundQueries queries(Tabelas, frmLoading, frmPermissaoAcesso,
                              [&] { return frmPrincipal.FMerchantID; });
    frmPrincipal.Inicializa(Tabelas, queries, frmPermissaoAcesso);

    frmPrincipal.show();
    return app.exec();
}
