#pragma once
// The customers registry list screen: search over name, notes, phones, addresses and districts;
// the edit dialog is loaded with the customer's phones and addresses before it opens.

#include "registries/uCadastroCliente.h"
#include "registries/uCadastroLista.h"

class TfrmClientes : public registries::TfrmCadastroLista, public EntradaCadastroCliente {
    Q_OBJECT
public:
    explicit TfrmClientes(BackgroundQueries& queries, QWidget* parent = nullptr);

    // -1 while the edit dialog is open, 1 when its save succeeded, 0 when it failed.
    int FCadastroSucesso = -1;

    // EntradaCadastroCliente
    QWidget* janela() override { return this; }
    void ClienteGravado(bool sucesso) override { FCadastroSucesso = sucesso ? 1 : 0; }
    bool QuerTelefonesEnderecos() const override { return false; }

public slots:
    void btNovoClick() override;
    void btAlterarClick() override;
    void btExcluirClick() override;

protected:
    QString sqlBusca(int m, const QString& texto) const override;
    QStringList sqlExclusao(int id) const override;
    QString sqlReloadExclusao(int m) const override;
    void abreDialogo(bool edicao) override;
};
