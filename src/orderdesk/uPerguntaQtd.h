#pragma once
// "Quantidade": the quantity of the product picked in the product list. Products sold by the unit
// ("UN") take whole numbers; the others three decimals, shaped as they are typed (1, 5, 0, 0 gives
// 1,500). The quantity is checked here - greater than zero, and within the stock when the shop
// blocks negative stock, counting what the cart already holds of the product - and handed to the
// order form.

#include "orders/Money.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class ActionPanel;
class QLabel;
class QLineEdit;
class QPushButton;

// The product picked, as the list shows it.
struct ProdutoEscolhido {
    int id = 0;
    QString name;
    Money value;
    Quantity stock;
    QString typeUnit;
    bool porUnidade() const { return typeUnit == QLatin1String("UN"); }
};

class TfrmPerguntaQtd : public QDialog {
    Q_OBJECT
public:
    // confere: the stock check of the order form (a refusal message, or nothing); adiciona: puts the
    // line in the cart. The window closes (accepted) once the line is in.
    TfrmPerguntaQtd(const ProdutoEscolhido& produto,
                    std::function<std::optional<QString>(const ProdutoEscolhido&, Quantity)> confere,
                    std::function<void(const ProdutoEscolhido&, Quantity)> adiciona, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr; // "Quantidade"
    QLineEdit* edtQtd = nullptr;
    ActionPanel* pnAdicionar = nullptr;
    QLabel* imgAdicionar = nullptr;
    QLabel* lbAdicionar = nullptr;
    QPushButton* btnAdicionar = nullptr;

public slots:
    void btnAdicionarClick();
    void edtQtdChange();

protected:
    void showEvent(QShowEvent* event) override;

private:
    ProdutoEscolhido m_produto;
    std::function<std::optional<QString>(const ProdutoEscolhido&, Quantity)> m_confere;
    std::function<void(const ProdutoEscolhido&, Quantity)> m_adiciona;
};
