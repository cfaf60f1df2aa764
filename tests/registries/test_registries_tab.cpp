// Tab in every registry window visits the boxes in the order Enter walks them, then the actions,
// and never stops on a control the operator cannot see.

#include "RegistryTestSupport.h"
#include "registries/uBairros.h"
#include "registries/uCadastroBairro.h"
#include "registries/uCadastroCategoria.h"
#include "registries/uCadastroCliente.h"
#include "registries/uCadastroClienteTelefone.h"
#include "registries/uCadastroEndereco.h"
#include "registries/uCadastroPagamento.h"
#include "registries/uCadastroProduto.h"
#include "registries/uCategorias.h"
#include "registries/uClientes.h"
#include "registries/uPagamentos.h"
#include "registries/uProdutos.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The names of the controls Tab visits from the window's first stop until it comes back to it.
std::string CicloDoTab(QWidget* janela, QWidget* primeiro) {
    janela->show();
    janela->activateWindow();
    QApplication::setActiveWindow(janela); // a dialog over another one gets the keyboard offscreen too
    EXPECT_TRUE(QTest::qWaitForWindowActive(janela));
    primeiro->setFocus(Qt::TabFocusReason);
    QStringList vistos;
    for (int i = 0; i < 20; ++i) {
        QWidget* w = QApplication::focusWidget();
        if (!w) {
            vistos << "(nenhum)";
            break;
        }
        if (i > 0 && w == primeiro) {
            break;
        }
        vistos << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                             : w->objectName());
        EXPECT_TRUE(w->isVisible() && w->width() > 2 && w->height() > 2) << vistos.last().toStdString();
        QTest::keyClick(w, Qt::Key_Tab);
    }
    return vistos.join(" > ").toStdString();
}

// What is left for Enter to do in each box: the name of the control it moves to, or the action it runs.
std::string CaminhoDoEnter(QWidget* janela, const QStringList& caixas) {
    QStringList destinos;
    for (const QString& nome : caixas) {
        auto* caixa = janela->findChild<QWidget*>(nome);
        if (!caixa) {
            destinos << "?" + nome;
            continue;
        }
        caixa->setFocus();
        QTest::keyClick(caixa, Qt::Key_Return);
        QWidget* w = QApplication::focusWidget();
        destinos << (w ? w->objectName() : QString());
    }
    return destinos.join(" > ").toStdString();
}

class chainTabOrder : public ::testing::Test {
protected:
    void SetUp() override {
        b = std::make_unique<Balcao>();
        b->Sql("INSERT INTO mt_category (id, command, name, detail, active, merchant_id) VALUES (NULL, 1, "
               "'Lanches', '', 'Sim', " +
               QString::number(b->merchantId) + ")");
    }
    // The categories the product dialog offers, as the products screen loads them.
    void CarregaCategorias(TfrmProdutos& produtos) {
        b->Carrega(produtos.mt_category(),
                   "SELECT * FROM mt_category WHERE merchant_id = " + QString::number(b->merchantId));
    }
    std::unique_ptr<Balcao> b;
};

TEST_F(chainTabOrder, EditDialogsFollowTheEnterOrderThenSalvarAndCancelar) {
    TfrmBairros bairros(*b->queries);
    TfrmCategorias categorias(*b->queries);
    TfrmPagamentos pagamentos(*b->queries);
    TfrmProdutos produtos(*b->queries);
    CarregaCategorias(produtos);
    {
        TfrmCadastroBairro d(bairros);
        EXPECT_EQ(CicloDoTab(&d, d.edtCodigo),
                  "edtCodigo > edtNome > edtTaxa > cbStatus > pnSalvar > pnCancelar");
        EXPECT_EQ(CaminhoDoEnter(&d, {"edtCodigo", "edtNome", "edtTaxa"}),
                  "edtNome > edtTaxa > cbStatus");
    }
    {
        TfrmCadastroCategoria d(categorias);
        EXPECT_EQ(CicloDoTab(&d, d.edtCodigo),
                  "edtCodigo > edtNome > cbStatus > mmDetalhes > pnSalvar > pnCancelar");
        EXPECT_EQ(CaminhoDoEnter(&d, {"edtCodigo", "edtNome", "cbStatus"}),
                  "edtNome > cbStatus > mmDetalhes");
    }
    {
        // The fee box of the payment methods is hidden: Tab skips it. The Pix mark, which Enter does
        // not visit, is one stop after the status.
        TfrmCadastroPagamento d(pagamentos);
        EXPECT_EQ(CicloDoTab(&d, d.edtCodigo),
                  "edtCodigo > edtNome > cbStatus > cbPix > pnSalvar > pnCancelar");
        EXPECT_EQ(CaminhoDoEnter(&d, {"edtCodigo", "edtNome"}), "edtNome > cbStatus");
    }
    {
        // The unit type, which Enter does not visit, is one stop right after the quantity it shapes.
        TfrmCadastroProduto d(produtos);
        EXPECT_EQ(CicloDoTab(&d, d.edtCodigo),
                  "edtCodigo > edtNome > cbCategoria > edtValor > edtQtd > rbUn > cbStatus > mmDetalhes > pnSalvar > pnCancelar");
        EXPECT_EQ(CaminhoDoEnter(&d, {"edtCodigo", "edtNome", "cbCategoria", "edtValor", "edtQtd", "cbStatus"}),
                  "edtNome > cbCategoria > edtValor > edtQtd > cbStatus > mmDetalhes");
    }
}

TEST_F(chainTabOrder, CustomerDialogsFollowTheEnterOrder) {
    TfrmClientes clientes(*b->queries);
    TfrmCadastroCliente d(*b->queries, clientes);
    EXPECT_EQ(CicloDoTab(&d, d.edtNome),
              "edtNome > mmPreferencias > grdCart > DBGrid1 > pnSalvar > pnCancelar");
    {
        TfrmCadastroClienteTelefone t(d);
        EXPECT_EQ(CicloDoTab(&t, t.edtTelefone), "edtTelefone > pnAdicionar");
    }
    {
        TfrmCadastroEndereco e(d);
        EXPECT_EQ(CicloDoTab(&e, e.mmEndereco), "mmEndereco > cbBairro > pnAdicionar");
    }
}

// The district box of the new-address window finds as you type, with or without a district chosen
// and with its list open; Tab leaves the address memo without typing a tab into it.
TEST_F(chainTabOrder, TheDistrictBoxFindsAsYouTypeAndTabLeavesTheAddress) {
    const QString m = QString::number(b->merchantId);
    for (const char* nome : {"Centro", "São José", "Jardim Europa", "Jardim América"})
        b->Sql("INSERT INTO mt_district (command, name, tax, active, merchant_id) VALUES (1, '" +
               QString::fromUtf8(nome) + "', 5, 'Sim', " + m + ")");
    TfrmClientes clientes(*b->queries);
    b->Carrega(clientes.mt_district(),
               "SELECT * FROM mt_district WHERE merchant_id = " + m + " AND name NOT LIKE 'S/B' ORDER BY id");
    TfrmCadastroCliente d(*b->queries, clientes);
    TfrmCadastroEndereco e(d);
    e.show();
    QApplication::setActiveWindow(&e);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));

    e.mmEndereco->setFocus();
    QTest::keyClicks(e.mmEndereco, "Rua A, 1");
    QTest::keyClick(e.mmEndereco, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), e.cbBairro);
    EXPECT_EQ(e.mmEndereco->toPlainText(), "Rua A, 1");

    struct Caso {
        const char* name;
        const char* digitado;
        const char* escolhido; // empty: nothing chosen
    };
    const Caso casos[] = {
        {"whole_name", "Centro", "Centro"},
        {"lower_case_without_accent", "sao", "São José"},
        {"blank_inside_a_name", "JARDIM A", "Jardim América"},
        {"first_of_many_in_list_order", "j", "Jardim Europa"},
        {"no_such_district", "xyz", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        e.cbBairro->setCurrentIndex(-1);
        QTest::qWait(QApplication::keyboardInputInterval() + 50); // a new search
        QTest::keyClicks(e.cbBairro, QString::fromUtf8(c.digitado));
        EXPECT_EQ(e.cbBairro->currentText(), QString::fromUtf8(c.escolhido));
    }

    // With the list open, typing moves its highlight and Enter takes it.
    e.cbBairro->setCurrentIndex(-1);
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    e.cbBairro->showPopup();
    ASSERT_TRUE(WaitFor([&] { return e.cbBairro->view()->isVisible(); }));
    QTest::keyClicks(e.cbBairro->view(), "Jardim Am");
    QTest::keyClick(e.cbBairro->view(), Qt::Key_Return);
    EXPECT_EQ(e.cbBairro->currentText(), "Jardim América");

    // Enter in the box adds the address with the district found.
    ASSERT_TRUE(WaitFor([&] { return !e.cbBairro->view()->isVisible(); }));
    QTest::keyClick(e.cbBairro, Qt::Key_Return);
    ASSERT_EQ(d.cdsEndereco.count(), 1);
    EXPECT_EQ(d.cdsEndereco.rows().at(0).districtName, "Jardim América");
}

TEST_F(chainTabOrder, ListScreensGoFromTheSearchToTheGridAndTheActions) {
    {
        TfrmBairros tela(*b->queries);
        tela.ExistsDados();
        EXPECT_EQ(CicloDoTab(&tela, tela.edtBusca),
                  "edtBusca > pnBuscar > grdBairros > pnNovo > pnAlterar > pnExcluir");
    }
    {
        TfrmProdutos tela(*b->queries);
        tela.ExistsDados();
        EXPECT_EQ(CicloDoTab(&tela, tela.cbCategoria),
                  "cbCategoria > edtBuscar > pnBuscar > grdProdutos > pnNovo > pnAlterar > pnExcluir");
        EXPECT_EQ(CaminhoDoEnter(&tela, {"cbCategoria"}), "edtBuscar");
    }
}

} // namespace
