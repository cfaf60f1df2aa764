/*
 * Builds a complete test shop through SQL and then plays customer conversations against the bot
 * engine, comparing the texts it sends with expected ones. CriaLoja has to run first, because it
 * creates the two gateways, the data snapshot and the engine that the other methods use. A message
 * goes through Roteiro, Diz and DizEm into the engine, and the answers come back out of the
 * simulated messenger. The bot talks to the data server through a gateway that counts and can fail
 * calls, while the fixture reads and writes through a plain one. The text helpers at the end
 * rebuild what the templates stored by CriaLoja should look like once filled in.
 */
#include "BotConversa.h"

#include <chrono>
#include <stdexcept>

namespace {
// Makes an SQL string literal by doubling each single quote, so D'Ouro becomes 'D''Ouro'. The
// parameter is taken by value because replace changes it in place. Backslashes pass through as
// they are.
QString Q(QString text) {
    return "'" + text.replace("'", "''") + "'";
}
} // namespace

// The number is taken before anything can fail, so refused calls count too, and it shares one
// sequence with InjectSQLInTransaction.
SqlReply GatewayDeTeste::InjectSQL(const QString& sql) const {
    const int n = ++chamadas;
    // With falhaNaChamada = 3 the third call fails and the fourth goes through again, while
    // falhaQuando keeps failing whatever it matches. A failed statement returns here, before it is
    // forwarded, so it changes nothing on the server and the hook does not run.
    if ((falhaNaChamada > 0 && n == falhaNaChamada) || (falhaQuando && falhaQuando(sql)))
        return SqlReply::Error(QStringLiteral("servidor de dados fora do ar (teste)"));
    // The reply is taken before the hook runs, so what the hook writes cannot alter this answer,
    // only what later statements see.
    SqlReply reply = SqlGateway::InjectSQL(sql);
    if (depois)
        depois(sql);
    return reply;
}

// A simulated failure is thrown here as GatewayError, where InjectSQL returns an error reply
// instead. Code under test meets both forms, depending on whether it is inside a transaction.
TransactionReply GatewayDeTeste::InjectSQLInTransaction(const QString& token, const QString& sql) const {
    const int n = ++chamadas;
    if ((falhaNaChamada > 0 && n == falhaNaChamada) || (falhaQuando && falhaQuando(sql)))
        throw GatewayError("servidor de dados fora do ar (teste)");
    TransactionReply reply = SqlGateway::InjectSQLInTransaction(token, sql);
    if (depois)
        depois(sql);
    return reply;
}

const QString ConversaTest::kMenu = QStringLiteral("MENU INICIAL");
const QString ConversaTest::kPosCompra = QStringLiteral("[V] Ver carrinho [C] Continuar [F] Finalizar");
// The texts built from DIV and VOLTAR hold real line breaks and the final divider, as the customer
// receives them; the stored templates hold \n, [div] and [voltar] in their place. DIV and VOLTAR
// are defined in the included header, ahead of these constants, so they are initialised first.
const QString ConversaTest::kNome = "Qual seu nome?\n" + DIV + "\n" + VOLTAR;
const QString ConversaTest::kCadastroEndereco = "Informe o endereço\n" + DIV + "\n" + VOLTAR;
const QString ConversaTest::kTroco = "Troco para quanto?\n" + DIV + "\n" + VOLTAR;
const QString ConversaTest::kObs = "Observação? (N para nenhuma)\n" + DIV + "\n" + VOLTAR;
const QString ConversaTest::kConfirmado = QStringLiteral("Pedido confirmado! 🎉");
const QString ConversaTest::kCancelado = QStringLiteral("Pedido cancelado.");
const QString ConversaTest::kFinal = QStringLiteral("Atendimento encerrado.");

// Returns void because ASSERT_TRUE needs it. If the snapshot fails to load, the method returns at
// that point and m_bot stays null.
void ConversaTest::CriaLoja(const ConfigLoja& config) {
    m_shop = CreateTestShop("Lanchonete Teste");
    m_merchant = m_shop.code;
    const QString url = QString::fromStdString(m_shop.url);
    // Both gateways reach the same server, but only the bot's one counts and fails calls. Queries
    // made by the fixture therefore never shift the call number a test wants to fail.
    m_gw = std::make_unique<GatewayDeTeste>(url);
    m_db = std::make_unique<SqlGateway>(url);
    const QString M = Mq();
    auto sn = [](bool b) { return b ? QStringLiteral("'s'") : QStringLiteral("'n'"); };

    Exec("UPDATE mt_settings SET bot_power = 's', bot_list_command = " + sn(config.porId) +
         ", block_negative_stock = " + sn(config.bloqueiaEstoque) +
         ", count_stock = " + sn(config.contaEstoque) + " WHERE merchant_id = " + M);
    Exec("UPDATE mt_merchant SET name = 'Lanchonete Teste', phone1 = '(11) 3333-4444', phone2 = '(11) "
         "99999-8888', "
         "opening_hours = 'Seg a Sex 18h-23h\\nSáb 18h-01h', services = 'entrega retirada consumo' WHERE id "
         "= " +
         M);
    // Templates: "\n" is the two characters backslash and n.
    const std::vector<std::pair<const char*, QString>> templates = {
        {"msg_apresentacao", "Olá [nome_cliente] Bem-vindo à [nome_estabelecimento]!"},
        {"msg_menu_inicial", kMenu},
        {"msg_final", kFinal},
        {"msg_produto_add", "Produto adicionado!"},
        {"msg_menu_pos_compra", kPosCompra},
        {"msg_solicita_nome_cliente", "Qual seu nome?\\n[div]\\n[voltar]"},
        {"msg_menu_tipo_retirada", "Como receber?\\n[opcoes]\\n[div]\\n[voltar]"},
        {"msg_menu_bairro", "Bairros:\\n[bairros]\\n[div]\\n[voltar]"},
        {"msg_menu_confirma_endereco", "Endereços:\\n[enderecos]\\n[div]\\n[voltar]"},
        {"msg_menu_cadastro_endereco", "Informe o endereço\\n[div]\\n[voltar]"},
        {"msg_menu_pagamento", "Total [total]\\n[pagamentos]\\n[div]\\n[voltar]"},
        {"msg_menu_cadastra_troco", "Troco para quanto?\\n[div]\\n[voltar]"},
        {"msg_menu_observacao", "Observação? (N para nenhuma)\\n[div]\\n[voltar]"},
        {"msg_menu_confirma_pedido",
         "[nome_estabelecimento] Pedido [numero_pedido]\\n[carrinho]\\nCliente: [nome_cliente]\\nEntrega: "
         "[tipo_retirada]\\nObs: [observacoes]\\nPagamento: [pagamento]\\n[valores]\\n[div]\\n[voltar]"},
        {"msg_menu_categoria", "Categorias:\\n[categorias]\\n[div]\\n[voltar]"},
        {"msg_menu_produto", "[nome_categoria]:\\n[produtos]\\n[div]\\n[voltar]"},
        {"msg_menu_quantidade", "Quantidade de [nome_produto]?\\n[div]\\n[voltar]"},
        {"msg_pedido_confirmado", kConfirmado},
        {"msg_pedido_cancelado", kCancelado},
        {"msg_falar_atendente", "Telefones:\\n[telefones]"},
        {"msg_forma_pagamento", "Aceitamos:\\n[pagamentos]"},
    };
    QString set;
    // Builds one SET list, with a comma before every entry but the first: msg_apresentacao =
    // '...', msg_menu_inicial = 'MENU INICIAL' and so on. Column names go in unquoted, so they
    // must come from the fixed table above; only the texts pass through Q.
    for (const auto& [column, text] : templates)
        set += (set.isEmpty() ? "" : ", ") + QString(column) + " = " + Q(text);
    Exec("UPDATE mt_bot_message_default SET " + set + " WHERE merchant_id = " + M);

    // Catalogue: categories 10 Lanches (code 1), 20 Bebidas (2), 30 Sobremesas (3, inactive),
    // 40 Porções (4, nothing in stock).
    Exec(
        "INSERT INTO mt_category (id, command, name, active, merchant_id) VALUES (10, 1, 'Lanches', 'Sim', " +
        M + "), (20, 2, 'Bebidas', 'Sim', " + M + "), (30, 3, 'Sobremesas', 'Não', " + M +
        "), (40, 4, 'Porções', 'Sim', " + M + ")");
    // Product codes restart in each category, so code 1 is X-Burger in Lanches and Vinho do Porto
    // in Bebidas. The rows cover the edge cases: Pastel is active with zero stock, Refri antigo is
    // inactive with stock, and Pudim is active inside an inactive category. In Porções, Fritas has
    // no stock and Onion rings has five but is inactive, so nothing there is both active and in
    // stock.
    Exec("INSERT INTO mt_product (id, command, name, value, active, category_id, qtd, type_unit, "
         "merchant_id) VALUES "
         "(101, 1, 'X-Burger', 15.50, 'Sim', 10, 10, 'UN', " +
         M +
         "), "
         "(102, 2, 'Açaí', 30.00, 'Sim', 10, 5, 'KG', " +
         M +
         "), "
         "(103, 3, 'Pastel', 4.10, 'Sim', 10, 0, 'UN', " +
         M +
         "), "
         "(201, 1, 'Vinho do Porto', 1234.50, 'Sim', 20, 2, 'UN', " +
         M +
         "), "
         "(202, 2, 'Suco', 6.00, 'Sim', 20, 20, 'UN', " +
         M +
         "), "
         "(203, 3, 'Refri antigo', 3.00, 'Não', 20, 20, 'UN', " +
         M +
         "), "
         "(301, 1, 'Pudim', 8.00, 'Sim', 30, 5, 'UN', " +
         M +
         "), "
         "(401, 1, 'Fritas', 12.00, 'Sim', 40, 0, 'UN', " +
         M +
         "), "
         "(402, 2, 'Onion rings', 14.00, 'Não', 40, 5, 'UN', " +
         M + ")");
    // Districts (1 is the built-in "S/B"): 2 Centro (code 1, fee 5), 3 Vila Nova (code 2, no fee),
    // 4 Longe (code 3, inactive).
    Exec("INSERT INTO mt_district (id, command, name, tax, active, merchant_id) VALUES (2, 1, 'Centro', "
         "5.00, 'Sim', " +
         M + "), (3, 2, 'Vila Nova', 0, 'Sim', " + M + "), (4, 3, 'Longe', 12.00, 'Não', " + M + ")");
    // Payment methods (1 "Dinheiro" and 2 "A prazo" are built in).
    Exec("INSERT INTO mt_payment (id, command, name, active, merchant_id) VALUES (3, 3, 'Cartão', 'Sim', " +
         M + "), (5, 5, 'Pix', 'Não', " + M + ")");
    // Maria, a stored customer: main address Rua A (Vila Nova), second address Rua B (Centro).
    Exec("INSERT INTO mt_client (id, name, obs, merchant_id) VALUES (50, 'Maria', '', " + M + ")");
    // The phone is the number in kMaria without the leading 55 and the @c.us ending. Changing one
    // without the other would make Maria a stranger to the bot.
    Exec("INSERT INTO mt_client_phone (id, client_id, phone, major) VALUES (60, 50, '11987654321', 's')");
    // The addresses point to districts 3 and 2 inserted above, so Rua A carries no delivery fee
    // and Rua B carries 5.00.
    Exec("INSERT INTO mt_client_address (id, client_id, address, district_id, major) VALUES "
         "(70, 50, 'Rua A, 10', 3, 's'), (71, 50, 'Rua B, 20', 2, 'n')");

    // Loaded only after all the rows above are in place, since the snapshot is filled from the
    // database at this moment. It goes through m_db, so the load does not count as a bot call.
    auto snapshot = std::make_shared<BotSnapshot>();
    ASSERT_TRUE(CarregaDadosBot(*m_db, m_merchant, *snapshot));
    m_fotos.set(snapshot);
    // The engine is given objects owned by the fixture. m_bot is declared after them in the class,
    // so it is destroyed before them.
    m_bot = std::make_unique<TBotEngine>(*m_gw, m_zap, m_fotos);
    m_bot->setGreetingPause(std::chrono::milliseconds(0));
    // A fixed clock and a zero greeting pause keep the answers repeatable and the tests quick.
    m_bot->setClock([] { return QStringLiteral("2024-03-05 19:07:45"); });
}

// The counter goes up before use, so the first message carries 1700000001 and each later one a
// higher value. DizEm leaves the counter alone, which lets a test repeat a timestamp or send an
// older one.
QStringList ConversaTest::Diz(const QString& chat, const QString& texto) {
    return DizEm(chat, texto, ++m_relogio);
}

QStringList ConversaTest::DizEm(const QString& chat, const QString& texto, qint64 timestamp) {
    // Throws away whatever was sent before this message, so the result holds only the answers to
    // it.
    m_zap.takeSent();
    IncomingMessage message;
    message.chatId = chat;
    message.body = texto;
    message.timestamp = timestamp;
    m_bot->RecebeMensagem(message);
    QStringList texts;
    for (const auto& sent : m_zap.takeSent()) {
        // EXPECT_EQ is used because ASSERT_EQ cannot return from a function with a value. A text
        // sent to the wrong chat is reported and still collected.
        EXPECT_EQ(sent.chatId, chat);
        texts << sent.text;
    }
    return texts;
}

// Each step depends on the stage the previous one left behind, so the walk stops at the first
// difference. The assertion returns from this method only; the calling test goes on.
void ConversaTest::Roteiro(const QString& chat, const std::vector<Passo>& passos) {
    for (size_t i = 0; i < passos.size(); ++i) {
        const QStringList got = Diz(chat, passos[i].mensagem);
        // Long messages are shown by their start and their length.
        const QString& m = passos[i].mensagem;
        // A message of 200 characters is shown as its first 80 followed by "... (200 caracteres)".
        const QString shown =
            m.size() > 80 ? m.left(80) + "... (" + QString::number(m.size()) + " caracteres)" : m;
        // Compares the whole list, so a missing, extra or reordered text fails the step. The stage
        // is queried only when the comparison fails, because gtest evaluates the streamed message
        // only then.
        ASSERT_EQ(got, passos[i].esperado) << "passo " << i + 1 << ", mensagem \"" << shown.toStdString()
                                           << "\", estágio agora " << Estagio(chat).toStdString();
    }
}

// Throws on an error reply, so a mistake in a test's own SQL ends the test instead of looking like
// an empty result.
SqlReply ConversaTest::Exec(const QString& sql) {
    const SqlReply reply = m_db->InjectSQL(sql);
    if (reply.isError())
        throw std::runtime_error("SQL recusado: " + sql.toStdString());
    return reply;
}

// Reads one column of the first row. The two markers keep "no row" apart from "row with a null",
// and the default column is why the queries below alias their value AS v.
QString ConversaTest::Valor(const QString& sql, const char* coluna) {
    const SqlReply reply = Exec(sql);
    if (reply.isNone())
        return QStringLiteral("<nenhuma linha>");
    return JsonText(reply.rows()[0], coluna, QStringLiteral("<null>"));
}

// Counts the rows returned, so a SELECT COUNT(*) would give 1 whatever the count is.
int ConversaTest::Conta(const QString& sql) {
    return Exec(sql).rows().count();
}

// Gives "<nenhuma linha>" for a chat with no interaction row in this shop. The merchant filter
// keeps out the same number's chats with other shops.
QString ConversaTest::Estagio(const QString& chat) {
    return Valor("SELECT stage AS v FROM mt_bot_interaction WHERE number_whatsapp = " + Q(chat) +
                 " AND merchant_id = " + Mq());
}

QString ConversaTest::IdPedidoTemp(const QString& chat) {
    return Valor("SELECT id AS v FROM mt_bot_order_temp WHERE number_whatsapp = " + Q(chat) +
                 " AND merchant_id = " + Mq());
}

// Matches the \n[div]\n[voltar] ending shared by many of the templates in CriaLoja; a change to
// that ending has to be made in both places.
QString ConversaTest::WithDivVoltar(const QString& corpo) {
    return corpo + "\n" + DIV + "\n" + VOLTAR;
}

// The stored template has no ", tudo bem?", so the bot is expected to add it along with the name.
// The shop name must match the one CriaLoja writes.
QString ConversaTest::Saudacao(const QString& nome) {
    return "Olá " + nome + ", tudo bem? Bem-vindo à Lanchonete Teste!";
}

QString ConversaTest::MenuCategorias(const QStringList& linhas) {
    return WithDivVoltar("Categorias:\n" + linhas.join("\n"));
}

QString ConversaTest::MenuProdutos(const QString& categoria, const QStringList& linhas) {
    return WithDivVoltar(categoria + ":\n" + linhas.join("\n"));
}

QString ConversaTest::PerguntaQuantidade(const QString& produto) {
    return WithDivVoltar("Quantidade de " + produto + "?");
}

// Two templates arrive as a single text. Neither contains the divider or the blank line, so both
// are expected from the bot itself.
QString ConversaTest::ProdutoAdicionado() {
    return "Produto adicionado!\n" + DIV + "\n\n" + kPosCompra;
}

QString ConversaTest::TipoRetirada(const QStringList& linhas) {
    return WithDivVoltar("Como receber?\n" + linhas.join("\n"));
}

// Joined with nothing in between, unlike the other menus, so each entry must bring its own line
// breaks.
QString ConversaTest::Enderecos(const QStringList& linhas) {
    return WithDivVoltar("Endereços:\n" + linhas.join(""));
}

QString ConversaTest::Bairros(const QStringList& linhas) {
    return WithDivVoltar("Bairros:\n" + linhas.join("\n"));
}

// The total is passed as finished text, so a test also checks how the bot formats the amount.
QString ConversaTest::Pagamentos(const QString& total, const QStringList& linhas) {
    return WithDivVoltar("Total " + total + "\n" + linhas.join("\n"));
}

// Turns each JSON row into a map from column name to text, so numbers are compared as strings and
// nulls appear as "<null>".
std::vector<std::map<std::string, QString>> ConversaTest::Linhas(const QString& sql) {
    std::vector<std::map<std::string, QString>> out;
    const JsonRows rows = Exec(sql).rows();
    for (int i = 0; i < rows.count(); ++i) {
        std::map<std::string, QString> row;
        for (auto it = rows[i].MemberBegin(); it != rows[i].MemberEnd(); ++it) {
            const std::string key(it->name.GetString(), it->name.GetStringLength());
            row[key] = JsonText(rows[i], key.c_str(), QStringLiteral("<null>"));
        }
        out.push_back(std::move(row));
    }
    return out;
}

// Runs the whole query and keeps the first row, so the SELECT needs an ORDER BY when several rows
// can match.
std::map<std::string, QString> ConversaTest::Linha(const QString& sql) {
    auto rows = Linhas(sql);
    return rows.empty() ? std::map<std::string, QString>{} : rows.front();
}
