/*
 * Builds and starts one background query for each registry tile. The chain names the view right,
 * the work that runs the SQL and fills the in-memory tables, and the callback that creates the
 * screen. Districts, categories and payments share one template, while products and customers have
 * their own chains because their first reply decides whether a second statement runs. The
 * callbacks hold queries by reference and caller as a bare pointer, so both have to be alive
 * whenever a callback runs.
 */
#include "registries/Cadastros.h"

#include "registries/BairrosSql.h"
#include "registries/CategoriasSql.h"
#include "registries/ClientesSql.h"
#include "registries/PagamentosSql.h"
#include "registries/ProdutosSql.h"
#include "ui/uMensagem.h"
#include "registries/uBairros.h"
#include "registries/uCategorias.h"
#include "registries/uClientes.h"
#include "registries/uPagamentos.h"
#include "registries/uProdutos.h"

#include <memory>

#include "data/uTabelas.h"
#include "shell/BackgroundQuery.h"

using namespace registries;

namespace {
// Opens a registry list screen from its tile: the view right, then the listing loaded into the
// screen's table (amounts with decimal commas when virgulas), then the screen.
template <class Tela>
void AbreLista(QWidget* caller, BackgroundQueries& queries, const QString& direito, QString (*listagem)(int),
               MemTable TTabelas::*tabela, bool virgulas) {
    queries.query(caller)
        .right(direito)
        .connectionError(kErroConexao)
        .work([listagem, tabela, virgulas](QueryWorker& w) {
            // listagem is called only here, inside the work, because the merchant id comes from
            // the worker.
            const SqlReply r = w.InjectSQL(listagem(w.merchantId()));
            if (r.hasRows()) {
                // tabela is a pointer to member, so the destination table is picked when the work
                // runs and one body serves mt_district, mt_category and mt_payment.
                w.Load(w.tables().*tabela, virgulas ? CommaDecimals(r.json()) : r.json());
            }
            return r;
        })
        .opens([&queries, caller] { return new Tela(queries, caller); })
        .start();
}
} // namespace

void AbreBairros(QWidget* caller, BackgroundQueries& queries) {
    AbreLista<TfrmBairros>(caller, queries, QStringLiteral("district_view"), BairrosListagemSql,
                           &TTabelas::mt_district, true);
}

void AbreCategorias(QWidget* caller, BackgroundQueries& queries) {
    AbreLista<TfrmCategorias>(caller, queries, QStringLiteral("category_view"), CategoriasListagemSql,
                              &TTabelas::mt_category, false);
}

void AbrePagamentos(QWidget* caller, BackgroundQueries& queries) {
    AbreLista<TfrmPagamentos>(caller, queries, QStringLiteral("payment_view"), PagamentosListagemSql,
                              &TTabelas::mt_payment, true);
}

void AbreProdutos(QWidget* caller, BackgroundQueries& queries) {
    // Two replies: the categories decide whether the screen opens at all, the products how.
    auto semCategorias = std::make_shared<bool>(false);
    // The flag is shared through a pointer because the lambdas are copied into the chain; a bool
    // captured by value would give the work and the handBack separate flags.
    queries.query(caller)
        .right(QStringLiteral("product_view"))
        .work([semCategorias](QueryWorker& w) {
            const SqlReply categorias = w.InjectSQL(ProdutosCategoriasSql(w.merchantId()));
            if (categorias.isError()) {
                return categorias;
            }
            // No categories and no products both come back as an empty reply, and handBack
            // receives just one reply, so the flag tells the two cases apart.
            if (categorias.isNone()) {
                *semCategorias = true;
                return categorias;
            }
            w.Load(w.tables().mt_category, categorias);
            const SqlReply produtos = w.InjectSQL(ProdutosSql(w.merchantId()));
            if (produtos.hasRows()) {
                w.Load(w.tables().mt_product, CommaDecimals(produtos.json()));
            }
            return produtos;
        })
        .opens([&queries, caller] { return new TfrmProdutos(queries, caller); })
        .handBack([caller, semCategorias](const SqlReply& reply, QDialog* screen) {
            // The cast relies on the opens callback above creating a TfrmProdutos; change the two
            // together.
            auto* tela = static_cast<TfrmProdutos*>(screen);
            if (reply.isError()) {
                ShowMessage(caller, kErroNaConexao);
                return;
            }
            // Has to come before the isNone test below, which would otherwise treat missing
            // categories as an empty product list and show the screen.
            if (*semCategorias) {
                ShowMessage(caller, QStringLiteral("Nenhuma categoria cadastrada"));
                return;
            }
            tela->PreencheCategorias();
            if (reply.isNone()) {
                tela->NotExistsDados();
            } else {
                tela->ExistsDados();
            }
            BackgroundQueries::MostraTela(tela);
        })
        .start();
}

void AbreClientes(QWidget* caller, BackgroundQueries& queries) {
    queries.query(caller)
        .right(QStringLiteral("client_view"))
        .connectionError(kErroConexao)
        .work([](QueryWorker& w) {
            // The districts first (the address dialog lists them); customers only when there are some.
            const SqlReply bairros = w.InjectSQL(ClientesBairrosSql(w.merchantId()));
            // A failed reply and an empty one both stop here, so mt_client is not loaded in either
            // case.
            if (!bairros.hasRows()) {
                return bairros;
            }
            w.Load(w.tables().mt_district, CommaDecimals(bairros.json()));
            const SqlReply r = w.InjectSQL(ClientesAberturaSql(w.merchantId()));
            if (r.hasRows()) {
                w.Load(w.tables().mt_client, r);
            }
            return r;
        })
        .opens([&queries, caller] { return new TfrmClientes(queries, caller); })
        .start();
}
