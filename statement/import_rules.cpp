/*
 * Validates import rules, compiles them once and matches statement lines against them in order.
 * Check is shared by Compile and the rule editor. Compile keeps each rule with its pattern folded
 * for contains and starts-with matching, and for pattern rules it builds and optimizes a regular
 * expression once. Match returns a pointer into the compiled list, so that pointer stays valid
 * only while this ImportRules object is unchanged.
 */
#include "statement/import_rules.h"

#include "statement/payee_fold.h"

namespace kpr {

QString RuleLabel(const ImportRuleRecord& rule) {
  return rule.RuleName.isEmpty() ? "\"" + rule.Pattern + "\"" : rule.RuleName;
}

Status ImportRules::Check(const ImportRuleRecord& rule) {
  if (rule.MatchHow == 'P') {
    const QRegularExpression re(rule.Pattern, QRegularExpression::CaseInsensitiveOption);
    if (!re.isValid()) {
      // The error offset is 0-based; adding one gives the character's position as a user counts
      // it.
      return Status::InvalidArgument("Rule " + RuleLabel(rule).toStdString() + ": the pattern \"" +
                                     rule.Pattern.toStdString() + "\" is not a valid regular expression (" +
                                     re.errorString().toStdString() + " at character " +
                                     std::to_string(re.patternErrorOffset() + 1) + ")");
    }
  } else if (FoldWords(rule.Pattern).empty()) {
    return Status::InvalidArgument("Rule " + RuleLabel(rule).toStdString() + ": the pattern \"" +
                                   rule.Pattern.toStdString() + "\" holds no letter or digit");
  }
  return Status::OK();
}

Status ImportRules::Compile(const std::vector<ImportRuleRecord>& rules, ImportRules* out) {
  out->rules_.clear();
  for (const ImportRuleRecord& rule : rules) {
    // Stops at the first bad rule, leaving out holding the rules compiled before it.
    KPR_RETURN_IF_ERROR(Check(rule));
    Compiled c{rule, FoldWords(rule.Pattern), QRegularExpression()};
    if (rule.MatchHow == 'P') {
      c.expression = QRegularExpression(rule.Pattern, QRegularExpression::CaseInsensitiveOption |
                                                          QRegularExpression::UseUnicodePropertiesOption);
      c.expression.optimize();
    }
    out->rules_.push_back(std::move(c));
  }
  return Status::OK();
}

const ImportRuleRecord* ImportRules::Match(const RuleSubject& line) const {
  std::string payee_words, memo_words;
  // Folding happens at most once per line, and only when a contains or starts-with rule gets past
  // the kind and amount checks.
  bool folded = false;
  for (const Compiled& c : rules_) {
    const ImportRuleRecord& r = c.rule;
    if ((r.Kind == 'I') != line.income) continue;
    // The range is inclusive: an amount equal to a bound passes.
    if (r.AmtMin && line.magnitude < *r.AmtMin) continue;
    if (r.AmtMax && line.magnitude > *r.AmtMax) continue;
    if (r.MatchHow == 'P') {
      if (c.expression.match(line.payee).hasMatch() || c.expression.match(line.memo).hasMatch()) return &r;
      continue;
    }
    if (!folded) {
      payee_words = FoldWords(line.payee);
      memo_words = FoldWords(line.memo);
      folded = true;
    }
    for (const std::string* words : {&payee_words, &memo_words}) {
      // Whole words only at the pattern's edges would miss "AMZNMKTP": a
      // plain substring is what a user means by "contains".
      const bool hit = r.MatchHow == 'S' ? words->compare(0, c.words.size(), c.words) == 0
                                         : words->find(c.words) != std::string::npos;
      if (hit) return &r;
    }
  }
  return nullptr;
}

}  // namespace kpr
