#pragma once
// The payment method edit dialog: code, name and availability (the fee box is kept hidden).

#include "registries/uCadastroRegistro.h"

class QLabel;

class TfrmCadastroPagamento : public registries::TfrmCadastroRegistro {
    Q_OBJECT
public:
    explicit TfrmCadastroPagamento(registries::TfrmCadastroLista& lista);

    // The method being changed; 0 for a new one; after an insert, the id the server gave it.
    int FPagamentoID = 0;

    QLineEdit* edtTaxa = nullptr; // hidden, with its label
    QWidget* lbTaxa = nullptr;

public slots:
    void btSalvarClick() override;

private:
    void Salvar();
    void Atualizar();
};
