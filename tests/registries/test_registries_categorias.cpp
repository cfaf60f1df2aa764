// What the categories add to the registry pattern: the details memo and the delete that takes the
// category's products along.

#include "RegistryTestSupport.h"
#include "registries/CategoriesSql.h"
#include "registries/uCadastroCategoria.h"
#include "registries/uCategorias.h"

#include "ui/ActionPanel.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test starts with an available category holding two products and an unavailable one without
// products. The id of the first is kept because the products are found through category_id, also
// after the category itself is gone. `lista` points into the screen Abre returned and is valid
// while that screen lives.
class Categorias : public ::testing::Test {
protected:
    void SetUp() override {
        b = std::make_unique<Balcao>();
        m = QString::number(b->merchantId);
        b->Sql("INSERT INTO mt_category (id, command, name, detail, active, merchant_id) VALUES "
               "(NULL, 1, 'Lanches', 'Na chapa', 'Sim', " +
               m + "), (NULL, 2, 'Bebidas', '', 'Não', " + m + ")");
        // The insert leaves the id to the server, so it is read back here; the products below need
        // it.
        lanches = b->IdDe("mt_category", "Lanches");
        b->Sql(
            "INSERT INTO mt_product (id, command, name, detail, value, active, category_id, qtd, type_unit, "
            "merchant_id) VALUES (NULL, 1, 'X-Burger', '', 18.5, 'Sim', " +
            lanches + ", 10, 'UN', " + m + "), (NULL, 2, 'X-Salada', '', 20, 'Sim', " + lanches +
            ", 5, 'UN', " + m + ")");
    }
    std::unique_ptr<TfrmCategorias> Abre() {
        auto tela = AbreTela<TfrmCategorias>(*b, registries::CategoryListingSql(b->merchantId));
        lista = &tela->tabela();
        return tela;
    }
    std::unique_ptr<Balcao> b;
    MemTable* lista = nullptr; // the table of the screen Abre opened
    QString m;
    QString lanches;
};

TEST_F(Categorias, DeleteWarnsThatTheProductsGoTooAndRemovesThemAll) {
    auto tela = Abre();
    ASSERT_TRUE(lista->locate("name", "Lanches"));
    // The question has to name the products, since confirming it removes more than the selected
    // row.
    ASSERT_NO_FATAL_FAILURE(ExcluiConfirmando(
        *b, tela->btExcluir,
        "Deseja mesmo excluir esta categoria? Todos os produtos desta categoria serão excluídos também"));
    // Searched by the saved id, which finds leftover products even though their category no longer
    // exists.
    EXPECT_EQ(b->Linhas("SELECT * FROM mt_product WHERE category_id = " + lanches), 0);
    EXPECT_EQ(b->Linhas("SELECT * FROM mt_category WHERE id = " + lanches), 0);
    EXPECT_EQ(lista->recordCount(), 1);
    EXPECT_EQ(lista->asString("name"), "Bebidas");
}

TEST_F(Categorias, SaveTrimsNameAndDetailsStoresCodeZeroAndRefusesBlankNames) {
    auto tela = Abre();
    Roteiro r;
    r.janela<TfrmCadastroCategoria>([&](TfrmCadastroCategoria* d) {
        EXPECT_EQ(d->windowTitle(), "Cadastro");
        EXPECT_EQ(d->lbTitulo->text(), "Nova categoria");
        // The code stays empty through the refusal and the second pass, and is stored as "0".
        d->edtCodigo->clear();
        QTest::keyClicks(d->edtNome, "   ");
        d->btSalvar->click();
    });
    r.mensagem("Informe o NOME da categoria");
    r.janela<TfrmCadastroCategoria>([&](TfrmCadastroCategoria* d) {
        // The same dialog after the refusal; blanks around the name are dropped when it is saved.
        d->edtNome->insert("  Porções ");
        // Line breaks at the ends go as well as blanks, so only "Para dividir" is stored.
        d->mmDetalhes->setPlainText("\n  Para dividir  \n");
        d->btSalvar->click();
    });
    r.mensagem("Registro salvo");
    tela->btNovo->click();
    ASSERT_TRUE(r.espera());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    const QString sql = "SELECT * FROM mt_category WHERE name = 'Porções' AND merchant_id = " + m;
    EXPECT_EQ(b->Valor(sql, "command"), "0");
    EXPECT_EQ(b->Valor(sql, "detail"), "Para dividir");
    EXPECT_EQ(lista->asString("name"), "Porções");
}

TEST_F(Categorias, AnUnavailableCategoryOpensWithNaoAndNaoFromTheMenuSendsNothing) {
    auto tela = Abre();
    ASSERT_TRUE(lista->locate("name", "Bebidas"));
    // Bebidas is already "Não", so choosing it again must leave this count unchanged even after
    // pending events have run.
    const int antes = b->gateway->total();
    tela->No1->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(b->gateway->total(), antes);

    Roteiro r;
    r.janela<TfrmCadastroCategoria>([&](TfrmCadastroCategoria* d) {
        EXPECT_EQ(d->lbTitulo->text(), "Editar categoria");
        // The dialog takes the status from the row; a new record's default of "Sim" would show up
        // here.
        EXPECT_EQ(d->cbStatus->currentText(), "Não");
        EXPECT_EQ(d->edtCodigo->text(), "2");
        d->cbStatus->setCurrentText("Sim");
        d->mmDetalhes->setPlainText("Geladas");
        d->btSalvar->click();
    });
    r.mensagem("Registro salvo");
    tela->btAlterar->click();
    ASSERT_TRUE(r.espera());
    // The name was not touched, so the same row can be found by it while status and details have
    // changed.
    const QString sql = "SELECT * FROM mt_category WHERE name = 'Bebidas' AND merchant_id = " + m;
    EXPECT_EQ(b->Valor(sql, "active"), "Sim");
    EXPECT_EQ(b->Valor(sql, "detail"), "Geladas");
}

} // namespace
