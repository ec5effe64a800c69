/*
 * Fills a combo box with "nnnn - text" items from a record table and reads the chosen item's
 * number back by parsing its text; no number is stored with the item.
 */
#include "forms/numbered_choice_box.h"

#include "text/amount_text.h"

namespace kpr {

QString NumberedItemText(int64_t number, const QString& text) {
  return PadNumber(number, 4) + " - " + text;
}

std::optional<int> NumberOfItemText(const QString& item) {
  bool ok = false;
  // Only the first four characters are read and trimmed, so "   3 - Sales" gives 3.
  const int n = item.left(4).trimmed().toInt(&ok);
  if (!ok) return std::nullopt;
  return n;
}

NumberedChoiceBox::NumberedChoiceBox(const char* name, bool editable, QWidget* parent)
    : QComboBox(parent) {
  setObjectName(name);
  setEditable(editable);
  // NoInsert: typed text never becomes a new item.
  if (editable) setInsertPolicy(QComboBox::NoInsert);
}

Status NumberedChoiceBox::AddRecords(RecordTable table, int number_field, int text_field) {
  table.UseOrder(Order::kByNumber);
  return table.ForEachLive([&] {
    addItem(NumberedItemText(table.Long(number_field), table.Text(text_field)));
    // Returning true goes on to the next record.
    return true;
  });
}

Status NumberedChoiceBox::Fill(RecordTable table, int number_field, int text_field,
                               std::optional<int> number) {
  clear();
  // The status is kept for the caller, but the selection is still made among the items added
  // before any failure.
  const Status status = AddRecords(table, number_field, text_field);
  int chosen = 0;
  if (number) {
    for (int i = 0; i < count(); ++i) {
      // An item whose text does not parse gives nullopt and never matches.
      if (NumberOfItemText(itemText(i)) == number) {
        chosen = i;
        break;
      }
    }
  }
  // Item 0 when `number` is absent or not found; -1 leaves an empty box with nothing chosen.
  setCurrentIndex(count() > 0 ? chosen : -1);
  return status;
}

std::optional<int> NumberedChoiceBox::Number() const {
  const int index = currentIndex();
  if (index < 0) return std::nullopt;
  const QString item = itemText(index);
  // Text typed over an item no longer equals it, so it gives no number even if it starts with
  // digits.
  if (isEditable() && currentText() != item) return std::nullopt;
  return NumberOfItemText(item);
}

}  // namespace kpr
