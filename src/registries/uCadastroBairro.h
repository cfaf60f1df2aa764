#pragma once
// The district edit dialog: code, name, delivery fee and availability.

#include "registries/uCadastroRegistro.h"

class TfrmCadastroBairro : public registries::TfrmCadastroRegistro {
    Q_OBJECT
public:
    explicit TfrmCadastroBairro(registries::TfrmCadastroLista& lista);

    // The district being changed; 0 for a new one; after an insert, the id the server gave it.
    int FBairroID = 0;

    QLineEdit* edtTaxa = nullptr;

public slots:
    void btSalvarClick() override;

private:
    void Salvar();
    void Atualizar();
};
