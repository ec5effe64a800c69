// A chart beside a report, and its renderings: on a printed page, as a PNG
// image and as an SVG drawing. Every rendering lays the chart out at
// kChartSize device-independent pixels and scales it to its target, so the
// page, the files and kprdata show the same picture.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

#include "data/ui_services.h"

QT_FORWARD_DECLARE_CLASS(QChart)
QT_FORWARD_DECLARE_CLASS(QPainter)

namespace kpr {

// Makes a new chart each time it is called (a view, a page and a file each
// own theirs), and says in words what the chart shows, for those who cannot
// see it; empty for a report without a chart. Both are asked only when the
// chart is shown, after the report has gathered its figures.
struct ChartMaker {
  std::function<std::unique_ptr<QChart>()> make;
  std::function<QString()> describe;

  explicit operator bool() const { return static_cast<bool>(make); }
  std::unique_ptr<QChart> operator()() const;
  QString Description() const;
};

// The chart's layout size for pages and files.
inline constexpr QSize kChartSize{1200, 750};
// Image pixels per layout pixel: sharp on a HiDPI screen and in print.
inline constexpr int kPngScale = 2;

enum class ChartFormat { kPng, kSvg };

// Paints `chart` laid out at kChartSize into `target` of an active painter.
// The chart is lent to a scene for the time of the call.
void PaintChart(QChart& chart, QPainter& painter, const QRectF& target);

// Paints the chart at the top of a page of `page` size (the page's paint
// rectangle, in device pixels), as wide as the page, kChartSize's aspect.
void PaintChartPage(QChart& chart, QPainter& painter, const QRect& page);

// Writes the chart as a PNG (kChartSize x kPngScale pixels) or SVG (view box
// of kChartSize) file titled with the chart's title, replacing one that
// exists only when the new one is whole. False when it could not be written.
bool SaveChart(QChart& chart, ChartFormat format, const QString& path);

// The viewer's Save Chart: asks for the file, keeps the current directory,
// adds ".png" / ".svg" to a name without an extension, and writes it;
// "Unable to save to: " + the name when that fails. False when cancelled or
// failed.
bool ExportChart(const ChartMaker& make, ChartFormat format, UiServices& ui);

}  // namespace kpr
