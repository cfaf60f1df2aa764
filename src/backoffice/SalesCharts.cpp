/*
 * Draws daily sales as a bar chart in two steps. createSalesChart builds a titled view without
 * series, and showSalesPerDay fills it. Each fill drops the old series and axes and builds new
 * ones, so one view can be filled again for another period.
 */
#include "backoffice/SalesCharts.h"

#include "data/uFormat.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QValueAxis>

#include <algorithm>

QChartView* createSalesChart(QWidget* parent, const QString& name) {
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Vendas por dia (R$)"));
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    auto* view = new QChartView(chart, parent);
    view->setObjectName(name);
    view->setAccessibleName(QStringLiteral("Vendas por dia"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(320, 220);
    return view;
}

void showSalesPerDay(QChartView* view, const std::vector<DaySales>& dias) {
    QChart* chart = view->chart();
    chart->removeAllSeries();
    // removeAxis hands the axis back to the caller, so it must be deleted here or each refill
    // would leak two axes.
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    auto* set = new QBarSet(QStringLiteral("Vendas"));
    set->setColor(QColor(0x1f, 0x6f, 0xb2));
    QStringList rotulos;
    double maior = 0;
    for (const DaySales& d : dias) {
        const double total = double(d.total.cents()) / 100.0;
        *set << total;
        rotulos << d.dia.toString(QStringLiteral("dd/MM"));
        maior = std::max(maior, total);
    }
    auto* series = new QBarSeries;
    series->append(set);
    chart->addSeries(series);
    auto* eixoX = new QBarCategoryAxis;
    eixoX->append(rotulos);
    eixoX->setLabelsAngle(dias.size() > 8 ? -90 : 0);
    auto* eixoY = new QValueAxis;
    // Leaves a tenth of headroom: a best day of 200.00 gives an axis up to 220. Without sales the
    // range is 0 to 1, since 0 to 0 would have no height.
    eixoY->setRange(0, maior > 0 ? maior * 1.1 : 1);
    eixoY->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(eixoX, Qt::AlignBottom);
    chart->addAxis(eixoY, Qt::AlignLeft);
    series->attachAxis(eixoX);
    series->attachAxis(eixoY);
}
