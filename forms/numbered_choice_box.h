// A choice box of numbered records (accounts, folders): one item
// "nnnn - text" a record, the number right-aligned in four places, read
// back as the chosen item's number. An editable box takes typed text, but
// only a chosen item counts. The item texts are those of every list of
// numbered records.
#pragma once

#include <QComboBox>
#include <QString>
#include <optional>

#include "data/record_table.h"

namespace kpr {

// "   3 - Sales": the item of number 3 with the text "Sales".
QString NumberedItemText(int64_t number, const QString& text);
// The number an item text starts with; nullopt when it starts with none.
std::optional<int> NumberOfItemText(const QString& item);

class NumberedChoiceBox : public QComboBox {
  Q_OBJECT
 public:
  NumberedChoiceBox(const char* name, bool editable, QWidget* parent);

  // Adds an item for every live record of `table` in number order, after
  // the items already there (number_field: the record's number;
  // text_field: its text). A failed step ends it and is returned.
  [[nodiscard]] Status AddRecords(RecordTable table, int number_field, int text_field);
  // Empties the box, adds the records and selects the item of `number`, or
  // the first when there is none of that number; none when the box stays
  // empty.
  [[nodiscard]] Status Fill(RecordTable table, int number_field, int text_field,
                            std::optional<int> number = std::nullopt);

  // The number of the chosen item; nullopt when no item is chosen or the
  // text of an editable box was typed over.
  std::optional<int> Number() const;
};

}  // namespace kpr
