#pragma once
// The address dialog of the customer dialog: the address text and its district.

#include "registries/uCadastroCliente.h"

class QComboBox;
class QPlainTextEdit;

class TfrmCadastroEndereco : public TfrmItemCliente {
    Q_OBJECT
public:
    explicit TfrmCadastroEndereco(TfrmCadastroCliente& cliente);

    // Puts the district box on the district with this id (0: nothing chosen).
    void SelecionaBairro(int id);

    QPlainTextEdit* mmEndereco = nullptr;
    QComboBox* cbBairro = nullptr;

public slots:
    void btAdicionarClick() override;
};
