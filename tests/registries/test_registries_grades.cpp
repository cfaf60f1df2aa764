// How the registry grids read: codes shown whole, and the colours of "Disponível" readable in the
// selected row.

#include "RegistryTestSupport.h"
#include "registries/CategoriesSql.h"
#include "registries/DistrictsSql.h"
#include "registries/PaymentsSql.h"
#include "registries/ProductsSql.h"
#include "registries/RegistryWidgets.h"
#include "registries/uBairros.h"
#include "registries/uCategorias.h"
#include "registries/uPagamentos.h"
#include "registries/uProdutos.h"

#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// WCAG contrast ratio of two colours.
double Contraste(const QColor& a, const QColor& b) {
    auto luz = [](const QColor& c) {
        auto canal = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * canal(c.redF()) + 0.7152 * canal(c.greenF()) + 0.0722 * canal(c.blueF());
    };
    const double la = luz(a), lb = luz(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class Grades : public ::testing::Test {
protected:
    void SetUp() override {
        b = std::make_unique<Balcao>();
        m = QString::number(b->merchantId);
        b->Sql("INSERT INTO mt_district (id, command, name, tax, active, merchant_id) VALUES (NULL, 123456789, "
               "'Centro', 5, 'Sim', " + m + "), (NULL, 2, 'Jardim', 7, 'Não', " + m + ")");
        b->Sql("INSERT INTO mt_category (id, command, name, detail, active, merchant_id) VALUES (NULL, "
               "987654321, 'Lanches', '', 'Sim', " + m + ")");
        b->Sql("INSERT INTO mt_payment (id, command, name, taxa, active, merchant_id) VALUES (NULL, 888888888, "
               "'PIX', 0, 'Sim', " + m + ")");
        b->Sql("INSERT INTO mt_product (id, command, name, detail, value, active, category_id, qtd, type_unit, "
               "merchant_id) VALUES (NULL, 999999999, 'X-Burger', '', 18.5, 'Sim', " +
               b->IdDe("mt_category", "Lanches") + ", 5, 'UN', " + m + ")");
    }
    std::unique_ptr<Balcao> b;
    QString m;
};

// The code column of a shown list is at least as wide as its widest code needs.
void CodigoInteiro(QTableView* grid, const char* tela) {
    ASSERT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "Cód.") << tela;
    EXPECT_GE(grid->columnWidth(0), static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(0)) << tela;
    EXPECT_GE(grid->columnWidth(0), grid->horizontalHeader()->sectionSizeHint(0)) << tela;
}

TEST_F(Grades, TheCodeColumnShowsNineDigitCodesWhole) {
    auto bairros = AbreTela<TfrmBairros>(*b, registries::DistrictListingSql(b->merchantId));
    CodigoInteiro(bairros->grid, "Bairros");
    auto categorias = AbreTela<TfrmCategorias>(*b, registries::CategoryListingSql(b->merchantId));
    CodigoInteiro(categorias->grid, "Categorias");
    auto pagamentos = AbreTela<TfrmPagamentos>(*b, registries::PaymentListingSql(b->merchantId));
    CodigoInteiro(pagamentos->grid, "Pagamentos");
    auto produtos = AbreTela<TfrmProdutos>(*b, registries::ProductListingSql(b->merchantId));
    CodigoInteiro(produtos->grid, "Produtos");
}

// The "Disponível" cell of the selected row, as drawn: its background against the green of "Sim"
// and the red of "Não", and the text is still drawn in that colour.
TEST_F(Grades, SimAndNaoStayReadableInTheSelectedRow) {
    auto tela = AbreTela<TfrmBairros>(*b, registries::DistrictListingSql(b->merchantId));
    QTableView* grid = tela->grid;
    const int coluna = 3;
    ASSERT_EQ(grid->model()->headerData(coluna, Qt::Horizontal).toString(), "Disponível");
    for (const char* nome : {"Centro", "Jardim"}) {
        ASSERT_TRUE(tela->tabela().locate("name", nome));
        const int linha = tela->tabela().currentRow();
        ASSERT_TRUE(grid->selectionModel()->isRowSelected(linha, QModelIndex())) << nome;
        const QColor cor = grid->model()->index(linha, coluna).data(Qt::ForegroundRole).value<QColor>();
        const QRect celula = grid->visualRect(grid->model()->index(linha, coluna));
        const QImage imagem = grid->viewport()->grab().toImage();
        const QColor fundo = imagem.pixelColor(celula.left() + 3, celula.center().y());
        int pontosDaCor = 0;
        for (int x = celula.left(); x <= celula.right(); ++x) {
            for (int y = celula.top() + 2; y < celula.bottom() - 1; ++y) {
                const QColor p = imagem.pixelColor(x, y);
                if (std::abs(p.red() - cor.red()) + std::abs(p.green() - cor.green()) +
                        std::abs(p.blue() - cor.blue()) < 60) {
                    ++pontosDaCor;
                }
            }
        }
        EXPECT_GT(pontosDaCor, 5) << nome << ": the text is drawn in its own colour";
        // Green as readable as on white paper's usual bar for text; red as readable as on white.
        EXPECT_GE(Contraste(cor, fundo), nome == std::string("Centro") ? 4.5 : 3.5)
            << nome << " on " << fundo.name().toStdString();
    }
}

} // namespace
