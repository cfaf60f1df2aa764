#pragma once
// The orders panel "Painel de Pedidos": the shop's live list of orders with its filters, the
// 15-second automatic refresh, the status colours, the status pop-up menus and the notices sent to
// the customer. Its rows live in tables of its own, so nothing another screen does moves them.

#include "data/SqlReply.h"
#include "orderdesk/OrdersPanelRules.h"
#include "orderdesk/PedidosSql.h"

#include <QDialog>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class BackgroundQueries;
class MemTable;
class Messenger;
class ActionPanel;
class QueryWorker;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableView;
class QTimer;
struct Sessao;

namespace ui {
class GridColumns;
}

class TfrmPedidos : public QDialog {
    Q_OBJECT
public:
    // The panel of the signed-in shop (queries.sessao()); notices go through messenger.
    TfrmPedidos(BackgroundQueries& queries, Messenger& messenger, QWidget* parent = nullptr);
    ~TfrmPedidos() override;

    // ---- the operations other screens use ----
    // The listing SQL of the current filters, at this moment of the workstation's clock.
    QString OrderSQLText() const;
    void FiltraBuscaPedidos();
    // After the order form stored an order: the list reloaded with that order current (when the
    // filters list it), so F3 opens it.
    void MostraPedidoSalvo(int orderId);
    void ExistsDados();
    void NotExistsDados();
    // Stores Status for order ID and, when FNotificarStatus is set, tells the customer reachable at
    // Fone (nomeCliente fills the notice's [nome_cliente]).
    void ModificarStatusPedido(const QString& ID, const QString& Status, const QString& Fone,
                               const QString& nomeCliente = QString());

    // The panel's own tables: the listing, and the lists of the filters.
    MemTable& mt_order() const { return *m_order; }
    MemTable& mt_payment() const { return *m_payment; }
    MemTable& mt_district() const { return *m_district; }

    // Fills cbBairros, cbPagamento and cbAtendente from the loaded tables and the operators' names,
    // each with its "Todos os ..." item first and selected (no search runs).
    void PreencheFiltros(const QStringList& atendentes);
    // The filters as the controls show them.
    OrderFilter FiltroAtual() const;
    // The id of the selected order (0 when none).
    int PedidoSelecionado() const;
    // The refresh countdown (its caption is lbBuscaPedidos').
    const SearchCountdown& contagem() const { return m_contagem; }
    // The order form has closed (or failed to open): the countdown runs again.
    void FormularioPedidoFechado();

    // The new-order alert of this workstation (off by default): a sound and a flashing title when a
    // refresh brings a "Pendente" order not seen before on this desk. AbrePedidos reads it from the
    // workstation's settings (QSettings "painel/alertaNovosPedidos").
    bool alertaNovosPedidos() const { return m_alerta; }
    void setAlertaNovosPedidos(bool on) { m_alerta = on; }
    // Records the "Pendente" orders listed now; with alertar, announces those not seen before.
    void avisaNovos(bool alertar);

    // Whether the status change in progress also notifies the customer.
    bool FNotificarStatus = false;

    // ---- controls ----
    QWidget* pnTopo = nullptr;
    ActionPanel* pnNovo = nullptr;
    QLabel* imgNovo = nullptr;
    QLabel* lbNovo = nullptr;
    QPushButton* btNovo = nullptr;
    ActionPanel* pnVer = nullptr;
    QLabel* imgVer = nullptr;
    QLabel* lbVer = nullptr;
    QPushButton* btVer = nullptr;
    QLabel* lbBuscaPedidos = nullptr;
    QLabel* lbAviso = nullptr; // a refresh that failed, a notice sent

    QGroupBox* gbFiltro = nullptr;
    QRadioButton* rbHoje = nullptr;
    QRadioButton* rb12h = nullptr;
    QRadioButton* rb24h = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QGroupBox* gbExibir = nullptr;
    QCheckBox* cbEmPreparo = nullptr;
    QCheckBox* cbPronto = nullptr;
    QCheckBox* cbSaiuEntrega = nullptr;
    QCheckBox* cbEntregue = nullptr;
    QCheckBox* cbCancelado = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QGroupBox* gbOrganizar = nullptr;
    QRadioButton* rbSaidaTodos = nullptr;
    QRadioButton* rbEntrega = nullptr;
    QRadioButton* rbRetirada = nullptr;
    QRadioButton* rbMesa = nullptr;
    QLabel* Label16 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label14 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QComboBox* cbBairros = nullptr;
    QComboBox* cbPagamento = nullptr;
    QComboBox* cbAtendente = nullptr;

    QTableView* grdPedidos = nullptr;
    QLabel* lbNumPedidos = nullptr;
    QLabel* lbResult = nullptr;
    QTimer* tmAutoBuscaPedido = nullptr;

    QMenu* PopupMenu1 = nullptr;
    QMenu* Mudarstatus1 = nullptr;
    QMenu* Mudarstatusenotificar1 = nullptr;
    QAction* Pendente1 = nullptr;
    QAction* Empreparo1 = nullptr;
    QAction* Pronto1 = nullptr;
    QAction* Saiuparaentrega1 = nullptr;
    QAction* Entregue1 = nullptr;
    QAction* Cancelado1 = nullptr;
    QAction* Canceladopelocliente1 = nullptr;
    QAction* Empreparo2 = nullptr;
    QAction* Pronto2 = nullptr;
    QAction* Saiuparaentrega2 = nullptr;
    QAction* Entregue2 = nullptr;
    QAction* Cancelado2 = nullptr;
    QAction* Reimprimir1 = nullptr; // prints the selected stored order's receipt again

signals:
    // F2: a new order; F3, a double click or "Ver": the order with this id (taken at the click).
    // The countdown stops until FormularioPedidoFechado().
    void novoPedidoSolicitado();
    void verPedidoSolicitado(int orderId);
    // A listing landed (opening, filter, refresh or status change) with this many rows.
    void listaAtualizada(int count);
    // A notice was handed to the messenger.
    void avisoEnviado(const QString& chatId, const QString& text);
    // A refresh brought "Pendente" orders not seen before on this desk (with the alert on).
    void novosPedidos(const QList<int>& ids);

public slots:
    void btNovoClick();
    void btVerClick();
    void cbEmPreparoClick();
    void tmAutoBuscaPedidoTimer();
    void Reimprimir1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormShow();
    void FormResize();
    // The controls, group by group, in the order Tab visits them; ligaFiltros wires the filters.
    void criaControles();
    QWidget* criaTopo();
    QHBoxLayout* criaFiltros();
    QGroupBox* criaFiltroPeriodo();
    QGroupBox* criaFiltroStatus();
    QGroupBox* criaFiltroTipo();
    QGroupBox* criaFiltroListas();
    void ligaFiltros();
    QHBoxLayout* criaGrade();
    QHBoxLayout* criaRodape();
    void criaMenu();
    void menuStatus(const QString& status, bool notificar);
    void buscaAutomatica();
    void mostraContagem();
    void piscaTitulo();
    // "Painel de Pedidos", with " — Fechado" while the shop's weekly hours say it is closed.
    QString titulo() const;
    // Sends the listing (after writes) in the background and loads it into mt_order, keeping the
    // order idCursor current (or the selected one when 0).
    void recarrega(const QString& sql, bool quiet, std::function<void(const SqlReply&)> fim,
                   int idCursor = 0);
    // The outcome of a search the operator asked for (a filter, a save).
    void mostraBusca(const SqlReply& r);
    // The listing that landed: its count, the list or "Nenhum registro encontrado", and the
    // connection message on an error.
    void mostraListagem(const SqlReply& r);

    BackgroundQueries& m_queries;
    const Sessao& m_sessao;
    Messenger& m_messenger;
    std::unique_ptr<MemTable> m_order;
    std::unique_ptr<MemTable> m_payment;
    std::unique_ptr<MemTable> m_district;
    ui::GridColumns* m_model = nullptr;
    QButtonGroup* m_periodo = nullptr;
    QButtonGroup* m_tipo = nullptr;
    SearchCountdown m_contagem;
    bool m_shown = false;
    bool m_alerta = false;
    QSet<int> m_vistos; // "Pendente" orders this desk has listed
    QTimer* m_pisca = nullptr;
    int m_piscadas = 0;
};

// Worker step: loads the shop's active payment methods and districts (the lists of the panel and of
// the order form) into payment and district; returns the failing reply, or a none reply when both
// were read (an empty list is not a failure).
SqlReply CarregaPagamentosEBairros(QueryWorker& w, MemTable& payment, MemTable& district);

// Opens the orders panel from the main window's tile: the opening load in the background with the
// waiting window, then the panel shown modally over caller; "Ocorreu um erro na conexão" on a
// failure. atendentes: the names for cbAtendente (the shop's operators).
void AbrePedidos(QWidget* caller, BackgroundQueries& queries, Messenger& messenger, const QStringList& atendentes,
                 std::function<void(TfrmPedidos&)> aoAbrir = {});
