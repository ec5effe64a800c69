#include "reports/report_export.h"
#include "text/amount_text.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>


namespace kpr {

namespace {

// One line's output from its content cells, read through cell(c).
template <typename CellAt>
QString ExportCells(int cells_per_line, const CellAt& cell_at, ExportLayout layout) {
  QString out;
  int previous = -1;  // where the text before was meant to start
  for (int c = 0; c + 1 < cells_per_line; ++c) {
    const QString& raw = cell_at(c);
    if (raw.isEmpty()) continue;
    const ReportCell cell = ReportCell::Parse(raw);
    if (!cell.IsText()) continue;
    if (layout == ExportLayout::kTabs) {
      if (!out.isEmpty()) out += QChar('\t');
      out += cell.text;
      continue;
    }
    int target = cell.column;
    if (cell.kind == ReportCell::Kind::kRight) target -= cell.text.size();
    if (cell.kind == ReportCell::Kind::kCentre) target -= cell.text.size() / 2;
    if (out.size() < target) {
      out += QString(target - out.size(), QChar(' '));
    } else if (target >= previous && !out.isEmpty() && !out.endsWith(QChar(' ')) &&
               !cell.text.startsWith(QChar(' '))) {
      // A text that fills its column (an amount of ten million and more)
      // would run into the one before it: one blank keeps them apart.
      out += QChar(' ');
    }
    previous = target;
    out += cell.text;
  }
  return out;
}

// Past this much gathered output, a streamed export writes it out.
constexpr qsizetype kExportPiece = 1 << 20;

}  // namespace

QString ExportLine(const ReportDocument& doc, int line, ExportLayout layout) {
  return ExportCells(doc.CellsPerLine(), [&](int c) { return doc.Cell(c, line); }, layout);
}

QString ExportLine(const std::vector<QString>& cells, ExportLayout layout) {
  return ExportCells(static_cast<int>(cells.size()),
                     [&](int c) -> const QString& { return cells[static_cast<size_t>(c)]; },
                     layout);
}

ExportStream::ExportStream(ExportLayout layout, Write write)
    : layout_(layout), write_(std::move(write)) {
  pending_.reserve(kExportPiece + 4096);
}

void ExportStream::Line(const std::vector<QString>& cells) {
  pending_.append(ToWindows1252(ExportLine(cells, layout_)));
  pending_.append("\r\n");
  if (pending_.size() >= kExportPiece) Flush();
}

bool ExportStream::Flush() {
  if (!failed_ && !pending_.isEmpty()) {
    failed_ = !write_(pending_.constData(), static_cast<size_t>(pending_.size()));
  }
  pending_.clear();
  return !failed_;
}

QByteArray ExportBytes(const ReportDocument& doc, ExportLayout layout) {
  QByteArray bytes;
  for (int line = 0; line <= doc.LastLine(); ++line) {
    bytes.append(ToWindows1252(ExportLine(doc, line, layout)));
    bytes.append("\r\n");
  }
  return bytes;
}

// Written under a temporary name and renamed over the file only when whole,
// so a failed export never costs the file that was there.
bool SaveExport(const ReportDocument& doc, ExportLayout layout, const QString& path, UiServices& ui) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    ui.Inform("Unable to save to: " + path);
    return false;
  }
  const QByteArray bytes = ExportBytes(doc, layout);
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    ui.Message(UiServices::Kind::kError, UiServices::Buttons::kOk,
               "I/O error writing " + path + ": " + file.errorString());
    return false;
  }
  return true;
}

QString ChooseExportPath(UiServices& ui, const QString& caption, const QString& filter,
                         const QString& extension) {
  const QString current = QDir::currentPath();
  QString path = ui.ChooseSaveFile(caption, filter);
  QDir::setCurrent(current);  // the data tables are found through it
  if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += "." + extension;
  return path;
}

bool ExportReport(const ReportDocument& doc, ExportLayout layout, UiServices& ui) {
  const bool text = layout == ExportLayout::kText;
  const QString path =
      ChooseExportPath(ui, "Export Report",
                       text ? "Text files (*.txt *.TXT)" : "Delimited files (*.asc *.ASC)",
                       text ? "txt" : "asc");
  return !path.isEmpty() && SaveExport(doc, layout, path, ui);
}

}  // namespace kpr
