#pragma once
// "Pedido": the order form. A telephone, counter or table order typed at the desk, or a stored one
// (typed here or taken by the bot) opened to be changed: its cart, the delivery details, the
// customer, the payment and the status, the money kept up to date in whole cents, the checks before
// saving, and the save through the one order storage routine (whole or not at all). A save that
// fails leaves the form open with what was typed, so that a retry stores the order once.

#include "orderdesk/CadastroPedidoSql.h"
#include "orderdesk/uConsultaCliente.h"
#include "orderdesk/uPerguntaQtd.h"
#include "orders/Order.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class BackgroundQueries;
class MemTable;
class Messenger;
class ActionPanel;
class QComboBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTableView;
class TfrmPedidos;
struct PagamentoConfirmado;
struct Sessao;

namespace ui {
class GridColumns;
}

class TfrmCadastroPedido : public QDialog {
    Q_OBJECT
public:
    // messenger: where the status notice of a save goes (none: no notice).
    TfrmCadastroPedido(BackgroundQueries& queries, Messenger* messenger, QWidget* parent = nullptr);
    ~TfrmCadastroPedido() override;

    // ---- opening (the tables below loaded first) ----
    // A new order for the default customer with these ids.
    void PreparaNovo(int clientId, int clientAddressId, int clientPhoneId);
    // A stored order: the panel's row taken at the click, its lines from mt_cart().
    void PreparaEdicao(const PanelOrder& row);

    // The form's own tables: the active payment methods, the districts, a stored order's lines.
    MemTable& mt_payment() const { return *m_payment; }
    MemTable& mt_district() const { return *m_district; }
    MemTable& mt_cart() const { return *m_cart; }

    // What the customer lookup's "Criar um novo registro" opens (none: the shortcut does nothing).
    CadastroClienteNovo cadastraCliente;

    // The order as the form holds it (the money in whole cents).
    const Order& pedido() const { return m_pedido; }

    // ---- what the other windows do on the form ----
    // Recomputes the amount due and the change and shows them.
    void AtualizaValores();
    // A line picked in the product list.
    void AdicionaItem(const ProdutoEscolhido& produto, Quantity quantidade);
    // The stock check of the quantity window, counting what the cart already holds.
    std::optional<QString> ConfereEstoque(const ProdutoEscolhido& produto, Quantity quantidade) const;
    // The payment confirmed in the payment window.
    void AplicaPagamento(const PagamentoConfirmado& pagamento);
    // The customer taken over in the customer lookup.
    void TakeClient(const ChosenClient& cliente);

    bool FModoEdit = false;
    bool FImprimir = false;
    int FQtdImpressao = 0;
    QString FStatusPedidoInicial;
    QString FMsgAdicional;
    bool FNotificar = false;

    // ---- controls ----
    QFrame* pnTopo = nullptr;
    QLabel* lbTitulo = nullptr;
    QLabel* Image1 = nullptr; // "Voltar"
    QGroupBox* gbCarrinho = nullptr;
    QTableView* grdCart = nullptr;
    QLabel* imgAddItem = nullptr;
    QLabel* imgRemoveItem = nullptr;
    QGroupBox* gbCliente = nullptr;
    QRadioButton* rbEntrega = nullptr;
    QRadioButton* rbRetirada = nullptr;
    QRadioButton* rbMesa = nullptr;
    QFrame* pnInfoCliente = nullptr;
    QLabel* lbClienteSelecionado = nullptr;
    QLineEdit* edtCliente = nullptr;
    QLabel* lbTelefone = nullptr; // "Telefone" or "Identificação"
    QLineEdit* edtTelefone = nullptr;
    QComboBox* cbMesa = nullptr;
    QLabel* lbEndereco = nullptr;
    QPlainTextEdit* mmEndereco = nullptr;
    QLabel* lbBairro = nullptr;
    QComboBox* cbBairro = nullptr;
    QLabel* imgAddCliente = nullptr;
    QGroupBox* gbPagamento = nullptr;
    QLabel* lbQtdProdutos = nullptr;
    QLabel* lbSubTotal = nullptr;
    QLabel* lbDesconto = nullptr;
    QLabel* lbAcrescimo = nullptr;
    QLabel* lbTaxaEntrega = nullptr;
    QLabel* lbValorTotal = nullptr;
    QLabel* lbDescPagamento = nullptr;
    QLabel* lbValorPago = nullptr;
    QLabel* lbTroco = nullptr;
    QLabel* imgAddPagamento = nullptr;
    QGroupBox* gbStatusPedido = nullptr;
    QFrame* pnFaixaStatus = nullptr;
    QLabel* lbStatusPedido = nullptr;
    QLabel* imgModificarStatus = nullptr;
    QGroupBox* gbObservacoes = nullptr;
    QPlainTextEdit* mmObservacoes = nullptr;
    QFrame* pnBottom = nullptr;
    ActionPanel* pnSalvar = nullptr;
    QPushButton* btSalvar = nullptr;
    ActionPanel* pnSalvarImprimir = nullptr;
    QPushButton* btSalvarImprimir = nullptr;

signals:
    // The order was stored (committed) with this id.
    void pedidoSalvo(int orderId);

public slots:
    void btSalvarClick();
    void btSalvarImprimirClick();
    void rbEntregaClick();
    void rbRetiradaClick();
    void rbMesaClick();
    void cbBairroCloseUp();
    void imgAddItemClick();
    void imgAddClienteClick();
    void imgRemoveItemClick();
    void imgAddPagamentoClick();
    void imgModificarStatusClick();
    void Image1Click();

    // Leaving the form (Esc, "Voltar", the window's close button): with anything typed or changed
    // since it opened, asks "Deseja sair sem salvar o pedido?" first; an untouched form closes at
    // once. Never while a save runs.
    void reject() override;
    // Whether the order was changed since the form opened.
    bool TemAlteracoes();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The order as opened, to tell later whether anything was typed or changed.
    void MarcaComoAberto();
    // The controls, group by group, in the order Tab visits them; ligaControles wires their
    // handlers.
    void criaControles();
    QGroupBox* criaCarrinho();
    QScrollArea* criaDetalhes();
    QGroupBox* criaSaida();
    QHBoxLayout* criaTiposSaida();
    QFrame* criaClienteEscolhido();
    QGridLayout* criaCamposSaida();
    QGroupBox* criaPagamento();
    QHBoxLayout* criaStatusObservacoes();
    QFrame* criaRodape();
    void ligaControles();
    void ligaTeclas();
    // The order's delivery details, names and notes as the controls hold them.
    void ColetaControles();
    void MostraCarrinho();
    void MostraTotaisCarrinho();
    void MostraPagamento();
    void MostraStatus(const QString& status);
    void SelecionaBairro(int row);
    // The delivery type's controls and fee (the three radio handlers).
    void MostraTipoSaida();
    void Salva(bool imprimir);
    // After the customer question (when asked): the copies question, then the store.
    void ContinuaSalvando();
    void Grava();
    void DepoisDeSalvar(int orderId);

    BackgroundQueries& m_queries;
    const Sessao& m_sessao;
    Messenger* m_messenger;
    Order m_pedido;
    std::unique_ptr<MemTable> m_payment;
    std::unique_ptr<MemTable> m_district;
    std::unique_ptr<MemTable> m_cart;
    std::unique_ptr<MemTable> cdsCarrinho;
    ui::GridColumns* m_cartModel = nullptr;
    bool m_salvando = false;
    bool m_salvo = false; // the save closes the form: nothing is left to lose
    Order m_aberto;
    QString m_msgAberta;
};

// Opens the order form over the orders panel (caller), as the panel's "Novo" and "Ver" ask: the
// loads in the background with the waiting window, then the form. aoFechar runs when the form
// closes or could not open; aoSalvar after a save was stored.
struct LigacaoFormulario {
    BackgroundQueries* queries = nullptr;
    Messenger* messenger = nullptr;
    CadastroClienteNovo cadastraCliente; // the lookup's new customer
    QWidget* caller = nullptr;
    std::function<void()> aoFechar;
    std::function<void(int orderId)> aoSalvar;
    std::function<void(TfrmCadastroPedido&)> aoAbrir; // the form just before it is shown
};
void AbreNovoPedido(const LigacaoFormulario& l);
void AbrePedidoExistente(const LigacaoFormulario& l, const PanelOrder& row);

// Wires the panel's F2, F3 and double click to the order form: the form closing restarts the
// panel's refresh countdown, a save reloads the panel's list. cadastraCliente registers the
// customer lookup's new customers.
void LigaFormularioPedido(TfrmPedidos& painel, BackgroundQueries& queries, Messenger* messenger,
                          CadastroClienteNovo cadastraCliente,
                          std::function<void(TfrmCadastroPedido&)> aoAbrir = {});
