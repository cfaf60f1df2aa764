// The Brivento desk: the order desk program of a shop. Reads no arguments; the data server's
// address comes from connection.dat beside the executable, read when the main window is shown.

#include "data/uTabelas.h"
#include "orderdesk/uPedidos.h"
#include "registries/Cadastros.h"
#include "shell/BackgroundQuery.h"
#include "ui/TraducoesQt.h"
#include "shell/uLoading.h"
#include "shell/uPermissaoAcesso.h"
#include "shell/uPrincipal.h"
#include "whatsapp/SimulatedMessenger.h"

#include <QApplication>
#include <QLocale>

#include <cstdio>

// The names of the shop's operators, for the panel's attendant filter.
static QStringList Atendentes(const TTabelas& t) {
    QStringList nomes;
    for (int r = 0; r < t.mt_operator.recordCount(); ++r)
        nomes << t.mt_operator.asString(r, QStringLiteral("name"));
    return nomes;
}

// The tiles whose screens exist; a tile without a screen stays hidden.
static void LigaTiles(TfrmPrincipal& p, Messenger& messenger) {
    using Tile = TfrmPrincipal::Tile;
    p.DefineTile(Tile::Clientes, [](TfrmPrincipal& w) { AbreClientes(&w, w.queries()); });
    p.DefineTile(Tile::Bairros, [](TfrmPrincipal& w) { AbreBairros(&w, w.queries()); });
    p.DefineTile(Tile::Categorias, [](TfrmPrincipal& w) { AbreCategorias(&w, w.queries()); });
    p.DefineTile(Tile::Produtos, [](TfrmPrincipal& w) { AbreProdutos(&w, w.queries()); });
    p.DefineTile(Tile::Pagamentos, [](TfrmPrincipal& w) { AbrePagamentos(&w, w.queries()); });
    p.DefineTile(Tile::Painel, [&messenger](TfrmPrincipal& w) {
        AbrePedidos(&w, w.queries(), messenger, Atendentes(w.tabelas()));
    });
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brivento"));
    QApplication::setApplicationName(QStringLiteral("Brivento"));
    // Brazilian formats everywhere: decimal comma, thousands dot, dd/mm/yyyy.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // The toolkit's own buttons and dialogs in Portuguese too ("Sim", "Não").
    if (!InstalaTraducoesQt(app)) {
        std::fputs("brivento: Qt's pt_BR translation not found (package qt6-translations-l10n); standard "
                   "buttons stay in English\n",
                   stderr);
    }

    // Created once for the run, in this order.
    TfrmPrincipal frmPrincipal;
    TTabelas Tabelas;
    TfrmLoading frmLoading;
    TfrmPermissaoAcesso frmPermissaoAcesso(frmPrincipal.sessao());

    BackgroundQueries queries(Tabelas, frmLoading, frmPermissaoAcesso, frmPrincipal.sessao());
    frmPrincipal.Inicializa(Tabelas, queries, frmPermissaoAcesso);

    // Until the WhatsApp connection is part of the desk, its messages go to the simulator, which
    // writes each one on standard error (the terminal run.sh was started from).
    SimulatedMessenger messenger;
    messenger.setOnDeliver([](const SimulatedMessenger::Sent& s) {
        std::fprintf(stderr, "[WhatsApp simulado] para %s:\n%s\n", qPrintable(s.chatId), qPrintable(s.text));
        std::fflush(stderr);
    });
    frmPrincipal.SetWhatsappConectado(true, QStringLiteral("Simulador"));
    LigaTiles(frmPrincipal, messenger);

    frmPrincipal.show();
    return app.exec();
}
