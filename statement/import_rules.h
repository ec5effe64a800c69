// The import rules as they apply to statement lines: in their order, the
// first whose kind, amount range and pattern take a line gives its
// account, folder and payee text. "Contains" and "starts with" compare
// folded words (without case or accents); a pattern is a regular
// expression, matched without case against the payee and the memo as the
// file gives them.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <string>
#include <vector>

#include "data/statement_tables.h"
#include "engine/status.h"
#include "text/money.h"

namespace kpr {

// What a rule looks at in a line.
struct RuleSubject {
  bool income = false;  // money in
  Money magnitude;      // the amount without its sign
  QString payee, memo;
};

class ImportRules {
 public:
  // Refuses a rule whose pattern is not a valid regular expression, naming
  // the rule and where the pattern goes wrong.
  [[nodiscard]] static Status Compile(const std::vector<ImportRuleRecord>& rules, ImportRules* out);
  // Checks one rule as Compile would (for the rule editor and kprdata).
  [[nodiscard]] static Status Check(const ImportRuleRecord& rule);

  // The first rule that takes the line; nullptr when none does.
  const ImportRuleRecord* Match(const RuleSubject& line) const;
  bool empty() const { return rules_.empty(); }

 private:
  struct Compiled {
    ImportRuleRecord rule;
    std::string words;  // the pattern folded, for C and S
    QRegularExpression expression;  // for P
  };
  std::vector<Compiled> rules_;
};

// The name a rule goes by in messages and in the preview's reasons: its
// own name, or its pattern when it has none.
QString RuleLabel(const ImportRuleRecord& rule);

}  // namespace kpr
