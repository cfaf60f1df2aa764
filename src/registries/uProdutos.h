#pragma once
// The products registry list screen: a category filter that searches at once, a search by id or
// name, and the stock column drawn red at 0 or below.

#include "registries/uCadastroLista.h"

class QComboBox;

class TfrmProdutos : public registries::TfrmCadastroLista {
    Q_OBJECT
public:
    explicit TfrmProdutos(BackgroundQueries& queries, QWidget* parent = nullptr);
    ~TfrmProdutos() override;

    // The categories of the filter and of the product dialog, loaded before the screen opens.
    MemTable& mt_category() const { return *m_categorias; }

    // Fills the filter with "Todas as categorias" and the names of mt_category() in table order and
    // selects the first entry, without searching.
    void PreencheCategorias();
    // Puts the filter on a category's name without searching.
    void SelecionaCategoria(const QString& nome);

    QComboBox* cbCategoria = nullptr;
    QLineEdit* edtBuscar = nullptr; // the search box (edtBusca of the pattern)

public slots:
    // The search: category filter and search text, as typed.
    void FiltroBuscaProduto();
    void btBuscarClick() override;

protected:
    QString sqlBusca(int m, const QString& texto) const override;
    QStringList sqlExclusao(int id) const override;
    QString sqlReloadExclusao(int m) const override;
    QString sqlStatus(int id, const QString& status) const override;
    QString sqlReloadStatus(int m, const QString& texto) const override;
    void abreDialogo(bool edicao) override;

private:
    std::unique_ptr<MemTable> m_categorias;
};
