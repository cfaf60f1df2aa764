#pragma once
// The customer edit dialog with its local phone and address lists, and what it needs from the
// window that opened it (the customers list screen or the order desk's customer lookup).

#include "registries/CustomersSql.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QString>

#include <functional>

class BackgroundQueries;
class MemTable;
class SqlReply;
class ActionPanel;
class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

// The window that opens the customer dialog (FEntrada), with the tables of its own the dialog
// works on.
class EntradaCadastroCliente {
public:
    virtual ~EntradaCadastroCliente() = default;
    virtual QWidget* janela() = 0;
    // The save's outcome, on the user-interface thread before the dialog closes: true unless the
    // save ended in a connection error. (The list screen sets FCadastroSucesso.)
    virtual void ClienteGravado(bool sucesso) = 0;
    // True for the order desk's customer lookup: after storing a new customer, his phones and
    // addresses are read back into telefones() and enderecos() for it.
    virtual bool QuerTelefonesEnderecos() const = 0;
    // The shop's districts the address dialog offers.
    virtual MemTable& bairros() = 0;
    // The customers list, read back after a save with the stored customer current.
    virtual MemTable& clientes() = 0;
    // The customer's phones and addresses: the lists a change starts from (CarregaListas), and
    // where a new customer's are read back when QuerTelefonesEnderecos().
    virtual MemTable& telefones() = 0;
    virtual MemTable& enderecos() = 0;
};

namespace registries {
// A read-only table model over one of the dialog's local lists.
class ModeloLista : public QAbstractTableModel {
    Q_OBJECT
public:
    ModeloLista(QStringList titulos, std::function<int()> linhas, std::function<QString(int, int)> texto,
                QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void recarrega();

private:
    QStringList m_titulos;
    std::function<int()> m_linhas;
    std::function<QString(int, int)> m_texto;
};
} // namespace registries

class TfrmCadastroCliente : public QDialog {
    Q_OBJECT
public:
    TfrmCadastroCliente(BackgroundQueries& queries, EntradaCadastroCliente& entrada,
                        QWidget* parent = nullptr);

    // The window that opened the dialog.
    EntradaCadastroCliente* FEntrada = nullptr;
    // false: a new customer; true: the customer FClienteID (the list's current row).
    bool FModoEdit = false;
    int FClienteID = 0;
    bool FTelefoneEdit = false;
    bool FEnderecoEdit = false;

    // The local lists (cdsTelefone, cdsEndereco) with their removed ids (FDeletePhone,
    // FDeleteAddress).
    registries::PhoneList cdsTelefone;
    registries::AddressList cdsEndereco;
    const QList<int>& FDeletePhone() const { return cdsTelefone.removedIds(); }
    const QList<int>& FDeleteAddress() const { return cdsEndereco.removedIds(); }

    // Fills the lists from FEntrada's telefones() and enderecos(), in the order read.
    void CarregaListas();
    // Shows the lists' changes in their grids.
    void AtualizaGrades();

    BackgroundQueries& queries() const { return m_queries; }

    QFrame* pnTopo = nullptr;
    QLabel* lbTitulo = nullptr;
    QLabel* imgVoltar = nullptr;
    QLineEdit* edtNome = nullptr;
    QPlainTextEdit* mmPreferencias = nullptr;
    QTableView* grdCart = nullptr;
    QLabel* imgAddItem = nullptr;
    QLabel* imgEditTelefone = nullptr;
    QLabel* imgRemoveItem = nullptr;
    QTableView* DBGrid1 = nullptr;
    QLabel* imgAddEndereco = nullptr;
    QLabel* imgEdtEndereco = nullptr;
    QLabel* imgDelEndereco = nullptr;
    ActionPanel* pnSalvar = nullptr;
    QPushButton* btSalvar = nullptr;
    ActionPanel* pnCancelar = nullptr;
    QPushButton* btCancelar = nullptr;

public slots:
    void btSalvarClick();
    void imgAddItemClick();
    void imgEditTelefoneClick();
    void imgRemoveItemClick();
    void imgAddEnderecoClick();
    void imgEdtEnderecoClick();
    void imgDelEnderecoClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Salvar();
    void Atualizar();
    // Salvar and Atualizar: the customer stored in one transaction, then the list read back.
    void grava();
    // After a save: closes on success; on an error tells it and stays open with what was typed.
    void concluiGravacao(const SqlReply& reply);
    // Removes lista's current line after the operator confirms pergunta; marks the list changed.
    template <typename Linha>
    void removeAtual(registries::LocalRowList<Linha>& lista, bool& alterada, const QString& pergunta);

    BackgroundQueries& m_queries;
    registries::ModeloLista* m_modeloTelefone = nullptr;
    registries::ModeloLista* m_modeloEndereco = nullptr;
};

// What the customer dialog's phone and address dialogs share: the action Adicionar (F9), the mode
// and the store of the typed line into the customer's local list.
class TfrmItemCliente : public QDialog {
public:
    // false adds a line; true changes the list's current one.
    bool FModoEdit = false;

    ActionPanel* pnAdicionar = nullptr;
    QLabel* imgAdicionar = nullptr;
    QLabel* lbAdicionar = nullptr;
    QPushButton* btAdicionar = nullptr;

    virtual void btAdicionarClick() = 0;

protected:
    TfrmItemCliente(TfrmCadastroCliente& cliente, const QString& caption);
    // Puts the action " Adicionar (F9)" centred at the end of layout; a click or F9 runs
    // btAdicionarClick.
    void criaAdicionar(QBoxLayout* layout);
    // Adds linha to lista, or changes its current line in FModoEdit; marks the list changed and
    // shows it in the customer dialog. A failure is told with erro. Closes the dialog.
    template <typename Linha>
    void grava(registries::LocalRowList<Linha>& lista, const Linha& linha, bool& alterada,
               const QString& erro) {
        concluiGravacao([&] { FModoEdit ? lista.replace(linha) : lista.add(linha); }, alterada, erro);
    }

    TfrmCadastroCliente& m_cliente;

private:
    void concluiGravacao(const std::function<void()>& aplica, bool& alterada, const QString& erro);
};
