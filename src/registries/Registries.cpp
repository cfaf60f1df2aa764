/*
 * Opens the registry screens and the dialog for a new customer. Each opener creates its screen or
 * entry object first, hands pointers to its tables to a background query, and lets the worker run
 * the SQL and fill them; the screen is shown once the reply has come back. Whatever was created is
 * deleted here if the query does not start. The tables must therefore outlive the worker's step,
 * which is why they belong to the screen or, for a new customer, to an entry object that later
 * passes to the dialog.
 */
#include "registries/Registries.h"

#include "registries/CategoriesSql.h"
#include "registries/CustomersSql.h"
#include "registries/DistrictsSql.h"
#include "registries/PaymentsSql.h"
#include "registries/ProductsSql.h"
#include "registries/uBairros.h"
#include "registries/uCategorias.h"
#include "registries/uClientes.h"
#include "registries/uPagamentos.h"
#include "registries/uProdutos.h"
#include "ui/uMensagem.h"

#include <QLabel>
#include <QObject>
#include <QPointer>

#include <memory>

#include "data/uTabelas.h"
#include "shell/BackgroundQuery.h"

using namespace registries;

namespace {
// Starts the opening of a screen created beforehand (its tables are its own, filled by the worker);
// the screen is released when the query does not even start (the view right refused).
template <class Tela> void Inicia(BackgroundQuery& query, Tela* tela) {
    // When start returns false the screen has not been handed on, so this is the place that must
    // free it; after a successful start tela must not be deleted here.
    if (!query.opens([tela] { return tela; }).start()) {
        delete tela;
    }
}

// Opens a registry list screen from its tile: the view right, then the listing loaded into the
// screen's table (amounts with decimal commas when virgulas), then the screen.
template <class Tela>
void AbreLista(QWidget* caller, BackgroundQueries& queries, const QString& direito, QString (*listagem)(int),
               bool virgulas) {
    // Created before the query because the worker needs an existing table to fill; the screen is
    // not shown at this point.
    auto* tela = new Tela(queries, caller);
    MemTable* tabela = &tela->tabela();
    Inicia(queries.query(caller)
               .right(direito)
               .connectionError(kErroConexao)
               .work([listagem, tabela, virgulas](QueryWorker& w) {
                   // The lambda captures by value, since it may run after AbreLista has returned.
                   // The merchant id is taken from the worker when the statement is built.
                   const SqlReply r = w.InjectSQL(listagem(w.merchantId()));
                   // An error or an empty reply leaves the table as it was created; the reply is
                   // returned in every case so that the query's hand-back can tell the outcomes
                   // apart.
                   if (r.hasRows()) {
                       w.Load(*tabela, virgulas ? CommaDecimals(r.json()) : r.json());
                   }
                   return r;
               }),
           tela);
}

// The customer dialog's opener for a new customer registered from the order desk: the window it
// opens over and the tables the dialog reads and fills. Released with the dialog.
class EntradaClienteNovo : public QObject, public EntradaCadastroCliente {
public:
    // No parent is given to QObject, so until setParent is called the creator has to delete the
    // object.
    explicit EntradaClienteNovo(QWidget* janela)
        : m_janela(janela), m_bairros(NovaTabela(QStringLiteral("mt_district"))),
          m_clientes(NovaTabela(QStringLiteral("mt_client"))),
          m_telefones(NovaTabela(QStringLiteral("mt_client_phone"))),
          m_enderecos(NovaTabela(QStringLiteral("mt_client_address"))) {}

    // Stays false unless ClienteGravado reports success, so a cancelled dialog counts as not
    // saved.
    bool gravado = false;

    QWidget* janela() override { return m_janela; }
    void ClienteGravado(bool sucesso) override { gravado = sucesso; }
    bool QuerTelefonesEnderecos() const override { return true; }
    MemTable& bairros() override { return *m_bairros; }
    MemTable& clientes() override { return *m_clientes; }
    MemTable& telefones() override { return *m_telefones; }
    MemTable& enderecos() override { return *m_enderecos; }

private:
    // Not owned: the window belongs to the caller, while the four tables below go with this
    // object.
    QWidget* m_janela;
    std::unique_ptr<MemTable> m_bairros;
    std::unique_ptr<MemTable> m_clientes;
    std::unique_ptr<MemTable> m_telefones;
    std::unique_ptr<MemTable> m_enderecos;
};
} // namespace

void openDistricts(QWidget* caller, BackgroundQueries& queries) {
    // Districts and payments carry a fee column, so they ask for decimal commas; the categories
    // listing does not.
    AbreLista<TfrmBairros>(caller, queries, QStringLiteral("district_view"), DistrictListingSql, true);
}

void openCategories(QWidget* caller, BackgroundQueries& queries) {
    AbreLista<TfrmCategorias>(caller, queries, QStringLiteral("category_view"), CategoryListingSql, false);
}

void openPayments(QWidget* caller, BackgroundQueries& queries) {
    AbreLista<TfrmPagamentos>(caller, queries, QStringLiteral("payment_view"), PaymentListingSql, true);
}

void openProducts(QWidget* caller, BackgroundQueries& queries) {
    // Two replies: the categories decide whether the screen opens at all, the products how.
    auto* tela = new TfrmProdutos(queries, caller);
    MemTable* categoriasTela = &tela->mt_category();
    MemTable* produtosTela = &tela->tabela();
    // Tells "no categories" from "no products", since both come back as an empty reply. It is
    // shared because the work step sets it and the hand-back reads it, both possibly after this
    // function has returned.
    auto semCategorias = std::make_shared<bool>(false);
    Inicia(queries.query(caller)
               .right(QStringLiteral("product_view"))
               .work([semCategorias, categoriasTela, produtosTela](QueryWorker& w) {
                   const SqlReply categorias = w.InjectSQL(ProductCategoriesSql(w.merchantId()));
                   if (categorias.isError()) {
                       return categorias;
                   }
                   // Without a category the products query is skipped, and the flag makes the
                   // hand-back show a message instead of the screen.
                   if (categorias.isNone()) {
                       *semCategorias = true;
                       return categorias;
                   }
                   w.Load(*categoriasTela, categorias);
                   const SqlReply produtos = w.InjectSQL(ProductListingSql(w.merchantId()));
                   if (produtos.hasRows()) {
                       w.Load(*produtosTela, CommaDecimals(produtos.json()));
                   }
                   return produtos;
               })
               .handBack([caller, semCategorias](const SqlReply& reply, QDialog* screen) {
                   // The cast holds because Inicia's opener returns the TfrmProdutos created
                   // above.
                   auto* aberta = static_cast<TfrmProdutos*>(screen);
                   if (reply.isError()) {
                       ShowMessage(caller, kErroNaConexao);
                       return;
                   }
                   // Must come before the isNone test below, which would otherwise take missing
                   // categories for an empty product list.
                   if (*semCategorias) {
                       ShowMessage(caller, QStringLiteral("Nenhuma categoria cadastrada"));
                       return;
                   }
                   // The worker has filled the category table by now. An empty product list is no
                   // failure: the screen still opens, in its "no data" state.
                   aberta->PreencheCategorias();
                   if (reply.isNone()) {
                       aberta->NotExistsDados();
                   } else {
                       aberta->ExistsDados();
                   }
                   BackgroundQueries::MostraTela(aberta);
               }),
           tela);
}

void openCustomers(QWidget* caller, BackgroundQueries& queries) {
    auto* tela = new TfrmClientes(queries, caller);
    MemTable* bairros = &tela->mt_district();
    MemTable* clientes = &tela->tabela();
    Inicia(queries.query(caller)
               .right(QStringLiteral("client_view"))
               .connectionError(kErroConexao)
               .work([bairros, clientes](QueryWorker& w) {
                   // The districts first (the address dialog lists them); customers only when there
                   // are some.
                   const SqlReply b = w.InjectSQL(CustomerDistrictsSql(w.merchantId()));
                   // Covers both an error and an empty reply: in either case the customers are not
                   // queried and this reply decides what follows.
                   if (!b.hasRows()) {
                       return b;
                   }
                   w.Load(*bairros, CommaDecimals(b.json()));
                   const SqlReply r = w.InjectSQL(CustomerOpeningSql(w.merchantId()));
                   if (r.hasRows()) {
                       w.Load(*clientes, r);
                   }
                   return r;
               }),
           tela);
}

void registerNewCustomer(BackgroundQueries& queries, QWidget* janela, NewCustomerSaved aoGravado) {
    auto* entrada = new EntradaClienteNovo(janela);
    // The hand-back runs later, so it holds a guarded pointer, which turns null if the entry
    // object is destroyed in the meantime; a raw pointer could not show that.
    QPointer<EntradaClienteNovo> guarda(entrada);
    MemTable* bairros = &entrada->bairros();
    const QString sql = CustomerDistrictsSql(queries.merchantId());
    const bool iniciada =
        queries.query(janela)
            .work([sql, bairros](QueryWorker& w) {
                const SqlReply r = w.InjectSQL(sql);
                w.Load(*bairros, r);
                return r;
            })
            .handBack([&queries, janela, guarda, aoGravado](const SqlReply& reply, QDialog*) {
                EntradaClienteNovo* e = guarda.data();
                if (!e) {
                    return;
                }
                // Only an error stops here; a merchant without districts still gets the dialog.
                // Until the dialog takes it over, the entry object must be deleted by hand.
                if (reply.isError()) {
                    delete e;
                    ShowMessage(janela, kErroConexao);
                    return;
                }
                auto* dlg = new TfrmCadastroCliente(queries, *e);
                // The dialog now owns the entry it refers to. Qt deletes children in the base
                // class destructor, after the dialog's own destructor has run, so the reference
                // stays valid throughout.
                e->setParent(dlg);
                dlg->setAttribute(Qt::WA_DeleteOnClose);
                dlg->lbTitulo->setText(QStringLiteral("Novo cliente"));
                dlg->FModoEdit = false;
                // finished is emitted before the dialog is deleted, so the id and the tables
                // passed on are still alive; a callback that needs them later has to keep its own
                // copies.
                QObject::connect(dlg, &QDialog::finished, dlg, [dlg, e, aoGravado] {
                    if (e->gravado && aoGravado) {
                        aoGravado(dlg->FClienteID, e->clientes(), e->enderecos(), e->telefones());
                    }
                });
                BackgroundQueries::MostraTela(dlg);
            })
            .start();
    // No hand-back will take the entry over in this case, and it has no parent yet, so it is freed
    // here.
    if (!iniciada) {
        delete entrada;
    }
}
