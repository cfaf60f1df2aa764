// Screenshots of the orders panel for a person to look at (a tool, not a test): the panel over the
// demo shop with orders in every status, its two pop-up menus, the status dialog, a notice sent, a
// refresh that failed and the empty list. Starts its own data server.
//   scripts/screenshots.sh [folder]      runs it on a virtual screen (Xvfb)
//   panel_screenshots FOLDER             on the display it is given

#include "support/AvisosDaLoja.h"
#include "LocalDataServer.h"
#include "orderdesk/uModificarStatus.h"
#include "orderdesk/uPedidos.h"
#include "registries/RegistryTestSupport.h"
#include "whatsapp/SimulatedMessenger.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include <cstdio>
#include <stdexcept>

namespace {

QString g_pasta;

// The whole screen as the display shows it (menus included); a window's own picture where the
// platform has no screen to read (offscreen).
void Foto(const QString& nome, QWidget* janela) {
    QTest::qWait(300); // menus and repaints settle
    QPixmap foto = QGuiApplication::primaryScreen()->grabWindow(0);
    if (foto.isNull() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        foto = janela->grab();
    const QString arquivo = QDir(g_pasta).filePath(nome + QStringLiteral(".png"));
    if (!foto.save(arquivo))
        throw std::runtime_error("não gravou " + arquivo.toStdString());
    std::printf("%s\n", qPrintable(arquivo));
}

void Exige(bool ok, const char* passo) {
    if (!ok)
        throw std::runtime_error(std::string("não aconteceu a tempo: ") + passo);
}

int Linha(const TfrmPedidos& p, int id) {
    for (int r = 0; r < p.mt_order().recordCount(); ++r)
        if (p.mt_order().asInteger(r, QStringLiteral("id")) == id)
            return r;
    throw std::runtime_error("pedido " + std::to_string(id) + " fora da lista");
}

} // namespace

int main(int argc, char** argv) {
    g_pasta = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(g_pasta);
    try {
        LocalDataServer servidor;
        Balcao b(true); // the demo shop: today's orders in every status but "Cancelado"
        const QString m = QString::number(b.merchantId);
        b.Sql("UPDATE mt_order SET status = 'Cancelado', date_created = GREATEST(CURDATE(), NOW() - INTERVAL "
              "70 MINUTE) "
              "WHERE id = 9 AND merchant_id = " +
              m);
        b.sessao.FWhatsappConectado = true;
        Exige(CarregaAvisos(*b.gateway, b.merchantId, b.sessao.avisos), "textos do robô");
        QStringList atendentes;
        for (int r = 0; r < b.tabelas->mt_operator.recordCount(); ++r)
            atendentes << b.tabelas->mt_operator.asString(r, QStringLiteral("name"));

        SimulatedMessenger zap;
        QPointer<TfrmPedidos> painel;
        AbrePedidos(nullptr, *b.queries, zap, atendentes, [&](TfrmPedidos& p) { painel = &p; });
        Exige(WaitFor([&] { return painel && painel->isVisible(); }), "painel aberto");
        TfrmPedidos& p = *painel;
        // Without a window manager nothing maximises it: the screen's size, as maximised.
        p.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        p.activateWindow();
        p.grdPedidos->selectRow(Linha(p, 2));
        Foto(QStringLiteral("painel"), &p);

        // The pop-up menu with each submenu open, on the selected row.
        const QRect celula = p.grdPedidos->visualRect(p.grdPedidos->model()->index(Linha(p, 2), 1));
        for (const auto& [nome, descidas] :
             {std::pair{"menu-mudar-status", 1}, std::pair{"menu-mudar-status-e-notificar", 2}}) {
            p.PopupMenu1->popup(p.grdPedidos->viewport()->mapToGlobal(celula.center()));
            Exige(WaitFor([&] { return p.PopupMenu1->isVisible(); }), "menu");
            for (int i = 0; i < descidas; ++i)
                QTest::keyClick(p.PopupMenu1, Qt::Key_Down);
            QTest::keyClick(p.PopupMenu1, Qt::Key_Right);
            QMenu* sub = descidas == 1 ? p.Mudarstatus1 : p.Mudarstatusenotificar1;
            Exige(WaitFor([&] { return sub->isVisible(); }), "submenu");
            Foto(QString::fromLatin1(nome), &p);
            sub->hide();
            p.PopupMenu1->hide();
        }

        // The status dialog of the order form, over the panel, with a message typed.
        {
            TfrmModificaStatus dialogo(QStringLiteral("Em preparo"), &p);
            dialogo.mmMsgAdicional->setPlainText(
                QStringLiteral("Seu pedido já está a caminho, obrigado pela preferência!"));
            dialogo.show();
            Exige(WaitFor([&] { return dialogo.isVisible(); }), "diálogo de status");
            Foto(QStringLiteral("dialogo-modificar-status"), &dialogo);
        }

        // A status change with its notice: the status text says it was sent.
        p.grdPedidos->selectRow(Linha(p, 1));
        p.Saiuparaentrega2->trigger();
        Exige(b.Ocioso() && p.lbAviso->isVisible(), "aviso enviado");
        Foto(QStringLiteral("painel-aviso-enviado"), &p);

        // An automatic refresh that cannot reach the data server keeps the rows and says so.
        p.tmAutoBuscaPedido->setInterval(20);
        b.Desconecta(true);
        Exige(WaitFor([&] { return p.lbAviso->text().startsWith(QStringLiteral("Não foi possível")); }),
              "falha");
        p.tmAutoBuscaPedido->setInterval(1000);
        Exige(b.Ocioso(), "busca terminada");
        b.Desconecta(false);
        Foto(QStringLiteral("painel-falha-na-atualizacao"), &p);

        // Nothing left by the filters: "Nenhum registro encontrado".
        p.rbMesa->setChecked(true);
        Exige(b.Ocioso(), "busca por tipo");
        p.cbBairros->setCurrentIndex(p.cbBairros->count() - 1);
        Exige(b.Ocioso() && p.lbResult->isVisible(), "lista vazia");
        Foto(QStringLiteral("painel-vazio"), &p);
        p.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "panel_screenshots: %s\n", e.what());
        return 1;
    }
    return 0;
}
