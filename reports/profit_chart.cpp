#include "reports/profit_chart.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <algorithm>

namespace kpr {
namespace {

// Label sizes in layout pixels (a chart is laid out at one size and scaled).
constexpr int kLabelPixels = 13;
constexpr int kTitlePixels = 17;
// Beyond this many periods the net line's points would crowd it.
constexpr int kMostPoints = 26;
// Beyond this many periods bars become hairlines and then a mass: the four
// sums are drawn as lines instead.
constexpr int kMostBarPeriods = 60;

const QColor kOutline(0x30, 0x30, 0x30);
const QColor kGrid(0xd0, 0xd0, 0xd0);

QFont LabelFont(const QFont& report_font, int pixels, bool bold = false) {
  QFont f = report_font;
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

QString AxisAmountText(Money m) { return m.ToText("%13.2n").trimmed(); }

}  // namespace

std::vector<Money> ProfitBarValues(const ProfitSums& s) {
  return {s.taxable, s.nontaxable, s.deductible, s.nondeductible};
}

std::vector<Money> AmountAxisTicks(Money low, Money high) {
  const qint64 lo = std::min<qint64>(low.cents(), 0);
  qint64 hi = std::max<qint64>(high.cents(), 0);
  if (hi == lo) hi = lo + 100;  // nothing to show: a scale of one unit
  // About eight steps over the span.
  const qint64 raw = std::max<qint64>((hi - lo) / 8, 1);
  qint64 unit = 1;
  while (unit * 10 <= raw) unit *= 10;
  qint64 step = unit * 10;
  for (const qint64 m : {1, 2, 5}) {
    if (unit * m >= raw) {
      step = unit * m;
      break;
    }
  }
  qint64 first = lo / step * step;
  if (first > lo) first -= step;
  qint64 last = hi / step * step;
  if (last < hi) last += step;
  std::vector<Money> ticks;
  for (qint64 t = first; t <= last; t += step) ticks.push_back(Money::FromCents(t));
  return ticks;
}

QString ProfitChartDescription(const ProfitPeriods& periods) {
  QStringList lines;
  lines << periods.titles.join(" - ") + ".";
  for (const ProfitPeriods::Period& p : periods.periods) {
    QStringList figures;
    const std::vector<Money> bars = ProfitBarValues(p.sums);
    for (int b = 0; b < kProfitBars; ++b) {
      figures << QString("%1 %2").arg(kProfitBarNames[b], AxisAmountText(bars[b]));
    }
    figures << QString("%1 %2").arg(kNetProfitName, AxisAmountText(p.sums.NetProfit()));
    lines << p.label + ": " + figures.join("; ") + ".";
  }
  return lines.join('\n');
}

std::unique_ptr<QChart> MakeProfitChart(const ProfitPeriods& periods, const QFont& report_font) {
  auto chart = std::make_unique<QChart>();
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->setDropShadowEnabled(false);
  chart->setBackgroundRoundness(0);
  chart->setBackgroundBrush(Qt::white);
  chart->setBackgroundPen(Qt::NoPen);
  chart->setMargins(QMargins(6, 6, 6, 6));
  const QFont labels = LabelFont(report_font, kLabelPixels);
  chart->setTitleFont(LabelFont(report_font, kTitlePixels, true));
  chart->setTitleBrush(Qt::black);
  QStringList title;
  for (const QString& t : periods.titles) title << t.toHtmlEscaped();
  chart->setTitle("<p align=\"center\">" + title.join("<br>") + "</p>");

  const int n = static_cast<int>(periods.periods.size());
  Money low, high;
  std::vector<QAbstractSeries*> sums;
  if (n <= kMostBarPeriods) {
    auto* bars = new QBarSeries;
    for (int b = 0; b < kProfitBars; ++b) {
      auto* set = new QBarSet(kProfitBarNames[b]);
      set->setBrush(QColor(kProfitBarColours[b]));
      set->setPen(QPen(kOutline, 1));
      for (const ProfitPeriods::Period& p : periods.periods) {
        const Money v = ProfitBarValues(p.sums)[b];
        low = std::min(low, v), high = std::max(high, v);
        set->append(v.ToDouble());
      }
      bars->append(set);
    }
    bars->setBarWidth(0.8);
    sums.push_back(bars);
  } else {
    for (int b = 0; b < kProfitBars; ++b) {
      auto* sum = new QLineSeries;
      sum->setName(kProfitBarNames[b]);
      for (int i = 0; i < n; ++i) {
        const Money v = ProfitBarValues(periods.periods[i].sums)[b];
        low = std::min(low, v), high = std::max(high, v);
        sum->append(i, v.ToDouble());
      }
      // The light colours get a darker outline's weight: the lines stay
      // apart in grey print by lightness and by dash.
      QPen pen(QColor(kProfitBarColours[b]), 1.5, b % 2 == 0 ? Qt::SolidLine : Qt::DashLine);
      sum->setPen(pen);
      sums.push_back(sum);
    }
  }
  auto* net = new QLineSeries;
  net->setName(kNetProfitName);
  for (int i = 0; i < n; ++i) {
    const Money v = periods.periods[i].sums.NetProfit();
    low = std::min(low, v), high = std::max(high, v);
    net->append(i, v.ToDouble());
  }
  QPen line(Qt::black, 2.5);
  line.setJoinStyle(Qt::RoundJoin);
  net->setPen(line);
  net->setPointsVisible(n <= kMostPoints);
  net->setMarkerSize(6);
  for (QAbstractSeries* sum : sums) chart->addSeries(sum);
  chart->addSeries(net);

  // Period i's bars and point stand at x = i; its label, when it has one,
  // under them.
  auto* x = new QCategoryAxis;
  x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  const int every = std::max(1, (n + kMostPeriodLabels - 1) / kMostPeriodLabels);
  // A label is centred on its period: with labels spaced out, the last one
  // gets half a spacing of room on its right, so it is never cut.
  x->setRange(-0.5, n - 0.5 + (every > 1 ? every / 2.0 : 0.0));
  x->setStartValue(-0.5);
  for (int i = 0; i < n; i += every) x->append(periods.periods[i].label, i);
  x->setLabelsFont(labels);
  x->setLabelsColor(Qt::black);
  x->setGridLineVisible(false);
  x->setLinePen(QPen(kOutline, 1));
  chart->addAxis(x, Qt::AlignBottom);

  // Marks at round amounts written as the report writes amounts.
  const std::vector<Money> ticks = AmountAxisTicks(low, high);
  auto* y = new QCategoryAxis;
  y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  y->setRange(ticks.front().ToDouble(), ticks.back().ToDouble());
  y->setStartValue(ticks.front().ToDouble());
  for (const Money& t : ticks) y->append(AxisAmountText(t), t.ToDouble());
  y->setLabelsFont(labels);
  y->setLabelsColor(Qt::black);
  y->setGridLinePen(QPen(kGrid, 1));
  y->setLinePen(QPen(kOutline, 1));
  chart->addAxis(y, Qt::AlignLeft);
  sums.push_back(net);
  for (QAbstractSeries* s : sums) {
    s->attachAxis(x);
    s->attachAxis(y);
  }

  if (low.IsNegative()) {
    auto* zero = new QLineSeries;
    zero->setName("Zero");
    zero->append(-0.5, 0);
    zero->append(x->max(), 0);
    zero->setPen(QPen(Qt::black, 1.5, Qt::DashLine));
    chart->addSeries(zero);
    zero->attachAxis(x);
    zero->attachAxis(y);
    chart->legend()->markers(zero).front()->setVisible(false);
  }

  chart->legend()->setAlignment(Qt::AlignBottom);
  // A line's entry drawn as the line (a square would read as a fifth bar).
  for (QAbstractSeries* s : sums) {
    if (qobject_cast<QLineSeries*>(s) != nullptr) {
      chart->legend()->markers(s).front()->setShape(QLegend::MarkerShapeFromSeries);
    }
  }
  chart->legend()->setFont(labels);
  chart->legend()->setLabelColor(Qt::black);
  chart->legend()->show();
  return chart;
}

}  // namespace kpr
