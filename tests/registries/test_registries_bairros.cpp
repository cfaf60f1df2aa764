// The registry pattern in depth, on the districts: driven as an operator drives it, against the
// real data server.

#include "RegistryTestSupport.h"
#include "registries/DistrictsSql.h"
#include "registries/Registries.h"
#include "registries/uBairros.h"
#include "registries/uCadastroBairro.h"

#include "ui/ActionPanel.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test starts with three districts picked so that code order and status order disagree:
// Jardim América has the lowest code but is "Não", while Centro and Vila Nova are "Sim". Tests
// drive the widgets and then compare two sides, the rows held in `lista` and the rows Servidor
// reads back from mt_district. `lista` belongs to the screen, so the screen returned by Abre has
// to stay alive while Nomes or Seleciona is used.
class Bairros : public ::testing::Test {
protected:
    void SetUp() override {
        b = std::make_unique<Balcao>();
        const QString m = QString::number(b->merchantId);
        // The placeholder "S/B" is not among these rows, yet the empty search finds it, so the
        // merchant already has it before this insert. Tests that count districts therefore compare
        // with a count taken earlier instead of expecting three.
        b->Sql("INSERT INTO mt_district (id, command, name, tax, active, merchant_id) VALUES "
               "(NULL, 2, 'Centro', 5.00, 'Sim', " +
               m + "), (NULL, 1, 'Jardim América', 7.50, 'Não', " + m +
               "), (NULL, 3, 'Vila Nova', 0, 'Sim', " + m + ")");
    }

    // The screen as the tile opens it, but shown without blocking so the test can drive it.
    std::unique_ptr<TfrmBairros> Abre() {
        auto tela = AbreTela<TfrmBairros>(*b, registries::DistrictListingSql(b->merchantId));
        // A borrowed pointer into the screen about to be returned; opening another screen moves it
        // there.
        lista = &tela->tabela();
        return tela;
    }

    QStringList Nomes() const { return ValoresDe(*lista, "name"); }

    // Moves the table's current row and then checks that the grid followed, because the buttons
    // and the menu act on the current row. A failed ASSERT leaves this helper only; the calling
    // test goes on with the failure recorded.
    void Seleciona(TfrmBairros& tela, const QString& nome) {
        auto& t = *lista;
        ASSERT_TRUE(t.locate("name", nome)) << nome.toStdString();
        ASSERT_EQ(tela.grid->currentIndex().row(), t.currentRow());
    }

    // Types the text key by key and searches with Return, as an operator would. The check on
    // Ocioso comes last so that callers read the list after the answer has arrived and not the
    // rows of the search before.
    void Busca(TfrmBairros& tela, const QString& texto) {
        tela.edtBusca->clear();
        QTest::keyClicks(tela.edtBusca, texto);
        QTest::keyClick(tela.edtBusca, Qt::Key_Return);
        ASSERT_TRUE(b->Ocioso());
    }

    // Reads one column of the named district, limited to the test's merchant. The name is put
    // between quotes as it stands, so it must hold no apostrophe. The delete test relies on an
    // empty string coming back when no row matches.
    QString Servidor(const QString& nome, const char* coluna) {
        return b->Valor("SELECT * FROM mt_district WHERE merchant_id = " + QString::number(b->merchantId) +
                            " AND name = '" + nome + "'",
                        coluna);
    }

    std::unique_ptr<Balcao> b;
    MemTable* lista = nullptr; // the table of the screen Abre opened
};

// Centro (code 2) and Vila Nova (code 3) must come before Jardim América (code 1), so ordering by
// code alone would fail here.
TEST_F(Bairros, TileOpensTheListWithoutThePlaceholderInOrder) {
    Roteiro r;
    QStringList vistos;
    bool grade = false;
    r.janela<TfrmBairros>([&](TfrmBairros* tela) {
        lista = &tela->tabela();
        // Copied while the screen is still open; the comparison happens after it has closed, when
        // `lista` may no longer be used.
        vistos = Nomes();
        grade = tela->grid->isVisible() && !tela->lbResult->isVisible();
        EXPECT_EQ(tela->windowTitle(), "Bairros");
        EXPECT_EQ(tela->lbTitulo->text(), "Bairros");
        EXPECT_EQ(tela->findChild<QTableView*>("grdBairros"), tela->grid);
        EXPECT_EQ(tela->grid->model()->headerData(0, Qt::Horizontal).toString(), "Cód.");
        EXPECT_EQ(tela->grid->model()->headerData(3, Qt::Horizontal).toString(), "Disponível");
        // Column 2 is the fee and row 0 is Centro: 5.00 on the server is shown with a decimal
        // comma.
        EXPECT_EQ(tela->grid->model()->index(0, 2).data().toString(), "5,00");
        tela->close();
    });
    // Runs after the callback is queued, because the tile's screen blocks and the callback is what
    // closes it.
    openDistricts(nullptr, *b->queries);
    ASSERT_TRUE(r.espera());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    EXPECT_TRUE(grade);
    // "Sim" rows first, then by code and name; "S/B" left out.
    EXPECT_EQ(vistos, (QStringList{"Centro", "Vila Nova", "Jardim América"}));
}

TEST_F(Bairros, SearchTrimsTheTextFindsByNameAndShowsNenhumRegistro) {
    auto tela = Abre();
    // Two blanks on each side are typed. The box itself is rewritten to "nova" with the cursor at
    // 4, its end, and the lower-case text still finds "Vila Nova".
    Busca(*tela, "  nova  ");
    EXPECT_EQ(tela->edtBusca->text(), "nova");
    EXPECT_EQ(tela->edtBusca->cursorPosition(), 4);
    EXPECT_EQ(Nomes(), QStringList{"Vila Nova"});
    EXPECT_TRUE(tela->grid->isVisible());

    // With no rows the label takes the place of the grid, and Alterar and Excluir are disabled
    // because there is no row for them to act on.
    Busca(*tela, "xyz");
    EXPECT_FALSE(tela->grid->isVisible());
    EXPECT_TRUE(tela->lbResult->isVisible());
    EXPECT_EQ(tela->lbResult->text(), "Nenhum registro");
    EXPECT_FALSE(tela->pnAlterar->isEnabled());
    EXPECT_FALSE(tela->pnExcluir->isEnabled());

    // An apostrophe is searched for, not run.
    Busca(*tela, "d'Ávila");
    EXPECT_TRUE(tela->lbResult->isVisible());

    // The empty search lists the placeholder too.
    Busca(*tela, "");
    EXPECT_TRUE(Nomes().contains("S/B"));
    // A search that finds rows has to undo the disabled state left by the two empty results before
    // it.
    EXPECT_TRUE(tela->pnAlterar->isEnabled());
}

TEST_F(Bairros, NewDistrictWithEmptyCodeAndTypedFeeIsStoredAndSelected) {
    auto tela = Abre();
    Roteiro r;
    QString taxaVista;
    r.janela<TfrmCadastroBairro>([&](TfrmCadastroBairro* d) {
        EXPECT_EQ(d->windowTitle(), "Cadastro do bairro");
        EXPECT_EQ(d->lbTitulo->text(), "Novo bairro");
        EXPECT_EQ(d->edtCodigo->text(), "0");
        EXPECT_EQ(d->edtTaxa->text(), "0,00");
        EXPECT_EQ(d->cbStatus->currentText(), "Sim");
        // An empty code is accepted and not refused: the stored command is expected to be "0".
        d->edtCodigo->clear();
        QTest::keyClicks(d->edtNome, "  Boa Vista ");
        QTest::keyClick(d->edtNome, Qt::Key_Return);
        d->edtTaxa->setFocus();
        // The cursor goes to the end without selecting, since the digits enter from the right as
        // cents: typing 1250 turns "0,00" into "12,50". With the text selected, the keys would
        // replace it instead.
        d->edtTaxa->end(false);
        QTest::keyClicks(d->edtTaxa, "1250");
        // Kept in a variable because the dialog is closed by the time the expectations run.
        taxaVista = d->edtTaxa->text();
        d->cbStatus->setFocus();
        QTest::keyClick(d->cbStatus, Qt::Key_Return); // Enter in "Disponível" runs Salvar
    });
    // Steps are answered in the order they are queued, so the message has to follow the dialog
    // whose save brings it up.
    r.mensagem("Registro salvo");
    // The click comes after the whole script is queued: it opens the modal dialog that the script
    // answers.
    tela->btNovo->click();
    ASSERT_TRUE(r.espera());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    EXPECT_EQ(taxaVista, "12,50");
    EXPECT_EQ(Servidor("Boa Vista", "command"), "0");
    EXPECT_EQ(Servidor("Boa Vista", "tax"), "12.50");
    EXPECT_EQ(Servidor("Boa Vista", "active"), "Sim");
    // The list was reloaded without "S/B" and the new row is the current one.
    EXPECT_FALSE(Nomes().contains("S/B"));
    EXPECT_EQ(lista->asString("name"), "Boa Vista");
    // Names could repeat, so the id is compared too: the current row must be the very row that was
    // stored.
    EXPECT_EQ(lista->asString("id"), Servidor("Boa Vista", "id"));
    EXPECT_TRUE(tela->edtBusca->text().isEmpty());
}

// Names that begin or end in an accented letter or an emoji are stored whole; only the blanks
// around them go.
TEST_F(Bairros, AccentedNamesAreStoredWhole) {
    auto tela = Abre();
    // Entries pair up by index with `gravados`. They cover plain blanks, no blanks, a leading tab
    // and a trailing no-break space (U+00A0). The last name ends in a character that takes two
    // UTF-16 units, so a trim that judged single units could cut it in half.
    const QStringList digitados{" Tatuapé ", "José", "\tÉrica", "Paraná\u00A0", "Jacaré 🐊 "};
    const QStringList gravados{"Tatuapé", "José", "Érica", "Paraná", "Jacaré 🐊"};
    for (qsizetype i = 0; i < digitados.size(); ++i) {
        // A fresh script for each name, so that a reported error belongs to that name alone.
        Roteiro r;
        r.janela<TfrmCadastroBairro>([&](TfrmCadastroBairro* d) {
            // The text is inserted whole; simulated key clicks send single Latin-1 characters and
            // would not carry the emoji.
            d->edtNome->insert(digitados[i]);
            d->btSalvar->click();
        });
        r.mensagem("Registro salvo");
        tela->btNovo->click();
        ASSERT_TRUE(r.espera());
        EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
        EXPECT_EQ(Servidor(gravados[i], "name"), gravados[i]);
        EXPECT_EQ(lista->asString("name"), gravados[i]);
    }
}

TEST_F(Bairros, NameOfBlanksIsRefusedAndTheDialogStaysOpen) {
    auto tela = Abre();
    // Counted before the attempt and again at the end, which shows that the refused save left no
    // row.
    const int antes =
        b->Linhas("SELECT * FROM mt_district WHERE merchant_id = " + QString::number(b->merchantId));
    Roteiro r;
    bool aberto = false;
    r.janela<TfrmCadastroBairro>([&](TfrmCadastroBairro* d) {
        QTest::keyClicks(d->edtNome, "    ");
        d->btSalvar->click();
    });
    r.mensagem("Informe o NOME do bairro");
    // The same dialog is met a second time once the message is closed. The four blanks have been
    // trimmed out of the box and the focus is back on the name, ready for typing.
    r.janela<TfrmCadastroBairro>([&](TfrmCadastroBairro* d) {
        aberto = d->isVisible();
        EXPECT_TRUE(d->edtNome->text().isEmpty());
        EXPECT_EQ(d->focusWidget(), d->edtNome);
        d->btCancelar->click();
    });
    tela->btNovo->click();
    ASSERT_TRUE(r.espera());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    EXPECT_TRUE(aberto);
    EXPECT_EQ(b->Linhas("SELECT * FROM mt_district WHERE merchant_id = " + QString::number(b->merchantId)),
              antes);
}

TEST_F(Bairros, ChangeFillsTheDialogFromTheRowAndUpdatesIt) {
    auto tela = Abre();
    Seleciona(*tela, "Jardim América");
    Roteiro r;
    r.janela<TfrmCadastroBairro>([&](TfrmCadastroBairro* d) {
        EXPECT_EQ(d->lbTitulo->text(), "Editar bairro");
        EXPECT_EQ(d->edtCodigo->text(), "1");
        EXPECT_EQ(d->edtNome->text(), "Jardim América");
        EXPECT_EQ(d->edtTaxa->text(), "7,50");
        EXPECT_EQ(d->cbStatus->currentText(), "Não");
        d->edtNome->setText("Jardim Europa");
        // The dot groups thousands and the comma starts the decimals, so this must reach the
        // server as 1234.50.
        d->edtTaxa->setText("1.234,50");
        d->cbStatus->setCurrentText("Sim");
        d->btSalvar->click();
    });
    r.mensagem("Registro salvo");
    // Double click on a row runs Alterar.
    const QRect cell = tela->grid->visualRect(tela->grid->currentIndex());
    // Counted apart from the script, so that a double click the grid did not report can be told
    // from a dialog that did not open.
    int duplos = 0;
    QObject::connect(tela->grid, &QAbstractItemView::doubleClicked, [&] { ++duplos; });
    QTest::mouseClick(tela->grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(tela->grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(duplos, 1);
    ASSERT_TRUE(r.espera()) << r.mensagens.join("; ").toStdString() << " " << cell.x() << "," << cell.y();
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    EXPECT_EQ(Servidor("Jardim Europa", "tax"), "1234.50");
    EXPECT_EQ(Servidor("Jardim Europa", "active"), "Sim");
    EXPECT_EQ(lista->asString("name"), "Jardim Europa");
    // Together with the checks on the new name, this shows that the row was updated and not added
    // beside the old one.
    EXPECT_EQ(b->Linhas("SELECT * FROM mt_district WHERE name = 'Jardim América'"), 0);
}

TEST_F(Bairros, StatusMenuSwitchesTheRowAndSendsNothingForTheSameWord) {
    auto tela = Abre();
    Seleciona(*tela, "Centro");
    const int antes = b->gateway->total();
    tela->Sim1->trigger(); // already "Sim"
    // Lets any request the menu might have queued go out before the count is compared; without it
    // the check could pass too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(b->gateway->total(), antes);
    EXPECT_EQ(b->queries->running(), 0);

    // The list is filtered before the change so that the reload can be checked: it must repeat the
    // trimmed search, '%Cen%', and the same order.
    Busca(*tela, " Cen ");
    Seleciona(*tela, "Centro");
    tela->No1->trigger();
    ASSERT_TRUE(b->Ocioso());
    EXPECT_EQ(Servidor("Centro", "active"), "Não");
    EXPECT_EQ(lista->asString("name"), "Centro");
    EXPECT_EQ(lista->asString("active"), "Não");
    // "active DESC" puts "Sim" before "Não", because S sorts after N.
    EXPECT_TRUE(b->gateway->enviados().last().endsWith("ORDER BY active DESC, name ASC"));
    EXPECT_TRUE(b->gateway->enviados().last().contains("'%Cen%'"));
    // "Disponível" is drawn red now, green for a "Sim" row.
    const int col = 3;
    EXPECT_EQ(tela->grid->model()->index(lista->currentRow(), col).data(Qt::ForegroundRole).value<QColor>(),
              QColor(255, 0, 0));
    // Vila Nova is still "Sim", which gives the green case on row 0.
    Busca(*tela, "Vila");
    EXPECT_EQ(tela->grid->model()->index(0, col).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
}

TEST_F(Bairros, DeleteAsksThenListsEveryDistrictWithThePlaceholder) {
    auto tela = Abre();
    Busca(*tela, "Vila");
    Seleciona(*tela, "Vila Nova");
    // The helper has assertions of its own, and this wrapper ends the test if one of them fails.
    ASSERT_NO_FATAL_FAILURE(ExcluiConfirmando(*b, tela->btExcluir, "Deseja mesmo excluir este bairro?"));
    EXPECT_TRUE(tela->edtBusca->text().isEmpty());
    EXPECT_EQ(Servidor("Vila Nova", "id"), "");
    // A delete clears the search and reloads with the placeholder, whereas a save reloads without
    // it.
    EXPECT_TRUE(Nomes().contains("S/B"));
    EXPECT_TRUE(Nomes().contains("Centro"));

    // Answering No deletes nothing.
    Seleciona(*tela, "Centro");
    Roteiro nao;
    nao.pergunta("Deseja mesmo excluir este bairro?", false);
    tela->btExcluir->click();
    ASSERT_TRUE(nao.espera());
    EXPECT_NE(Servidor("Centro", "id"), "");
}

// A save while the data server cannot be reached tells so and keeps the dialog open with what was
// typed; the list keeps its rows; once the server answers again, Salvar stores the district once.
TEST_F(Bairros, SaveDuringAConnectionFailureKeepsTheDialogAndItsTextForARetry) {
    auto tela = Abre();
    const QStringList antes = Nomes();
    Roteiro r;
    QString nomeDepois, taxaDepois;
    bool listaIntacta = false;
    r.janela<TfrmCadastroBairro>([&](TfrmCadastroBairro* d) {
        d->edtNome->insert("Tatuapé");
        d->edtTaxa->end(false);
        QTest::keyClicks(d->edtTaxa, "750");
        // The connection is cut only now, with the dialog open and filled, so the save is what
        // fails.
        b->Desconecta(true);
        d->btSalvar->click();
    });
    r.mensagem("Ocorreu um erro na conexão");
    r.janela<TfrmCadastroBairro>([&](TfrmCadastroBairro* d) {
        nomeDepois = d->edtNome->text();
        taxaDepois = d->edtTaxa->text();
        // Checked while the dialog is still open, before the retry succeeds and reloads the list.
        listaIntacta = tela->grid->isVisible() && !tela->lbResult->isVisible() && Nomes() == antes;
        b->Desconecta(false);
        d->btSalvar->click();
    });
    r.mensagem("Registro salvo");
    tela->btNovo->click();
    ASSERT_TRUE(r.espera());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    EXPECT_EQ(nomeDepois, "Tatuapé");
    EXPECT_EQ(taxaDepois, "7,50");
    EXPECT_TRUE(listaIntacta);
    // One row proves that the failed attempt stored nothing that the retry then doubled.
    EXPECT_EQ(b->Linhas("SELECT * FROM mt_district WHERE name = 'Tatuapé' AND merchant_id = " +
                        QString::number(b->merchantId)),
              1);
    EXPECT_EQ(Servidor("Tatuapé", "tax"), "7.50");
}

TEST_F(Bairros, AnOrdinaryOperatorWithoutTheRightIsAskedForAPasswordAndRefused) {
    // The list names the rights the operator lacks: deleting is refused further down, while Novo
    // opens without a password.
    b->EntraComoOperador({"district_delete"});
    auto tela = Abre();
    Seleciona(*tela, "Centro");
    const int antes = b->gateway->total();
    Roteiro r;
    bool pediuSenha = false;
    r.janela<TfrmPermissaoAcesso>([&](TfrmPermissaoAcesso* p) {
        pediuSenha = true;
        p->close(); // closed without a password: refused
    });
    tela->btExcluir->click();
    ASSERT_TRUE(r.espera());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    EXPECT_TRUE(pediuSenha);
    // The refusal comes before any request: the gateway's count is the one taken before the click.
    EXPECT_EQ(b->gateway->total(), antes);
    EXPECT_NE(Servidor("Centro", "id"), "");

    // The rights the operator has are not asked for.
    Roteiro novo;
    novo.janela<TfrmCadastroBairro>([](TfrmCadastroBairro* d) { d->btCancelar->click(); });
    tela->btNovo->click();
    ASSERT_TRUE(novo.espera());
    EXPECT_TRUE(novo.erros.isEmpty()) << novo.erros.join("; ").toStdString();
}

} // namespace

namespace {

TEST_F(Bairros, ConnectionFailuresOfSearchAndDeleteSayWhichMessage) {
    auto tela = Abre();
    Seleciona(*tela, "Centro");
    b->Desconecta(true);
    Roteiro r;
    // The two wordings differ on purpose in the test: a failed search says "de conexão", a failed
    // delete says "na conexão".
    r.mensagem("Ocorreu um erro de conexão");
    tela->edtBusca->setText("Cen");
    tela->btBuscar->click();
    ASSERT_TRUE(r.espera());
    ASSERT_TRUE(b->Ocioso());
    Roteiro excl;
    excl.pergunta("Deseja mesmo excluir este bairro?", true);
    excl.mensagem("Ocorreu um erro na conexão");
    tela->btExcluir->click();
    ASSERT_TRUE(excl.espera());
    ASSERT_TRUE(b->Ocioso());
    EXPECT_TRUE(r.erros.isEmpty() && excl.erros.isEmpty()) << (r.erros + excl.erros).join("; ").toStdString();
    // After both failures the screen must accept input again.
    EXPECT_TRUE(tela->isEnabled());
    // Restored first, since Servidor needs the connection to read the district back.
    b->Desconecta(false);
    EXPECT_NE(Servidor("Centro", "id"), "");
}

// A reload that fails keeps the rows already shown (and Alterar and Excluir on them).
TEST_F(Bairros, AFailedStatusChangeKeepsTheRowsShown) {
    auto tela = Abre();
    Seleciona(*tela, "Centro");
    const QStringList antes = Nomes();
    b->Desconecta(true);
    Roteiro r;
    r.mensagem("Ocorreu um erro na conexão");
    // Centro is "Sim", so this is a real change that tries to reach the server, unlike choosing
    // the word the row already has.
    tela->No1->trigger();
    ASSERT_TRUE(r.espera());
    ASSERT_TRUE(b->Ocioso());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    EXPECT_TRUE(tela->grid->isVisible());
    EXPECT_FALSE(tela->lbResult->isVisible());
    EXPECT_TRUE(tela->pnAlterar->isEnabled());
    EXPECT_EQ(Nomes(), antes);
    b->Desconecta(false);
    EXPECT_EQ(Servidor("Centro", "active"), "Sim");
}

TEST_F(Bairros, TileRefusedByTheViewRightOpensNothing) {
    b->EntraComoOperador({"district_view"});
    const int antes = b->gateway->total();
    Roteiro r;
    r.janela<TfrmPermissaoAcesso>([](TfrmPermissaoAcesso* p) { p->close(); });
    openDistricts(nullptr, *b->queries);
    ASSERT_TRUE(r.espera());
    // Nothing running, no loading window and an unchanged count: the view right is checked before
    // the list is requested.
    EXPECT_EQ(b->queries->running(), 0);
    EXPECT_FALSE(b->frmLoading->isVisible());
    EXPECT_EQ(b->gateway->total(), antes);
}

} // namespace
