/*
 * Declares the districts' version of the shared registry list: the base class runs the list, and
 * these overrides supply its SQL and open the edit dialog.
 */
#pragma once
// The districts registry list screen.

#include "registries/uCadastroLista.h"

class TfrmBairros : public registries::TfrmCadastroLista {
    Q_OBJECT
public:
    explicit TfrmBairros(BackgroundQueries& queries, QWidget* parent = nullptr);

protected:
    QString sqlBusca(int m, const QString& texto) const override;
    QStringList sqlExclusao(int id) const override;
    QString sqlStatus(int id, const QString& status) const override;
    QString sqlReloadStatus(int m, const QString& texto) const override;
    void abreDialogo(bool edicao) override;
};
