#pragma once
// The phone dialog of the customer dialog: one mobile number, typed into its mask.

#include "registries/uCadastroCliente.h"

class QLineEdit;

class TfrmCadastroClienteTelefone : public TfrmItemCliente {
    Q_OBJECT
public:
    explicit TfrmCadastroClienteTelefone(TfrmCadastroCliente& cliente);

    QLineEdit* edtTelefone = nullptr;

public slots:
    void btAdicionarClick() override;

protected:
    void showEvent(QShowEvent* event) override;
};
