// What the products add to the registry pattern: the category filter, price and quantity entry by
// unit type, the order of the checks, and the stock colour.

#include "RegistryTestSupport.h"
#include "registries/ProductsSql.h"
#include "registries/Registries.h"
#include "registries/uCadastroProduto.h"
#include "registries/uProdutos.h"

#include "ui/ActionPanel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// SetUp adds no categories or products, because two tests need to start without them. The others
// call Catalogo, and must do so before Abre, which loads both tables once as it builds the screen.
class Produtos : public ::testing::Test {
protected:
    void SetUp() override {
        b = std::make_unique<Balcao>();
        m = QString::number(b->merchantId);
    }
    void Catalogo() {
        b->Sql("INSERT INTO mt_category (id, command, name, detail, active, merchant_id) VALUES "
               "(NULL, 1, 'Lanches', '', 'Sim', " +
               m + "), (NULL, 2, 'Bebidas', '', 'Sim', " + m + ")");
        // The categories were inserted with a NULL id, so their ids are read back here before the
        // product rows can refer to them.
        lanches = b->IdDe("mt_category", "Lanches");
        bebidas = b->IdDe("mt_category", "Bebidas");
        // Each row serves a check. Açaí has "12" in its code 120 but not in its name, for the
        // search test. Suco has stock 0 and is inactive, for the colours. Guaraná has the unit
        // 'XX', which matches none of the unit buttons.
        b->Sql(
            "INSERT INTO mt_product (id, command, name, detail, value, active, category_id, qtd, type_unit, "
            "merchant_id) VALUES (NULL, 1, 'X-Burger', '', 18.5, 'Sim', " +
            lanches + ", 5, 'UN', " + m + "), (NULL, 120, 'Açaí', '', 12, 'Sim', " + lanches +
            ", 1.5, 'KG', " + m + "), (NULL, 3, 'Suco 12 frutas', '', 9, 'Não', " + bebidas + ", 0, 'LT', " +
            m + "), (NULL, 4, 'Guaraná', '', 6, 'Sim', " + bebidas + ", 2, 'XX', " + m + ")");
    }
    // Opens the screen through the tile; fn drives it while it is shown.
    void PelaTile(std::function<void(TfrmProdutos*)> fn, Roteiro& r) {
        // The step keeps its own copy of fn, so it does not depend on the parameter of PelaTile
        // still existing when it runs. What fn itself captures by reference must live until the
        // script has finished.
        r.janela<TfrmProdutos>([fn](TfrmProdutos* tela) {
            fn(tela);
            tela->close();
        });
        openProducts(nullptr, *b->queries);
    }
    // Builds the screen directly and repeats the loading by hand: both tables are filled first,
    // then PreencheCategorias and ExistsDados run on the loaded data, and only then is the screen
    // shown. As lista points into the screen, the caller has to hold on to the returned pointer.
    std::unique_ptr<TfrmProdutos> Abre() {
        auto tela = std::make_unique<TfrmProdutos>(*b->queries);
        b->Carrega(tela->mt_category(), registries::ProductCategoriesSql(b->merchantId));
        b->Carrega(tela->tabela(), registries::ProductListingSql(b->merchantId));
        lista = &tela->tabela();
        tela->PreencheCategorias();
        tela->ExistsDados();
        tela->show();
        return tela;
    }
    // Sorted, so that the tests compare which products are listed and do not depend on the order
    // of the listing.
    QStringList Nomes() const {
        QStringList n = ValoresDe(*lista, "name");
        n.sort();
        return n;
    }
    // Finds the product by name, so a name must be unique within a test. It is put into the SQL as
    // it stands and must not contain an apostrophe. A deleted product reads as an empty string.
    QString Servidor(const QString& nome, const char* coluna) {
        return b->Valor("SELECT * FROM mt_product WHERE name = '" + nome + "' AND merchant_id = " + m,
                        coluna);
    }
    std::unique_ptr<Balcao> b;
    MemTable* lista = nullptr; // the table of the screen Abre opened
    QString m, lanches, bebidas;
};

TEST_F(Produtos, WithoutCategoriesTheScreenDoesNotOpen) {
    Roteiro r;
    // Only the message is scripted and no window step follows, since the product screen is not
    // expected at all.
    r.mensagem("Nenhuma categoria cadastrada");
    openProducts(nullptr, *b->queries);
    ASSERT_TRUE(r.espera());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
}

TEST_F(Produtos, CategoriesWithoutProductsOpenWithTheFilterFilledAndNoGrid) {
    // The category is inactive on purpose: the filter is expected to offer "Doces" all the same.
    b->Sql("INSERT INTO mt_category (id, command, name, detail, active, merchant_id) VALUES (NULL, 1, "
           "'Doces', '', "
           "'Não', " +
           m + ")");
    Roteiro r;
    QStringList filtro;
    bool vazio = false;
    PelaTile(
        [&](TfrmProdutos* tela) {
            for (int i = 0; i < tela->cbCategoria->count(); ++i) {
                filtro << tela->cbCategoria->itemText(i);
            }
            // Worked out while the screen is open, because isVisible() would be false for every
            // widget after it closes.
            vazio = tela->lbResult->isVisible() && !tela->grid->isVisible() &&
                    tela->lbResult->text() == "Nenhum registro encontrado";
        },
        r);
    ASSERT_TRUE(r.espera());
    EXPECT_EQ(filtro, (QStringList{"Todas as categorias", "Doces"}));
    EXPECT_TRUE(vazio);
}

TEST_F(Produtos, TheFilterSearchesAtOnceAndTheSearchLooksAtIdAndName) {
    Catalogo();
    auto tela = Abre();
    EXPECT_EQ(Nomes().size(), 4);
    // Choosing an entry is enough to start the search; no button or key is pressed. The result may
    // be read only after Ocioso() has returned true.
    tela->cbCategoria->setCurrentText("Bebidas");
    ASSERT_TRUE(b->Ocioso());
    EXPECT_EQ(Nomes(), (QStringList{"Guaraná", "Suco 12 frutas"}));
    // Index 0 is the entry for all categories, so the four products of Catalogo come back.
    tela->cbCategoria->setCurrentIndex(0);
    ASSERT_TRUE(b->Ocioso());
    EXPECT_EQ(Nomes().size(), 4);

    // "12" is in a name and (maybe) an id, never looked for in the code 120.
    QTest::keyClicks(tela->edtBuscar, "12");
    QTest::keyClick(tela->edtBuscar, Qt::Key_Return);
    ASSERT_TRUE(b->Ocioso());
    for (int r = 0; r < lista->recordCount(); ++r) {
        const auto& t = *lista;
        // Ids are given out by the database and may contain "12" by chance, so a row is accepted
        // on either its name or its id.
        EXPECT_TRUE(t.asString(r, "name").contains("12") || t.asString(r, "id").contains("12"))
            << t.asString(r, "name").toStdString();
    }
    EXPECT_TRUE(Nomes().contains("Suco 12 frutas"));
    EXPECT_FALSE(Nomes().contains("Açaí") && !lista->asString(0, "id").contains("12"));

    // Stock at 0 or below is red; availability green or red.
    ASSERT_TRUE(lista->locate("name", "Suco 12 frutas"));
    const int row = lista->currentRow();
    // Suco sits right on the limit with stock 0 and is also inactive, so both its quantity in
    // column 5 and its availability in column 6 must be red.
    EXPECT_EQ(tela->grid->model()->index(row, 5).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(tela->grid->model()->index(row, 6).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(tela->grid->model()->headerData(5, Qt::Horizontal).toString(), "Qtde.");
}

TEST_F(Produtos, ChecksComeInOrderAndPriceAndWeightAreTypedFromTheRight) {
    Catalogo();
    auto tela = Abre();
    // The filter starts on Bebidas while the product is saved under Lanches, so the checks at the
    // end can tell that the filter really moved.
    tela->cbCategoria->setCurrentText("Bebidas");
    ASSERT_TRUE(b->Ocioso());
    Roteiro r;
    QString precoVisto, pesoVisto, unidadesVistas;
    // Each step repairs only the field the last message named, so the next save has to stop at the
    // next check: name, then category, then price. The dialog must keep what was entered before,
    // as no step fills a field again.
    r.janela<TfrmCadastroProduto>([&](TfrmCadastroProduto* d) {
        EXPECT_EQ(d->windowTitle(), "Cadastro de Produto");
        EXPECT_EQ(d->lbTitulo->text(), "Novo produto");
        EXPECT_TRUE(d->rbUn->isChecked());
        // No category is chosen in advance, even with the filter on Bebidas. The category check
        // below needs this, as a preselected one would satisfy it.
        EXPECT_EQ(d->cbCategoria->currentIndex(), -1);
        d->btSalvar->click();
    });
    r.mensagem("Informe o NOME do produto!");
    r.janela<TfrmCadastroProduto>([&](TfrmCadastroProduto* d) {
        d->edtNome->insert("Pão de queijo");
        d->btSalvar->click();
    });
    r.mensagem("Informe a CATEGORIA do produto!");
    r.janela<TfrmCadastroProduto>([&](TfrmCadastroProduto* d) {
        d->cbCategoria->setCurrentText("Lanches");
        d->btSalvar->click();
    });
    r.mensagem("Informe o VALOR do produto!");
    r.janela<TfrmCadastroProduto>([&](TfrmCadastroProduto* d) {
        d->edtValor->setFocus();
        // Moves the cursor to the end without selecting anything, so the typed digits are added on
        // the right and do not replace a selection.
        d->edtValor->end(false);
        // The letter is dropped and the digits 1, 2, 5, 0 fill up from the right with two
        // decimals, giving "12,50".
        QTest::keyClicks(d->edtValor, "1a250");
        precoVisto = d->edtValor->text();
        d->rbKg->setChecked(true);
        d->edtQtd->setFocus();
        d->edtQtd->end(false);
        // Under KG three decimals are kept, so 1500 reads as "1,500".
        QTest::keyClicks(d->edtQtd, "1500");
        pesoVisto = d->edtQtd->text();
        // Changing the unit keeps the digits and reads them anew: "1,500" kilograms becomes 1500
        // units, and going back to KG makes it 1,500 again. The stored quantity must therefore be
        // 1.5.
        d->rbUn->setChecked(true);
        unidadesVistas = d->edtQtd->text();
        d->rbKg->setChecked(true);
        d->btSalvar->click();
    });
    r.mensagem("Registro salvo");
    tela->btNovo->click();
    ASSERT_TRUE(r.espera());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    EXPECT_EQ(precoVisto, "12,50");
    EXPECT_EQ(pesoVisto, "1,500");
    EXPECT_EQ(unidadesVistas, "1500");
    EXPECT_EQ(Servidor("Pão de queijo", "value"), "12.50");
    EXPECT_EQ(Servidor("Pão de queijo", "qtd").toDouble(), 1.5); // back under KG, "1500" reads as 1,500
    EXPECT_EQ(Servidor("Pão de queijo", "type_unit"), "KG");
    // The code box was never touched, and an untouched code is stored as 0.
    EXPECT_EQ(Servidor("Pão de queijo", "command"), "0");
    // The filter moved to the saved product's category, whose products are listed with it selected.
    EXPECT_EQ(tela->cbCategoria->currentText(), "Lanches");
    // The saved product is expected to be the current row of the reloaded list.
    EXPECT_EQ(lista->asString("name"), "Pão de queijo");
    for (int i = 0; i < lista->recordCount(); ++i) {
        EXPECT_EQ(lista->asString(i, "category_name"), "Lanches");
    }
}

TEST_F(Produtos, WeightTypedUnderKgIsStoredInKilograms) {
    Catalogo();
    auto tela = Abre();
    Roteiro r;
    r.janela<TfrmCadastroProduto>([&](TfrmCadastroProduto* d) {
        d->edtNome->insert("Queijo");
        d->cbCategoria->setCurrentText("Lanches");
        // Set in one go instead of typed, the price is still read with its last two digits as
        // cents, so "3000" is stored as 30.00.
        d->edtValor->setText("3000");
        d->rbKg->setChecked(true);
        d->edtQtd->setFocus();
        d->edtQtd->end(false);
        QTest::keyClicks(d->edtQtd, "1500");
        d->btSalvar->click();
    });
    r.mensagem("Registro salvo");
    tela->btNovo->click();
    ASSERT_TRUE(r.espera());
    EXPECT_EQ(Servidor("Queijo", "qtd").toDouble(), 1.5);
    EXPECT_EQ(Servidor("Queijo", "value"), "30.00");
}

struct Abertura {
    const char* name;
    // Must be the name of a product that Catalogo inserts, since the test locates it in the list.
    const char* produto;
    const char* qtd;
    // The unit button expected to be checked, or "none" when the stored unit matches no button.
    const char* radio;
};
void PrintTo(const Abertura& c, std::ostream* os) {
    *os << c.name;
}
class ProdutosAbertura : public Produtos, public ::testing::WithParamInterface<Abertura> {};

TEST_P(ProdutosAbertura, StoredProductOpensWithItsUnitAndQuantity) {
    const Abertura& c = GetParam();
    Catalogo();
    auto tela = Abre();
    ASSERT_TRUE(lista->locate("name", QString::fromUtf8(c.produto)));
    Roteiro r;
    QString qtd, radio, titulo, categoria;
    r.janela<TfrmCadastroProduto>([&](TfrmCadastroProduto* d) {
        // Everything is copied to local strings because this step ends by cancelling the dialog,
        // and the checks come after that.
        qtd = d->edtQtd->text();
        radio = d->rbUn->isChecked()   ? "UN"
                : d->rbKg->isChecked() ? "KG"
                : d->rbLt->isChecked() ? "LT"
                                       : "none";
        titulo = d->lbTitulo->text();
        categoria = d->cbCategoria->currentText();
        d->btCancelar->click();
    });
    tela->btAlterar->click();
    ASSERT_TRUE(r.espera());
    EXPECT_EQ(qtd, QString::fromUtf8(c.qtd));
    EXPECT_EQ(radio, QString::fromUtf8(c.radio));
    EXPECT_EQ(titulo, "Detalhes do produto");
    // Cancelling leaves the current row where it was, so the list still gives the category of the
    // product that was opened.
    EXPECT_EQ(categoria, lista->asString("category_name"));
}

// Units show without decimals, so 5 stays "5", while 1.5 kilograms shows as "1,500". A unit
// without a button is shown with three decimals as well: 2 becomes "2,000".
INSTANTIATE_TEST_SUITE_P(Tipos, ProdutosAbertura,
                         ::testing::Values(Abertura{"units", "X-Burger", "5", "UN"},
                                           Abertura{"kilograms", "Açaí", "1,500", "KG"},
                                           Abertura{"other_type_opens_with_no_unit_chosen", "Guaraná",
                                                    "2,000", "none"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Produtos, UnitsAreTypedAsDigitsAndShownWithDecimalsOnLeaving) {
    Catalogo();
    auto tela = Abre();
    ASSERT_TRUE(lista->locate("name", "X-Burger"));
    Roteiro r;
    QString digitado, saida;
    r.janela<TfrmCadastroProduto>([&](TfrmCadastroProduto* d) {
        d->edtQtd->setFocus();
        // The box opens with the stored "5", which has to go first or it would mix with the typed
        // digits.
        d->edtQtd->clear();
        // Under UN neither the comma nor the letter is taken, so only "7" remains.
        QTest::keyClicks(d->edtQtd, "7,x");
        digitado = d->edtQtd->text();
        d->LeCaixas(); // what leaving the box does
        saida = d->edtQtd->text();
        d->btSalvar->click();
    });
    r.mensagem("Registro salvo");
    tela->btAlterar->click();
    ASSERT_TRUE(r.espera());
    EXPECT_EQ(digitado, "7");
    EXPECT_EQ(saida, "7,000");
    // The box held "7,000" when it was saved. The decimals added on leaving must not be read as
    // more digits, which would store 7000 instead of 7.
    EXPECT_EQ(Servidor("X-Burger", "qtd").toDouble(), 7.0);
    EXPECT_EQ(Servidor("X-Burger", "type_unit"), "UN");
}

// A product opened and saved without a change stays exactly as it was: a stock below zero keeps
// its sign under every unit, and a unit the buttons do not offer is stored again as it was.
struct SemMudanca {
    const char* name;
    // Goes into the INSERT without quotes, so it must be a plain SQL number with a decimal point,
    // unlike caixa, which uses the comma.
    const char* qtd;
    // Stored as written, including units with no button such as "CX" and the lower-case "pc".
    const char* tipo;
    const char* caixa; // the quantity box as the dialog opens
};
void PrintTo(const SemMudanca& c, std::ostream* os) {
    *os << c.name;
}
class ProdutosSemMudanca : public Produtos, public ::testing::WithParamInterface<SemMudanca> {};

TEST_P(ProdutosSemMudanca, OpenedAndSavedUnchangedStaysAsItWas) {
    const SemMudanca& c = GetParam();
    Catalogo();
    // The other fields hold values that a dialog could easily alter on the way through: a detail
    // of two lines, a price with seven digits before the decimals, and the inactive state.
    b->Sql("INSERT INTO mt_product (id, command, name, detail, value, active, category_id, qtd, type_unit, "
           "merchant_id) VALUES (NULL, 77, 'Estoque', 'Linha 1\nLinha 2', 1234567.89, 'Não', " +
           bebidas + ", " + c.qtd + ", '" + c.tipo + "', " + m + ")");
    const QString linha = "SELECT command, name, detail, value, active, category_id, qtd, type_unit FROM "
                          "mt_product WHERE name = 'Estoque' AND merchant_id = " +
                          m;
    // The whole reply is kept, so the comparison at the end covers all eight selected columns at
    // once.
    const SqlReply antes = b->Sql(linha);
    auto tela = Abre();
    ASSERT_TRUE(lista->locate("name", "Estoque"));
    Roteiro r;
    QString caixa;
    r.janela<TfrmCadastroProduto>([&](TfrmCadastroProduto* d) {
        caixa = d->edtQtd->text();
        // Through every box as an operator leaves them, then Salvar.
        d->edtValor->setFocus();
        d->edtQtd->setFocus();
        d->cbStatus->setFocus();
        d->btSalvar->click();
    });
    r.mensagem("Registro salvo");
    tela->btAlterar->click();
    ASSERT_TRUE(r.espera());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    EXPECT_EQ(caixa, QString::fromUtf8(c.caixa));
    EXPECT_EQ(b->Sql(linha), antes);
}

// The sign and the unit's own format must both survive: -3 units opens as "-3" and -0.25 litres as
// "-0,250". Unknown units follow the three-decimal form, so 4.5 opens as "4,500".
INSTANTIATE_TEST_SUITE_P(Estoques, ProdutosSemMudanca,
                         ::testing::Values(SemMudanca{"kilograms_below_zero", "-2", "KG", "-2,000"},
                                           SemMudanca{"litres_below_zero", "-0.25", "LT", "-0,250"},
                                           SemMudanca{"units_below_zero", "-3", "UN", "-3"},
                                           SemMudanca{"unknown_unit", "4.5", "CX", "4,500"},
                                           SemMudanca{"unknown_unit_below_zero", "-1.5", "pc", "-1,500"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Produtos, DeleteReloadsTheFilteredCategoryWithAnEmptySearch) {
    Catalogo();
    auto tela = Abre();
    tela->cbCategoria->setCurrentText("Lanches");
    ASSERT_TRUE(b->Ocioso());
    // With Lanches selected, this search leaves X-Burger as the one product listed, so that is the
    // row the delete button works on.
    QTest::keyClicks(tela->edtBuscar, "Burger");
    QTest::keyClick(tela->edtBuscar, Qt::Key_Return);
    ASSERT_TRUE(b->Ocioso());
    ASSERT_NO_FATAL_FAILURE(ExcluiConfirmando(*b, tela->btExcluir, "Deseja mesmo excluir este produto?"));
    EXPECT_TRUE(tela->edtBuscar->text().isEmpty());
    // Açaí alone proves both halves: with the old search still in force it would be missing, and
    // without the category filter the Bebidas products would be listed too.
    EXPECT_EQ(Nomes(), QStringList{"Açaí"});
    EXPECT_EQ(Servidor("X-Burger", "id"), "");
}

} // namespace
