/*
 * Defines the columns of the in-memory tables and fills those tables from server replies. Small
 * builders turn a name and a size into a FieldDef, and LayoutDe gathers them into the list for one
 * table name. The constructor and NovaTabela both take their columns from there, so a screen's
 * private table has the same fields as the shared one. A reply is checked for errors first, then
 * turned into rows by PrepareRows, and only then put into the table by swapIn.
 */
#include "data/uTabelas.h"

#include <QLatin1String>

// ---------------------------------------------------------------------------------------------
// TTabelas

namespace {

FieldDef I(const char* name) {
    return {QString::fromLatin1(name), FieldType::Integer, 0, {}, {}};
}
FieldDef T(const char* name, int size) {
    return {QString::fromLatin1(name), FieldType::Text, size, {}, {}};
}
// Same as T except for the edit mask. The phone1 and phone2 fields of mt_merchant use T instead,
// so they carry no mask.
FieldDef Phone(const char* name, int size) {
    return {QString::fromLatin1(name), FieldType::Text, size, {}, kPhoneEditMask};
}
FieldDef F(const char* name, const char* format = "") {
    return {QString::fromLatin1(name), FieldType::Float, 0, QString::fromLatin1(format), {}};
}
FieldDef D(const char* name, const char* format = "") {
    return {QString::fromLatin1(name), FieldType::DateTime, 0, QString::fromLatin1(format), {}};
}
constexpr const char* kMoney = "#,0.00";
constexpr const char* kQty = "#,0.000";

// Gives 32 fields: five for the operator and then 27 rights, one text column of size 1 per name in
// the list. A new right needs only its name added there, since the rest of the field is the same
// for all of them.
std::vector<FieldDef> operatorFields() {
    std::vector<FieldDef> f{I("id"), T("name", 255), T("user", 100), T("password", 100), T("level", 100)};
    for (const char* right :
         {"client_view",     "client_insert",      "client_update",   "client_delete",  "district_view",
          "district_insert", "district_update",    "district_delete", "category_view",  "category_insert",
          "category_update", "category_delete",    "product_view",    "product_insert", "product_update",
          "product_delete",  "payment_view",       "payment_insert",  "payment_update", "payment_delete",
          "report_sale",     "report_best_seller", "report_revenues", "bill_view",      "bill_receive",
          "bill_detail",     "bill_print"})
        f.push_back(T(right, 1));
    return f;
}

} // namespace

// Names are compared exactly, with case, and the first match returns. An unknown or misspelt name
// raises no error here: it falls through to the empty list, and NovaTabela would hand that to its
// table as a layout without fields.
std::vector<FieldDef> LayoutDe(const QString& name) {
    if (name == QLatin1String("mt_client"))
        return std::vector<FieldDef>{I("id"), T("name", 100), T("obs", 255), I("address_id"), I("phone_id"),
                                  Phone("phone", 25), T("address", 255), T("district", 255)};
    if (name == QLatin1String("mt_client_phone"))
        return std::vector<FieldDef>{I("id"), I("client_id"), Phone("phone", 25), T("major", 1)};
    if (name == QLatin1String("mt_client_address"))
        return std::vector<FieldDef>{I("id"), I("client_id"), I("district_id"), T("address", 255),
                         T("district_name", 255), T("major", 1)};
    if (name == QLatin1String("mt_category"))
        return std::vector<FieldDef>{I("id"), I("command"), T("name", 50), T("detail", 255), T("active", 50)};
    // These are the columns ProductListSql and ProductSearchSql select, plus command, which
    // neither of them supplies.
    if (name == QLatin1String("mt_product"))
        return std::vector<FieldDef>{I("id"), I("command"), T("name", 100), T("detail", 255), F("value", kMoney),
                  T("active", 50), I("category_id"), F("qtd", kQty), T("category_name", 50),
                  T("type_unit", 50), I("merchant_id")};
    // PanelOrderAt reads these fields by name, so a rename here must be made there too. The
    // client_ fields describe the customer on record, while the imp_ fields hold the order's own
    // name, phone, address, table and notes; OrderFromStored keeps the two sets apart so that they
    // can be compared.
    if (name == QLatin1String("mt_order"))
        return std::vector<FieldDef>{I("id"),
                                            I("client_id"),
                                            T("client_name", 255),
                                            Phone("client_phone", 30),
                                            I("client_district_id"),
                                            T("client_address", 255),
                                            I("client_address_id"),
                                            I("client_phone_id"),
                                            I("payment_id"),
                                            T("payment_name", 50),
                                            T("status", 255),
                                            T("tipo_saida", 255),
                                            D("date_created"),
                                            T("input_type", 50),
                                            D("last_modified"),
                                            F("pago", kMoney),
                                            F("troco", kMoney),
                                            F("subtotal", kMoney),
                                            F("desconto", kMoney),
                                            F("acrescimo", kMoney),
                                            F("valor_total", kMoney),
                                            F("qty_items", kQty),
                                            T("imp_cliente", 255),
                                            F("delivery_fee", kMoney),
                                            T("imp_endereco", 255),
                                            T("imp_obs", 255),
                                            Phone("imp_telefone", 25),
                                            T("imp_num_mesa", 50),
                                            T("imp_bairro", 255)};
    // OrderFromStored reads the id, product, description, quantity, unit price and total of a line
    // by these names; order_id is what OrderCartSql filters on.
    if (name == QLatin1String("mt_cart"))
        return std::vector<FieldDef>{I("id"), I("order_id"), D("date_created"), T("descricao_produto", 255),
               F("valor_unit", kMoney), I("product_id"), F("qtd", kQty), F("total", kMoney)};
    if (name == QLatin1String("mt_payment"))
        return std::vector<FieldDef>{I("id"), I("command"), T("name", 50), F("taxa", kMoney), T("active", 10),
                                     T("pix", 1)};
    if (name == QLatin1String("mt_district"))
        return std::vector<FieldDef>{I("id"), I("command"), T("name", 255), F("tax", kMoney), T("active", 10)};
    if (name == QLatin1String("mt_rpt_vendas"))
        return std::vector<FieldDef>{I("pp_id"), T("payment_name", 255), I("qtd_pedidos"), F("valor_total", kMoney)};
    if (name == QLatin1String("mt_rpt_mais_vendidos"))
        return std::vector<FieldDef>{I("p_product_id"), T("category_name", 255), T("product_name", 255),
                            F("qtd", kQty), F("total", kMoney), F("total_geral", kMoney)};
    if (name == QLatin1String("mt_operator"))
        return operatorFields();
    if (name == QLatin1String("mt_merchant"))
        return std::vector<FieldDef>{I("id"), T("name", 100), T("street", 255), T("district", 255), T("phone1", 25),
                   T("phone2", 25), T("msg_cupom", 255), T("opening_hours", 255)};
    if (name == QLatin1String("mt_bill_receive"))
        return std::vector<FieldDef>{I("bill_id"), T("client_name", 255), D("date_created", "dd/mm/yyyy"), T("status", 50),
                       F("valor_total", kMoney)};
    // qty_items is an integer here but a float with three decimals in mt_order, so code shared by
    // both tables must not assume one type.
    if (name == QLatin1String("mt_list_order_bill"))
        return std::vector<FieldDef>{I("order_id"), D("date_created"), T("tipo_saida", 50), F("valor_total", kMoney), I("qty_items")};
    if (name == QLatin1String("mt_settings"))
        return std::vector<FieldDef>{I("id"), T("pre_visualizar_impressao", 50), T("version", 50), T("bot_power", 1),
                   T("bot_list_command", 1), T("block_negative_stock", 1), T("count_stock", 1),
                   T("pix_key_type", 20), T("pix_key", 255), T("pix_name", 255), T("pix_city", 255)};
    return {};
}

std::unique_ptr<MemTable> NovaTabela(const QString& name, QObject* parent) {
    return std::make_unique<MemTable>(name, LayoutDe(name), parent);
}

// Each table gets the same name twice, as its own name and as the key for LayoutDe; the two must
// agree, or the table would carry another table's columns. A null gateway is replaced, so
// m_gateway is set from here on, which gateway(), InjectSQL and the URL methods need because they
// dereference it without a test.
TTabelas::TTabelas(std::unique_ptr<SqlGateway> gateway, QObject* parent)
    : QObject(parent), mt_client(QStringLiteral("mt_client"), LayoutDe(QStringLiteral("mt_client"))),
      mt_client_phone(QStringLiteral("mt_client_phone"), LayoutDe(QStringLiteral("mt_client_phone"))),
      mt_client_address(QStringLiteral("mt_client_address"), LayoutDe(QStringLiteral("mt_client_address"))),
      mt_category(QStringLiteral("mt_category"), LayoutDe(QStringLiteral("mt_category"))),
      mt_product(QStringLiteral("mt_product"), LayoutDe(QStringLiteral("mt_product"))),
      mt_order(QStringLiteral("mt_order"), LayoutDe(QStringLiteral("mt_order"))),
      mt_cart(QStringLiteral("mt_cart"), LayoutDe(QStringLiteral("mt_cart"))),
      mt_payment(QStringLiteral("mt_payment"), LayoutDe(QStringLiteral("mt_payment"))),
      mt_district(QStringLiteral("mt_district"), LayoutDe(QStringLiteral("mt_district"))),
      mt_rpt_vendas(QStringLiteral("mt_rpt_vendas"), LayoutDe(QStringLiteral("mt_rpt_vendas"))),
      mt_rpt_mais_vendidos(QStringLiteral("mt_rpt_mais_vendidos"), LayoutDe(QStringLiteral("mt_rpt_mais_vendidos"))),
      mt_operator(QStringLiteral("mt_operator"), LayoutDe(QStringLiteral("mt_operator"))),
      mt_merchant(QStringLiteral("mt_merchant"), LayoutDe(QStringLiteral("mt_merchant"))),
      mt_bill_receive(QStringLiteral("mt_bill_receive"), LayoutDe(QStringLiteral("mt_bill_receive"))),
      mt_list_order_bill(QStringLiteral("mt_list_order_bill"), LayoutDe(QStringLiteral("mt_list_order_bill"))),
      mt_settings(QStringLiteral("mt_settings"), LayoutDe(QStringLiteral("mt_settings"))),
      m_gateway(gateway ? std::move(gateway) : std::make_unique<SqlGateway>()) {
    setObjectName(QStringLiteral("Tabelas"));
}

TTabelas::~TTabelas() = default;

// The pointers lead to members of this object: they are valid only while the module lives and must
// not be deleted. table() searches this list, so a table added to the class but not here could not
// be found by name.
std::vector<MemTable*> TTabelas::tables() {
    return {&mt_client,     &mt_client_phone,      &mt_client_address,
            &mt_category,   &mt_product,           &mt_order,
            &mt_cart,       &mt_payment,           &mt_district,
            &mt_rpt_vendas, &mt_rpt_mais_vendidos, &mt_operator,
            &mt_merchant,   &mt_bill_receive,      &mt_list_order_bill,
            &mt_settings};
}

MemTable* TTabelas::table(const QString& name) {
    for (MemTable* t : tables())
        if (t->name() == name)
            return t;
    return nullptr;
}

// PrepareRows finishes before swapIn starts, so when the text is bad and it throws, swapIn is not
// reached and no half-read reply is put in.
void TTabelas::JsonToDataset(MemTable& aDataset, const QString& aJSON) {
    aDataset.swapIn(PrepareRows(aDataset, aJSON));
}

// orThrow() runs first, so a failed reply is reported before any loading starts. When hasRows() is
// false the earlier rows stay, so a caller that wants an empty table for such a reply has to clear
// it itself.
void TTabelas::JsonToDataset(MemTable& aDataset, const SqlReply& reply) {
    if (reply.orThrow().hasRows())
        JsonToDataset(aDataset, reply.json());
}

// The file is read before the address is set, so when ReadConnectionUrl throws, the previous
// address stays in force.
void TTabelas::LeConexao(const QString& dir) {
    setURLServidor(ReadConnectionUrl(dir));
}
