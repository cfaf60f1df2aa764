#pragma once
// The product edit dialog: code, name, category, price, quantity by unit type, status, details.

#include "registries/ProductsSql.h"
#include "registries/uCadastroRegistro.h"
#include "registries/uProdutos.h"

class QPlainTextEdit;
class QRadioButton;

class TfrmCadastroProduto : public registries::TfrmCadastroRegistro {
    Q_OBJECT
public:
    // Offers the categories of the products screen that opens it.
    explicit TfrmCadastroProduto(TfrmProdutos& lista);

    // The product being changed; 0 for a new one; after an insert, the id the server gave it.
    int FProductID = 0;
    double FValor = 0; // the price read from the price box
    double FQtd = 0;   // the quantity read from the quantity box

    // Puts the category box on the category with this id (0: nothing chosen).
    void SelecionaCategoria(int id);
    // The chosen category's id (0 when none) and name.
    int categoriaId() const;
    QString categoriaNome() const;
    // Reads the price and quantity boxes into FValor and FQtd and rewrites both.
    void LeCaixas();
    // Chooses the radio button of a stored unit type; a type none of them offers chooses none and
    // is stored again as it was unless the operator chooses one.
    void SelecionaTipo(const QString& tipo);

    QComboBox* cbCategoria = nullptr;
    QLineEdit* edtValor = nullptr;
    QLineEdit* edtQtd = nullptr;
    QRadioButton* rbUn = nullptr;
    QRadioButton* rbKg = nullptr;
    QRadioButton* rbLt = nullptr;
    QPlainTextEdit* mmDetalhes = nullptr;

public slots:
    void btSalvarClick() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Salvar();
    void Atualizar();
    registries::ProductData dados() const;

    QString m_tipoGravado; // the unit the product was stored with
    TfrmProdutos& m_produtos;
};
