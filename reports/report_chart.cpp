/*
 * Renders a report's chart on a page or into a PNG or SVG file. PaintChart lends the chart to a
 * temporary scene, lays it out at kChartSize and scales it into the target. The page and both file
 * formats go through PaintChart. ExportChart asks for a path, has the maker build a new chart and
 * writes it through SaveChart, which uses QSaveFile so the old file is replaced only on success.
 */
#include "reports/report_chart.h"

#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QTextDocumentFragment>

#include "reports/report_export.h"
#include "text/program_name.h"

namespace kpr {

std::unique_ptr<QChart> ChartMaker::operator()() const { return make(); }

QString ChartMaker::Description() const { return describe ? describe() : QString(); }

void PaintChart(QChart& chart, QPainter& painter, const QRectF& target) {
  const QRectF layout(QPointF(0, 0), QSizeF(kChartSize));
  QGraphicsScene scene;
  scene.addItem(&chart);
  chart.setPos(0, 0);
  chart.resize(layout.size());
  // The chart lays itself out on a posted request; a rendering cannot wait
  // for the event loop.
  if (chart.layout() != nullptr) chart.layout()->activate();
  scene.setSceneRect(layout);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  scene.render(&painter, target, layout, Qt::KeepAspectRatio);
  painter.restore();
  // QGraphicsScene deletes the items it still holds when destroyed, and the chart is owned by the
  // caller.
  scene.removeItem(&chart);  // the scene must not delete it
}

void PaintChartPage(QChart& chart, QPainter& painter, const QRect& page) {
  const qreal width = page.width();
  // A page 1000 wide gives 1000 × 750 / 1200 = 625, capped at the page's height.
  const qreal height =
      std::min<qreal>(page.height(), width * kChartSize.height() / kChartSize.width());
  PaintChart(chart, painter, QRectF(0, 0, width, height));
}

bool SaveChart(QChart& chart, ChartFormat format, const QString& path) {
  // The title may hold HTML; only its plain text, with whitespace collapsed, goes into the file.
  const QString title =
      QTextDocumentFragment::fromHtml(chart.title()).toPlainText().simplified();
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (format == ChartFormat::kPng) {
    // That is 2400 × 1500 pixels.
    QImage image(kChartSize * kPngScale, QImage::Format_RGB32);
    image.fill(Qt::white);
    // 96 dots per inch for each layout pixel.
    const int dots_per_metre = qRound(96 * kPngScale / 0.0254);
    image.setDotsPerMeterX(dots_per_metre);
    image.setDotsPerMeterY(dots_per_metre);
    image.setText("Title", title);
    image.setText("Software", kProgramName);
    {
      QPainter painter(&image);
      PaintChart(chart, painter, QRectF(image.rect()));
    }
    if (!image.save(&file, "PNG")) return false;
  } else {
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setSize(kChartSize);
    svg.setViewBox(QRect(QPoint(0, 0), kChartSize));
    svg.setTitle(title);
    svg.setDescription(QString(kProgramName));
    QPainter painter;
    if (!painter.begin(&svg)) return false;
    PaintChart(chart, painter, QRectF(QPointF(0, 0), QSizeF(kChartSize)));
    if (!painter.end()) return false;
  }
  // Nothing replaces the target until commit; an early return leaves the file uncommitted.
  return file.commit();
}

bool ExportChart(const ChartMaker& make, ChartFormat format, UiServices& ui) {
  const bool png = format == ChartFormat::kPng;
  const QString path = ChooseExportPath(
      ui, "Save Chart", png ? "PNG images (*.png *.PNG)" : "SVG drawings (*.svg *.SVG)",
      png ? "png" : "svg");
  if (path.isEmpty()) return false;
  // Each save builds and owns its own chart.
  const std::unique_ptr<QChart> chart = make();
  if (!SaveChart(*chart, format, path)) {
    ui.Inform("Unable to save to: " + path);
    return false;
  }
  return true;
}

}  // namespace kpr
