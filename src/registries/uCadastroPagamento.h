#pragma once
// The payment method edit dialog: code, name, availability and the Pix mark (the fee box is kept
// hidden).

#include "registries/uCadastroRegistro.h"

class QCheckBox;
class QLabel;

class TfrmCadastroPagamento : public registries::TfrmCadastroRegistro {
    Q_OBJECT
public:
    explicit TfrmCadastroPagamento(registries::TfrmCadastroLista& lista);

    // The method being changed; 0 for a new one; after an insert, the id the server gave it.
    int FPagamentoID = 0;

    QLineEdit* edtTaxa = nullptr; // hidden, with its label
    QWidget* lbTaxa = nullptr;
    QCheckBox* cbPix = nullptr; // "Pix": paid with the order's Pix code

public slots:
    void btSalvarClick() override;

private:
    void Salvar();
    void Atualizar();
    QString PixMark() const; // "s" when cbPix is ticked, else "n"
};
