#pragma once
// The customers registry list screen: search over name, notes, phones, addresses and districts;
// the edit dialog is loaded with the customer's phones and addresses before it opens.

#include "registries/uCadastroCliente.h"
#include "registries/uCadastroLista.h"

class TfrmClientes : public registries::TfrmCadastroLista, public EntradaCadastroCliente {
    Q_OBJECT
public:
    explicit TfrmClientes(BackgroundQueries& queries, QWidget* parent = nullptr);
    ~TfrmClientes() override;

    // The shop's districts, loaded before the screen opens, for the address dialog.
    MemTable& mt_district() const { return *m_bairros; }
    // The current customer's phones and addresses, loaded when the edit dialog opens.
    MemTable& mt_client_phone() const { return *m_telefones; }
    MemTable& mt_client_address() const { return *m_enderecos; }

    // -1 while the edit dialog is open, 1 when its save succeeded, 0 when it failed.
    int FCadastroSucesso = -1;

    // EntradaCadastroCliente
    QWidget* janela() override { return this; }
    void ClienteGravado(bool sucesso) override { FCadastroSucesso = sucesso ? 1 : 0; }
    bool QuerTelefonesEnderecos() const override { return false; }
    MemTable& bairros() override { return *m_bairros; }
    MemTable& clientes() override { return tabela(); }
    MemTable& telefones() override { return *m_telefones; }
    MemTable& enderecos() override { return *m_enderecos; }

public slots:
    void btNovoClick() override;
    void btAlterarClick() override;
    void btExcluirClick() override;

protected:
    QString sqlBusca(int m, const QString& texto) const override;
    QStringList sqlExclusao(int id) const override;
    QString sqlReloadExclusao(int m) const override;
    void abreDialogo(bool edicao) override;

private:
    std::unique_ptr<MemTable> m_bairros;
    std::unique_ptr<MemTable> m_telefones;
    std::unique_ptr<MemTable> m_enderecos;
};
