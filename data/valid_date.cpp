/*
 * Checks a typed date and rewrites it in the short date form, warning the user when it reads as no
 * date.
 */
#include "data/valid_date.h"

#include <optional>

#include "text/locale_formats.h"

namespace kpr {

bool ValidDate(QString* text, UiServices& ui) {
  const std::optional<QDate> date = LocaleFormats::TextToDate(*text);
  if (!date) {
    ui.Warn(QStringLiteral("Invalid Date Entered"));
    return false;
  }
  *text = LocaleFormats::DateToText(*date);
  return true;
}

}  // namespace kpr
