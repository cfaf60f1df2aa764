#pragma once
// SQL texts of the customers registry (mt_client, mt_client_phone, mt_client_address) and the
// local phone and address lists of the customer dialog. m is the signed-in merchant's id.

#include <QList>
#include <QString>
#include <QStringList>

class SqlTransaction;

namespace registries {

// The customers tile: first the districts (without "S/B", by id), then the customer list.
QString ClientesBairrosSql(int m);
QString ClientesAberturaSql(int m);
// The reload after an insert, an update or a delete: one row per customer (grouped by id, so two
// customers of the same name are two rows).
QString ClientesListaSql(int m);
// Buscar: a customer is found when any of his phones, addresses or districts matches.
QString ClientesBuscaSql(int m, const QString& busca);
// The same search over every customer, the default customer "Consumidor" and the placeholder phone
// and address included (the order form's customer lookup).
QString ClientesBuscaTodosSql(int m, const QString& busca);
QString ClienteTelefonesSql(int clientId);
QString ClienteEnderecosSql(int clientId);
// The three deletes of Excluir: addresses, phones, then the customer.
QStringList ClienteDeleteSqls(int clientId);

// One row of the dialog's phone list (cdsTelefone) and of its address list (cdsEndereco).
struct TelefoneLinha {
    int id = 0; // 0 for a phone added in this visit
    QString telefone;
    QString major;
};
struct EnderecoLinha {
    int id = 0;
    QString address;
    int districtId = 0;
    QString districtName;
    QString major;
};

QString ClienteInsertSql(int m, const QString& nome, const QString& obs);
// One statement for all phones / addresses of a new customer (the lists are never empty).
QString ClienteTelefonesInsertSql(int clientId, const QList<TelefoneLinha>& linhas);
QString ClienteEnderecosInsertSql(int clientId, const QList<EnderecoLinha>& linhas);
QString ClienteUpdateSql(int clientId, const QString& nome, const QString& obs);
QString EnderecoUpdateSql(const EnderecoLinha& e);
QString EnderecoInsertSql(int clientId, const EnderecoLinha& e);
QString EnderecoDeleteSql(int id);
QString TelefoneUpdateSql(const TelefoneLinha& t);
QString TelefoneInsertSql(int clientId, const TelefoneLinha& t);
QString TelefoneDeleteSql(int id);

// Everything Atualizar sends before its reload, in order: the customer, then (when changed) the
// addresses with their removals, then (when changed) the phones with their removals.
struct ClienteAlteracao {
    int clientId = 0;
    QString nome;
    QString obs;
    bool enderecoEdit = false;
    QList<EnderecoLinha> enderecos;
    QList<int> deleteAddress;
    bool telefoneEdit = false;
    QList<TelefoneLinha> telefones;
    QList<int> deletePhone;
};
QStringList AtualizarSqls(const ClienteAlteracao& a);

// The customer's main phone (address) as stored: the first row marked "s", else his first row.
QString TelefonePrincipalSql(int clientId);
QString EnderecoPrincipalSql(int clientId);
// Makes row id the customer's one main phone (address) and every other of his rows "n", in one
// statement that touches only this customer's rows.
QString MarcaTelefonePrincipalSql(int clientId, int phoneId);
QString MarcaEnderecoPrincipalSql(int clientId, int addressId);

// The customer dialog's save inside tx: a new customer (a.clientId 0) with his phones and
// addresses under the id his very INSERT was given, or a changed one (AtualizarSqls); then the
// phones and the addresses written keep exactly one main row (a list not changed is not touched). Returns the
// customer's id. Every reply is examined: a failing statement throws TransactionError (tx is then rolled back
// whole), an insert without an id or a customer left without a phone or an address throws DataError. Nothing
// is stored until the caller commits tx.
int GravaCliente(SqlTransaction& tx, int m, const ClienteAlteracao& a);

// A local list with a current row and main marks: the first row added to an empty list is the
// main one ("s"), later ones "n"; a change keeps the row's mark; removing the main row passes
// the mark to the row that becomes current (the next one, or the previous one at the end). The
// ids of removed rows are kept in removal order.
template <typename Linha> class ListaLocal {
public:
    const QList<Linha>& linhas() const { return m_linhas; }
    int count() const { return m_linhas.size(); }
    bool isEmpty() const { return m_linhas.isEmpty(); }
    int atual() const { return m_atual; }
    void setAtual(int row) {
        if (row >= 0 && row < m_linhas.size()) {
            m_atual = row;
        }
    }
    bool temAtual() const { return m_atual >= 0 && m_atual < m_linhas.size(); }
    const Linha& linhaAtual() const { return m_linhas.at(m_atual); }
    const QList<int>& removidos() const { return m_removidos; }

    // A row read from the server, in the order read.
    void carrega(const Linha& l) {
        m_linhas.append(l);
        if (m_atual < 0) {
            m_atual = 0;
        }
    }
    // A new row (id 0) with its main mark by the rule above; it becomes current.
    void adiciona(Linha l) {
        l.id = 0;
        l.major = m_linhas.isEmpty() ? QStringLiteral("s") : QStringLiteral("n");
        m_linhas.append(l);
        m_atual = m_linhas.size() - 1;
    }
    // Replaces the current row's values, keeping its id and mark.
    void altera(Linha l) {
        if (!temAtual()) {
            return;
        }
        l.id = m_linhas[m_atual].id;
        l.major = m_linhas[m_atual].major;
        m_linhas[m_atual] = l;
    }
    // Removes the current row.
    void remove() {
        if (!temAtual()) {
            return;
        }
        const Linha removida = m_linhas.takeAt(m_atual);
        m_removidos.append(removida.id);
        if (m_linhas.isEmpty()) {
            m_atual = -1;
            return;
        }
        if (m_atual >= m_linhas.size()) {
            m_atual = m_linhas.size() - 1;
        }
        if (removida.major == QStringLiteral("s")) {
            m_linhas[m_atual].major = QStringLiteral("s");
        }
    }

private:
    QList<Linha> m_linhas;
    QList<int> m_removidos;
    int m_atual = -1;
};

using ListaTelefones = ListaLocal<TelefoneLinha>;
using ListaEnderecos = ListaLocal<EnderecoLinha>;

// The mark the customer dialog's lists show on the main phone and the main address (major "s").
inline const QString kPrincipal = QStringLiteral("Principal");
QString MarcaPrincipal(const QString& major);

// The phone as stored: the box's text without " ", "(", ")" and "-"; valid with 11 characters.
QString TelefoneDigitos(const QString& box);

// What the customer dialog's Salvar refuses, in the order it checks.
enum class ClienteFalha { Nenhuma, Nome, Telefone, Endereco };
ClienteFalha ValidaCliente(const QString& nome, int telefones, int enderecos);
QString MensagemFalha(ClienteFalha falha);

} // namespace registries
