#include "Cadastros.h"

#include "BairrosSql.h"
#include "uBairros.h"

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
