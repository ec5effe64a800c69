// The profit chart: drawn from the very sums of the report's lines, its
// value axis, its PNG and SVG files (also from kprdata), and the viewer's
// Chart tab, printing and saving.
#include "reports/profit_chart.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QProcess>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QXmlStreamReader>
#include <cmath>
#include <map>

#include "reports/headless_report.h"
#include "reports/report_chart.h"
#include "reports/report_viewer.h"
#include "tests/reports/report_fixture.h"

namespace kpr {
namespace {

// A report line's period label and amounts as the document shows them.
struct Row {
  // The line's first word; the last line of a report is labelled "Totals", and Rows only keeps
  // labels without blanks, such as a date.
  QString label;
  // The six amounts in the order the line shows them after its label, not in the chart's bar
  // order.
  Money taxable, deductible, taxable_profit, nontaxable, nondeductible, net;
};

// The thousands separators are dropped before parsing, so "1,234.56" reads as 1234.56; the copy is
// needed because remove changes its string.
Money Amount(const QString& text) { return Money::FromText(QString(text).remove(',')); }

// A bar's rectangle in an SVG drawing, placed by its group's translation.
struct SvgRect {
  // The fill of the innermost group holding the bar, with alpha masked off so that it can be
  // looked up among the bar colours.
  QRgb fill;
  // The left edge in drawing coordinates: the rect's own x plus its innermost group's x
  // translation, while the width is as written.
  double x, width;
};

// The SVG is walked as XML with a stack of open g elements; each rect inside a group whose fill
// starts with '#' becomes one SvgRect, and rects in groups with other fills are left out.
std::vector<SvgRect> SvgRects(const QByteArray& svg) {
  std::vector<SvgRect> out;
  // Pushed at each g start and popped at its end, so back() is always the group that directly
  // holds the current element.
  std::vector<std::pair<QString, double>> groups;  // fill, x translation
  QXmlStreamReader xml(svg);
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == u"g") {
      const QString fill = xml.attributes().value("fill").toString();
      double dx = 0;
      // The fifth value of matrix(a,b,c,d,e,f) is the x translation: "matrix(1,0,0,1,120.5,40)"
      // gives 120.5, and a group without a matrix keeps 0.
      const QRegularExpressionMatch m = QRegularExpression(R"(matrix\(([^)]*)\))")
                                            .match(xml.attributes().value("transform").toString());
      if (m.hasMatch()) dx = m.captured(1).split(',').value(4).toDouble();
      groups.emplace_back(fill, dx);
    } else if (xml.isEndElement() && xml.name() == u"g") {
      groups.pop_back();
    } else if (xml.isStartElement() && xml.name() == u"rect" && !groups.empty() &&
               groups.back().first.startsWith('#')) {
      out.push_back({QColor(groups.back().first).rgb() & 0xffffff,
                     xml.attributes().value("x").toDouble() + groups.back().second,
                     xml.attributes().value("width").toDouble()});
    }
  }
  return out;
}

// One folder; income account 3 taxable and 7 not, expense account 4 deductible and 8 not, the flag
// in each chart entry marking which.
class ProfitChartTest : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    AddFolders({1});
    AddChart(true, {{3, "Fees", true}, {7, "Grant", false}});
    AddChart(false, {{4, "Rent", true}, {8, "Lunch", false}});
  }

  // The five tables are opened before the build and closed after it; the periods are copied out
  // only once the build has filled them, and the range starts where ProfitStart puts the first
  // period for from.
  std::unique_ptr<ReportDocument> Build(bool weekly, QDate from, QDate through,
                                        ProfitPeriods* periods) {
    store_->OpenFolders();
    store_->OpenExpenses();
    store_->OpenIncomes();
    store_->OpenExpenseAccounts();
    store_->OpenIncomeAccounts();
    // Handed to the report, which fills it while making the document's lines, so the chart and the
    // lines come from the same sums.
    auto filled = std::make_shared<ProfitPeriods>();
    ReportLayout layout;
    BuildFolderReport(*store_, Profit(*store_, weekly, filled),
                      MakeScope(*store_, {1}, ProfitStart(from, weekly), through), 60, layout);
    store_->CloseAll();
    *periods = *filled;
    return layout.TakeDocument();
  }

  // The lines of a label and six amounts, the totals last.
  static std::vector<Row> Rows(const ReportDocument& doc) {
    // A line counts when it splits into exactly seven words and its second is an amount; titles
    // and headings have other shapes and drop out.
    std::vector<Row> rows;
    const QRegularExpression amount(R"(^-?[0-9,]+\.[0-9]{2}$)");
    for (const QString& l : Lines(doc)) {
      // simplified collapses column padding to single blanks, so each amount is one word.
      const QStringList f = l.simplified().split(' ');
      if (f.size() == 7 && amount.match(f[1]).hasMatch()) {
        rows.push_back({f[0], Amount(f[1]), Amount(f[2]), Amount(f[3]), Amount(f[4]),
                        Amount(f[5]), Amount(f[6])});
      }
    }
    return rows;
  }

  // Every month of January to April 1999 with all four amounts.
  void AddFourMonths() {
    // Each month gets taxable income of 1,000.00 times the month, 400.00 non-taxable, 300.00
    // deductible and 250.00 plus 10.00 per month non-deductible; March: 3,000.00, 400.00, 300.00
    // and 280.00, all four bars present.
    std::vector<Entry> income, expenses;
    for (int month = 1; month <= 4; ++month) {
      income.emplace_back(3, 1, QDate(1999, month, 10), 100000 * month);
      income.emplace_back(7, 1, QDate(1999, month, 11), 40000);
      expenses.emplace_back(4, 1, QDate(1999, month, 12), 30000);
      expenses.emplace_back(8, 1, QDate(1999, month, 13), 25000 + 1000 * month);
    }
    AddEntries(true, income);
    AddEntries(false, expenses);
  }

  static QFont Font() { return QFont("DejaVu Sans Mono", 10); }
};

// The first series of type T, and if a name is given, the first with that name too; nullptr when
// none matches.
template <typename T>
T* SeriesOf(QChart& chart, const QString& name = QString()) {
  for (QAbstractSeries* s : chart.series()) {
    if (auto* t = qobject_cast<T*>(s); t != nullptr && (name.isEmpty() || s->name() == name)) {
      return t;
    }
  }
  return nullptr;
}

TEST_F(ProfitChartTest, SeriesAreTheReportLinesSums) {
  // Account 9 and expense account 6 are not in the chart, so their amounts count as non-taxable
  // and non-deductible.
  AddEntries(true, {{3, 1, QDate(1999, 1, 12), 123456},  // taxable, last day of week 1
                    {7, 1, QDate(1999, 1, 13), 2000},    // non-taxable
                    {9, 1, QDate(1999, 3, 20), 500},     // missing account: non-taxable
                    {3, 1, QDate(1999, 4, 2), 1}});
  AddEntries(false, {{4, 1, QDate(1999, 1, 6), 3000},    // deductible
                     {8, 1, QDate(1999, 1, 19), 1250},   // non-deductible
                     {4, 1, QDate(1999, 4, 20), 900000}, // April's loss
                     {6, 1, QDate(1999, 5, 1), 100}});   // missing account: non-deductible
  struct Case {
    const char* name;
    bool weekly;
    QDate from, through;
    bool loss;  // some period's amount below zero: a zero line
  };
  // In the monthly case April nets 0.01 less 9,000.00, a loss, so that chart must have a zero
  // line.
  const Case cases[] = {
      {"weeks", true, QDate(1999, 1, 6), QDate(1999, 1, 31), false},
      {"months with a loss", false, QDate(1999, 1, 15), QDate(1999, 5, 10), true},
      {"one empty day", true, QDate(1999, 2, 1), QDate(1999, 2, 1), false},
      {"a year of weeks", true, QDate(1999, 1, 1), QDate(1999, 12, 31), true},
  };
  // For each case the document's lines and the filled periods must agree: one period per line, and
  // the same net total.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfitPeriods periods;
    const auto doc = Build(c.weekly, c.from, c.through, &periods);
    std::vector<Row> rows = Rows(*doc);
    ASSERT_GE(rows.size(), 2u);
    // The totals line is split off so that rows index periods exactly as the chart's x values do.
    const Row totals = rows.back();
    rows.pop_back();
    ASSERT_EQ(totals.label, "Totals");
    ASSERT_EQ(periods.periods.size(), rows.size());
    EXPECT_EQ(periods.total.NetProfit(), totals.net);

    const std::unique_ptr<QChart> chart = MakeProfitChart(periods, Font());
    auto* bars = SeriesOf<QBarSeries>(*chart);
    auto* net = SeriesOf<QLineSeries>(*chart, kNetProfitName);
    ASSERT_NE(bars, nullptr);
    ASSERT_NE(net, nullptr);
    ASSERT_EQ(bars->count(), kProfitBars);
    // Each period's label under its bars: all of them, or evenly spaced ones.
    auto* x = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
    ASSERT_NE(x, nullptr);
    const QStringList labels = x->categoriesLabels();
    EXPECT_EQ(labels.size(), std::min<int>(rows.size(), kMostPeriodLabels));
    for (const QString& label : labels) {
      const double at = x->endValue(label);
      ASSERT_TRUE(at >= 0 && at < rows.size() && at == std::floor(at)) << at;
      EXPECT_EQ(rows[static_cast<size_t>(at)].label, label);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
      const Row& r = rows[i];
      const int at = static_cast<int>(i);
      // The bars go taxable, non-taxable, deductible, non-deductible, which is not the order of
      // the report's columns.
      const Money expected[kProfitBars] = {r.taxable, r.nontaxable, r.deductible, r.nondeductible};
      for (int b = 0; b < kProfitBars; ++b) {
        EXPECT_EQ(bars->barSets()[b]->label(), kProfitBarNames[b]);
        // The chart holds doubles, so each value is turned back into cents before it is compared.
        EXPECT_EQ(Money::FromDouble(bars->barSets()[b]->at(at)), expected[b])
            << r.label.toStdString() << " " << kProfitBarNames[b];
      }
      // The net line's point for a period sits at the period's index, over its group of bars.
      EXPECT_EQ(net->at(at).x(), static_cast<double>(i));
      EXPECT_EQ(Money::FromDouble(net->at(at).y()), r.net) << r.label.toStdString();
    }
    EXPECT_EQ(SeriesOf<QLineSeries>(*chart, "Zero") != nullptr, c.loss);
  }
}

// Four years of weeks: past 60 periods the four sums are lines, not bars
// too thin to see, and the last label has room to stand whole.
TEST_F(ProfitChartTest, ManyPeriodsDrawTheSumsAsLinesAndLabelsWhole) {
  // Four years of weeks give more than 200 periods, far past the 60 where bars give way to lines.
  AddEntries(true, {{3, 1, QDate(1999, 3, 10), 5000}, {7, 1, QDate(2001, 6, 11), 2000}});
  AddEntries(false, {{4, 1, QDate(2000, 1, 6), 3000}, {8, 1, QDate(2002, 12, 19), 1250}});
  ProfitPeriods periods;
  const auto doc = Build(true, QDate(1999, 1, 1), QDate(2002, 12, 31), &periods);
  const int n = static_cast<int>(periods.periods.size());
  ASSERT_GT(n, 200);
  const std::unique_ptr<QChart> chart = MakeProfitChart(periods, Font());
  EXPECT_EQ(SeriesOf<QBarSeries>(*chart), nullptr);
  // Each sum becomes its own line, named as its bar would be, with one point per period equal to
  // that period's ProfitBarValues entry.
  for (int b = 0; b < kProfitBars; ++b) {
    auto* sum = SeriesOf<QLineSeries>(*chart, kProfitBarNames[b]);
    ASSERT_NE(sum, nullptr) << kProfitBarNames[b];
    ASSERT_EQ(sum->count(), n);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(Money::FromDouble(sum->at(i).y()), ProfitBarValues(periods.periods[i].sums)[b]);
    }
  }
  auto* x = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
  ASSERT_NE(x, nullptr);
  const QStringList labels = x->categoriesLabels();
  ASSERT_FALSE(labels.isEmpty());
  // The periods per label, n divided by the limit rounded up; 209 periods and a limit of 20 would
  // give 11.
  const int every = (n + kMostPeriodLabels - 1) / kMostPeriodLabels;
  // The last label stands at least half a spacing before the axis end, leaving room for its text.
  EXPECT_GE(x->max() - x->endValue(labels.last()), every / 2.0);
}

TEST_F(ProfitChartTest, ValueAxisStepsAreRoundAndCoverZeroAndTheRange) {
  struct Case {
    qint64 low, high;               // cents
    qint64 first, last, step;       // cents
  };
  // Every range includes zero, both ends are multiples of the step, and each step is 1 or 2 times
  // a power of ten cents: -231.00 to 14,999.00 runs from -2,000.00 to 16,000.00 in steps of
  // 2,000.00, and an empty range at zero gets 0 to 1.00.
  for (const Case& c : {Case{0, 0, 0, 100, 20},
                        Case{0, 1, 0, 1, 1},
                        Case{1500, 1500, 0, 1600, 200},
                        Case{0, 1'499'900, 0, 1'600'000, 200'000},
                        Case{-23'100, 1'499'900, -200'000, 1'600'000, 200'000},
                        Case{-900'000, -100, -1'000'000, 0, 200'000},
                        Case{-500'000'000, 700'000'000, -600'000'000, 800'000'000, 200'000'000}}) {
    const std::vector<Money> ticks =
        AmountAxisTicks(Money::FromCents(c.low), Money::FromCents(c.high));
    ASSERT_GE(ticks.size(), 2u);
    EXPECT_EQ(ticks.front().cents(), c.first) << c.low << ".." << c.high;
    EXPECT_EQ(ticks.back().cents(), c.last) << c.low << ".." << c.high;
    for (size_t i = 1; i < ticks.size(); ++i) {
      EXPECT_EQ(ticks[i].cents() - ticks[i - 1].cents(), c.step) << c.low << ".." << c.high;
    }
  }
}

TEST_F(ProfitChartTest, BarsDifferInLightnessForGreyPrint) {
  // CIE lightness of each bar colour: every two at least 15 apart.
  auto lightness = [](QRgb rgb) {
    auto linear = [](int c) {
      const double v = c / 255.0;
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double y = 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) +
                     0.0722 * linear(qBlue(rgb));
    return 116 * std::cbrt(y) - 16;
  };
  // Each pair of bar colours is checked, so no two bars look alike in grey.
  for (int a = 0; a < kProfitBars; ++a) {
    for (int b = a + 1; b < kProfitBars; ++b) {
      EXPECT_GE(std::abs(lightness(kProfitBarColours[a]) - lightness(kProfitBarColours[b])), 15)
          << kProfitBarNames[a] << " / " << kProfitBarNames[b];
    }
  }
}

TEST_F(ProfitChartTest, FilesHaveTheirSizeAndOneBarGroupPerPeriod) {
  AddFourMonths();
  ProfitPeriods periods;
  Build(false, QDate(1999, 1, 1), QDate(1999, 4, 30), &periods);
  ASSERT_EQ(periods.periods.size(), 4u);
  const std::unique_ptr<QChart> chart = MakeProfitChart(periods, Font());
  // Legend marks are rects in the bar colours and would each add one to every colour's count.
  chart->legend()->hide();  // its marks would count as bars

  const QString png = QString::fromStdString(Path("chart.png"));
  ASSERT_TRUE(SaveChart(*chart, ChartFormat::kPng, png));
  EXPECT_EQ(QImage(png).size(), kChartSize * kPngScale);

  const QString svg = QString::fromStdString(Path("chart.svg"));
  ASSERT_TRUE(SaveChart(*chart, ChartFormat::kSvg, svg));
  QFile f(svg);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.contains(R"(viewBox="0 0 1200 750")"));
  EXPECT_TRUE(bytes.contains("Profit Report for 01/01/99 through 04/30/99</title>"));
  // Each colour's bars, left to right; period i's four bars side by side in
  // their order, before period i + 1's.
  std::map<QRgb, std::vector<double>> by_colour;
  // After sorting, the i-th x of each colour is the bar of period i.
  for (const SvgRect& r : SvgRects(bytes)) by_colour[r.fill].push_back(r.x);
  for (auto& [colour, xs] : by_colour) std::sort(xs.begin(), xs.end());
  for (int b = 0; b < kProfitBars; ++b) {
    ASSERT_EQ(by_colour[kProfitBarColours[b]].size(), periods.periods.size()) << kProfitBarNames[b];
  }
  // Within a period the bars stand in their order, and a period's last bar lies left of the next
  // one's first, so groups do not overlap.
  for (size_t i = 0; i < periods.periods.size(); ++i) {
    for (int b = 1; b < kProfitBars; ++b) {
      EXPECT_LT(by_colour[kProfitBarColours[b - 1]][i], by_colour[kProfitBarColours[b]][i]);
    }
    if (i + 1 < periods.periods.size()) {
      EXPECT_LT(by_colour[kProfitBarColours[kProfitBars - 1]][i],
                by_colour[kProfitBarColours[0]][i + 1]);
    }
  }
}

TEST_F(ProfitChartTest, KprdataWritesTheViewersPicture) {
  // Both are reset so that the test and the command date and format the picture the same way.
  Clock::Reset();
  LocaleFormats::ResetForTesting();
  AddFourMonths();
  const QString kprdata = QString::fromStdString(testing::BinaryDir()) + "/tools/kprdata";
  // Runs the command on the test's data folder and gives back its exit code.
  auto run = [&](const QStringList& args) {
    QProcess p;
    p.start(kprdata, QStringList{"report", QString::fromStdString(dir_.path())} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return p.exitCode();
  };
  const QStringList range{"--from", "1999-01-01", "--through", "1999-04-30"};
  const QString png = QString::fromStdString(Path("k.png"));
  const QString svg = QString::fromStdString(Path("k.svg"));
  const QStringList monthly = QStringList{"monthly-profit"} + range;
  ASSERT_EQ(run(monthly + QStringList{"--format", "png", "--out", png}), 0);
  ASSERT_EQ(run(monthly + QStringList{"--format", "svg", "--out", svg}), 0);
  // The same picture as the program draws from the same report.
  ProfitPeriods periods;
  store_->OpenSettings();
  const SettingsRecord settings = store_->LoadSettings();
  store_->CloseAll();
  Build(false, QDate(1999, 1, 1), QDate(1999, 4, 30), &periods);
  // The font comes from the application font and the stored settings, and the command's PNG must
  // equal this one pixel for pixel.
  const std::unique_ptr<QChart> chart =
      MakeProfitChart(periods, ReportFontFrom(QGuiApplication::font(), settings));
  const QString here = QString::fromStdString(Path("here.png"));
  ASSERT_TRUE(SaveChart(*chart, ChartFormat::kPng, here));
  EXPECT_EQ(QImage(png).size(), kChartSize * kPngScale);
  EXPECT_TRUE(QImage(png) == QImage(here)) << "kprdata's PNG differs from the program's";
  QFile f(svg);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Each bar colour: a bar per month and the legend's mark.
  std::map<QRgb, int> count;
  for (const SvgRect& r : SvgRects(f.readAll())) ++count[r.fill];
  // The legend is shown here, so each colour has its four monthly bars plus one mark.
  for (int b = 0; b < kProfitBars; ++b) EXPECT_EQ(count[kProfitBarColours[b]], 4 + 1);

  // A chart only for the profit reports, and only into a file.
  EXPECT_EQ(run(monthly + QStringList{"--format", "png"}), 2);
  const QStringList summary = QStringList{"income-summary"} + range;
  EXPECT_EQ(run(summary + QStringList{"--format", "svg", "--out", svg}), 2);
}

TEST_F(ProfitChartTest, ViewerShowsTheChartOnItsTabPrintsAndSavesIt) {
  AddFourMonths();
  ProfitPeriods periods;
  const auto doc = Build(false, QDate(1999, 1, 1), QDate(1999, 4, 30), &periods);
  int made = 0;
  // made counts how often the viewer asks for the chart to be built.
  const ChartMaker maker{[&] {
                           ++made;
                           return MakeProfitChart(periods, Font());
                         },
                         [&] { return ProfitChartDescription(periods); }};

  // Without a ChartMaker the viewer has no tabs.
  ReportViewer plain(*doc, Font(), nullptr, ui_);
  EXPECT_EQ(plain.tabs(), nullptr) << "a report without a chart has no tabs";

  ReportViewer viewer(*doc, Font(), nullptr, ui_, nullptr, maker);
  viewer.show();
  viewer.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
  ASSERT_NE(viewer.tabs(), nullptr);
  EXPECT_EQ(viewer.tabs()->tabText(1), "&Chart");
  EXPECT_FALSE(viewer.ChartShown());
  // Alt+C is the mnemonic of the "&Chart" tab.
  QTest::keyClick(&viewer, Qt::Key_C, Qt::AltModifier);
  EXPECT_TRUE(viewer.ChartShown());
  EXPECT_TRUE(viewer.chart_view()->isVisible());
  // Shown, the chart has the focus and says its figures to a screen reader.
  EXPECT_TRUE(viewer.chart_view()->hasFocus());
  EXPECT_EQ(viewer.chart_view()->accessibleName(), "Chart");
  EXPECT_EQ(viewer.chart_view()->accessibleDescription(), ProfitChartDescription(periods));
  QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(viewer.chart_view());
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->role(), QAccessible::Chart);
  EXPECT_EQ(chart->text(QAccessible::Description), ProfitChartDescription(periods));
  // The bars and the net line only: each month nets a profit, January's being 1,000.00 + 400.00 -
  // 300.00 - 260.00 = 840.00.
  EXPECT_EQ(viewer.chart_view()->chart()->series().size(), 2);  // no loss: no zero line
  // Ctrl+Tab goes back to the report tab; Alt+C then shows the chart again before printing.
  QTest::keyClick(&viewer, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_FALSE(viewer.ChartShown());
  QTest::keyClick(&viewer, Qt::Key_C, Qt::AltModifier);

  // Print without a printer: the report's pages, then the chart's.
  const QString pdf = QString::fromStdString(Path("both.pdf"));
  // With no printer the print goes to the file the dialog answers with.
  ui_.AnswerFile(pdf);
  made = 0;
  // made is reset first, so printing must build the chart exactly once.
  viewer.PrintClicked();
  EXPECT_EQ(made, 1);
  QProcess info;
  // pdfinfo lists the page count and each page's size for pages 1 and 2.
  info.start("pdfinfo", {"-f", "1", "-l", "2", pdf});
  ASSERT_TRUE(info.waitForFinished(60000));
  const QString pages = QString::fromUtf8(info.readAllStandardOutput());
  EXPECT_TRUE(pages.contains(QRegularExpression("Pages:\\s+2\\n"))) << pages.toStdString();
  // The report's page upright, the chart's turned.
  const QRegularExpression size("Page +(\\d) size: +([0-9.]+) x ([0-9.]+)");
  int sized = 0;
  // Only page 2, the chart's, may be wider than high.
  for (auto it = size.globalMatch(pages); it.hasNext(); ++sized) {
    const QRegularExpressionMatch m = it.next();
    EXPECT_EQ(m.captured(2).toDouble() > m.captured(3).toDouble(), m.captured(1) == "2")
        << m.captured(0).toStdString();
  }
  EXPECT_EQ(sized, 2) << pages.toStdString();

  // Saved under the name given, the extension added.
  ui_.AnswerFile(QString::fromStdString(Path("saved")));
  viewer.SaveChartClicked(ChartFormat::kSvg);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(Path("saved.svg"))));
  ui_.AnswerFile(QString::fromStdString(Path("saved.png")));
  viewer.SaveChartClicked(ChartFormat::kPng);
  EXPECT_EQ(QImage(QString::fromStdString(Path("saved.png"))).size(), kChartSize * kPngScale);
  viewer.close();
}

// What the chart shows, in words: each period's four sums and net profit
// as the value axis writes amounts.
TEST(ProfitChartDescriptionTest, SaysEachPeriodsFigures) {
  // Net profit is taxable plus non-taxable less both expenses: 1,234,567.89 + 0.05 - 2,500.00 -
  // 0.00 = 1,232,067.94, and 0.00 + 0.00 - 10.00 - 0.99 = -10.99.
  ProfitPeriods periods;
  periods.titles = {"Profit Report", "Monthly"};
  periods.periods.push_back({QDate(2026, 1, 31), "01/31/26",
                             {Money::FromCents(123456789), Money::FromCents(5), Money::FromCents(250000),
                              Money::FromCents(0)}});
  periods.periods.push_back({QDate(2026, 2, 28), "02/28/26",
                             {Money::FromCents(0), Money::FromCents(0), Money::FromCents(1000),
                              Money::FromCents(99)}});
  EXPECT_EQ(ProfitChartDescription(periods).toStdString(),
            "Profit Report - Monthly.\n"
            "01/31/26: Taxable Income 1,234,567.89; Nontaxable Income 0.05; Deductible Expenses "
            "2,500.00; Nondeductible Expenses 0.00; Net Profit 1,232,067.94.\n"
            "02/28/26: Taxable Income 0.00; Nontaxable Income 0.00; Deductible Expenses 10.00; "
            "Nondeductible Expenses 0.99; Net Profit -10.99.");
}

}  // namespace
}  // namespace kpr
