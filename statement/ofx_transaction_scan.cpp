/*
 * Scans decoded OFX text tag by tag and, for each STMTTRN, collects its starting line and the raw
 * text of DTPOSTED, TRNAMT, FITID and a NAME inside PAYEE. A forward-only Cursor counts line
 * breaks as the scan advances, so each tag's line comes without rescanning. A value is the
 * trimmed, entity-decoded text between a tag's '>' and the next '<'. That covers SGML leaf tags,
 * which have no end tag, as well as XML.
 */
#include "statement/ofx_transaction_scan.h"

#include <utility>

#include "statement/text_decoding.h"

namespace kpr {
namespace {

// A CRLF pair counts once, at its '\n'; a lone '\r' also counts.
bool IsLineBreak(const QString& text, qsizetype i) {
  return text[i] == QLatin1Char('\n') ||
         (text[i] == QLatin1Char('\r') && (i + 1 == text.size() || text[i + 1] != QLatin1Char('\n')));
}

// Walks the text keeping the line of the position it has reached.
class Cursor {
 public:
  explicit Cursor(const QString& text) : text_(text) {}

  // Moves only forward: a target behind the position is ignored, and movement stops at the end of
  // the text.
  void MoveTo(qsizetype to) {
    for (; pos_ < to && pos_ < text_.size(); ++pos_) {
      if (IsLineBreak(text_, pos_)) ++line_;
    }
  }
  qsizetype pos() const { return pos_; }
  int line() const { return line_; }

 private:
  const QString& text_;
  qsizetype pos_ = 0;
  int line_ = 1;
};

}  // namespace

QString DecodeOfxEntities(const QString& text) {
  if (!text.contains(QLatin1Char('&'))) return text;
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype semi = text[i] == QLatin1Char('&') ? text.indexOf(QLatin1Char(';'), i) : -1;
    // An '&' with no ';' within ten characters after it is copied as is.
    if (semi < 0 || semi - i > 10) {
      out += text[i];
      continue;
    }
    const QString name = text.mid(i + 1, semi - i - 1);
    QString replacement;
    static const std::pair<const char*, char16_t> kNamed[] = {
        {"amp", u'&'}, {"lt", u'<'}, {"gt", u'>'}, {"quot", u'"'}, {"apos", u'\''}, {"nbsp", u'\u00A0'}};
    for (const auto& [entity, c] : kNamed) {
      if (name == QLatin1String(entity)) replacement = QChar(c);
    }
    if (name.startsWith(QLatin1Char('#'))) {
      bool ok = false;
      const bool hex = name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'));
      // Numeric references are decimal, or hexadecimal after 'x' or 'X'.
      const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
      // Rejects zero, code points beyond Unicode and the surrogate range.
      if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
        const char32_t c = code;
        replacement = QString::fromUcs4(&c, 1);
      }
    }
    // For an unknown entity the '&' is copied and scanning resumes after it, so the name and ';'
    // come through literally.
    if (replacement.isEmpty()) {
      out += text[i];
      continue;
    }
    out += replacement;
    // The loop's increment then moves past the ';'.
    i = semi;
  }
  return out;
}

QDate OfxDate(const QString& text) {
  const QString t = text.trimmed();
  // Needs eight leading digits. A date such as "20260230" passes that check but gives an invalid
  // date.
  if (t.size() < 8) return QDate();
  for (qsizetype i = 0; i < 8; ++i) {
    if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9')) return QDate();
  }
  const QDate date(t.left(4).toInt(), t.mid(4, 2).toInt(), t.mid(6, 2).toInt());
  return date.isValid() ? date : QDate();
}

std::vector<OfxScannedTransaction> ScanOfxTransactions(std::string_view bytes) {
  const QString text = DecodeText(bytes, DetectEncoding(bytes));
  std::vector<OfxScannedTransaction> found;
  OfxScannedTransaction current;
  bool in_transaction = false, in_payee = false;
  Cursor cursor(text);
  for (;;) {
    const qsizetype open = text.indexOf(QLatin1Char('<'), cursor.pos());
    if (open < 0) break;
    cursor.MoveTo(open);
    // An unterminated comment moves the cursor to the end of the text, so the next search finds
    // nothing and the scan ends.
    if (text.mid(open, 4) == QLatin1String("<!--")) {
      const qsizetype end = text.indexOf(QLatin1String("-->"), open);
      cursor.MoveTo(end < 0 ? text.size() : end + 3);
      continue;
    }
    const qsizetype close = text.indexOf(QLatin1Char('>'), open);
    // A '<' with no '>' ends the scan.
    if (close < 0) break;
    // The tag's line is read before the cursor moves past '>'.
    const int tag_line = cursor.line();
    cursor.MoveTo(close + 1);
    QString tag = text.mid(open + 1, close - open - 1).trimmed();
    if (tag.startsWith(QLatin1Char('?')) || tag.startsWith(QLatin1Char('!'))) continue;
    const bool closing = tag.startsWith(QLatin1Char('/'));
    if (closing) tag.remove(0, 1);
    // A self-closing tag is handled like an opening one.
    if (tag.endsWith(QLatin1Char('/'))) tag.chop(1);
    // Only the first word counts, upper-cased, so attributes and letter case do not matter.
    const QString name = tag.section(QLatin1Char(' '), 0, 0).toUpper();

    if (name == QLatin1String("STMTTRN")) {
      // Both a closing tag and a new opening tag push the transaction that is open. Only an
      // opening tag starts a new one.
      if (in_transaction) found.push_back(current);  // one left open in a careless file
      in_transaction = !closing;
      in_payee = false;
      current = OfxScannedTransaction();
      current.line = tag_line;
      continue;
    }
    if (!in_transaction) continue;
    if (name == QLatin1String("PAYEE")) {
      in_payee = !closing;
      continue;
    }
    // End tags of leaf elements carry no value.
    if (closing) continue;
    const qsizetype next = text.indexOf(QLatin1Char('<'), close + 1);
    const QString value =
        DecodeOfxEntities(text.mid(close + 1, (next < 0 ? text.size() : next) - close - 1).trimmed());
    if (name == QLatin1String("DTPOSTED")) {
      current.posted = value;
    } else if (name == QLatin1String("TRNAMT")) {
      current.amount = value;
    } else if (name == QLatin1String("FITID")) {
      current.fitid = value;
    } else if (name == QLatin1String("NAME") && in_payee) {
      current.payee_name = value;
    }
  }
  // A transaction still open at the end of the text is kept.
  if (in_transaction) found.push_back(current);
  return found;
}

}  // namespace kpr
