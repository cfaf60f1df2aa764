#pragma once
// "Detalhes da conta": the orders of one bill (oldest first), the lines of one order ("Ver
// carrinho"), and the printout of every line of the bill.

#include "backoffice/BillsSql.h"

#include <QDialog>

#include <memory>

class BackgroundQueries;
class MemTable;
class ActionPanel;
class QFrame;
class QLabel;
class QPushButton;
class QTableView;

class TfrmContasDetalhes : public QDialog {
    Q_OBJECT
public:
    TfrmContasDetalhes(BackgroundQueries& queries, const Bill& conta, QWidget* parent = nullptr);
    ~TfrmContasDetalhes() override;

    // 1 while an order's lines are shown, 0 on the order list.
    int Tag() const { return m_tag; }
    const Bill& conta() const { return m_conta; }
    MemTable& mt_list_order_bill() const { return *m_orders; }
    MemTable& mt_cart() const { return *m_cart; }

    void ExistsDados();
    void NotExistsDados() {}

    // ---- controls ----
    QFrame* pnTopo = nullptr;
    QLabel* lbTitulo = nullptr;
    QLabel* Image1 = nullptr;
    QTableView* grdListaPedidos = nullptr;
    QTableView* grdCarrinho = nullptr;
    ActionPanel* pnVerCarrinho = nullptr;
    ActionPanel* pnImprimir = nullptr;
    QPushButton* btVerCarrinho = nullptr;
    QPushButton* btImprimir = nullptr;

public slots:
    void btVerCarrinhoClick();
    void btImprimirClick();
    void Image1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    BackgroundQueries& m_queries;
    Bill m_conta;
    std::unique_ptr<MemTable> m_orders;
    std::unique_ptr<MemTable> m_cart;
    int m_tag = 0;
};
