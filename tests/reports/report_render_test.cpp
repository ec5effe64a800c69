// The renderings of a document: PDF pages (read back with poppler's
// pdftotext and pdfinfo) and the viewer's screen metrics.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QRegularExpression>
#include <QScrollBar>

#include "reports/report_export.h"
#include "reports/report_page_accessible.h"
#include "reports/report_printer.h"
#include "reports/report_viewer.h"
#include "tests/reports/report_fixture.h"

namespace kpr {
namespace {

QString Tool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

class ReportRenderTest : public ReportFixture {
 protected:
  QFont Font(int points) {
    QFont f("DejaVu Sans Mono");
    f.setPointSize(points);
    return f;
  }
  // A document `width` wide whose pages come from a layout of `per_page`.
  ReportDocument Lines(int width, int lines, int per_page = 60) {
    ReportLayout layout;
    layout.StartReport(width, 3, per_page);
    layout.ReportTitles = {"Title"};
    layout.ColumnHeadings = {{"R05No.", "L10Name", "U"}};
    for (int i = 0; i < lines; ++i) {
      layout.CheckPageBreak(layout.LinesOnPage + 1, true);
      layout.NewLine();
      layout.Set(0, QString("R%1%2").arg(width, 2).arg(QString("E%1").arg(i)));
      layout.Set(1, QString("L00S%1").arg(i));
    }
    return std::move(*layout.TakeDocument());
  }
};

TEST_F(ReportRenderTest, PdfPagesBreakAtEachEjectAndKeepTheRightEdge) {
  struct Case {
    int width, lines, font_points;
  };
  for (const Case& c : {Case{40, 10, 10}, Case{99, 120, 14}, Case{76, 200, 40}}) {
    const ReportDocument doc = Lines(c.width, c.lines);
    int ejects = 0;
    for (int l = 0; l <= doc.LastLine(); ++l) ejects += doc.Eject(l) ? 1 : 0;
    const QString pdf = QString::fromStdString(Path("out.pdf"));
    ASSERT_TRUE(PrintReportToPdf(doc, Font(c.font_points), nullptr, pdf));
    EXPECT_TRUE(Tool("pdfinfo", {pdf}).contains(QRegularExpression(
        QString("Pages:\\s+%1\\n").arg(ejects + 1))))
        << c.width << " " << c.lines;
    const QString text = Tool("pdftotext", {"-layout", pdf, "-"});
    const QStringList pages = text.split('\f', Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), ejects + 1);
    // Every line reached the page it belongs to, whole: the text ending at the
    // right edge and the last line before each break.
    int page = 0;
    for (int l = 0; l <= doc.LastLine(); ++l) {
      if (doc.Eject(l)) {
        ++page;
        continue;
      }
      const QString right = ReportCell::Parse(doc.Cell(0, l)).text;
      if (right.startsWith('E')) {
        EXPECT_TRUE(pages[page].contains(QRegularExpression("\\b" + right + "\\n")))
            << right.toStdString() << " on page " << page + 1;
      }
    }
  }
}

TEST_F(ReportRenderTest, PdfFontShrinksUntilAPageHoldsItsLines) {
  // 60 lines a page at 40 points do not fit an A4 page unless shrunk.
  const ReportDocument doc = Lines(40, 53);  // 7 header lines + 53: one full page
  const QString pdf = QString::fromStdString(Path("tall.pdf"));
  ASSERT_TRUE(PrintReportToPdf(doc, Font(40), nullptr, pdf));
  EXPECT_TRUE(Tool("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+1\\n")));
  EXPECT_TRUE(Tool("pdftotext", {pdf, "-"}).contains("E52"));
}

TEST_F(ReportRenderTest, PrintWithoutPrinterAsksForAPdfFile) {
  const ReportDocument doc = Lines(40, 3);
  QPrinter pdf_printer(QPrinter::HighResolution);
  pdf_printer.setOutputFormat(QPrinter::PdfFormat);
  EXPECT_FALSE(HasPrinter(&pdf_printer));
  EXPECT_EQ(LinesPerPage(&pdf_printer, Font(10)), 60);
  ui_.AnswerFile(QString::fromStdString(Path("printed")));
  EXPECT_TRUE(PrintReportDocument(doc, Font(10), &pdf_printer, ui_));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(Path("printed.pdf"))));
  ASSERT_EQ(ui_.texts().size(), 1u);
  EXPECT_TRUE(ui_.texts()[0].startsWith("No printer is installed"));
  ui_.AnswerFile(QString::fromStdString(Path("no/such/dir/x.pdf")));
  EXPECT_FALSE(PrintReportDocument(doc, Font(10), &pdf_printer, ui_));
  EXPECT_EQ(ui_.texts().back(), "Unable to save to: " + QString::fromStdString(Path("no/such/dir/x.pdf")));
}

// A long report is printed with its progress shown, page by page, and a
// Cancel that stops it: no part of a PDF file is left, and it says so.
TEST_F(ReportRenderTest, PrintingShowsItsProgressAndCancelStopsIt) {
  const ReportDocument doc = Lines(40, 600);  // twelve pages
  QPrinter pdf_printer(QPrinter::HighResolution);
  pdf_printer.setOutputFormat(QPrinter::PdfFormat);
  const QString pdf = QString::fromStdString(Path("long.pdf"));
  ui_.AnswerFile(pdf);
  ASSERT_TRUE(PrintReportDocument(doc, Font(10), &pdf_printer, ui_));
  const std::vector<QString> work = ui_.work();
  ASSERT_GE(work.size(), 12u);
  EXPECT_EQ(work.front(), "begin:Printing Report");
  EXPECT_EQ(work.back(), "end");
  for (size_t i = 2; i + 1 < work.size(); ++i) EXPECT_GE(work[i].toInt(), work[i - 1].toInt());
  ASSERT_TRUE(QFile::remove(pdf));

  ui_.Clear();
  ui_.AnswerFile(pdf);
  ui_.CancelWorkAfter(3);
  EXPECT_FALSE(PrintReportDocument(doc, Font(10), &pdf_printer, ui_));
  EXPECT_FALSE(QFile::exists(pdf));
  EXPECT_EQ(ui_.texts().back(), "Printing was cancelled: no PDF file was written.");
  EXPECT_EQ(ui_.work().back(), "end");
}

TEST_F(ReportRenderTest, ViewerScrollBarOnlyWhenLinesDoNotFit) {
  // Lines per screen from a first document, then documents around it.
  const ReportDocument probe = Lines(40, 1);
  ReportViewer first(probe, Font(10), nullptr, ui_);
  first.show();
  QApplication::processEvents();
  const int per_screen = first.lines_per_screen();
  ASSERT_GT(per_screen, 5);
  first.close();
  struct Case {
    int extra;  // lines beyond a full screen
    bool visible;
    int maximum;
  };
  for (const Case& c : {Case{-1, false, 0}, Case{0, false, 0}, Case{1, true, 1}, Case{7, true, 7}}) {
    ReportDocument doc(40, 3, 60);
    for (int i = 0; i < per_screen + c.extra; ++i) doc.NewLine();
    ReportViewer viewer(doc, Font(10), nullptr, ui_);
    viewer.show();
    QApplication::processEvents();
    EXPECT_EQ(viewer.lines_per_screen(), per_screen);
    EXPECT_EQ(viewer.scroll_bar()->isVisible(), c.visible) << c.extra;
    EXPECT_EQ(viewer.scroll_bar()->maximum(), c.maximum) << c.extra;
    if (c.visible) {
      EXPECT_EQ(viewer.scroll_bar()->pageStep(), per_screen - 1);
    }
    viewer.close();
  }
}

// Escape closes the viewer whenever no menu is open, also once its menu
// bar has the focus (after Alt, a menu's letter, or printing from it).
TEST_F(ReportRenderTest, EscapeClosesTheViewerAfterItsMenuWasUsed) {
  const ReportDocument doc = Lines(40, 3);
  for (bool menu_opened : {false, true}) {
    ReportViewer viewer(doc, Font(10), nullptr, ui_);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    auto* bar = viewer.findChild<QMenuBar*>("MainMenu1");
    ASSERT_NE(bar, nullptr);
    bar->setFocus();
    if (menu_opened) {
      // A menu opened and closed again by keyboard: the bar keeps the focus.
      QMenu* exports = viewer.findChild<QMenu*>("mExport");
      ASSERT_NE(exports, nullptr);
      exports->popup(QPoint(0, 0));
      QApplication::processEvents();
      ASSERT_TRUE(exports->isVisible());
      QTest::keyClick(exports, Qt::Key_Escape);  // closes the menu only
      QApplication::processEvents();
      EXPECT_TRUE(viewer.isVisible());
    }
    QTest::keyClick(bar, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(viewer.isVisible()) << menu_opened;
  }
}

// A screen reader reads the page as text: the lines on screen as the text
// export writes them, the caret on the viewer's current line, which the
// keys move as they scroll and, where the report cannot scroll further,
// through the lines on screen.
TEST_F(ReportRenderTest, ViewerPageReadsAsTextWithItsCaretLine) {
  const ReportDocument doc = Lines(40, 120);
  ReportViewer viewer(doc, Font(10), nullptr, ui_);
  viewer.show();
  viewer.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
  ReportPageArea* area = viewer.page_area();
  EXPECT_TRUE(area->hasFocus());
  QAccessibleInterface* page = QAccessible::queryAccessibleInterface(area);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->role(), QAccessible::EditableText);
  EXPECT_EQ(page->text(QAccessible::Name), "Report");
  EXPECT_TRUE(page->state().readOnly);
  EXPECT_TRUE(page->state().focusable);
  QAccessibleTextInterface* text = page->textInterface();
  ASSERT_NE(text, nullptr);

  const auto screen = [&] {
    QStringList lines;
    for (int l = viewer.first_line(); l <= viewer.last_screen_line(); ++l) {
      lines << ExportLine(doc, l, ExportLayout::kText);
    }
    return lines.join('\n');
  };
  const auto caret_text = [&] {
    int start = 0, end = 0;
    return text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end)
        .remove('\n');
  };
  const int last = doc.LastLine();
  const int top_most = last - viewer.lines_per_screen() + 1;  // the scroll range's end
  struct Step {
    Qt::Key key;
    int first, caret;
  };
  const Step steps[] = {
      {Qt::Key_Down, 1, 1},
      {Qt::Key_Down, 2, 2},
      {Qt::Key_Up, 1, 1},
      {Qt::Key_PageDown, 1 + viewer.lines_per_screen() - 1, 1 + viewer.lines_per_screen() - 1},
      {Qt::Key_End, top_most, last},
      {Qt::Key_Up, top_most - 1, top_most - 1},
      {Qt::Key_Down, top_most, top_most},
      {Qt::Key_Down, top_most, top_most + 1},  // at the end: the caret walks on
      {Qt::Key_PageDown, top_most, last},
      {Qt::Key_Down, top_most, last},
      {Qt::Key_Home, 0, 0},
      {Qt::Key_Up, 0, 0},
  };
  for (const Step& s : steps) {
    QTest::keyClick(area, s.key);
    EXPECT_EQ(viewer.first_line(), s.first) << s.key;
    EXPECT_EQ(viewer.caret_line(), s.caret) << s.key;
    EXPECT_EQ(text->text(0, -1), screen()) << s.key;
    EXPECT_EQ(text->characterCount(), screen().size());
    EXPECT_EQ(caret_text(), ExportLine(doc, s.caret, ExportLayout::kText)) << s.key;
  }
  // Placed by the screen reader, the caret goes to the line of the offset.
  const int third = static_cast<int>(screen().section('\n', 0, 2).size()) + 1;
  text->setCursorPosition(third);
  EXPECT_EQ(viewer.caret_line(), 3);
  EXPECT_EQ(caret_text(), ExportLine(doc, 3, ExportLayout::kText));
  viewer.close();
}

// With no window manager to maximize it, the viewer still fills the screen's
// free area instead of opening at its minimum size.
TEST_F(ReportRenderTest, ViewerTakesTheScreensFreeAreaItself) {
  ReportDocument doc(40, 3, 60);
  doc.NewLine();
  ReportViewer viewer(doc, Font(10), nullptr, ui_);
  ASSERT_NE(viewer.screen(), nullptr);
  EXPECT_EQ(viewer.geometry(), viewer.screen()->availableGeometry());
  EXPECT_TRUE(viewer.windowState() & Qt::WindowMaximized);
}

TEST_F(ReportRenderTest, ViewerFontShrinksToFitButNotBelowEightPoints) {
  struct Case {
    int width, points;
    bool shrunk, floor;
  };
  for (const Case& c : {Case{40, 10, false, false}, Case{99, 60, true, false},
                        Case{99, 200, true, false}}) {
    ReportDocument doc(c.width, 3, 60);
    doc.NewLine();
    ReportViewer viewer(doc, Font(c.points), nullptr, ui_);
    viewer.show();
    QApplication::processEvents();
    const int size = viewer.screen_font().pointSize();
    EXPECT_GE(size, ReportViewer::kFloorPoints);
    EXPECT_EQ(size < c.points, c.shrunk) << c.width << " " << c.points;
    if (size > ReportViewer::kFloorPoints) {
      EXPECT_LE(c.width * viewer.metrics().char_width, viewer.available_width());
    }
    viewer.close();
  }
  // A window too narrow for 99 columns stops at 8 points.
  ReportDocument wide(99, 3, 60);
  wide.NewLine();
  ReportViewer narrow(wide, Font(12), nullptr, ui_);
  narrow.setWindowState(Qt::WindowNoState);
  narrow.show();
  narrow.resize(200, 300);
  QApplication::processEvents();
  EXPECT_EQ(narrow.screen_font().pointSize(), ReportViewer::kFloorPoints);
}

}  // namespace
}  // namespace kpr
