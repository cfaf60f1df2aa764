#pragma once
// SQL texts of the customers registry (mt_client, mt_client_phone, mt_client_address) and the
// local phone and address lists of the customer dialog. m is the signed-in merchant's id.

#include <QList>
#include <QString>
#include <QStringList>

class SqlTransaction;

namespace registries {

// The customers tile: first the districts (without "S/B", by id), then the customer list.
QString CustomerDistrictsSql(int m);
QString CustomerOpeningSql(int m);
// The reload after an insert, an update or a delete: one row per customer (grouped by id, so two
// customers of the same name are two rows).
QString CustomerListingSql(int m);
// Buscar: a customer is found when any of his phones, addresses or districts matches.
QString CustomerLookupSql(int m, const QString& busca);
// The same search over every customer, the default customer "Consumidor" and the placeholder phone
// and address included (the order form's customer lookup).
QString CustomerLookupAllSql(int m, const QString& busca);
QString CustomerPhonesSql(int clientId);
QString CustomerAddressesSql(int clientId);
// The three deletes of Excluir: addresses, phones, then the customer.
QStringList CustomerDeleteSqls(int clientId);

// One row of the dialog's phone list (cdsTelefone) and of its address list (cdsEndereco).
struct PhoneRow {
    int id = 0; // 0 for a phone added in this visit
    QString telefone;
    QString major;
};
struct AddressRow {
    int id = 0;
    QString address;
    int districtId = 0;
    QString districtName;
    QString major;
};

QString CustomerInsertSql(int m, const QString& nome, const QString& obs);
// One statement for all phones / addresses of a new customer (the lists are never empty).
QString CustomerPhonesInsertSql(int clientId, const QList<PhoneRow>& linhas);
QString CustomerAddressesInsertSql(int clientId, const QList<AddressRow>& linhas);
QString CustomerUpdateSql(int clientId, const QString& nome, const QString& obs);
QString AddressUpdateSql(const AddressRow& e);
QString AddressInsertSql(int clientId, const AddressRow& e);
QString AddressDeleteSql(int id);
QString PhoneUpdateSql(const PhoneRow& t);
QString PhoneInsertSql(int clientId, const PhoneRow& t);
QString PhoneDeleteSql(int id);

// Everything Atualizar sends before its reload, in order: the customer, then (when changed) the
// addresses with their removals, then (when changed) the phones with their removals.
struct CustomerEdit {
    int clientId = 0;
    QString nome;
    QString obs;
    bool enderecoEdit = false;
    QList<AddressRow> enderecos;
    QList<int> deleteAddress;
    bool telefoneEdit = false;
    QList<PhoneRow> telefones;
    QList<int> deletePhone;
};
QStringList CustomerEditSqls(const CustomerEdit& a);

// The customer's main phone (address) as stored: the first row marked "s", else his first row.
QString MainPhoneSql(int clientId);
QString MainAddressSql(int clientId);
// Makes row id the customer's one main phone (address) and every other of his rows "n", in one
// statement that touches only this customer's rows.
QString MainPhoneMarkSql(int clientId, int phoneId);
QString MainAddressMarkSql(int clientId, int addressId);

// The customer dialog's save inside tx: a new customer (a.clientId 0) with his phones and
// addresses under the id his very INSERT was given, or a changed one (CustomerEditSqls); then the
// phones and the addresses written keep exactly one main row (a list not changed is not touched). Returns the
// customer's id. Every reply is examined: a failing statement throws TransactionError (tx is then rolled back
// whole), an insert without an id or a customer left without a phone or an address throws DataError. Nothing
// is stored until the caller commits tx.
int saveCustomer(SqlTransaction& tx, int m, const CustomerEdit& a);

// A local list with a current row and main marks: the first row added to an empty list is the
// main one ("s"), later ones "n"; a change keeps the row's mark; removing the main row passes
// the mark to the row that becomes current (the next one, or the previous one at the end). The
// ids of removed rows are kept in removal order.
template <typename Row> class LocalRowList {
public:
    const QList<Row>& rows() const { return m_rows; }
    int count() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int current() const { return m_current; }
    void setCurrent(int row) {
        if (row >= 0 && row < m_rows.size()) {
            m_current = row;
        }
    }
    bool hasCurrent() const { return m_current >= 0 && m_current < m_rows.size(); }
    const Row& currentRow() const { return m_rows.at(m_current); }
    const QList<int>& removedIds() const { return m_removedIds; }

    // A row read from the server, in the order read.
    void load(const Row& row) {
        m_rows.append(row);
        if (m_current < 0) {
            m_current = 0;
        }
    }
    // A new row (id 0) with its main mark by the rule above; it becomes current.
    void add(Row row) {
        row.id = 0;
        row.major = m_rows.isEmpty() ? QStringLiteral("s") : QStringLiteral("n");
        m_rows.append(row);
        m_current = m_rows.size() - 1;
    }
    // Replaces the current row's values, keeping its id and mark.
    void replace(Row row) {
        if (!hasCurrent()) {
            return;
        }
        row.id = m_rows[m_current].id;
        row.major = m_rows[m_current].major;
        m_rows[m_current] = row;
    }
    // Removes the current row.
    void remove() {
        if (!hasCurrent()) {
            return;
        }
        const Row removedRow = m_rows.takeAt(m_current);
        m_removedIds.append(removedRow.id);
        if (m_rows.isEmpty()) {
            m_current = -1;
            return;
        }
        if (m_current >= m_rows.size()) {
            m_current = m_rows.size() - 1;
        }
        if (removedRow.major == QStringLiteral("s")) {
            m_rows[m_current].major = QStringLiteral("s");
        }
    }

private:
    QList<Row> m_rows;
    QList<int> m_removedIds;
    int m_current = -1;
};

using PhoneList = LocalRowList<PhoneRow>;
using AddressList = LocalRowList<AddressRow>;

// The mark the customer dialog's lists show on the main phone and the main address (major "s").
inline const QString kMainMark = QStringLiteral("Principal");
QString mainMark(const QString& major);

// The phone as stored: the box's text without " ", "(", ")" and "-"; valid with 11 characters.
QString phoneBoxDigits(const QString& box);

// What the customer dialog's Salvar refuses, in the order it checks.
enum class CustomerError { None, Name, Phone, Address };
CustomerError validateCustomer(const QString& nome, int telefones, int enderecos);
QString failureMessage(CustomerError falha);

} // namespace registries
