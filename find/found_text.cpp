/*
 * Turns found records into text, either the tab lines FoundRecords makes itself or fixed-width
 * columns built here, and hands it to the caller's write function in pieces of about a megabyte,
 * so a large result never sits whole in one string. The plain layout ends with the count and
 * totals line that FoundSummary also gives the window.
 */
#include "find/found_text.h"

#include <QString>

#include "text/locale_formats.h"

namespace kpr {
namespace {

constexpr size_t kPiece = 1 << 20;

std::string Amount(Money m) { return m.ToText("%13.2n").trimmed().toStdString(); }

// Left-aligned in `width` characters (counted as characters, not bytes),
// or as it is when longer.
void AppendPadded(const QString& text, int width, bool right, std::string* out) {
  // Padded as QString characters before the conversion to UTF-8, so accented names still take
  // their width; longer text is not cut.
  const QString padded = right ? text.rightJustified(width) : text.leftJustified(width);
  out->append(padded.toStdString());
}

}  // namespace

std::string FoundSummary(const FoundTotals& totals) {
  // The count is grouped by the locale, e.g. 12345 becomes "12,345" in an English locale.
  const QString count = LocaleFormats::Locale().toString(static_cast<qulonglong>(totals.count()));
  return count.toStdString() + " found: income " + Amount(totals.income) + ", expenses " +
         Amount(totals.expense) + ", net " + Amount(totals.net());
}

Status WriteFoundRecords(const FoundRecords& found, FoundLayout layout,
                         const std::function<Status(std::string_view)>& write) {
  std::string out;
  if (layout == FoundLayout::kTabs) {
    out = FoundRecords::TsvHeading() + "\n";
  } else {
    out = "Date        Kind      Account  Folder     Check         Amount  Payee / Description\n";
  }
  for (size_t i = 0; i < found.size(); ++i) {
    if (layout == FoundLayout::kTabs) {
      out += found.TsvLine(i);
    } else {
      const FoundRecord r = found.at(i);
      // A fixed year-month-day form rather than the locale's, so the file reads the same in every
      // locale.
      AppendPadded(r.date.isValid() ? r.date.toString("yyyy-MM-dd") : QString(), 12, false, &out);
      AppendPadded(r.kind == EntryKind::kIncome ? "income" : "expense", 8, false, &out);
      AppendPadded(QString::number(r.account), 9, true, &out);
      AppendPadded(QString::number(r.folder), 8, true, &out);
      AppendPadded(r.check != 0 ? QString::number(r.check) : QString(), 10, true, &out);
      AppendPadded(r.amount.ToText("%13.2n").trimmed(), 15, true, &out);
      out += "  ";
      out += r.text.toStdString();
      if (!r.memo.isEmpty()) out += "  (" + r.memo.toStdString() + ")";
      if (r.archived) out += "  [archived]";
    }
    out += '\n';
    // Checked only after a whole line, so a piece never splits a line and holds at most one line
    // past kPiece.
    if (out.size() >= kPiece) {
      KPR_RETURN_IF_ERROR(write(out));
      out.clear();
    }
  }
  // Only the text layout gets the summary; the tab layout stays rows alone.
  if (layout == FoundLayout::kText) out += "\n" + FoundSummary(found.totals()) + "\n";
  // This last write runs even with no rows, so an empty result still writes its heading.
  return write(out);
}

}  // namespace kpr
