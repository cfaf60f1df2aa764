#include "Cadastros.h"

#include "BairrosSql.h"
#include "CategoriasSql.h"
#include "ClientesSql.h"
#include "PagamentosSql.h"
#include "ProdutosSql.h"
#include "shell/uMensagem.h"
#include "uBairros.h"
#include "uCategorias.h"
#include "uClientes.h"
#include "uPagamentos.h"
#include "uProdutos.h"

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
            const QString r = w.InjectSQL(listagem(w.merchantId()));
            if (!IsStatusWord(r)) {
                w.Load(w.tables().*tabela, virgulas ? CommaDecimals(r) : r);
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
    queries.query(caller)
        .right(QStringLiteral("product_view"))
        .work([semCategorias](QueryWorker& w) {
            const QString categorias = w.InjectSQL(ProdutosCategoriasSql(w.merchantId()));
            if (categorias == kSqlErro) {
                return categorias;
            }
            if (categorias == kSqlVazio) {
                *semCategorias = true;
                return categorias;
            }
            w.Load(w.tables().mt_category, categorias);
            const QString produtos = w.InjectSQL(ProdutosSql(w.merchantId()));
            if (!IsStatusWord(produtos)) {
                w.Load(w.tables().mt_product, CommaDecimals(produtos));
            }
            return produtos;
        })
        .opens([&queries, caller] { return new TfrmProdutos(queries, caller); })
        .handBack([caller, semCategorias](const QString& reply, QDialog* screen) {
            auto* tela = static_cast<TfrmProdutos*>(screen);
            if (reply == kSqlErro) {
                ShowMessage(caller, kErroNaConexao);
                return;
            }
            if (*semCategorias) {
                ShowMessage(caller, QStringLiteral("Nenhuma categoria cadastrada"));
                return;
            }
            tela->PreencheCategorias();
            if (reply == kSqlVazio) {
                tela->NotExistsDados();
            } else {
                tela->ExistsDados();
            }
            tela->exec();
        })
        .start();
}

void AbreClientes(QWidget* caller, BackgroundQueries& queries) {
    queries.query(caller)
        .right(QStringLiteral("client_view"))
        .connectionError(kErroConexao)
        .work([](QueryWorker& w) {
            // The districts first (the address dialog lists them); customers only when there are some.
            const QString bairros = w.InjectSQL(ClientesBairrosSql(w.merchantId()));
            if (IsStatusWord(bairros)) {
                return bairros;
            }
            w.Load(w.tables().mt_district, CommaDecimals(bairros));
            const QString r = w.InjectSQL(ClientesAberturaSql(w.merchantId()));
            if (!IsStatusWord(r)) {
                w.Load(w.tables().mt_client, r);
            }
            return r;
        })
        .opens([&queries, caller] { return new TfrmClientes(queries, caller); })
        .start();
}
