#pragma once
// The data module: the layouts of the sixteen in-memory tables, the data module's own instances of
// them, and the gateway to the data server. A screen that lists rows of its own makes its own
// instance of a layout (NovaTabela), so that moving its current row never moves another screen's.

#include "data/MemTable.h"
#include "data/SqlGateway.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

// The field list of the table named name ("mt_order"); empty when there is no such table.
std::vector<FieldDef> LayoutDe(const QString& name);
// A new, empty table of the named layout, owned by the caller.
std::unique_ptr<MemTable> NovaTabela(const QString& name, QObject* parent = nullptr);

// The data module, created once at start and passed to whoever needs it.
class TTabelas : public QObject {
    Q_OBJECT
public:
    // gateway: the channel to the data server; a plain SqlGateway when null.
    explicit TTabelas(std::unique_ptr<SqlGateway> gateway = nullptr, QObject* parent = nullptr);
    ~TTabelas() override;

    MemTable mt_client;
    MemTable mt_client_phone;
    MemTable mt_client_address;
    MemTable mt_category;
    MemTable mt_product;
    MemTable mt_order;
    MemTable mt_cart;
    MemTable mt_payment;
    MemTable mt_district;
    MemTable mt_rpt_vendas;
    MemTable mt_rpt_mais_vendidos;
    MemTable mt_operator;
    MemTable mt_merchant;
    MemTable mt_bill_receive;
    MemTable mt_list_order_bill;
    MemTable mt_settings;

    // The data sources grids bind to (the tables themselves).
    MemTable* DSmt_client() { return &mt_client; }
    MemTable* DSmt_client_phone() { return &mt_client_phone; }
    MemTable* DSmt_client_address() { return &mt_client_address; }
    MemTable* DSmt_category() { return &mt_category; }
    MemTable* DSmt_product() { return &mt_product; }
    MemTable* DSmt_order() { return &mt_order; }
    MemTable* DSmt_cart() { return &mt_cart; }
    MemTable* DSmt_payment() { return &mt_payment; }
    MemTable* DSmt_district() { return &mt_district; }
    MemTable* DSmt_rpt_vendas() { return &mt_rpt_vendas; }
    MemTable* DSmt_rpt_mais_vendidos() { return &mt_rpt_mais_vendidos; }
    MemTable* DSmt_operator() { return &mt_operator; }
    MemTable* DSmt_merchant() { return &mt_merchant; }
    MemTable* DSmt_bill_receive() { return &mt_bill_receive; }
    MemTable* DSmt_list_order_bill() { return &mt_list_order_bill; }
    MemTable* DSmt_settings() { return &mt_settings; }

    // All sixteen, and one by its name ("mt_order"; null when unknown).
    std::vector<MemTable*> tables();
    MemTable* table(const QString& name);

    // Replaces aDataset's rows by the reply's rows (PrepareRows + swapIn). User-interface thread
    // only; worker steps use PrepareRows / TableLoads. Throws DataError as PrepareRows.
    void JsonToDataset(MemTable& aDataset, const QString& aJSON);
    // The same for a typed reply: rows are loaded, none leaves the table as it is, an error throws
    // GatewayError.
    void JsonToDataset(MemTable& aDataset, const SqlReply& reply);

    // ---- the data server ----
    SqlGateway& gateway() { return *m_gateway; }
    const SqlGateway& gateway() const { return *m_gateway; }
    QString FURLServidor() const { return m_gateway->url(); }
    void setURLServidor(const QString& url) { m_gateway->setUrl(url); }
    // Reads connection.dat in dir into FURLServidor (ReadConnectionUrl; throws the same).
    void LeConexao(const QString& dir);
    // Forwards to the gateway: any thread; returns the typed reply.
    SqlReply InjectSQL(const QString& sql) const { return m_gateway->InjectSQL(sql); }

private:
    std::unique_ptr<SqlGateway> m_gateway;
};
