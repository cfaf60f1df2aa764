/*
 * Builds the SQL texts of the order screen, turns stored rows into an Order, and works out what
 * differs between an order, its customer and an earlier copy. PanelOrderAt copies one table row
 * into a plain struct, and OrderFromStored joins that with the cart rows. When the customer's data
 * differ, ClientDifferencesOf finds where, ShouldAskClient decides whether to ask, and
 * ClientChangesFrom turns the answers into changes. The functions keep no state between calls, and
 * the SQL is only returned as text, not sent.
 */
#include "orderdesk/CadastroPedidoSql.h"

#include "data/MemTable.h"
#include "data/uFunctions.h"

#include <tuple>

namespace {

QString M(int merchantId) {
    return QString::number(merchantId);
}

// FROM and WHERE of both product texts, up to the category's shop.
QString ProductFromWhere(int merchantId) {
    // The shop is tested on the category and on the product, so a product filed under another
    // shop's category is left out. The text ends in a space because the callers append further
    // conditions directly.
    return QStringLiteral("FROM mt_product, mt_category "
                          "WHERE mt_product.category_id = mt_category.id "
                          "AND mt_category.active = 'Sim' "
                          "AND mt_product.active = 'Sim' "
                          "AND mt_category.merchant_id = ") +
           M(merchantId) + QStringLiteral(" ") + QStringLiteral("AND     mt_product.merchant_id = ") + M(merchantId) +
           QStringLiteral(" ");
}

// The sort columns are positions in the caller's SELECT list. In ProductListSql column 2 is the
// product name, in ProductSearchSql it is the category id; column 6 is the price in both.
// Reordering either list therefore changes its sorting.
QString ProductTail(bool blockNegativeStock) {
    return (blockNegativeStock ? QStringLiteral("AND mt_product.qtd > 0 ") : QString()) +
           QStringLiteral("ORDER BY 2 ASC, 6 ASC");
}

} // namespace

// The patterns hold no wildcards, so LIKE matches the whole value. The joins are inner ones: a
// client lacking the matching phone or address gives no row at all.
QString DefaultClientSql(int merchantId) {
    return QStringLiteral("SELECT DISTINCT mt_client.id AS client_id, mt_client_phone.id AS client_phone_id, "
                          "mt_client_address.id AS client_address_id "
                          "FROM mt_client, mt_client_phone, mt_client_address "
                          "WHERE mt_client.id = mt_client_address.client_id "
                          "AND mt_client.id = mt_client_phone.client_id "
                          "AND mt_client.merchant_id = ") +
           M(merchantId) + QStringLiteral(" ") + QStringLiteral("AND mt_client.name LIKE 'Consumidor' ") +
           QStringLiteral("AND mt_client_phone.phone LIKE 'S/T' ") +
           QStringLiteral("AND mt_client_address.address LIKE 'S/L'");
}

// Ascending id gives the lines a steady order, which matters because OrderChanged compares line
// lists position by position.
QString OrderCartSql(int orderId) {
    return QStringLiteral("SELECT * FROM mt_cart WHERE order_id = ") + QString::number(orderId) +
           QStringLiteral(" ") + QStringLiteral("ORDER BY id ASC;");
}

QString ProductListSql(int merchantId, bool blockNegativeStock) {
    return QStringLiteral("SELECT DISTINCT mt_product.id AS id, mt_product.name AS name, "
                          "mt_category.id AS category_id, mt_category.name AS category_name, "
                          "mt_product.qtd AS qtd, mt_product.value AS value, mt_product.detail AS detail, "
                          "mt_product.active AS active, mt_product.type_unit, mt_product.merchant_id ") +
           ProductFromWhere(merchantId) + ProductTail(blockNegativeStock);
}

QString ProductSearchSql(int merchantId, const QString& text, bool blockNegativeStock) {
    // The wildcards go on before quoting, so they end up inside the SQL literal and the text
    // matches anywhere: 12 finds product ids 12, 112 and 120.
    const QString p = Quoted(QStringLiteral("%") + text + QStringLiteral("%"));
    // The parentheses around the three LIKE tests are needed because AND binds tighter than OR;
    // without them a match on a name would bypass the shop and active conditions.
    return QStringLiteral("SELECT mt_product.id AS id, mt_category.id AS category_id, mt_product.name AS name, "
                          "mt_category.name AS category_name, mt_product.qtd AS qtd, "
                          "mt_product.value AS value, mt_product.detail AS detail, "
                          "mt_product.active AS active, mt_product.type_unit, mt_product.merchant_id ") +
           ProductFromWhere(merchantId) + QStringLiteral("AND    (mt_product.id LIKE ") + p + QStringLiteral(" ") +
           QStringLiteral("OR      mt_category.name LIKE ") + p + QStringLiteral(" ") +
           QStringLiteral("OR      mt_product.name LIKE ") + p + QStringLiteral(") ") + ProductTail(blockNegativeStock);
}

QString PaymentEntrySql(int merchantId) {
    return QStringLiteral("SELECT * FROM mt_payment WHERE active = 'Sim' AND merchant_id = ") + M(merchantId) +
           QStringLiteral(" ") + QStringLiteral("ORDER BY id ASC;");
}

// Reads the row given by index, so the table's current row plays no part. The names must match the
// mt_order layout in LayoutDe.
PanelOrder PanelOrderAt(const MemTable& t, int row) {
    auto s = [&](const char* f) { return t.asString(row, QString::fromLatin1(f)); };
    auto i = [&](const char* f) { return t.asInteger(row, QString::fromLatin1(f)); };
    auto d = [&](const char* f) { return t.asFloat(row, QString::fromLatin1(f)); };
    PanelOrder p;
    p.id = i("id");
    p.clientId = i("client_id");
    p.clientAddressId = i("client_address_id");
    p.clientPhoneId = i("client_phone_id");
    p.clientDistrictId = i("client_district_id");
    p.clientName = s("client_name");
    p.clientAddress = s("client_address");
    p.clientPhone = s("client_phone");
    p.paymentId = i("payment_id");
    p.paymentName = s("payment_name");
    p.status = s("status");
    p.tipoSaida = s("tipo_saida");
    p.desconto = d("desconto");
    p.acrescimo = d("acrescimo");
    p.pago = d("pago");
    p.troco = d("troco");
    p.deliveryFee = d("delivery_fee");
    p.valorTotal = d("valor_total");
    p.impCliente = s("imp_cliente");
    p.impEndereco = s("imp_endereco");
    p.impBairro = s("imp_bairro");
    p.impObs = s("imp_obs");
    p.impTelefone = s("imp_telefone");
    p.impNumMesa = s("imp_num_mesa");
    return p;
}

// Upper-casing makes the test ignore case, and the word may stand anywhere in the text. Delivery
// is tested first, so it wins if both words occur; any other text, an empty one included, counts
// as a table order.
DeliveryType DeliveryTypeOf(const QString& tipoSaida) {
    const QString t = tipoSaida.toUpper();
    if (t.contains(QLatin1String("ENTREGA")))
        return DeliveryType::Delivery;
    if (t.contains(QLatin1String("RETIRADA")))
        return DeliveryType::PickUp;
    return DeliveryType::Table;
}

QStringList TableNumbers() {
    QStringList mesas;
    for (int n = 1; n <= 10; ++n)
        mesas << QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    return mesas;
}

// Gives the position in TableNumbers, which works because that list runs from 001 without gaps.
// Both "7" and " 007 " give 6, and "010" gives 9 since the number is read as decimal; "0", "11"
// and "abc" give -1.
int TableIndexOf(const QString& numMesa) {
    bool ok = false;
    const int n = numMesa.trimmed().toInt(&ok);
    if (!ok || n < 1 || n > int(TableNumbers().size()))
        return -1;
    return n - 1;
}

// Returns a row index, not a district id. The first match in row order wins, with case respected.
// An empty prefix is refused up front because startsWith would accept it for any name and pick row
// 0.
int DistrictRowFor(const MemTable& districts, const QString& prefix) {
    if (prefix.isEmpty())
        return -1;
    for (int r = 0; r < districts.recordCount(); ++r) {
        if (districts.asString(r, QStringLiteral("name")).startsWith(prefix, Qt::CaseSensitive))
            return r;
    }
    return -1;
}

// The order's own district comes from the caller, and row.impBairro is not read here; the
// customer's district comes from the row.
Order OrderFromStored(const PanelOrder& row, const MemTable& cart, int districtId,
                      const QString& districtName) {
    Order o;
    o.id = row.id;
    o.status = row.status;
    o.deliveryType = DeliveryTypeOf(row.tipoSaida);
    o.nameOnOrder = row.impCliente;
    o.phoneDigits = row.impTelefone;
    o.address = row.impEndereco;
    o.districtId = districtId;
    o.districtName = districtName;
    o.deliveryFee = Money::fromDouble(row.deliveryFee);
    // Taking the text from the list normalises it: a stored "7" becomes "007". For other delivery
    // types, or a number outside the list, the table keeps its initial value.
    const int mesa = TableIndexOf(row.impNumMesa);
    if (o.deliveryType == DeliveryType::Table && mesa >= 0)
        o.table = TableNumbers().at(mesa);
    o.notes = row.impObs;
    o.customer.clientId = row.clientId;
    o.customer.clientAddressId = row.clientAddressId;
    o.customer.clientPhoneId = row.clientPhoneId;
    o.customer.districtId = row.clientDistrictId;
    o.customer.name = row.clientName;
    o.customer.address = row.clientAddress;
    o.customer.phone = row.clientPhone;
    o.payment.paymentId = row.paymentId;
    o.payment.paymentName = row.paymentName;
    o.payment.discount = Money::fromDouble(row.desconto);
    o.payment.surcharge = Money::fromDouble(row.acrescimo);
    o.payment.paid = Money::fromDouble(row.pago);
    o.payment.change = Money::fromDouble(row.troco);
    for (int r = 0; r < cart.recordCount(); ++r) {
        o.addStoredLine(cart.asInteger(r, QStringLiteral("id")), cart.asInteger(r, QStringLiteral("product_id")),
                        cart.asString(r, QStringLiteral("descricao_produto")),
                        Quantity::fromDouble(cart.asFloat(r, QStringLiteral("qtd"))),
                        Money::fromDouble(cart.asFloat(r, QStringLiteral("valor_unit"))),
                        Money::fromDouble(cart.asFloat(r, QStringLiteral("total"))));
    }
    // Cleared after the loop, so that a freshly loaded order counts as unmodified whatever adding
    // the lines did to the flag.
    o.cartModified = false;
    return o;
}

QString MoneyLabel(Money amount) {
    return QStringLiteral("R$ ") + amount.text();
}

// Drops only spaces, hyphens and parentheses, so "(11) 5555-0100" becomes "1155550100"; a plus
// sign or a letter stays in the result.
QString PhoneDigitsOf(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('-') && c != QLatin1Char('(') && c != QLatin1Char(')'))
            digits += c;
    }
    return digits;
}

// Replaces the customer on record but leaves the order's own name, phone and address alone, so
// ClientDifferencesOf may report differences afterwards. The changes are reset because they were
// chosen for the previous customer.
void TakeClient(Order& order, const ChosenClient& c, int districtId) {
    order.customer.clientId = c.clientId;
    order.customer.clientAddressId = c.addressId;
    order.customer.clientPhoneId = c.phoneId;
    order.customer.districtId = districtId;
    order.customer.name = c.nome;
    order.customer.address = c.endereco;
    order.customer.phone = c.telefone;
    order.customerChanges = CustomerChanges{};
}

ClientDifferences ClientDifferencesOf(const Order& order) {
    ClientDifferences d;
    if (!order.customer.isReal())
        return d;
    d.nome = order.nameOnOrder != order.customer.name;
    // The phone is the customer's for a delivery or a pick-up, the address for a delivery only:
    // what the other types show or hide is not asked about (nor stored on the record).
    const bool entrega = order.deliveryType == DeliveryType::Delivery;
    d.telefone =
        (entrega || order.deliveryType == DeliveryType::PickUp) && order.phoneDigits != order.customer.phone;
    d.endereco =
        entrega && (order.address != order.customer.address || order.districtId != order.customer.districtId);
    return d;
}

// A table order can still have a differing name in d, since ClientDifferencesOf checks the name
// for every delivery type; the last test keeps that from raising the question.
bool ShouldAskClient(const Order& order, const ClientDifferences& d) {
    return (d.nome || d.telefone || d.endereco) && order.deliveryType != DeliveryType::Table;
}

// Answer 1 updates, 2 adds and any other number leaves the record alone. A name cannot be added,
// so answers of 2 for name, 2 for phone and 0 for address give Leave, Add, Leave.
CustomerChanges ClientChangesFrom(const ClientAnswers& r) {
    auto de = [](int resposta) {
        return resposta == 1 ? CustomerChange::Update : resposta == 2 ? CustomerChange::Add : CustomerChange::Leave;
    };
    CustomerChanges m;
    m.name = r.nome == 1 ? CustomerChange::Update : CustomerChange::Leave;
    m.phone = de(r.telefone);
    m.address = de(r.endereco);
    return m;
}

// Lines are compared in order, with quantities as whole thousandths: going from 1 to 1.5 compares
// 1000 with 1500. Cancelling a line counts as a change too. Prices, the delivery fee and the
// change given are not compared, so a difference in those alone returns false.
bool OrderChanged(const Order& antes, const Order& agora) {
    auto linhas = [](const Order& o) {
        QList<std::tuple<int, int, int64_t, bool>> l;
        for (const OrderLine& x : o.lines)
            l << std::tuple{x.id, x.productId, x.quantity.thousandths(), x.cancelled};
        return l;
    };
    auto detalhes = [](const Order& o) {
        return std::tuple{o.status,  int(o.deliveryType), o.nameOnOrder, o.phoneDigits,
                          o.address, o.districtId,        o.table,       o.notes};
    };
    auto cliente = [](const Order& o) {
        return std::tuple{o.customer.clientId, o.customer.clientAddressId, o.customer.clientPhoneId};
    };
    auto pagamento = [](const Order& o) {
        return std::tuple{o.payment.paymentId, o.payment.discount, o.payment.surcharge, o.payment.paid};
    };
    return linhas(antes) != linhas(agora) || detalhes(antes) != detalhes(agora) ||
           cliente(antes) != cliente(agora) || pagamento(antes) != pagamento(agora);
}
