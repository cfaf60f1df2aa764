#pragma once
// "Relatórios": sales by payment method (with the period buttons, a chart of the sales per day and
// the printout), best sellers by category, and the revenue board (four cards and a chart of this
// month's sales per day). Every table can be exported as CSV. The queries, periods, reading and
// printouts live in RelatoriosSql; this window wires them to its controls.

#include "backoffice/ReportsSql.h"

#include <QDialog>

#include <memory>

class BackgroundQueries;
class MemTable;
class ActionPanel;
class QChartView;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;
class QTableView;
class QWidget;

namespace ui {
class GridColumns;
}

// Opens the reports screen over caller at once (no query, no right), modally, released on close.
void AbreRelatorios(QWidget* caller, BackgroundQueries& queries);

class TfrmRelatorios : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRelatorios(BackgroundQueries& queries, QWidget* parent = nullptr);
    ~TfrmRelatorios() override;

    // 1 while a report panel is shown, 0 on the menu.
    int Tag() const { return m_tag; }

    // The screen's own tables.
    MemTable& mt_payment() const { return *m_payment; }
    MemTable& mt_category() const { return *m_category; }
    MemTable& mt_rpt_vendas() const { return *m_vendas; }
    MemTable& mt_rpt_mais_vendidos() const { return *m_maisVendidos; }
    // The days the sales chart and the board's chart show (empty before a search).
    const std::vector<DaySales>& vendasPorDia() const { return m_diasVendas; }
    const std::vector<DaySales>& faturamentoPorDia() const { return m_diasFaturamento; }
    const Revenue& faturamento() const { return m_faturamento; }

    // Writes a report's table as CSV to arquivo (what "Exportar CSV" does after asking the name).
    // False when the file could not be written.
    bool ExportaCsvVendas(const QString& arquivo);
    bool ExportaCsvMaisVendidos(const QString& arquivo);
    bool ExportaCsvFaturamento(const QString& arquivo);

    // ---- controls ----
    QFrame* pnTopo = nullptr;
    QLabel* lbTitulo = nullptr;
    QLabel* Image1 = nullptr; // "Voltar"

    QWidget* pnMenu = nullptr;
    ActionPanel* pnVendas = nullptr;
    ActionPanel* pnMaisVendidos = nullptr;
    ActionPanel* pnFaturamento = nullptr;
    QPushButton* btVendas = nullptr;
    QPushButton* btMaisVendidos = nullptr;
    QPushButton* btFaturamento = nullptr;

    QWidget* pnRptVendas = nullptr;
    QDateEdit* edtVendasDataInicial = nullptr;
    QDateEdit* edtVendasDataFinal = nullptr;
    QComboBox* cbVendasPagamentos = nullptr;
    QPushButton* btHoje = nullptr;
    QPushButton* btOntem = nullptr;
    QPushButton* bt15dias = nullptr;
    QPushButton* bt30dias = nullptr;
    ActionPanel* pnBuscar = nullptr;
    QPushButton* btBuscar = nullptr;
    QTableView* grdVendas = nullptr;
    QChartView* chVendas = nullptr;
    QLabel* lbVendaTotalTitulo = nullptr; // "Total Geral:"
    QLabel* lbVendaTotalGeral = nullptr;
    ActionPanel* pnVdImp = nullptr;
    QPushButton* BtVdImp = nullptr;
    ActionPanel* pnVdCsv = nullptr;
    QPushButton* btVdCsv = nullptr;
    QLabel* lbVendasResult = nullptr; // "Nenhum registro"

    QWidget* pnRptMaisVendidos = nullptr;
    QDateEdit* edtMVDataInicial = nullptr;
    QDateEdit* edtMVDataFinal = nullptr;
    QComboBox* cbMVCatg = nullptr;
    ActionPanel* pnMVBuscar = nullptr;
    QPushButton* btMVBuscar = nullptr;
    QTableView* grdMaisVendidos = nullptr;
    QLabel* lbMVTotalTitulo = nullptr;
    QLabel* lbMVTotalGeral = nullptr;
    ActionPanel* pnMVCsv = nullptr;
    QPushButton* btMVCsv = nullptr;
    QLabel* lbMVResult = nullptr;

    QWidget* pnRptFaturamento = nullptr;
    QWidget* pnCartoes = nullptr;
    QFrame* pnFtOntem = nullptr;
    QFrame* pnFtHoje = nullptr;
    QFrame* pnFtMes = nullptr;
    QFrame* pnFtTodo = nullptr;
    QChartView* chFaturamento = nullptr;
    ActionPanel* pnFtCsv = nullptr;
    QPushButton* btFtCsv = nullptr;

public slots:
    void Image1Click();
    void btVendasClick();
    void btHojeClick();
    void btOntemClick();
    void bt15diasClick();
    void bt30diasClick();
    void btBuscarClick();
    void BtVdImpClick();
    void btMaisVendidosClick();
    void btMVBuscarClick();
    void btFaturamentoClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void FormResize();
    QWidget* criaMenu();
    QWidget* criaVendas();
    QWidget* criaMaisVendidos();
    QWidget* criaFaturamento();
    void mostraPainel(QWidget* painel, const QString& titulo);
    void periodo(ReportPeriod p, QPushButton* botao);
    void BuscarVendas();
    void ExistsDadosVendas();
    void NotExistsDadosVendas();
    void BuscarMaisVendidos();
    void mostraMaisVendidos(bool comLinhas);
    void mostraFaturamento();
    void exportaCsv(const QString& nome, bool (TfrmRelatorios::*exporta)(const QString&));

    BackgroundQueries& m_queries;
    std::unique_ptr<MemTable> m_payment;
    std::unique_ptr<MemTable> m_category;
    std::unique_ptr<MemTable> m_vendas;
    std::unique_ptr<MemTable> m_maisVendidos;
    ui::GridColumns* m_colunasVendas = nullptr;
    ui::GridColumns* m_colunasMaisVendidos = nullptr;
    int m_tag = 0;
    DateRange m_intervaloVendas;          // of the last sales search (the printout's)
    std::vector<SalesRow> m_linhasVendas; // of the last sales search
    std::vector<DaySales> m_diasVendas;
    std::vector<DaySales> m_diasFaturamento;
    Revenue m_faturamento;
};
