// The steps of kpr_bulk_bench, each meant to run in its own process
// (MeasuredRun::InChild): a bulk change or its undo as kprdata runs it
// (tables opened, the change journaled and finished, tables closed), and the
// floor each is measured against. Each throws std::runtime_error with the
// failure's message.
#pragma once

#include <QDate>
#include <string>
#include <vector>

#include "bench/measured_run.h"

namespace kpr::bench {

class BulkSteps {
 public:
  explicit BulkSteps(std::string data_dir) : dir_(std::move(data_dir)) {}

  // Writes a payment table (PDATE, PAMT, IVNO) of n live payments dated
  // within [from, through], the same for the same arguments.
  // REQUIRES: no file at path.
  static StepOutcome WritePayments(const std::string& path, uint64_t n, const QDate& from,
                                   const QDate& through);

  // rows: records whose range it covers (archived).
  StepOutcome Archive(const QDate& from, const QDate& through) const;
  // The expenses of one account in the range rescaled by 0.35 / 0.30; rows:
  // records changed.
  StepOutcome RateChange(int account, const QDate& from, const QDate& through) const;
  // rows: payments imported; checksum: income records of an earlier import
  // removed.
  StepOutcome ImportPayments(const std::string& payment_file, int account, int folder,
                             const QDate& from, const QDate& through) const;
  // Writes a bank's CSV statement of n lines dated within [from, through]:
  // money in and out, payees the generated expenses use, a transaction id
  // on every other line. The same for the same arguments.
  static StepOutcome WriteStatement(const std::string& path, uint64_t n, const QDate& from,
                                    const QDate& through);
  // Stores the import rules the statement's lines meet (set-up).
  StepOutcome AddStatementRules() const;
  // Reads the statement and builds its preview (rules, the latest record
  // of each payee, duplicates); rows: lines; checksum: lines found to be
  // duplicates.
  StepOutcome PreviewStatement(const std::string& file) const;
  // The preview built untimed, then the import of every line (those
  // without an account given the first of their chart) timed; rows:
  // records added.
  StepOutcome ImportStatement(const std::string& file) const;
  // Undoes the last change; rows: records put back.
  StepOutcome Undo() const;

  // The floor: a plain copy of the named tables' .dbf files into `into`
  // (read and written in large pieces, each copy forced to disk), the
  // copies removed afterwards, untimed; rows: bytes copied.
  StepOutcome CopyFloor(const std::vector<std::string>& tables, const std::string& into) const;

  // A hash of the live records of the tables, their numbers and every
  // byte (the header, which holds the date of the last write, left out):
  // an undo must put back exactly what was there. rows: live records.
  StepOutcome Fingerprint(const std::vector<std::string>& tables) const;

  // kprdata check's disagreements, one line each ("" when all agree).
  std::string Check() const;

 private:
  std::string dir_;
};

}  // namespace kpr::bench
