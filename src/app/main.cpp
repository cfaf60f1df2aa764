// The Brivento desk: the order desk program of a shop. Reads no arguments; the data server's
// address comes from connection.dat beside the executable, read when the main window is shown.

#include "app/DeskBot.h"
#include "app/DeskBotLink.h"
#include "backoffice/BotChatWindow.h"
#include "backoffice/uContas.h"
#include "backoffice/uGeral.h"
#include "backoffice/uRelatorios.h"
#include "data/uTabelas.h"
#include "orderdesk/uCadastroPedido.h"
#include "orderdesk/uPedidos.h"
#include "registries/Registries.h"
#include "shell/BackgroundQuery.h"
#include "shell/uLoading.h"
#include "shell/uPermissaoAcesso.h"
#include "shell/uPrincipal.h"
#include "ui/QtTranslations.h"
#include "whatsapp/WhatsappWeb.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QtDebug>

#include <cstdio>

#include <memory>

// The names of the shop's operators, for the panel's attendant filter.
static QStringList Atendentes(const TTabelas& t) {
    QStringList nomes;
    for (int r = 0; r < t.mt_operator.recordCount(); ++r)
        nomes << t.mt_operator.asString(r, QStringLiteral("name"));
    return nomes;
}

// The tiles whose screens exist; a tile without a screen stays hidden.
static void LigaTiles(TfrmPrincipal& p, Messenger& messenger, DeskBot& bot, BotLink& botLink) {
    using Tile = TfrmPrincipal::Tile;
    p.DefineTile(Tile::Clientes, [](TfrmPrincipal& w) { openCustomers(&w, w.queries()); });
    p.DefineTile(Tile::Bairros, [](TfrmPrincipal& w) { openDistricts(&w, w.queries()); });
    p.DefineTile(Tile::Categorias, [](TfrmPrincipal& w) { openCategories(&w, w.queries()); });
    p.DefineTile(Tile::Produtos, [](TfrmPrincipal& w) { openProducts(&w, w.queries()); });
    p.DefineTile(Tile::Pagamentos, [](TfrmPrincipal& w) { openPayments(&w, w.queries()); });
    p.DefineTile(Tile::Contas, [](TfrmPrincipal& w) { AbreContas(&w, w.queries()); });
    p.DefineTile(Tile::Relatorios, [](TfrmPrincipal& w) { AbreRelatorios(&w, w.queries()); });
    p.DefineTile(Tile::Painel, [&messenger](TfrmPrincipal& w) {
        // F2, F3 and a double click open the order form over the panel.
        // The order form's customer lookup registers new customers through the customers registry.
        CadastroClienteNovo cadastraCliente = [&w](QWidget* janela, ClienteNovoDaConsulta aoGravado) {
            registerNewCustomer(w.queries(), janela, std::move(aoGravado));
        };
        AbrePedidos(&w, w.queries(), messenger, Atendentes(w.tabelas()),
                    [&w, &messenger, cadastraCliente](TfrmPedidos& painel) {
                        LigaFormularioPedido(painel, w.queries(), &messenger, cadastraCliente);
                    });
    });
    p.DefineTile(Tile::Geral, [&bot, &botLink](TfrmPrincipal& w) {
        AbreGeral(&w, w.queries(),
                  {w.mutableSessao(), botLink, [&w] { w.btConectarWhatsapp->click(); },
                   [&w, &bot](QWidget* parent) {
                       AbreChatDeTeste(parent, w.tabelas().gateway(), bot.snapshots().get());
                   }});
    });
}

int main(int argc, char** argv) {
    // The WhatsApp connection's browser engine is set up before anything else (its helper
    // processes are a program of their own, so this program always goes on).
    PreparaMotorNavegador();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brivento"));
    QApplication::setApplicationName(QStringLiteral("Brivento"));
    // Brazilian formats everywhere: decimal comma, thousands dot, dd/mm/yyyy.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // The toolkit's own buttons and dialogs in Portuguese too ("Sim", "Não").
    if (!installQtTranslations(app)) {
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

    // WhatsApp: opened after login, when the bot can answer what it reads; the bot answers on a
    // thread of its own with the session's snapshot, so the windows never wait for it.
    WhatsappWebMessenger zap({});
    QObject::connect(&zap, &WhatsappWebMessenger::conexaoAlterada, &frmPrincipal,
                     [&](bool conectado, const QString&) { frmPrincipal.SetWhatsappConectado(conectado); });
    QObject::connect(&zap, &WhatsappWebMessenger::statusAlterado, &frmPrincipal,
                     [&](const QString& status) { frmPrincipal.lbStatusWhatsapp->setText(status); });
    QObject::connect(&zap, &WhatsappWebMessenger::log,
                     [](const QString& line) { qInfo().noquote() << line; });
    QObject::connect(&frmPrincipal, &TfrmPrincipal::conectarWhatsappSolicitado, &zap,
                     [&] { zap.Conectar(&frmPrincipal); });
    // After login the bot answers the connection's messages; it stops before the connection goes.
    DeskBot bot(frmPrincipal, zap, [&](DeskBot::MessageHandler h) { zap.setMessageHandler(std::move(h)); },
                [&] { zap.Inicia(); });
    DeskBotLink botLink(bot.snapshots());
    // The panel's notices to customers go through the same connection.
    LigaTiles(frmPrincipal, zap, bot, botLink);
    // With several desks on the shop's number only the one holding the bot lease answers; a desk
    // takes it only while its WhatsApp is connected.
    bot.usaLease(DeskBot::NomeDoComputador(QSettings()));
    bot.setWhatsappConectado(zap.conectado());
    QObject::connect(&zap, &WhatsappWebMessenger::conexaoAlterada, &bot,
                     [&](bool conectado, const QString&) { bot.setWhatsappConectado(conectado); });
    QObject::connect(&bot, &DeskBot::statusRoboAlterado, &frmPrincipal,
                     [&](const QString& texto) { frmPrincipal.SetStatusRobo(texto); });

    frmPrincipal.show();
    const int code = app.exec();
    bot.stop();
    return code;
}
