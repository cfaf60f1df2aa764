#pragma once
// The categories registry list screen. Deleting a category deletes its products.

#include "registries/uCadastroLista.h"

class TfrmCategorias : public registries::TfrmCadastroLista {
    Q_OBJECT
public:
    explicit TfrmCategorias(BackgroundQueries& queries, QWidget* parent = nullptr);

protected:
    QString sqlBusca(int m, const QString& texto) const override;
    QStringList sqlExclusao(int id) const override;
    QString sqlStatus(int id, const QString& status) const override;
    void abreDialogo(bool edicao) override;
};
