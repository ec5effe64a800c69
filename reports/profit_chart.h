// The profit chart: for each period of a profit report, bars of taxable and
// non-taxable income and of deductible and non-deductible expenses (lines
// instead past 60 periods, where bars would be hairlines), and a line of
// net profit through the periods; a legend, the periods' labels on
// the category axis (every period's up to kMostPeriodLabels periods, then
// every second, third ... period's), amounts in the report's amount format on the value
// axis, and a zero line when an amount goes below zero.
//
// Colours read in grey print and for colour-blind readers: income blue,
// expenses orange (the pair that stays apart in every common colour
// deficiency), and the four bars at four clearly different lightnesses,
// dark and light alternating, each outlined; the net profit is a black line
// with point marks.
#pragma once

#include <QChart>
#include <QColor>
#include <QFont>
#include <memory>
#include <vector>

#include "reports/profit_report.h"
#include "text/money.h"

namespace kpr {

// The bars of a period, in their order, with the names the legend shows.
inline constexpr int kProfitBars = 4;
inline constexpr const char* kProfitBarNames[kProfitBars] = {
    "Taxable Income", "Nontaxable Income", "Deductible Expenses", "Nondeductible Expenses"};
inline constexpr QRgb kProfitBarColours[kProfitBars] = {0x08306b, 0x6baed6, 0xb35806, 0xfee0b6};
inline constexpr char kNetProfitName[] = "Net Profit";
inline constexpr int kMostPeriodLabels = 14;

// A period's bar values, in bar order.
std::vector<Money> ProfitBarValues(const ProfitSums& sums);

// The value axis' marks for amounts from `low` to `high`: about eight equal
// steps of 1, 2 or 5 times a power of ten (a cent at least), from a multiple
// of the step at or below min(low, 0) to one at or above max(high, 0); at
// least two.
std::vector<Money> AmountAxisTicks(Money low, Money high);

// The chart's figures in words: the titles, then a line per period with its
// four sums and its net profit, amounts as the value axis writes them.
QString ProfitChartDescription(const ProfitPeriods& periods);

// The chart of a report run's periods; labels in the report font's family.
// REQUIRES: a QApplication.
std::unique_ptr<QChart> MakeProfitChart(const ProfitPeriods& periods, const QFont& report_font);

}  // namespace kpr
