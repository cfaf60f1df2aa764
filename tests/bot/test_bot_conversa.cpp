// Whole conversations with the ordering bot against the real data server: each test creates its
// own shop, sets its switches and catalogue with SQL, and talks to the bot message by message.

#include "BotConversa.h"
#include "bot/BotFormat.h"
#include "bot/BotRunner.h"
#include "orders/OrderStorage.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <future>
#include <mutex>
#include <thread>

namespace {

// The numbers in brackets are what the customer has to type. Here they are row ids, and the gap at
// 30 belongs to an inactive category that must stay out of the list.
const QStringList kCategoriasId = {"*[10]* Lanches", "*[20]* Bebidas", "*[40]* Porções"};
// The same three categories in a shop numbered by command codes: Porções is 4 here, not 3, so the
// number is the stored code and not the position in the list.
const QStringList kCategoriasCodigo = {"*[1]* Lanches", "*[2]* Bebidas", "*[4]* Porções"};
// Prices use the Brazilian format with a decimal comma. Açaí is sold by weight and takes
// quantities such as 0,5, while X-Burger takes whole units; several tests rely on that difference.
const QStringList kLanchesId = {"*[101]* X-Burger (R$15,50)", "*[102]* Açaí (R$30,00)",
                                "*[103]* Pastel (R$4,10)"};
const QStringList kLanchesCodigo = {"*[1]* X-Burger (R$15,50)", "*[2]* Açaí (R$30,00)",
                                    "*[3]* Pastel (R$4,10)"};
const QStringList kBebidasId = {"*[201]* Vinho do Porto (R$1.234,50)", "*[202]* Suco (R$6,00)"};
// These numbers are fixed by the bot, so the same list serves the shop numbered by ids and the one
// numbered by codes.
const QStringList kTipos = {"*[1]* Entregar no endereço", "*[2]* Retirar no balcão",
                            "*[3]* Consumir no local"};
// Addresses are numbered by position, not by row id: choosing 2 selects row 71. The main address
// (row 70) comes first, and the last entry, whose number is one more than the count of stored
// addresses, leads to typing a new one. Its bold mark closes after the text, unlike the others.
const QStringList kEnderecosMaria = {"*[1]* Rua A, 10 - Vila Nova\n\n", "*[2]* Rua B, 20 - Centro\n\n",
                                     "*[3] Novo endereço*"};
// A district without a fee shows no price but keeps the space after its name, so the trailing
// space in the text of Vila Nova is part of the expected reply.
const QStringList kBairrosId = {"*[2]* Centro (R$5,00)", "*[3]* Vila Nova "};
// Here Centro is 1 although its row id is 2. Tests in this shop can thus tell a typed code from
// the id that must be stored.
const QStringList kBairrosCodigo = {"*[1]* Centro (R$5,00)", "*[2]* Vila Nova "};
// The gap at 2 is a payment kind that the bot does not offer to customers. Payments keep these
// numbers in the shop numbered by codes too.
const QStringList kPagamentosId = {"*[1]* Dinheiro", "*[3]* Cartão"};

// Builds the complete cart reply that the bot must send, so a test states just the item lines and
// the subtotal. Item numbers follow the position in linhas, which is how the renumbering after a
// removal gets checked. An empty cart has another text and can't be built here, because it has no
// subtotal and no hint for removing items.
QString Carrinho(const QString& prefixo, const QStringList& linhas, const QString& subtotal) {
    // The prefix is joined straight to the title, so a notice placed before the cart must bring
    // its own divider and blank line, as kRemovido does.
    QString text = prefixo + "*Meu carrinho* 🛒";
    for (int i = 0; i < linhas.size(); ++i)
        text += "\n\n*[" + QString::number(i + 1) + "]* " + linhas[i];
    return text + "\n\n*Sub-Total: R$" + subtotal + "*\n" + DIV +
           "\n\nPara *remover* um produto do carrinho informe o número do item.\n" + DIV +
           "\n\n*[C]* Continuar comprando\n*[F]* Finalizar pedido";
}

const QString kRemovido = "Item removido com sucesso 👏\n" + DIV + "\n\n";

// Builds the complete summary sent before confirmation. The caller writes valores itself because
// its lines vary: the delivery fee appears when there is one, Pago for cash, and Troco when there
// is change to give. The order number is that of the temporary order, so it has to be read from
// the database during the test.
QString Resumo(const QString& pedido, const QString& carrinho, const QString& cliente, const QString& entrega,
               const QString& obs, const QString& pagamento, const QString& valores) {
    return "Lanchonete Teste Pedido " + pedido + "\n" + carrinho + "\nCliente: " + cliente +
           "\nEntrega: " + entrega + "\nObs: " + obs + "\nPagamento: " + pagamento + "\n" + valores + "\n" +
           DIV + "\n" + VOLTAR;
}

} // namespace

// Base of most tests: a shop whose menus are numbered by row ids. The helpers start from the
// greeting, so the chat must have no conversation under way when they are called; otherwise "oi"
// would be read as an answer to the current menu.
class ConversaPorId : public ConversaTest {
protected:
    // Switches that are not named in the initializer keep their defaults; the fixtures below name
    // further ones, such as those for stock.
    void SetUp() override { CriaLoja({.porId = true}); }

    // From the greeting (with the stored name, "" for a chat of no stored customer) to the
    // X-Burger's quantity question.
    void EscolheXBurger(const QString& chat, const QString& nome) {
        // Each step pairs a message with the whole list of replies expected for it. The greeting
        // therefore lists two texts, because the bot sends the first menu as a message of its own.
        Roteiro(chat, {
                          {"oi", {Saudacao(nome), kMenu}},
                          {"1", {MenuCategorias(kCategoriasId)}},
                          {"10", {MenuProdutos("Lanches", kLanchesId)}},
                          {"101", {PerguntaQuantidade("X-Burger")}},
                      });
    }
    // The same, then the quantity: that many X-Burgers in the cart.
    void CompraXBurger(const QString& chat, const QString& nome, const QString& quantidade) {
        // This leaves the chat at the quantity stage, so the next message is read as a quantity
        // and not as a menu number.
        EscolheXBurger(chat, nome);
        Roteiro(chat, {{quantidade, {ProdutoAdicionado()}}});
    }
    // Maria puts n X-Burgers in her cart (from the greeting).
    void MariaCompraXBurger(const QString& quantidade) { CompraXBurger(kMaria, "Maria", quantidade); }
};

// A shop whose menus are numbered by command codes. The same "1" then means a category, a product
// or a district according to the stage, while the rows written must still hold the real ids.
class ConversaPorCodigo : public ConversaTest {
protected:
    void SetUp() override { CriaLoja({.porId = false}); }
};

// The worked example: 2 x 15,50 and 0,500 x 30,00, delivered to a stored address in a district
// with a fee, paid in cash with change.
TEST_F(ConversaPorId, EntregaEmEnderecoGuardadoComTrocoExemploDoResumo) {
    // The amounts build up as 2 x 15,50 = 31,00, then 0,500 x 30,00 = 15,00, giving a subtotal of
    // 46,00. The fee of Centro, 5,00, makes 51,00, and paying with 60,00 leaves 9,00 of change.
    MariaCompraXBurger("2");
    // Menu letters are sent in both cases, "c" here and "F" below, because the bot accepts either.
    // The payment list already shows the total with the fee, so the fee must have been added when
    // the address was chosen.
    Roteiro(kMaria, {
                        {"c", {MenuCategorias(kCategoriasId)}},
                        {"10", {MenuProdutos("Lanches", kLanchesId)}},
                        {"102", {PerguntaQuantidade("Açaí")}},
                        {"0,5", {ProdutoAdicionado()}},
                        {"F", {TipoRetirada(kTipos)}},
                        {"1", {Enderecos(kEnderecosMaria)}},
                        {"2", {Pagamentos("R$51,00", kPagamentosId)}},
                        {"1", {kTroco}},
                        {"60", {kObs}},
                    });
    // The database assigns this id when the first product enters the cart, so it can be read only
    // after that step and before the confirmation deletes the temporary order.
    const QString temp = IdPedidoTemp(kMaria);
    // The answer "n" means no note. The summary shows that as "Sem observações", while the stored
    // delivery record gets an empty text.
    Roteiro(kMaria, {
                        {"n",
                         {Resumo(temp, "*X-Burger*\n2 x 15,50 = 31,00\n\n*Açaí*\n0,500 x 30,00 = 15,00",
                                 "Maria", "Entrega\nRua B, 20 - Centro", "Sem observações", "Dinheiro",
                                 "Subtotal: *R$46,00*\nTaxa de entrega: *R$5,00*\nTotal: *R$51,00*\nPago: "
                                 "*R$60,00*\nTroco: *R$9,00*")}},
                        {"1", {kConfirmado}},
                    });
    // This is the resting stage after a finished or cancelled order; the next message from the
    // chat is greeted as a new conversation.
    EXPECT_EQ(Estagio(kMaria), "neutro");

    const auto pedido = Linha("SELECT * FROM mt_order WHERE merchant_id = " + Mq());
    // Stops the test when no order was written, since an empty row has no columns for the at()
    // calls that follow.
    ASSERT_FALSE(pedido.empty());
    EXPECT_EQ(pedido.at("client_id"), "50");
    EXPECT_EQ(pedido.at("payment_id"), "1");
    EXPECT_EQ(pedido.at("status"), "Pendente");
    EXPECT_EQ(pedido.at("tipo_saida"), "Entrega");
    EXPECT_EQ(pedido.at("input_type"), "Bot");
    EXPECT_EQ(pedido.at("check_bot"), "n");
    // An exact time can be compared because the order takes its creation time from the test's
    // fixed setup and not from the server's clock.
    EXPECT_EQ(pedido.at("date_created"), "2024-03-05 19:07:45");
    EXPECT_EQ(pedido.at("pago"), "60.00");
    EXPECT_EQ(pedido.at("troco"), "9.00");
    EXPECT_EQ(pedido.at("subtotal"), "46.00");
    EXPECT_EQ(pedido.at("valor_total"), "51.00");
    EXPECT_EQ(pedido.at("delivery_fee"), "5.00");
    // Two lines were bought with quantities 2 and 0.5. The figure matches the number of lines, not
    // the sum of 2.5.
    EXPECT_EQ(pedido.at("qty_items"), "2");

    const auto entrega = Linha("SELECT * FROM mt_delivery_info WHERE order_id = " + pedido.at("id"));
    ASSERT_FALSE(entrega.empty());
    EXPECT_EQ(entrega.at("client_id"), "50");
    // The customer typed 2, a position in the list, and the record must hold the id of the row
    // behind it.
    EXPECT_EQ(entrega.at("client_address_id"), "71");
    EXPECT_EQ(entrega.at("client_phone_id"), "60");
    EXPECT_EQ(entrega.at("phone"), "11987654321");
    // The street is stored without its district, which has a column of its own; the text "Rua B,
    // 20 - Centro" exists only in what the customer reads.
    EXPECT_EQ(entrega.at("address"), "Rua B, 20");
    EXPECT_EQ(entrega.at("district_name"), "Centro");
    EXPECT_EQ(entrega.at("client_name"), "Maria");
    EXPECT_EQ(entrega.at("obs"), "");
    EXPECT_EQ(entrega.at("num_mesa"), "");

    // Ordering by id gives the lines in the order they were inserted, so index 0 is the product
    // bought first.
    const auto linhas =
        Linhas("SELECT product_id, descricao_produto, valor_unit, qtd, total, order_id FROM mt_cart "
               "ORDER BY id");
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_EQ(linhas[0].at("product_id"), "101");
    EXPECT_EQ(linhas[0].at("descricao_produto"), "X-Burger");
    EXPECT_EQ(linhas[0].at("valor_unit"), "15.50");
    EXPECT_EQ(linhas[0].at("qtd"), "2");
    EXPECT_EQ(linhas[0].at("total"), "31.00");
    EXPECT_EQ(linhas[1].at("product_id"), "102");
    // Quantities are stored with no padding zeros, 2 and 0.5, unlike money, which comes back with
    // two decimals. The three decimals of 0,500 belong to the message alone.
    EXPECT_EQ(linhas[1].at("qtd"), "0.5");
    EXPECT_EQ(linhas[1].at("total"), "15.00");
    EXPECT_EQ(linhas[1].at("order_id"), pedido.at("id"));

    // The address used and the phone became the only main ones; no address was added.
    EXPECT_EQ(Valor("SELECT GROUP_CONCAT(CONCAT(id, major) ORDER BY id) AS v FROM mt_client_address WHERE "
                    "client_id = 50"),
              "70n,71s");
    // Joining id and mark of all rows into one text checks the number of rows, their ids and their
    // marks together: an extra phone would add a second entry after 60s.
    EXPECT_EQ(Valor("SELECT GROUP_CONCAT(CONCAT(id, major) ORDER BY id) AS v FROM mt_client_phone WHERE "
                    "client_id = 50"),
              "60s");
    // Temporary rows removed; stock untouched while count_stock is not "s".
    EXPECT_EQ(Conta("SELECT id FROM mt_bot_order_temp"), 0);
    EXPECT_EQ(Conta("SELECT id FROM mt_bot_cart_temp"), 0);
    EXPECT_EQ(Valor("SELECT GROUP_CONCAT(qtd ORDER BY id) AS v FROM mt_product WHERE id IN (101, 102)"),
              "10,5");
}

// A new customer, shop numbered by command codes: name asked, delivery to a new address in a chosen
// district, card payment; customer texts with quotes, backslashes, accents and emoji kept whole.
TEST_F(ConversaPorCodigo, NovoClienteEntregaEmNovoEnderecoComCartao) {
    // The three texts hold characters with a meaning in SQL strings and in the encoded request,
    // plus emoji that take four bytes in UTF-8. A missing escape or a narrower character set would
    // change them on the way, and the comparisons below ask for equality.
    const QString nome = QStringLiteral("João D'Ávila 😀");
    const QString endereco = QStringLiteral("Rua \"Nova\", 5 \\ fundos 'casa' ção 🏠");
    const QString obs = QStringLiteral("Sem cebola \\o/ 'bem passado' 🍔");
    // The answer "1" comes five times and means first menu option, category, product, delivery and
    // district in turn, so the stage alone decides how it is read. As this chat has no stored
    // customer, finishing asks for a name, and choosing delivery goes to the districts because
    // there is no address to list. The total is 46,50 plus 5,00.
    Roteiro(kNovo, {
                       {"Olá", {Saudacao(""), kMenu}},
                       {"1", {MenuCategorias(kCategoriasCodigo)}},
                       {"1", {MenuProdutos("Lanches", kLanchesCodigo)}},
                       {"1", {PerguntaQuantidade("X-Burger")}},
                       {"3", {ProdutoAdicionado()}},
                       {"f", {kNome}},
                       {nome, {TipoRetirada(kTipos)}},
                       {"1", {Bairros(kBairrosCodigo)}},
                       {"1", {kCadastroEndereco}},
                       {endereco, {Pagamentos("R$51,50", {"*[1]* Dinheiro", "*[3]* Cartão"})}},
                       {"3", {kObs}},
                   });
    const QString temp = IdPedidoTemp(kNovo);
    Roteiro(kNovo,
            {
                {obs,
                 {Resumo(temp, "*X-Burger*\n3 x 15,50 = 46,50", nome, "Entrega\n" + endereco + " - Centro",
                         obs, "Cartão", "Subtotal: *R$46,50*\nTaxa de entrega: *R$5,00*\nTotal: *R$51,50*")}},
                {"1", {kConfirmado}},
            });

    // Rows 1 and 50 exist from the start, so the one left is the customer created by this
    // confirmation.
    const auto cliente = Linha("SELECT * FROM mt_client WHERE id <> 1 AND id <> 50");
    ASSERT_FALSE(cliente.empty());
    EXPECT_EQ(cliente.at("name"), nome);
    // The note of the order is also kept on the new customer's own record, besides the delivery
    // record checked further down.
    EXPECT_EQ(cliente.at("obs"), obs);
    const QString clientId = cliente.at("id");
    const auto telefone = Linha("SELECT * FROM mt_client_phone WHERE client_id = " + clientId);
    EXPECT_EQ(telefone.at("phone"), "11912345678");
    EXPECT_EQ(telefone.at("major"), "s");
    const auto end = Linhas("SELECT * FROM mt_client_address WHERE client_id = " + clientId);
    // One row proves that the typed address was stored once, and it also guards the indexing
    // below.
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].at("address"), endereco);
    // The customer typed code 1; the row must hold the id of Centro, which is 2.
    EXPECT_EQ(end[0].at("district_id"), "2");
    EXPECT_EQ(end[0].at("major"), "s");

    const auto pedido = Linha("SELECT * FROM mt_order WHERE merchant_id = " + Mq());
    EXPECT_EQ(pedido.at("client_id"), clientId);
    EXPECT_EQ(pedido.at("payment_id"), "3");
    // For a card the paid amount equals the total and the change is zero, although the summary
    // shows neither of them.
    EXPECT_EQ(pedido.at("pago"), "51.50");
    EXPECT_EQ(pedido.at("troco"), "0.00");
    EXPECT_EQ(pedido.at("valor_total"), "51.50");
    EXPECT_EQ(pedido.at("delivery_fee"), "5.00");
    const auto entrega = Linha("SELECT * FROM mt_delivery_info WHERE order_id = " + pedido.at("id"));
    // The delivery record must point to the address and phone created by the same confirmation, so
    // the ids are compared with the rows just read and not with fixed numbers.
    EXPECT_EQ(entrega.at("client_address_id"), end[0].at("id"));
    EXPECT_EQ(entrega.at("client_phone_id"), telefone.at("id"));
    EXPECT_EQ(entrega.at("address"), endereco);
    EXPECT_EQ(entrega.at("obs"), obs);
    EXPECT_EQ(entrega.at("client_name"), nome);
    EXPECT_EQ(entrega.at("district_name"), "Centro");
    EXPECT_EQ(Valor("SELECT CONCAT(product_id, ' ', qtd, ' ', total) AS v FROM mt_cart WHERE order_id = " +
                    pedido.at("id")),
              "101 3 46.50");
}

TEST_F(ConversaPorId, RetiradaPorClienteConhecidoNaoMexeNosEnderecos) {
    // The drink costs 2 x 6,00 = 12,00. Pick-up skips the address list and goes straight to the
    // payments, with no fee in the total.
    Roteiro(kMaria, {
                        {"oi", {Saudacao("Maria"), kMenu}},
                        {"1", {MenuCategorias(kCategoriasId)}},
                        {"20", {MenuProdutos("Bebidas", kBebidasId)}},
                        {"202", {PerguntaQuantidade("Suco")}},
                        {"2", {ProdutoAdicionado()}},
                        {"F", {TipoRetirada(kTipos)}},
                        {"2", {Pagamentos("R$12,00", kPagamentosId)}},
                        {"3", {kObs}},
                    });
    const QString temp = IdPedidoTemp(kMaria);
    Roteiro(kMaria, {
                        {"N",
                         {Resumo(temp, "*Suco*\n2 x 6,00 = 12,00", "Maria", "Retirar no balcão",
                                 "Sem observações", "Cartão", "Subtotal: *R$12,00*\nTotal: *R$12,00*")}},
                        {"1", {kConfirmado}},
                    });
    const auto pedido = Linha("SELECT * FROM mt_order WHERE merchant_id = " + Mq());
    EXPECT_EQ(pedido.at("tipo_saida"), "Retirada");
    EXPECT_EQ(pedido.at("client_id"), "50");
    EXPECT_EQ(pedido.at("delivery_fee"), "0.00");
    const auto entrega = Linha("SELECT * FROM mt_delivery_info WHERE order_id = " + pedido.at("id"));
    // A known customer who picks up has no address on the record, so 0 is stored there, while the
    // phone is still linked.
    EXPECT_EQ(entrega.at("client_address_id"), "0");
    EXPECT_EQ(entrega.at("client_phone_id"), "60");
    // Compare with the delivery test, where the mark moved to the address used. Here row 70 must
    // stay the main one.
    EXPECT_EQ(Valor("SELECT GROUP_CONCAT(CONCAT(id, major) ORDER BY id) AS v FROM mt_client_address WHERE "
                    "client_id = 50"),
              "70s,71n");
    EXPECT_EQ(Conta("SELECT id FROM mt_client"), 2); // "Consumidor" and Maria: nobody added
}

TEST_F(ConversaPorId, NovoClienteConsumindoNoLocalGanhaEnderecoSE) {
    CompraXBurger(kOutro, "", "1");
    // The answer "15,5" is read as 15,50, the exact total, so there is no change: the summary
    // below shows a Pago line but no Troco line.
    Roteiro(kOutro, {
                        {"F", {kNome}},
                        {"Ana", {TipoRetirada(kTipos)}},
                        {"3", {Pagamentos("R$15,50", kPagamentosId)}},
                        {"1", {kTroco}},
                        {"15,5", {kObs}},
                    });
    const QString temp = IdPedidoTemp(kOutro);
    Roteiro(kOutro,
            {
                {"n",
                 {Resumo(temp, "*X-Burger*\n1 x 15,50 = 15,50", "Ana", "Consumo no local", "Sem observações",
                         "Dinheiro", "Subtotal: *R$15,50*\nTotal: *R$15,50*\nPago: *R$15,50*")}},
                {"1", {kConfirmado}},
            });
    // No fixed id can be expected for a customer created during the test, so it is looked up by
    // the name given in the chat.
    const QString clientId = Valor("SELECT id AS v FROM mt_client WHERE name = 'Ana'");
    EXPECT_EQ(
        Valor("SELECT CONCAT(phone, ' ', major) AS v FROM mt_client_phone WHERE client_id = " + clientId),
        "31987654321 s");
    // A new customer gets an address row even without a delivery. It is marked as main, and its
    // text and district are set by the bot, as the customer was not asked for either.
    EXPECT_EQ(Valor("SELECT CONCAT(address, ' ', district_id, ' ', major) AS v FROM mt_client_address WHERE "
                    "client_id = " +
                    clientId),
              "S/E 2 s");
    const auto pedido = Linha("SELECT * FROM mt_order WHERE merchant_id = " + Mq());
    // The summary says "Consumo no local", while the order is stored under this shorter word.
    EXPECT_EQ(pedido.at("tipo_saida"), "Mesa");
    EXPECT_EQ(pedido.at("pago"), "15.50");
    EXPECT_EQ(pedido.at("troco"), "0.00");
    // The delivery record refers to the row "S/E", unlike the pick-up of a known customer, which
    // stores 0.
    EXPECT_EQ(
        Valor("SELECT client_address_id AS v FROM mt_delivery_info WHERE order_id = " + pedido.at("id")),
        Valor("SELECT id AS v FROM mt_client_address WHERE client_id = " + clientId));
}

// A customer who chose a delivery and then goes back to pick-up does not pay the delivery fee.
TEST_F(ConversaPorId, TaxaDeEntregaLimpaAoVoltarParaRetirada) {
    MariaCompraXBurger("1");
    // The first choice gives 15,50 + 5,00 = 20,50. Going back from the payments leads to the
    // delivery types, and choosing pick-up must bring the total down to 15,50 again.
    Roteiro(kMaria, {
                        {"F", {TipoRetirada(kTipos)}},
                        {"1", {Enderecos(kEnderecosMaria)}},
                        {"2", {Pagamentos("R$20,50", kPagamentosId)}},
                        {"V", {TipoRetirada(kTipos)}},
                        {"2", {Pagamentos("R$15,50", kPagamentosId)}},
                        {"3", {kObs}},
                    });
    // The temporary row is checked before the confirmation, because the final order takes its
    // amounts from there: a fee left behind would show here first.
    EXPECT_EQ(Valor("SELECT CONCAT(delivery_fee, ' ', total) AS v FROM mt_bot_order_temp"), "0.00 15.50");
    const QString temp = IdPedidoTemp(kMaria);
    Roteiro(kMaria, {
                        {"N",
                         {Resumo(temp, "*X-Burger*\n1 x 15,50 = 15,50", "Maria", "Retirar no balcão",
                                 "Sem observações", "Cartão", "Subtotal: *R$15,50*\nTotal: *R$15,50*")}},
                        {"1", {kConfirmado}},
                    });
    // The paid amount follows the corrected total as well, not the 20.50 shown earlier.
    EXPECT_EQ(Valor("SELECT CONCAT(delivery_fee, ' ', valor_total, ' ', pago) AS v FROM mt_order"),
              "0.00 15.50 15.50");
}

TEST_F(ConversaPorId, TrocoDinheiroExatoPoucoPalavraEDepoisCartao) {
    MariaCompraXBurger("2");
    // The order costs 31,00, so 20 is too little, and 0, -5 and a word are no usable amounts.
    // "50.00" is refused because the decimal mark is a comma; the same amount written "50,00" is
    // taken.
    Roteiro(kMaria, {
                        {"F", {TipoRetirada(kTipos)}},
                        {"2", {Pagamentos("R$31,00", kPagamentosId)}},
                        {"1", {kTroco}},
                        {"20", {kTroco}},
                        {"0", {kTroco}},
                        {"-5", {kTroco}},
                        {"cinquenta", {kTroco}},
                        {"50.00", {kTroco}},
                        {"50,00", {kObs}},
                    });
    // The change is worked out when the amount is accepted: 50.00 - 31.00 = 19.00.
    EXPECT_EQ(
        Valor("SELECT CONCAT(payment_id, ' ', paid_out, ' ', change_money) AS v FROM mt_bot_order_temp"),
        "1 50.00 19.00");
    const QString temp = IdPedidoTemp(kMaria);
    const QString carrinho = "*X-Burger*\n2 x 15,50 = 31,00";
    // Going back from the note leads to the payments and not to the change question, so cash has
    // to be chosen again before another amount is typed. Paying exactly 31 drops the Troco line.
    // The chat then goes back from the summary and from the change question, and ends with a card.
    Roteiro(kMaria, {
                        {"V", {Pagamentos("R$31,00", kPagamentosId)}},
                        {"1", {kTroco}},
                        {"31", {kObs}},
                        {"N",
                         {Resumo(temp, carrinho, "Maria", "Retirar no balcão", "Sem observações", "Dinheiro",
                                 "Subtotal: *R$31,00*\nTotal: *R$31,00*\nPago: *R$31,00*")}},
                        {"v", {kObs}},
                        {"V", {Pagamentos("R$31,00", kPagamentosId)}},
                        {"1", {kTroco}},
                        {"V", {Pagamentos("R$31,00", kPagamentosId)}},
                        {"3", {kObs}},
                    });
    // With the card the row holds the total as paid and no change, the same rule that the stored
    // orders of the other tests follow.
    EXPECT_EQ(
        Valor("SELECT CONCAT(payment_id, ' ', paid_out, ' ', change_money) AS v FROM mt_bot_order_temp"),
        "3 31.00 0.00");
    Roteiro(kMaria, {
                        {"N",
                         {Resumo(temp, carrinho, "Maria", "Retirar no balcão", "Sem observações", "Cartão",
                                 "Subtotal: *R$31,00*\nTotal: *R$31,00*")}},
                        // Cancelling at the summary removes the temporary order and creates nothing.
                        {"2", {kCancelado}},
                    });
    EXPECT_EQ(Estagio(kMaria), "neutro");
    EXPECT_EQ(Conta("SELECT id FROM mt_bot_order_temp"), 0);
    EXPECT_EQ(Conta("SELECT id FROM mt_bot_cart_temp"), 0);
    EXPECT_EQ(Conta("SELECT id FROM mt_order"), 0);
    // The extra parentheses are needed because the macro would otherwise split the braced list at
    // its comma and see three arguments.
    EXPECT_EQ(Diz(kMaria, "oi"), (QStringList{Saudacao("Maria"), kMenu}));
}

TEST_F(ConversaPorId, RemoverItensDoCarrinhoRenumera) {
    MariaCompraXBurger("1");
    // The three lines add up to 15,50 + 15,00 + 12,00 = 42,50. Removing item 2 takes off the 15,00
    // of Açaí and leaves 27,50, and Suco moves from 3 to 2.
    Roteiro(
        kMaria,
        {
            {"C", {MenuCategorias(kCategoriasId)}},
            {"10", {MenuProdutos("Lanches", kLanchesId)}},
            {"102", {PerguntaQuantidade("Açaí")}},
            {"0,5", {ProdutoAdicionado()}},
            {"C", {MenuCategorias(kCategoriasId)}},
            {"20", {MenuProdutos("Bebidas", kBebidasId)}},
            {"202", {PerguntaQuantidade("Suco")}},
            {"2", {ProdutoAdicionado()}},
            {"v",
             {Carrinho(
                 "", {"X-Burger\n1 x 15,50 = 15,50", "Açaí\n0,500 x 30,00 = 15,00", "Suco\n2 x 6,00 = 12,00"},
                 "42,50")}},
            {"2", {Carrinho(kRemovido, {"X-Burger\n1 x 15,50 = 15,50", "Suco\n2 x 6,00 = 12,00"}, "27,50")}},
        });
    EXPECT_EQ(Valor("SELECT CONCAT(subtotal, ' ', total) AS v FROM mt_bot_order_temp"), "27.50 27.50");
    const QString doisItens =
        Carrinho("", {"X-Burger\n1 x 15,50 = 15,50", "Suco\n2 x 6,00 = 12,00"}, "27,50");
    // With nothing left to remove, the text drops the subtotal and the removal hint but keeps both
    // ways on.
    const QString vazio = kRemovido + "*Meu carrinho* 🛒\n\n(Carrinho vazio)\n" + DIV +
                          "\n\n*[C]* Continuar comprando\n*[F]* Finalizar pedido";
    // With two items, 0 and 3 lie just outside the valid range, so the cart comes back without the
    // removal notice and with nothing changed. The answer "1" is then sent twice and removes
    // different products, since Suco becomes item 1 once X-Burger is gone. Finishing an empty cart
    // is refused and leads back to the after-purchase menu.
    Roteiro(kMaria,
            {
                {"0", {doisItens}},
                {"3", {doisItens}},
                {"V", {doisItens}},
                {"abc", {doisItens}},
                {"1", {Carrinho(kRemovido, {"Suco\n2 x 6,00 = 12,00"}, "12,00")}},
                {"1", {vazio}},
                {"f",
                 {"Seu carrinho está vazio! Adicione produtos ao seu carrinho para prosseguir com seu "
                  "pedido.\n" +
                  DIV + "\n\n" + kPosCompra}},
            });
    // The temporary order stays, with its amounts back to zero.
    EXPECT_EQ(Valor("SELECT CONCAT(subtotal, ' ', total) AS v FROM mt_bot_order_temp"), "0.00 0.00");
    EXPECT_EQ(Estagio(kMaria), "menu_pos_compra");
}

TEST_F(ConversaPorId, VoltarDeCadaEstagio) {
    // Where "V" leads depends on the data as well as on the stage. From the categories it goes to
    // the first menu while nothing was bought, and to the after-purchase menu once a temporary
    // order exists. From the delivery type it returns to the name because this customer is not
    // stored yet. From the payments it goes to the delivery type even when an address was typed in
    // between.
    Roteiro(kNovo, {
                       {"oi", {Saudacao(""), kMenu}},
                       {"1", {MenuCategorias(kCategoriasId)}},
                       {"v", {kMenu}}, // categories, no temporary order: first menu
                       {"1", {MenuCategorias(kCategoriasId)}},
                       {"10", {MenuProdutos("Lanches", kLanchesId)}},
                       {"V", {MenuCategorias(kCategoriasId)}}, // products
                       {"10", {MenuProdutos("Lanches", kLanchesId)}},
                       {"101", {PerguntaQuantidade("X-Burger")}},
                       {"V", {MenuProdutos("Lanches", kLanchesId)}}, // quantity
                       {"101", {PerguntaQuantidade("X-Burger")}},
                       {"1", {ProdutoAdicionado()}},
                       {"V", {Carrinho("", {"X-Burger\n1 x 15,50 = 15,50"}, "15,50")}}, // after-purchase
                       {"V", {Carrinho("", {"X-Burger\n1 x 15,50 = 15,50"}, "15,50")}}, // cart: not an option
                       {"C", {MenuCategorias(kCategoriasId)}},
                       {"V", {kPosCompra}}, // categories with a temporary order
                       {"F", {kNome}},
                       {"V", {kPosCompra}}, // name
                       {"F", {kNome}},
                       {"Zé", {TipoRetirada(kTipos)}},
                       {"V", {kNome}}, // delivery type, customer not stored
                       {"Zé", {TipoRetirada(kTipos)}},
                       {"1", {Bairros(kBairrosId)}},  // no stored address: districts
                       {"V", {TipoRetirada(kTipos)}}, // districts
                       {"1", {Bairros(kBairrosId)}},
                       {"2", {kCadastroEndereco}},
                       {"V", {Bairros(kBairrosId)}}, // new address
                       {"3", {kCadastroEndereco}},
                       {"Rua X", {Pagamentos("R$15,50", kPagamentosId)}},
                       {"V", {TipoRetirada(kTipos)}}, // payment
                       {"2", {Pagamentos("R$15,50", kPagamentosId)}},
                       {"1", {kTroco}},
                       {"V", {Pagamentos("R$15,50", kPagamentosId)}}, // change
                       {"3", {kObs}},
                       {"V", {Pagamentos("R$15,50", kPagamentosId)}}, // note
                       {"3", {kObs}},
                   });
    // The last delivery type chosen is pick-up, so the address typed earlier leaves no trace in
    // the summary. The text is built once because it must come back unchanged after a visit to the
    // note.
    const QString resumo =
        Resumo(IdPedidoTemp(kNovo), "*X-Burger*\n1 x 15,50 = 15,50", "Zé", "Retirar no balcão",
               "Sem observações", "Cartão", "Subtotal: *R$15,50*\nTotal: *R$15,50*");
    Roteiro(kNovo, {
                       {"N", {resumo}},
                       {"V", {kObs}}, // summary
                       {"n", {resumo}},
                   });
    // Checked before Maria starts: this chat stays at its summary while another one runs, since
    // the stage is kept per chat.
    EXPECT_EQ(Estagio(kNovo), "menu_confirma_pedido");

    // A stored customer: back from the delivery type goes to the after-purchase menu; back from
    // the address list to the delivery type.
    MariaCompraXBurger("1");
    // Maria is stored, so finishing does not ask for a name, and there is no name question for "V"
    // to return to.
    Roteiro(kMaria, {
                        {"F", {TipoRetirada(kTipos)}},
                        {"V", {kPosCompra}},
                        {"F", {TipoRetirada(kTipos)}},
                        {"1", {Enderecos(kEnderecosMaria)}},
                        {"v", {TipoRetirada(kTipos)}},
                    });
}

TEST_F(ConversaPorId, EscolhasInvalidasTrazemAMesmaLista) {
    const QString cats = MenuCategorias(kCategoriasId);
    const QString lanches = MenuProdutos("Lanches", kLanchesId);
    const QString qtd = PerguntaQuantidade("X-Burger");
    const QString tipos = TipoRetirada(kTipos);
    const QString ends = Enderecos(kEnderecosMaria);
    const QString bairros = Bairros(kBairrosId);
    // This total holds 15,50 plus the 5,00 of Centro, the district finally chosen below; the
    // refused answers before it must not alter the amount.
    const QString pags = Pagamentos("R$20,50", kPagamentosId);
    // A refused answer brings the same list back and leaves the stage as it was, so several can
    // follow one another before a valid one. Numbers are compared as a whole: " 1" with a space
    // and "2a" count as unknown, not as 1 and 2. A product is looked up within the chosen
    // category, which is why 201 fails among the Lanches.
    Roteiro(kMaria, {
                        {"oi", {Saudacao("Maria"), kMenu}},
                        {" 1", {kMenu}},
                        {"5", {kMenu}},
                        {"1", {cats}},
                        {"2a", {cats}},
                        {"99", {cats}},
                        {"30", {cats}}, // inactive category
                        {"1' OR '1'='1", {cats}},
                        {"10", {lanches}},
                        {"999", {lanches}},
                        {"201", {lanches}}, // a product of another category
                        {"x", {lanches}},
                        {"101", {qtd}},
                        {"1.5", {qtd}},
                        {"2,5", {qtd}}, // not whole, sold by the unit
                        {"0", {qtd}},
                        {"-1", {qtd}},
                        {"abc", {qtd}},
                        {"1", {ProdutoAdicionado()}},
                        {"X", {kPosCompra}},
                        {"F", {tipos}},
                        {"4", {tipos}},
                        {"0", {tipos}},
                        {"abc", {tipos}},
                        {"1", {ends}},
                        {"9", {ends}},
                        {"0", {ends}},
                        {"3", {bairros}},            // new address
                        {"1", {bairros}},            // "S/B" is never offered
                        {"4", {bairros}},            // inactive district
                        {"x' OR '1'='1", {bairros}}, // quoted: matches nothing
                        {"2", {kCadastroEndereco}},
                        {"Rua Nova, 1", {pags}},
                        {"2", {pags}}, // "A prazo" is never offered
                        {"5", {pags}}, // inactive
                        {"x' OR '1'='1", {pags}},
                        {"3", {kObs}},
                    });
    const QString resumo = Resumo(IdPedidoTemp(kMaria), "*X-Burger*\n1 x 15,50 = 15,50", "Maria",
                                  "Entrega\nRua Nova, 1 - Centro", "Sem observações", "Cartão",
                                  "Subtotal: *R$15,50*\nTaxa de entrega: *R$5,00*\nTotal: *R$20,50*");
    // Confirming takes exactly "1" and cancelling exactly "2". Near misses such as "1." and "2 "
    // repeat the summary, so an order is neither stored nor dropped by a loose reading.
    Roteiro(kMaria, {
                        {"N", {resumo}},
                        {" 1", {resumo}},
                        {"1.", {resumo}},
                        {"sim", {resumo}},
                        {"2 ", {resumo}},
                    });
    EXPECT_EQ(Conta("SELECT id FROM mt_order"), 0);
    // A known customer's typed address is added on confirmation, then made the main one.
    EXPECT_EQ(Diz(kMaria, "1"), QStringList{kConfirmado});
    // The typed address goes in with the id of its district and takes the main mark from Rua A;
    // the two older rows stay in place with "n".
    EXPECT_EQ(
        Valor("SELECT GROUP_CONCAT(CONCAT(address, ':', district_id, ':', major) ORDER BY id) AS v FROM "
              "mt_client_address WHERE client_id = 50"),
        "Rua A, 10:3:n,Rua B, 20:2:n,Rua Nova, 1:2:s");
    // No list position was chosen for this address, so the record has to carry the id of the row
    // created during the confirmation.
    EXPECT_EQ(Valor("SELECT client_address_id AS v FROM mt_delivery_info"),
              Valor("SELECT id AS v FROM mt_client_address WHERE address = 'Rua Nova, 1'"));
}

// A stored customer types a new address holding LIKE's pattern characters: it is added as typed
// (not taken for "Rua A, 10" of the same district), and found again as typed on the next order.
class EnderecoDigitado : public ConversaPorId, public ::testing::WithParamInterface<const char*> {};

TEST_P(EnderecoDigitado, ComCuringasOuBarraEhOProprio) {
    const QString endereco = QString::fromUtf8(GetParam());
    // The first round adds the address. The second types the same text again instead of choosing
    // it from the list, so the bot has to find the stored row by its text and reuse it.
    for (int pedido = 1; pedido <= 2; ++pedido) {
        // Failure messages then tell which of the two rounds they come from, as both run the same
        // lines.
        SCOPED_TRACE(pedido);
        MariaCompraXBurger("1");
        QStringList enderecos = kEnderecosMaria;
        if (pedido == 2) {
            // The address used in the first round became the main one, so it now leads the list
            // and the older two move down by one. The entry for a new address changes from 3 to 4.
            enderecos =
                QStringList{"*[1]* " + endereco + " - Vila Nova\n\n", "*[2]* Rua A, 10 - Vila Nova\n\n",
                            "*[3]* Rua B, 20 - Centro\n\n", "*[4] Novo endereço*"};
        }
        // The size of the list is also the number of its last entry, so this step asks for a new
        // address in both rounds. District 3 is the one of "Rua A, 10": read as a pattern, "Rua _,
        // 10" would match that row, because the underscore stands for any one character.
        Roteiro(kMaria, {
                            {"F", {TipoRetirada(kTipos)}},
                            {"1", {Enderecos(enderecos)}},
                            {QString::number(enderecos.size()), {Bairros(kBairrosId)}},
                            {"3", {kCadastroEndereco}},
                            {endereco, {Pagamentos("R$15,50", kPagamentosId)}},
                            {"3", {kObs}},
                        });
        Diz(kMaria, "N");
        // The queries below look for rows written by this confirmation, so the test ends here if
        // it did not happen.
        ASSERT_EQ(Diz(kMaria, "1"), QStringList{kConfirmado});
        // Rows 70 and 71 are the stored ones, so a higher id can only be the typed address. The
        // count of 3 then shows that the second round added no further row.
        const QString novo = Valor("SELECT id AS v FROM mt_client_address WHERE client_id = 50 AND id > 71");
        EXPECT_EQ(Conta("SELECT id FROM mt_client_address WHERE client_id = 50"), 3);
        EXPECT_EQ(Valor("SELECT address AS v FROM mt_client_address WHERE id = " + novo), endereco);
        // The second round leaves two delivery records, and the newest belongs to the order just
        // confirmed.
        EXPECT_EQ(Valor("SELECT client_address_id AS v FROM mt_delivery_info ORDER BY id DESC LIMIT 1"),
                  novo);
        EXPECT_EQ(
            Valor("SELECT GROUP_CONCAT(major ORDER BY id) AS v FROM mt_client_address WHERE client_id = 50"),
            "n,n,s");
    }
}
// The underscore and the percent sign are wildcards in LIKE, and the backslash is its default
// escape character, so the second value covers both remaining cases.
INSTANTIATE_TEST_SUITE_P(Bot, EnderecoDigitado, ::testing::Values("Rua _, 10", "Rua 1% \\ fundos"),
                         [](const auto& info) {
                             // Test names may hold just letters, digits and underscores, so the
                             // addresses can't serve as names themselves.
                             return info.index == 0 ? std::string("curinga") : std::string("barra");
                         });

TEST_F(ConversaPorId, PrimeiroMenuTelefonesHorarioEPagamentos) {
    // Options 2, 3 and 4 answer without leaving the first menu, so the next number is still read
    // there and no "V" is needed in between.
    Roteiro(kNovo, {
                       {"oi", {Saudacao(""), kMenu}},
                       {"2", {"Telefones:\n(11) 3333-4444\n\n(11) 99999-8888"}},
                       {"3", {"Seg a Sex 18h-23h\nSáb 18h-01h"}},
                       {"4", {"Aceitamos:\n- Dinheiro\n- Cartão"}},
                       {"V", {kMenu}},
                   });
    // A reload of the merchant record replaces the snapshot whole.
    Exec("UPDATE mt_merchant SET phone2 = '' WHERE id = " + Mq());
    // These two are the payments offered to customers, so switching both off leaves the list empty
    // and brings up its own message.
    Exec("UPDATE mt_payment SET active = 'Não' WHERE id IN (1, 3)");
    // The data is loaded into a fresh object and handed over once complete. Until set is called,
    // the bot goes on answering from the earlier one.
    auto snapshot = std::make_shared<BotSnapshot>();
    ASSERT_TRUE(CarregaDadosBot(*m_db, m_merchant, *snapshot));
    m_fotos.set(snapshot);
    // An empty second phone takes its blank line with it, so the reply ends right after the first
    // number.
    Roteiro(kNovo, {
                       {"2", {"Telefones:\n(11) 3333-4444"}},
                       {"4", {"Nenhum pagamento encontrado\n" + DIV + "\n\n" + VOLTAR}},
                       {"v", {kMenu}},
                   });
    EXPECT_EQ(Estagio(kNovo), "menu_inicial");
}

TEST_F(ConversaPorId, CancelarEmQualquerCaixaMasNaoComBrancoNoFim) {
    MariaCompraXBurger("2");
    // Cancelling needs the bare word in any mix of upper and lower case. One trailing space makes
    // it an ordinary answer, which the after-purchase menu does not know and answers with itself.
    Roteiro(kMaria, {
                        {"cancelar ", {kPosCompra}}, // an ordinary answer of the after-purchase menu
                        {"Cancelar", {kFinal}},
                    });
    EXPECT_EQ(Estagio(kMaria), "neutro");
    EXPECT_EQ(Conta("SELECT id FROM mt_bot_order_temp"), 0);
    EXPECT_EQ(Conta("SELECT id FROM mt_bot_cart_temp"), 0);
    // With no conversation open there is nothing to cancel, so the word counts as a first message.
    // The second one arrives inside the new conversation and ends it.
    Roteiro(kMaria, {
                        {"CANCELAR", {Saudacao("Maria"), kMenu}}, // a new conversation is greeted
                        {"cAnCeLaR", {kFinal}},
                    });
    // A chat without any record behaves the same way as one at rest.
    Roteiro(kNovo, {{"CANCELAR", {Saudacao(""), kMenu}}});
}

TEST_F(ConversaPorId, MesmaMensagemDuasVezesRespondidaUmaVez) {
    // The number is the message's timestamp in seconds, and the bot keeps the last one handled. A
    // message with the same second is dropped even when its text differs, as the "1" at 5000
    // shows; at 5001 the same text is answered.
    EXPECT_EQ(DizEm(kMaria, "oi", 5000), (QStringList{Saudacao("Maria"), kMenu}));
    EXPECT_EQ(DizEm(kMaria, "oi", 5000), QStringList{});
    EXPECT_EQ(DizEm(kMaria, "1", 5000), QStringList{}); // same timestamp second
    EXPECT_EQ(Estagio(kMaria), "menu_inicial");
    EXPECT_EQ(DizEm(kMaria, "1", 5001), QStringList{MenuCategorias(kCategoriasId)});
    // The stored value moves with the handled message and is what the next one gets compared with.
    EXPECT_EQ(Valor("SELECT message_id AS v FROM mt_bot_interaction"), "5001");
}

TEST_F(ConversaPorId, SaudacaoComPrimeiroClienteDoTelefoneOuSemNome) {
    // The same phone stored for a second customer: the first one's name greets.
    Exec("INSERT INTO mt_client (id, name, obs, merchant_id) VALUES (51, 'Mário', '', " + Mq() + ")");
    // Customer 51 shares the number with customer 50, and the greeting has to take the lower id,
    // Maria.
    Exec("INSERT INTO mt_client_phone (id, client_id, phone, major) VALUES (61, 51, '11987654321', 's')");
    EXPECT_EQ(Diz(kMaria, "oi"), (QStringList{Saudacao("Maria"), kMenu}));
    // A greeting without "[nome_cliente]" gets no name and no ", tudo bem?".
    auto snapshot = std::make_shared<BotSnapshot>(*m_fotos.get());
    // The snapshot in use is copied, changed and then replaced, not edited in place. In the
    // template the line break is written as a backslash followed by n, two characters, and the
    // expected reply shows a real line break in that spot.
    snapshot->templates.FMsgApresentacao = QStringLiteral("Bem-vindo à [nome_estabelecimento]!\\n😀");
    m_fotos.set(snapshot);
    EXPECT_EQ(Diz(kNovo, "oi"), (QStringList{"Bem-vindo à Lanchonete Teste!\n😀", kMenu}));
}

// The greeting's pause is a timed send: the first menu is held back 2000 ms by the messenger,
// and the bot does not wait for it (the next customer is answered at once).
TEST_F(ConversaPorId, PausaDaSaudacaoEhUmEnvioTemporizado) {
    // With this setting, a bot that slept during the pause would need at least 4000 ms for the two
    // greetings below.
    m_bot->setGreetingPause(std::chrono::milliseconds(2000));
    QElapsedTimer relogio;
    relogio.start();
    m_zap.clear();
    // The messages go straight to the bot so that both are sent before any reply is collected.
    // Raising the counter gives each one its own timestamp; with a repeated one in the same chat,
    // the message would be dropped.
    m_bot->RecebeMensagem({kMaria, QStringLiteral("oi"), ++m_relogio});
    m_bot->RecebeMensagem({kNovo, QStringLiteral("oi"), ++m_relogio});
    EXPECT_LT(relogio.elapsed(), 2000) << "the bot waited for the greeting's pause";
    const auto sent = m_zap.takeSent();
    // Two chats get a greeting and a menu each, and the indexes below depend on that number.
    ASSERT_EQ(sent.size(), 4u);
    const std::chrono::milliseconds none{0}, pause{2000};
    EXPECT_EQ(sent[0].text, Saudacao("Maria"));
    EXPECT_EQ(sent[0].pauseBefore, none);
    EXPECT_EQ(sent[1].text, kMenu);
    // The pause belongs to the second text of each chat. The greeting itself carries none, so the
    // customer sees something immediately.
    EXPECT_EQ(sent[1].pauseBefore, pause);
    EXPECT_EQ(sent[2].chatId, kNovo);
    EXPECT_EQ(sent[2].pauseBefore, none);
    EXPECT_EQ(sent[3].pauseBefore, pause);
}

TEST_F(ConversaPorId, EstagioDesconhecidoNaoRespondeEGuardaVazio) {
    Roteiro(kMaria, {{"oi", {Saudacao("Maria"), kMenu}}});
    // Stands for a record whose stage the bot does not know. Nothing is sent for it, and the stage
    // is stored as empty.
    Exec("UPDATE mt_bot_interaction SET stage = 'menu_que_nao_existe'");
    EXPECT_EQ(Diz(kMaria, "1"), QStringList{});
    EXPECT_EQ(Estagio(kMaria), "");
    // An empty stage counts as no conversation, so the customer loses one message and is greeted
    // on the next.
    EXPECT_EQ(Diz(kMaria, "1"), (QStringList{Saudacao("Maria"), kMenu}));
}

// With the bot switched off, customers' messages stay unread for the staff.
TEST_F(ConversaPorId, BotDesligadoDeixaNaoLidaEGruposEPropriasIgnoradas) {
    // The last two values mark a message from a group and one sent by the shop's own number. Each
    // message sets one of them, so both reasons for ignoring a message are tried separately.
    IncomingMessage grupo{"123456789-987654@g.us", "oi", 10, true, false};
    IncomingMessage propria{kMaria, "oi", 11, false, true};
    m_bot->RecebeMensagem(grupo);
    m_bot->RecebeMensagem(propria);
    EXPECT_TRUE(m_zap.readChats().empty());
    EXPECT_TRUE(m_zap.sent().empty());

    Exec("UPDATE mt_settings SET bot_power = 'n' WHERE merchant_id = " + Mq());
    // The switch is read from the snapshot and not from the database at each message, so the
    // change has no effect until the data is loaded again and handed to the bot.
    auto snapshot = std::make_shared<BotSnapshot>();
    ASSERT_TRUE(CarregaDadosBot(*m_db, m_merchant, *snapshot));
    m_fotos.set(snapshot);
    EXPECT_EQ(Diz(kMaria, "oi"), QStringList{});
    EXPECT_TRUE(m_zap.readChats().empty());
    // A message ignored in this way leaves no conversation record, so the chat starts with a
    // greeting once the bot is on again.
    EXPECT_EQ(Conta("SELECT id FROM mt_bot_interaction"), 0);

    // Switched on again: the next message is read and answered.
    Exec("UPDATE mt_settings SET bot_power = 's' WHERE merchant_id = " + Mq());
    ASSERT_TRUE(CarregaDadosBot(*m_db, m_merchant, *snapshot));
    m_fotos.set(std::make_shared<BotSnapshot>(*snapshot));
    EXPECT_EQ(Diz(kMaria, "oi"), (QStringList{Saudacao("Maria"), kMenu}));
    EXPECT_EQ(m_zap.readChats(), std::vector<QString>{kMaria});
}

// The data server fails in the middle of a handler: what was sent stays sent, nothing is stored
// for the message, and the next message is read against the earlier stage.
TEST_F(ConversaPorId, FalhaDoServidorNoMeioDoHandler) {
    // On the greeting's first statement: nothing at all.
    m_gw->falhaNaChamada = m_gw->chamadas + 1;
    EXPECT_EQ(Diz(kMaria, "oi"), QStringList{});
    EXPECT_EQ(Conta("SELECT id FROM mt_bot_interaction"), 0);

    m_gw->falhaNaChamada = 0;
    EscolheXBurger(kMaria, "Maria");
    const QString messageId = Valor("SELECT message_id AS v FROM mt_bot_interaction");
    // Quantity: 1 conversation record, 2 product and order, 3 new temporary order, 4 product and
    // order again, 5 cart line (fails).
    m_gw->falhaNaChamada = m_gw->chamadas + 5;
    EXPECT_EQ(Diz(kMaria, "2"), QStringList{});
    EXPECT_EQ(Estagio(kMaria), "quantidade");
    // The timestamp stays that of the last handled message, so the failed one is not counted as
    // answered.
    EXPECT_EQ(Valor("SELECT message_id AS v FROM mt_bot_interaction"), messageId);
    // At this stage the statements stand on their own: the temporary order from the third call
    // remains although the cart line failed. The next attempt has to go on with that order and not
    // create another.
    EXPECT_EQ(Conta("SELECT id FROM mt_bot_order_temp"), 1);
    EXPECT_EQ(Conta("SELECT id FROM mt_bot_cart_temp"), 0);

    // The total of 31,00 shows that the repeated quantity gave one line of two units; a line left
    // over from the failed attempt would have made it 62,00.
    Roteiro(kMaria,
            {
                {"2", {ProdutoAdicionado()}},
                {"F", {TipoRetirada(kTipos)}},
                {"2", {Pagamentos("R$31,00", kPagamentosId)}},
                {"3", {kObs}},
                {"N",
                 {Resumo(IdPedidoTemp(kMaria), "*X-Burger*\n2 x 15,50 = 31,00", "Maria", "Retirar no balcão",
                         "Sem observações", "Cartão", "Subtotal: *R$31,00*\nTotal: *R$31,00*")}},
            });
    // Confirmation: 1 record, 2 confirmation query, 3 customer, 4-5 phone marks, 6 the order (fails).
    m_gw->falhaNaChamada = m_gw->chamadas + 6;
    EXPECT_EQ(Diz(kMaria, "1"), QStringList{});
    EXPECT_EQ(Estagio(kMaria), "menu_confirma_pedido");
    EXPECT_EQ(Conta("SELECT id FROM mt_order"), 0);
    EXPECT_EQ(Conta("SELECT id FROM mt_bot_order_temp"), 1);

    EXPECT_EQ(Diz(kMaria, "1"), QStringList{kConfirmado});
    EXPECT_EQ(Conta("SELECT id FROM mt_order"), 1);
    EXPECT_EQ(Conta("SELECT id FROM mt_cart"), 1);
    EXPECT_EQ(Conta("SELECT id FROM mt_bot_order_temp"), 0);
    EXPECT_EQ(Estagio(kMaria), "neutro");
}

// Another program (the desk) writes an order and a customer of the same name at the very moment
// the bot confirms: the bot's rows keep their own ids.
TEST_F(ConversaPorId, IdsNovosSaoOsDaPropriaGravacao) {
    CompraXBurger(kNovo, "", "1");
    Roteiro(kNovo, {
                       {"F", {kNome}},
                       {"Bia", {TipoRetirada(kTipos)}},
                       {"2", {Pagamentos("R$15,50", kPagamentosId)}},
                       {"3", {kObs}},
                   });
    const QString M = Mq();
    // The desk's order is for the customer it stored itself: the bot's customer is not there for
    // anyone else until the bot's confirmation is stored whole.
    QString deskClient;
    // The hook runs right after each statement of the bot and gets its text, which lets the test
    // slip in the desk's rows between two steps of the confirmation.
    m_gw->depois = [this, M, &deskClient](const QString& sql) {
        // The space after the table name matters: without it the inserts into mt_client_phone and
        // mt_client_address would match as well.
        if (sql.startsWith("INSERT INTO mt_client "))
            deskClient = QString::number(InsertIdOf(Exec(
                "INSERT INTO mt_client (id, name, obs, merchant_id) VALUES (NULL, 'Bia', 'balcão', " + M + ")")));
        // This relies on the customer being inserted before the order, so that deskClient is
        // already filled when the order is written.
        if (sql.startsWith("INSERT INTO mt_order "))
            Exec("INSERT INTO mt_order (id, merchant_id, client_id, status, input_type) VALUES (NULL, " + M +
                 ", " + deskClient + ", 'Pendente', 'Operador')");
    };
    Diz(kNovo, "N");
    EXPECT_EQ(Diz(kNovo, "1"), QStringList{kConfirmado});
    // The hook refers to the local deskClient, so it is removed before that variable goes out of
    // scope.
    m_gw->depois = nullptr;

    const QString botClient = Valor("SELECT client_id AS v FROM mt_client_phone WHERE phone = '11912345678'");
    const auto botOrder = Linha("SELECT * FROM mt_order WHERE input_type = 'Bot'");
    const QString deskOrder = Valor("SELECT id AS v FROM mt_order WHERE input_type = 'Operador'");
    // This text is what Valor gives when there is no row. Without the check, a missing desk order
    // would turn into 0 in the comparison that follows.
    ASSERT_NE(deskOrder, "<nenhuma linha>");
    // The bot inserted first and the desk right after it, so the desk's id is the higher one. Code
    // that took the highest id of the table as its own would have picked the wrong order, and the
    // checks below would show it.
    EXPECT_LT(botOrder.at("id").toInt(), deskOrder.toInt());
    EXPECT_EQ(botOrder.at("client_id"), botClient);
    EXPECT_EQ(Valor("SELECT obs AS v FROM mt_client WHERE id = " + botClient), "");
    EXPECT_NE(deskClient, botClient);
    EXPECT_EQ(Valor("SELECT client_id AS v FROM mt_order WHERE input_type = 'Operador'"), deskClient);
    // No phone may hang on the desk's customer, which is told apart from the bot's customer of the
    // same name by its note.
    EXPECT_EQ(Conta("SELECT mt_client_phone.id FROM mt_client, mt_client_phone WHERE mt_client.id = "
                    "mt_client_phone.client_id AND mt_client.obs = 'balcão'"),
              0);
    EXPECT_EQ(Valor("SELECT order_id AS v FROM mt_delivery_info"), botOrder.at("id"));
    EXPECT_EQ(Valor("SELECT client_id AS v FROM mt_delivery_info"), botClient);
    EXPECT_EQ(Valor("SELECT GROUP_CONCAT(order_id) AS v FROM mt_cart"), botOrder.at("id"));
}

class ConversaComEstoque : public ConversaTest {
protected:
    void SetUp() override { CriaLoja({.porId = true, .bloqueiaEstoque = true, .contaEstoque = true}); }
};

TEST_F(ConversaComEstoque, EstoqueBloqueiaListaEBaixaNaConfirmacao) {
    const QStringList lanches = {"*[101]* X-Burger (R$15,50)",
                                 "*[102]* Açaí (R$30,00)"}; // Pastel has no stock
    // Porções stays in the category list although all its products are out of stock, and choosing
    // it brings the categories again. Pastel is left out of the list, and its number is refused
    // too, so knowing the id does not get round the stock. The total is 31,00 + 45,00 = 76,00.
    Roteiro(kMaria, {
                        {"oi", {Saudacao("Maria"), kMenu}},
                        {"1", {MenuCategorias(kCategoriasId)}},
                        {"40", {MenuCategorias(kCategoriasId)}}, // nothing in stock there
                        {"10", {MenuProdutos("Lanches", lanches)}},
                        {"103", {MenuProdutos("Lanches", lanches)}},
                        {"101", {PerguntaQuantidade("X-Burger")}},
                        {"2", {ProdutoAdicionado()}},
                        {"C", {MenuCategorias(kCategoriasId)}},
                        {"10", {MenuProdutos("Lanches", lanches)}},
                        {"102", {PerguntaQuantidade("Açaí")}},
                        {"1,5", {ProdutoAdicionado()}},
                        {"F", {TipoRetirada(kTipos)}},
                        {"2", {Pagamentos("R$76,00", kPagamentosId)}},
                        {"3", {kObs}},
                    });
    Roteiro(kMaria, {
                        {"N",
                         {Resumo(IdPedidoTemp(kMaria),
                                 "*X-Burger*\n2 x 15,50 = 31,00\n\n*Açaí*\n1,500 x 30,00 = 45,00", "Maria",
                                 "Retirar no balcão", "Sem observações", "Cartão",
                                 "Subtotal: *R$76,00*\nTotal: *R$76,00*")}},
                        {"1", {kConfirmado}},
                    });
    // This text holds two values, 8 and 3.5: the stocks 10 and 5 less the 2 units and the 1,5
    // sold. Weighed products lose the fraction too.
    EXPECT_EQ(Valor("SELECT GROUP_CONCAT(qtd ORDER BY id) AS v FROM mt_product WHERE id IN (101, 102)"),
              "8,3.5");
}

TEST_F(ConversaPorId, RunnerAtendeEmOrdemForaDaLinhaDeQuemPostaETrocaAFoto) {
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    // The callback notes which thread delivers each message. It writes under a lock because it
    // runs on a thread other than the test's.
    m_zap.setOnDeliver([&](const SimulatedMessenger::Sent&) {
        std::lock_guard lock(mutex);
        threads.push_back(std::this_thread::get_id());
    });
    BotRunner runner(*m_bot);
    // Two chats are mixed in one batch. Equal timestamps in different chats don't collide, since
    // repeated messages are judged per chat.
    runner.Post({{kMaria, "oi", 100, false, false},
                 {kNovo, "oi", 100, false, false},
                 {kMaria, "1", 101, false, false},
                 {kNovo, "1", 101, false, false},
                 {kMaria, "10", 102, false, false}});
    // The results may be read only after the queue is empty; before that, the list of sent texts
    // could still be growing.
    runner.WaitIdle();
    std::vector<std::pair<QString, QString>> got;
    for (const auto& s : m_zap.takeSent())
        got.emplace_back(s.chatId, s.text);
    // The replies come in the order of the posted messages across both chats, and the two texts of
    // a greeting stay next to each other.
    const std::vector<std::pair<QString, QString>> expected = {{kMaria, Saudacao("Maria")},
                                                               {kMaria, kMenu},
                                                               {kNovo, Saudacao("")},
                                                               {kNovo, kMenu},
                                                               {kMaria, MenuCategorias(kCategoriasId)},
                                                               {kNovo, MenuCategorias(kCategoriasId)},
                                                               {kMaria, MenuProdutos("Lanches", kLanchesId)}};
    EXPECT_EQ(got, expected);
    for (const auto& id : threads)
        EXPECT_NE(id, std::this_thread::get_id());

    // New templates take effect from the next message on.
    auto snapshot = std::make_shared<BotSnapshot>(*m_fotos.get());
    snapshot->templates.FMsgMenuInicial = QStringLiteral("MENU NOVO");
    m_fotos.set(snapshot);
    // This chat is at the categories with nothing bought, so "v" asks for the first menu, the text
    // that was just changed.
    runner.Post(IncomingMessage{kNovo, "v", 102, false, false});
    runner.WaitIdle();
    const auto after = m_zap.takeSent();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].text, "MENU NOVO");
}

TEST_F(ConversaPorId, CarregaTemplatesDaLojaOuFalha) {
    BotTemplates t;
    ASSERT_TRUE(CarregaTemplates(*m_db, m_merchant, t));
    EXPECT_EQ(t.FMsgMenuInicial, kMenu);
    EXPECT_EQ(t.FMsgPedidoConfirmado, kConfirmado);
    // Templates are loaded raw: the names in brackets and the written line breaks are still there,
    // because they are replaced when a message is built and not when the shop is loaded.
    EXPECT_EQ(t.FMsgMenuQuantidade, "Quantidade de [nome_produto]?\\n[div]\\n[voltar]");
    EXPECT_EQ(t.FMsgDivisor, DIV);
    EXPECT_EQ(t.FMsgVoltar, VOLTAR);

    BotTemplates semServidor;
    // Nothing listens on this port, so the request fails; that has to come back as false and not
    // as empty templates.
    EXPECT_FALSE(CarregaTemplates(SqlGateway("http://127.0.0.1:1/sql"), m_merchant, semServidor));
    Exec("DELETE FROM mt_bot_message_default WHERE merchant_id = " + Mq());
    BotTemplates semLinha;
    EXPECT_FALSE(CarregaTemplates(*m_db, m_merchant, semLinha));
    BotSnapshot foto;
    // Loading the whole snapshot needs the templates as well, so the missing row makes it fail
    // too.
    EXPECT_FALSE(CarregaDadosBot(*m_db, m_merchant, foto));
}

// Messages the bot cannot store: a text longer than the shop's text columns hold (64 KB) or than a
// request to the data server may be (1 MB), a NUL character (the data server refuses any statement
// holding one) and amounts past the money columns (DECIMAL(12,2)). Sent at the stage of each case,
// the stage answers it with its own reply for an option it does not take, and the conversation
// goes on to a confirmed order.
struct CasoNaoCabe {
    // Becomes part of the test's name, so it may hold just letters, digits and underscores and has
    // to be unique.
    const char* nome;
    // Must equal one of the stage names passed to aqui in the test; it decides where in the
    // conversation the message is sent.
    const char* estagio;
    // A QString and not a C string, because some cases hold a NUL character, which would end a C
    // string early.
    QString mensagem;
};
// Prints the name alone, as the message itself may be two million characters long.
void PrintTo(const CasoNaoCabe& c, std::ostream* os) {
    *os << c.nome;
}
class MensagemQueNaoCabe : public ConversaPorId, public ::testing::WithParamInterface<CasoNaoCabe> {};

TEST_P(MensagemQueNaoCabe, RecebeARespostaDoEstagioEOPedidoSegue) {
    const QString qtd = PerguntaQuantidade("Açaí");
    const QString bairros = Bairros(kBairrosId);
    const QString pags = Pagamentos("R$20,00", kPagamentosId);
    std::vector<Passo> passos;
    // The answer of the stage expected to refuse the case's message, when the case is at that stage.
    auto aqui = [&](const char* estagio, const QString& resposta) {
        // The stages are compared by content; comparing the two pointers directly would compare
        // addresses. The refused message is placed just before the regular answer of the same
        // stage, so that answer also proves that the stage did not move.
        if (QLatin1String(estagio) == QLatin1String(GetParam().estagio))
            passos.push_back({GetParam().mensagem, {resposta}});
    };
    passos.push_back({"oi", {Saudacao(""), kMenu}});
    passos.push_back({"1", {MenuCategorias(kCategoriasId)}});
    passos.push_back({"10", {MenuProdutos("Lanches", kLanchesId)}});
    passos.push_back({"102", {qtd}});
    aqui("quantidade", qtd);
    passos.push_back({"0,5", {ProdutoAdicionado()}});
    passos.push_back({"F", {kNome}});
    aqui("cadastra_nome_cliente", kNome);
    passos.push_back({"Ana", {TipoRetirada(kTipos)}});
    passos.push_back({"1", {bairros}});
    aqui("menu_bairro", bairros);
    passos.push_back({"2", {kCadastroEndereco}});
    aqui("cadastra_endereco_cliente", kCadastroEndereco);
    passos.push_back({"Rua Nova, 5", {pags}});
    aqui("menu_pagamento", pags);
    passos.push_back({"1", {kTroco}});
    aqui("menu_cadastra_troco", kTroco);
    passos.push_back({"50", {kObs}});
    aqui("menu_observacao", kObs);
    // Guards the test itself: a misspelled stage would match no call of aqui, and the conversation
    // would pass without the message having been sent.
    ASSERT_EQ(std::count_if(passos.begin(), passos.end(),
                            [](const Passo& p) { return p.mensagem == GetParam().mensagem; }),
              1);
    Roteiro(kNovo, passos);
    // A fatal failure inside Roteiro ends just that function. Without this return the test would
    // go on from an unknown stage and report misleading errors.
    if (HasFatalFailure())
        return;

    // The order costs 15,00 plus 5,00, so paying with 50,00 leaves 30,00. These figures show that
    // the refused amount or text left nothing in the temporary order.
    Roteiro(kNovo, {
                       {"sem cebola",
                        {Resumo(IdPedidoTemp(kNovo), "*Açaí*\n0,500 x 30,00 = 15,00", "Ana",
                                "Entrega\nRua Nova, 5 - Centro", "sem cebola", "Dinheiro",
                                "Subtotal: *R$15,00*\nTaxa de entrega: *R$5,00*\nTotal: *R$20,00*\nPago: "
                                "*R$50,00*\nTroco: *R$30,00*")}},
                       {"1", {kConfirmado}},
                   });
    const auto pedido = Linha("SELECT * FROM mt_order WHERE merchant_id = " + Mq());
    ASSERT_FALSE(pedido.empty());
    EXPECT_EQ(pedido.at("pago"), "50.00");
    EXPECT_EQ(pedido.at("troco"), "30.00");
    EXPECT_EQ(pedido.at("valor_total"), "20.00");
    const auto entrega = Linha("SELECT * FROM mt_delivery_info WHERE order_id = " + pedido.at("id"));
    EXPECT_EQ(entrega.at("client_name"), "Ana");
    EXPECT_EQ(entrega.at("address"), "Rua Nova, 5");
    EXPECT_EQ(entrega.at("obs"), "sem cebola");
    EXPECT_EQ(Valor("SELECT CONCAT(qtd, ' ', total) AS v FROM mt_cart WHERE order_id = " + pedido.at("id")),
              "0.5 15.00");
}

namespace {
// 71680 bytes, just above the 65535 that a text column holds, yet small enough for a request to
// carry.
const QString kTexto70KB(70 * 1024, QLatin1Char('a'));
// Above the 1 MB limit, so the request itself would fail before any column size mattered.
const QString kTexto2MB(2 * 1024 * 1024, QLatin1Char('a'));
// The NUL sits in the middle and is added as a QChar, so the string keeps all nine characters.
const QString kComNul = QStringLiteral("Ana") + QChar(0) + QStringLiteral("Maria");
// Far beyond a 64-bit integer, so reading it as a number must end in a refusal and not wrap round
// to a smaller value.
const QString kTrintaDigitos = QStringLiteral("123456789012345678901234567890");
} // namespace

// The stages are spread so that numbers, free texts and menu choices each meet messages they can't
// take. The case with half a cent sits right at the edge: DECIMAL(12,2) holds up to 9999999999.99,
// and 9999999999,995 would round up to 10000000000.00.
INSTANTIATE_TEST_SUITE_P(
    Bot, MensagemQueNaoCabe,
    ::testing::Values(CasoNaoCabe{"quantidade_1e12", "quantidade", "1e12"},
                      CasoNaoCabe{"quantidade_30_digitos", "quantidade", kTrintaDigitos},
                      CasoNaoCabe{"nome_70KB", "cadastra_nome_cliente", kTexto70KB},
                      CasoNaoCabe{"nome_com_nul", "cadastra_nome_cliente", kComNul},
                      CasoNaoCabe{"bairro_com_nul", "menu_bairro", kComNul},
                      CasoNaoCabe{"bairro_2MB", "menu_bairro", kTexto2MB},
                      CasoNaoCabe{"endereco_70KB", "cadastra_endereco_cliente", kTexto70KB},
                      CasoNaoCabe{"endereco_com_nul", "cadastra_endereco_cliente", kComNul},
                      CasoNaoCabe{"pagamento_com_nul", "menu_pagamento", kComNul},
                      CasoNaoCabe{"pagamento_2MB", "menu_pagamento", kTexto2MB},
                      CasoNaoCabe{"troco_1e12", "menu_cadastra_troco", "1e12"},
                      CasoNaoCabe{"troco_30_digitos", "menu_cadastra_troco", kTrintaDigitos},
                      CasoNaoCabe{"troco_meio_centavo_acima_do_maior", "menu_cadastra_troco",
                                  "9999999999,995"},
                      CasoNaoCabe{"observacao_70KB", "menu_observacao", kTexto70KB},
                      CasoNaoCabe{"observacao_com_nul", "menu_observacao", kComNul}),
    [](const auto& info) { return std::string(info.param.nome); });

// A cart just under the largest amount the money columns hold: one more item, or a district's
// delivery fee, would not fit; the quantity is asked again and the address and district lists
// come again, while a free district and pick-up still lead to a confirmed order.
TEST_F(ConversaPorId, TotalQueNaoCabeComMaisUmItemOuComATaxa) {
    const QString qtdAcai = PerguntaQuantidade("Açaí");
    const QString qtdXBurger = PerguntaQuantidade("X-Burger");
    const QString lanches = MenuProdutos("Lanches", kLanchesId);
    const QString cats = MenuCategorias(kCategoriasId);
    const QString ends = Enderecos(kEnderecosMaria);
    const QString bairros = Bairros(kBairrosId);
    Roteiro(kMaria, {
                        {"oi", {Saudacao("Maria"), kMenu}},
                        {"1", {cats}},
                        {"10", {lanches}},
                        {"102", {qtdAcai}},
                        {"333333334", {qtdAcai}}, // 10.000.000.020,00
                        {"333333333,3", {ProdutoAdicionado()}},
                        {"C", {cats}},
                        {"10", {lanches}},
                        {"101", {qtdXBurger}},
                        {"1", {qtdXBurger}},
                        {"V", {lanches}},
                        {"V", {cats}},
                        {"V", {kPosCompra}},
                        {"F", {TipoRetirada(kTipos)}},
                        {"1", {ends}},
                        {"2", {ends}}, // Rua B, in Centro: R$5,00
                        {"3", {bairros}},
                        {"2", {bairros}}, // Centro
                        {"3", {kCadastroEndereco}},
                        {"Rua C, 3", {Pagamentos("R$9.999.999.999,00", kPagamentosId)}},
                        {"V", {TipoRetirada(kTipos)}},
                        {"2", {Pagamentos("R$9.999.999.999,00", kPagamentosId)}},
                        {"3", {kObs}},
                    });
    // The summary is not compared here; it is asked for only because the confirmation can be given
    // from that stage alone.
    Diz(kMaria, "N");
    ASSERT_EQ(Diz(kMaria, "1"), QStringList{kConfirmado});
    const auto pedido = Linha("SELECT * FROM mt_order WHERE merchant_id = " + Mq());
    ASSERT_FALSE(pedido.empty());
    EXPECT_EQ(pedido.at("tipo_saida"), "Retirada");
    // The amount arrives with all its digits, which also shows that it was not carried through a
    // type with too little precision.
    EXPECT_EQ(pedido.at("subtotal"), "9999999999.00");
    EXPECT_EQ(pedido.at("valor_total"), "9999999999.00");
    EXPECT_EQ(pedido.at("delivery_fee"), "0.00");
}

// The longest text the bot takes, written in the characters that grow most on the way (single
// quotes, doubled in SQL and escaped in the request), as name, address and note of one order: it
// reaches the order whole. One byte more is refused.
TEST_F(ConversaPorId, TextoMaisLongoAceitoChegaInteiroAoPedido) {
    // A quote takes one byte in UTF-8, so this text has exactly as many bytes as the limit allows.
    const QString maior(bot::kMaxCustomerTextBytes, QLatin1Char('\''));
    // Half the limit in two-byte letters plus one single byte: for an even limit of N that is N/2
    // x 2 + 1 = N + 1 bytes, in about half as many characters. It is refused only if the limit
    // counts bytes and not characters.
    const QString umAMais =
        QString(bot::kMaxCustomerTextBytes / 2, QChar(0xE9)) + QLatin1Char('a'); // "é": 2 bytes
    CompraXBurger(kNovo, "", "1");
    // The text that is too long comes before the accepted one at both the name and the address, so
    // the test also shows that a refusal does not spoil the next answer.
    Roteiro(kNovo, {
                       {"F", {kNome}},
                       {umAMais, {kNome}},
                       {maior, {TipoRetirada(kTipos)}},
                       {"1", {Bairros(kBairrosId)}},
                       {"2", {kCadastroEndereco}},
                       {umAMais, {kCadastroEndereco}},
                       {maior, {Pagamentos("R$20,50", kPagamentosId)}},
                       {"3", {kObs}},
                       {umAMais, {kObs}},
                   });
    Diz(kNovo, maior);
    ASSERT_EQ(Diz(kNovo, "1"), QStringList{kConfirmado});
    const auto entrega = Linha("SELECT * FROM mt_delivery_info");
    ASSERT_FALSE(entrega.empty());
    EXPECT_EQ(entrega.at("client_name"), maior);
    EXPECT_EQ(entrega.at("address"), maior);
    EXPECT_EQ(entrega.at("obs"), maior);
    EXPECT_EQ(Valor("SELECT name AS v FROM mt_client WHERE id = " + entrega.at("client_id")), maior);
}

// ---- the confirmation stored whole ----

class ConfirmacaoInteira : public ConversaPorId {
protected:
    // Stock is counted here but does not block the list, so a confirmation also changes a product
    // row, and the tests can check that this change is undone with the rest.
    void SetUp() override { CriaLoja({.porId = true, .contaEstoque = true}); }

    // What a confirmation stores, as one text: customers, phones, addresses, orders, delivery
    // records, lines, the X-Burger's stock and the temporary rows.
    QString Guardado() {
        // One text allows a single comparison before and after. The separator keeps neighbouring
        // figures apart, so that 1 and 12 can't look like 11 and 2.
        return Valor("SELECT CONCAT_WS('|', (SELECT COUNT(*) FROM mt_client), (SELECT COUNT(*) FROM mt_client_phone), "
                     "(SELECT COUNT(*) FROM mt_client_address), (SELECT COUNT(*) FROM mt_order), (SELECT COUNT(*) "
                     "FROM mt_delivery_info), (SELECT COUNT(*) FROM mt_cart), (SELECT qtd FROM mt_product WHERE id = "
                     "101), (SELECT COUNT(*) FROM mt_bot_order_temp), (SELECT COUNT(*) FROM mt_bot_cart_temp)) AS v");
    }
};

// A failure at each statement of a new customer's confirmation in turn leaves nothing of it: no
// customer, phone, address, order, line or stock movement, the temporary order kept and the stage
// unchanged; the next "1" then stores it once.
TEST_F(ConfirmacaoInteira, FalhaEmQualquerPassoNaoDeixaNadaEONovoUmGravaUmaVez) {
    CompraXBurger(kNovo, "", "2");
    Roteiro(kNovo, {
                       {"F", {kNome}},
                       {"Bia", {TipoRetirada(kTipos)}},
                       {"2", {Pagamentos("R$31,00", kPagamentosId)}},
                       {"3", {kObs}},
                   });
    Diz(kNovo, "N");
    // Taken after the summary, so it includes the temporary order and its line, which a failed
    // confirmation has to leave alone.
    const QString antes = Guardado();
    int falha = 1;
    // Each round lets one more statement through before the failure. The loop ends when the
    // confirmation succeeds, and the limit of 40 stops it if that does not happen.
    for (; falha < 40; ++falha) {
        m_gw->falhaNaChamada = m_gw->chamadas + falha;
        if (Diz(kNovo, "1") == QStringList{kConfirmado})
            break; // the failure fell after the confirmation was stored and told
        // Equality with the earlier state shows that the statements already run were undone as
        // well, which is what makes repeating the same "1" harmless.
        EXPECT_EQ(Guardado(), antes) << "falha na chamada " << falha;
        EXPECT_EQ(Estagio(kNovo), "menu_confirma_pedido") << falha;
    }
    // The last failure may still be waiting for a later call, so it is switched off before the
    // remaining checks.
    m_gw->falhaNaChamada = 0;
    // The counter starts at 1 and stops at the round that succeeded, so 10 means that at least
    // nine statements failed in turn. A lower number would mean that the failures did not reach
    // all the steps.
    EXPECT_GE(falha, 10) << "customer, phone, address, order, record, stock, lines, temporary rows";
    const auto pedido = Linha("SELECT * FROM mt_order");
    ASSERT_FALSE(pedido.empty());
    // "1" was sent many times, yet a single order may exist.
    EXPECT_EQ(Conta("SELECT id FROM mt_order"), 1);
    EXPECT_EQ(pedido.at("input_type"), "Bot");
    EXPECT_EQ(pedido.at("status"), "Pendente");
    EXPECT_EQ(pedido.at("subtotal"), "31.00");
    EXPECT_EQ(pedido.at("valor_total"), "31.00");
    const QString cliente = Valor("SELECT client_id AS v FROM mt_client_phone WHERE phone = '11912345678'");
    EXPECT_EQ(pedido.at("client_id"), cliente);
    EXPECT_EQ(Valor("SELECT CONCAT(client_id, ' ', order_id) AS v FROM mt_delivery_info"),
              cliente + " " + pedido.at("id"));
    EXPECT_EQ(Valor("SELECT CONCAT(order_id, ' ', qtd, ' ', total) AS v FROM mt_cart"),
              pedido.at("id") + " 2 31.00");
    // 10 less the 2 sold. Had a failed round kept its stock movement, the figure would be lower.
    EXPECT_EQ(Valor("SELECT qtd AS v FROM mt_product WHERE id = 101"), "8");
    EXPECT_EQ(Conta("SELECT id FROM mt_bot_order_temp"), 0);
}

// The bot confirms Maria's order while two desks store orders for her: the desks wait for the
// bot's confirmation and every order keeps its own id, delivery record and lines; Maria keeps one
// main phone.
TEST_F(ConfirmacaoInteira, BotEDoisBalcoesAoMesmoTempoNaoCruzamIds) {
    MariaCompraXBurger("2");
    Roteiro(kMaria, {
                        {"F", {TipoRetirada(kTipos)}},
                        {"2", {Pagamentos("R$31,00", kPagamentosId)}},
                        {"3", {kObs}},
                    });
    Diz(kMaria, "N");
    const OrderSaveContext base{m_merchant, QString(), QStringLiteral("2024-03-05 19:08:00"), true};
    auto balcao = [&](const QString& operador, int unidades) {
        // Each desk has a gateway of its own, so its statements neither count towards the bot's
        // calls nor trigger the bot's hook.
        const SqlGateway gateway(QString::fromStdString(m_shop.url));
        Order o;
        o.deliveryType = DeliveryType::PickUp;
        o.nameOnOrder = QStringLiteral("Maria");
        o.phoneDigits = QStringLiteral("11987654321");
        o.notes = operador;
        // Maria's existing rows: customer 50, address 70, phone 60 and district 3. With these ids
        // the desks touch the same customer as the bot.
        o.customer = OrderCustomer{50, 70, 60, 3, QStringLiteral("Maria"), QStringLiteral("Rua A, 10"),
                                   QStringLiteral("11987654321")};
        o.addLine(101, QStringLiteral("X-Burger"), Quantity::units(unidades), Money::fromCents(1550));
        o.payment = OrderPayment{1, QStringLiteral("Dinheiro"), Money(), Money(), o.total(), Money()};
        // Copied because both desk threads start from the same base, and each sets its own
        // operator name.
        OrderSaveContext c = base;
        c.operatorName = operador;
        return SaveOrder(gateway, o, c).id;
    };
    std::vector<std::future<int>> balcoes;
    m_gw->depois = [&](const QString& sql) {
        // The desks start while the bot's order is stored but not yet committed.
        if (sql.startsWith("INSERT INTO mt_order ") && balcoes.empty()) {
            // The launch policy forces a thread of its own; a deferred call would not run until
            // get() and nothing would overlap. The hook must not wait for the result: the desks
            // wait for the bot's commit, and the bot can't commit before the hook returns.
            balcoes.push_back(std::async(std::launch::async, balcao, QStringLiteral("Balcão 1"), 3));
            balcoes.push_back(std::async(std::launch::async, balcao, QStringLiteral("Balcão 2"), 4));
        }
    };
    EXPECT_EQ(Diz(kMaria, "1"), QStringList{kConfirmado});
    m_gw->depois = nullptr;
    // Fails here if the bot's insert was not seen by the hook, since the indexing below needs both
    // desks.
    ASSERT_EQ(balcoes.size(), 2u);
    // Waits for the desk to finish and passes on an exception from its thread, so the queries
    // below see all three orders.
    const int a = balcoes[0].get();
    const int b = balcoes[1].get();
    const QString bot = Valor("SELECT id AS v FROM mt_order WHERE input_type = 'Bot'");
    EXPECT_EQ(Conta("SELECT id FROM mt_order WHERE client_id = 50"), 3);
    // Each order with exactly its own record and lines: quantity 2 for the bot, 3 and 4 for the desks.
    const std::vector<std::pair<QString, QString>> esperados = {
        {bot, "2"}, {QString::number(a), "3"}, {QString::number(b), "4"}};
    for (const auto& [id, qtd] : esperados) {
        EXPECT_EQ(Conta("SELECT id FROM mt_delivery_info WHERE order_id = " + id), 1) << id.toStdString();
        EXPECT_EQ(Valor("SELECT GROUP_CONCAT(qtd) AS v FROM mt_cart WHERE order_id = " + id), qtd) << id.toStdString();
    }
    // 10 - 2 - 3 - 4 = 1: the three sales are all taken off, and none overwrites another's result.
    EXPECT_EQ(Valor("SELECT qtd AS v FROM mt_product WHERE id = 101"), "1");
    EXPECT_EQ(Valor("SELECT GROUP_CONCAT(CONCAT(id, major)) AS v FROM mt_client_phone WHERE client_id = 50"), "60s");
}

// The shop takes the Suco off its list while Maria reads the summary: her "1" is refused with a
// reply naming it, she is back in her cart and nothing is stored; without it her order goes through.
TEST_F(ConfirmacaoInteira, ProdutoTiradoDaListaAntesDoUmVoltaAoCarrinhoSemGravarNada) {
    MariaCompraXBurger("2");
    Roteiro(kMaria, {
                        {"C", {MenuCategorias(kCategoriasId)}},
                        {"20", {MenuProdutos("Bebidas", kBebidasId)}},
                        {"202", {PerguntaQuantidade("Suco")}},
                        {"1", {ProdutoAdicionado()}},
                        {"F", {TipoRetirada(kTipos)}},
                        {"2", {Pagamentos("R$37,00", kPagamentosId)}},
                        {"3", {kObs}},
                    });
    Diz(kMaria, "N");
    const QString antes = Guardado();
    // The change comes after the summary was sent, so the product has to be checked again during
    // the confirmation and not just when it enters the cart.
    Exec("UPDATE mt_product SET active = 'Não' WHERE id = 202");
    const QString aviso = "Desculpe, o produto *Suco* não está mais disponível. Remova-o do carrinho para "
                          "finalizar o pedido.\n" +
                          DIV + "\n\n";
    // The notice takes the place of the removal text in front of the cart. The unavailable item is
    // still listed and still counted in the 37,00, because the customer has to remove it.
    EXPECT_EQ(
        Diz(kMaria, "1"),
        QStringList{Carrinho(aviso, {"X-Burger\n2 x 15,50 = 31,00", "Suco\n1 x 6,00 = 6,00"}, "37,00")});
    EXPECT_EQ(Estagio(kMaria), "menu_visualiza_carrinho");
    EXPECT_EQ(Guardado(), antes) << "no customer change, order, line or stock movement; the cart kept";

    // After the removal the customer goes through delivery type, payment and note again, and the
    // total falls to 31,00.
    Roteiro(kMaria, {
                        {"2", {Carrinho(kRemovido, {"X-Burger\n2 x 15,50 = 31,00"}, "31,00")}},
                        {"F", {TipoRetirada(kTipos)}},
                        {"2", {Pagamentos("R$31,00", kPagamentosId)}},
                        {"3", {kObs}},
                    });
    Diz(kMaria, "N");
    EXPECT_EQ(Diz(kMaria, "1"), QStringList{kConfirmado});
    EXPECT_EQ(Valor("SELECT GROUP_CONCAT(descricao_produto) AS v FROM mt_cart"), "X-Burger");
    // Suco keeps its full stock, since the refused confirmation was undone and the later one no
    // longer held it.
    EXPECT_EQ(Valor("SELECT qtd AS v FROM mt_product WHERE id = 202"), "20");
}

// A weighed line costs its quantity times the price rounded to the cent once; the cart, the summary
// and the stored order add those cents, so the order's total is the sum of its lines.
TEST_F(ConversaPorId, CarrinhoSomaCentavosDeCadaLinha) {
    Exec(
        "INSERT INTO mt_product (id, command, name, value, active, category_id, qtd, type_unit, merchant_id) "
        "VALUES (104, 4, 'Queijo', 12.99, 'Sim', 10, 10, 'KG', " +
        Mq() + ")");
    // The new product has the highest id and so comes last in the list.
    const QStringList lanches = kLanchesId + QStringList{"*[104]* Queijo (R$12,99)"};
    // One line costs 1,235 x 12,99 = 16,04265, which becomes 16,04, and two of them make 32,08.
    // Adding first and rounding afterwards would give 32,0853 and so 32,09, one cent more than the
    // lines shown. Buying the same product twice gives two lines and not one with the joint
    // quantity.
    Roteiro(kMaria,
            {
                {"oi", {Saudacao("Maria"), kMenu}},
                {"1", {MenuCategorias(kCategoriasId)}},
                {"10", {MenuProdutos("Lanches", lanches)}},
                {"104", {PerguntaQuantidade("Queijo")}},
                {"1,235", {ProdutoAdicionado()}},
                {"C", {MenuCategorias(kCategoriasId)}},
                {"10", {MenuProdutos("Lanches", lanches)}},
                {"104", {PerguntaQuantidade("Queijo")}},
                {"1,235", {ProdutoAdicionado()}},
                {"v",
                 {Carrinho("", {"Queijo\n1,235 x 12,99 = 16,04", "Queijo\n1,235 x 12,99 = 16,04"}, "32,08")}},
                {"F", {TipoRetirada(kTipos)}},
                {"2", {Pagamentos("R$32,08", kPagamentosId)}},
                {"3", {kObs}},
            });
    const QString temp = IdPedidoTemp(kMaria);
    Roteiro(kMaria, {
                        {"N",
                         {Resumo(temp, "*Queijo*\n1,235 x 12,99 = 16,04\n\n*Queijo*\n1,235 x 12,99 = 16,04",
                                 "Maria", "Retirar no balcão", "Sem observações", "Cartão",
                                 "Subtotal: *R$32,08*\nTotal: *R$32,08*")}},
                        {"1", {kConfirmado}},
                    });
    // Sets the order's two amounts beside the sum of its stored lines, so a rounding done in a
    // different place would show as a difference of one cent.
    EXPECT_EQ(
        Valor("SELECT CONCAT(o.subtotal, ' ', o.valor_total, ' ', (SELECT SUM(total) FROM mt_cart c WHERE "
              "c.order_id = o.id)) AS v FROM mt_order o"),
        "32.08 32.08 32.08");
}
