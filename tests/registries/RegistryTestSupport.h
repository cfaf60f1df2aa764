#pragma once
// What the registries' widget tests share: the application, a desk wired as the program wires it
// (data module over the real data server, waiting window, permission window, background queries)
// for one test shop, and a script that answers the modal windows in the order an operator would.

#include "GuiTestSupport.h"
#include "TestServer.h"
#include "data/uTabelas.h"
#include "shell/BackgroundQuery.h"
#include "shell/Sessao.h"
#include "shell/uLoading.h"
#include "shell/uPermissaoAcesso.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

// The gateway of the tests' desk: counts and keeps the SQL texts it sends, and can be pointed at a
// dead address to play a connection failure.
class GatewayDeTeste : public SqlGateway {
public:
    using SqlGateway::SqlGateway;
    SqlReply InjectSQL(const QString& sql) const override;
    // Statements inside a transaction are kept and counted too; a refused one is sent spoilt, so
    // the data server fails it and rolls the transaction back.
    TransactionReply InjectSQLInTransaction(const QString& token, const QString& sql) const override;
    QStringList enviados() const;
    int total() const { return m_total.load(); }
    // Texts starting with this answer an error without reaching the server (empty: none).
    QString recusaQuandoComeca;
    // Statements inside a transaction starting with this get no answer, as when the data server
    // stops midway (GatewayError; the transaction is then rolled back). Empty: none.
    QString semRespostaNaTransacao;
    // Every text waits this long before it is sent, as over a slow line (0: none).
    std::atomic<int> demoraMs{0};
    // The next commits the data server stores but whose answer never arrives; after each, the next
    // transactions that cannot even be opened (the server out of reach for a while).
    QString BeginTransaction() const override;
    void CommitTransaction(const QString& token) const override;
    mutable std::atomic<int> commitsSemResposta{0};
    int foraDoArDepoisDoCommit = 0;
    mutable std::atomic<int> aberturasSemResposta{0};

private:
    mutable QMutex m_mutex;
    mutable QStringList m_sql;
    mutable std::atomic<int> m_total{0};
};

// A desk signed in to a fresh test shop as its administrator.
struct Balcao {
    explicit Balcao(bool demo = false);
    ~Balcao();

    TestShop shop;
    GatewayDeTeste* gateway = nullptr; // owned by tabelas
    std::unique_ptr<TTabelas> tabelas;
    std::unique_ptr<TfrmLoading> frmLoading;
    std::unique_ptr<TfrmPermissaoAcesso> frmPermissaoAcesso;
    std::unique_ptr<BackgroundQueries> queries;
    int merchantId = 0;
    Sessao sessao; // who the desk is signed in as

    // Sends SQL straight to the shop (not through the screens); fails the test on an error.
    SqlReply Sql(const QString& sql);
    // The first row's value of a column for a SELECT (empty when no row).
    QString Valor(const QString& sql, const char* column);
    int Linhas(const QString& sql);
    // The id of this shop's row named nome in tabela (empty when there is none).
    QString IdDe(const char* tabela, const QString& nome);
    // Loads a SELECT's rows into table, as the screens' openings do.
    void Carrega(MemTable& table, const QString& sql);

    // Signs in as the operator with this user name (the session takes its rights).
    void Entra(const QString& user);
    // Signs in as a new ordinary operator whose rights are all "s" except those listed as "n".
    void EntraComoOperador(const QStringList& direitosNegados);
    // Points the gateway at a port where nothing listens (true) or back at the shop (false).
    void Desconecta(bool desligado);
    // Waits until no background query is running.
    bool Ocioso(int timeoutMs = 20000);
};

// A column's values over the rows of an in-memory table, in its order.
QStringList ValoresDe(const MemTable& table, const char* field);

// A registry list screen as its tile opens it, over the rows of sql loaded into its table, but
// shown without blocking so the test can drive it.
template <class Tela> std::unique_ptr<Tela> AbreTela(Balcao& b, const QString& sql) {
    auto tela = std::make_unique<Tela>(*b.queries);
    b.Carrega(tela->tabela(), sql);
    tela->ExistsDados();
    tela->show();
    return tela;
}

class QPushButton;
// Deletes a list screen's current row as an operator does: btExcluir, Yes to pergunta, OK to
// "Registro excluído com sucesso". Fails (fatally) unless that script ran through and the desk
// went idle, and reports any other message box that showed up.
void ExcluiConfirmando(Balcao& b, QPushButton* btExcluir, const QString& pergunta);

// The modal windows expected, in order, each answered when it becomes the active modal window
// (the waiting window is left alone). A script stuck for 15 s closes the modal windows left open,
// so that a failing test ends instead of hanging in their event loops. While steps remain, a message box that
// is not the one expected is recorded in erros and closed, so a test never hangs on it.
class Roteiro : public QObject {
public:
    Roteiro();
    ~Roteiro() override;
    // A message box with exactly this text, closed with OK.
    Roteiro& mensagem(const QString& texto);
    // A Yes/No box titled "Atenção!" with this text, answered.
    Roteiro& pergunta(const QString& texto, bool sim);
    // A modal window of type T (a dialog of the screens, the permission window), handed to fn.
    template <class T> Roteiro& janela(std::function<void(T*)> fn) {
        m_passos.push_back(Passo{[](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
                                 [fn](QWidget* w) { fn(qobject_cast<T*>(w)); }, QStringLiteral("janela")});
        return *this;
    }
    bool concluido() const { return m_passos.empty(); }
    // Waits until every step ran and no modal window but the waiting one is left.
    bool espera(int timeoutMs = 20000);

    QStringList mensagens; // texts of every box seen
    QStringList erros;

private:
    struct Passo {
        std::function<bool(QWidget*)> casa;
        std::function<void(QWidget*)> age;
        QString descricao;
    };
    void tick();
    std::deque<Passo> m_passos;
    QTimer m_timer;
    QElapsedTimer m_progresso; // since the last step ran
    bool m_agindo = false;
};
