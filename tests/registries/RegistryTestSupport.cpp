/*
 * Drives the registry screens against a test shop on the data server and plays the operator in
 * front of them. Balcao builds the desk: it creates the shop, hands a GatewayDeTeste to tabelas
 * while keeping a plain pointer to it, and signs in by filling sessao from the operator's row. The
 * gateway records what the screens send and can delay, refuse or lose it, while Balcao::Sql goes
 * round those tricks. Roteiro is a queue of expected modal windows worked off by a timer, so its
 * steps must be queued before the click that opens the first window; espera then waits for the
 * queue to empty.
 */
#include "RegistryTestSupport.h"

#include "data/uJson.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <stdexcept>

// ---- GatewayDeTeste ----

SqlReply GatewayDeTeste::InjectSQL(const QString& sql) const {
    {
        // The lock covers the list alone and is released before the wait below, so a slow query
        // does not hold up enviados() or another thread's statement.
        QMutexLocker lock(&m_mutex);
        m_sql << sql;
    }
    ++m_total;
    if (const int ms = demoraMs.load(); ms > 0)
        QThread::msleep(ulong(ms));
    // The check for an empty prefix is needed because any text starts with the empty string, and
    // without it each statement would be refused. A refused text has already been recorded and
    // counted.
    if (!recusaQuandoComeca.isEmpty() && sql.startsWith(recusaQuandoComeca)) {
        return SqlReply::Error(QStringLiteral("recusado pelo teste"), 400);
    }
    return SqlGateway::InjectSQL(sql);
}

TransactionReply GatewayDeTeste::InjectSQLInTransaction(const QString& token, const QString& sql) const {
    {
        QMutexLocker lock(&m_mutex);
        m_sql << sql;
    }
    ++m_total;
    if (const int ms = demoraMs.load(); ms > 0)
        QThread::msleep(ulong(ms));
    // Thrown before anything is sent, so the data server does not see this statement, although the
    // list and the count include it.
    if (!semRespostaNaTransacao.isEmpty() && sql.startsWith(semRespostaNaTransacao))
        throw GatewayError("sem resposta do servidor de dados (teste)");
    // The spoilt text goes to the server so that the transaction really fails there; the recorded
    // list keeps the statement as the screen wrote it.
    const bool recusa = !recusaQuandoComeca.isEmpty() && sql.startsWith(recusaQuandoComeca);
    return SqlGateway::InjectSQLInTransaction(token,
                                              recusa ? sql + QStringLiteral(" recusado pelo teste") : sql);
}

QString GatewayDeTeste::BeginTransaction() const {
    // Counts down per attempt: with 2, two openings throw and the third reaches the server.
    if (aberturasSemResposta > 0) {
        --aberturasSemResposta;
        throw GatewayError("sem resposta do servidor de dados (teste)");
    }
    return SqlGateway::BeginTransaction();
}

void GatewayDeTeste::CommitTransaction(const QString& token) const {
    // The commit is carried out first and the answer lost afterwards, so the caller sees an error
    // for data that is stored. With commitsSemResposta 1 and foraDoArDepoisDoCommit 2, this commit
    // throws, the next two openings throw, and the third succeeds.
    SqlGateway::CommitTransaction(token);
    if (commitsSemResposta > 0) {
        --commitsSemResposta;
        aberturasSemResposta = foraDoArDepoisDoCommit;
        throw GatewayError("a resposta do commit não chegou (teste)");
    }
}

QStringList GatewayDeTeste::enviados() const {
    // Returns a copy made under the lock, which a test can walk through while background queries
    // add to the list.
    QMutexLocker lock(&m_mutex);
    return m_sql;
}

// ---- Balcao ----

Balcao::Balcao(bool demo) {
    // The application must exist before the widgets created below.
    App();
    shop = CreateTestShop(demo ? "Loja Demo" : "Loja Teste", demo);
    merchantId = shop.code;
    auto gw = std::make_unique<GatewayDeTeste>(QString::fromStdString(shop.url));
    // Taken before the move, after which gw no longer holds the object.
    gateway = gw.get();
    tabelas = std::make_unique<TTabelas>(std::move(gw));
    frmLoading = std::make_unique<TfrmLoading>();
    sessao.FMerchantID = merchantId;
    frmPermissaoAcesso = std::make_unique<TfrmPermissaoAcesso>(sessao);
    queries = std::make_unique<BackgroundQueries>(*tabelas, *frmLoading, *frmPermissaoAcesso, sessao);
    // Last, because signing in sends a query through the gateway and loads the rows into tabelas.
    Entra(QString::fromStdString(shop.adminUser));
}

Balcao::~Balcao() {
    Ocioso(5000);
    // Done by hand while the other members still exist. sessao is declared last and so would be
    // destroyed first, yet queries was built on it. The wait before this gives running queries up
    // to 5 seconds to end.
    queries.reset();
}

SqlReply Balcao::Sql(const QString& sql) {
    // The qualified call skips the override: the test's own statements are not recorded, delayed
    // or refused, and so do not disturb counts taken from the screens' SQL.
    const SqlReply r = gateway->SqlGateway::InjectSQL(sql);
    EXPECT_FALSE(r.isError()) << sql.toStdString() << ": " << r.message().toStdString();
    return r;
}

void Balcao::Entra(const QString& user) {
    // Loads all operators of the shop, not just the one signing in, because the administrators'
    // passwords are gathered from the same table below.
    tabelas->JsonToDataset(
        tabelas->mt_operator,
        Sql(QStringLiteral("SELECT * FROM mt_operator WHERE merchant_id = ") + QString::number(merchantId)));
    if (!tabelas->mt_operator.locate(QStringLiteral("user"), user)) {
        throw std::runtime_error("no operator row for " + user.toStdString());
    }
    sessao.operador = OperadorDe(tabelas->mt_operator, tabelas->mt_operator.asInteger(QStringLiteral("id")));
    sessao.senhasAdministradores = SenhasAdministradores(tabelas->mt_operator);
}

QString Balcao::Valor(const QString& sql, const char* column) {
    // A SELECT without rows gives a null QString, which a test cannot tell from an empty value by
    // isEmpty().
    const JsonRows rows = Sql(sql).rows();
    return rows.count() > 0 ? JsonText(rows[0], column) : QString();
}

QString Balcao::IdDe(const char* tabela, const QString& nome) {
    return Valor(QStringLiteral("SELECT id FROM %1 WHERE name = '%2' AND merchant_id = %3")
                     .arg(QLatin1String(tabela), nome, QString::number(merchantId)),
                 "id");
}

void Balcao::Carrega(MemTable& table, const QString& sql) {
    const SqlReply reply = Sql(sql);
    tabelas->JsonToDataset(table, reply);
    // The shop's settings are the session's too, as the login reads them.
    if (&table == &tabelas->mt_settings && reply.hasRows())
        sessao.ajustes = ShopSettingsFromRow(reply.rows()[0]);
}

QStringList ValoresDe(const MemTable& table, const char* field) {
    QStringList valores;
    for (int r = 0; r < table.recordCount(); ++r) {
        valores << table.asString(r, QLatin1String(field));
    }
    return valores;
}

int Balcao::Linhas(const QString& sql) {
    // Counts the rows of the reply, so a SELECT COUNT(*) would give 1 whatever the number it
    // holds.
    return Sql(sql).rows().count();
}

void Balcao::EntraComoOperador(const QStringList& direitosNegados) {
    static const QStringList direitos{
        "client_view",     "client_insert",   "client_update",   "client_delete",  "district_view",
        "district_insert", "district_update", "district_delete", "category_view",  "category_insert",
        "category_update", "category_delete", "product_view",    "product_insert", "product_update",
        "product_delete",  "payment_view",    "payment_insert",  "payment_update", "payment_delete",
        "report_sale",     "report_best_seller", "report_revenues", "bill_view",    "bill_receive",
        "bill_detail",     "bill_print"};
    QString cols = QStringLiteral("merchant_id, name, `user`, password, level");
    QString vals =
        QString::number(merchantId) + QStringLiteral(", 'Caixa', 'caixa', "
                                                     "'e10adc3949ba59abbe56e057f20f883e', 'Operador'");
    // Columns and values grow together, which keeps each right at the position of its value. A
    // denied right must be spelt as in the list above; another spelling is ignored and the
    // operator keeps the right.
    for (const QString& d : direitos) {
        cols += QStringLiteral(", ") + d;
        vals += direitosNegados.contains(d) ? QStringLiteral(", 'n'") : QStringLiteral(", 's'");
    }
    Sql(QStringLiteral("INSERT INTO mt_operator (") + cols + QStringLiteral(") VALUES (") + vals +
        QStringLiteral(")"));
    Entra(QStringLiteral("caixa"));
}

void Balcao::Desconecta(bool desligado) {
    gateway->setUrl(desligado ? QStringLiteral("http://127.0.0.1:9/sql") : QString::fromStdString(shop.url));
}

bool Balcao::Ocioso(int timeoutMs) {
    return WaitFor([this] { return !queries || queries->running() == 0; }, timeoutMs);
}

// ---- Roteiro ----

Roteiro::Roteiro() {
    // Started here so that elapsed() has a valid start before the first step has run.
    m_progresso.start();
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    m_timer.start(15);
}

Roteiro::~Roteiro() {
    m_timer.stop();
}

Roteiro& Roteiro::mensagem(const QString& texto) {
    // Queuing a message gives the script a fresh 15 seconds.
    m_progresso.restart();
    m_passos.push_back(Passo{[texto](QWidget* w) {
                                 auto* b = qobject_cast<QMessageBox*>(w);
                                 return b && !(b->standardButtons() & QMessageBox::Yes) && b->text() == texto;
                             },
                             [](QWidget* w) { qobject_cast<QMessageBox*>(w)->done(QMessageBox::Ok); },
                             QStringLiteral("mensagem ") + texto});
    return *this;
}

Roteiro& Roteiro::pergunta(const QString& texto, bool sim) {
    m_passos.push_back(Passo{
        [texto](QWidget* w) {
            // Having a Yes button is what separates a question from a message, so the same text in
            // the wrong kind of box does not match.
            auto* b = qobject_cast<QMessageBox*>(w);
            return b && (b->standardButtons() & QMessageBox::Yes) && b->text() == texto &&
                   b->windowTitle() == QStringLiteral("Atenção!");
        },
        [sim](QWidget* w) { qobject_cast<QMessageBox*>(w)->done(sim ? QMessageBox::Yes : QMessageBox::No); },
        QStringLiteral("pergunta ") + texto});
    return *this;
}

void Roteiro::tick() {
    // An action has been scheduled but has not started yet; a tick now could match the same window
    // to the next step.
    if (m_agindo) {
        return;
    }
    QWidget* w = QApplication::activeModalWidget();
    // The 15 seconds count from the last progress, and the script gives up just when a modal
    // window other than the waiting one is open. Clearing the steps makes concluido() true, so a
    // test has to look at erros as well.
    if (!m_passos.empty() && m_progresso.elapsed() > 15000 && w && !qobject_cast<TfrmLoading*>(w)) {
        erros << QStringLiteral("parado esperando ") + m_passos.front().descricao +
                     QStringLiteral(" diante de ") + QString::fromUtf8(w->metaObject()->className());
        m_passos.clear();
        // Closes every modal window still open, innermost first, from timers of their own.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->isModal() && !qobject_cast<TfrmLoading*>(top)) {
                QTimer::singleShot(0, top, [top] { top->close(); });
            }
        }
        return;
    }
    if (!w || !w->isVisible() || qobject_cast<TfrmLoading*>(w)) {
        return;
    }
    auto* box = qobject_cast<QMessageBox*>(w);
    // A box already handled can still be the active window for a tick or more. The mark keeps it
    // from being answered twice or from using up a second step with the same text.
    if (m_passos.empty() || (box && box->property("roteiroVisto").toBool())) {
        return;
    }
    if (!m_passos.empty() && m_passos.front().casa(w)) {
        Passo p = std::move(m_passos.front());
        m_passos.pop_front();
        m_progresso.restart();
        if (box) {
            mensagens << box->text();
            box->setProperty("roteiroVisto", true);
        }
        // The check above looks at this mark on message boxes alone, so one dialog can serve
        // several janela steps in a row.
        w->setProperty("roteiroVisto", true);
        m_agindo = true;
        // Acted on from a timer of its own, so that this one keeps watching while the action
        // runs a modal window of its own.
        QTimer::singleShot(0, w, [this, p, w] {
            // Cleared before the action runs: if the action opens a modal window and blocks, the
            // ticks must be free to handle the next step.
            m_agindo = false;
            p.age(w);
        });
        return;
    }
    // The unexpected box is answered No while the expected step stays at the front of the queue.
    // Another kind of window that does not match is left open until the 15 seconds run out.
    if (box) {
        mensagens << box->text();
        erros << QStringLiteral("caixa inesperada: ") + box->text() + QStringLiteral(" (esperava ") +
                     m_passos.front().descricao + QStringLiteral(")");
        box->setProperty("roteiroVisto", true);
        QTimer::singleShot(0, box, [box] { box->done(QMessageBox::No); });
    }
}

bool Roteiro::espera(int timeoutMs) {
    return WaitFor(
        [this] {
            QWidget* w = QApplication::activeModalWidget();
            // An open dialog of another kind does not hold this up, but a message box does, even
            // one that no step asked for.
            return m_passos.empty() && !m_agindo && !qobject_cast<QMessageBox*>(w) &&
                   !qobject_cast<TfrmLoading*>(w);
        },
        timeoutMs);
}

void ExcluiConfirmando(Balcao& b, QPushButton* btExcluir, const QString& pergunta) {
    // Built and filled before the click, because the click may not return until the question has
    // been answered.
    Roteiro r;
    r.pergunta(pergunta, true);
    r.mensagem(QStringLiteral("Registro excluído com sucesso"));
    btExcluir->click();
    ASSERT_TRUE(r.espera());
    ASSERT_TRUE(b.Ocioso());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
}
