#pragma once
// The order form's customer lookup without widgets: the SQL texts of its loads and search, what a
// take-over puts on the order (refused when the phone or address shown is not the chosen
// customer's), and the layout of the customer change question.

#include <QString>

#include <variant>

class MemTable;

// What a take-over puts on the order (the current customer, the selected address and phone).
struct ChosenClient {
    int clientId = 0;
    int addressId = 0;
    int phoneId = 0;
    int districtId = 0;
    QString districtName; // of the selected address, as stored ("S/B" kept)
    QString nome;
    QString endereco;
    QString telefone;
    QString obs;
};
// Which of the customer's data the order changes (decided by the order form).
struct ClientDifferences {
    bool nome = false;
    bool telefone = false;
    bool endereco = false;
};
// The answers: nome 1 "Sim" else 0; telefone/endereco 1 "Atualizar", 2 "Adicionar", 0 "Nada a fazer".
struct ClientAnswers {
    int nome = 0;
    int telefone = 0;
    int endereco = 0;
};

// The lookup's opening: every customer of the shop, by name.
QString ClientQuerySql(int m);
// A customer's addresses and phones, and the search (the default customer found like any other),
// are the customers registry's texts: registries::CustomerAddressesSql, CustomerPhonesSql and
// CustomerLookupAllSql.

// Why a take-over was refused.
inline const QString kNoPhoneOrAddress =
    QStringLiteral("Selecione um telefone e um endereço do cliente escolhido.");

// The take-over of the current rows: the current customer of clientes with the current rows of
// enderecos and telefones. Refused (the message to show) when a table has no current row or the
// address or phone row belongs to another customer (details of an earlier customer still shown).
std::variant<ChosenClient, QString> clientToTake(const MemTable& clientes, const MemTable& enderecos,
                                                 const MemTable& telefones);

// Where the change question puts its groups and button: a group not shown has top -1.
struct ConfirmationLayout {
    int topoDados = -1;
    int topoTelefone = -1;
    int topoEndereco = -1;
    int topoBotao = 295;
    int altura = 336; // client height
};
ConfirmationLayout confirmationLayoutFor(const ClientDifferences& diferencas);
