#pragma once
// The category edit dialog: code, name, status and details.

#include "registries/uCadastroRegistro.h"

class QPlainTextEdit;

class TfrmCadastroCategoria : public registries::TfrmCadastroRegistro {
    Q_OBJECT
public:
    explicit TfrmCadastroCategoria(registries::TfrmCadastroLista& lista);

    // The category being changed; 0 for a new one; after an insert, the id the server gave it.
    int FCategoriaID = 0;

    QPlainTextEdit* mmDetalhes = nullptr;

public slots:
    void btSalvarClick() override;

private:
    void Salvar();
    void Atualizar();
};
