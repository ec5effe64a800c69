// The rules manager and the rule editor: rules added, edited, moved and
// deleted by keyboard, each stored at once in its order; the editor's
// refusals, and the rule it returns.
#include "statement/import_rules_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <functional>

#include "forms/pick_list_model.h"
#include "statement/import_rule_dialog.h"
#include "tests/statement/statement_window_fixture.h"
#include "tests/support/form_access.h"

namespace kpr::testing {
namespace {

// Fixture for the rules manager and the single-rule editor. Each modal dialog is answered through
// ui_ by a handler queued before the key or click that opens it.
class ImportRulesDialogTest : public StatementWindowFixture {
 protected:
  void SetUp() override {
    StatementWindowFixture::SetUp();
    // The base fixture is set up first, then the choice lists the dialogs offer are taken once per
    // test.
    lists_ = Lists();
  }

  // The next editor the manager opens: `fill` sets its fields, then OK.
  void NextEditor(std::function<void(ImportRuleDialog&)> fill) {
    // The handler returns the editor's own result, so a rule refused by OkClicked reaches the
    // manager as a dialog not accepted. A dialog of another type fails the test and returns 0.
    ui_.OnModal([fill](QDialog* d) {
      auto* editor = dynamic_cast<ImportRuleDialog*>(d);
      EXPECT_NE(editor, nullptr);
      if (editor == nullptr) return 0;
      fill(*editor);
      editor->OkClicked();
      return editor->result();
    });
  }
  // Selects the entry whose item data is the number. If no entry has it, findData gives -1, which
  // leaves the box with nothing chosen.
  static void Choose(QComboBox* box, int number) { box->setCurrentIndex(box->findData(number)); }

  // Reads the rules back from the store in their stored order, to show that each change is written
  // at once rather than when the dialog closes.
  std::vector<QString> StoredNames() {
    std::vector<ImportRuleRecord> rules;
    EXPECT_TRUE(StatementTables(*store_).LoadRules(&rules).ok());
    std::vector<QString> names;
    for (const auto& r : rules) names.push_back(r.RuleName);
    return names;
  }

  ChoiceLists lists_;
};

TEST_F(ImportRulesDialogTest, RulesAddedMovedEditedAndDeletedByKeyboard) {
  ImportRulesDialog dialog(*store_, lists_);
  ShowActive(&dialog);
  // Focus must start in the grid, or the key presses below would go elsewhere.
  ASSERT_EQ(QApplication::focusWidget(), dialog.grid());
  EXPECT_EQ(dialog.windowTitle(), "Import Rules");

  // Insert in the list, then the Add button.
  NextEditor([](ImportRuleDialog& e) {
    e.name_edit()->setText("Office");
    e.pattern_edit()->setText("office depot");
    Choose(e.account_box(), 1);
  });
  // Insert in the grid opens the first queued editor. Tab then reaches the Add button, and Space
  // on it opens the second editor.
  PressKey(Qt::Key_Insert);
  PressKey(Qt::Key_Tab);
  ASSERT_EQ(FocusName(QApplication::focusWidget()), "BtnAdd");
  NextEditor([](ImportRuleDialog& e) {
    e.name_edit()->setText("ACME");
    e.match_box()->setCurrentIndex(1);  // starts with
    e.pattern_edit()->setText("ACME");
    e.kind_box()->setCurrentIndex(1);   // income
    e.min_edit()->setText("100");
    e.max_edit()->setText("5000.5");
    Choose(e.account_box(), 2);
    Choose(e.folder_box(), 2);
    e.payee_edit()->setText("ACME Ltd");
  });
  PressKey(Qt::Key_Space);
  EXPECT_FALSE(ui_.modals_left());
  // A rule with no amount bounds shows "any", one with no folder shows the import's, and one with
  // an empty payee text keeps the statement's payee. The second row shows its bounds with grouping
  // and two decimals.
  EXPECT_EQ(dialog.model()->row(0).mid(0, 8),
            (QStringList{"Office", "contains", "office depot", "Expense", "any", "1 - Account 1",
                         "(the import's)", "(as on the statement)"}));
  EXPECT_EQ(dialog.model()->row(1).mid(0, 8),
            (QStringList{"ACME", "starts with", "ACME", "Income", "100.00 to 5,000.50", "2 - Account 2",
                         "2 - Folder 2", "ACME Ltd"}));
  EXPECT_EQ(dialog.current_row(), 1) << "the rule added is the current one";
  EXPECT_EQ(StoredNames(), (std::vector<QString>{"Office", "ACME"}));

  // Move Up (Move Down is disabled on the last rule, so Tab passes it).
  PressKey(Qt::Key_Tab);  // Edit
  PressKey(Qt::Key_Tab);  // Delete
  PressKey(Qt::Key_Tab);
  ASSERT_EQ(FocusName(QApplication::focusWidget()), "BtnMoveUp");
  // Moving a rule rewrites the stored order at once, keeps the moved rule current and puts focus
  // back in the grid.
  PressKey(Qt::Key_Space);
  EXPECT_EQ(StoredNames(), (std::vector<QString>{"ACME", "Office"}));
  EXPECT_EQ(dialog.current_row(), 0);
  EXPECT_EQ(FocusName(QApplication::focusWidget()), "GridRules");

  // Enter edits the current rule in place.
  NextEditor([](ImportRuleDialog& e) {
    EXPECT_EQ(e.pattern_edit()->text(), "ACME");
    // The minimum typed as 100 comes back formatted as 100.00.
    EXPECT_EQ(e.min_edit()->text(), "100.00");
    EXPECT_EQ(e.folder_box()->currentData().toInt(), 2);
    e.name_edit()->setText("ACME payments");
  });
  // Return edits the current rule, row 0 after the move; the rule keeps its place while its name
  // changes.
  PressKey(Qt::Key_Return);
  EXPECT_EQ(StoredNames(), (std::vector<QString>{"ACME payments", "Office"}));

  // Delete asks first: No keeps the rule, Yes deletes it.
  ui_.Clear();
  // The first Delete is answered No and the second Yes, so both questions name the same rule and
  // only the second deletes it.
  ui_.Answer(false);
  PressKey(Qt::Key_Delete);
  ui_.Answer(true);
  PressKey(Qt::Key_Delete);
  EXPECT_EQ(ui_.texts(), (std::vector<QString>{"Delete the rule ACME payments?", "Delete the rule ACME payments?"}));
  EXPECT_EQ(StoredNames(), std::vector<QString>{"Office"});
  EXPECT_EQ(dialog.model()->rowCount(), 1);
  EXPECT_TRUE(dialog.changed());
  EXPECT_EQ(HelpTopics(&dialog, [&] { PressKey(Qt::Key_F1); }), std::vector<QString>{"525"});
  PressKey(Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
  // Once the dialog has closed, no table of the store may be left open.
  EXPECT_FALSE(store_->AnyTableOpen());
}

// What OK refuses, each with the one warning that says why; the dialog
// stays open and nothing is returned.
TEST_F(ImportRulesDialogTest, TheEditorRefusesARuleThatCannotWork) {
  const struct {
    const char* name;
    std::function<void(ImportRuleDialog&)> change;
    QString warning;
  } cases[] = {
      {"no pattern", [](ImportRuleDialog& e) { e.pattern_edit()->clear(); },
       "Type what the payee or memo of a line is to hold."},
      {"no letter or digit", [](ImportRuleDialog& e) { e.pattern_edit()->setText("--"); },
       "Rule \"--\": the pattern \"--\" holds no letter or digit"},
      {"a pattern that is no regular expression",
       [](ImportRuleDialog& e) {
         // With the third way of matching, the pattern is compiled as a regular expression, and
         // the refusal quotes why it fails. The rule has no name, so both pattern warnings name it
         // by its pattern.
         e.match_box()->setCurrentIndex(2);
         e.pattern_edit()->setText("(ab");
       },
       "Rule \"(ab\": the pattern \"(ab\" is not a valid regular expression (missing closing "
       "parenthesis at character 4)"},
      {"a character the tables cannot hold", [](ImportRuleDialog& e) { e.payee_edit()->setText("\u03A9 Omega"); },
       "The payee text holds a character the books cannot store."},
      {"an amount that is none", [](ImportRuleDialog& e) { e.min_edit()->setText("abc"); },
       "The smallest amount \"abc\" is not an amount."},
      {"a negative amount", [](ImportRuleDialog& e) { e.max_edit()->setText("-5"); },
       "The largest amount is without sign: the kind says whether money comes in or goes out."},
      {"bounds the wrong way round",
       [](ImportRuleDialog& e) {
         e.min_edit()->setText("50");
         e.max_edit()->setText("10");
       },
       "The smallest amount is above the largest."},
      {"no account", [](ImportRuleDialog& e) { e.account_box()->setCurrentIndex(-1); },
       "Choose the expense account the lines go to."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui_.Clear();
    ImportRuleDialog editor(ui_, lists_);
    ImportRuleRecord rule;
    rule.Pattern = "Shop";
    rule.AccNo = 1;
    // Each case starts from a fresh editor holding a rule that is valid apart from the one change,
    // so the single warning recorded belongs to that change.
    editor.SetRule(rule);
    c.change(editor);
    // On a refusal OkClicked only warns and leaves the result not accepted.
    editor.OkClicked();
    EXPECT_EQ(ui_.texts(), std::vector<QString>{c.warning});
    EXPECT_NE(editor.result(), QDialog::Accepted);
  }
}

// A rule shown and returned: the accounts offered follow the kind, an
// account of the same number stays chosen, bounds read as amounts.
TEST_F(ImportRulesDialogTest, TheEditorReturnsTheRuleAsShownAndChanged) {
  ImportRuleDialog editor(ui_, lists_);
  ImportRuleRecord rule;
  rule.recno = 7;
  rule.RuleName = "Fuel";
  // The stored 'S' is shown as "Starts with".
  rule.MatchHow = 'S';
  rule.Pattern = "SHELL";
  // 20000 cents is shown as 200.00 in the largest-amount field.
  rule.AmtMax = Money::FromCents(20000);
  rule.Kind = 'E';
  rule.AccNo = 3;
  rule.PayText = "Shell";
  editor.SetRule(rule);
  EXPECT_EQ(editor.windowTitle(), "Import Rule");
  EXPECT_EQ(editor.match_box()->currentText(), "Starts with");
  EXPECT_EQ(editor.account_box()->currentText(), "   3 - Account 3");
  EXPECT_EQ(editor.folder_box()->currentText(), "(the import's folder)");
  EXPECT_EQ(editor.max_edit()->text(), "200.00");
  // Switching to income refills the account box from the income chart, which has 3 entries.
  // Account 3 stays chosen because that number exists there too.
  editor.kind_box()->setCurrentIndex(1);  // income: the income chart's account 3
  EXPECT_EQ(editor.account_box()->count(), 3);
  EXPECT_EQ(editor.account_box()->currentData().toInt(), 3);
  // 12.5 is read as 1250 cents.
  editor.min_edit()->setText("12.5");
  editor.OkClicked();
  EXPECT_EQ(ui_.texts(), std::vector<QString>{});
  ASSERT_EQ(editor.result(), QDialog::Accepted);
  const ImportRuleRecord& out = editor.rule();
  // recno passes through unchanged, so the returned rule still identifies record 7.
  EXPECT_EQ(out.recno, 7u);
  EXPECT_EQ(out.Kind, 'I');
  EXPECT_EQ(out.AccNo, 3);
  EXPECT_EQ(out.AmtMin, Money::FromCents(1250));
  EXPECT_EQ(out.AmtMax, Money::FromCents(20000));
  EXPECT_EQ(out.MatchHow, 'S');
  // The folder left at the import's own gives folder 0.
  EXPECT_EQ(out.FolNo, 0);
  EXPECT_EQ(out.PayText, "Shell");
}

}  // namespace
}  // namespace kpr::testing
