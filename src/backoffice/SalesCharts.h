#pragma once
// The reports' charts: sales per day of a period as bars (money), one bar per day of the period,
// days without sales at zero.

#include "backoffice/ReportsSql.h"

#include <QString>

#include <vector>

class QChartView;
class QWidget;

// An empty chart view named name, ready for showSalesPerDay.
QChartView* createSalesChart(QWidget* parent, const QString& name);
// Replaces the chart's bars by the days' totals, labelled dd/MM.
void showSalesPerDay(QChartView* view, const std::vector<DaySales>& dias);
