#pragma once
// The order form's customer lookup "Procurar clientes": finds a customer by any of their data,
// shows their phones and addresses, and takes the chosen customer, address and phone over into the
// order; "Criar um novo registro" creates a customer through the customer dialog and takes them over
// at once. Its rows live in tables of its own.

#include "orderdesk/ConsultaClienteSql.h"

#include <QDialog>

#include <functional>
#include <memory>

class BackgroundQueries;
class MemTable;
class QWidget;

// The registration of a new customer the lookup's "Criar um novo registro" opens over janela (the
// customers registry's, handed in by the program that builds the desk). Once the customer is
// stored, aoGravado gets his id, the customers list with him current, his addresses and his phones;
// it is not called when nothing was stored.
using ClienteNovoDaConsulta = std::function<void(int clientId, const MemTable& clientes,
                                                 const MemTable& enderecos, const MemTable& telefones)>;
using CadastroClienteNovo = std::function<void(QWidget* janela, ClienteNovoDaConsulta aoGravado)>;
class ActionPanel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

class TfrmConsultaCliente : public QDialog {
    Q_OBJECT
public:
    TfrmConsultaCliente(BackgroundQueries& queries, QWidget* parent = nullptr);
    ~TfrmConsultaCliente() override;

    // Called on the user-interface thread when the operator takes a customer over (the window
    // then closes).
    std::function<void(const ChosenClient&)> aoTomar;

    // What "Criar um novo registro" opens; without it the shortcut does nothing.
    CadastroClienteNovo cadastraNovo;
    // The customer whose addresses and phones are loaded.
    int ultimoConsultado() const { return FUltimoConsultado; }

    // The lookup's own tables: the customers found, and the current customer's addresses and phones.
    MemTable& mt_client() const { return *m_client; }
    MemTable& mt_client_address() const { return *m_address; }
    MemTable& mt_client_phone() const { return *m_phone; }

    void ExistsDados();
    void NotExistsDados();
    // Loads the current customer's addresses and phones unless they are the loaded ones.
    void MaisInfoCliente();

    QLineEdit* edtBusca = nullptr;
    ActionPanel* pnBuscar = nullptr;
    QLabel* imgBuscar = nullptr;
    QLabel* lbBuscar = nullptr;
    QPushButton* btBuscar = nullptr;
    QTableView* grdListaClientes = nullptr;
    QTableView* grdTelefone = nullptr;
    QTableView* grdEndereco = nullptr;
    QLabel* lbResult = nullptr;
    QLabel* lbAtalhoCliente = nullptr;
    ActionPanel* pnAdicionar = nullptr;
    QLabel* imgAdicionar = nullptr;
    QLabel* lbAdicionar = nullptr;
    QPushButton* btAdicionar = nullptr;
    QLabel* imgVoltar = nullptr;

public slots:
    void btBuscarClick();
    void btAdicionarClick();
    void lbAtalhoClienteClick();
    void imgVoltarClick();
    void grdListaClientesCellClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    // Empties the phones and addresses shown (a failed or empty search): the next selection loads
    // them again.
    void limpaDetalhes();
    // Takes over c: aoTomar, then closes.
    void toma(const ChosenClient& c);

    BackgroundQueries& m_queries;
    std::unique_ptr<MemTable> m_client;
    std::unique_ptr<MemTable> m_address;
    std::unique_ptr<MemTable> m_phone;
    int FUltimoConsultado = 0;
};

// Opens the lookup from the order form (F6): loads every customer and the first one's addresses and
// phones in the background (waiting window, formPedido disabled), then shows the lookup modally
// over formPedido without a nested event loop; "Ocorreu um erro de conexão!" and no lookup on a
// failure. aoTomar runs on the user-interface thread when the operator takes a customer over;
// cadastraNovo registers a new customer for "Criar um novo registro", who is then taken over.
void AbreConsultaCliente(BackgroundQueries& queries, QWidget* formPedido,
                         std::function<void(const ChosenClient&)> aoTomar, CadastroClienteNovo cadastraNovo);
