#pragma once
// "Consulta de Produtos": the product list of the order form. Opens on the shop's active products,
// searches by code, category or name, and hands the product picked to the quantity window. Its
// rows live in a table of its own.

#include "orderdesk/uPerguntaQtd.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class BackgroundQueries;
class MemTable;
class ActionPanel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace ui {
class GridColumns;
}

class TfrmListaProdutos : public QDialog {
    Q_OBJECT
public:
    using Confere = std::function<std::optional<QString>(const ProdutoEscolhido&, Quantity)>;
    using Adiciona = std::function<void(const ProdutoEscolhido&, Quantity)>;

    // blockNegativeStock: the shop's setting block_negative_stock is "s".
    TfrmListaProdutos(BackgroundQueries& queries, bool blockNegativeStock, Confere confere, Adiciona adiciona,
                      QWidget* parent = nullptr);
    ~TfrmListaProdutos() override;

    MemTable& mt_product() const { return *m_product; }

    void ExistsDados();
    void NotExistsDados();

    QLineEdit* edtBusca = nullptr;
    ActionPanel* pnBuscar = nullptr;
    QPushButton* btBuscar = nullptr;
    QTableView* grdListaProdutos = nullptr;
    ActionPanel* pnAdicionar = nullptr;
    QPushButton* btAdicionar = nullptr;
    QLabel* lbResult = nullptr;
    QLabel* imgVoltar = nullptr;

public slots:
    void btBuscarClick();
    void btAdicionarClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    BackgroundQueries& m_queries;
    bool m_block;
    Confere m_confere;
    Adiciona m_adiciona;
    std::unique_ptr<MemTable> m_product;
    ui::GridColumns* m_model = nullptr;
};

// Opens the product list over the order form: the opening load in the background (the form
// disabled, the waiting window shown), "Problema na conexão" on a failure.
void AbreListaProdutos(BackgroundQueries& queries, QWidget* formPedido, bool blockNegativeStock,
                       TfrmListaProdutos::Confere confere, TfrmListaProdutos::Adiciona adiciona);
