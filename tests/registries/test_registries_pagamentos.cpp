// What the payment methods add to the registry pattern: the protected built-in methods 1 and 2,
// the hidden fee and the Pix mark.

#include "RegistryTestSupport.h"
#include "registries/PaymentsSql.h"
#include "registries/Registries.h"
#include "registries/uCadastroPagamento.h"
#include "registries/uPagamentos.h"

#include "ui/ActionPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test gets a new Balcao, with one Pix row added in SetUp. Ids 1 and 2 are used without being
// inserted here, so these tests count on Balcao's data already holding them.
class Pagamentos : public ::testing::Test {
protected:
    void SetUp() override {
        b = std::make_unique<Balcao>();
        // The id goes in as NULL and the tests read it back from the list, so no test may assume
        // its number. The fee 2.50 is what the fee test later looks for, as "2,50" in the dialog
        // and "2.50" in the row.
        b->Sql("INSERT INTO mt_payment (id, command, name, taxa, active, merchant_id) VALUES (NULL, 3, "
               "'Pix', 2.50, "
               "'Sim', " +
               QString::number(b->merchantId) + ")");
    }
    // The pointer lista aims at a table inside the returned screen. The caller must keep that
    // screen alive for as long as it uses lista or Seleciona, and a second call points lista at
    // the newer screen.
    std::unique_ptr<TfrmPagamentos> Abre() {
        auto tela = AbreTela<TfrmPagamentos>(*b, registries::PaymentListingSql(b->merchantId));
        lista = &tela->tabela();
        return tela;
    }
    // Makes the named row current, which is the row the change and delete buttons then work on.
    // The ASSERT returns from this helper only, so the calling test is marked failed but runs on.
    void Seleciona(const QString& nome) { ASSERT_TRUE(lista->locate("name", nome)) << nome.toStdString(); }
    // Asks the database, not the screen's table, so a check proves what was really stored. A
    // deleted row reads as an empty string, which the delete test relies on.
    QString Servidor(int id, const char* coluna) {
        return b->Valor("SELECT * FROM mt_payment WHERE id = " + QString::number(id) +
                            " AND merchant_id = " + QString::number(b->merchantId),
                        coluna);
    }
    std::unique_ptr<Balcao> b;
    MemTable* lista = nullptr; // the table of the screen Abre opened
};

TEST_F(Pagamentos, TileListsTheBuiltInMethodsUnderItsTitle) {
    Roteiro r;
    QStringList nomes;
    r.janela<TfrmPagamentos>([&](TfrmPagamentos* tela) {
        EXPECT_EQ(tela->windowTitle(), "Pagamentos");
        EXPECT_EQ(tela->lbTitulo->text(), "Formas de Pagamento");
        EXPECT_EQ(tela->grid->objectName(), "grdPagamentos");
        EXPECT_EQ(tela->grid->model()->columnCount(), 3);
        // The names are copied out while the screen is open, because this same step closes it and
        // the checks on them run later.
        for (int i = 0; i < tela->tabela().recordCount(); ++i) {
            nomes << tela->tabela().asString(i, "name");
        }
        tela->close();
    });
    openPayments(nullptr, *b->queries);
    ASSERT_TRUE(r.espera());
    EXPECT_TRUE(nomes.contains("Dinheiro"));
    EXPECT_TRUE(nomes.contains("A prazo"));
    EXPECT_TRUE(nomes.contains("Pix"));
}

struct Renomeia {
    // Becomes the last part of the test's name in INSTANTIATE_TEST_SUITE_P, so it must be unique
    // and use only letters, digits and underscores.
    const char* name;
    // A value above 0 picks a built-in method by id. 0 means the Pix row, whose id is not known
    // when the cases are written.
    int id;
    const char* novoNome;
    // Chooses the script: true expects the saved message, false expects the refusal and then a
    // dialog that still has to be cancelled.
    bool aceito;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Renomeia. Without it a failure would print the raw bytes of the struct.
void PrintTo(const Renomeia& c, std::ostream* os) {
    *os << c.name;
}

class PagamentosRenomeia : public Pagamentos, public ::testing::WithParamInterface<Renomeia> {};

TEST_P(PagamentosRenomeia, BuiltInMethodsKeepTheirName) {
    const Renomeia& c = GetParam();
    auto tela = Abre();
    if (c.id > 0) {
        ASSERT_TRUE(lista->locate("id", c.id));
    } else {
        Seleciona("Pix");
    }
    const int id = lista->asInteger("id");
    // Read before the dialog opens, since a refused rename must leave exactly this name in the
    // row.
    const QString antes = Servidor(id, "name");
    Roteiro r;
    r.janela<TfrmCadastroPagamento>([&](TfrmCadastroPagamento* d) {
        EXPECT_EQ(d->lbTitulo->text(), "Editar forma de pagamento");
        EXPECT_FALSE(d->edtTaxa->isVisible());
        d->edtNome->setText(QString::fromUtf8(c.novoNome));
        d->btSalvar->click();
    });
    if (c.aceito) {
        r.mensagem("Registro salvo");
    } else {
        r.mensagem("Você não pode alterar o nome desse registro");
        // After the refusal the dialog is met a second time, and this step has to cancel it so
        // that the script can end.
        r.janela<TfrmCadastroPagamento>([&](TfrmCadastroPagamento* d) {
            EXPECT_EQ(d->edtNome->text(), QString::fromUtf8(c.novoNome)); // still open with the typed name
            d->btCancelar->click();
        });
    }
    tela->btAlterar->click();
    ASSERT_TRUE(r.espera());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    EXPECT_EQ(Servidor(id, "name"), c.aceito ? QString::fromUtf8(c.novoNome) : antes);
}

// A built-in name may change in letter case but not in wording: for id 1 "DINHEIRO" is accepted
// and "Espécie" refused. The last case has id 0, so it renames the Pix row, where new wording is
// accepted.
INSTANTIATE_TEST_SUITE_P(Nomes, PagamentosRenomeia,
                         ::testing::Values(Renomeia{"cash_upper_case", 1, "DINHEIRO", true},
                                           Renomeia{"cash_renamed", 1, "Espécie", false},
                                           Renomeia{"on_account_lower_case", 2, "a prazo", true},
                                           Renomeia{"on_account_renamed", 2, "Fiado", false},
                                           Renomeia{"other_method_renamed", 0, "Pix na hora", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pagamentos, BuiltInMethodsCannotBeDeletedWithoutBeingAsked) {
    auto tela = Abre();
    for (int id : {1, 2}) {
        ASSERT_TRUE(lista->locate("id", id));
        Roteiro r;
        // The script expects the refusal straight after the click, with no question before it.
        r.mensagem("Você não pode excluir esse registro");
        tela->btExcluir->click();
        ASSERT_TRUE(r.espera());
        EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
        EXPECT_EQ(Servidor(id, "id"), QString::number(id));
    }
    // A method of id 3 or above goes after the question.
    Seleciona("Pix");
    // The id is taken now because the row is gone from the list once the delete is confirmed.
    const int pix = lista->asInteger("id");
    // A fatal failure inside the helper would end only the helper. This wrapper also stops the
    // test, so the check below never runs after a failed delete.
    ASSERT_NO_FATAL_FAILURE(
        ExcluiConfirmando(*b, tela->btExcluir, "Deseja mesmo excluir esta forma de pagamento?"));
    EXPECT_EQ(Servidor(pix, "id"), "");
}

TEST_F(Pagamentos, NewMethodIsStoredWithFeeZeroAndAChangeKeepsTheStoredFee) {
    auto tela = Abre();
    Roteiro r;
    r.janela<TfrmCadastroPagamento>([&](TfrmCadastroPagamento* d) {
        EXPECT_EQ(d->windowTitle(), "Cadastro de pagamento");
        EXPECT_EQ(d->lbTitulo->text(), "Nova forma de pagamento");
        d->edtNome->insert("Cartão");
        d->btSalvar->click();
    });
    r.mensagem("Registro salvo");
    tela->btNovo->click();
    ASSERT_TRUE(r.espera());
    // No row is located first: after a save the new method is expected to be the current row.
    const int novo = lista->asInteger("id");
    EXPECT_EQ(lista->asString("name"), "Cartão");
    EXPECT_EQ(Servidor(novo, "taxa"), "0.00");

    Seleciona("Pix");
    const int pix = lista->asInteger("id");
    Roteiro alt;
    alt.janela<TfrmCadastroPagamento>([&](TfrmCadastroPagamento* d) {
        // The fee box is hidden from the operator but still filled, with a decimal comma. Saving a
        // new name must send this value back unchanged, hence "2.50" in the row afterwards.
        EXPECT_EQ(d->edtTaxa->text(), "2,50");
        d->edtNome->setText("Pix QR");
        d->btSalvar->click();
    });
    alt.mensagem("Registro salvo");
    tela->btAlterar->click();
    ASSERT_TRUE(alt.espera());
    EXPECT_EQ(Servidor(pix, "name"), "Pix QR");
    EXPECT_EQ(Servidor(pix, "taxa"), "2.50");
}

// A new method is stored with its Pix mark as ticked ('n' when not); changing a method shows its mark
// and stores the change.
TEST_F(Pagamentos, PixMarkIsStoredAndShownWhenTheMethodIsChanged) {
    auto tela = Abre();
    // The ticked method comes first, so the second pass also shows that a new dialog starts
    // unticked after a ticked one was saved.
    for (const bool marcado : {true, false}) {
        Roteiro r;
        r.janela<TfrmCadastroPagamento>([&](TfrmCadastroPagamento* d) {
            EXPECT_FALSE(d->cbPix->isChecked());
            EXPECT_EQ(d->cbPix->accessibleName(), "Pix");
            d->edtNome->insert(marcado ? "Pix no balcão" : "Cheque");
            d->cbPix->setChecked(marcado);
            d->btSalvar->click();
        });
        r.mensagem("Registro salvo");
        tela->btNovo->click();
        ASSERT_TRUE(r.espera());
        EXPECT_EQ(Servidor(lista->asInteger("id"), "pix"), marcado ? "s" : "n");
    }

    // The loop leaves "Cheque" as the current row, so the ticked method has to be located again.
    Seleciona("Pix no balcão");
    const int id = lista->asInteger("id");
    Roteiro alt;
    alt.janela<TfrmCadastroPagamento>([&](TfrmCadastroPagamento* d) {
        EXPECT_TRUE(d->cbPix->isChecked());
        d->cbPix->setChecked(false);
        d->btSalvar->click();
    });
    alt.mensagem("Registro salvo");
    tela->btAlterar->click();
    ASSERT_TRUE(alt.espera());
    EXPECT_EQ(Servidor(id, "pix"), "n");
    EXPECT_EQ(Servidor(id, "name"), "Pix no balcão");
}

TEST_F(Pagamentos, TheCashMethodCanBeSwitchedOff) {
    auto tela = Abre();
    ASSERT_TRUE(lista->locate("id", 1));
    tela->No1->trigger();
    ASSERT_TRUE(b->Ocioso());
    EXPECT_EQ(Servidor(1, "active"), "Não");
    // The row that was switched off must still be the current one once the change is done.
    EXPECT_EQ(lista->asInteger("id"), 1);
}

TEST_F(Pagamentos, AnOperatorRefusedTheDeleteRightSeesNoMessageFromTheScreen) {
    b->EntraComoOperador({"payment_delete"});
    auto tela = Abre();
    // Row 1 is chosen because it is protected: an operator with the right would get the refusal
    // message here. The empty message list shows that the permission check comes first and ends
    // the delete.
    ASSERT_TRUE(lista->locate("id", 1));
    Roteiro r;
    r.janela<TfrmPermissaoAcesso>([](TfrmPermissaoAcesso* p) { p->close(); });
    tela->btExcluir->click();
    ASSERT_TRUE(r.espera());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    EXPECT_TRUE(r.mensagens.isEmpty());
}

} // namespace
