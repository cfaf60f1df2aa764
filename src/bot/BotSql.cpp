/*
 * Builds the SQL texts of the bot's ordering conversation; nothing is run here, each function only
 * returns a statement. The chat's row in mt_bot_interaction remembers what was picked, its row in
 * mt_bot_order_temp holds the sums, and the lines in mt_bot_cart_temp point to that order. Later
 * statements read earlier picks back from these rows, so a pick has to be saved before the query
 * that depends on it. Text values pass through Quoted, while several ids and amounts arrive as
 * ready-made number text and go in bare.
 */
#include "bot/BotSql.h"

#include "bot/BotFormat.h"
#include "orders/OrderSql.h"

namespace BotSql {

namespace {
// A whole number (merchant, customer, order ids) in an SQL text.
QString N(int value) {
    return QString::number(value);
}
// A tab is white space to SQL, so it separates words just as a blank does. Where it follows WHERE
// or AND directly, dropping it would join the keyword to the next column name.
const QString Tab = QStringLiteral("\t");

// A column of the chat's open order as a subquery; recuo is the number of blanks before its AND.
QString DoPedidoTemp(const char* column, int merchantId, const QString& chatId, int recuo) {
    // Used as a single value in a select list, so the chat may have at most one open order per
    // merchant. With no open order the value is NULL and the outer row still comes back. One blank
    // is fixed and recuo adds to it: 3 gives four blanks before AND.
    return QStringLiteral("(SELECT ") + QLatin1String(column) +
           " FROM mt_bot_order_temp WHERE merchant_id = " + N(merchantId) + " " +
           QString(recuo, QLatin1Char(' ')) + "AND number_whatsapp = " + Quoted(chatId) + ")";
}

// A column of the district the chat chose, as a subquery.
QString DoBairroEscolhido(const char* column, int merchantId, const QString& chatId) {
    // A subquery and not a join, so that a chat without a matching district still gets its outer
    // row, with NULL here. That is the case while district_id is the 0 written by InsereInteracao
    // and no district has id 0.
    return QStringLiteral("(SELECT mt_district.") + QLatin1String(column) +
           " FROM mt_district, mt_bot_interaction     WHERE mt_bot_interaction.district_id = mt_district.id  "
           "   "
           "AND mt_bot_interaction.merchant_id = " +
           N(merchantId) + "     AND mt_bot_interaction.number_whatsapp LIKE " + Quoted(chatId) + ")";
}

// FROM and WHERE of the chat's open order with its cart lines, payment and conversation record.
QString PedidoTempComCarrinho(int merchantId, const QString& chatId) {
    // Yields one row per cart line. These are inner joins: an empty cart, or a payment_id that
    // matches no payment, gives no rows at all. The conversation has no key in common with the
    // order, so both are pinned to the same chat and merchant; without either pair of conditions,
    // rows of other chats would be multiplied in. The text starts at FROM, so the select list
    // before it must end in a blank.
    return "FROM mt_bot_interaction, mt_bot_order_temp, mt_bot_cart_temp, mt_payment "
           "WHERE mt_bot_order_temp.id = mt_bot_cart_temp.order_id "
           "AND mt_bot_order_temp.payment_id = mt_payment.id "
           "AND mt_bot_order_temp.number_whatsapp LIKE " +
           Quoted(chatId) + " AND mt_bot_order_temp.merchant_id = " + N(merchantId) +
           " AND mt_bot_interaction.number_whatsapp LIKE " + Quoted(chatId) +
           " AND mt_bot_interaction.merchant_id = " + N(merchantId);
}
} // namespace

// --- Conversation record, templates and login data ---

QString Interacao(const QString& chatId, int merchantId) {
    // Chat and merchant together identify a conversation, since the same number can write to more
    // than one shop.
    return "SELECT * FROM mt_bot_interaction WHERE number_whatsapp = " + Quoted(chatId) + " " +
           "AND merchant_id = " + N(merchantId);
}

// Changes no row when the conversation does not exist yet, so InsereInteracao has to come first.
// The saved picks, name and address are left as they are.
QString AtualizaInteracao(const QString& timestamp, const QString& stage, const QString& messageT,
                          const QString& chatId, int merchantId, const QString& handledIds) {
    return "UPDATE mt_bot_interaction SET last_modified = " + Quoted(timestamp) + ", " +
           "stage = " + Quoted(stage) + ", " + "message_id = " + Quoted(messageT) + ", " +
           "handled_ids = " + Quoted(handledIds) + " " + "WHERE number_whatsapp = " + Quoted(chatId) + " " +
           "AND merchant_id = " + N(merchantId);
}

// The five zeros are the district and the category and product picks, meaning nothing chosen so
// far. The timestamp goes in twice, as creation and as last change, and the values must stay in
// the order of the column list.
QString InsereInteracao(const QString& messageT, int merchantId, const QString& chatId,
                        const QString& timestamp, const QString& stage, const QString& handledIds) {
    return "INSERT INTO mt_bot_interaction (id, message_id, merchant_id, district_id, category_select, "
           "cmd_catg_select, product_select, cmd_prod_select, number_whatsapp, date_created, last_modified, "
           "stage, name, address, handled_ids) VALUES (NULL, " +
           Quoted(messageT) + ", " + N(merchantId) + ", 0, 0, 0, 0, 0, " + Quoted(chatId) + ", " +
           Quoted(timestamp) + ", " + Quoted(timestamp) + ", " + Quoted(stage) + ", '', '', " +
           Quoted(handledIds) + ")";
}

// The phone table is tied to the shop only through the client, hence the merchant condition on
// mt_client. A phone held by several clients gives several rows, in no set order.
QString NomeClienteSaudacao(const QString& phone, int merchantId) {
    return "SELECT mt_client.name AS client_name FROM mt_client, mt_client_phone WHERE mt_client.id = "
           "mt_client_phone.client_id AND mt_client_phone.phone LIKE " +
           Quoted(phone) + " " + "AND mt_client.merchant_id = " + N(merchantId);
}

QString Templates(int merchantId) {
    return "SELECT * FROM mt_bot_message_default WHERE merchant_id = " + N(merchantId);
}

QString Settings(int merchantId) {
    return "SELECT * FROM mt_settings WHERE merchant_id = " + N(merchantId);
}

// Here the merchant is the table's own id, unlike the other tables, which carry a merchant_id
// column.
QString Merchant(int merchantId) {
    return "SELECT * FROM mt_merchant WHERE id = " + N(merchantId);
}

// --- Temporary order ---

QString PedidoTemp(const QString& chatId, int merchantId) {
    return "SELECT id FROM mt_bot_order_temp WHERE number_whatsapp LIKE " + Quoted(chatId) + " " +
           "AND merchant_id = " + N(merchantId);
}

// Finds the same row as PedidoTemp with the conditions in another order, so a change to what
// identifies an open order belongs in both, and in IdTotalPedidoTemp.
QString IdPedidoTemp(int merchantId, const QString& chatId) {
    return "SELECT id FROM mt_bot_order_temp WHERE merchant_id = " + N(merchantId) + " " +
           "AND number_whatsapp LIKE " + Quoted(chatId);
}

QString IdTotalPedidoTemp(int merchantId, const QString& chatId) {
    return "SELECT id, total FROM mt_bot_order_temp WHERE merchant_id = " + N(merchantId) + " " +
           "AND number_whatsapp LIKE " + Quoted(chatId);
}

// toInt turns an empty or non-numeric id into 0, so the delete is then built for order 0 and not
// refused. ApagaCarrinhoTemp behaves the same way.
QString ApagaPedidoTemp(const QString& orderId) {
    return BotTempOrderDeleteSql(orderId.toInt());
}

QString ApagaCarrinhoTemp(const QString& orderId) {
    return BotTempCartDeleteSql(orderId.toInt());
}

// --- First menu and catalogue ---

QString PagamentosMenuInicial(int merchantId) {
    // ORDER BY 1 sorts by the first column of the table, because the select list is a star. The 'A
    // prazo' condition is repeated in PagamentosLista and PagamentoEscolhido, so that what is
    // hidden from the list cannot be chosen by its number either.
    return "SELECT * FROM mt_payment WHERE merchant_id = " + N(merchantId) + " " + "AND active LIKE 'Sim' " +
           "AND name NOT LIKE 'A prazo' " + "ORDER BY 1 ASC";
}

// listaPorId decides whether id or command orders the list. The queries that later match the
// customer's answer take the same flag and must get the same value, or the number typed would be
// looked up in the other column.
QString Categorias(int merchantId, bool listaPorId) {
    return "SELECT * FROM mt_category WHERE active LIKE 'Sim' AND merchant_id = " + N(merchantId) + " " +
           (listaPorId ? "ORDER BY id" : "ORDER BY command");
}

// escolha is the category's id or its command, depending on listaPorId: with 7 and true it is
// compared with mt_category.id, with 7 and false with mt_category.command. Category and product
// must both be active and both belong to the merchant.
QString ProdutosCategoria(int merchantId, bool bloqueiaEstoque, bool listaPorId, const QString& escolha) {
    QString sql =
        "SELECT DISTINCT    mt_product.id AS product_id,    mt_product.command AS product_command,    "
        "mt_product.name AS product_name,    mt_category.id AS category_id,    mt_category.name AS "
        "category_name,    mt_product.value AS product_value FROM mt_product, mt_category WHERE "
        "mt_product.category_id = mt_category.id AND mt_category.active LIKE 'Sim' AND "
        "mt_product.active LIKE 'Sim' AND mt_category.merchant_id = " +
        N(merchantId) + " " + "AND mt_product.merchant_id = " + N(merchantId) + " ";
    // Products without stock are hidden only when the shop blocks on stock; otherwise qtd plays no
    // part.
    if (bloqueiaEstoque)
        sql += "AND mt_product.qtd > 0 ";
    sql += listaPorId ? "AND mt_category.id = " + Quoted(escolha) + " "
                      : "AND mt_category.command = " + Quoted(escolha) + " ";
    // The numbers are positions in the select list, 1 for product_id and 2 for product_command, so
    // a column added in front of them would change the sorting without an error.
    sql += listaPorId ? "ORDER BY 1 ASC" : "ORDER BY 2 ASC";
    return sql;
}

// Saves the category's id as well as what the customer typed. ProdutoEscolhido joins on the id,
// while CategoriaAtual can give back either one.
QString GravaCategoria(const QString& categoryId, const QString& escolha, const QString& chatId,
                       int merchantId) {
    return "UPDATE mt_bot_interaction SET category_select = " + Quoted(categoryId) + ", " +
           "cmd_catg_select = " + Quoted(escolha) + " " + "WHERE number_whatsapp = " + Quoted(chatId) + " " +
           "AND merchant_id = " + N(merchantId);
}

// Both variants name their column id, so the caller reads one field whatever the flag. The value
// suits ProdutosCategoria as escolha when the flag is the same there. The QString around the
// choice is needed because two plain C strings cannot be added.
QString CategoriaAtual(const QString& chatId, int merchantId, bool listaPorId) {
    return QString(listaPorId ? "SELECT category_select AS id " : "SELECT cmd_catg_select AS id ") +
           "FROM mt_bot_interaction " + "WHERE number_whatsapp = " + Quoted(chatId) + " " +
           "AND merchant_id = " + N(merchantId);
}

// Differs from CategoriaAtual only in using LIKE, which without wildcards in the chat id selects
// the same row.
QString CategoriaAtualLike(const QString& chatId, int merchantId, bool listaPorId) {
    return QString(listaPorId ? "SELECT category_select AS id " : "SELECT cmd_catg_select AS id ") +
           "FROM mt_bot_interaction " + "WHERE number_whatsapp LIKE " + Quoted(chatId) + " " +
           "AND merchant_id = " + N(merchantId);
}

// Accepts a product only inside the category saved by GravaCategoria: a number that belongs to a
// product of another category gives no row, just like an unknown number. Before a category is
// saved, category_select is 0 and the join finds nothing unless a category has that id.
QString ProdutoEscolhido(const QString& chatId, int merchantId, bool listaPorId, bool bloqueiaEstoque,
                         const QString& escolha) {
    QString sql = "SELECT   mt_product.id AS id FROM mt_category, mt_product, mt_bot_interaction WHERE "
                  "mt_product.category_id = mt_category.id AND mt_bot_interaction.number_whatsapp LIKE " +
                  Quoted(chatId) + " " + "AND mt_bot_interaction.category_select = mt_category.id " +
                  "AND mt_product.active LIKE 'Sim' ";
    sql += listaPorId ? "AND mt_product.id = " + Quoted(escolha) + " "
                      : "AND mt_product.command = " + Quoted(escolha) + " ";
    sql += "AND mt_product.merchant_id = " + N(merchantId) + " ";
    // The stock is tested again at the choice, because the last unit may have gone since
    // ProdutosCategoria listed the product.
    if (bloqueiaEstoque)
        sql += "AND mt_product.qtd > 0 ";
    sql += "AND mt_category.merchant_id = " + N(merchantId) + " " +
           "AND mt_bot_interaction.merchant_id = " + N(merchantId);
    return sql;
}

// product_select is what NomeProdutoSelecionado and ProdutoEPedido join on, so this has to run
// before either of them.
QString GravaProduto(const QString& productId, const QString& escolha, const QString& chatId,
                     int merchantId) {
    return "UPDATE mt_bot_interaction SET product_select = " + Quoted(productId) + ", " +
           "cmd_prod_select = " + Quoted(escolha) + " " + "WHERE number_whatsapp = " + Quoted(chatId) + " " +
           "AND merchant_id = " + N(merchantId);
}

// --- Quantity and cart ---

QString NomeProdutoSelecionado(int merchantId, const QString& chatId) {
    // Gives no row while product_select is still 0 and no product has that id, so an empty reply
    // means no valid product is selected.
    return "SELECT DISTINCT    mt_product.name AS product_name FROM mt_product, mt_bot_interaction WHERE "
           "mt_product.id = mt_bot_interaction.product_select AND mt_bot_interaction.merchant_id = " +
           N(merchantId) + " " + "AND mt_bot_interaction.number_whatsapp LIKE " + Quoted(chatId);
}

// Brings in one row what a new cart line needs: the product's price and unit, plus the id,
// subtotal and delivery fee of the open order. The order values come from subqueries, so with no
// open order the product row is still returned and the three are NULL.
QString ProdutoEPedido(int merchantId, const QString& chatId) {
    return "SELECT DISTINCT    mt_product.id AS product_id,    mt_product.name AS product_name,    "
           "mt_product.type_unit AS product_type_unit,    mt_product.value AS product_value,   " +
           DoPedidoTemp("id", merchantId, chatId, 3) + " AS order_id,   " +
           DoPedidoTemp("subtotal", merchantId, chatId, 3) + " AS order_subtotal,   " +
           DoPedidoTemp("delivery_fee", merchantId, chatId, 3) + " AS order_delivery_fee " +
           "FROM mt_product, mt_bot_interaction " +
           "WHERE mt_product.id = mt_bot_interaction.product_select " + "AND" + Tab +
           "mt_product.merchant_id = " + N(merchantId) + " " + "AND" + Tab +
           "mt_bot_interaction.merchant_id = " + N(merchantId) + " " + "AND" + Tab +
           "mt_bot_interaction.number_whatsapp = " + Quoted(chatId);
}

// Starts an order with no payment, no address and all five amounts at 0. With payment_id at 0,
// ResumoPedido finds no row until a payment is saved, provided no payment has id 0. order_key is
// stored now and read back by ConfirmacaoPedido.
QString InserePedidoTemp(const QString& chatId, int merchantId, const QString& timestamp,
                         const QString& orderKey) {
    return "INSERT INTO mt_bot_order_temp (id, number_whatsapp, merchant_id, payment_id, address_id, "
           "date_created, "
           "type_out, remark, delivery_fee, subtotal, total, paid_out, change_money, order_key) VALUES "
           "(NULL, " +
           Quoted(chatId) + ", " + N(merchantId) + ", 0, 0, " + Quoted(timestamp) +
           ", '', '', 0, 0, 0, 0, 0, " + Quoted(orderKey) + ")";
}

// Name, unit and price are copied into the line, so the cart can be shown without reading
// mt_product and keeps the price of the moment it was added. Quantity and amounts go in bare and
// need a decimal point: 12,50 would be read as two values and no longer fit the column list.
QString InsereCarrinhoTemp(const QString& orderId, const QString& productName, const QString& typeUnit,
                           const QString& qty, const QString& productId, const QString& productValue,
                           const QString& total) {
    return "INSERT INTO mt_bot_cart_temp (id, order_id, description, type_unit, qty, product_id, "
           "product_value, "
           "total) VALUES (NULL, " +
           orderId + ", " + Quoted(productName) + ", " + Quoted(typeUnit) + ", " + qty + ", " + productId +
           ", " + productValue + ", " + total + ")";
}

// Sets finished sums and adds nothing itself, so running it twice does no harm. The caller must
// work them out from the order's current values, which ProdutoEPedido and LinhaCarrinhoRemover
// return.
QString AtualizaTotaisTemp(const QString& subtotal, const QString& total, const QString& orderId) {
    return "UPDATE mt_bot_order_temp SET   subtotal = " + subtotal + ", " + "  total = " + total + " " +
           "WHERE id = " + orderId;
}

// One row per cart line. No rows can mean an empty cart or no open order; the reply does not tell
// the two apart.
QString LinhasCarrinhoFinaliza(const QString& chatId, int merchantId) {
    return "SELECT mt_bot_cart_temp.id AS cart_id FROM mt_bot_cart_temp, mt_bot_order_temp WHERE" + Tab +
           "mt_bot_cart_temp.order_id = mt_bot_order_temp.id AND" + Tab +
           "mt_bot_order_temp.number_whatsapp = " + Quoted(chatId) + " " + "AND" + Tab +
           "mt_bot_order_temp.merchant_id = " + N(merchantId);
}

QString LinhasCarrinho(const QString& chatId, int merchantId) {
    return "SELECT mt_bot_cart_temp.id AS cart_id FROM mt_bot_cart_temp, mt_bot_order_temp WHERE" + Tab +
           "mt_bot_cart_temp.order_id = mt_bot_order_temp.id AND mt_bot_order_temp.number_whatsapp LIKE " +
           Quoted(chatId) + " " + "AND" + Tab + "mt_bot_order_temp.merchant_id = " + N(merchantId);
}

// Has to be read before ApagaLinhaCarrinho, since the join finds nothing once the line is gone. It
// supplies the figures for the new sums: taking out a line of 15 from a subtotal of 50 leaves 35.
// The line is picked by its id alone, so lineId must come from this chat's own cart.
QString LinhaCarrinhoRemover(const QString& lineId) {
    return "SELECT DISTINCT mt_bot_cart_temp.total AS cart_total, mt_bot_order_temp.id AS order_id, "
           "mt_bot_order_temp.subtotal AS order_subtotal, mt_bot_order_temp.total AS order_total FROM "
           "mt_bot_cart_temp, mt_bot_order_temp WHERE" +
           Tab + "mt_bot_cart_temp.order_id = mt_bot_order_temp.id AND mt_bot_cart_temp.id = " + lineId;
}

// Removes just the line; the order keeps its old subtotal and total until AtualizaTotaisTemp
// writes new ones.
QString ApagaLinhaCarrinho(const QString& lineId) {
    return "DELETE FROM mt_bot_cart_temp WHERE id = " + lineId;
}

QString MostraCarrinho(const QString& chatId, int merchantId) {
    // cart_id is the id that LinhaCarrinhoRemover and ApagaLinhaCarrinho expect. Description, unit
    // and price are the copies made when the line was added, so later changes to the product do
    // not show here.
    return "SELECT       mt_bot_cart_temp.id AS cart_id,       mt_bot_cart_temp.qty AS cart_qty,       "
           "mt_bot_cart_temp.description AS description,       mt_bot_cart_temp.type_unit AS type_unit,      "
           " "
           "mt_bot_cart_temp.product_value AS product_value,       mt_bot_cart_temp.total AS cart_total "
           "FROM" +
           Tab + "mt_bot_cart_temp, mt_bot_order_temp WHERE" + Tab +
           "mt_bot_cart_temp.order_id = mt_bot_order_temp.id AND" + Tab + Tab +
           "mt_bot_order_temp.number_whatsapp = " + Quoted(chatId) + " " + "AND" + Tab + Tab +
           "mt_bot_order_temp.merchant_id = " + N(merchantId);
}

// --- Customer, delivery type and address ---

QString NomeClientePorTelefone(int merchantId, const QString& phone) {
    // DISTINCT merges clients that share both phone and name, but two different names on one phone
    // still give two rows.
    return "SELECT DISTINCT    mt_client.name AS client_name FROM mt_client, mt_client_phone WHERE "
           "mt_client.id = "
           "mt_client_phone.client_id AND mt_client.merchant_id = " +
           N(merchantId) + " " + "AND mt_client_phone.phone LIKE " + Quoted(phone);
}

// The name is kept with the conversation, not in the client table; ResumoPedido and
// ConfirmacaoPedido read it from there as client_name.
QString GravaNomeCliente(const QString& name, int merchantId, const QString& chatId) {
    return "UPDATE mt_bot_interaction SET name = " + Quoted(name) + " " +
           "WHERE merchant_id = " + N(merchantId) + " " + "AND number_whatsapp = " + Quoted(chatId);
}

QString Servicos(int merchantId) {
    return "SELECT services FROM mt_merchant WHERE id = " + N(merchantId);
}

QString GravaTipoSaida(const QString& typeOut, const QString& orderId) {
    return "UPDATE mt_bot_order_temp SET type_out = " + Quoted(typeOut) + " " + "WHERE id = " + orderId;
}

// Resets fee and total in one statement, with the subtotal taken by the database: subtotal 40, fee
// 6 and total 46 become fee 0 and total 40. It undoes a fee left by an earlier choice of address
// or district.
QString LimpaTaxaEntrega(const QString& orderId) {
    return "UPDATE mt_bot_order_temp SET   delivery_fee = 0,   total = subtotal WHERE id = " + orderId;
}

// Each row carries what saving the choice needs: address id, district fee, and the id and subtotal
// of the open order. An address whose district does not exist is left out by the join. ORDER BY 5
// means address_major, the fifth selected column, highest first; inserting a column before it
// would change the order. district_name appears twice, both times for the same district.
QString EnderecosCliente(int merchantId, const QString& chatId, const QString& phone) {
    return "SELECT      mt_client_address.id AS address_id,      mt_client_address.address AS client_address,"
           "      mt_district.id AS d_district_id,      mt_district.name AS district_name,      "
           "mt_client_address.major AS address_major,     (SELECT name FROM mt_district WHERE id = "
           "d_district_id) "
           "AS district_name,     (SELECT tax FROM mt_district WHERE id = d_district_id) AS district_tax,    "
           " " +
           DoPedidoTemp("subtotal", merchantId, chatId, 5) + " AS subtotal,     " +
           DoPedidoTemp("id", merchantId, chatId, 5) + " AS order_id " +
           "FROM mt_client, mt_client_address, mt_client_phone, mt_district " +
           "WHERE mt_client_address.client_id = mt_client.id " +
           "AND mt_client_phone.client_id = mt_client.id " +
           "AND mt_client_address.district_id = mt_district.id " +
           "AND mt_client.merchant_id = " + N(merchantId) + " " + "AND mt_client_phone.phone LIKE " +
           Quoted(phone) + " " + "ORDER BY 5 DESC";
}

// Stores the address text and district with the conversation, where the summary reads them. The
// order row gets the address id and the fee separately, through GravaEnderecoPedidoTemp, so a
// saved address takes both statements.
QString GravaEnderecoEscolhido(const QString& address, const QString& districtId, int merchantId,
                               const QString& chatId) {
    return "UPDATE mt_bot_interaction SET address = " + Quoted(address) + ", " +
           "district_id = " + Quoted(districtId) + " " + "WHERE merchant_id = " + N(merchantId) + " " +
           "AND number_whatsapp LIKE " + Quoted(chatId);
}

// The total comes ready from the caller and must already include the new fee, since nothing is
// added up here.
QString GravaEnderecoPedidoTemp(const QString& addressId, const QString& fee, const QString& total,
                                const QString& orderId) {
    return "UPDATE mt_bot_order_temp SET   address_id = " + addressId + ", " + "  delivery_fee = " + fee +
           ", " + "  total = " + total + " " + "WHERE id = " + orderId;
}

// The conditions on active and 'S/B' are repeated in BairroEscolhido, so that only a district on
// this list can be chosen.
QString Bairros(int merchantId, bool listaPorId) {
    return "SELECT * FROM mt_district WHERE merchant_id = " + N(merchantId) + " " + "AND active = 'Sim' " +
           "AND name NOT LIKE 'S/B' " + (listaPorId ? "ORDER BY id" : "ORDER BY command");
}

// mensagem is matched against id or command by the same flag that ordered the list in Bairros. A
// number outside the list gives no row. The subtotal and order id come along, so the new total can
// be worked out without a second query.
QString BairroEscolhido(int merchantId, const QString& chatId, bool listaPorId, const QString& mensagem) {
    return "SELECT id, tax,   " + DoPedidoTemp("subtotal", merchantId, chatId, 3) + " AS subtotal,   " +
           DoPedidoTemp("id", merchantId, chatId, 3) + " AS order_id " + "FROM mt_district " +
           "WHERE merchant_id = " + N(merchantId) + " " + "AND active LIKE 'Sim' " +
           "AND name NOT LIKE 'S/B' " + (listaPorId ? "AND id = " : "AND command = ") + Quoted(mensagem);
}

QString GravaBairro(const QString& districtId, int merchantId, const QString& chatId) {
    return "UPDATE mt_bot_interaction SET district_id = " + districtId + " " +
           "WHERE merchant_id = " + N(merchantId) + " " + "AND number_whatsapp LIKE " + Quoted(chatId);
}

// address_id goes to 0 because the customer chose a district and not a stored address; this also
// clears one chosen earlier, which would otherwise stay on the order.
QString GravaBairroPedidoTemp(const QString& fee, const QString& total, const QString& orderId) {
    return "UPDATE mt_bot_order_temp SET   address_id = 0,   delivery_fee = " + fee + ", " +
           "  total = " + total + " " + "WHERE id = " + orderId;
}

// Replaces only the text. The district stays the one saved by GravaBairro, so the two together
// make up the delivery address.
QString GravaEnderecoDigitado(const QString& address, int merchantId, const QString& chatId) {
    return "UPDATE mt_bot_interaction SET address = " + Quoted(address) + " " +
           "WHERE merchant_id = " + N(merchantId) + " " + "AND number_whatsapp LIKE " + Quoted(chatId);
}

// --- Payment, change and notes ---

QString PagamentosLista(const QString& chatId, int merchantId, bool listaPorId) {
    // The order's total is repeated on every payment row, and is NULL without an open order. ORDER
    // BY 1 is id and 2 is command, so the first two columns must keep their places.
    return "SELECT id, command, name,   (SELECT total FROM mt_bot_order_temp    WHERE number_whatsapp LIKE " +
           Quoted(chatId) + " " + "   AND merchant_id = " + N(merchantId) + ") AS total " +
           "FROM mt_payment " + "WHERE merchant_id = " + N(merchantId) + " " + "AND active LIKE 'Sim' " +
           "AND name NOT LIKE 'A prazo' " + (listaPorId ? "ORDER BY 1" : "ORDER BY 2");
}

// Uses the conditions of PagamentosLista, so a payment that was not listed gives no row.
// listaPorId must match the one used for the list.
QString PagamentoEscolhido(int merchantId, bool listaPorId, const QString& mensagem) {
    return "SELECT * FROM mt_payment WHERE merchant_id = " + N(merchantId) + " " + "AND active LIKE 'Sim' " +
           "AND name NOT LIKE 'A prazo' " + (listaPorId ? "AND id = " : "AND command = ") + Quoted(mensagem);
}

// Sets the payment alone and finds the order by chat and merchant. paid_out and change_money keep
// their values until GravaTroco writes them.
QString GravaPagamentoDinheiro(const QString& paymentId, int merchantId, const QString& chatId) {
    return "UPDATE mt_bot_order_temp SET   payment_id = " + paymentId + " " +
           "WHERE merchant_id = " + N(merchantId) + " " + "AND number_whatsapp = " + Quoted(chatId);
}

// Records an exact payment: with a total of 46.50, paid_out becomes 46.50 and change_money 0. The
// reset matters when an earlier choice had left change on the order.
QString GravaPagamento(const QString& paymentId, const QString& total, const QString& orderId) {
    return "UPDATE mt_bot_order_temp SET   payment_id = " + paymentId + ", " + "  paid_out = " + total +
           ", " + "  change_money = 0 " + "WHERE id = " + orderId;
}

// The merchant condition makes a payment id of another shop return no row.
QString PagamentoPix(int merchantId, int paymentId) {
    return "SELECT pix FROM mt_payment WHERE id = " + QString::number(paymentId) +
           " AND merchant_id = " + QString::number(merchantId);
}

// Both amounts are worked out by the caller; nothing here compares them with the order's total.
QString GravaTroco(const QString& paidOut, const QString& change, const QString& orderId) {
    return "UPDATE mt_bot_order_temp SET paid_out = " + paidOut + ", " + "change_money = " + change + " " +
           "WHERE id = " + orderId;
}

// Replaces the remark and does not append, so a second note removes the first.
QString GravaObservacao(const QString& note, int merchantId, const QString& chatId) {
    return "UPDATE mt_bot_order_temp SET remark = " + Quoted(note) + " " +
           "WHERE merchant_id = " + N(merchantId) + " " + "AND number_whatsapp LIKE " + Quoted(chatId);
}

// --- Summary and confirmation ---

QString ResumoPedido(int merchantId, const QString& chatId) {
    // One row per cart line with the order's columns repeated on each: three lines give three rows
    // with the same order_total, which must be read once and not summed. Selecting cart_id also
    // protects the lines from DISTINCT, which would otherwise merge two equal ones, such as the
    // same product added twice in the same quantity.
    return "SELECT DISTINCT     mt_bot_order_temp.id AS order_id,     mt_bot_cart_temp.id AS cart_id,     "
           "mt_bot_cart_temp.description AS cart_description,     mt_bot_cart_temp.type_unit AS "
           "cart_type_unit,"
           "     mt_bot_cart_temp.qty AS cart_qty,     mt_bot_cart_temp.product_value AS cart_product_value, "
           "    "
           "mt_bot_cart_temp.total AS cart_total,     mt_bot_order_temp.subtotal AS order_subtotal,     "
           "mt_bot_order_temp.delivery_fee AS order_delivery_fee,     mt_bot_order_temp.total AS "
           "order_total,     "
           "mt_bot_order_temp.paid_out AS order_paid_out,     mt_bot_order_temp.change_money AS "
           "order_change_money,     mt_bot_order_temp.remark AS order_remark,     mt_bot_order_temp.type_out "
           "AS "
           "order_type_out,     mt_payment.name AS payment_name,     mt_bot_interaction.name AS client_name, "
           "    "
           "mt_bot_interaction.address AS client_address,    " +
           DoBairroEscolhido("name", merchantId, chatId) + " AS district_name " +
           PedidoTempComCarrinho(merchantId, chatId);
}

QString ConfirmacaoPedido(int merchantId, const QString& chatId) {
    // Uses the same FROM and WHERE as ResumoPedido, so the order confirmed has the lines the
    // customer was shown. It adds the ids of product, payment, address and district, and the
    // order_key given at the start. An address_id of 0 means that no stored address was chosen,
    // and the address text then comes from the conversation. district_id and district_name are
    // both NULL when no district matches.
    return "SELECT DISTINCT     mt_bot_order_temp.id AS order_id,     mt_bot_cart_temp.id AS cart_id,     "
           "mt_bot_cart_temp.description AS cart_description,     mt_bot_cart_temp.type_unit AS "
           "cart_type_unit,"
           "     mt_bot_cart_temp.qty AS cart_qty,     mt_bot_cart_temp.product_id AS cart_product_id,     "
           "mt_bot_cart_temp.product_value AS cart_product_value,     mt_bot_cart_temp.total AS cart_total,  "
           "   "
           "mt_bot_order_temp.subtotal AS order_subtotal,     mt_bot_order_temp.delivery_fee AS "
           "order_delivery_fee,     mt_bot_order_temp.total AS order_total,     mt_bot_order_temp.paid_out "
           "AS "
           "order_paid_out,     mt_bot_order_temp.change_money AS order_change_money,     "
           "mt_bot_order_temp.remark AS order_remark,     mt_bot_order_temp.type_out AS order_type_out,     "
           "mt_payment.id AS payment_id,     mt_payment.name AS payment_name,     mt_bot_interaction.name AS "
           "client_name,     mt_bot_interaction.address AS client_address,     mt_bot_order_temp.address_id "
           "AS "
           "address_id,     mt_bot_order_temp.order_key AS order_key,    " +
           DoBairroEscolhido("id", merchantId, chatId) + " AS district_id,    " +
           DoBairroEscolhido("name", merchantId, chatId) + " AS district_name " +
           PedidoTempComCarrinho(merchantId, chatId);
}

} // namespace BotSql
