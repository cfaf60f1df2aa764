/*
 * Builds the customer lookup's query, turns the three current rows of customer, address and phone
 * into one value for the order, and places the groups of the change question. Nothing here keeps
 * state: the caller loads and positions the tables first, then gets either the filled customer or
 * the message to show.
 */
#include "orderdesk/ConsultaClienteSql.h"

#include "data/MemTable.h"

QString ClientQuerySql(int m) {
    return QStringLiteral("SELECT * FROM mt_client WHERE merchant_id = ") + QString::number(m) +
           QStringLiteral(" ORDER BY name ASC;");
}

std::variant<ChosenClient, QString> clientToTake(const MemTable& clientes, const MemTable& enderecos,
                                                 const MemTable& telefones) {
    if (clientes.currentRow() < 0 || enderecos.currentRow() < 0 || telefones.currentRow() < 0)
        return kNoPhoneOrAddress;
    const QString id = QStringLiteral("id");
    const QString clientId = QStringLiteral("client_id");
    ChosenClient c;
    c.clientId = clientes.asInteger(id);
    // An id of 0 or less counts as no customer, so two empty ids can't pass as a match.
    if (c.clientId <= 0 || enderecos.asInteger(clientId) != c.clientId ||
        telefones.asInteger(clientId) != c.clientId)
        return kNoPhoneOrAddress;
    c.addressId = enderecos.asInteger(id);
    c.phoneId = telefones.asInteger(id);
    c.districtId = enderecos.asInteger(QStringLiteral("district_id"));
    c.districtName = enderecos.asString(QStringLiteral("district_name"));
    c.nome = clientes.asString(QStringLiteral("name"));
    c.endereco = enderecos.asString(QStringLiteral("address"));
    c.telefone = telefones.asString(QStringLiteral("phone"));
    c.obs = clientes.asString(QStringLiteral("obs"));
    return c;
}

ConfirmationLayout confirmationLayoutFor(const ClientDifferences& d) {
    // The designed places of the three groups, one under the other.
    static constexpr int kTopos[] = {8, 103, 198};
    ConfirmationLayout l;
    // Counts the groups shown so far, so each takes the next free place. With only name and
    // address differing, they land at 8 and 103.
    int proximo = 0;
    if (d.nome)
        l.topoDados = kTopos[proximo++];
    if (d.telefone)
        l.topoTelefone = kTopos[proximo++];
    if (d.endereco)
        l.topoEndereco = kTopos[proximo++];
    // With three groups, or none, the struct's defaults stay: button at 295, height 336.
    if (proximo == 1) {
        l.topoBotao = 110;
        l.altura = 185;
    } else if (proximo == 2) {
        l.topoBotao = 200;
        l.altura = 275;
    }
    return l;
}
