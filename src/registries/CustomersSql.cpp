/*
 * Composes the SQL for customers with their phones and addresses, and saves a whole customer
 * within a transaction supplied by the caller. The list and search texts are assembled from shared
 * fragments that must fit together with their spaces. Saving writes the customer first, then the
 * rows that carry its id, and finally reads back and sets the main phone and address. The small
 * functions at the end turn dialog input into stored digits, marks and error messages.
 */
#include "registries/CustomersSql.h"

#include "registries/RegistryRules.h"

#include "data/SqlGateway.h"

namespace registries {

namespace {
// These are inner joins, so a customer appears only with at least one phone and one address whose
// district exists. Two phones and three addresses give six joined rows before grouping. The text
// ends at "merchant_id = ", so the number has to follow directly.
const QString kListaCabeca = QStringLiteral(
    "SELECT mt_client.id AS id,        mt_client.name AS name,        mt_client.obs AS obs,        "
    "mt_client_address.id AS address_id,        mt_client_phone.id AS phone_id,        "
    "mt_client_phone.phone AS phone,        mt_client_address.address AS address,        "
    "mt_district.name AS district FROM   mt_client, mt_client_address, mt_client_phone, mt_district "
    "WHERE  mt_client.id = mt_client_address.client_id AND    mt_client.id = mt_client_phone.client_id AND   "
    " "
    "mt_client_address.district_id = mt_district.id AND    mt_client.merchant_id = ");

// The patterns have no wildcards, so each excludes just that whole value. The test works per
// joined row: a customer with a placeholder phone and a real one still appears through the real
// one.
const QString kSemPadrao = QStringLiteral("AND    mt_client.name NOT LIKE 'Consumidor' "
                                          "AND    mt_client_phone.phone NOT LIKE 'S/T' "
                                          "AND    mt_client_address.address NOT LIKE 'S/L' ");

// Descending order on major puts "s" before "n".
const QString kListaOrdem =
    QStringLiteral("ORDER BY mt_client.name ASC, mt_client_address.major DESC, mt_client_phone.major DESC");

// condicao has to start with AND and, like grupo, end with a space, because the pieces are joined
// with nothing between them. Both may be empty.
QString ListaCom(int m, const QString& condicao, const QString& grupo, bool semPadrao = true) {
    return kListaCabeca + QString::number(m) + QStringLiteral(" ") + (semPadrao ? kSemPadrao : QString()) +
           condicao + grupo + kListaOrdem;
}

// The parentheses hold the OR terms together. Without them AND would bind tighter, and a match on
// a name or phone alone would bypass the merchant filter and the joins. The id is compared as text
// too, so "12" finds customers 12, 112 and 120.
QString CondicaoBusca(const QString& busca) {
    const QString p = Quoted(QStringLiteral("%") + busca + QStringLiteral("%"));
    return QStringLiteral("AND   (mt_client.id LIKE ") + p + QStringLiteral(" ") +
           QStringLiteral("OR     mt_client.name LIKE ") + p + QStringLiteral(" ") +
           QStringLiteral("OR     mt_client.obs LIKE ") + p + QStringLiteral(" ") +
           QStringLiteral("OR     mt_client_address.address LIKE ") + p + QStringLiteral(" ") +
           QStringLiteral("OR     mt_district.name LIKE ") + p + QStringLiteral(" ") +
           QStringLiteral("OR     mt_client_phone.phone LIKE ") + p + QStringLiteral(") ");
}
} // namespace

QString CustomerDistrictsSql(int m) {
    return QStringLiteral("SELECT * FROM mt_district WHERE merchant_id = ") + QString::number(m) +
           QStringLiteral(" AND name NOT LIKE 'S/B' ORDER BY id ASC");
}

// The two major columns are selected under aliases because the ORDER BY refers to them by those
// names.
QString CustomerOpeningSql(int m) {
    return QStringLiteral("SELECT DISTINCT        mt_client.id AS id,        mt_client_phone.major AS "
                          "phone_major,        "
                          "mt_client_address.major AS address_major,        mt_client.name AS name,        "
                          "mt_client.obs AS obs,        mt_client_address.id AS address_id,        "
                          "mt_client_phone.id AS phone_id,        mt_client_phone.phone AS phone,        "
                          "mt_client_address.address AS address,        mt_district.name AS district FROM   "
                          "mt_client, mt_client_address, mt_client_phone, mt_district WHERE  "
                          "mt_client.id = mt_client_address.client_id AND    mt_client.id = "
                          "mt_client_phone.client_id AND    "
                          "mt_client_address.district_id = mt_district.id AND    mt_client.merchant_id = ") +
           QString::number(m) + QStringLiteral(" ") + kSemPadrao + QStringLiteral("GROUP BY mt_client.id ") +
           QStringLiteral("ORDER BY name, phone_major DESC, address_major DESC");
}

QString CustomerListingSql(int m) {
    return ListaCom(m, QString(), QStringLiteral("GROUP BY mt_client.id "));
}

QString CustomerLookupSql(int m, const QString& busca) {
    return ListaCom(m, CondicaoBusca(busca), QStringLiteral("GROUP BY mt_client.id "));
}

// The final false drops kSemPadrao, which lets the default customer and the placeholder rows into
// the result; the merchant filter stays.
QString CustomerLookupAllSql(int m, const QString& busca) {
    return ListaCom(m, CondicaoBusca(busca), QStringLiteral("GROUP BY mt_client.id "), false);
}

QString CustomerPhonesSql(int clientId) {
    return QStringLiteral("SELECT * FROM mt_client_phone WHERE client_id = ") + QString::number(clientId) +
           QStringLiteral(" ") + QStringLiteral("ORDER BY major DESC");
}

// The join supplies the district's name for each address; an address whose district_id matches no
// district is not returned.
QString CustomerAddressesSql(int clientId) {
    return QStringLiteral(
               "SELECT DISTINCT mt_client_address.id AS id, mt_client_address.client_id AS client_id, "
               "mt_district.id AS district_id, mt_client_address.address AS address, "
               "mt_district.name AS district_name, mt_client_address.major AS major FROM "
               "mt_client_address, mt_district WHERE mt_client_address.district_id = mt_district.id "
               "AND mt_client_address.client_id = ") +
           QString::number(clientId) + QStringLiteral(" ") +
           QStringLiteral("ORDER BY mt_client_address.major DESC");
}

// The dependent rows are removed through client_id before the customer row itself, so the order of
// the list matters to whoever runs it.
QStringList CustomerDeleteSqls(int clientId) {
    const QString id = QString::number(clientId);
    return {QStringLiteral("DELETE FROM mt_client_address WHERE client_id = ") + id,
            QStringLiteral("DELETE FROM mt_client_phone WHERE client_id = ") + id,
            QStringLiteral("DELETE FROM mt_client WHERE id = ") + id};
}

QString CustomerInsertSql(int m, const QString& nome, const QString& obs) {
    return QStringLiteral("INSERT INTO mt_client (id, name, obs, merchant_id) VALUES (NULL, ") +
           Quoted(nome) + QStringLiteral(", ") + Quoted(obs) + QStringLiteral(", ") + QString::number(m) +
           QStringLiteral(")");
}

// linhas must not be empty, since VALUES needs at least one group.
QString CustomerPhonesInsertSql(int clientId, const QList<PhoneRow>& linhas) {
    QString sql = QStringLiteral("INSERT INTO mt_client_phone (id, client_id, phone, major) VALUES ");
    for (const PhoneRow& t : linhas) {
        sql += QStringLiteral("(NULL, ") + QString::number(clientId) + QStringLiteral(", ") +
               Quoted(t.telefone) + QStringLiteral(", ") + Quoted(t.major) + QStringLiteral("),");
    }
    // Each row adds a group ending in a comma, so two phones give "(...),(...),"; this drops the
    // last comma. With no rows it would take the space after VALUES instead.
    sql.chop(1);
    return sql;
}

QString CustomerAddressesInsertSql(int clientId, const QList<AddressRow>& linhas) {
    QString sql =
        QStringLiteral("INSERT INTO mt_client_address (id, client_id, address, district_id, major) VALUES ");
    for (const AddressRow& e : linhas) {
        sql += QStringLiteral("(NULL, ") + QString::number(clientId) + QStringLiteral(", ") +
               Quoted(e.address) + QStringLiteral(", ") + QString::number(e.districtId) +
               QStringLiteral(", ") + Quoted(e.major) + QStringLiteral("),");
    }
    // Removes the comma after the last address group; as with the phones, this assumes at least
    // one row.
    sql.chop(1);
    return sql;
}

QString CustomerUpdateSql(int clientId, const QString& nome, const QString& obs) {
    return QStringLiteral("UPDATE mt_client SET name = ") + Quoted(nome) + QStringLiteral(", ") +
           QStringLiteral("obs = ") + Quoted(obs) + QStringLiteral(" ") + QStringLiteral("WHERE id = ") +
           QString::number(clientId);
}

QString AddressUpdateSql(const AddressRow& e) {
    return QStringLiteral("UPDATE mt_client_address SET address = ") + Quoted(e.address) +
           QStringLiteral(", ") + QStringLiteral("district_id = ") + QString::number(e.districtId) +
           QStringLiteral(", ") + QStringLiteral("major = ") + Quoted(e.major) + QStringLiteral(" ") +
           QStringLiteral("WHERE id = ") + QString::number(e.id);
}

QString AddressInsertSql(int clientId, const AddressRow& e) {
    return QStringLiteral(
               "INSERT INTO mt_client_address (id, client_id, address, district_id, major) VALUES (NULL, ") +
           QString::number(clientId) + QStringLiteral(", ") + Quoted(e.address) + QStringLiteral(", ") +
           QString::number(e.districtId) + QStringLiteral(", ") + Quoted(e.major) + QStringLiteral(")");
}

QString AddressDeleteSql(int id) {
    return QStringLiteral("DELETE FROM mt_client_address WHERE id = ") + QString::number(id);
}

QString PhoneUpdateSql(const PhoneRow& t) {
    return QStringLiteral("UPDATE mt_client_phone SET phone = ") + Quoted(t.telefone) + QStringLiteral(", ") +
           QStringLiteral("major = ") + Quoted(t.major) + QStringLiteral(" ") +
           QStringLiteral("WHERE id = ") + QString::number(t.id);
}

QString PhoneInsertSql(int clientId, const PhoneRow& t) {
    return QStringLiteral("INSERT INTO mt_client_phone (id, client_id, phone, major) VALUES (NULL, ") +
           QString::number(clientId) + QStringLiteral(", ") + Quoted(t.telefone) + QStringLiteral(", ") +
           Quoted(t.major) + QStringLiteral(")");
}

QString PhoneDeleteSql(int id) {
    return QStringLiteral("DELETE FROM mt_client_phone WHERE id = ") + QString::number(id);
}

// An edited list is sent row by row: an id other than 0 is updated and id 0 is inserted, then the
// removals follow. With only telefoneEdit set, phones 5 and 0 and deletePhone {9}, the result is
// four statements: update the customer, update phone 5, insert the new phone, delete phone 9.
QStringList CustomerEditSqls(const CustomerEdit& a) {
    QStringList sqls{CustomerUpdateSql(a.clientId, a.nome, a.obs)};
    // With the flag off, both enderecos and deleteAddress are ignored, even if they hold entries.
    if (a.enderecoEdit) {
        for (const AddressRow& e : a.enderecos) {
            sqls << (e.id != 0 ? AddressUpdateSql(e) : AddressInsertSql(a.clientId, e));
        }
        for (int id : a.deleteAddress) {
            sqls << AddressDeleteSql(id);
        }
    }
    if (a.telefoneEdit) {
        for (const PhoneRow& t : a.telefones) {
            sqls << (t.id != 0 ? PhoneUpdateSql(t) : PhoneInsertSql(a.clientId, t));
        }
        for (int id : a.deletePhone) {
            sqls << PhoneDeleteSql(id);
        }
    }
    return sqls;
}

// The comparison major = 's' yields 1 or 0, so marked rows sort first and the lowest id settles
// ties. Rows 4 "n", 6 "s" and 9 "s" give 6; if none is marked, 4 is chosen.
QString MainPhoneSql(int clientId) {
    return QStringLiteral("SELECT id FROM mt_client_phone WHERE client_id = ") + QString::number(clientId) +
           QStringLiteral(" ORDER BY major = 's' DESC, id ASC LIMIT 1");
}

QString MainAddressSql(int clientId) {
    return QStringLiteral("SELECT id FROM mt_client_address WHERE client_id = ") + QString::number(clientId) +
           QStringLiteral(" ORDER BY major = 's' DESC, id ASC LIMIT 1");
}

// One statement sets every phone of the customer. With phoneId 6, row 6 becomes "s" and the others
// "n", so earlier duplicate marks disappear. An id that belongs to another customer would leave
// all of them "n".
QString MainPhoneMarkSql(int clientId, int phoneId) {
    return QStringLiteral("UPDATE mt_client_phone SET major = IF(id = ") + QString::number(phoneId) +
           QStringLiteral(", 's', 'n') WHERE client_id = ") + QString::number(clientId);
}

QString MainAddressMarkSql(int clientId, int addressId) {
    return QStringLiteral("UPDATE mt_client_address SET major = IF(id = ") + QString::number(addressId) +
           QStringLiteral(", 's', 'n') WHERE client_id = ") + QString::number(clientId);
}

namespace {
// The id of the row principalSql finds; DataError when the customer has none.
int Principal(SqlTransaction& tx, const QString& principalSql, const char* falta) {
    const SqlReply r = tx.exec(principalSql).reply;
    // Having no row is turned into id 0, so it ends in the same exception as an unusable id. falta
    // is the word that completes the message.
    const int id = r.hasRows() ? JsonInt(r.rows()[0], "id") : 0;
    if (id <= 0)
        throw DataError(std::string("O cliente ficaria sem ") + falta);
    return id;
}
} // namespace

// Does not commit tx, so the caller decides when the writes become permanent. An exception leaves
// at once and skips the remaining statements.
int saveCustomer(SqlTransaction& tx, int m, const CustomerEdit& a) {
    int id = a.clientId;
    if (id == 0) {
        id = tx.exec(CustomerInsertSql(m, a.nome, a.obs)).insertId;
        // Checked before the phones and addresses are written, because they store this id as their
        // client_id.
        if (id <= 0)
            throw DataError("O servidor de dados não informou o número do novo cliente");
        tx.exec(CustomerPhonesInsertSql(id, a.telefones));
        tx.exec(CustomerAddressesInsertSql(id, a.enderecos));
    } else {
        // The statements run in the order CustomerEditSqls returns them, so the removals are
        // already done when the main rows are looked up below.
        for (const QString& sql : CustomerEditSqls(a))
            tx.exec(sql);
    }
    // The lists written leave exactly one main row; a list not changed is left as stored.
    if (a.clientId == 0 || a.telefoneEdit)
        tx.exec(MainPhoneMarkSql(id, Principal(tx, MainPhoneSql(id), "telefone")));
    // Principal runs before the outer exec, as its result is part of that statement's text. It
    // sees the addresses as just written in tx, so deleting the last one raises DataError here. A
    // new customer takes this path whatever its edit flags say.
    if (a.clientId == 0 || a.enderecoEdit)
        tx.exec(MainAddressMarkSql(id, Principal(tx, MainAddressSql(id), "endereço")));
    return id;
}

// Any mark other than exactly "s", including an empty one, gives an empty string.
QString mainMark(const QString& major) {
    return major == QStringLiteral("s") ? kMainMark : QString();
}

// Strips just these four characters, so "(12) 34567-8901" becomes "12345678901". Letters and other
// signs stay, and the length is not checked here.
QString phoneBoxDigits(const QString& box) {
    QString t = box;
    t.remove(QLatin1Char(' '));
    t.remove(QLatin1Char('('));
    t.remove(QLatin1Char(')'));
    t.remove(QLatin1Char('-'));
    return t;
}

// Stops at the first failure, so with both the name and the phones missing only Name is reported.
// telefones and enderecos are row counts.
CustomerError validateCustomer(const QString& nome, int telefones, int enderecos) {
    if (nome.isEmpty()) {
        return CustomerError::Name;
    }
    if (telefones == 0) {
        return CustomerError::Phone;
    }
    if (enderecos == 0) {
        return CustomerError::Address;
    }
    return CustomerError::None;
}

QString failureMessage(CustomerError falha) {
    switch (falha) {
    case CustomerError::Name:
        return QStringLiteral("Informe o NOME do cliente!");
    case CustomerError::Phone:
        return QStringLiteral("Adicione um TELEFONE!");
    case CustomerError::Address:
        return QStringLiteral("Adicione um ENDEREÇO!");
    case CustomerError::None:
        break;
    }
    // Reached for None, which therefore yields an empty string instead of a message.
    return QString();
}

} // namespace registries
