#pragma once
// "Contas a receber": the customers' bills with their status and name filters, "Receber" (after a
// confirmation), the bill's details and the bill receipt. The SQL texts and printouts live in
// BillListSql; this window wires them to its controls.

#include "backoffice/BillsSql.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class BackgroundQueries;
class MemTable;
class ActionPanel;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;
class QueryWorker;

// The "Contas" tile: asks "bill_view", loads the shop and its open bills in a background query and
// shows the screen modally over caller (not shown on a connection error).
void AbreContas(QWidget* caller, BackgroundQueries& queries);

class TfrmContas : public QDialog {
    Q_OBJECT
public:
    explicit TfrmContas(BackgroundQueries& queries, QWidget* parent = nullptr);
    ~TfrmContas() override;

    MemTable& mt_bill_receive() const { return *m_bills; }
    // The shop that heads the bill receipt (read when the screen opens).
    void setLoja(const ShopInfo& loja) { m_loja = loja; }
    // The current bill as the receipt prints it.
    Bill ContaAtual() const;

    // The two list states.
    void ExistsDados();
    void NotExistsDados();

    // ---- controls ----
    QFrame* pnTopo = nullptr;
    QLabel* lbTitulo = nullptr;
    QLabel* Image1 = nullptr;
    QComboBox* cbSituacao = nullptr;
    QLineEdit* edtBuscar = nullptr;
    ActionPanel* pnBuscar = nullptr;
    QPushButton* btBuscar = nullptr;
    QTableView* grdContas = nullptr;
    QLabel* lbResult = nullptr; // "Nenhum registro encontrado"
    ActionPanel* pnReceber = nullptr;
    ActionPanel* pnVerDet = nullptr;
    ActionPanel* pnImprimir = nullptr;
    QPushButton* btReceber = nullptr;
    QPushButton* btVerDet = nullptr;
    QPushButton* btImprimir = nullptr;

public slots:
    void cbSituacaoChange();
    void btBuscarClick();
    void FiltroBusca();
    void btReceberClick();
    void btVerDetClick();
    void grdContasDblClick();
    void btImprimirClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Lists the bills of the chosen status (and of the customers whose name holds nome, when
    // given), after sending antes first when given (its error stops the listing); then the bill
    // billId, when still listed, is made current.
    // Lists the bills (with the customers whose name contains nome, when given) and positions the
    // list on billId; first receives that bill when receber.
    void lista(const std::optional<QString>& nome, int billId = 0, bool receber = false);

    BackgroundQueries& m_queries;
    std::unique_ptr<MemTable> m_bills;
    ShopInfo m_loja;
};
