// The Brivento desk: the order desk program of a shop. Reads no arguments; the data server's
// address comes from connection.dat beside the executable, read when the main window is shown.

#include "data/uTabelas.h"
#include "registries/Cadastros.h"
#include "shell/BackgroundQuery.h"
#include "shell/uLoading.h"
#include "shell/uPermissaoAcesso.h"
#include "shell/uPrincipal.h"

#include <QApplication>
#include <QLocale>

// The tiles whose screens exist; a tile without a screen stays hidden.
static void LigaTiles(TfrmPrincipal& p) {
    using Tile = TfrmPrincipal::Tile;
    p.DefineTile(Tile::Clientes, [](TfrmPrincipal& w) { AbreClientes(&w, w.queries()); });
    p.DefineTile(Tile::Bairros, [](TfrmPrincipal& w) { AbreBairros(&w, w.queries()); });
    p.DefineTile(Tile::Categorias, [](TfrmPrincipal& w) { AbreCategorias(&w, w.queries()); });
    p.DefineTile(Tile::Produtos, [](TfrmPrincipal& w) { AbreProdutos(&w, w.queries()); });
    p.DefineTile(Tile::Pagamentos, [](TfrmPrincipal& w) { AbrePagamentos(&w, w.queries()); });
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brivento"));
    // Brazilian formats everywhere: decimal comma, thousands dot, dd/mm/yyyy.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

    // Created once for the run, in this order.
    TfrmPrincipal frmPrincipal;
    TTabelas Tabelas;
    TfrmLoading frmLoading;
    TfrmPermissaoAcesso frmPermissaoAcesso(frmPrincipal.sessao());

    BackgroundQueries queries(Tabelas, frmLoading, frmPermissaoAcesso, frmPrincipal.sessao());
    frmPrincipal.Inicializa(Tabelas, queries, frmPermissaoAcesso);
    LigaTiles(frmPrincipal);

    frmPrincipal.show();
    return app.exec();
}
