#pragma once
// The payment methods registry list screen. The built-in methods 1 and 2 cannot be deleted.

#include "registries/uCadastroLista.h"

class TfrmPagamentos : public registries::TfrmCadastroLista {
    Q_OBJECT
public:
    explicit TfrmPagamentos(BackgroundQueries& queries, QWidget* parent = nullptr);

protected:
    QString sqlBusca(int m, const QString& texto) const override;
    QStringList sqlExclusao(int id) const override;
    QString sqlStatus(int id, const QString& status) const override;
    void abreDialogo(bool edicao) override;
    bool podeExcluir() override;
};
