#include "Cadastros.h"

#include "BairrosSql.h"
#include "CategoriasSql.h"
#include "PagamentosSql.h"
#include "uBairros.h"
#include "uCategorias.h"
#include "uPagamentos.h"

#include "data/uTabelas.h"
#include "shell/BackgroundQuery.h"

using namespace registries;

void AbreBairros(QWidget* caller, BackgroundQueries& queries) {
    queries.query(caller)
        .right(QStringLiteral("district_view"))
        .connectionError(kErroConexao)
        .work([](QueryWorker& w) {
            const QString r = w.InjectSQL(BairrosListagemSql(w.merchantId()));
            if (!IsStatusWord(r)) {
                w.Load(w.tables().mt_district, CommaDecimals(r));
            }
            return r;
        })
        .opens([&queries, caller] { return new TfrmBairros(queries, caller); })
        .start();
}

void AbreCategorias(QWidget* caller, BackgroundQueries& queries) {
    queries.query(caller)
        .right(QStringLiteral("category_view"))
        .connectionError(kErroConexao)
        .work([](QueryWorker& w) {
            const QString r = w.InjectSQL(CategoriasListagemSql(w.merchantId()));
            if (!IsStatusWord(r)) {
                w.Load(w.tables().mt_category, r);
            }
            return r;
        })
        .opens([&queries, caller] { return new TfrmCategorias(queries, caller); })
        .start();
}

void AbrePagamentos(QWidget* caller, BackgroundQueries& queries) {
    queries.query(caller)
        .right(QStringLiteral("payment_view"))
        .connectionError(kErroConexao)
        .work([](QueryWorker& w) {
            const QString r = w.InjectSQL(PagamentosListagemSql(w.merchantId()));
            if (!IsStatusWord(r)) {
                w.Load(w.tables().mt_payment, CommaDecimals(r));
            }
            return r;
        })
        .opens([&queries, caller] { return new TfrmPagamentos(queries, caller); })
        .start();
}
